/*
 * Lends the touch controls' top-row buttons to the HUD on a WeChat build. On entering the tree it
 * tells the controls to leave those buttons alone and gives the HUD a path to itself. After that
 * it acts when asked: it converts the host's capsule rectangle to viewport pixels, reports the
 * buttons it holds and places them in a given rectangle. The buttons stay nodes of the touch
 * controls, which are looked up afresh on each call.
 */
#include "game/ui/minigame_top_action_rail.h"

#include "engine/core/os.h"
#include "engine/core/scene_tree.h"
#include "game/platform/platform_runtime.h"
#include "game/ui/level_hud.h"
#include "game/ui/mobile_controls.h"

namespace qv {

QV_REGISTER_CLASS(MinigameTopActionRail) {
  c.property("mobile_controls_path", &MinigameTopActionRail::mobile_controls_path)
      .property("button_keys", &MinigameTopActionRail::button_keys)
      .property("preferred_button_size", &MinigameTopActionRail::preferred_button_size)
      .property("minimum_button_size", &MinigameTopActionRail::minimum_button_size)
      .property("button_gap", &MinigameTopActionRail::button_gap);
}

namespace {

// Searches the control keys for a match; `out` is left untouched when the key is unknown.
bool control_for_key(const std::string& key, TouchControl& out) {
  for (int i = 0; i < TOUCH_CONTROL_COUNT; ++i)
    if (key == touch_control_key(TouchControl(i))) {
      out = TouchControl(i);
      return true;
    }
  return false;
}

/// The number stored under `key`, or false.
bool number(const Dictionary& values, const char* key, float& out) {
  auto it = values.find(key);
  if (it == values.end() || !it->second.is_number()) return false;
  out = float(it->second.as_float());
  return true;
}

// `out` is already overwritten when a number is zero or negative, so callers must go by the
// result.
bool positive_number(const Dictionary& values, const char* key, float& out) {
  return number(values, key, out) && out > 0.0f;
}

}  // namespace

// Entering the tree comes before any sibling or the HUD becomes ready: the controls' first layout
// already leaves the held buttons alone and the HUD's set-up finds the rail.
void MinigameTopActionRail::_enter_tree() {
  set_mouse_filter(MouseFilter::IGNORE);
  _active = get_tree()->os().has_feature(PlatformRuntime::WECHAT_FEATURE);
  set_visible(_active);
  if (!_active) return;
  if (MobileControls* controls = _controls()) controls->external_top_action_layout = true;
  // A rail path authored on the HUD is kept; only an empty one is filled in.
  if (auto* hud = dynamic_cast<LevelHUD*>(get_parent()); hud && hud->minigame_top_action_rail_path.is_empty())
    hud->minigame_top_action_rail_path = hud->get_path_to(this);
}

MobileControls* MinigameTopActionRail::_controls() const { return get_node_as<MobileControls>(mobile_controls_path); }

// Skips unknown keys and missing buttons just as apply_global_layout does, so the HUD reserves
// room for the buttons that will be placed.
int MinigameTopActionRail::get_button_count() const {
  MobileControls* controls = _controls();
  if (!controls) return 0;
  int count = 0;
  for (const std::string& key : button_keys) {
    TouchControl control{};
    if (control_for_key(key, control) && controls->get_control(control)) ++count;
  }
  return count;
}

Array MinigameTopActionRail::get_button_rects() const {
  Array rects;
  MobileControls* controls = _controls();
  if (!controls) return rects;
  for (const std::string& key : button_keys) {
    TouchControl control{};
    if (!control_for_key(key, control)) continue;
    if (Control* button = controls->get_control(control)) rects.emplace_back(button->get_global_rect());
  }
  return rects;
}

CapsuleRectAnswer MinigameTopActionRail::resolve_capsule_rect(Vector2 viewport_size) {
  CapsuleRectAnswer answer;
  if (!_active) return answer;
  auto* platform = get_tree()->service<PlatformRuntime>("PlatformRuntime");
  if (!platform) {
    answer.error = "platform_runtime_missing";
    return answer;
  }
  if (!platform->is_bridge_ready()) {
    answer.error = "wechat_bridge_not_ready:" + platform->get_last_error();
    return answer;
  }
  const Variant capsule = platform->call_host_bridge(CAPSULE_METHOD);
  float left = 0.0f, top = 0.0f, width = 0.0f, height = 0.0f;
  if (capsule.type() != Variant::Type::DICTIONARY || !number(capsule.as_dictionary(), "left", left) ||
      !number(capsule.as_dictionary(), "top", top) || !positive_number(capsule.as_dictionary(), "width", width) ||
      !positive_number(capsule.as_dictionary(), "height", height)) {
    answer.error = "wechat_menu_capsule_unavailable";
    return answer;
  }
  // The host measures in its own window units; the viewport spans that window.
  const Variant window = platform->call_host_bridge(WINDOW_INFO_METHOD);
  // Both sizes must be positive because they divide the viewport size below.
  float window_width = 0.0f, window_height = 0.0f;
  if (window.type() != Variant::Type::DICTIONARY ||
      !positive_number(window.as_dictionary(), "windowWidth", window_width) ||
      !positive_number(window.as_dictionary(), "windowHeight", window_height)) {
    answer.error = "wechat_window_info_unavailable";
    return answer;
  }
  // A window of 800 by 400 in a viewport of 1600 by 800 gives a scale of 2, so a capsule at left
  // 700 and 80 wide becomes left 1400 and 160 wide.
  const Vector2 scale(viewport_size.x / window_width, viewport_size.y / window_height);
  answer.rect = Rect2(left * scale.x, top * scale.y, width * scale.x, height * scale.y);
  return answer;
}

bool MinigameTopActionRail::apply_global_layout(const Rect2& rect, float button_side) {
  MobileControls* controls = _controls();
  if (!controls || button_side <= 0.0f) return false;
  const Vector2 origin = controls->get_global_position();
  int placed = 0;
  for (const std::string& key : button_keys) {
    TouchControl control{};
    if (!control_for_key(key, control) || !controls->get_control(control)) continue;
    // `placed` counts placed buttons, not keys, so a missing one leaves no hole. From x = 100 with
    // side 88 and gap 8 the buttons start at 100, 196 and 292.
    const Vector2 at(rect.position.x + float(placed) * (button_side + button_gap), rect.position.y);
    // The controls place in their own space, hence the subtracted origin. A key naming a button
    // outside the top row ends the call here, with earlier buttons already moved.
    if (!controls->place_top_action_button(control, Rect2(at - origin, Vector2(button_side)))) return false;
    ++placed;
  }
  set_global_position(rect.position);
  set_size(rect.size);
  return placed > 0;
}

}  // namespace qv
