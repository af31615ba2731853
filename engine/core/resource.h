#pragma once
/// Shared data loaded by path (scenes, meshes, materials, textures, sounds, clips, fonts) and the
/// loader that finds, caches and, when asked, loads them on a background thread.
///
/// A path like "assets/audio/sfx/bonus.wav" or "scenes/levels/level_01_own_goal" resolves first in the
/// repository's data folders, then in the build's generated-assets folder.

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/object.h"

namespace qv {

/// Shared data loaded by path and kept in the loader's cache.
class Resource : public Object, public std::enable_shared_from_this<Resource> {
  QV_CLASS(Resource, Object)

 public:
  /// The path it was loaded from (empty for resources described inline or made in code).
  const std::string& get_path() const { return _path; }
  void set_path(const std::string& path) { _path = path; }
  /// A copy with the same settings (registered settings copied by name); subclasses with
  /// state beyond their settings override it.
  virtual std::shared_ptr<Resource> duplicate() const;

 private:
  std::string _path;
};

class Node;

/// A resource that builds a node tree: scene files, imported models. Scene files may instance
/// any of them by path.
class SceneResource : public Resource {
  QV_CLASS(SceneResource, Resource)

 public:
  /// A complete new tree, or null (with one error) when it cannot be built. Nodes below the root
  /// should have the root as owner (scene files treat other children as added by the instancer).
  virtual std::unique_ptr<Node> instantiate() const = 0;
};

/// The data folders in search order: the repository (env QUORVEL_DATA_DIR, else the source tree),
/// then the generated assets (env QUORVEL_GENERATED_DIR, else the build's folder).
std::vector<std::string> default_data_roots();

/// Builds a resource from a file. Loaders must be safe to run on the loader thread: they decode
/// files into CPU-side data only (GPU uploads happen later, on the main thread).
using ResourceLoaderFn = std::function<std::shared_ptr<Resource>(const std::string& file_path,
                                                                 const std::string& resource_path,
                                                                 std::string& error)>;

/// Finds, caches and loads resources by path, also on a background thread.
class ResourceLoader {
 public:
  enum class ThreadLoadStatus { INVALID_RESOURCE, IN_PROGRESS, FAILED, LOADED };

  ResourceLoader();
  ~ResourceLoader();

  /// Data folders searched in order (the repository's, then the generated-assets folder). Set them
  /// before loading: the loader thread reads them without a lock.
  void set_data_roots(std::vector<std::string> roots) { _roots = std::move(roots); }
  const std::vector<std::string>& get_data_roots() const { return _roots; }
  /// The file a resource path names, or empty when no data folder has it; a scene may be named
  /// without its ".scene.json" ending. Paths that would leave the data folders ("..", absolute)
  /// are refused.
  std::string resolve(const std::string& resource_path) const;
  /// Whether a resource exists at the path.
  bool exists(const std::string& resource_path) const { return !resolve(resource_path).empty(); }

  /// Registers a loader for a file name ending (".wav", ".scene.json", ".png").
  static void register_loader(const std::string& extension, ResourceLoaderFn loader);

  /// Blocking load; cached by path. Null with one error naming the path on failure.
  std::shared_ptr<Resource> load(const std::string& resource_path);
  /// Blocking load that reports the failure in `error` instead of the log (loaders use it for the
  /// resources a file references). Thread-safe.
  std::shared_ptr<Resource> load(const std::string& resource_path, std::string& error);
  template <typename T>
  std::shared_ptr<T> load_as(const std::string& resource_path) {
    return std::dynamic_pointer_cast<T>(load(resource_path));
  }

  /// Loads a scene resource and builds a new tree from it; null (with one error) on failure.
  std::unique_ptr<Node> instantiate_scene(const std::string& resource_path);

  /// Queues a load on the loader's background thread (parsing and referenced files included);
  /// false when no resource exists at the path. A request for a path already requested and not
  /// yet taken is accepted without a second load. Loads run one after another in request order,
  /// so `use_sub_threads` only states that splitting is allowed.
  bool load_threaded_request(const std::string& resource_path, bool use_sub_threads = false);
  /// INVALID_RESOURCE for a path never requested (or already taken), else the load's progress.
  /// A failure is logged once, on the thread that first sees it.
  ThreadLoadStatus load_threaded_get_status(const std::string& resource_path);
  /// The loaded resource, waiting for the thread if still loading; null when it failed or was never
  /// requested. Takes the request: the status becomes INVALID_RESOURCE again.
  std::shared_ptr<Resource> load_threaded_get(const std::string& resource_path);

  /// Forgets every cached resource (also those held for the next scene).
  void clear_cache();
  /// Keeps every resource alive now until the next call. The tree calls it as a scene leaves, so
  /// the next scene (a retry, the next level, the way back from a menu) finds what the last one
  /// used without decoding it again; what neither uses is freed at the change after.
  void hold_until_next_scene_change();

  /// The loader whose load is running on this thread (set while a loader function runs), or null.
  static ResourceLoader* current();

 private:
  struct ThreadedLoad {
    ThreadLoadStatus status = ThreadLoadStatus::IN_PROGRESS;
    std::shared_ptr<Resource> result;
    std::string error;
    bool failure_logged = false;
  };
  std::shared_ptr<Resource> _load_uncached(const std::string& resource_path, std::string& error);
  void _worker_loop();

  std::vector<std::string> _roots;
  std::mutex _mutex;
  std::map<std::string, std::weak_ptr<Resource>> _cache;
  std::vector<std::shared_ptr<Resource>> _held;
  std::map<std::string, std::shared_ptr<ThreadedLoad>> _threaded;
  std::deque<std::string> _queue;
  std::condition_variable _queue_changed;
  std::condition_variable _load_done;
  bool _stopping = false;
  std::thread _worker;
};

}  // namespace qv
