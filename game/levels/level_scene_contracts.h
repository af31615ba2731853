#pragma once
/// What the level root asks of the ball, the player, the kick and the goal volumes of its scene.
/// Each operation is a small interface; a node that does not implement one does not offer it.

#include <cstdint>

#include "engine/core/math.h"
#include "engine/core/signal.h"

namespace qv {

class Area3D;
class Node3D;

/// Places a body at once and clears its motion (the ball and the player offer it).
class TransformResettable {
 public:
  virtual ~TransformResettable() = default;
  virtual void reset_to_transform(const Transform3D& target_transform) = 0;
};

/// A ball that takes a placement inside its next physics state step.
class PhysicsResettable {
 public:
  virtual ~PhysicsResettable() = default;
  /// The request's sequence number (positive); the matching reset_applied follows that step.
  virtual int request_physics_reset_to_transform(const Transform3D& target_transform) = 0;
};

/// Announces a physics-synchronised placement once, deferred to the end of the step that applied it.
class ResetAppliedSource {
 public:
  virtual ~ResetAppliedSource() = default;
  Signal<int> reset_applied;  ///< The sequence number of the applied request.
};

/// Announces every kick, after its impulse and before the next physics step.
class KickedSource {
 public:
  virtual ~KickedSource() = default;
  /// (the ball, the unit horizontal direction, the impulse, the contact point).
  Signal<Node3D*, Vector3, Vector3, Vector3> kicked;
};

/// A goal volume's report of a ball entering it.
class GoalEnteredSource {
 public:
  virtual ~GoalEnteredSource() = default;
  /// (goal type, the ball, the volume itself, the physics frame of the entry).
  Signal<int, Node3D*, Area3D*, int64_t> goal_entered;
};

/// The player's camera shake after a kick.
class KickImpactShaker {
 public:
  virtual ~KickImpactShaker() = default;
  virtual void play_kick_impact_shake(float strength_ratio) = 0;
};

/// The kick interactor's cancel: ends a charge and ignores a held kick press until its release.
class KickSuppressor {
 public:
  virtual ~KickSuppressor() = default;
  virtual void suppress_kick_until_released() = 0;
};

/// The player's assist push volume, unlocked by the level root from its first level on.
class AssistPushUnlockable {
 public:
  virtual ~AssistPushUnlockable() = default;
  /// True when the volume's authored nodes are complete; logs its own errors.
  virtual bool validate_authored_contract() = 0;
  virtual void set_unlocked(bool unlocked) = 0;
  virtual bool is_unlocked() const = 0;
};

}  // namespace qv
