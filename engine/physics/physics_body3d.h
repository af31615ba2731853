#pragma once
/// Solid bodies: static, animatable (kinematic, follows its node) and rigid (simulated).
///
/// A rigid body's centre of mass is its origin; impulse positions are offsets from that origin
/// in global axes. The node transform and the simulation stay in sync both ways: setting the
/// transform of a body teleports it, and each physics step writes simulated bodies back.

#include <memory>
#include <vector>

#include "engine/core/signal.h"
#include "engine/physics/collision_object3d.h"
#include "engine/physics/shape3d.h"

class btRigidBody;

namespace qv {

class RigidBody3D;

/// A body that collides: the common surface settings.
class PhysicsBody3D : public CollisionObject3D {
  QV_CLASS(PhysicsBody3D, CollisionObject3D)

 public:
  /// Surface settings; when set they win over `friction` and `bounce`.
  std::shared_ptr<PhysicsMaterial> physics_material;
  float friction = 1.0f;
  float bounce = 0.0f;

  float get_effective_friction() const { return physics_material ? physics_material->friction : friction; }
  float get_effective_bounce() const { return physics_material ? physics_material->bounce : bounce; }
};

/// A body that never moves by simulation (floors, walls, generated stadium collision).
class StaticBody3D : public PhysicsBody3D {
  QV_CLASS(StaticBody3D, PhysicsBody3D)

 public:
  Mode get_physics_mode() const override { return Mode::STATIC; }
};

/// A kinematic body moved by code or animation. With `sync_to_physics` its moves between steps
/// carry a velocity, so rigid bodies it meets are pushed; without, every move is a teleport.
class AnimatableBody3D : public StaticBody3D {
  QV_CLASS(AnimatableBody3D, StaticBody3D)

 public:
  AnimatableBody3D();
  ~AnimatableBody3D() override;

  bool sync_to_physics = true;

  Mode get_physics_mode() const override { return Mode::KINEMATIC; }
};

/// The body's state during its custom integration step (inside the physics step).
class PhysicsDirectBodyState3D {
 public:
  explicit PhysicsDirectBodyState3D(RigidBody3D& body, float step) : _body(body), _step(step) {}

  Transform3D get_transform() const;
  /// Places the body now: the trigger update of this same step sees the new place.
  void set_transform(const Transform3D& transform);
  Vector3 get_linear_velocity() const;
  void set_linear_velocity(Vector3 velocity);
  Vector3 get_angular_velocity() const;
  void set_angular_velocity(Vector3 velocity);
  bool is_sleeping() const;
  void set_sleep_state(bool sleeping);
  float get_step() const { return _step; }
  Vector3 get_total_gravity() const;
  void apply_central_impulse(Vector3 impulse);
  void apply_impulse(Vector3 impulse, Vector3 position = {});
  void apply_central_force(Vector3 force);

 private:
  RigidBody3D& _body;
  float _step;
};

/// A simulated body: gravity, impulses and forces, contacts, sleep.
///
/// Impulses, forces and velocities given before the body's first simulation step (in the
/// `_ready` of a spawned body, right after a reparent) are kept and take effect at that step.
/// A frozen body ignores impulses and forces.
class RigidBody3D : public PhysicsBody3D {
  QV_CLASS(RigidBody3D, PhysicsBody3D)

 public:
  enum class FreezeMode { STATIC, KINEMATIC };

  RigidBody3D();
  ~RigidBody3D() override;

  float mass = 1.0f;
  float linear_damp = 0.0f;   ///< Added to the world's default damping; per second.
  float angular_damp = 0.0f;  ///< Added to the world's default damping; per second.
  float gravity_scale = 1.0f;
  bool can_sleep = true;
  bool continuous_cd = false;
  /// Report contacts through body_entered/body_exited and get_colliding_bodies.
  bool contact_monitor = false;
  int max_contacts_reported = 0;
  /// Skip gravity and damping: _integrate_forces alone moves the body.
  bool custom_integrator = false;

  /// Sleep changed (either way); emitted after the physics step that changed it.
  Signal<> sleeping_state_changed;
  /// Contact began or ended with another body (contact_monitor on, max_contacts_reported > 0);
  /// emitted after the trigger events of the step. A body that leaves the tree is dropped silently.
  Signal<Node*> body_entered;
  Signal<Node*> body_exited;

  Vector3 get_linear_velocity() const;
  void set_linear_velocity(Vector3 velocity);
  Vector3 get_angular_velocity() const;
  void set_angular_velocity(Vector3 velocity);
  bool is_sleeping() const;
  /// Putting a body to sleep stops it; waking it lets it move again.
  void set_sleeping(bool sleeping);
  bool is_freeze_enabled() const { return _freeze; }
  /// A frozen body stops simulating: held static, or kinematic following its node.
  void set_freeze_enabled(bool freeze);
  FreezeMode get_freeze_mode() const { return _freeze_mode; }
  void set_freeze_mode(FreezeMode mode);

  void apply_central_impulse(Vector3 impulse);
  /// `position` is the offset from the body's origin, in global axes.
  void apply_impulse(Vector3 impulse, Vector3 position = {});
  /// A force for the next physics step only.
  void apply_central_force(Vector3 force);
  void apply_torque_impulse(Vector3 impulse);

  /// Bodies in contact, as last reported by body_entered/body_exited.
  std::vector<Node*> get_colliding_bodies() const;
  int get_contact_count() const { return int(_contacts.size()); }

  Mode get_physics_mode() const override;

 protected:
  /// Runs inside every physics step for an awake, unfrozen body, before collision and the
  /// trigger update; with `custom_integrator` it replaces gravity and damping.
  virtual void _integrate_forces(PhysicsDirectBodyState3D& /*state*/) {}

 private:
  friend class PhysicsWorld;
  friend class PhysicsDirectBodyState3D;

  btRigidBody* _rigid() const;
  /// The Bullet body, woken, when it is simulated now; null while frozen or not yet built.
  btRigidBody* _simulated();
  /// Gives the simulation what arrived before the body was built (called before each step).
  void _apply_pending_motion();
  /// Places the simulated body without writing the node back (used by the integration step).
  void _place(const Transform3D& transform);

  Vector3 _pending_linear{0.0f};
  Vector3 _pending_angular{0.0f};
  Vector3 _pending_impulse{0.0f};         ///< Waiting for the body's first step.
  Vector3 _pending_torque_impulse{0.0f};
  Vector3 _pending_force{0.0f};
  bool _sleep_flag = false;        ///< Sleep state while not simulated (frozen or outside the world).
  bool _reported_sleeping = false;  ///< Last state announced by sleeping_state_changed.
  bool _freeze = false;
  FreezeMode _freeze_mode = FreezeMode::STATIC;
  std::vector<WeakRef<Node>> _contacts;  ///< Delivered contacts, in order of contact.
  std::vector<CollisionObject3D*> _contacts_detected;  ///< Found after the last step.
};

}  // namespace qv
