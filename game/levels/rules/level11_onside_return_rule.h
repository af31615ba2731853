#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/levels/rules/level_rule_frame.h"

namespace qv {

class Area3D;
class AudioStreamPlayer;

/// Level 11: the player starts offside, so the goal is closed and a ball there fails. Staying in
/// the onside return zone for a full hold (leaving restarts it) sounds the ready cue and opens the
/// goal for good; a ball in the open goal then completes the level.
///
/// The goal opens only once the ready cue starts. A cue that cannot start (no player or no
/// stream) is tried again at every physics step but reported once per attempt.
class Level11OnsideReturnRule : public LevelRuleFrame {
  QV_CLASS(Level11OnsideReturnRule, LevelRuleFrame)

 public:
  enum OnsideReturnState { OFFSIDE = 0, ONSIDE = 1, COMPLETED_OR_FAILED = 2 };

  Level11OnsideReturnRule() : LevelRuleFrame("Level11OnsideReturnRule") {}

  NodePath onside_return_trigger_path{"../OnsideReturn/OnsideReturnTrigger"};
  NodePath goal_closed_fail_area_path{"../GoalTarget/GoalClosedFailArea"};
  NodePath goal_open_score_area_path{"../GoalTarget/GoalOpenScoreArea"};
  NodePath goal_target_path{"../GoalTarget"};
  NodePath goal_locked_visual_path{"../GoalTarget/GoalLockedVisual"};
  NodePath goal_open_visual_path{"../GoalTarget/GoalOpenVisual"};
  NodePath goal_invalid_flash_path{"../GoalTarget/GoalInvalidFlash"};
  NodePath offside_status_visual_path{"../OnsideReturn/OffsideStatusVisual"};
  NodePath onside_status_visual_path{"../OnsideReturn/OnsideStatusVisual"};
  NodePath return_line_player_pulse_path{"../OnsideReturn/ReturnLinePlayerPulse"};
  NodePath return_to_ball_guide_path{"../RouteGuides/ReturnToBallGuide"};
  NodePath onside_ready_audio_path{"../FeedbackAudio/OnsideReadyPlayer"};
  float required_onside_return_seconds = 5.0f;
  float return_line_player_pulse_duration = 0.7f;
  float goal_invalid_flash_duration = 0.75f;
  float return_to_ball_guide_duration = 2.4f;

  OnsideReturnState onside_return_state = OFFSIDE;

  std::string get_onside_return_state() const;
  bool is_goal_open() const { return _is_level_playing() && onside_return_state == ONSIDE; }
  bool has_returned_onside() const { return _returned_onside; }
  bool has_closed_goal_failed() const { return _closed_goal_failed; }
  bool has_open_goal_completed() const { return _open_goal_completed; }
  double get_onside_return_hold_seconds() const { return _hold_seconds; }
  bool is_player_inside_onside_return_trigger() const { return _player_inside; }
  int get_ignored_ball_return_contacts() const { return _ignored_ball_return_contacts; }

 protected:
  void _physics_process(double delta) override;
  void _cache_rule_nodes() override;
  void _connect_rule_nodes() override;
  void _validate_authored_contract() override;
  /// A level reset stops the ready cue.
  void _before_level_reset() override;
  void _reset_local_state() override;
  void _apply_state() override { _apply_return_state(); }
  bool _is_final_state() const override { return onside_return_state == COMPLETED_OR_FAILED; }
  void _enter_final_state() override { onside_return_state = COMPLETED_OR_FAILED; }
  /// The zone, the closed goal and the open goal, in that order.
  std::vector<Area3D*> _get_reset_rearmed_volumes() const override;
  std::vector<Node3D*> _get_all_timed_visuals() const override;

 private:
  void _apply_return_state();
  void _go_onside();
  /// Starts the ready cue; false when it could not start (reported once per attempt).
  bool _play_ready_cue();

  void _on_zone_body_entered(Node* body);
  void _on_zone_body_exited(Node* body);
  void _on_goal_area_entered(int result_type, Node3D* body, Area3D* trigger, int64_t event_physics_frame);

  WeakRef<Area3D> _zone;
  WeakRef<Area3D> _closed_area;
  WeakRef<Area3D> _open_area;
  WeakRef<Node3D> _goal_target;
  WeakRef<Node3D> _locked_visual;
  WeakRef<Node3D> _open_visual;
  WeakRef<Node3D> _offside_status;
  WeakRef<Node3D> _onside_status;
  WeakRef<AudioStreamPlayer> _ready_audio;
  WeakRef<Node3D> _return_line_pulse;
  WeakRef<Node3D> _invalid_flash;
  WeakRef<Node3D> _return_guide;

  double _hold_seconds = 0.0;
  bool _player_inside = false;
  bool _returned_onside = false;
  bool _closed_goal_failed = false;
  bool _open_goal_completed = false;
  bool _ready_cue_failure_reported = false;
  int _ignored_ball_return_contacts = 0;
};

}  // namespace qv
