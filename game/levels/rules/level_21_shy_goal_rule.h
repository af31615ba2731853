#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/levels/rules/level_rule_frame.h"

namespace qv {

class Area3D;
class MeshInstance3D;
class Node3D;
class StandardMaterial3D;

/// Level 21: both goals judge how the ball moves as it enters them. The target goal completes
/// the level only for a ball that has almost stopped and fails it for a moving one; the own goal
/// is the reverse. Both goals are tinted live: green where an entry now would complete the level,
/// red where it would fail it.
class Level21Rule : public LevelRuleFrame {
  QV_CLASS(Level21Rule, LevelRuleFrame)

 public:
  enum Level21State { PLAYING = 0, COMPLETED_OR_FAILED = 1 };
  static constexpr const char* MOTION_STATE_STOPPED = "STOPPED";
  static constexpr const char* MOTION_STATE_MOVING = "MOVING";

  // --- Volumes and goals ------------------------------------------------------------------------
  NodePath target_goal_area_path{"../GoalTarget/MotionTargetGoalArea"};
  NodePath own_goal_area_path{"../GoalOwn/MotionOwnGoalArea"};
  NodePath target_goal_path{"../GoalTarget"};
  NodePath own_goal_path{"../GoalOwn"};

  // --- Tuning -----------------------------------------------------------------------------------
  /// The highest horizontal speed and the highest spin of a ball that counts as stopped.
  double ball_stop_speed_threshold = 3.0;
  double ball_stop_angular_threshold = 3.0;
  double goal_feedback_emission_energy = 1.45;

  Level21Rule() : LevelRuleFrame("Level21Rule") {}

  // --- Queries (the motion queries judge the ball anew) -----------------------------------------
  std::string get_level21_state() const;
  std::string get_ball_motion_state();
  bool is_ball_stopped_for_goal();
  std::string get_target_goal_visual_state();
  std::string get_own_goal_visual_state();
  int get_target_stopped_success_count() const { return _target_stopped_success_count; }
  int get_target_moving_fail_count() const { return _target_moving_fail_count; }
  int get_own_moving_success_count() const { return _own_moving_success_count; }
  int get_own_stopped_fail_count() const { return _own_stopped_fail_count; }
  int get_ignored_player_target_count() const { return _ignored_player_targets; }
  const std::string& get_last_resolved_goal() const { return _last_resolved_goal; }

 protected:
  void _physics_process(double delta) override;

  void _cache_rule_nodes() override;
  void _connect_rule_nodes() override;
  void _validate_authored_contract() override;
  void _reset_local_state() override;
  void _apply_state() override;
  bool _is_final_state() const override { return level_21_state == COMPLETED_OR_FAILED; }
  void _enter_final_state() override { level_21_state = COMPLETED_OR_FAILED; }
  std::vector<Area3D*> _get_reset_rearmed_volumes() const override { return {}; }
  std::vector<Node3D*> _get_all_timed_visuals() const override { return {}; }

 private:
  /// Judges the ball's motion now and records it in last_ball_motion_state.
  bool _judge_ball_stopped();
  void _on_ball_moved(Node3D* ball, Vector3 direction, Vector3 impulse, Vector3 contact_point);
  void _on_target_goal_body_entered(Node* body);
  void _on_own_goal_body_entered(Node* body);
  void _resolve_entry(Node* body, bool target_goal);
  static void _tint(const std::vector<WeakRef<MeshInstance3D>>& meshes,
                    const std::shared_ptr<StandardMaterial3D>& material);

  Level21State level_21_state = PLAYING;
  WeakRef<Area3D> _target_area;
  WeakRef<Area3D> _own_area;
  WeakRef<Node3D> _target_goal;
  WeakRef<Node3D> _own_goal;
  std::vector<WeakRef<MeshInstance3D>> _target_meshes;
  std::vector<WeakRef<MeshInstance3D>> _own_meshes;
  std::shared_ptr<StandardMaterial3D> _target_success_material;
  std::shared_ptr<StandardMaterial3D> _target_failure_material;
  std::shared_ptr<StandardMaterial3D> _own_success_material;
  std::shared_ptr<StandardMaterial3D> _own_failure_material;

  std::string _last_ball_motion_state = MOTION_STATE_STOPPED;
  std::string _last_resolved_goal;
  int _target_stopped_success_count = 0;
  int _target_moving_fail_count = 0;
  int _own_moving_success_count = 0;
  int _own_stopped_fail_count = 0;
  int _ignored_player_targets = 0;
};

}  // namespace qv
