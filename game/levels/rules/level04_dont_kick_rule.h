#pragma once

#include <cstdint>

#include "game/levels/rules/level_rule.h"

namespace qv {

class Area3D;
class CharacterBody3D;

/// Level 04: the player walking into the goal completes the level; the ball in the goal fails it
/// one physics step later unless the player is found in the goal by then.
class Level04DontKickRule : public LevelRule {
  QV_CLASS(Level04DontKickRule, LevelRule)

 public:
  static constexpr float PLAYER_GOAL_MARGIN = 0.45f;
  static constexpr float PLAYER_UPPER_POINT_HEIGHT = 0.9f;

  NodePath player_path{"../Player"};
  NodePath player_goal_area_path{"../GoalTarget/PlayerGoalArea"};
  NodePath ball_fail_area_path{"../GoalTarget/BallFailArea"};
  NodePath feedback_goal_path{"../GoalTarget"};

  Level04DontKickRule() : LevelRule(/*playing_without_level_manager=*/true) {}

  bool has_completed_with_player() const { return _completed_with_player; }
  bool has_failed_with_ball() const { return _failed_with_ball; }

 protected:
  void _ready() override;
  void _on_level_reset(bool show_feedback) override;

 private:
  void _connect_goal_area(Area3D* area);
  void _on_object_goal_entered(int result_type, Node3D* body, Area3D* trigger, int64_t event_physics_frame);
  void _resolve_pending_failure(int64_t frame, WeakRef<Area3D> trigger);
  bool _has_player_in_goal_area() const;

  WeakRef<CharacterBody3D> _player;
  WeakRef<Area3D> _player_goal_area;
  WeakRef<Area3D> _ball_fail_area;
  WeakRef<Node3D> _feedback_goal;
  int64_t _pending_failure_frame = -1;
  int64_t _last_player_goal_frame = -1;
  bool _completed_with_player = false;
  bool _failed_with_ball = false;
};

}  // namespace qv
