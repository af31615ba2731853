/*
 * Turns touches on a button into presses, at finger-down or, when EdgeSwipeBack tracks the touch,
 * at a release inside the button.
 */
#include "game/ui/touch_button.h"

#include "engine/core/class_registry.h"
#include "engine/core/input_event.h"
#include "game/ui/edge_swipe_back.h"

namespace qv {

QV_REGISTER_CLASS(TouchButton) {}

void TouchButton::_gui_input(InputEvent& event) {
  auto* touch = dynamic_cast<InputEventScreenTouch*>(&event);
  if (!touch) {
    Button::_gui_input(event);
    return;
  }
  // Touches never reach the platform button: its release would press a second time.
  if (is_disabled()) return;
  accept_event();
  bool fire = false;
  if (touch->pressed) {
    // With -1 nothing is deferred, so an untracked touch fires at once and also drops an earlier
    // deferred one.
    _deferred_touch = EdgeSwipeBack::is_touch_tracked(*get_tree(), touch->index) ? touch->index : -1;
    fire = _deferred_touch < 0;
  } else if (touch->index == _deferred_touch) {
    _deferred_touch = -1;
    fire = !touch->canceled && has_point(touch->position);
  }
  if (!fire) return;
  grab_focus();
  pressed.emit();
}

}  // namespace qv
