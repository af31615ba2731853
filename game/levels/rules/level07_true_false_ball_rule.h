#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "engine/core/math.h"
#include "game/levels/rules/level_rule.h"

namespace qv {

class Area3D;
class RigidBody3D;

/// Level 07: several balls, one real. The real ball in the goal completes the level, a decoy in it
/// fails it; every ball that leaves the field returns to its own spawn.
class Level07TrueFalseBallRule : public LevelRule {
  QV_CLASS(Level07TrueFalseBallRule, LevelRule)

 public:
  NodePath balls_root_path{"../Balls"};
  NodePath ball_spawns_root_path{"../BallSpawns"};
  NodePath true_goal_area_path{"../VisibleGoal/TrueBallGoalArea"};
  NodePath fake_fail_area_path{"../VisibleGoal/FakeBallFailArea"};
  NodePath visible_goal_path{"../VisibleGoal"};
  float out_of_bounds_min_y = -5.0f;
  float out_of_bounds_x = 36.0f;
  float out_of_bounds_front_z = 52.0f;
  float out_of_bounds_back_z = -140.0f;

  bool has_completed_with_real_ball() const { return _completed_with_real_ball; }
  bool has_failed_with_fake_ball() const { return _failed_with_fake_ball; }
  int get_real_kick_count() const { return _real_kicks; }
  int get_fake_kick_count() const { return _fake_kicks; }

 protected:
  void _ready() override;
  void _physics_process(double delta) override;
  void _on_level_reset(bool show_feedback) override;

 private:
  std::vector<RigidBody3D*> _authored_balls() const;
  void _store_ball_spawn_transforms();
  void _connect_goal_area(Area3D* area);
  void _connect_ball_kicks();
  void _validate_authored_contract() const;
  void _on_object_goal_entered(int result_type, Node3D* body, Area3D* trigger, int64_t event_physics_frame);
  void _on_ball_kicked(Node3D* ball, Vector3 direction, Vector3 impulse, Vector3 contact_point);
  bool _is_out_of_bounds(const RigidBody3D* ball) const;
  void _reset_ball(RigidBody3D* ball);

  WeakRef<Node> _balls_root;
  WeakRef<Node> _ball_spawns_root;
  WeakRef<Area3D> _true_area;
  WeakRef<Area3D> _fake_area;
  WeakRef<Node3D> _visible_goal;
  std::map<std::string, Transform3D> _spawn_transforms;
  /// Balls whose missing spawn was reported in this attempt, by instance id.
  std::set<uint64_t> _reported_missing_spawns;
  bool _completed_with_real_ball = false;
  bool _failed_with_fake_ball = false;
  int _real_kicks = 0;
  int _fake_kicks = 0;
};

}  // namespace qv
