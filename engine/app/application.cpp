/*
 * Turns command-line options into a running game. Parsed options go to an Application, whose boot
 * loads the project, opens a real or headless display, builds the scene tree with its render, UI
 * and audio modules, then adds the global services and the first scene. The order matters, because
 * each stage uses what the one before it set up. After that, run drives the tree either for a
 * fixed number of equal steps on an artificial clock or in real time until a quit is requested,
 * and returns the process exit code.
 */
#include "engine/app/application.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/core/class_registry.h"
#include "engine/core/display_server.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/os.h"
#include "engine/core/project_settings.h"
#include "engine/core/resource.h"
#include "engine/core/scene_tree.h"
#include "engine/core/translation.h"
#include "engine/platform/sdl_display_server.h"
#include "engine/render/render_module.h"
#include "engine/audio/audio_module.h"
#include "engine/ui/ui_module.h"

namespace qv {

// --- Command line ----------------------------------------------------------------------------

namespace {

// Accepts whole numbers from 0 to 1,000,000,000 and leaves `out` alone on failure. The empty check
// is needed because strtol reads an empty text as 0 with nothing left over. In "12x" the end
// pointer stops at the x, and a number too big for long is clamped by strtol and then fails the
// range test.
bool parse_int(const std::string& text, int& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || v < 0 || v > 1000000000L) return false;
  out = int(v);
  return true;
}

// Splits at the first x, so "1280x720x2" fails on its second part "720x2" and "x720" on its empty
// first part. Zero passes parse_int and is refused here. `out` is written only on success.
bool parse_size(const std::string& text, Vector2i& out) {
  size_t x = text.find('x');
  if (x == std::string::npos) return false;
  int w = 0, h = 0;
  if (!parse_int(text.substr(0, x), w) || !parse_int(text.substr(x + 1), h) || w <= 0 || h <= 0) return false;
  out = {w, h};
  return true;
}

/// "zh_CN.UTF-8" -> "zh_CN"; "C" and "POSIX" mean English.
std::string locale_from_environment(const OS& os) {
  // The first variable that is not empty decides, in the usual POSIX order of precedence, so
  // LC_ALL=C gives English even when LANG names another language.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    std::string v = os.get_environment(name);
    if (v.empty()) continue;
    // Cuts the encoding or modifier: "de_DE@euro" becomes "de_DE" and "C.UTF-8" becomes "C". With
    // neither sign present the whole text stays.
    v = v.substr(0, v.find_first_of(".@"));
    if (v == "C" || v == "POSIX" || v.empty()) return "en";
    return v;
  }
  return "en";
}

}  // namespace

std::string app_usage(const std::string& program) {
  return "Usage: " + program +
         " [--headless] [--frames N] [--scene PATH] [--screenshot FILE.png] [--size WxH] [--data-dir DIR]\n"
         "  --headless         run without a window or audio device\n"
         "  --frames N         run N frames of one physics step each, then exit\n"
         "  --scene PATH       start with this scene (e.g. scenes/levels/level_01_own_goal) instead of the main scene\n"
         "  --screenshot FILE  write the last frame to a PNG file (windowed; use with --frames)\n"
         "  --size WxH         window size (default: the project's display size)\n"
         "  --data-dir DIR     folder holding project.json, scenes/ and assets/\n";
}

// On failure `error` is set, but options read before the bad argument stay changed in `options`. A
// repeated option keeps its last value. A help request does not stop the parsing, so a later bad
// argument still fails.
bool parse_app_options(int argc, const char* const* argv, AppOptions& options, std::string& error, bool* wants_help) {
  if (wants_help) *wants_help = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Takes the following argument and moves the loop index past it through the reference capture,
    // so the value is not read again as an option.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        error = arg + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--frames") {
      if (!value(v)) return false;
      // Zero is valid and means boot and run no frames. Negative numbers are refused here, since
      // run treats a negative count as real-time mode.
      if (!parse_int(v, options.frames)) {
        error = "--frames needs a whole number of frames, not '" + v + "'";
        return false;
      }
    } else if (arg == "--scene") {
      if (!value(options.scene)) return false;
    } else if (arg == "--screenshot") {
      if (!value(options.screenshot)) return false;
    } else if (arg == "--size") {
      if (!value(v)) return false;
      if (!parse_size(v, options.size)) {
        error = "--size needs WIDTHxHEIGHT, not '" + v + "'";
        return false;
      }
    } else if (arg == "--data-dir") {
      if (!value(options.data_dir)) return false;
    } else if (arg == "--help" || arg == "-h") {
      if (wants_help) *wants_help = true;
    } else {
      error = "unknown option '" + arg + "'";
      return false;
    }
  }
  // Checked after the loop so that the order of the two options does not matter.
  if (!options.screenshot.empty() && options.headless) {
    error = "--screenshot needs a window; drop --headless";
    return false;
  }
  return true;
}

// --- Application -----------------------------------------------------------------------------

Application::Application(AppOptions options) : _options(std::move(options)) {
  _data_roots = default_data_roots();
  // Another data folder replaces the repository's; the generated-assets folder stays.
  if (!_options.data_dir.empty()) {
    if (_data_roots.empty()) _data_roots.push_back(_options.data_dir);
    else _data_roots.front() = _options.data_dir;
  }
}

// Defined here, where SceneTree is a complete type, as the unique_ptr holding the tree needs that
// to delete it.
Application::~Application() = default;

// Does its work once and hands later callers the stored result, so a caller may boot first and
// call run afterwards.
bool Application::boot() {
  if (_booted) return _boot_ok;
  _booted = true;
#if defined(__GLIBC__)
  // Blocks from 256 KB up (decoded images, and with software GL every texture and buffer) are
  // mapped on their own, so freeing one gives its memory back. glibc would otherwise raise that
  // threshold past the largest block freed so far and keep such blocks in the heap.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif

  std::string error;
  std::string project_path = _data_roots.front() + "/project.json";
  std::shared_ptr<ProjectSettings> project = ProjectSettings::load_file(project_path, error);
  if (!project) {
    log_error("The project could not be loaded: %s", error);
    return false;
  }
  // The width alone tells whether a size was given, as parse_size sets both sides or neither.
  Vector2i size = _options.size.x > 0 ? _options.size : project->window_size;

  auto resources = std::make_unique<ResourceLoader>();
  resources->set_data_roots(_data_roots);
  const std::string first_scene = _first_scene_path(*project);
  // Stays false in headless runs and when the loader turns the request down; _load_first_scene
  // then loads the scene directly.
  bool first_scene_requested = false;

  // The display first: whether it opens decides whether this run is headless.
  std::unique_ptr<DisplayServer> display;
  _headless = _options.headless;
  if (!_headless) {
    SdlDisplayOptions display_options;
    display_options.size = size;
    display_options.title = project->application_name;
    // The first scene decodes on the loader's thread while the window and GL context open.
    display_options.video_started = [&] {
      // The callback refers to locals of boot, including `resources`, which is moved into the tree
      // options further down. It therefore has to run while the display server is being
      // constructed.
      first_scene_requested = !first_scene.empty() && resources->load_threaded_request(first_scene);
    };
    auto sdl = std::make_unique<SdlDisplayServer>(display_options);
    if (sdl->ok()) {
      display = std::move(sdl);
    } else if (!_options.screenshot.empty()) {
      log_error("A screenshot needs a window, and %s.", sdl->error());
      return false;
    } else {
      log_warning("No window (%s); running headless.", sdl->error());
      _headless = true;
    }
  }
  if (!display) display = std::make_unique<HeadlessDisplayServer>(size);

  std::set<std::string> features = OS::build_features();
  // Must come after the display attempt, which may have switched this run to headless, and before
  // the set is moved into the OS object.
  if (_headless) features.insert("headless");
  auto os = std::make_unique<OS>(std::move(features));
  // Bounded runs follow a fixed clock, so they replay the same way every time.
  if (_options.frames >= 0) os->set_ticks_source([this] { return _fixed_clock_usec / 1000; });

  SceneTreeOptions tree_options;
  tree_options.project = project;
  tree_options.os = std::move(os);
  tree_options.display = std::move(display);
  tree_options.resources = std::move(resources);
  _tree = std::make_unique<SceneTree>(std::move(tree_options));
  SceneTree& tree = *_tree;
  // The extra translations are loaded before the locale is chosen.
  if (!_options.data_dir.empty()) tree.translation().load_folder(_options.data_dir + "/translations");
  tree.translation().set_locale(locale_from_environment(tree.os()));

  install_render(tree, !_headless);
  install_ui(tree);
  install_audio(tree, !_headless);

  // Services come before the first scene so that its nodes can find them. A service that fails is
  // logged and skipped, while a first scene that fails makes the boot fail.
  _boot_services();
  _boot_ok = _load_first_scene(first_scene, first_scene_requested);
  return _boot_ok;
}

std::string Application::_first_scene_path(const ProjectSettings& project) const {
  return !_options.scene.empty() ? _options.scene : project.main_scene;
}

void Application::_boot_services() {
  SceneTree& tree = *_tree;
  // In list order; add_service makes each ready before the next is created.
  for (const GlobalServiceEntry& entry : tree.project().services) {
    std::unique_ptr<Node> service;
    if (!entry.type.empty()) {
      // The new object is owned by hand until the cast succeeds. If it is not a Node, the
      // unique_ptr stays empty and the object is deleted here; for an unknown class that yields
      // null, the delete does nothing.
      Object* object = ClassRegistry::instantiate(entry.type);
      service.reset(dynamic_cast<Node*>(object));
      if (!service) {
        delete object;
        log_error("Global service %s: class %s is not a registered node class.", entry.name, entry.type);
        continue;
      }
    } else if (!entry.scene.empty()) {
      auto scene = tree.resources().load_as<SceneResource>(entry.scene);
      if (scene) service = scene->instantiate();
      if (!service) {
        log_error("Global service %s: scene %s could not be loaded.", entry.name, entry.scene);
        continue;
      }
    } else {
      log_error("Global service %s names neither a type nor a scene.", entry.name);
      continue;
    }
    // The name is set first because add_service makes the node ready at once.
    service->set_name(entry.name);
    tree.add_service(std::move(service));
  }
}

bool Application::_load_first_scene(const std::string& path, bool requested) {
  SceneTree& tree = *_tree;
  if (path.empty()) return true;  // no main scene: an empty tree with the services
  // Collects the load begun while the window opened, or loads now if none was started.
  std::shared_ptr<Resource> loaded = requested ? tree.resources().load_threaded_get(path) : tree.resources().load(path);
  // A failed load and a resource of another type both end as null here, so the single check on
  // `root` covers them and a failed instantiation.
  auto scene = std::dynamic_pointer_cast<SceneResource>(loaded);
  std::unique_ptr<Node> root = scene ? scene->instantiate() : nullptr;
  if (!root) {
    log_error("The first scene %s could not be loaded.", path);
    return false;
  }
  tree.set_current_scene(std::move(root));
  return true;
}

int Application::run() {
  if (!boot()) return 1;
  if (_options.frames >= 0) _run_fixed();
  else _run_real_time();

  int code = _tree->get_exit_code();
  if (!_options.screenshot.empty()) {
    if (!save_screenshot(*_tree, _options.screenshot)) {
      log_error("The screenshot %s could not be written.", _options.screenshot);
      // A failed screenshot turns exit code 0 into 1 but keeps a nonzero code that the game set
      // itself.
      code = code ? code : 1;
    }
  }
  return code;
}

void Application::_run_fixed() {
  SceneTree& tree = *_tree;
  double step = tree.get_physics_step();
  for (int i = 0; i < _options.frames && !tree.is_quit_requested(); ++i) {
    // The clock moves before the iteration, so the first frame already sees one step. At 60 steps
    // a second it gains 16,667 microseconds a frame after rounding, and the tick source reports 16
    // ms, then 33, then 50.
    _fixed_clock_usec += uint64_t(step * 1e6 + 0.5);
    tree.iteration(step);
  }
}

void Application::_run_real_time() {
  using Clock = std::chrono::steady_clock;
  SceneTree& tree = *_tree;
  Clock::time_point last = Clock::now();
  while (!tree.is_quit_requested()) {
    Clock::time_point frame_start = Clock::now();
    // A long stall (a debugger, a slow load) counts as a quarter second at most.
    double delta = std::min(0.25, std::chrono::duration<double>(frame_start - last).count());
    // Keeps the true start time, not the clamped one, so time beyond the quarter second is dropped
    // and not made up in later frames.
    last = frame_start;
    tree.iteration(delta);
    // Read on every frame, so a change during play takes effect at once; zero or less means no
    // cap. The deadline counts from this frame's start: at 60 it is about 16.7 ms later, and a
    // frame that took longer goes on without sleeping.
    int max_fps = tree.os().max_fps;
    if (max_fps > 0) std::this_thread::sleep_until(frame_start + std::chrono::duration_cast<Clock::duration>(
                                                                     std::chrono::duration<double>(1.0 / max_fps)));
  }
}

}  // namespace qv
