#pragma once

#include "engine/core/math.h"
#include "game/levels/rules/level_rule.h"

namespace qv {

class KickDirectionChecker;
class MovingDecoyKeeper;
class RigidBody3D;

/// Level 02: a kick aimed at the patrolling keeper makes him dodge; any other kick of the level
/// ball fails the level shortly after, unless a newer kick or a reset comes first. Completion is
/// the level root's own goal judging.
class Level02MovingDecoyRule : public LevelRule {
  QV_CLASS(Level02MovingDecoyRule, LevelRule)

 public:
  NodePath ball_path{"../Ball"};
  NodePath keeper_path{"../MovingKeeper"};
  NodePath checker_path{"../KickDirectionChecker"};
  NodePath target_goal_path{"../GoalTarget"};
  /// Seconds between a wrong kick and the failure; below 0.01 counts as 0.01.
  float failure_delay = 0.28f;

  Level02MovingDecoyRule() : LevelRule(/*playing_without_level_manager=*/true) {}

  bool was_last_shot_correct() const { return _last_shot_correct; }

 protected:
  void _ready() override;
  void _on_level_reset(bool show_feedback) override;

 private:
  void _on_ball_kicked(Node3D* ball, Vector3 direction, Vector3 impulse, Vector3 contact_point);
  void _schedule_failure(int sequence);

  WeakRef<RigidBody3D> _ball;
  WeakRef<MovingDecoyKeeper> _keeper;
  WeakRef<KickDirectionChecker> _checker;
  WeakRef<Node3D> _target_goal;
  int _failure_sequence = 0;
  bool _last_shot_correct = false;
};

}  // namespace qv
