/*
 * Turns touches into input actions, camera motion and button effects, and lays out the on-screen
 * controls that receive them. Each finger gets an owner when it lands, and its later drags and
 * release are routed by that owner, wherever the finger has moved. Actions pressed here are
 * remembered, so that they can be let go when a finger lifts, a tap runs out, the controls hide or
 * the node leaves the tree. Every frame checks the layout first and the visibility second, because
 * controls without a valid layout are hidden. Taps are timed in physics steps instead.
 */
#include "game/ui/mobile_controls.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <utility>

#include <fmt/printf.h>

#include "engine/core/display_server.h"
#include "engine/core/input.h"
#include "engine/core/input_event.h"
#include "engine/core/log.h"
#include "engine/core/os.h"
#include "engine/core/scene_tree.h"
#include "engine/render/texture.h"
#include "engine/ui/panels.h"
#include "game/app/audio_service.h"
#include "game/gameplay/play_state_source.h"
#include "game/gameplay/player_interfaces.h"
#include "game/player/player_controller.h"

namespace qv {

// Settings held by the layout and debug setting bases, registered as the controls' own.
#define QV_INHERITED_SETTING(name) \
  c.property(#name, static_cast<decltype(std::declval<MobileControls&>().name) MobileControls::*>(&MobileControls::name))

QV_REGISTER_CLASS(MobileControls) {
  c.property("player_path", &MobileControls::player_path);
  c.property("level_manager_path", &MobileControls::level_manager_path);
  c.property("completion_actions_path", &MobileControls::completion_actions_path);
  c.property("bottom_prompt_strip_path", &MobileControls::bottom_prompt_strip_path);
  c.property("assist_push_hitbox_path", &MobileControls::assist_push_hitbox_path);
  c.property("music_on_icon", &MobileControls::music_on_icon);
  c.property("music_off_icon", &MobileControls::music_off_icon);
  c.property("input_exclusion_paths", &MobileControls::input_exclusion_paths);
  c.property("force_visible", &MobileControls::force_visible);
  c.property("mobile_preview_in_editor", &MobileControls::mobile_preview_in_editor);
  c.property("show_mobile_controls_in_editor", &MobileControls::show_mobile_controls_in_editor);
  c.property("joystick_deadzone", &MobileControls::joystick_deadzone);
  c.property("touch_look_scale", &MobileControls::touch_look_scale);
  c.property("kick_drag_look_scale", &MobileControls::kick_drag_look_scale);
  c.property("move_left_action", &MobileControls::move_left_action);
  c.property("move_right_action", &MobileControls::move_right_action);
  c.property("move_forward_action", &MobileControls::move_forward_action);
  c.property("move_back_action", &MobileControls::move_back_action);
  c.property("kick_action", &MobileControls::kick_action);
  c.property("jump_action", &MobileControls::jump_action);
  c.property("approach_ball_action", &MobileControls::approach_ball_action);
  c.property("assist_push_action", &MobileControls::assist_push_action);
  c.property("reset_action", &MobileControls::reset_action);
  c.property("joystick_base_path", &MobileControls::joystick_base_path);
  c.property("joystick_knob_path", &MobileControls::joystick_knob_path);
  c.property("kick_button_path", &MobileControls::kick_button_path);
  c.property("jump_button_path", &MobileControls::jump_button_path);
  c.property("approach_ball_button_path", &MobileControls::approach_ball_button_path);
  c.property("assist_push_button_path", &MobileControls::assist_push_button_path);
  c.property("reset_button_path", &MobileControls::reset_button_path);
  c.property("level_select_button_path", &MobileControls::level_select_button_path);
  c.property("music_button_path", &MobileControls::music_button_path);
  QV_INHERITED_SETTING(use_authored_layout);
  QV_INHERITED_SETTING(external_top_action_layout);
  QV_INHERITED_SETTING(joystick_short_side_ratio);
  QV_INHERITED_SETTING(joystick_min_size);
  QV_INHERITED_SETTING(joystick_max_size);
  QV_INHERITED_SETTING(kick_button_short_side_ratio);
  QV_INHERITED_SETTING(kick_button_min_size);
  QV_INHERITED_SETTING(kick_button_max_size);
  QV_INHERITED_SETTING(jump_button_ratio);
  QV_INHERITED_SETTING(jump_button_min_size);
  QV_INHERITED_SETTING(jump_button_max_ratio);
  QV_INHERITED_SETTING(approach_ball_button_ratio);
  QV_INHERITED_SETTING(approach_ball_button_min_size);
  QV_INHERITED_SETTING(approach_ball_button_max_ratio);
  QV_INHERITED_SETTING(reset_button_short_side_ratio);
  QV_INHERITED_SETTING(reset_button_min_size);
  QV_INHERITED_SETTING(reset_button_max_size);
  QV_INHERITED_SETTING(edge_padding_short_side_ratio);
  QV_INHERITED_SETTING(edge_padding_min);
  QV_INHERITED_SETTING(edge_padding_max);
  QV_INHERITED_SETTING(safe_area_gap_short_side_ratio);
  QV_INHERITED_SETTING(safe_area_gap_min);
  QV_INHERITED_SETTING(safe_area_gap_max);
  QV_INHERITED_SETTING(reset_padding_short_side_ratio);
  QV_INHERITED_SETTING(reset_padding_min);
  QV_INHERITED_SETTING(reset_padding_max);
  QV_INHERITED_SETTING(top_button_gap_short_side_ratio);
  QV_INHERITED_SETTING(top_button_gap_min);
  QV_INHERITED_SETTING(top_button_gap_max);
  QV_INHERITED_SETTING(button_gap_short_side_ratio);
  QV_INHERITED_SETTING(button_gap_min);
  QV_INHERITED_SETTING(button_gap_max);
  QV_INHERITED_SETTING(debug_overlay_enabled);
  QV_INHERITED_SETTING(debug_overlay_requires_debug_build);
  QV_INHERITED_SETTING(debug_build_id);
  QV_INHERITED_SETTING(debug_log_interval);
  QV_INHERITED_SETTING(debug_panel_path);
  QV_INHERITED_SETTING(debug_label_path);
  QV_INHERITED_SETTING(debug_toe_hitbox_path);
}
#undef QV_INHERITED_SETTING

namespace {

constexpr const char* kLifecycleGroup = "quorvel_lifecycle_input_receiver";
const Color kPressedTint(1.0f, 1.0f, 1.0f, 0.92f);
const Color kMusicOffTint(1.0f, 1.0f, 1.0f, 0.68f);
constexpr float kPressedScale = 0.96f;

/// Icon fractions of their control's side, by control.
constexpr float kIconFractions[TOUCH_CONTROL_COUNT] = {0.0f, 0.5f, 0.54f, 0.58f, 0.54f, 0.54f, 0.54f, 0.54f};
/// Border widths of the rounded panels, by control (the knob's is 2).
constexpr int kBorderWidths[TOUCH_CONTROL_COUNT] = {3, 3, 2, 2, 2, 2, 2, 2};
// Indexed by the control's enum value, like the two tables above and the path list in
// _resolve_nodes; a new or moved control has to change in all of them together.
constexpr const char* kMissingMessages[TOUCH_CONTROL_COUNT] = {
    "MobileControls is missing JoystickBase.",         "MobileControls is missing KickButton.",
    "MobileControls is missing JumpButton.",           "MobileControls is missing ApproachBallButton.",
    "MobileControls is missing AssistPushButton.",     "MobileControls is missing ResetButton.",
    "MobileControls is missing LevelSelectButton.",    "MobileControls is missing MusicButton."};

// The buttons an external rail may hold. While external_top_action_layout is set, the layout below
// passes over them and place_top_action_button positions them instead.
bool is_top_row(TouchControl c) {
  return c == TouchControl::RESET || c == TouchControl::LEVEL_SELECT || c == TouchControl::MUSIC;
}

bool env_flag_on(std::string value) {
  // The character functions are undefined for negative values, so each character is passed as
  // unsigned char.
  auto not_space = [](unsigned char ch) { return !std::isspace(ch); };
  value.erase(value.begin(), std::find_if(value.begin(), value.end(), not_space));
  // base() of the reverse iterator points just past the last character that is not a space, so
  // only the trailing spaces go. " Yes " ends as "yes" and counts as on; an empty or blank value
  // is off.
  value.erase(std::find_if(value.rbegin(), value.rend(), not_space).base(), value.end());
  std::transform(value.begin(), value.end(), value.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
  return value == "1" || value == "true" || value == "yes" || value == "on";
}

/// Places a control at a rectangle of its parent: top-left anchors, size as minimum, centred pivot.
void apply_rect(Control* control, const Rect2& rect) {
  if (!control) return;
  control->set_anchors_preset(Control::PRESET_TOP_LEFT, true);
  // The previous layout left its size as the minimum. It is cleared first so that it cannot hold
  // up a smaller new size.
  control->set_custom_minimum_size(Vector2(0.0f));
  control->set_position(rect.position);
  control->set_size(rect.size);
  control->set_custom_minimum_size(rect.size);
  // _set_pressed_look scales about this point: at 0.96 a button 100 pixels wide draws in by 2
  // pixels on either side.
  control->set_pivot_offset(rect.size * 0.5f);
}

// Edits the style box in place, so _make_panel_styles_local has to run before the first layout. A
// radius of half the side makes a square panel a circle; other kinds of style are left as they
// are.
void round_panel(Control* control, float radius, int border) {
  if (!control) return;
  auto flat = std::dynamic_pointer_cast<StyleBoxFlat>(control->get_theme_stylebox("panel"));
  if (!flat) return;
  flat->set_corner_radius_all(std::max(int(std::lround(radius)), 0));
  flat->set_border_width_all(border);
  control->queue_redraw();
}

}  // namespace

MobileControls::MobileControls() : _debug_overlay(std::make_unique<MobileControlsDebugOverlay>(*this)) {}

MobileControls::~MobileControls() = default;

// --- Start-up -----------------------------------------------------------------------------------

void MobileControls::_ready() {
  add_to_group(kLifecycleGroup);
  set_mouse_filter(MouseFilter::IGNORE);
  // The order matters from here on. Validation sets _controls_complete, without which
  // layout_controls does nothing; the styles are copied before the layout rounds them; and
  // visibility depends on the layout having been found valid.
  _resolve_nodes();
  _validate_contract();
  _make_panel_styles_local();
  layout_controls(true);
  _update_visibility(true);
  _update_assist_push_button(true);
  _debug_overlay->update_visibility(true);
  _apply_music_button_state();
  _place_knob();
}

void MobileControls::_resolve_nodes() {
  const NodePath* paths[TOUCH_CONTROL_COUNT] = {&joystick_base_path,        &kick_button_path,
                                                &jump_button_path,          &approach_ball_button_path,
                                                &assist_push_button_path,   &reset_button_path,
                                                &level_select_button_path,  &music_button_path};
  // A path that leads nowhere, or to a node of another type, leaves a null entry, which
  // _validate_contract reports.
  for (int i = 0; i < TOUCH_CONTROL_COUNT; ++i) _controls[size_t(i)] = get_node_as<Control>(*paths[i]);
  _knob = get_node_as<Control>(joystick_knob_path);
  _player = get_node_or_null(player_path);
  _level_manager = get_node_or_null(level_manager_path);
  _completion_actions = get_node_as<Control>(completion_actions_path);
  _bottom_prompt_strip = get_node_as<Control>(bottom_prompt_strip_path);
  // The list is rebuilt from scratch, so resolving again does not add the same roots twice.
  _exclusion_roots.clear();
  for (const NodePath& path : input_exclusion_paths)
    if (auto* root = get_node_as<Control>(path)) _exclusion_roots.emplace_back(root);
  _debug_overlay->resolve(debug_overlay_enabled);
}

// Reports set-up mistakes without stopping the scene. Only a missing control or knob clears
// _controls_complete and so blocks the layout; other gaps are logged, and the code using those
// nodes copes with null.
void MobileControls::_validate_contract() {
  if (!_player) log_error("MobileControls is missing the authored player_path: %s", player_path.to_string());
  else if (!dynamic_cast<PlayerController*>(_player.get()))
    log_error("MobileControls player must expose queue_aim_touch_motion(relative).");
  if (!_level_manager) log_error("MobileControls is missing the authored level_manager_path: %s", level_manager_path.to_string());
  if (!_bottom_prompt_strip)
    log_error("MobileControls is missing the authored bottom_prompt_strip_path: %s", bottom_prompt_strip_path.to_string());
  _controls_complete = true;
  for (int i = 0; i < TOUCH_CONTROL_COUNT; ++i) {
    if (_controls[size_t(i)]) continue;
    log_error(kMissingMessages[i]);
    _controls_complete = false;
    // The knob sits under the base, so a missing base reports both. The check after the loop
    // covers a base that exists without its knob, which keeps the message from appearing twice.
    if (i == 0) log_error("MobileControls is missing JoystickBase/JoystickKnob.");
  }
  if (_controls[0] && !_knob) {
    log_error("MobileControls is missing JoystickBase/JoystickKnob.");
    _controls_complete = false;
  }
  // The hitbox is optional: an unresolved path passes silently, and only a node of the wrong kind
  // is reported.
  if (Node* hitbox = get_node_or_null(assist_push_hitbox_path); hitbox && !dynamic_cast<AssistPushUnlockable*>(hitbox))
    log_error("MobileControls assist_push_hitbox_path must expose is_unlocked().");
  if (!music_on_icon || !music_off_icon)
    log_error("MobileControls requires authored music_on_icon and music_off_icon textures.");
  // Called for its error message alone; the service is fetched again at each use.
  _audio_service(true);
  const InputMap& map = get_tree()->input().map();
  for (const std::string* action : {&move_left_action, &move_right_action, &move_forward_action, &move_back_action,
                                    &kick_action, &jump_action, &approach_ball_action, &assist_push_action,
                                    &reset_action})
    if (!map.has_action(*action)) log_error("MobileControls requires the input action %s.", *action);
}

void MobileControls::_make_panel_styles_local() {
  // Once is enough: the copies become the nodes' own overrides, and another pass would merely copy
  // the copies.
  if (_styles_made_local) return;
  _styles_made_local = true;
  std::vector<Control*> nodes;
  for (const auto& c : _controls) nodes.push_back(c.get());
  nodes.push_back(_knob.get());
  // Rounding edits the style in place: each node gets its own copy so no two share one.
  for (Control* node : nodes) {
    if (!node) continue;
    if (auto flat = std::dynamic_pointer_cast<StyleBoxFlat>(node->get_theme_stylebox("panel")))
      node->add_theme_stylebox_override("panel", flat->duplicate_flat());
  }
}

// --- Queries ------------------------------------------------------------------------------------

Rect2 MobileControls::get_layout_safe_rect() const {
  SceneTree* tree = get_tree();
  if (!tree) return {};
  const Vector2 viewport = get_viewport()->get_size();
  const bool mobile = tree->os().has_feature("mobile");
  DisplayServer& display = tree->display();
  return MobileControlsLayout::usable_rect(viewport, mobile, display.window_get_size(), display.get_display_safe_area());
}

Rect2 MobileControls::_viewport_rect_of(const Control* control) const {
  if (!control) return {};
  // The placed rectangle, unaffected by the pressed look's scale about the centre.
  Vector2 origin(0.0f);
  // Positions are relative to the parent, so a button at (40, 30) under a control at (100, 200)
  // starts at (140, 230). A parent that is not a control adds nothing.
  if (auto* parent = dynamic_cast<const Control*>(control->get_parent())) origin = parent->get_global_position();
  return {origin + control->get_position(), control->get_size()};
}

std::map<std::string, Rect2> MobileControls::get_control_rects() const {
  std::map<std::string, Rect2> rects;
  // A missing control keeps its key in the map, with an empty rectangle.
  for (int i = 0; i < TOUCH_CONTROL_COUNT; ++i)
    rects[touch_control_key(TouchControl(i))] = _viewport_rect_of(_controls[size_t(i)].get());
  return rects;
}

bool MobileControls::are_touch_controls_wanted() const {
  const OS& os = get_tree()->os();
  // The first yes wins. _update_visibility asks again on later frames, so a changed setting takes
  // effect without a restart.
  if (force_visible || os.has_feature("mobile")) return true;
  if (get_tree()->display().is_touchscreen_available()) return true;
  if (os.has_feature("editor") && (mobile_preview_in_editor || show_mobile_controls_in_editor)) return true;
  // The phone preview: desktop builds have no editor, so the variable counts on every build.
  return env_flag_on(os.get_environment(MOBILE_PREVIEW_ENV));
}

// --- Visibility ---------------------------------------------------------------------------------

bool MobileControls::_is_level_playing() const {
  // A missing level manager, or one that cannot tell its play state, counts as playing, so the
  // controls still work in a scene without one.
  auto* level = dynamic_cast<PlayStateSource*>(_level_manager.get());
  return !level || level->is_playing();
}

bool MobileControls::_are_completion_actions_shown() const {
  Control* actions = _completion_actions.get();
  return actions && actions->is_visible();
}

void MobileControls::set_force_visible(bool value) {
  force_visible = value;
  _update_visibility(true);
  _update_assist_push_button(true);
}

void MobileControls::_update_visibility(bool force) {
  // Also decides the fate of the bottom prompt, which gives way to the controls: it is hidden
  // while they show and can come back when they go.
  const bool shown = _layout_valid && are_touch_controls_wanted() && _is_level_playing() && !_are_completion_actions_shown();
  Control* prompt = _bottom_prompt_strip.get();
  const bool prompt_showing = shown && prompt && prompt->is_visible();
  // An unchanged state needs no work, except when the prompt has been shown again while the
  // controls are up; then the code below must hide it once more.
  if (!force && shown == _last_visible && !prompt_showing) return;
  if (prompt) {
    if (shown) {
      // Remembers that the prompt was up, since hiding it loses that fact. A prompt that was
      // already hidden does not clear the mark.
      if (prompt->is_visible()) _bottom_prompt_was_visible = true;
      prompt->set_visible(false);
    } else if (_bottom_prompt_was_visible && _is_level_playing() && !_are_completion_actions_shown()) {
      // Brought back only if it was hidden here and play goes on, for example when the safe area
      // turns invalid mid-level. At the end of a level the mark is kept and the prompt stays
      // hidden.
      prompt->set_visible(true);
      _bottom_prompt_was_visible = false;
    }
  }
  set_visible(shown);
  _last_visible = shown;
  // Hidden controls receive no more releases through _input, so fingers still down are forgotten
  // and their actions let go here; otherwise the player would keep walking. Touches are dropped
  // first, which zeroes the joystick vector and lets _place_knob centre the knob.
  if (!shown) {
    _drop_touches();
    _release_all_virtual_inputs();
    _place_knob();
  }
  _update_assist_push_button(true);
}

void MobileControls::_update_assist_push_button(bool force) {
  Control* button = get_control(TouchControl::ASSIST_PUSH);
  if (!button) return;
  auto* hitbox = dynamic_cast<AssistPushUnlockable*>(get_node_or_null(assist_push_hitbox_path));
  // Without a hitbox the button counts as locked and stays hidden.
  const bool unlocked = hitbox && hitbox->is_unlocked();
  if (!force && button->is_visible() == unlocked) return;
  button->set_visible(unlocked);
  // The button may vanish during a tap, so its action, its countdown and its pressed look are
  // ended together.
  if (!unlocked) {
    _release(assist_push_action);
    _tap_release_counts.erase(assist_push_action);
    _set_pressed_look(button, false);
  }
}

// --- Frame and physics updates ------------------------------------------------------------------

void MobileControls::_process(double delta) {
  // The layout comes first because _update_visibility reads the validity it sets. Unforced, both
  // return early when nothing has changed.
  layout_controls(false);
  _update_visibility(false);
  _update_assist_push_button(false);
  _debug_overlay->update_visibility(false);
  // A finger held still sends no drag events, so the last joystick vector is applied again each
  // frame. At rest the vector is zero and this releases the move actions.
  if (is_visible()) _apply_joystick_axes();
  _debug_overlay->update_text(delta);
}

void MobileControls::_physics_process(double /*delta*/) {
  for (auto it = _tap_release_counts.begin(); it != _tap_release_counts.end();) {
    // A tap counted at 2 drops to 1 in the first physics step and stays pressed, then reaches 0 in
    // the second and is released.
    if (--it->second > 0) {
      ++it;
      continue;
    }
    // The name is copied out because erasing the entry destroys the key that `it->first` refers
    // to.
    const std::string action = it->first;
    it = _tap_release_counts.erase(it);
    _release(action);
  }
}

// Presses are held by the tree's input, not by this node, and would outlast it if the scene
// changed while a finger was down.
void MobileControls::_exit_tree() { _release_all_virtual_inputs(); }

void MobileControls::_size_changed() {
  // A size change can arrive before the nodes have been resolved; _ready does its own forced
  // layout.
  if (is_node_ready()) layout_controls(true);
}

// --- Touch routing ------------------------------------------------------------------------------

void MobileControls::_input(InputEvent& event) {
  auto* touch = dynamic_cast<InputEventScreenTouch*>(&event);
  auto* drag = touch ? nullptr : dynamic_cast<InputEventScreenDrag*>(&event);
  if (!touch && !drag) return;
  // Releases are turned away here as well. Their owners do not linger, because _update_visibility
  // drops the touches once it hides the controls.
  if (!is_node_ready() || !is_visible() || !_is_level_playing()) return;
  // Touches that began while the level root was still starting belong to nobody.
  if (Node* level = _level_manager.get(); level && !level->is_node_ready()) return;
  if (touch) _on_touch(*touch);
  else _on_drag(*drag);
}

void MobileControls::_on_touch(InputEventScreenTouch& touch) {
  if (touch.pressed) {
    // Left without an owner and not marked as handled, so the interface part under the finger can
    // take it. The drags and the release of this finger find no owner either and pass through in
    // the same way.
    if (_is_on_exclusion(touch.position)) return;
    // Any other press gets an owner, if only the camera look, and is consumed.
    _touch_owners[touch.index] = _claim_touch(touch.index, touch.position);
    get_viewport()->set_input_as_handled();
    return;
  }
  // The owner is found by finger index, not position: a finger that slid off the kick button still
  // releases the kick.
  auto it = _touch_owners.find(touch.index);
  const TouchOwner owner = it == _touch_owners.end() ? TouchOwner::NONE : it->second;
  switch (owner) {
    case TouchOwner::JOYSTICK:
      // A later finger on the joystick takes over the index. If finger 0 lands and then finger 1,
      // lifting 0 leaves the movement alone and lifting 1 stops it.
      if (touch.index == _joystick_touch_index) {
        _joystick_touch_index = -1;
        _joystick_vector = Vector2(0.0f);
        for (const std::string* a : {&move_left_action, &move_right_action, &move_forward_action, &move_back_action})
          _release(*a);
        _place_knob();
      }
      break;
    case TouchOwner::KICK:
      if (touch.index == _kick_touch_index) {
        _kick_touch_index = -1;
        _release(kick_action);
        _debug_overlay->event_line(
            fmt::sprintf("kick_touch_release index=%d pos=%s", touch.index, debug_vector_text(touch.position)));
        _set_pressed_look(get_control(TouchControl::KICK), false);
      }
      break;
    case TouchOwner::BUTTON:
      // The action itself is not released here; the tap countdown in _physics_process does that.
      // Clearing the looks resets the tints to white, so the dimming of a switched-off music
      // button has to be put back afterwards.
      _clear_button_pressed_looks();
      _apply_music_button_state();
      break;
    case TouchOwner::LOOK:
    case TouchOwner::NONE: break;
  }
  if (it != _touch_owners.end()) _touch_owners.erase(it);
  if (owner != TouchOwner::NONE) get_viewport()->set_input_as_handled();
}

void MobileControls::_on_drag(InputEventScreenDrag& drag) {
  auto it = _touch_owners.find(drag.index);
  if (it == _touch_owners.end()) return;
  // The joystick follows the finger's absolute position, the look its relative motion. A finger on
  // the kick button also turns the aim, at its own scale, so one thumb can hold the kick and aim
  // it. Drags on other buttons are consumed without effect.
  switch (it->second) {
    case TouchOwner::JOYSTICK: _update_joystick(drag.position); break;
    case TouchOwner::LOOK: _look_drag(drag.relative, touch_look_scale); break;
    case TouchOwner::KICK: _look_drag(drag.relative, kick_drag_look_scale); break;
    case TouchOwner::BUTTON:
    case TouchOwner::NONE: break;
  }
  get_viewport()->set_input_as_handled();
}

bool MobileControls::_control_takes(TouchControl control, Vector2 point) const {
  Control* node = get_control(control);
  // Tests the unscaled rectangle, so the area that takes touches does not shrink with the pressed
  // look.
  return node && node->is_visible() && _viewport_rect_of(node).has_point(point);
}

MobileControls::TouchOwner MobileControls::_claim_touch(int index, Vector2 point) {
  // Where rectangles overlap, the order of these tests decides: kick, the tap buttons, level
  // select, music and finally the joystick. The kick is held until its finger lifts, whereas a tap
  // runs out by itself.
  if (_control_takes(TouchControl::KICK, point)) {
    _kick_touch_index = index;
    _press(kick_action, 1.0f);
    _debug_overlay->event_line(fmt::sprintf("kick_touch_press index=%d pos=%s", index, debug_vector_text(point)));
    _set_pressed_look(get_control(TouchControl::KICK), true);
    return TouchOwner::KICK;
  }
  const std::pair<TouchControl, const std::string*> taps[] = {{TouchControl::JUMP, &jump_action},
                                                              {TouchControl::APPROACH_BALL, &approach_ball_action},
                                                              {TouchControl::ASSIST_PUSH, &assist_push_action},
                                                              {TouchControl::RESET, &reset_action}};
  for (const auto& [control, action] : taps) {
    if (!_control_takes(control, point)) continue;
    _play_click();
    _tap(*action);
    _set_pressed_look(get_control(control), true);
    return TouchOwner::BUTTON;
  }
  if (_control_takes(TouchControl::LEVEL_SELECT, point)) {
    _play_click();
    _set_pressed_look(get_control(TouchControl::LEVEL_SELECT), true);
    level_select_requested.emit();
    return TouchOwner::BUTTON;
  }
  if (_control_takes(TouchControl::MUSIC, point)) {
    _play_click();
    // Toggling tints the button by its new state and the pressed look then covers that tint; the
    // release brings it back through _apply_music_button_state.
    _toggle_music();
    _set_pressed_look(get_control(TouchControl::MUSIC), true);
    return TouchOwner::BUTTON;
  }
  if (_control_takes(TouchControl::JOYSTICK, point)) {
    _joystick_touch_index = index;
    _update_joystick(point);
    return TouchOwner::JOYSTICK;
  }
  // Whatever no control claims turns the camera, so a claimed touch is never left as NONE.
  return TouchOwner::LOOK;
}

bool MobileControls::_is_on_exclusion(Vector2 point) const {
  // Depth first through interface nodes only: a shown, pointer-taking part under the point.
  std::function<bool(const Control*)> hit = [&](const Control* node) {
    // A hidden node rules out its whole branch.
    if (!node->is_inside_tree() || !node->is_visible_in_tree()) return false;
    // A node that ignores the pointer is not a hit itself, but its children are still searched.
    // They are also searched when the point lies outside this node, since a child may reach beyond
    // it.
    if (node->get_mouse_filter() != MouseFilter::IGNORE && node->get_global_rect().has_point(point)) return true;
    for (Node* child : node->get_children())
      if (auto* c = dynamic_cast<const Control*>(child); c && hit(c)) return true;
    return false;
  };
  for (const auto& root : _exclusion_roots)
    if (const Control* r = root.get(); r && hit(r)) return true;
  return false;
}

// --- Joystick, look, taps, music ----------------------------------------------------------------

void MobileControls::_update_joystick(Vector2 point) {
  Control* base = get_control(TouchControl::JOYSTICK);
  if (!base) return;
  const Rect2 rect = _viewport_rect_of(base);
  // Half the shorter side, and at least 1 so that a base without size cannot cause a division by
  // zero.
  const float radius = std::max(std::min(rect.size.x, rect.size.y) * 0.5f, 1.0f);
  // For a base 200 pixels square centred at (150, 900), a finger at (210, 820) gives (0.6, -0.8):
  // right at 0.6 and, because y grows downwards, forward at 0.8.
  Vector2 v = (point - rect.center()) / radius;
  // A finger beyond the rim keeps its direction at full strength.
  if (glm::length(v) > 1.0f) v = glm::normalize(v);
  // This tests the length of the whole vector, and _apply_axis then tests each component. With a
  // deadzone of 0.2, (0.9, 0.1) passes here but moves only sideways.
  if (glm::length(v) < joystick_deadzone) v = Vector2(0.0f);
  _joystick_vector = v;
  _place_knob();
  _apply_joystick_axes();
}

void MobileControls::_apply_joystick_axes() {
  _apply_axis(_joystick_vector.x, move_left_action, move_right_action);
  _apply_axis(_joystick_vector.y, move_forward_action, move_back_action);
}

void MobileControls::_apply_axis(float value, const std::string& negative, const std::string& positive) {
  // One side is released whenever the other is pressed, so opposite directions are not held
  // together. The strength is not rescaled past the deadzone: with 0.2, a value of -0.5 presses
  // the negative action at 0.5. A value exactly on the limit counts as rest.
  const float d = joystick_deadzone;
  if (value < -d) {
    _press(negative, std::clamp(-value, 0.0f, 1.0f));
    _release(positive);
  } else if (value > d) {
    _press(positive, std::clamp(value, 0.0f, 1.0f));
    _release(negative);
  } else {
    _release(negative);
    _release(positive);
  }
}

void MobileControls::_look_drag(Vector2 relative, float factor) {
  if (relative == Vector2(0.0f)) return;
  // Motion is dropped when the player is missing or is not a PlayerController, which
  // _validate_contract has already logged.
  if (auto* player = dynamic_cast<PlayerController*>(_player.get())) player->queue_aim_touch_motion(relative * factor);
}

void MobileControls::_tap(const std::string& action) {
  _press(action, 1.0f);
  // Counting physics steps instead of waiting for the finger lets a touch that begins and ends
  // between two steps still be seen by code polling the action there. Tapping again before the end
  // restarts the count.
  _tap_release_counts[action] = VIRTUAL_TAP_PHYSICS_FRAMES;
}

AudioService* MobileControls::_audio_service(bool report) const {
  auto* audio = get_tree() ? get_tree()->service<AudioService>("AudioService") : nullptr;
  // _apply_music_button_state asks without a report, as it runs on many paths and would repeat the
  // message.
  if (!audio && report) log_error("MobileControls is missing the AudioService service.");
  return audio;
}

void MobileControls::_play_click() {
  if (AudioService* audio = _audio_service(true)) audio->play_ui_click();
}

void MobileControls::_toggle_music() {
  if (AudioService* audio = _audio_service(true)) audio->toggle_music_enabled();
  // The state is read back from the service, so the icon shows what the service now holds rather
  // than what was asked for.
  _apply_music_button_state();
}

void MobileControls::_apply_music_button_state() {
  Control* button = get_control(TouchControl::MUSIC);
  AudioService* audio = _audio_service(false);
  if (!button || !audio) return;
  const bool on = audio->is_music_enabled();
  auto* icon = dynamic_cast<TextureRect*>(button->get_node_or_null(NodePath("Icon")));
  if (!icon) {
    log_error("MobileControls MusicButton is missing its Icon texture display.");
  } else if (auto texture = on ? music_on_icon : music_off_icon) {
    icon->set_texture(texture);
  }
  // Pressed looks use the same tint, so this also ends one on the music button. It is applied even
  // when the icon is missing.
  button->set_modulate(on ? Color(1, 1, 1, 1) : kMusicOffTint);
}

// --- Virtual presses ----------------------------------------------------------------------------

void MobileControls::_press(const std::string& action, float strength) {
  get_tree()->input().action_press_as(INPUT_SOURCE, action, strength);
  // The record _release goes by: an action pressed without it would not be let go.
  _virtual_pressed.insert(action);
}

void MobileControls::_release(const std::string& action) {
  // Only presses the controls made are let go: a held key or stick keeps its action.
  if (!_virtual_pressed.erase(action)) return;
  // The record is cleared even when the node has no tree left to pass the release to.
  if (SceneTree* tree = get_tree()) tree->input().action_release_as(INPUT_SOURCE, action);
}

void MobileControls::_release_all_virtual_inputs() {
  // Touch owners and the joystick vector are not reset here. While the controls are in use, call
  // _drop_touches first, or the next frame presses the move actions again from the old vector.
  for (const std::string* a : {&move_left_action, &move_right_action, &move_forward_action, &move_back_action,
                               &kick_action, &jump_action, &approach_ball_action, &assist_push_action, &reset_action})
    _release(*a);
  _tap_release_counts.clear();
  _set_pressed_look(get_control(TouchControl::KICK), false);
  _clear_button_pressed_looks();
  // Has to follow the clearing of the looks, which resets the music button to full white.
  _apply_music_button_state();
}

void MobileControls::_drop_touches() {
  // Fingers still on the screen lose their owners: their drags and releases are ignored, and each
  // has to lift and land again to count. Pressed actions are not released here.
  _touch_owners.clear();
  _joystick_touch_index = -1;
  _kick_touch_index = -1;
  _joystick_vector = Vector2(0.0f);
}

void MobileControls::cancel_active_inputs_for_modal() {
  _drop_touches();
  _release_all_virtual_inputs();
  _place_knob();
}

void MobileControls::cancel_inputs_for_lifecycle() {
  // The kick interactor is told before the kick action is released below, while a held press is
  // still in force. A player without that child is skipped.
  if (Node* player = _player.get())
    if (auto* kick = dynamic_cast<KickSuppressible*>(player->get_node_or_null(NodePath("KickInteractor"))))
      kick->suppress_kick_until_released();
  cancel_active_inputs_for_modal();
}

void MobileControls::_set_pressed_look(Control* control, bool pressed) {
  if (!control) return;
  control->set_modulate(pressed ? kPressedTint : Color(1, 1, 1, 1));
  control->set_scale(Vector2(pressed ? kPressedScale : 1.0f));
}

void MobileControls::_clear_button_pressed_looks() {
  // The kick button is left out because its look lasts as long as its finger holds it, and lifting
  // another finger must not clear it.
  for (TouchControl c : {TouchControl::JUMP, TouchControl::APPROACH_BALL, TouchControl::ASSIST_PUSH, TouchControl::RESET,
                         TouchControl::LEVEL_SELECT, TouchControl::MUSIC})
    _set_pressed_look(get_control(c), false);
}

// --- Layout -------------------------------------------------------------------------------------

void MobileControls::layout_controls(bool force) {
  // With a control missing, nothing is placed and the validity flag keeps its earlier value.
  if (!_controls_complete || !get_tree()) return;
  const Vector2 viewport = get_viewport()->get_size();
  if (viewport.x <= 0.0f || viewport.y <= 0.0f) return;
  const Rect2 usable = get_layout_safe_rect();
  // Runs each frame, so work is done only when the viewport or the usable area changes. A changed
  // size or padding setting does not trigger it; that takes a forced call.
  if (!force && viewport == _last_layout_viewport && usable == _last_layout_usable) return;
  // Stored before the check below, so an invalid area is not examined again every frame either.
  _last_layout_viewport = viewport;
  _last_layout_usable = usable;
  if (!MobileControlsLayout::is_valid_usable_rect(viewport, usable)) {
    // This makes _update_visibility hide the controls. The error is logged once and armed again by
    // the next valid layout.
    _layout_valid = false;
    if (!_invalid_area_reported) {
      log_error("MobileControls received an invalid mobile display safe area: viewport=%s safe_rect=%s",
                debug_vector_text(viewport),
                fmt::sprintf("(%s, %s)", debug_vector_text(usable.position), debug_vector_text(usable.size)));
      _invalid_area_reported = true;
    }
    return;
  }
  _layout_valid = true;
  _invalid_area_reported = false;
  // Authored positions and sizes are kept; only pivots, knob, icons and rounding are adjusted to
  // them.
  if (use_authored_layout) {
    _apply_authored_layout();
    return;
  }
  const MobileControlsPlacement placement = MobileControlsLayout::place(*this, viewport, usable, !external_top_action_layout);
  if (!placement.fits)
    log_error("MobileControls cannot fit its controls inside the safe area: viewport=%s safe_rect=%s scale=%.2f",
              debug_vector_text(viewport),
              fmt::sprintf("(%s, %s)", debug_vector_text(usable.position), debug_vector_text(usable.size)),
              placement.fit_scale);
  // A placement that does not fit is logged above but still applied, as crowded controls are of
  // more use than none.
  _apply_placement(placement);
}

void MobileControls::_apply_placement(const MobileControlsPlacement& placement) {
  std::array<float, TOUCH_CONTROL_COUNT> sizes{};
  for (int i = 0; i < TOUCH_CONTROL_COUNT; ++i) {
    const TouchControl c = TouchControl(i);
    // Recorded before the rail's buttons are skipped, so the array has a size for every control.
    sizes[size_t(i)] = placement[c].size.x;
    if (is_top_row(c) && external_top_action_layout) continue;
    apply_rect(get_control(c), placement[c]);
  }
  _finish_layout(placement[TouchControl::JOYSTICK].size.x, sizes);
}

void MobileControls::_apply_authored_layout() {
  std::array<float, TOUCH_CONTROL_COUNT> sizes{};
  for (int i = 0; i < TOUCH_CONTROL_COUNT; ++i) {
    Control* node = get_control(TouchControl(i));
    if (!node) continue;
    // The shorter side sets the rounding and the icon, so a button of 120 by 80 counts as 80.
    sizes[size_t(i)] = std::max(std::min(node->get_size().x, node->get_size().y), 1.0f);
    node->set_pivot_offset(node->get_size() * 0.5f);
  }
  _finish_layout(sizes[0], sizes);
}

void MobileControls::_finish_layout(float joystick_size, const std::array<float, TOUCH_CONTROL_COUNT>& sizes) {
  // Shared last step of both layouts; it needs the controls at their final sizes, since knob and
  // icons are centred from them. A base of 200 with a knob of 80 puts the knob at 60.
  const float knob = MobileControlsLayout::knob_size_for(joystick_size);
  if (Control* base = get_control(TouchControl::JOYSTICK))
    apply_rect(_knob.get(), Rect2((base->get_size() - Vector2(knob)) * 0.5f, Vector2(knob)));
  // Starts at 1 because the joystick has a knob in place of an icon.
  for (int i = 1; i < TOUCH_CONTROL_COUNT; ++i) {
    const TouchControl c = TouchControl(i);
    if (is_top_row(c) && external_top_action_layout) continue;
    Control* node = get_control(c);
    if (!node) continue;
    if (auto* icon = dynamic_cast<Control*>(node->get_node_or_null(NodePath("Icon")))) {
      // A jump button 100 pixels wide has a fraction of 0.54, which gives an icon of 54 set in by
      // 23 on each side.
      const float side = sizes[size_t(i)] * kIconFractions[i];
      apply_rect(icon, Rect2((node->get_size() - Vector2(side)) * 0.5f, Vector2(side)));
    }
  }
  _debug_overlay->layout(get_viewport()->get_size());
  for (int i = 0; i < TOUCH_CONTROL_COUNT; ++i) {
    const TouchControl c = TouchControl(i);
    if (is_top_row(c) && external_top_action_layout) continue;
    round_panel(get_control(c), sizes[size_t(i)] * 0.5f, kBorderWidths[i]);
  }
  round_panel(_knob.get(), knob * 0.5f, 2);
  // Sizing the knob centred it, so it is moved back to the current vector in case the layout
  // changed during a drag.
  _place_knob();
}

bool MobileControls::place_top_action_button(TouchControl control, const Rect2& rect) {
  // `rect` is in the space of the button's parent. Controls outside the top row are refused,
  // because the controls' own layout would move them again.
  Control* node = is_top_row(control) ? get_control(control) : nullptr;
  if (!node) return false;
  apply_rect(node, rect);
  const int i = int(control);
  if (auto* icon = dynamic_cast<Control*>(node->get_node_or_null(NodePath("Icon")))) {
    // Repeats for one button what _finish_layout skips under an external layout. A side of 88
    // gives an icon of about 47.5 and a corner radius of 44.
    const float side = rect.size.x * kIconFractions[i];
    apply_rect(icon, Rect2((rect.size - Vector2(side)) * 0.5f, Vector2(side)));
  }
  round_panel(node, rect.size.x * 0.5f, kBorderWidths[i]);
  return true;
}

void MobileControls::_place_knob() {
  Control* base = get_control(TouchControl::JOYSTICK);
  Control* knob = _knob.get();
  if (!base || !knob) return;
  // The vector has a length of at most 1, and zero puts the knob at rest, so callers reset the
  // vector before calling this.
  knob->set_position(MobileControlsLayout::knob_position(base->get_size(), knob->get_size(), _joystick_vector));
}

}  // namespace qv
