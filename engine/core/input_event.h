#pragma once
/// Input events: keys, mouse, touch, gamepad. Tested with dynamic_cast, as the UI and the game do.

#include <memory>
#include <string>

#include "engine/core/math.h"

namespace qv {

class InputMap;

/// One input event; kinds are told apart with dynamic_cast.
class InputEvent {
 public:
  virtual ~InputEvent() = default;
  /// Whether this event is a press of something bound to `action` (echoes excluded unless asked).
  bool is_action_pressed(const InputMap& map, const std::string& action, bool allow_echo = false) const;
  bool is_action_released(const InputMap& map, const std::string& action) const;
  bool is_action(const InputMap& map, const std::string& action) const;
  virtual bool is_pressed() const { return false; }
  virtual bool is_echo() const { return false; }
  virtual std::unique_ptr<InputEvent> clone() const = 0;
};

/// A key, by SDL key code (lower-case letters are their ASCII codes).
class InputEventKey : public InputEvent {
 public:
  int keycode = 0;
  bool pressed = false;
  bool echo = false;
  bool is_pressed() const override { return pressed; }
  bool is_echo() const override { return echo; }
  std::unique_ptr<InputEvent> clone() const override { return std::make_unique<InputEventKey>(*this); }
};

enum class MouseButton { NONE = 0, LEFT = 1, RIGHT = 2, MIDDLE = 3, WHEEL_UP = 4, WHEEL_DOWN = 5 };

/// A mouse event at a position in viewport pixels.
class InputEventMouse : public InputEvent {
 public:
  Vector2 position{0.0f};  ///< Viewport pixels.
};

/// A mouse button pressed or released.
class InputEventMouseButton : public InputEventMouse {
 public:
  MouseButton button_index = MouseButton::NONE;
  bool pressed = false;
  bool double_click = false;
  bool is_pressed() const override { return pressed; }
  std::unique_ptr<InputEvent> clone() const override { return std::make_unique<InputEventMouseButton>(*this); }
};

/// The mouse moved, with its relative motion.
class InputEventMouseMotion : public InputEventMouse {
 public:
  Vector2 relative{0.0f};  ///< Motion since the last event (also while the pointer is captured).
  std::unique_ptr<InputEvent> clone() const override { return std::make_unique<InputEventMouseMotion>(*this); }
};

/// A finger going down or up. Touches never produce emulated mouse events.
class InputEventScreenTouch : public InputEvent {
 public:
  int index = 0;
  Vector2 position{0.0f};
  bool pressed = false;
  bool canceled = false;
  bool is_pressed() const override { return pressed; }
  std::unique_ptr<InputEvent> clone() const override { return std::make_unique<InputEventScreenTouch>(*this); }
};

/// A touch moved on the screen.
class InputEventScreenDrag : public InputEvent {
 public:
  int index = 0;
  Vector2 position{0.0f};
  Vector2 relative{0.0f};
  std::unique_ptr<InputEvent> clone() const override { return std::make_unique<InputEventScreenDrag>(*this); }
};

/// A gamepad button pressed or released.
class InputEventJoypadButton : public InputEvent {
 public:
  int device = 0;
  int button_index = 0;
  bool pressed = false;
  float pressure = 0.0f;
  bool is_pressed() const override { return pressed; }
  std::unique_ptr<InputEvent> clone() const override { return std::make_unique<InputEventJoypadButton>(*this); }
};

/// A gamepad axis moved.
class InputEventJoypadMotion : public InputEvent {
 public:
  int device = 0;
  int axis = 0;
  float axis_value = 0.0f;  ///< -1..1
  bool is_pressed() const override { return axis_value != 0.0f; }
  std::unique_ptr<InputEvent> clone() const override { return std::make_unique<InputEventJoypadMotion>(*this); }
};

}  // namespace qv
