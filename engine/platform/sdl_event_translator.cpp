/*
 * Maps one SDL event at a time to an engine input event and dispatches it to the tree at once.
 * Mouse positions are scaled from window coordinates to viewport pixels, while touches come as
 * fractions of the window and are multiplied by the viewport size. Both depend on the sizes last
 * given to set_sizes, so the caller must refresh them when handle returns true. The finger map is
 * the one piece of state built up from events.
 */
#include "engine/platform/sdl_event_translator.h"

#include <algorithm>
#include <set>

#include "engine/core/input_event.h"
#include "engine/core/scene_tree.h"

namespace qv {

namespace {

// Buttons other than these three become NONE, which handle drops without dispatching.
MouseButton to_mouse_button(uint8_t sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT: return MouseButton::LEFT;
    case SDL_BUTTON_RIGHT: return MouseButton::RIGHT;
    case SDL_BUTTON_MIDDLE: return MouseButton::MIDDLE;
    default: return MouseButton::NONE;
  }
}

// The raw range is lopsided: -32768 / 32767 falls just below -1, so the clamp brings it back to
// -1.
float axis_value(int16_t raw) { return std::clamp(float(raw) / 32767.0f, -1.0f, 1.0f); }

}  // namespace

void SdlEventTranslator::set_sizes(Vector2i window_size, Vector2i viewport_size) {
  _window_size = window_size;
  _viewport_size = viewport_size;
}

// A 1280-wide window with a 2560-wide viewport gives a scale of 2, so x = 100 becomes 200. A
// window size of zero uses scale 1 instead of dividing by it. There is no offset, so the same
// function also serves relative motion.
Vector2 SdlEventTranslator::_to_viewport(float x, float y) const {
  Vector2 scale(_window_size.x > 0 ? float(_viewport_size.x) / float(_window_size.x) : 1.0f,
                _window_size.y > 0 ? float(_viewport_size.y) / float(_window_size.y) : 1.0f);
  return Vector2(x, y) * scale;
}

int SdlEventTranslator::_finger_index(SDL_FingerID id, bool create) {
  auto it = _fingers.find(id);
  if (it != _fingers.end()) return it->second;
  if (!create) return -1;
  // The lowest index no held finger uses, so a second finger is 1 while the first stays down.
  std::set<int> used;
  // If fingers 0 and 1 are down and 0 lifts, the next new finger gets 0 again while the other
  // keeps 1.
  for (const auto& [finger, index] : _fingers) used.insert(index);
  int index = 0;
  while (used.count(index)) ++index;
  _fingers[id] = index;
  return index;
}

bool SdlEventTranslator::handle(const SDL_Event& e, SceneTree& tree) {
  switch (e.type) {
    case SDL_QUIT:
      tree.quit();
      return false;
    case SDL_WINDOWEVENT:
      // One resize can raise both events; the caller then refreshes the sizes twice with no
      // further effect.
      return e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // Both press and release of the back key stop here and reach the tree as no key event.
      // Holding the key sends one request, since repeats are skipped.
      if (e.key.keysym.sym == SDLK_AC_BACK) {
        if (e.type == SDL_KEYDOWN && !e.key.repeat) tree.notify_go_back_request();
        return false;
      }
      InputEventKey key;
      key.keycode = int(e.key.keysym.sym);
      key.pressed = e.type == SDL_KEYDOWN;
      key.echo = e.key.repeat != 0;
      tree.dispatch_input(key);
      return false;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) return false;  // touches never emulate the mouse
      InputEventMouseButton button;
      button.button_index = to_mouse_button(e.button.button);
      if (button.button_index == MouseButton::NONE) return false;
      button.pressed = e.type == SDL_MOUSEBUTTONDOWN;
      // A third quick press has a click count of 3 and is not a double click; neither is a
      // release.
      button.double_click = button.pressed && e.button.clicks == 2;
      button.position = _to_viewport(float(e.button.x), float(e.button.y));
      tree.dispatch_input(button);
      return false;
    }
    case SDL_MOUSEWHEEL: {
      // A purely horizontal scroll has y == 0 and sends nothing.
      if (e.wheel.which == SDL_TOUCH_MOUSEID || e.wheel.y == 0) return false;
      // A wheel notch is a press and a release of its button, at the pointer.
      InputEventMouseButton button;
      button.button_index = e.wheel.y > 0 ? MouseButton::WHEEL_UP : MouseButton::WHEEL_DOWN;
      button.position = _to_viewport(float(e.wheel.mouseX), float(e.wheel.mouseY));
      button.pressed = true;
      tree.dispatch_input(button);
      // The release follows at once, so a wheel button does not stay held for code that tracks
      // pressed buttons.
      button.pressed = false;
      tree.dispatch_input(button);
      return false;
    }
    case SDL_MOUSEMOTION: {
      if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
      InputEventMouseMotion motion;
      motion.position = _to_viewport(float(e.motion.x), float(e.motion.y));
      motion.relative = _to_viewport(float(e.motion.xrel), float(e.motion.yrel));
      tree.dispatch_input(motion);
      return false;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERUP: {
      bool down = e.type == SDL_FINGERDOWN;
      // A press may claim a new index, a release may not.
      int index = _finger_index(e.tfinger.fingerId, down);
      if (index < 0) return false;  // an up for a finger we never saw go down
      // The index was read above, so the release still carries it. Erasing before the dispatch
      // means active_touch_count already leaves this finger out when handlers run.
      if (!down) _fingers.erase(e.tfinger.fingerId);
      InputEventScreenTouch touch;
      touch.index = index;
      touch.pressed = down;
      // SDL gives touch positions from 0 to 1, so 0.5 on a 2560-wide viewport is pixel 1280;
      // _to_viewport would scale them wrongly.
      touch.position = Vector2(e.tfinger.x * float(_viewport_size.x), e.tfinger.y * float(_viewport_size.y));
      tree.dispatch_input(touch);
      return false;
    }
    case SDL_FINGERMOTION: {
      int index = _finger_index(e.tfinger.fingerId, false);
      if (index < 0) return false;
      InputEventScreenDrag drag;
      drag.index = index;
      drag.position = Vector2(e.tfinger.x * float(_viewport_size.x), e.tfinger.y * float(_viewport_size.y));
      drag.relative = Vector2(e.tfinger.dx * float(_viewport_size.x), e.tfinger.dy * float(_viewport_size.y));
      tree.dispatch_input(drag);
      return false;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      InputEventJoypadButton button;
      // This is the joystick instance id, the same number the display server stores its
      // controllers under.
      button.device = int(e.cbutton.which);
      button.button_index = int(e.cbutton.button);
      button.pressed = e.type == SDL_CONTROLLERBUTTONDOWN;
      button.pressure = button.pressed ? 1.0f : 0.0f;
      tree.dispatch_input(button);
      return false;
    }
    case SDL_CONTROLLERAXISMOTION: {
      InputEventJoypadMotion motion;
      motion.device = int(e.caxis.which);
      motion.axis = int(e.caxis.axis);
      motion.axis_value = axis_value(e.caxis.value);
      tree.dispatch_input(motion);
      return false;
    }
    default:
      return false;
  }
}

}  // namespace qv
