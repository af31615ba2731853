#pragma once

#include <cstdint>
#include <map>

#include "engine/core/node_path.h"
#include "engine/core/signal.h"
#include "engine/physics/area3d.h"

namespace qv {

class RigidBody3D;

/// A trigger volume that sends an entering ball toward its target (the hidden goal), at most once
/// per ball within the repeat guard.
class BounceWall : public Area3D {
  QV_CLASS(BounceWall, Area3D)

 public:
  // --- Settings ---------------------------------------------------------------------------------
  NodePath target_path{"../../../Gameplay/HiddenScoreGoal"};
  /// Asked whether the hidden goal is active (optional: without it the goal counts as active).
  NodePath activator_path{"../../../Gameplay/HiddenGoalActivator"};
  bool require_active_goal = true;
  /// Horizontal speed given to the ball.
  float redirect_speed = 14.0f;
  /// Upward speed given to the ball.
  float lift = 0.15f;
  /// Minimum time between two redirects of the same ball by this wall.
  float repeat_guard_seconds = 0.4f;

  // --- Events -----------------------------------------------------------------------------------
  /// After the ball's velocity was replaced; runs inside the physics step.
  Signal<RigidBody3D*> ball_redirected;

 protected:
  void _ready() override;

 private:
  void _on_body_entered(Node* body);
  bool _goal_is_active() const;

  /// Last redirect per ball instance id, seconds of the millisecond clock; kept for the wall's life.
  std::map<uint64_t, double> _last_redirect;
};

}  // namespace qv
