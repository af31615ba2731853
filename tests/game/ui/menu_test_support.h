/*
 * Runs the game's scene tree without a window and lets a test drive it by hand. MenuRig builds the
 * OS and the display, gives both to the tree and keeps plain pointers to them for inspection. A
 * test opens a scene, steps frames and sends input events straight into the tree. Time moves only
 * in step(), so everything between two steps shares one timestamp. Destroying the rig frees the
 * tree and then its user data folder.
 */
#pragma once
// A headless tree on a fixed clock with the project's input map, buses and global services, a
// throw-away user data folder, an OS that records opened links, and input helpers.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/audio_module.h"
#include "engine/core/class_registry.h"
#include "engine/core/display_server.h"
#include "engine/core/input.h"
#include "engine/core/input_event.h"
#include "engine/core/os.h"
#include "engine/core/scene_file.h"
#include "engine/core/project_settings.h"
#include "engine/core/resource.h"
#include "engine/core/scene_tree.h"
#include "engine/core/translation.h"
#include "engine/ui/control.h"
#include "engine/ui/ui_module.h"
#include "game/app/audio_service.h"
#include "game/app/scene_transition.h"

namespace qv::test {

class RecordingOS : public OS {
 public:
  using OS::OS;
  // Only notes the URL, so no browser starts and tests can count and read the links.
  int shell_open(const std::string& url) override {
    opened.push_back(url);
    return 0;
  }
  std::vector<std::string> opened;
};

inline std::string temp_dir(const char* stem) {
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(stem) + "_XXXXXX")).string();
  // mkdtemp replaces the X characters in place, which is why it gets the string's writable buffer.
  // The result points into that buffer and is copied out before `pattern` goes away.
  char* made = mkdtemp(pattern.data());
  return made ? made : "";
}

struct MenuRigOptions {
  std::set<std::string> features;
  Vector2i window_size{1280, 720};
  std::string locale = "en";
  /// Boots the project's global services in their order.
  bool services = true;
  /// Written as level_progress.json before the services start (empty: no file).
  std::string progress_json;
};

class MenuRig {
 public:
  explicit MenuRig(MenuRigOptions o = {}) : user_dir(temp_dir("quorvel_menus")) {
    std::string error;
    auto project = ProjectSettings::load_file(std::string(QUORVEL_SOURCE_DIR) + "/project.json", error);
    EXPECT_TRUE(project) << error;
    auto recording = std::make_unique<RecordingOS>(o.features);
    // Taken before the unique_ptr is moved into the options; afterwards the tree is the owner.
    os = recording.get();
    // The clock source captures `this`, so the rig has to stay at one address for as long as the
    // tree lives.
    os->set_ticks_source([this] { return _clock_usec / 1000; });
    os->set_user_data_dir(user_dir);
    // Written before boot_services(), so a service that reads the progress while starting finds
    // it.
    if (!o.progress_json.empty()) std::ofstream(user_dir + "/level_progress.json") << o.progress_json;
    auto headless = std::make_unique<HeadlessDisplayServer>(o.window_size);
    display = headless.get();
    SceneTreeOptions options;
    options.project = project;
    options.os = std::move(recording);
    options.display = std::move(headless);
    _tree = std::make_unique<SceneTree>(std::move(options));
    _tree->translation().load_folder(std::string(QUORVEL_SOURCE_DIR) + "/translations");
    _tree->translation().set_locale(o.locale);
    install_ui(*_tree);
    install_audio(*_tree, false);
    // Comes last, so the services start in a tree that already has its locale, UI and audio.
    if (o.services) boot_services();
  }
  ~MenuRig() {
    // The tree goes first, so nothing in it can still use the folder being deleted. The error_code
    // form keeps a failed removal from throwing out of the destructor.
    _tree.reset();
    std::error_code ec;
    std::filesystem::remove_all(user_dir, ec);
  }

  SceneTree& tree() { return *_tree; }
  uint64_t now_msec() const { return _clock_usec / 1000; }

  void boot_services() {
    for (const GlobalServiceEntry& entry : _tree->project().services) {
      std::unique_ptr<Node> service;
      // An entry names either a registered class or a scene file; the class wins if both are set.
      if (!entry.type.empty()) {
        service.reset(dynamic_cast<Node*>(ClassRegistry::instantiate(entry.type)));
      } else if (auto scene = _tree->resources().load_as<SceneResource>(entry.scene)) {
        service = scene->instantiate();
      }
      // Stops at the first service that cannot be built, so the later ones are not added either.
      ASSERT_TRUE(service) << entry.name;
      service->set_name(entry.name);
      _tree->add_service(std::move(service));
    }
  }
  AudioService* audio() { return _tree->service<AudioService>("AudioService"); }
  // Returns -1 when there is no audio service, as in a rig built with `services` off.
  int64_t last_click_msec() { return audio() ? audio()->get_last_ui_click_play_time_msec() : -1; }

  /// Builds a scene file and makes it the current scene.
  Node* open_scene(const std::string& path) {
    std::unique_ptr<Node> root = _tree->resources().instantiate_scene(path);
    if (!root) return nullptr;
    return _tree->set_current_scene(std::move(root));
  }
  Node* scene() { return _tree->get_current_scene(); }
  template <typename T>
  T* node(const std::string& path) {
    return scene() ? scene()->get_node_as<T>(NodePath(path)) : nullptr;
  }

  void step(int frames = 1) {
    const double dt = _tree->get_physics_step();
    for (int i = 0; i < frames; ++i) {
      // The clock moves before the frame runs, so code in that frame sees the new time.
      _clock_usec += uint64_t(std::llround(dt * 1e6));
      _tree->iteration(dt);
    }
  }
  // Rounds up to whole frames. The small subtraction absorbs division error: a quotient of
  // 30.0000000001 gives 30 frames, not 31.
  void step_seconds(double seconds) { step(int(std::ceil(seconds / _tree->get_physics_step() - 1e-9))); }
  /// Steps until the current scene's root has this name and no transition runs (the cover's
  /// background load may take real time); false after `max_frames`.
  /// Frames spent waiting on the threaded load do not count against `max_frames`: a loaded
  /// machine may take seconds to load a scene (bounded by a generous wall-clock limit instead).
  bool wait_for_scene(const std::string& name, int max_frames = 900) {
    auto* cover = _tree->service<SceneTransition>("SceneTransition");
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (int i = 0; i < max_frames && std::chrono::steady_clock::now() < give_up;) {
      // Checked before stepping, so a scene that is already showing returns at once. Without a
      // cover service the name alone decides.
      if (scene() && scene()->get_name() == name && (!cover || !cover->is_transitioning())) return true;
      step(1);
      // While the loader thread works, the loop sleeps in real time and leaves `i` alone. Frames
      // still run and the rig's clock still advances.
      if (cover && cover->get_phase() == SceneTransition::TransitionPhase::LOADING_SCENE)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      else
        ++i;
    }
    return false;
  }

  // --- Input ------------------------------------------------------------------------------------
  void touch(int index, Vector2 position, bool pressed) {
    InputEventScreenTouch e;
    e.index = index;
    e.position = position;
    e.pressed = pressed;
    _tree->dispatch_input(e);
  }
  void drag(int index, Vector2 position, Vector2 relative) {
    InputEventScreenDrag e;
    e.index = index;
    e.position = position;
    e.relative = relative;
    _tree->dispatch_input(e);
  }
  void mouse_move(Vector2 position) {
    InputEventMouseMotion e;
    e.position = position;
    _tree->dispatch_input(e);
  }
  void mouse_button(Vector2 position, bool pressed) {
    InputEventMouseButton e;
    e.position = position;
    e.button_index = MouseButton::LEFT;
    e.pressed = pressed;
    _tree->dispatch_input(e);
  }
  void click(Vector2 position) {
    // Moves the pointer first so the control under it is hovered before the press. No frame passes
    // between press and release.
    mouse_move(position);
    mouse_button(position, true);
    mouse_button(position, false);
  }
  void key(const std::string& name, bool pressed, bool echo = false) {
    InputEventKey e;
    e.keycode = ProjectSettings::keycode_from_name(name);
    e.pressed = pressed;
    e.echo = echo;
    _tree->dispatch_input(e);
  }
  void tap_key(const std::string& name) {
    key(name, true);
    key(name, false);
  }
  /// The centre of a control in viewport pixels.
  static Vector2 centre(const Control* c) {
    // Uses the global rectangle, so parent offsets count: a 100x40 control at (20, 10) gives (70,
    // 30).
    Rect2 r = c->get_global_rect();
    return r.position + r.size * 0.5f;
  }

  std::string user_dir;
  // Both pointers are borrowed from the tree and end with it.
  RecordingOS* os = nullptr;
  HeadlessDisplayServer* display = nullptr;

 private:
  // Kept in microseconds so that short frames do not lose time: 60 frames of 16667 add up to 1000
  // ms, while whole milliseconds would give 960.
  uint64_t _clock_usec = 0;
  std::unique_ptr<SceneTree> _tree;
};

}  // namespace qv::test
