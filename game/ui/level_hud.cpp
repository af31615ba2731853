/*
 * Switches the level HUD between playing, result pending, failed and completed, and animates the
 * screen flash and the kick charge bar. Each state is a StateView row that _show_state() applies
 * in a fixed order, ending with the keyboard focus. The next-level button doubles as the retry
 * button: _retry_action_active records its present role and decides which signal a press emits.
 * _ready() must capture the authored textures and positions before a state is shown, because the
 * states overwrite them. _process() fades the flash and advances the pulse.
 */
#include "game/ui/level_hud.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/core/log.h"
#include "engine/core/resource.h"
#include "engine/core/scene_tree.h"
#include "engine/render/texture.h"
#include "engine/ui/button.h"
#include "engine/ui/panels.h"
#include "game/ui/hud_icon_button.h"

namespace qv {

QV_REGISTER_CLASS(LevelHUD) {
  c.property("overlay_path", &LevelHUD::overlay_path)
      .property("top_objective_banner_path", &LevelHUD::top_objective_banner_path)
      .property("center_result_banner_path", &LevelHUD::center_result_banner_path)
      .property("failed_result_texture_path", &LevelHUD::failed_result_texture_path)
      .property("completed_result_texture_path", &LevelHUD::completed_result_texture_path)
      .property("bottom_prompt_strip_path", &LevelHUD::bottom_prompt_strip_path)
      .property("completion_actions_path", &LevelHUD::completion_actions_path)
      .property("level_select_button_path", &LevelHUD::level_select_button_path)
      .property("next_level_button_path", &LevelHUD::next_level_button_path)
      .property("result_bottom_reserve_path", &LevelHUD::result_bottom_reserve_path)
      .property("kick_charge_root_path", &LevelHUD::kick_charge_root_path)
      .property("kick_charge_fill_clip_path", &LevelHUD::kick_charge_fill_clip_path)
      .property("mobile_controls_path", &LevelHUD::mobile_controls_path)
      .property("reward_hint_panel_path", &LevelHUD::reward_hint_panel_path)
      .property("assist_push_reward_panel_path", &LevelHUD::assist_push_reward_panel_path)
      .property("top_objective_content_root_path", &LevelHUD::top_objective_content_root_path)
      .property("minigame_top_action_rail_path", &LevelHUD::minigame_top_action_rail_path)
      .property("overlay_fade_speed", &LevelHUD::overlay_fade_speed)
      .property("kick_charge_full_pulse_duration", &LevelHUD::kick_charge_full_pulse_duration)
      .property("kick_charge_full_pulse_scale", &LevelHUD::kick_charge_full_pulse_scale)
      .property("top_objective_base_size", &LevelHUD::top_objective_base_size)
      .property("top_objective_short_side_height_ratio", &LevelHUD::top_objective_short_side_height_ratio)
      .property("top_objective_min_height", &LevelHUD::top_objective_min_height)
      .property("top_objective_max_height", &LevelHUD::top_objective_max_height)
      .property("top_objective_top_margin_short_side_ratio", &LevelHUD::top_objective_top_margin_short_side_ratio)
      .property("top_objective_top_margin_min", &LevelHUD::top_objective_top_margin_min)
      .property("top_objective_top_margin_max", &LevelHUD::top_objective_top_margin_max)
      .property("top_action_button_size", &LevelHUD::top_action_button_size)
      .property("top_action_min_button_size", &LevelHUD::top_action_min_button_size)
      .property("top_action_button_gap", &LevelHUD::top_action_button_gap)
      .property("top_action_banner_gap", &LevelHUD::top_action_banner_gap)
      .property("top_action_safe_margin", &LevelHUD::top_action_safe_margin)
      .property("minigame_capsule_gap", &LevelHUD::minigame_capsule_gap)
      .property("result_bottom_reserve_height", &LevelHUD::result_bottom_reserve_height)
      .property("result_bottom_reserve_gap", &LevelHUD::result_bottom_reserve_gap);
}

namespace {

// Returns null without a tree, and logs when the load fails or yields a resource that is not a
// Texture2D. The caller carries on with the null texture.
std::shared_ptr<Texture2D> load_constant_texture(SceneTree* tree, const char* path) {
  if (!tree) return nullptr;
  std::string error;
  auto texture = std::dynamic_pointer_cast<Texture2D>(tree->resources().load(path, error));
  if (!texture) log_error("LevelHUD could not load %s: %s", path, error);
  return texture;
}

}  // namespace

LevelHUD::LevelHUD() = default;
LevelHUD::~LevelHUD() = default;

// --- Set-up -----------------------------------------------------------------------------------

void LevelHUD::_ready() {
  // The HUD's own rectangle must not take pointer input meant for what lies beneath it.
  set_mouse_filter(MouseFilter::IGNORE);
  _retry_panel_texture = load_constant_texture(get_tree(), RETRY_PANEL_TEXTURE_PATH);
  _retry_icon_texture = load_constant_texture(get_tree(), RETRY_ICON_TEXTURE_PATH);
  _lookup_nodes();
  // Stopping here leaves _set_up false, so size changes run no layout, and the state methods
  // repeat this check before touching nodes.
  if (!_has_required_nodes()) {
    log_error("HUD must be authored with feedback, result, prompt, completion action, kick charge, mobile controls, "
              "and reward hint nodes.");
    return;
  }
  // A broken top row must not take the result actions with it: only the top layout is skipped.
  _top_layout_contract_valid = _check_top_layout_contract();
  // The captures must precede set_next_level_available() and show_playing() below: those write the
  // stored textures and level-select position back to the buttons, and would write empty values if
  // nothing had been captured.
  _capture_authored_positions();
  _configure_bottom_reserve();
  _capture_next_button_textures();
  _connect_buttons();
  _set_up = true;
  hide_kick_charge();
  // Reapplies the stored value, since a call made before ready could only record it while the
  // buttons were unknown.
  set_next_level_available(_has_next_level);
  if (_top_layout_contract_valid) _run_top_layout();
  show_playing();
}

void LevelHUD::_lookup_nodes() {
  _overlay = get_node_as<ColorRect>(overlay_path);
  _top_objective_banner = get_node_as<Control>(top_objective_banner_path);
  _center_result_banner = get_node_as<Control>(center_result_banner_path);
  _failed_result_texture = get_node_as<Control>(failed_result_texture_path);
  _completed_result_texture = get_node_as<Control>(completed_result_texture_path);
  _bottom_prompt_strip = get_node_as<Control>(bottom_prompt_strip_path);
  _completion_actions = get_node_as<Control>(completion_actions_path);
  _level_select_button = get_node_as<BaseButton>(level_select_button_path);
  _next_level_button = get_node_as<BaseButton>(next_level_button_path);
  _result_bottom_reserve = get_node_as<Control>(result_bottom_reserve_path);
  _kick_charge_root = get_node_as<Control>(kick_charge_root_path);
  _kick_charge_fill_clip = get_node_as<Control>(kick_charge_fill_clip_path);
  _mobile_controls = get_node_as<Control>(mobile_controls_path);
  _reward_hint_panel = get_node_as<Control>(reward_hint_panel_path);
  _assist_push_reward_panel = get_node_as<Control>(assist_push_reward_panel_path);
  // An empty path means the scene has no such node, so no lookup is made.
  _top_objective_content_root =
      top_objective_content_root_path.is_empty() ? nullptr : get_node_as<Control>(top_objective_content_root_path);
  _minigame_top_action_rail =
      minigame_top_action_rail_path.is_empty() ? nullptr : get_node_or_null(minigame_top_action_rail_path);
}

bool LevelHUD::_has_required_nodes() const {
  // The assist-push panel, the top content root and the minigame rail are left out of this test,
  // so a scene lacking them still gets its result states.
  return _overlay && _top_objective_banner && _center_result_banner && _failed_result_texture &&
         _completed_result_texture && _bottom_prompt_strip && _completion_actions && _level_select_button &&
         _next_level_button && _result_bottom_reserve && _kick_charge_root && _kick_charge_fill_clip &&
         _mobile_controls && _reward_hint_panel;
}

void LevelHUD::_capture_authored_positions() {
  _authored_center_result_banner_position = _center_result_banner->get_position();
  _authored_completion_actions_position = _completion_actions->get_position();
  _authored_level_select_button_position = _level_select_button->get_position();
}

void LevelHUD::_capture_next_button_textures() {
  // A button of another type gives two null textures and therefore both errors below, yet set-up
  // continues and the button still works without texture swaps.
  auto* button = dynamic_cast<HudIconButton*>(_next_level_button.get());
  _authored_next_panel_texture = button ? button->panel_texture : nullptr;
  _authored_next_icon_texture = button ? button->icon_texture : nullptr;
  if (!_authored_next_panel_texture)
    log_error("LevelHUD requires %s on the authored HudIconButton.", "NextLevelButton panel_texture");
  if (!_authored_next_icon_texture)
    log_error("LevelHUD requires %s on the authored HudIconButton.", "NextLevelButton icon_texture");
}

void LevelHUD::_connect_buttons() {
  // Used without a null check, because _ready() connects only after _has_required_nodes() has
  // passed.
  BaseButton* level_select = _level_select_button.get();
  level_select->pressed.connect_once(this, &LevelHUD::_on_level_select_pressed);
  BaseButton* next = _next_level_button.get();
  next->pressed.connect_once(this, &LevelHUD::_on_next_level_pressed);
}

// --- States -----------------------------------------------------------------------------------

/// What one state shows, row by row in the order the rows are applied (the flash last).
struct LevelHUD::StateView {
  // True gives the shared button its retry role, false its next-level role.
  bool retry_actions;
  std::optional<bool> objective_banner;  ///< Unset: left as it is.
  bool prompt_strip, failed_picture, completed_picture, result_actions;
  std::optional<Color> flash;            ///< Unset: left as it is.
};

// The transparent flash also wipes out one still fading from an earlier state.
void LevelHUD::show_playing() { _show_state({false, true, true, false, false, false, Color(0, 0, 0, 0)}); }
// Hides the banner, the strip and the results, but lets a running flash fade on by itself.
void LevelHUD::show_result_pending() { _show_state({false, false, false, false, false, false, std::nullopt}); }
// The banner stays as the previous state left it: still hidden after show_result_pending(), still
// visible straight after show_playing().
void LevelHUD::show_failed() { _show_state({true, std::nullopt, false, true, false, true, FAILED_FLASH}); }
void LevelHUD::show_completed() { _show_state({false, std::nullopt, false, false, true, true, COMPLETED_FLASH}); }

void LevelHUD::_show_state(const StateView& view) {
  // Covers calls before ready and scenes with missing nodes; the node uses below rely on it.
  if (!_has_required_nodes()) return;
  // The button role is set first, since the focus step at the end picks its target by the button's
  // visibility and disabled state.
  if (view.retry_actions)
    _apply_failed_actions();
  else
    _apply_completed_actions();
  if (view.objective_banner) _top_objective_banner->set_visible(*view.objective_banner);
  _bottom_prompt_strip->set_visible(view.prompt_strip);
  // The result display shows exactly when one of its pictures does.
  _center_result_banner->set_visible(view.failed_picture || view.completed_picture);
  _failed_result_texture->set_visible(view.failed_picture);
  _completed_result_texture->set_visible(view.completed_picture);
  _completion_actions->set_visible(view.result_actions);
  if (view.result_actions) {
    _apply_result_layout();
  } else {
    _result_bottom_reserve->hide();
    // Undoes the moves of an earlier result, so the next one starts from the restored layout.
    _restore_result_layout();
  }
  if (view.flash) _set_flash(*view.flash);
  // Comes last, once the actions are visible and the buttons have their final state.
  if (view.result_actions) _focus_primary_result_action();
}

void LevelHUD::show_reset_feedback() {
  if (!_has_required_nodes()) return;
  // Changes the flash colour alone; whichever state is showing stays as it is.
  _set_flash(RESET_FLASH);
}

void LevelHUD::set_next_level_available(bool value) {
  _has_next_level = value;
  // While the button means retry, the value is just stored. Applying it now would turn the failure
  // screen's retry button back into a next-level button; the next completed-style state picks it
  // up.
  if (_retry_action_active) return;
  if (!_level_select_button || !_next_level_button) return;
  _apply_completed_actions();
}

// --- Result actions ---------------------------------------------------------------------------

void LevelHUD::_apply_completed_actions() {
  // Set ahead of the null check, so the role is right even when the buttons are missing.
  _retry_action_active = false;
  BaseButton* next = _next_level_button.get();
  if (!next || !_level_select_button) return;
  // Puts the authored look back after a failure has shown the retry textures.
  _set_next_button_textures(_authored_next_panel_texture, _authored_next_icon_texture);
  next->set_visible(_has_next_level);
  _set_next_button_disabled(!_has_next_level);
  // With no next level the button is hidden and disabled, so the level-select button moves to the
  // middle to stand alone.
  if (_has_next_level)
    _restore_level_select_position();
  else
    _center_level_select_button();
}

void LevelHUD::_apply_failed_actions() {
  _retry_action_active = true;
  BaseButton* next = _next_level_button.get();
  _set_next_button_textures(_retry_panel_texture, _retry_icon_texture);
  next->show();
  // Retry does not depend on _has_next_level: failing the last level still offers an enabled
  // button here.
  _set_next_button_disabled(false);
  _restore_level_select_position();
}

void LevelHUD::_set_next_button_textures(const std::shared_ptr<Texture2D>& panel,
                                         const std::shared_ptr<Texture2D>& icon) {
  auto* button = dynamic_cast<HudIconButton*>(_next_level_button.get());
  if (!button) {
    log_error("LevelHUD result buttons must use HudIconButton so result-state textures can be explicit.");
    return;
  }
  button->set_hud_textures(panel, icon);
}

void LevelHUD::_set_next_button_disabled(bool disabled) {
  BaseButton* next = _next_level_button.get();
  // set_hud_disabled() also updates the cursor, focus frame and overlay; a plain button has just
  // the disabled flag.
  if (auto* button = dynamic_cast<HudIconButton*>(next))
    button->set_hud_disabled(disabled);
  else
    next->set_disabled(disabled);
}

void LevelHUD::_center_level_select_button() {
  BaseButton* button = _level_select_button.get();
  Control* actions = _completion_actions.get();
  if (!actions) return;
  float width = button->get_size().x;
  // The width falls back from the current size to the custom minimum size and then to 132. In a
  // 500 wide action row, a 132 wide button lands at x = (500 - 132) / 2 = 184.
  if (width == 0.0f) width = button->get_custom_minimum_size().x;
  if (width == 0.0f) width = 132.0f;
  Vector2 position = button->get_position();
  button->set_position({(actions->get_size().x - width) * 0.5f, position.y});
}

void LevelHUD::_restore_level_select_position() {
  BaseButton* button = _level_select_button.get();
  // Only x returns to its authored value; y is kept, so a vertical move made elsewhere survives.
  button->set_position({_authored_level_select_button_position.x, button->get_position().y});
}

void LevelHUD::_focus_primary_result_action() {
  // Keyboard players confirm the result with Enter on the focused action.
  BaseButton* next = _next_level_button.get();
  // After the last level is completed the next button is hidden, so the focus goes to level select
  // instead.
  BaseButton* target = next && next->is_visible() && !next->is_disabled() ? next : _level_select_button.get();
  if (target && target->get_focus_mode() != FocusMode::NONE) target->grab_focus();
}

void LevelHUD::_on_level_select_pressed() { level_select_requested.emit(); }

void LevelHUD::_on_next_level_pressed() {
  // Retry is tested first because a failed level may also have a next level. With neither role
  // active a press emits nothing.
  if (_retry_action_active)
    retry_requested.emit();
  else if (_has_next_level)
    next_level_requested.emit();
}

// --- Flash and charge bar ---------------------------------------------------------------------

void LevelHUD::_set_flash(Color color) {
  if (ColorRect* overlay = _overlay.get()) overlay->set_color(color);
}

void LevelHUD::show_kick_charge(float charge_ratio) {
  if (!_has_required_nodes()) return;
  // Infinity and NaN count as 0, so a broken ratio shows an empty bar; finite values are limited
  // to 0 to 1.
  float ratio = std::clamp(std::isfinite(charge_ratio) ? charge_ratio : 0.0f, 0.0f, 1.0f);
  _kick_charge_root->show();
  Control* clip = _kick_charge_fill_clip.get();
  // The fill is cut by moving the clip's right anchor: ratio 0.25 puts it at a quarter of the
  // parent's width, and the zero offset keeps the edge exactly on the anchor.
  clip->set_anchor(SIDE_RIGHT, ratio, true);
  clip->set_offset(SIDE_RIGHT, 0.0f);
  // The gap between 1.0 and 0.98 stops a jittering full charge from pulsing repeatedly. The
  // sequence 1.0, 0.99, 1.0 pulses once; 1.0, 0.97, 1.0 pulses twice.
  if (ratio >= 1.0f && !_full_pulse_fired) {
    _full_pulse_fired = true;
    _start_pulse();
  } else if (ratio < 0.98f) {
    _full_pulse_fired = false;
  }
}

void LevelHUD::hide_kick_charge() {
  if (Control* root = _kick_charge_root.get()) root->hide();
  // Resets scale and tint along with the timer, so a bar hidden in mid-pulse does not reappear
  // enlarged.
  _end_pulse();
  if (Control* clip = _kick_charge_fill_clip.get()) {
    clip->set_anchor(SIDE_RIGHT, 0.0f, true);
    clip->set_offset(SIDE_RIGHT, 0.0f);
  }
  // Rearms the pulse, so the next charge can fire it even if its first shown ratio is already 1.
  _full_pulse_fired = false;
}

void LevelHUD::_start_pulse() {
  // The floor of 0.01 seconds matches the one in _advance_pulse(), where the duration is a divisor
  // and must not be zero.
  _pulse_time_left = std::max(double(kick_charge_full_pulse_duration), 0.01);
  if (Control* root = _kick_charge_root.get()) root->set_pivot_offset(root->get_size() * 0.5f);
}

void LevelHUD::_end_pulse() {
  _pulse_time_left = 0.0;
  if (Control* root = _kick_charge_root.get()) {
    root->set_scale(Vector2(1.0f));
    root->set_modulate(Color(1, 1, 1, 1));
  }
}

void LevelHUD::_advance_pulse(double delta) {
  Control* root = _kick_charge_root.get();
  if (_pulse_time_left <= 0.0 || !root) return;
  const double duration = std::max(double(kick_charge_full_pulse_duration), 0.01);
  _pulse_time_left = std::max(0.0, _pulse_time_left - delta);
  // Progress runs from 0 to 1 and the sine rises and falls with it. With a duration of 0.2 and a
  // scale setting of 1.1, 0.1 seconds left gives progress 0.5, s = 1 and scale 1.1. The clamp also
  // covers a duration shortened during the pulse.
  const double progress = std::clamp(1.0 - _pulse_time_left / duration, 0.0, 1.0);
  const float s = float(std::sin(M_PI * progress));
  const float scale = 1.0f + (kick_charge_full_pulse_scale - 1.0f) * s;
  // Recomputed on each step, so the bar still grows about its centre if its size changes during
  // the pulse.
  root->set_pivot_offset(root->get_size() * 0.5f);
  root->set_scale(Vector2(scale));
  root->set_modulate(Color(1.0f, 1.0f + 0.06f * s, 1.0f + 0.16f * s, 1.0f));
  // The sine of pi is not exactly 0 in floating point, so the last step writes the exact rest
  // scale and colour.
  if (_pulse_time_left <= 0.0) _end_pulse();
}

void LevelHUD::_process(double delta) {
  if (ColorRect* overlay = _overlay.get()) {
    Color color = overlay->get_color();
    if (color.a > 0.0f) {
      // The fade is linear in time and stops at 0: alpha 0.4 at a speed of 2 is gone after 0.2
      // seconds. Once it is transparent, the colour is no longer written.
      color.a = std::max(0.0f, color.a - overlay_fade_speed * float(delta));
      overlay->set_color(color);
    }
  }
  _advance_pulse(delta);
}

void LevelHUD::_size_changed() {
  // A size change before set-up can be ignored, since _ready() runs the top layout itself. A
  // broken top row stays skipped here as well.
  if (_set_up && _top_layout_contract_valid) _run_top_layout();
}

}  // namespace qv
