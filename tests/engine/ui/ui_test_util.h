/*
 * Sets up a new tree for a test and offers short helpers to add nodes and send pointer events. The
 * helpers pass events straight to the tree's dispatch_input() and do not step frames, so a test
 * that needs time to pass must call the stepper itself. The printers let a failed comparison show
 * the numbers in rectangles and vectors.
 */
#pragma once
// Shared fixture for UI tests: a headless tree with the UI installed and a scene root control.

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/input_event.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/control.h"
#include "engine/ui/ui_module.h"
#include "engine/ui/ui_server.h"
#include "tests/support/headless_stepper.h"

namespace qv {
// gtest finds PrintTo by argument-dependent lookup, so it must live in the namespace of the type
// it prints.
inline void PrintTo(const Rect2& r, std::ostream* os) {
  *os << "Rect2(" << r.position.x << ", " << r.position.y << ", " << r.size.x << ", " << r.size.y << ")";
}
}  // namespace qv

namespace glm {
inline void PrintTo(const vec2& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ")"; }
}  // namespace glm

namespace qv::test {

class UiFixture : public ::testing::Test {
 protected:
  UiFixture() : stepper(StepperOptions{{}, nullptr, {800, 600}}) {
    // The UI goes in before the root is added, and the anchors are set once the root is inside the
    // 800 by 600 tree. The tree owns the root; scene is a plain pointer to it.
    install_ui(tree());
    auto root = std::make_unique<Control>();
    root->set_name("Screen");
    scene = static_cast<Control*>(tree().set_current_scene(std::move(root)));
    scene->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
  }
  SceneTree& tree() { return stepper.tree(); }
  UiServer& ui() { return tree().extension<UiServer>(); }

  template <typename T>
  T* add(Node* parent, Rect2 rect = Rect2(0, 0, 0, 0)) {
    auto* node = parent->create_child<T>(T::static_class_name());
    // A rect with no positive side is ignored as a whole: {50, 50, 0, 0} leaves the position
    // untouched too.
    if (rect.size.x > 0 || rect.size.y > 0) {
      node->set_position(rect.position);
      node->set_size(rect.size);
    }
    return node;
  }

  void mouse_button(Vector2 pos, bool pressed, MouseButton button = MouseButton::LEFT) {
    InputEventMouseButton e;
    e.position = pos;
    e.button_index = button;
    e.pressed = pressed;
    tree().dispatch_input(e);
  }
  // relative is not worked out from earlier positions; the caller must supply it.
  void mouse_move(Vector2 pos, Vector2 relative = Vector2(0.0f)) {
    InputEventMouseMotion e;
    e.position = pos;
    e.relative = relative;
    tree().dispatch_input(e);
  }
  void click(Vector2 pos) {
    mouse_button(pos, true);
    mouse_button(pos, false);
  }
  void touch(int index, Vector2 pos, bool pressed) {
    InputEventScreenTouch e;
    e.index = index;
    e.position = pos;
    e.pressed = pressed;
    tree().dispatch_input(e);
  }
  void drag(int index, Vector2 pos, Vector2 relative) {
    InputEventScreenDrag e;
    e.index = index;
    e.position = pos;
    e.relative = relative;
    tree().dispatch_input(e);
  }

  HeadlessStepper stepper;
  Control* scene = nullptr;
};

}  // namespace qv::test
