#pragma once
/// The application runner: reads the command line, loads project.json, makes the scene tree with
/// its display, installs the engine modules, boots the global services and the first scene, and
/// runs the main loop.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace qv {

class ProjectSettings;
class SceneTree;

/// What the command line asks of a run.
struct AppOptions {
  bool headless = false;   ///< No window and no audio device.
  int frames = -1;         ///< Iterations to run, each exactly one physics step long; -1: until quit.
  std::string scene;       ///< Scene path to start with instead of the project's main scene.
  std::string screenshot;  ///< PNG written after the last frame (needs a window).
  Vector2i size{0, 0};     ///< Window size; zero: the project's display size.
  std::string data_dir;    ///< Data root; empty: QUORVEL_DATA_DIR, else the source folder.
};

/// Parses argv into `options`. False with `error` set for an unknown or malformed option;
/// `wants_help` is set for --help.
bool parse_app_options(int argc, const char* const* argv, AppOptions& options, std::string& error,
                       bool* wants_help = nullptr);
/// The usage text printed for --help and for bad options.
std::string app_usage(const std::string& program);

/// Boots the project, its services and first scene, and runs the main loop.
class Application {
 public:
  explicit Application(AppOptions options);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  /// Loads the project, makes the tree, boots services and the first scene. False (with the
  /// reason logged) when the project or the first scene cannot be loaded.
  bool boot();
  /// Runs the main loop until quit or the frame count; returns the exit code. Boots first if
  /// boot() was not called.
  int run();

  /// The tree, after boot().
  SceneTree* tree() const { return _tree.get(); }
  /// The data folders resources resolve in, in search order.
  const std::vector<std::string>& data_roots() const { return _data_roots; }

 private:
  void _boot_services();
  std::string _first_scene_path(const ProjectSettings& project) const;
  /// Takes the first scene from the loader's thread when it was requested there, else loads it.
  bool _load_first_scene(const std::string& path, bool requested);
  void _run_fixed();
  void _run_real_time();

  AppOptions _options;
  std::vector<std::string> _data_roots;
  std::unique_ptr<SceneTree> _tree;
  bool _booted = false;
  bool _boot_ok = false;
  bool _headless = false;
  uint64_t _fixed_clock_usec = 0;
};

}  // namespace qv
