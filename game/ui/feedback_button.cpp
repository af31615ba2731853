#include "game/ui/feedback_button.h"

#include <algorithm>
#include <cctype>

#include "engine/core/class_registry.h"
#include "engine/core/input_event.h"
#include "engine/core/log.h"
#include "engine/core/os.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/tween.h"
#include "game/app/audio_service.h"
#include "game/gameplay/offered_operation.h"
#include "game/ui/edge_swipe_back.h"

namespace qv {

QV_REGISTER_CLASS(FeedbackButton) {
  c.property("pressed_scale", &FeedbackButton::pressed_scale)
      .property("press_feedback_seconds", &FeedbackButton::press_feedback_seconds)
      .property("release_feedback_seconds", &FeedbackButton::release_feedback_seconds);
}

bool FeedbackButton::is_hover_feedback_available(const SceneTree& tree) {
  std::string name = tree.os().get_name();
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (name == "ios" || name == "android") return false;
  for (const char* tag : {"mobile", "ios", "android"})
    if (tree.os().has_feature(tag)) return false;
  return true;
}

float FeedbackButton::_clamped(float value, float lo, float hi) { return std::clamp(value, lo, hi); }

void FeedbackButton::_ready() {
  mouse_default_cursor_shape = CursorShape::POINTING_HAND;
  _base_scale = get_scale();
  // The pivot follows the size at ready only: later resizes keep the authored pivot.
  set_pivot_offset(get_size() * 0.5f);
  _lookup_nodes();
  button_down.connect(this, [this] { play_press_feedback(); });
  button_up.connect(this, [this] { play_release_feedback(); });
  for (Signal<>* s : {&focus_entered, &focus_exited, &mouse_entered, &mouse_exited})
    s->connect(this, [this] { _refresh_visuals(); });
  _refresh_visuals();
}

bool FeedbackButton::_wants_focus_frame() const {
  if (!_feedback_enabled()) return false;
  if (has_focus()) return true;
  return get_tree() && is_hovered() && is_hover_feedback_available(*get_tree());
}

void FeedbackButton::play_press_feedback() {
  if (!_feedback_enabled()) return;
  _play_click();
  _start_scale_tween(_base_scale * _clamped(pressed_scale, 0.8f, 1.0f), _clamped(press_feedback_seconds, 0.01f, 0.2f),
                     true);
}

void FeedbackButton::play_release_feedback() {
  _start_scale_tween(_base_scale, _clamped(release_feedback_seconds, 0.01f, 0.2f), false);
}

void FeedbackButton::_start_scale_tween(Vector2 target, float seconds, bool pressing) {
  if (_tween) _tween->kill();
  _tween = create_tween(this);
  if (!_tween) return;
  _tween->tween_property(this, "scale", target, seconds)
      .set_trans(pressing ? TransitionType::SINE : TransitionType::BACK)
      .set_ease(EaseType::OUT);
}

void FeedbackButton::_play_click() {
  if (auto* audio = find_service_offering<AudioService>(
          *this, "AudioService",
          fmt::sprintf("%s cannot play click feedback because AudioService is missing.", _component_name()),
          "AudioService must expose play_ui_click()."))
    audio->play_ui_click();
}

void FeedbackButton::_gui_input(InputEvent& event) {
  auto* touch = dynamic_cast<InputEventScreenTouch*>(&event);
  if (!touch) {
    Button::_gui_input(event);
    return;
  }
  // Touches never reach the platform button: its release would press a second time.
  if (!_feedback_enabled()) return;
  accept_event();
  if (touch->pressed) {
    if (EdgeSwipeBack::is_touch_tracked(*get_tree(), touch->index)) {
      // An edge swipe may still claim this finger; it consumes the release when it does.
      _deferred_touch = touch->index;
      return;
    }
    _deferred_touch = -1;
    _on_touch_down(touch->index);
  } else if (touch->index == _deferred_touch) {
    _deferred_touch = -1;
    if (!touch->canceled && has_point(touch->position)) _on_touch_down(touch->index);
  }
}

void FeedbackButton::_on_touch_down(int /*touch_index*/) {
  grab_focus();
  _refresh_visuals();
  play_press_feedback();
  // The release follows the shrink by itself, without the finger lifting; chained on the tween
  // bound to this button, it dies with the button and with a later press's tween.
  if (_tween) _tween->tween_callback([this] { play_release_feedback(); });
  pressed.emit();
}

}  // namespace qv
