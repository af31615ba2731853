#pragma once
/// The input map (named actions and their bindings) and the action state the game reads.
///
/// An action pressed by an event or from code reads as just pressed in exactly one frame update
/// and in exactly one physics tick: the first of each that runs after the press, whether or not
/// it is still held then (a tap released before the next update or tick is never lost); a
/// release likewise reads as just released once in each. Pressing again while held is not a new
/// press. A release from code wins over a still-held key until that key is pressed again.
/// Buffered events may be flushed from inside an input handler: each is delivered exactly once.

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/input_event.h"
#include "engine/core/math.h"

namespace qv {

class SceneTree;

/// One binding of an action.
struct InputBinding {
  enum class Kind { KEY, MOUSE_BUTTON, JOY_BUTTON, JOY_AXIS };
  Kind kind = Kind::KEY;
  int code = 0;      ///< Key code, mouse button, gamepad button or axis.
  int axis_sign = 1;  ///< For axes: which direction presses the action.
};

/// Named actions with their dead zones and bound events.
class InputMap {
 public:
  void add_action(const std::string& action, float deadzone = 0.5f);
  void erase_action(const std::string& action);
  bool has_action(const std::string& action) const { return _actions.count(action) != 0; }
  void action_add_binding(const std::string& action, const InputBinding& binding);
  const std::vector<InputBinding>& action_get_bindings(const std::string& action) const;
  float action_get_deadzone(const std::string& action) const;
  /// Every action, in name order.
  std::vector<std::string> get_actions() const;
  /// The strength with which `event` presses `action` (0 when not bound or released).
  bool event_matches(const InputEvent& event, const std::string& action, bool& pressed, float& strength) const;
  /// Whether one binding matches `event`, with the press state and strength it gives.
  static bool binding_matches(const InputBinding& binding, float deadzone, const InputEvent& event, bool& pressed,
                              float& strength);

 private:
  struct Action {
    float deadzone = 0.5f;
    std::vector<InputBinding> bindings;
  };
  std::map<std::string, Action> _actions;
};

enum class MouseMode { VISIBLE, HIDDEN, CAPTURED, CONFINED };

/// The action state the game reads, fed by events and by code.
class Input {
 public:
  explicit Input(SceneTree& tree) : _tree(tree) {}

  InputMap& map() { return _map; }
  const InputMap& map() const { return _map; }

  bool is_action_pressed(const std::string& action) const;
  /// In a physics tick: pressed since the previous tick; elsewhere: since the previous frame
  /// (true even if already released again).
  bool is_action_just_pressed(const std::string& action) const;
  bool is_action_just_released(const std::string& action) const;
  float get_action_strength(const std::string& action) const;
  /// strength(positive) - strength(negative).
  float get_axis(const std::string& negative, const std::string& positive) const;
  /// A 2D vector from four actions, its length clamped to 1.
  Vector2 get_vector(const std::string& neg_x, const std::string& pos_x, const std::string& neg_y,
                     const std::string& pos_y) const;

  /// Presses an action from code (no event is produced).
  void action_press(const std::string& action, float strength = 1.0f);
  /// Releases an action from code; held keys bound to it no longer count until pressed again.
  void action_release(const std::string& action);
  /// Presses an action on behalf of a named source (a virtual control). Keys and other sources
  /// holding the same action are left alone by that source's release.
  void action_press_as(const std::string& source, const std::string& action, float strength = 1.0f);
  /// Ends the press of `source` alone; the action stays pressed while another source holds it.
  void action_release_as(const std::string& source, const std::string& action);

  /// Updates action states from an event (called by the tree before dispatching it).
  void update_from_event(const InputEvent& event);
  /// Queues an event made by code; it is dispatched at the next input stage or by
  /// flush_buffered_events.
  void parse_input_event(const InputEvent& event);
  /// Delivers queued events at once; safe to call from an input handler.
  void flush_buffered_events();
  bool has_buffered_events() const { return !_queue.empty(); }

  void set_mouse_mode(MouseMode mode);
  MouseMode get_mouse_mode() const { return _mouse_mode; }

  bool is_key_pressed(int keycode) const { return _keys_down.count(keycode) != 0; }
  bool is_mouse_button_pressed(MouseButton button) const { return _mouse_down.count(int(button)) != 0; }

 private:
  struct ActionState {
    bool pressed = false;
    float strength = 0.0f;
    int64_t pressed_physics = -1;   // the tick that sees the press as "just pressed"
    int64_t pressed_process = -1;   // the frame that sees it
    int64_t released_physics = -1;
    int64_t released_process = -1;
    std::set<std::string> sources;  // held bindings pressing it ("k:119", "code")
  };

  void _press(const std::string& action, float strength, const std::string& source);
  void _release(const std::string& action, const std::string& source, bool all_sources);
  int64_t _next_physics_frame() const;
  int64_t _next_process_frame() const;
  int64_t _current_process_frame() const;

  SceneTree& _tree;
  InputMap _map;
  std::map<std::string, ActionState> _states;
  std::set<int> _keys_down;
  std::set<int> _mouse_down;
  std::deque<std::unique_ptr<InputEvent>> _queue;
  MouseMode _mouse_mode = MouseMode::VISIBLE;
};

}  // namespace qv
