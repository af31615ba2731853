#pragma once
/// What the level root and the player ask of a ball. Each operation is a small interface tested
/// with dynamic_cast; a node that does not implement one does not offer it.

#include "engine/core/math.h"
#include "engine/core/signal.h"

namespace qv {

class Node3D;

/// A body that can be kicked; offering this marks a body as a ball for identity tests.
class Kickable {
 public:
  virtual ~Kickable() = default;
  /// Impulse at the centre of mass: the flat part of `direction` times `force`, plus `lift` up.
  virtual void kick(Vector3 direction, float force, float lift) = 0;
};

/// A ball kicked or pushed at a point of its surface (the kick and the assist push use it).
class ContactKickable {
 public:
  virtual ~ContactKickable() = default;
  /// Impulse at `contact_point`; announced by `kicked` with that point.
  virtual void kick_from_contact(Vector3 contact_point, Vector3 direction, float force, float lift) = 0;
  /// Like kick_from_contact but never reversed, with the push's own feedback.
  virtual void assist_push_from_contact(Vector3 contact_point, Vector3 direction, float force, float lift) = 0;
  /// The radius a contact point lies at from the ball's centre.
  virtual float get_contact_radius() const = 0;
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

}  // namespace qv
