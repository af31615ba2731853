#pragma once
/// Shared data loaded by path (scenes, meshes, materials, textures, sounds, clips, fonts) and the
/// loader that finds, caches and, when asked, loads them on a background thread.
///
/// A path like "assets/audio/sfx/bonus.wav" or "scenes/levels/level_01" resolves first in the
/// repository's data folders, then in the build's generated-assets folder.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace qv {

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
  /// A complete new tree, or null (with one error) when it cannot be built.
  virtual std::unique_ptr<Node> instantiate() const = 0;
};

/// Builds a resource from a file. Loaders must be safe to run on the loader thread: they decode
/// files into CPU-side data only (GPU uploads happen later, on the main thread).
using ResourceLoaderFn = std::function<std::shared_ptr<Resource>(const std::string& file_path,
                                                                 const std::string& resource_path,
                                                                 std::string& error)>;

class ResourceLoader {
 public:
  enum class ThreadLoadStatus { INVALID_RESOURCE, IN_PROGRESS, FAILED, LOADED };

  ResourceLoader();
  ~ResourceLoader();

  /// Data folders searched in order (the repository's, then the generated-assets folder).
  void set_data_roots(std::vector<std::string> roots) { _roots = std::move(roots); }
  const std::vector<std::string>& get_data_roots() const { return _roots; }
  /// The file a resource path names, or empty when no data folder has it. Paths that would
  /// leave the data folders ("..", absolute) are refused.
  std::string resolve(const std::string& resource_path) const;
  /// Whether a resource exists at the path.
  bool exists(const std::string& resource_path) const { return !resolve(resource_path).empty(); }

  /// Registers a loader for a file name ending (".wav", ".scene.json", ".png").
  static void register_loader(const std::string& extension, ResourceLoaderFn loader);

  /// Blocking load; cached by path. Null with one error naming the path on failure.
  std::shared_ptr<Resource> load(const std::string& resource_path);
  template <typename T>
  std::shared_ptr<T> load_as(const std::string& resource_path) {
    return std::dynamic_pointer_cast<T>(load(resource_path));
  }

  /// Starts loading on a background thread; poll with load_threaded_get_status.
  bool load_threaded_request(const std::string& resource_path);
  ThreadLoadStatus load_threaded_get_status(const std::string& resource_path);
  /// The loaded resource (waits for the thread if still loading); null when it failed.
  std::shared_ptr<Resource> load_threaded_get(const std::string& resource_path);

  void clear_cache();

 private:
  struct ThreadedLoad;
  std::shared_ptr<Resource> _load_uncached(const std::string& resource_path, std::string& error);

  std::vector<std::string> _roots;
  std::mutex _mutex;
  std::map<std::string, std::weak_ptr<Resource>> _cache;
  std::map<std::string, std::shared_ptr<ThreadedLoad>> _threaded;
};

}  // namespace qv
