#pragma once
/// The timed tour of the screen at level start on touch layouts: one callout at a time (the
/// objective banner, the hint button, optionally the assist-push button, the touch reset and kick
/// buttons), each a panel with a translated text and an arrow at its target, living for one run
/// of the 5.0 s animation "show_guidance". It plays once per scene load and again after every
/// failure, at the reset that follows it.

#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/node_path.h"
#include "engine/ui/control.h"

namespace qv {

class AnimationPlayer;
class Label;
class LevelManager;

class LevelStartGuidanceOverlay : public Control {
  QV_CLASS(LevelStartGuidanceOverlay, Control)

 public:
  static constexpr int PLAYING_STATE = 0;
  static constexpr int FAILED_STATE = 1;
  static constexpr int COMPLETED_STATE = 2;
  static constexpr const char* GUIDANCE_ANIMATION = "show_guidance";
  static constexpr double EXPECTED_DURATION_SECONDS = 5.0;

  // --- Settings ---------------------------------------------------------------------------------
  NodePath objective_target_path{"../TopObjectiveBanner"};
  NodePath objective_callout_path{"ObjectiveCallout"};
  NodePath objective_label_path{"ObjectiveCallout/Label"};
  NodePath objective_arrow_path{"ArrowLayer/ObjectiveArrow"};
  NodePath hint_target_path{"../RewardHintPanel/HintButton"};
  NodePath hint_callout_path{"HintCallout"};
  NodePath hint_label_path{"HintCallout/Label"};
  NodePath hint_arrow_path{"ArrowLayer/HintArrow"};
  NodePath assist_push_target_path{"../AssistPushRewardPanel/AssistButton"};
  NodePath assist_push_callout_path{"AssistPushCallout"};
  NodePath assist_push_label_path{"AssistPushCallout/Label"};
  NodePath assist_push_arrow_path{"ArrowLayer/AssistPushArrow"};
  NodePath reset_target_path{"../MobileControls/ResetButton"};
  NodePath reset_callout_path{"ResetCallout"};
  NodePath reset_label_path{"ResetCallout/Label"};
  NodePath reset_arrow_path{"ArrowLayer/ResetArrow"};
  NodePath kick_target_path{"../MobileControls/KickButton"};
  NodePath kick_callout_path{"KickCallout"};
  NodePath kick_label_path{"KickCallout/Label"};
  NodePath kick_arrow_path{"ArrowLayer/KickArrow"};
  NodePath level_manager_path{"../../.."};
  NodePath mobile_controls_path{"../MobileControls"};
  NodePath animation_player_path{"AnimationPlayer"};
  bool show_assist_push_guidance = false;

  LevelStartGuidanceOverlay();
  ~LevelStartGuidanceOverlay() override;

  // --- Operations -------------------------------------------------------------------------------
  /// Starts the tour from its first step; false when refused.
  bool start_guidance(bool force_mobile_preview = false);
  void hide_guidance();
  bool show_for_qa() { return start_guidance(true); }
  /// While running: shows step `step_index` one second in, at rest; false otherwise.
  bool show_step_for_qa(int step_index);

  // --- Queries ----------------------------------------------------------------------------------
  bool is_running() const { return _running; }
  bool has_played() const { return _played; }
  bool is_contract_valid() const { return _contract_valid; }
  /// Whether a start waits for the touch controls to show (a refusal that will be retried).
  bool is_start_pending() const { return _start_pending; }
  double get_animation_duration() const;
  double get_total_guidance_duration() const { return double(_steps.size()) * EXPECTED_DURATION_SECONDS; }
  std::vector<std::string> get_guidance_sequence_keys() const;
  std::string get_active_guidance_key() const;
  std::vector<std::string> get_visible_guidance_keys() const;
  std::vector<std::pair<std::string, Rect2>> get_callout_rects() const;
  std::vector<std::pair<std::string, Rect2>> get_target_rects() const;
  std::vector<std::pair<std::string, std::string>> get_callout_texts() const;

 protected:
  void _ready() override;
  void _process(double delta) override;
  void _size_changed() override;

 private:
  /// One step's nodes, resolved from its four settings.
  struct StepNodes {
    std::string key;
    const char* text_key = "";
    const char* callout_name = "";
    WeakRef<Control> target;
    WeakRef<Control> callout;
    WeakRef<Label> label;
    WeakRef<Control> arrow;
    Vector2 laid_out_position{0.0f};  ///< Where the last layout put the callout, before the float.
  };
  enum class StartOutcome { STARTED, RETRY_LATER, REFUSED };

  void _lookup_nodes();
  bool _check_contract();
  std::vector<StepNodes*> _enabled_steps();
  void _hide_all();
  void _fill_labels();
  StartOutcome _attempt_start(bool force);
  void _request_start();
  void _run_pending_start();
  void _start_step(int index);
  void _layout();
  void _apply_motion();
  void _on_animation_finished(const std::string& name);
  void _on_level_state_changed(int state);
  void _on_level_reset(bool show_feedback);
  bool _touch_controls_visible() const;

  StepNodes _objective, _hint, _assist_push, _reset, _kick;
  WeakRef<LevelManager> _level_manager;
  WeakRef<Control> _mobile_controls;
  WeakRef<AnimationPlayer> _animation_player;

  bool _contract_valid = false;
  bool _played = false;
  bool _running = false;
  int _level_state = PLAYING_STATE;
  bool _replay_pending = false;
  bool _retry_start_scheduled = false;
  bool _start_pending = false;
  bool _start_attempt_queued = false;
  std::vector<StepNodes*> _steps;
  int _current_step = -1;
  double _step_seconds = 0.0;
};

}  // namespace qv
