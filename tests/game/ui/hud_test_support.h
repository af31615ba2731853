#pragma once
// A headless tree with the UI, the project's data roots and translation tables, in which the real
// HUD part scene is built under UI (a canvas layer); stand-ins can take the place of its touch
// controls and panels before it becomes ready.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/core/display_server.h"
#include "engine/core/input_event.h"
#include "engine/core/log.h"
#include "engine/core/project_settings.h"
#include "engine/core/resource.h"
#include "engine/core/scene_tree.h"
#include "engine/core/translation.h"
#include "engine/ui/canvas_item.h"
#include "engine/ui/ui_module.h"
#include "engine/ui/ui_server.h"
#include "game/ui/entry_button_placement.h"
#include "game/ui/layout_safe_rect.h"
#include "game/ui/level_hud.h"
#include "tests/game/ui/ui_test_support.h"
#include "tests/support/headless_stepper.h"

namespace glm {
inline void PrintTo(const vec2& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ")"; }
inline void PrintTo(const vec4& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ")"; }
}  // namespace glm

namespace qv::test {

/// Touch controls that answer a fixed usable rectangle (empty: the whole viewport).
class FakeSafeRectControls : public Control, public LayoutSafeRectSource {
 public:
  Rect2 safe_rect;
  Rect2 get_layout_safe_rect() const override {
    if (safe_rect.size.x > 0 || safe_rect.size.y > 0) return safe_rect;
    return get_viewport() ? get_viewport()->get_visible_rect() : Rect2();
  }
};

/// An entry-button panel that records where the HUD put its button.
class FakeEntryPanel : public Control, public EntryButtonPlacement {
 public:
  Rect2 placed;
  int placements = 0;
  void set_entry_button_global_rect(const Rect2& rect) override {
    placed = rect;
    ++placements;
  }
  Rect2 get_entry_button_global_rect() const override { return placed; }
};

inline void expect_rect_near(const Rect2& actual, const Rect2& expected, float tolerance = 0.05f) {
  EXPECT_NEAR(actual.position.x, expected.position.x, tolerance);
  EXPECT_NEAR(actual.position.y, expected.position.y, tolerance);
  EXPECT_NEAR(actual.size.x, expected.size.x, tolerance);
  EXPECT_NEAR(actual.size.y, expected.size.y, tolerance);
}

inline bool encloses(const Rect2& outer, const Rect2& inner, float tolerance = 0.01f) {
  return inner.position.x >= outer.position.x - tolerance && inner.position.y >= outer.position.y - tolerance &&
         inner.end().x <= outer.end().x + tolerance && inner.end().y <= outer.end().y + tolerance;
}

/// The logged errors that begin with `prefix` (a component's name).
inline std::vector<std::string> errors_of(const LogCapture& log, const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& e : log.errors())
    if (e.rfind(prefix, 0) == 0) found.push_back(e);
  return found;
}

class HudSceneHarness {
 public:
  explicit HudSceneHarness(Vector2i window = {1280, 720}, std::set<std::string> features = {})
      : stepper(StepperOptions{std::move(features), project_settings(), window}) {
    install_ui(tree());
    tree().resources().set_data_roots({QUORVEL_SOURCE_DIR, QUORVEL_GENERATED_DIR});
    tree().translation().load_folder(std::string(QUORVEL_SOURCE_DIR) + "/translations");
  }

  static std::shared_ptr<ProjectSettings> project_settings() {
    std::string error;
    return ProjectSettings::load_file(std::string(QUORVEL_SOURCE_DIR) + "/project.json", error);
  }
  SceneTree& tree() { return stepper.tree(); }
  UiServer& ui() { return tree().extension<UiServer>(); }

  /// Builds the HUD part scene; `edit` may replace nodes before the HUD becomes ready.
  LevelHUD* boot(const std::function<void(Node& hud)>& edit = nullptr, std::unique_ptr<Node> level = nullptr) {
    if (!level) level = std::make_unique<Node>();
    level->set_name("Level");
    root = level.get();
    auto* ui_layer = level->create_child<CanvasLayer>("UI");
    std::unique_ptr<Node> built = tree().resources().instantiate_scene("scenes/ui/level_hud");
    if (!built) return nullptr;
    if (edit) edit(*built);
    hud = dynamic_cast<LevelHUD*>(ui_layer->add_child(std::move(built)));
    tree().set_current_scene(std::move(level));
    return hud;
  }

  /// Replaces the HUD child `name` by a stand-in of type T, keeping its name.
  template <typename T>
  static T* replace_child(Node& hud, const std::string& name) {
    if (Node* old = hud.get_node_or_null(NodePath(name))) {
      int index = old->get_index();
      hud.remove_child(old);
      auto fresh = std::make_unique<T>();
      fresh->set_name(name);
      fresh->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
      fresh->set_mouse_filter(Control::MouseFilter::IGNORE);
      T* raw = static_cast<T*>(hud.add_child(std::move(fresh), index));
      return raw;
    }
    return nullptr;
  }

  template <typename T>
  T* node(const std::string& path) const {
    return hud ? hud->get_node_as<T>(NodePath(path)) : nullptr;
  }

  void click(Vector2 position) {
    InputEventMouseButton press;
    press.position = position;
    press.button_index = MouseButton::LEFT;
    press.pressed = true;
    tree().dispatch_input(press);
    InputEventMouseButton release = press;
    release.pressed = false;
    tree().dispatch_input(release);
  }
  void key(int keycode) {
    InputEventKey press;
    press.keycode = keycode;
    press.pressed = true;
    tree().dispatch_input(press);
    InputEventKey release = press;
    release.pressed = false;
    tree().dispatch_input(release);
  }
  void touch(Vector2 position, int index = 0) {
    InputEventScreenTouch down;
    down.index = index;
    down.position = position;
    down.pressed = true;
    tree().dispatch_input(down);
    InputEventScreenTouch up = down;
    up.pressed = false;
    tree().dispatch_input(up);
  }

  LogCapture log;
  HeadlessStepper stepper;
  Node* root = nullptr;
  LevelHUD* hud = nullptr;
};

}  // namespace qv::test
