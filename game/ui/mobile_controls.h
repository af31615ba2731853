#pragma once
/// The on-screen touch layer of a level: a virtual joystick, the kick, jump, approach-ball,
/// assist-push, reset, level-select and music buttons and look dragging, turned into the game's
/// input actions, laid out inside the usable screen rectangle.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/node_path.h"
#include "engine/ui/control.h"
#include "game/gameplay/hud_views.h"
#include "game/ui/mobile_controls_debug_overlay.h"
#include "game/ui/mobile_controls_layout.h"

namespace qv {

class AudioService;
class InputEventScreenDrag;
class InputEventScreenTouch;
class Panel;
class Texture2D;

class MobileControls : public Control,
                       public MobileControlsView,
                       public MobileControlsLayoutSettings,
                       public MobileControlsDebugSettings {
  QV_CLASS(MobileControls, Control)

 public:
  enum class TouchOwner { NONE, JOYSTICK, LOOK, KICK, BUTTON };
  static constexpr int VIRTUAL_TAP_PHYSICS_FRAMES = 2;
  static constexpr const char* MOBILE_PREVIEW_ENV = "QUORVEL_MOBILE_PREVIEW";
  /// The input source under which the controls press actions: only their own presses are released.
  static constexpr const char* INPUT_SOURCE = "mobile_controls";

  // --- Settings: collaborators ----------------------------------------------------------------
  NodePath player_path{"../../../Gameplay/Player"};
  NodePath level_manager_path{"../../.."};
  NodePath completion_actions_path{"../CompletionActions"};
  NodePath bottom_prompt_strip_path{"../BottomPromptStrip"};
  NodePath assist_push_hitbox_path{"../../../Gameplay/Player/AssistPushHitbox"};
  std::shared_ptr<Texture2D> music_on_icon;
  std::shared_ptr<Texture2D> music_off_icon;
  /// Overlays whose shown, pointer-taking parts keep their touches; the tutorial's tour is one,
  /// so its step and help buttons stay tappable (a missing root is skipped).
  std::vector<NodePath> input_exclusion_paths{NodePath("../RewardHintPanel"), NodePath("../AssistPushRewardPanel"),
                                              NodePath("../GameplayTutorialReviewOverlay"),
                                              NodePath("../MobileTutorialOverlay")};
  bool force_visible = false;
  bool mobile_preview_in_editor = false;
  bool show_mobile_controls_in_editor = false;
  float joystick_deadzone = 0.14f;
  float touch_look_scale = 0.85f;
  float kick_drag_look_scale = 0.72f;
  std::string move_left_action{"move_left"};
  std::string move_right_action{"move_right"};
  std::string move_forward_action{"move_forward"};
  std::string move_back_action{"move_back"};
  std::string kick_action{"kick"};
  std::string jump_action{"jump"};
  std::string approach_ball_action{"approach_ball"};
  std::string assist_push_action{"assist_push"};
  std::string reset_action{"reset_level"};

  // --- Settings: control nodes ----------------------------------------------------------------
  NodePath joystick_base_path{"JoystickBase"};
  NodePath joystick_knob_path{"JoystickBase/JoystickKnob"};
  NodePath kick_button_path{"KickButton"};
  NodePath jump_button_path{"JumpButton"};
  NodePath approach_ball_button_path{"ApproachBallButton"};
  NodePath assist_push_button_path{"AssistPushButton"};
  NodePath reset_button_path{"ResetButton"};
  NodePath level_select_button_path{"LevelSelectButton"};
  NodePath music_button_path{"MusicButton"};

  MobileControls();
  ~MobileControls() override;

  // --- Operations -----------------------------------------------------------------------------
  /// Drops every touch, centres the stick and releases every press the controls made.
  void cancel_active_inputs_for_modal();
  /// Suppresses a held kick on the player's KickInteractor, then runs the modal cancel.
  void cancel_inputs_for_lifecycle() override;
  /// Stores the flag and re-runs the visibility and assist-push updates at once.
  void set_force_visible(bool value);
  Vector2 get_joystick_vector() const { return _joystick_vector; }
  bool is_kick_button_held() const { return _kick_touch_index >= 0; }

  /// The usable screen rectangle for every in-level overlay (recomputed on every call).
  Rect2 get_layout_safe_rect() const;
  /// The eight controls' rectangles in viewport coordinates, by key; empty for a missing node.
  std::map<std::string, Rect2> get_control_rects() const;
  bool is_layout_valid() const { return _layout_valid; }
  /// Whether touch controls are wanted on this device (forced, phone build, touch screen, preview).
  bool are_touch_controls_wanted() const;
  /// The node of one control, or null.
  Control* get_control(TouchControl control) const { return _controls[size_t(control)].get(); }

  /// Runs a layout pass; unforced it acts only when the viewport or usable rectangle changed.
  void layout_controls(bool force = false);
  /// Places one of the reset, level-select and music buttons for the component that lays them out
  /// instead (`external_top_action_layout`): at `rect` of the controls' own area, with its icon
  /// and rounding as the controls' layout gives them. False for another control or a missing one.
  bool place_top_action_button(TouchControl control, const Rect2& rect);

 protected:
  void _ready() override;
  void _process(double delta) override;
  void _physics_process(double delta) override;
  void _input(InputEvent& event) override;
  void _exit_tree() override;
  void _size_changed() override;

 private:
  friend class MobileControlsDebugOverlay;

  // --- Start-up -------------------------------------------------------------------------------
  void _resolve_nodes();
  void _validate_contract();
  void _make_panel_styles_local();

  // --- Visibility -----------------------------------------------------------------------------
  bool _is_level_playing() const;
  bool _are_completion_actions_shown() const;
  void _update_visibility(bool force);
  void _update_assist_push_button(bool force);

  // --- Touches --------------------------------------------------------------------------------
  void _on_touch(InputEventScreenTouch& touch);
  void _on_drag(InputEventScreenDrag& drag);
  TouchOwner _claim_touch(int index, Vector2 point);
  bool _is_on_exclusion(Vector2 point) const;
  bool _control_takes(TouchControl control, Vector2 point) const;
  void _update_joystick(Vector2 point);
  void _apply_joystick_axes();
  void _apply_axis(float value, const std::string& negative, const std::string& positive);
  void _look_drag(Vector2 relative, float factor);
  void _tap(const std::string& action);
  void _toggle_music();
  void _play_click();
  AudioService* _audio_service(bool report) const;

  // --- Virtual presses ------------------------------------------------------------------------
  void _press(const std::string& action, float strength);
  void _release(const std::string& action);
  void _release_all_virtual_inputs();
  void _drop_touches();
  void _set_pressed_look(Control* control, bool pressed);
  void _clear_button_pressed_looks();
  void _apply_music_button_state();

  // --- Layout ---------------------------------------------------------------------------------
  void _apply_placement(const MobileControlsPlacement& placement);
  void _apply_authored_layout();
  void _finish_layout(float joystick_size, const std::array<float, TOUCH_CONTROL_COUNT>& sizes);
  void _place_knob();
  Rect2 _viewport_rect_of(const Control* control) const;

  std::array<WeakRef<Control>, TOUCH_CONTROL_COUNT> _controls;
  WeakRef<Control> _knob;
  WeakRef<Node> _player;
  WeakRef<Node> _level_manager;
  WeakRef<Control> _completion_actions;
  WeakRef<Control> _bottom_prompt_strip;
  std::vector<WeakRef<Control>> _exclusion_roots;

  std::map<int, TouchOwner> _touch_owners;
  int _joystick_touch_index = -1;
  int _kick_touch_index = -1;
  Vector2 _joystick_vector{0.0f};
  bool _last_visible = false;
  std::map<std::string, int> _tap_release_counts;
  std::set<std::string> _virtual_pressed;
  bool _bottom_prompt_was_visible = false;

  bool _layout_valid = false;
  bool _invalid_area_reported = false;
  bool _styles_made_local = false;
  bool _controls_complete = false;
  Vector2 _last_layout_viewport{0.0f};
  Rect2 _last_layout_usable;

  std::unique_ptr<MobileControlsDebugOverlay> _debug_overlay;
};

}  // namespace qv
