/*
 * Turns input events and calls from code into named action states that the game can poll. Bindings
 * in the map translate an event into a press or release, and each state keeps the set of sources
 * holding it, so it ends when the last one lets go or code releases it outright. Presses and
 * releases are stamped with the number of the coming tick and frame, and the "just" queries
 * compare those stamps with the tree's counters. Queued events travel through the tree's dispatch.
 */
#include "engine/core/input.h"

#include <algorithm>

#include "engine/core/display_server.h"
#include "engine/core/scene_tree.h"

namespace qv {

namespace {
// Gives action_get_bindings something lasting to return by reference when the action is unknown.
const std::vector<InputBinding> kNoBindings;

// Names a binding as a press source: key 119 with the default sign gives "0:119:1". The kind keeps
// key 1 apart from mouse button 1, and the sign keeps the two directions of an axis apart.
std::string source_key(const InputBinding& b) {
  return std::to_string(int(b.kind)) + ":" + std::to_string(b.code) + ":" + std::to_string(b.axis_sign);
}
}  // namespace

// --- InputMap --------------------------------------------------------------------------------

void InputMap::add_action(const std::string& action, float deadzone) { _actions[action].deadzone = deadzone; }

void InputMap::erase_action(const std::string& action) { _actions.erase(action); }

// An unknown action is created here with the default dead zone of 0.5.
void InputMap::action_add_binding(const std::string& action, const InputBinding& binding) {
  _actions[action].bindings.push_back(binding);
}

const std::vector<InputBinding>& InputMap::action_get_bindings(const std::string& action) const {
  auto it = _actions.find(action);
  return it == _actions.end() ? kNoBindings : it->second.bindings;
}

float InputMap::action_get_deadzone(const std::string& action) const {
  auto it = _actions.find(action);
  return it == _actions.end() ? 0.5f : it->second.deadzone;
}

std::vector<std::string> InputMap::get_actions() const {
  std::vector<std::string> out;
  for (const auto& [name, a] : _actions) out.push_back(name);
  return out;
}

// True means the event concerns this binding, whether as press or release; on false, `pressed` and
// `strength` are left as they were.
bool InputMap::binding_matches(const InputBinding& b, float deadzone, const InputEvent& event, bool& pressed,
                               float& strength) {
  switch (b.kind) {
    case InputBinding::Kind::KEY:
      if (auto* k = dynamic_cast<const InputEventKey*>(&event); k && k->keycode == b.code) {
        pressed = k->pressed;
        strength = k->pressed ? 1.0f : 0.0f;
        return true;
      }
      return false;
    case InputBinding::Kind::MOUSE_BUTTON:
      if (auto* m = dynamic_cast<const InputEventMouseButton*>(&event); m && int(m->button_index) == b.code) {
        pressed = m->pressed;
        strength = m->pressed ? 1.0f : 0.0f;
        return true;
      }
      return false;
    case InputBinding::Kind::JOY_BUTTON:
      if (auto* j = dynamic_cast<const InputEventJoypadButton*>(&event); j && j->button_index == b.code) {
        pressed = j->pressed;
        strength = j->pressed ? 1.0f : 0.0f;
        return true;
      }
      return false;
    case InputBinding::Kind::JOY_AXIS:
      if (auto* j = dynamic_cast<const InputEventJoypadMotion*>(&event); j && j->axis == b.code) {
        float v = j->axis_value * float(b.axis_sign);
        // An axis inside the dead zone, or pushed the other way, still matches but as a release.
        // That is how a returning stick ends its press.
        if (v <= deadzone) {
          pressed = false;
          strength = 0.0f;
        } else {
          pressed = true;
          // Rescales the travel beyond the dead zone to 0..1: with dead zone 0.5 and sign -1, an
          // axis value of -0.75 gives v = 0.75 and strength 0.25 / 0.5 = 0.5. A dead zone of 1 or
          // more would make the divisor zero or negative, hence the fixed 1.
          strength = deadzone >= 1.0f ? 1.0f : std::min(1.0f, (v - deadzone) / (1.0f - deadzone));
        }
        return true;
      }
      return false;
  }
  return false;
}

bool InputMap::event_matches(const InputEvent& event, const std::string& action, bool& pressed,
                             float& strength) const {
  auto it = _actions.find(action);
  if (it == _actions.end()) return false;
  // The first binding that matches decides, in the order they were added.
  for (const InputBinding& b : it->second.bindings)
    if (binding_matches(b, it->second.deadzone, event, pressed, strength)) return true;
  return false;
}

bool InputEvent::is_action(const InputMap& map, const std::string& action) const {
  bool pressed = false;
  float strength = 0.0f;
  return map.event_matches(*this, action, pressed, strength);
}

bool InputEvent::is_action_pressed(const InputMap& map, const std::string& action, bool allow_echo) const {
  bool pressed = false;
  float strength = 0.0f;
  if (!map.event_matches(*this, action, pressed, strength)) return false;
  return pressed && (allow_echo || !is_echo());
}

bool InputEvent::is_action_released(const InputMap& map, const std::string& action) const {
  bool pressed = false;
  float strength = 0.0f;
  return map.event_matches(*this, action, pressed, strength) && !pressed;
}

// --- Input -----------------------------------------------------------------------------------

int64_t Input::_next_physics_frame() const { return _tree.get_physics_frames() + 1; }

// The frame counter advances at the start of step 3, so the next frame update is always +1.
int64_t Input::_next_process_frame() const { return _tree.get_process_frames() + 1; }

// Before the process stage starts, the counter still holds the previous frame's number, so one is
// added. With the counter at 10, a press is stamped 11; it reads as just pressed both before the
// stage, as 10 + 1, and during it, when the counter itself is 11.
int64_t Input::_current_process_frame() const {
  bool stage_started = _tree.is_in_process_frame() || _tree.process_stage_done();
  return stage_started ? _tree.get_process_frames() : _tree.get_process_frames() + 1;
}

bool Input::is_action_pressed(const std::string& action) const {
  auto it = _states.find(action);
  return it != _states.end() && it->second.pressed;
}

// A press counts in its update and tick even when it was released again before they ran.
bool Input::is_action_just_pressed(const std::string& action) const {
  auto it = _states.find(action);
  if (it == _states.end()) return false;
  // A press made while the counter is 7 is stamped 8, so it shows in the tick that runs with the
  // counter at 8.
  if (_tree.is_in_physics_tick()) return it->second.pressed_physics == _tree.get_physics_frames();
  return it->second.pressed_process == _current_process_frame();
}

bool Input::is_action_just_released(const std::string& action) const {
  auto it = _states.find(action);
  if (it == _states.end()) return false;
  if (_tree.is_in_physics_tick()) return it->second.released_physics == _tree.get_physics_frames();
  return it->second.released_process == _current_process_frame();
}

float Input::get_action_strength(const std::string& action) const {
  auto it = _states.find(action);
  return it != _states.end() && it->second.pressed ? it->second.strength : 0.0f;
}

float Input::get_axis(const std::string& negative, const std::string& positive) const {
  return get_action_strength(positive) - get_action_strength(negative);
}

Vector2 Input::get_vector(const std::string& neg_x, const std::string& pos_x, const std::string& neg_y,
                          const std::string& pos_y) const {
  Vector2 v(get_axis(neg_x, pos_x), get_axis(neg_y, pos_y));
  float len = glm::length(v);
  // Shorter vectors pass unchanged, which keeps partial stick tilt and avoids dividing by zero;
  // (1, 1) becomes about (0.71, 0.71).
  return len > 1.0f ? v / len : v;
}

void Input::_press(const std::string& action, float strength, const std::string& source) {
  ActionState& s = _states[action];
  s.sources.insert(source);
  // Set before the held check, so a moving axis keeps updating the strength without counting as a
  // new press. With several sources, the latest press sets it.
  s.strength = clamp(strength, 0.0f, 1.0f);
  if (s.pressed) return;  // held: not a new press
  s.pressed = true;
  s.pressed_physics = _next_physics_frame();
  s.pressed_process = _next_process_frame();
}

void Input::_release(const std::string& action, const std::string& source, bool all_sources) {
  auto it = _states.find(action);
  if (it == _states.end()) return;
  ActionState& s = it->second;
  if (all_sources) {
    s.sources.clear();
  } else {
    if (!s.sources.erase(source)) return;  // a key whose press was overridden by a code release
    if (!s.sources.empty()) return;
  }
  // Releasing an action that is already up must not stamp a new release.
  if (!s.pressed) return;
  s.pressed = false;
  s.strength = 0.0f;
  s.released_physics = _next_physics_frame();
  s.released_process = _next_process_frame();
}

void Input::action_press(const std::string& action, float strength) { _press(action, strength, "code"); }

void Input::action_release(const std::string& action) { _release(action, "code", true); }

void Input::action_press_as(const std::string& source, const std::string& action, float strength) {
  // The prefix keeps named sources apart from binding keys, which start with a digit, and from the
  // plain "code" source.
  _press(action, strength, "code:" + source);
}

void Input::action_release_as(const std::string& source, const std::string& action) {
  _release(action, "code:" + source, false);
}

void Input::update_from_event(const InputEvent& event) {
  if (auto* k = dynamic_cast<const InputEventKey*>(&event)) {
    if (k->pressed) _keys_down.insert(k->keycode);
    else _keys_down.erase(k->keycode);
  } else if (auto* m = dynamic_cast<const InputEventMouseButton*>(&event)) {
    if (m->pressed) _mouse_down.insert(int(m->button_index));
    else _mouse_down.erase(int(m->button_index));
  }
  // Echoes stop here: otherwise the repeats of a held key would press an action again after code
  // had released it.
  if (event.is_echo()) return;
  for (const std::string& action : _map.get_actions()) {
    float deadzone = _map.action_get_deadzone(action);
    for (const InputBinding& b : _map.action_get_bindings(action)) {
      bool pressed = false;
      float strength = 0.0f;
      if (!InputMap::binding_matches(b, deadzone, event, pressed, strength)) continue;
      if (pressed) _press(action, strength, source_key(b));
      else _release(action, source_key(b), false);
    }
  }
}

// Queues a copy, so the caller's event need not outlive this call.
void Input::parse_input_event(const InputEvent& event) { _queue.push_back(event.clone()); }

void Input::flush_buffered_events() {
  // Each event leaves the queue before it is dispatched, so a flush from a handler delivers the
  // rest once; events queued while dispatching are delivered in the same flush.
  while (!_queue.empty()) {
    // Local ownership keeps the event alive during its dispatch, even if a handler flushes the
    // queue again.
    std::unique_ptr<InputEvent> event = std::move(_queue.front());
    _queue.pop_front();
    _tree.dispatch_input(*event);
  }
}

void Input::set_mouse_mode(MouseMode mode) {
  _mouse_mode = mode;
  _tree.display().set_mouse_mode(mode);
}

}  // namespace qv
