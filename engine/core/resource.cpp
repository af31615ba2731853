/*
 * Turns resource paths into shared objects: a path is resolved to a file under the data roots, the
 * loader function registered for the file's ending builds the object, and a map of weak references
 * hands that object to later callers while something still uses it. Background requests go through
 * one worker thread that calls the same load. _mutex guards the cache, the held list and the
 * requests, and is released while a loader runs because loaders call back into load for the files
 * they reference.
 */
#include "engine/core/resource.h"

#include <cstdlib>
#include <filesystem>

#include "engine/core/class_registry.h"
#include "engine/core/log.h"
#include "engine/core/node.h"

namespace qv {

QV_REGISTER_CLASS(Resource) {}
QV_REGISTER_CLASS(SceneResource) {}

namespace {

// Built on first use, so loaders can register from static initialisers in other source files
// whatever order those run in.
std::map<std::string, ResourceLoaderFn>& loaders() {
  static std::map<std::string, ResourceLoaderFn> l;
  return l;
}
std::mutex& loaders_mutex() {
  static std::mutex m;
  return m;
}

thread_local ResourceLoader* t_current_loader = nullptr;

/// Marks a loader as the one running on this thread for the scope.
class CurrentLoaderScope {
 public:
  // Keeps the previous loader rather than resetting to null because loads nest: current() must
  // still be right for a scene's loader after one of its instances has loaded.
  explicit CurrentLoaderScope(ResourceLoader* loader) : _previous(t_current_loader) { t_current_loader = loader; }
  ~CurrentLoaderScope() { t_current_loader = _previous; }
  CurrentLoaderScope(const CurrentLoaderScope&) = delete;
  CurrentLoaderScope& operator=(const CurrentLoaderScope&) = delete;

 private:
  ResourceLoader* _previous;
};

const char* const kSceneExtension = ".scene.json";

}  // namespace

std::vector<std::string> default_data_roots() {
  auto pick = [](const char* env, const char* fallback) {
    // A variable set to empty text counts as unset. An empty fallback is dropped below, since an
    // empty root would resolve paths against the working directory.
    const char* v = std::getenv(env);
    return std::string(v && *v ? v : fallback);
  };
  std::vector<std::string> roots;
  for (std::string r : {pick("QUORVEL_DATA_DIR", QUORVEL_SOURCE_DIR), pick("QUORVEL_GENERATED_DIR", QUORVEL_GENERATED_DIR)})
    if (!r.empty()) roots.push_back(std::move(r));
  return roots;
}

// Null when the class cannot be made as a Resource. A setting the copy refuses is skipped without
// a report and keeps its default.
std::shared_ptr<Resource> Resource::duplicate() const {
  Object* copy = ClassRegistry::instantiate(get_class());
  auto* res = dynamic_cast<Resource*>(copy);
  if (!res) {
    delete copy;
    return nullptr;
  }
  std::shared_ptr<Resource> out(res);
  for (const PropertyInfo* p : ClassRegistry::all_properties(get_class())) {
    std::string err;
    p->set(res, p->get(this), err);
  }
  return out;
}

ResourceLoader::ResourceLoader() = default;

ResourceLoader::~ResourceLoader() {
  {
    // Set under the mutex so that the worker cannot test the flag and then sleep through the
    // notify. Queued loads are dropped, but join waits for one already running.
    std::lock_guard lock(_mutex);
    _stopping = true;
    _queue.clear();
  }
  _queue_changed.notify_all();
  if (_worker.joinable()) _worker.join();
}

ResourceLoader* ResourceLoader::current() { return t_current_loader; }

std::string ResourceLoader::resolve(const std::string& resource_path) const {
  namespace fs = std::filesystem;
  fs::path rel(resource_path);
  if (resource_path.empty() || rel.is_absolute()) return {};
  for (const auto& part : rel)
    if (part == "..") return {};
  // Both spellings are tried in one root before the next, so "scenes/a.scene.json" in the first
  // root wins over a plain file "scenes/a" in the second.
  for (const std::string& root : _roots) {
    std::error_code ec;
    fs::path candidate = fs::path(root) / rel;
    if (fs::is_regular_file(candidate, ec)) return candidate.string();
    // A scene is named without its file ending ("scenes/levels/level_01_own_goal").
    fs::path scene = fs::path(root) / (resource_path + kSceneExtension);
    if (fs::is_regular_file(scene, ec)) return scene.string();
  }
  return {};
}

void ResourceLoader::register_loader(const std::string& extension, ResourceLoaderFn loader) {
  std::lock_guard lock(loaders_mutex());
  loaders()[extension] = std::move(loader);
}

std::shared_ptr<Resource> ResourceLoader::_load_uncached(const std::string& resource_path, std::string& error) {
  std::string file = resolve(resource_path);
  if (file.empty()) {
    error = "no file for resource path '" + resource_path + "'";
    return nullptr;
  }
  // The longest matching ending wins: for "a.scene.json", ".scene.json" (11 characters) beats
  // ".json" (5). The function is copied out so that it runs without loaders_mutex, which nested
  // loads lock again.
  ResourceLoaderFn fn;
  size_t best = 0;
  {
    std::lock_guard lock(loaders_mutex());
    for (const auto& [ext, loader] : loaders()) {
      if (file.size() >= ext.size() && file.compare(file.size() - ext.size(), ext.size(), ext) == 0 &&
          ext.size() > best) {
        fn = loader;
        best = ext.size();
      }
    }
  }
  if (!fn) {
    error = "no loader for '" + resource_path + "'";
    return nullptr;
  }
  CurrentLoaderScope scope(this);
  auto res = fn(file, resource_path, error);
  if (res) res->set_path(resource_path);
  return res;
}

std::shared_ptr<Resource> ResourceLoader::load(const std::string& resource_path, std::string& error) {
  {
    std::lock_guard lock(_mutex);
    auto it = _cache.find(resource_path);
    if (it != _cache.end())
      if (auto res = it->second.lock()) return res;
  }
  // Two threads can both decode the same path here; the later one drops its copy below. Failures
  // are not cached, so the next call tries again.
  auto res = _load_uncached(resource_path, error);
  if (!res) return nullptr;
  std::lock_guard lock(_mutex);
  // Another thread may have finished the same path first; keep one instance per path.
  if (auto existing = _cache[resource_path].lock()) return existing;
  // The key is the path as written: "a" and "a.scene.json" may name one file but are cached as two
  // objects.
  _cache[resource_path] = res;
  return res;
}

std::shared_ptr<Resource> ResourceLoader::load(const std::string& resource_path) {
  std::string error;
  auto res = load(resource_path, error);
  if (!res) log_error("Failed to load resource '%s': %s", resource_path, error);
  return res;
}

std::unique_ptr<Node> ResourceLoader::instantiate_scene(const std::string& resource_path) {
  auto res = load(resource_path);
  if (!res) return nullptr;
  auto scene = std::dynamic_pointer_cast<SceneResource>(res);
  if (!scene) {
    log_error("Failed to instantiate '%s': it is a %s, not a scene.", resource_path, res->get_class());
    return nullptr;
  }
  return scene->instantiate();
}

bool ResourceLoader::load_threaded_request(const std::string& resource_path, bool /*use_sub_threads*/) {
  if (!exists(resource_path)) return false;
  std::lock_guard lock(_mutex);
  if (_stopping) return false;
  // A finished or failed request still counts until load_threaded_get takes it, so a failed path
  // is not retried before then.
  if (_threaded.count(resource_path)) return true;
  _threaded[resource_path] = std::make_shared<ThreadedLoad>();
  _queue.push_back(resource_path);
  if (!_worker.joinable()) _worker = std::thread([this] { _worker_loop(); });
  _queue_changed.notify_one();
  return true;
}

void ResourceLoader::_worker_loop() {
  std::unique_lock lock(_mutex);
  for (;;) {
    _queue_changed.wait(lock, [this] { return _stopping || !_queue.empty(); });
    if (_stopping) return;
    std::string path = std::move(_queue.front());
    _queue.pop_front();
    lock.unlock();
    std::string error;
    std::shared_ptr<Resource> res = load(path, error);
    lock.lock();
    // Looked up again because the map may have changed while unlocked. The record's strong
    // reference keeps the resource alive until it is taken, which the weak cache would not.
    auto it = _threaded.find(path);
    if (it != _threaded.end()) {
      it->second->result = res;
      it->second->error = error;
      it->second->status = res ? ThreadLoadStatus::LOADED : ThreadLoadStatus::FAILED;
    }
    _load_done.notify_all();
  }
}

ResourceLoader::ThreadLoadStatus ResourceLoader::load_threaded_get_status(const std::string& resource_path) {
  std::string failure;
  ThreadLoadStatus status;
  {
    std::lock_guard lock(_mutex);
    auto it = _threaded.find(resource_path);
    if (it == _threaded.end()) return ThreadLoadStatus::INVALID_RESOURCE;
    status = it->second->status;
    if (status == ThreadLoadStatus::FAILED && !it->second->failure_logged) {
      it->second->failure_logged = true;
      failure = it->second->error;
    }
  }
  if (!failure.empty()) log_error("Failed to load resource '%s': %s", resource_path, failure);
  return status;
}

std::shared_ptr<Resource> ResourceLoader::load_threaded_get(const std::string& resource_path) {
  std::shared_ptr<ThreadedLoad> entry;
  {
    std::unique_lock lock(_mutex);
    auto it = _threaded.find(resource_path);
    if (it == _threaded.end()) return nullptr;
    entry = it->second;
    // Shutdown also ends the wait; the result is then null if the load had not finished.
    _load_done.wait(lock, [&] { return entry->status != ThreadLoadStatus::IN_PROGRESS || _stopping; });
    _threaded.erase(resource_path);
  }
  if (entry->status == ThreadLoadStatus::FAILED && !entry->failure_logged)
    log_error("Failed to load resource '%s': %s", resource_path, entry->error);
  return entry->result;
}

void ResourceLoader::clear_cache() {
  // Declared outside the lock so that the resources are freed after it is released. One still used
  // elsewhere lives on, but the next load of its path makes a new object.
  std::vector<std::shared_ptr<Resource>> released;
  {
    std::lock_guard lock(_mutex);
    _cache.clear();
    released.swap(_held);
  }
}

void ResourceLoader::hold_until_next_scene_change() {
  // The previous hold goes first, outside the lock (freeing a resource may free others it holds),
  // so that only what something else still uses is held again.
  std::vector<std::shared_ptr<Resource>> previous;
  {
    std::lock_guard lock(_mutex);
    previous.swap(_held);
  }
  previous.clear();
  std::lock_guard lock(_mutex);
  for (auto it = _cache.begin(); it != _cache.end();) {
    // A texture that only the old hold kept alive has expired by now and its entry is erased; one
    // that a node still uses is locked and held again.
    if (auto res = it->second.lock()) {
      _held.push_back(std::move(res));
      ++it;
    } else {
      it = _cache.erase(it);
    }
  }
}

}  // namespace qv
