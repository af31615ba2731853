#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/levels/rules/level_rule_frame.h"

namespace qv {

class Area3D;
class StandardMaterial3D;

/// Level 12: the net fails the level; a ball that strikes the left post, the right post or the
/// crossbar completes it. An optional clue spot away from the goal flares the frame's pulsing
/// highlight and shows a guide back to the ball.
class Level12GoalFrameRule : public LevelRuleFrame {
  QV_CLASS(Level12GoalFrameRule, LevelRuleFrame)

 public:
  enum GoalFrameState { PLAYING = 0, COMPLETED_OR_FAILED = 1 };

  Level12GoalFrameRule() : LevelRuleFrame("Level12GoalFrameRule") {}

  NodePath frame_clue_player_trigger_path{"../FrameClue/FrameCluePlayerTrigger"};
  NodePath goal_net_fail_area_path{"../GoalTarget/GoalNetFailArea"};
  NodePath left_post_score_area_path{"../GoalTarget/GoalFrameTargets/LeftPostScoreArea"};
  NodePath right_post_score_area_path{"../GoalTarget/GoalFrameTargets/RightPostScoreArea"};
  NodePath crossbar_score_area_path{"../GoalTarget/GoalFrameTargets/CrossbarScoreArea"};
  NodePath goal_target_path{"../GoalTarget"};
  NodePath goal_frame_valid_glow_path{"../GoalTarget/GoalFrameValidGlow"};
  NodePath goal_frame_hint_pulse_path{"../GoalTarget/GoalFrameHintPulse"};
  NodePath goal_net_invalid_visual_path{"../GoalTarget/GoalNetInvalidVisual"};
  NodePath goal_net_invalid_flash_path{"../GoalTarget/GoalNetInvalidFlash"};
  NodePath frame_hit_success_flash_path{"../GoalTarget/FrameHitSuccessFlash"};
  NodePath frame_clue_seen_pulse_path{"../FrameClue/FrameClueSeenPulse"};
  NodePath return_to_ball_guide_path{"../RouteGuides/ReturnToBallGuide"};
  float frame_clue_seen_pulse_duration = 0.75f;
  float goal_net_invalid_flash_duration = 0.75f;
  float frame_hit_success_flash_duration = 0.85f;
  float return_to_ball_guide_duration = 2.2f;
  float frame_hint_pulse_period = 1.15f;
  float frame_hint_pulse_min_alpha = 0.24f;
  float frame_hint_pulse_max_alpha = 0.66f;
  float frame_hint_clue_boost_duration = 2.8f;
  float frame_hint_clue_boost_alpha = 0.9f;

  GoalFrameState goal_frame_state = PLAYING;

  /// The player visited the clue since the last level reset.
  bool has_seen_frame_clue() const { return _clue_seen; }
  bool has_net_goal_failed() const { return _net_goal_failed; }
  bool has_frame_goal_completed() const { return _frame_goal_completed; }
  /// Ball entries into the clue volume (they never mark the clue).
  int get_ignored_ball_clue_contacts() const { return _ball_clue_contacts; }
  /// The node name of the frame volume that scored; empty before.
  const std::string& get_last_frame_target_name() const { return _last_frame_target_name; }
  /// "PLAYING" or "COMPLETED_OR_FAILED" ("UNKNOWN" for any other value).
  std::string get_goal_frame_state() const;
  /// The alpha last applied to the frame highlight; 0 while it does not pulse.
  double get_frame_hint_pulse_alpha() const { return _last_pulse_alpha; }
  double get_frame_hint_clue_boost_time() const { return _clue_boost_left; }

 protected:
  void _process(double delta) override;
  void _cache_rule_nodes() override;
  void _connect_rule_nodes() override;
  void _validate_authored_contract() override;
  void _reset_local_state() override;
  void _apply_state() override { _apply_goal_frame_state(); }
  bool _is_final_state() const override { return goal_frame_state == COMPLETED_OR_FAILED; }
  void _enter_final_state() override { goal_frame_state = COMPLETED_OR_FAILED; }
  /// The net, the two posts, the crossbar and the clue, in that order.
  std::vector<Area3D*> _get_reset_rearmed_volumes() const override;
  std::vector<Node3D*> _get_all_timed_visuals() const override;

 private:
  void _collect_hint_materials(Node* node);
  void _apply_goal_frame_state();
  /// Advances the pulse and the clue boost by `delta` and writes alpha and emission to the copies.
  void _update_frame_hint(double delta);

  void _on_frame_clue_activated(Node3D* body, Area3D* trigger, int64_t event_physics_frame);
  void _on_frame_clue_body_entered(Node* body);
  void _on_ball_area_entered(int result_type, Node3D* body, Area3D* trigger, int64_t event_physics_frame);

  WeakRef<Area3D> _clue_trigger;
  WeakRef<Area3D> _net_area;
  WeakRef<Area3D> _left_post_area;
  WeakRef<Area3D> _right_post_area;
  WeakRef<Area3D> _crossbar_area;
  WeakRef<Node3D> _goal_target;
  WeakRef<Node3D> _valid_glow;
  WeakRef<Node3D> _hint_pulse;
  WeakRef<Node3D> _net_invalid_visual;
  WeakRef<Node3D> _net_invalid_flash;
  WeakRef<Node3D> _frame_hit_flash;
  WeakRef<Node3D> _clue_seen_pulse;
  WeakRef<Node3D> _return_guide;
  /// Private copies of the highlight's materials; only these change as it pulses.
  std::vector<std::shared_ptr<StandardMaterial3D>> _hint_materials;

  double _clue_seen_pulse_left = 0.0;
  double _net_invalid_flash_left = 0.0;
  double _frame_hit_flash_left = 0.0;
  double _return_guide_left = 0.0;
  double _pulse_phase = 0.0;
  double _clue_boost_left = 0.0;
  double _last_pulse_alpha = 0.0;
  bool _clue_seen = false;
  bool _net_goal_failed = false;
  bool _frame_goal_completed = false;
  int _ball_clue_contacts = 0;
  std::string _last_frame_target_name;
};

}  // namespace qv
