#include "engine/core/resource.h"

#include <filesystem>

#include "engine/core/class_db.h"
#include "engine/core/log.h"
#include "engine/core/node.h"

namespace qv {

QV_REGISTER_CLASS(Resource) {}
QV_REGISTER_CLASS(SceneResource) {}

namespace {
std::map<std::string, ResourceLoaderFn>& loaders() {
  static std::map<std::string, ResourceLoaderFn> l;
  return l;
}
std::mutex& loaders_mutex() {
  static std::mutex m;
  return m;
}
}  // namespace

struct ResourceLoader::ThreadedLoad {};

std::shared_ptr<Resource> Resource::duplicate() const {
  Object* copy = ClassDB::instantiate(get_class());
  auto* res = dynamic_cast<Resource*>(copy);
  if (!res) {
    delete copy;
    return nullptr;
  }
  std::shared_ptr<Resource> out(res);
  for (const PropertyInfo* p : ClassDB::all_properties(get_class())) {
    std::string err;
    p->set(res, p->get(this), err);
  }
  return out;
}

ResourceLoader::ResourceLoader() = default;
ResourceLoader::~ResourceLoader() = default;

std::string ResourceLoader::resolve(const std::string& resource_path) const {
  namespace fs = std::filesystem;
  fs::path rel(resource_path);
  if (resource_path.empty() || rel.is_absolute()) return {};
  for (const auto& part : rel)
    if (part == "..") return {};
  for (const std::string& root : _roots) {
    fs::path candidate = fs::path(root) / rel;
    std::error_code ec;
    if (fs::is_regular_file(candidate, ec)) return candidate.string();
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
  auto res = fn(file, resource_path, error);
  if (res) res->set_path(resource_path);
  return res;
}

std::shared_ptr<Resource> ResourceLoader::load(const std::string& resource_path) {
  {
    std::lock_guard lock(_mutex);
    auto it = _cache.find(resource_path);
    if (it != _cache.end())
      if (auto res = it->second.lock()) return res;
  }
  std::string error;
  auto res = _load_uncached(resource_path, error);
  if (!res) {
    log_error("Failed to load resource '%s': %s", resource_path, error);
    return nullptr;
  }
  std::lock_guard lock(_mutex);
  _cache[resource_path] = res;
  return res;
}

bool ResourceLoader::load_threaded_request(const std::string& resource_path) { return exists(resource_path); }

ResourceLoader::ThreadLoadStatus ResourceLoader::load_threaded_get_status(const std::string& resource_path) {
  return exists(resource_path) ? ThreadLoadStatus::LOADED : ThreadLoadStatus::INVALID_RESOURCE;
}

std::shared_ptr<Resource> ResourceLoader::load_threaded_get(const std::string& resource_path) {
  return load(resource_path);
}

void ResourceLoader::clear_cache() {
  std::lock_guard lock(_mutex);
  _cache.clear();
}

}  // namespace qv
