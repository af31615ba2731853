/*
 * Registers the physics body classes and implements the rigid body on top of a btRigidBody that
 * may not exist yet. While the body is simulated, calls go straight to Bullet; otherwise
 * velocities, the sleep state and queued impulses wait in members of the node. Freezing copies the
 * live state into those members and unfreezing writes it back. PhysicsDirectBodyState3D holds no
 * state of its own besides the body it forwards to.
 */
#include "engine/physics/physics_body3d.h"

#include <utility>

#include <btBulletDynamicsCommon.h>

#include "engine/core/scene_tree.h"
#include "engine/physics/bullet_convert.h"
#include "engine/physics/physics_world.h"

namespace qv {

QV_REGISTER_CLASS(PhysicsBody3D) {
  c.property("physics_material", &PhysicsBody3D::physics_material);
  c.property("friction", &PhysicsBody3D::friction);
  c.property("bounce", &PhysicsBody3D::bounce);
}
QV_REGISTER_CLASS(StaticBody3D) {}
QV_REGISTER_CLASS(AnimatableBody3D) { c.property("sync_to_physics", &AnimatableBody3D::sync_to_physics); }
QV_REGISTER_CLASS(RigidBody3D) {
  c.property("mass", &RigidBody3D::mass);
  c.property("linear_damp", &RigidBody3D::linear_damp);
  c.property("angular_damp", &RigidBody3D::angular_damp);
  c.property("gravity_scale", &RigidBody3D::gravity_scale);
  c.property("can_sleep", &RigidBody3D::can_sleep);
  c.property("continuous_cd", &RigidBody3D::continuous_cd);
  c.property("contact_monitor", &RigidBody3D::contact_monitor);
  c.property("max_contacts_reported", &RigidBody3D::max_contacts_reported);
  c.property("custom_integrator", &RigidBody3D::custom_integrator);
  // Freeze, sleeping and the velocities go through setters because a change must also reach the
  // Bullet body; the plain fields above are written directly.
  c.property("freeze", &RigidBody3D::set_freeze_enabled, &RigidBody3D::is_freeze_enabled);
  c.enum_property("freeze_mode", &RigidBody3D::set_freeze_mode, &RigidBody3D::get_freeze_mode,
                  {{"STATIC", int64_t(RigidBody3D::FreezeMode::STATIC)},
                   {"KINEMATIC", int64_t(RigidBody3D::FreezeMode::KINEMATIC)}});
  c.property("sleeping", &RigidBody3D::set_sleeping, &RigidBody3D::is_sleeping);
  c.property("linear_velocity", &RigidBody3D::set_linear_velocity, &RigidBody3D::get_linear_velocity);
  c.property("angular_velocity", &RigidBody3D::set_angular_velocity, &RigidBody3D::get_angular_velocity);
}

AnimatableBody3D::AnimatableBody3D() { _as_animatable = this; }
// Cleared before the base destructor runs, because that one still calls the world's remove_object,
// when the derived part is already gone.
AnimatableBody3D::~AnimatableBody3D() { _as_animatable = nullptr; }

// --- RigidBody3D -----------------------------------------------------------------------------

RigidBody3D::RigidBody3D() { _as_rigid = this; }
RigidBody3D::~RigidBody3D() { _as_rigid = nullptr; }

// Null until the world has built the Bullet object, so callers must check it.
btRigidBody* RigidBody3D::_rigid() const { return _bt ? btRigidBody::upcast(_bt.get()) : nullptr; }

// A frozen body reports a mode other than RIGID, and that is what turns off the velocity, sleep
// and force paths below.
CollisionObject3D::Mode RigidBody3D::get_physics_mode() const {
  if (!_freeze) return Mode::RIGID;
  return _freeze_mode == FreezeMode::KINEMATIC ? Mode::KINEMATIC : Mode::STATIC;
}

Vector3 RigidBody3D::get_linear_velocity() const {
  btRigidBody* b = _rigid();
  // For a frozen or unbuilt body this is the stored velocity, not its actual motion, which lets a
  // value set in that state be read back.
  return b && get_physics_mode() == Mode::RIGID ? from_bt(b->getLinearVelocity()) : _pending_linear;
}

void RigidBody3D::set_linear_velocity(Vector3 v) {
  // Stored even when a live body takes it too, so the value is there if the body is not built yet
  // or is frozen.
  _pending_linear = v;
  if (btRigidBody* b = _rigid(); b && get_physics_mode() == Mode::RIGID) {
    b->setLinearVelocity(to_bt(v));
    // Setting a zero velocity does not wake a sleeping body.
    if (glm::length(v) > 0.0f) {
      _sleep_flag = false;
      b->activate(true);
    }
  }
}

Vector3 RigidBody3D::get_angular_velocity() const {
  btRigidBody* b = _rigid();
  return b && get_physics_mode() == Mode::RIGID ? from_bt(b->getAngularVelocity()) : _pending_angular;
}

void RigidBody3D::set_angular_velocity(Vector3 v) {
  _pending_angular = v;
  if (btRigidBody* b = _rigid(); b && get_physics_mode() == Mode::RIGID) {
    b->setAngularVelocity(to_bt(v));
    if (glm::length(v) > 0.0f) {
      _sleep_flag = false;
      b->activate(true);
    }
  }
}

bool RigidBody3D::is_sleeping() const {
  btRigidBody* b = _rigid();
  // With nothing simulated to ask, the answer is the state last requested or saved at freezing.
  if (!b || !_in_bullet_world || get_physics_mode() != Mode::RIGID) return _sleep_flag;
  return !b->isActive();
}

void RigidBody3D::set_sleeping(bool sleeping) {
  _sleep_flag = sleeping;
  btRigidBody* b = _rigid();
  if (!b || get_physics_mode() != Mode::RIGID) return;
  if (sleeping) {
    // Bullet keeps the velocities of a sleeping body, so without this it would resume its old
    // motion when woken.
    b->setLinearVelocity(btVector3(0, 0, 0));
    b->setAngularVelocity(btVector3(0, 0, 0));
    // Forced, because the plain setActivationState does not leave DISABLE_DEACTIVATION, the state
    // of a body with can_sleep off.
    b->forceActivationState(ISLAND_SLEEPING);
  } else {
    b->forceActivationState(can_sleep ? ACTIVE_TAG : DISABLE_DEACTIVATION);
    // Restarts the idle timer, so time already counted does not send the body back to sleep early.
    b->setDeactivationTime(0);
  }
}

void RigidBody3D::set_freeze_enabled(bool freeze) {
  if (_freeze == freeze) return;
  // Must come before _freeze changes: the getters read the Bullet body only while the mode is
  // RIGID and would return the old stored values afterwards.
  if (freeze) {
    _pending_linear = get_linear_velocity();
    _pending_angular = get_angular_velocity();
    _sleep_flag = is_sleeping();
  }
  _freeze = freeze;
  // Static, kinematic and simulated bodies sit in different broadphase sets: rebuild.
  _mark_dirty();
  // Marking only flags the rebuild; syncing now lets the calls below work on the body in its new
  // mode.
  if (_world) _world->sync();
  if (!freeze) {
    // The sleep state goes last. On a live body a nonzero velocity clears _sleep_flag, so a body
    // given speed while frozen wakes up, while one that slept with zero velocities goes back to
    // sleep.
    set_linear_velocity(_pending_linear);
    set_angular_velocity(_pending_angular);
    set_sleeping(_sleep_flag);
  }
}

void RigidBody3D::set_freeze_mode(FreezeMode mode) {
  if (_freeze_mode == mode) return;
  _freeze_mode = mode;
  // While not frozen the new mode is only remembered; it takes effect at the next freeze.
  if (_freeze) {
    _mark_dirty();
    if (_world) _world->sync();
  }
}

// Returns the body ready to take a push, awake, or null when frozen or not in the Bullet world. An
// unfrozen body loses its sleep flag even when null is returned, so a queued push is not met by a
// request to sleep.
btRigidBody* RigidBody3D::_simulated() {
  if (get_physics_mode() != Mode::RIGID) return nullptr;
  _sleep_flag = false;
  btRigidBody* b = _rigid();
  if (!b || !_in_bullet_world) return nullptr;
  b->activate(true);
  return b;
}

void RigidBody3D::apply_central_impulse(Vector3 impulse) {
  // Null from _simulated can also mean not built yet, which queues the impulse. This check comes
  // first so that a frozen body drops it instead.
  if (get_physics_mode() != Mode::RIGID) return;
  if (btRigidBody* b = _simulated()) b->applyCentralImpulse(to_bt(impulse));
  else _pending_impulse += impulse;
}

void RigidBody3D::apply_impulse(Vector3 impulse, Vector3 position) {
  if (get_physics_mode() != Mode::RIGID) return;
  // The body's origin is its centre of mass, so the offset goes to Bullet unchanged.
  if (btRigidBody* b = _simulated()) {
    b->applyImpulse(to_bt(impulse), to_bt(position));
  } else {
    _pending_impulse += impulse;
    // The turning part of an off-centre impulse is position x impulse: an impulse (0, 2, 0) at (1,
    // 0, 0) queues (0, 0, 2). Together with the central part it has the effect of applyImpulse.
    _pending_torque_impulse += glm::cross(position, impulse);
  }
}

void RigidBody3D::apply_central_force(Vector3 force) {
  if (get_physics_mode() != Mode::RIGID) return;
  if (btRigidBody* b = _simulated()) b->applyCentralForce(to_bt(force));
  else _pending_force += force;
}

void RigidBody3D::apply_torque_impulse(Vector3 impulse) {
  if (get_physics_mode() != Mode::RIGID) return;
  if (btRigidBody* b = _simulated()) b->applyTorqueImpulse(to_bt(impulse));
  else _pending_torque_impulse += impulse;
}

// Hands over what was queued while there was no simulated body. The queues are emptied first, so
// nothing is applied twice, and a body frozen in the meantime loses them.
void RigidBody3D::_apply_pending_motion() {
  Vector3 impulse = std::exchange(_pending_impulse, Vector3(0.0f));
  Vector3 torque = std::exchange(_pending_torque_impulse, Vector3(0.0f));
  Vector3 force = std::exchange(_pending_force, Vector3(0.0f));
  // Returns before _simulated, which would wake a sleeping body even with nothing to apply.
  if (impulse == Vector3(0.0f) && torque == Vector3(0.0f) && force == Vector3(0.0f)) return;
  btRigidBody* b = _simulated();
  if (!b) return;  // frozen since: nothing moves it
  b->applyCentralImpulse(to_bt(impulse));
  b->applyTorqueImpulse(to_bt(torque));
  b->applyCentralForce(to_bt(force));
}

std::vector<Node*> RigidBody3D::get_colliding_bodies() const {
  std::vector<Node*> out;
  for (const auto& c : _contacts)
    if (Node* n = c.get()) out.push_back(n);
  return out;
}

// Moves the node and its Bullet body together. The flag keeps _transform_changed from treating the
// move as a teleport, and the velocities are left alone.
void RigidBody3D::_place(const Transform3D& transform) {
  _syncing_from_physics = true;
  set_global_transform(transform);
  _syncing_from_physics = false;
  if (btRigidBody* b = _rigid()) {
    // Scale is stripped because a Bullet transform is rigid; the node itself keeps it.
    btTransform t = to_bt(rigid_part(get_global_transform()));
    b->setWorldTransform(t);
    // Bullet interpolates from this second transform, so leaving it behind would blend the body
    // from its old place.
    b->setInterpolationWorldTransform(t);
    if (_in_bullet_world && _world) {
      // Refreshes the broadphase box now, so queries made before the next step find the body at
      // its new place.
      _world->bullet_world().updateSingleAabb(b);
      _world->_moved(this);
    }
  }
}

// --- PhysicsDirectBodyState3D ----------------------------------------------------------------

Transform3D PhysicsDirectBodyState3D::get_transform() const { return _body.get_global_transform(); }
// Goes through _place rather than set_global_transform, so a change made here does not count as a
// teleport.
void PhysicsDirectBodyState3D::set_transform(const Transform3D& transform) { _body._place(transform); }
Vector3 PhysicsDirectBodyState3D::get_linear_velocity() const { return _body.get_linear_velocity(); }
void PhysicsDirectBodyState3D::set_linear_velocity(Vector3 v) { _body.set_linear_velocity(v); }
Vector3 PhysicsDirectBodyState3D::get_angular_velocity() const { return _body.get_angular_velocity(); }
void PhysicsDirectBodyState3D::set_angular_velocity(Vector3 v) { _body.set_angular_velocity(v); }
bool PhysicsDirectBodyState3D::is_sleeping() const { return _body.is_sleeping(); }
void PhysicsDirectBodyState3D::set_sleep_state(bool sleeping) { _body.set_sleeping(sleeping); }
// World gravity times the body's gravity_scale, with nothing else added; zero when the body is in
// no world.
Vector3 PhysicsDirectBodyState3D::get_total_gravity() const {
  return _body._world ? _body._world->get_gravity() * _body.gravity_scale : Vector3(0.0f);
}
void PhysicsDirectBodyState3D::apply_central_impulse(Vector3 impulse) { _body.apply_central_impulse(impulse); }
void PhysicsDirectBodyState3D::apply_impulse(Vector3 impulse, Vector3 position) { _body.apply_impulse(impulse, position); }
void PhysicsDirectBodyState3D::apply_central_force(Vector3 force) { _body.apply_central_force(force); }

}  // namespace qv
