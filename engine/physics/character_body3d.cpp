#include "engine/physics/character_body3d.h"

#include <btBulletDynamicsCommon.h>

#include "engine/core/scene_tree.h"
#include "engine/physics/bullet_convert.h"
#include "engine/physics/physics_world.h"

namespace qv {

QV_REGISTER_CLASS(CharacterBody3D) {
  c.property("velocity", &CharacterBody3D::velocity);
  c.property("up_direction", &CharacterBody3D::up_direction);
  c.property("floor_max_angle", &CharacterBody3D::floor_max_angle);
  c.property("floor_snap_length", &CharacterBody3D::floor_snap_length);
  c.property("max_step_height", &CharacterBody3D::max_step_height);
  c.property("max_slides", &CharacterBody3D::max_slides);
  c.property("safe_margin", &CharacterBody3D::safe_margin);
}

namespace {

// The nearest surface the sweep runs into; surfaces the motion leaves or slides along are
// ignored, so a body resting on a floor can walk off it.
struct SlideSweep : btCollisionWorld::ClosestConvexResultCallback {
  const CollisionObject3D* self;
  btVector3 direction;
  btVector3 up{0, 1, 0};
  btScalar floor_dot = -2;  ///< With a floor probe: the least normal . up that counts.
  SlideSweep(const btVector3& from, const btVector3& to, const CollisionObject3D* s)
      : ClosestConvexResultCallback(from, to), self(s), direction((to - from).normalized()) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    CollisionObject3D* o = PhysicsWorld::object_of(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    if (!o || o == self || o->get_physics_mode() == CollisionObject3D::Mode::AREA) return false;
    return PhysicsWorld::bodies_collide(*self, *o);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normal_in_world) override {
    btVector3 n = normal_in_world ? result.m_hitNormalLocal
                                  : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
    if (n.dot(direction) > btScalar(-1e-4)) return m_closestHitFraction;
    if (n.normalized().dot(up) < floor_dot) return m_closestHitFraction;
    return ClosestConvexResultCallback::addSingleResult(result, normal_in_world);
  }
};

struct Penetrations : btCollisionWorld::ContactResultCallback {
  const CollisionObject3D* self;
  const btCollisionObject* self_bt;
  btVector3 push{0, 0, 0};
  btScalar deepest = 0;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    CollisionObject3D* o = PhysicsWorld::object_of(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    // Rigid bodies are pushed out of the character by the solver; only fixed geometry pushes back.
    if (!o || o == self || o->get_physics_mode() == CollisionObject3D::Mode::AREA ||
        o->get_physics_mode() == CollisionObject3D::Mode::RIGID)
      return false;
    return PhysicsWorld::bodies_collide(*self, *o);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    btScalar depth = cp.getDistance();
    if (depth >= deepest) return 0;
    deepest = depth;
    // The normal points from the second object to the first.
    btVector3 n = w0->getCollisionObject() == self_bt ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
    push = n * -depth;
    return 0;
  }
};

}  // namespace

CharacterBody3D::Hit CharacterBody3D::_sweep(const Transform3D& from, Vector3 motion, bool floors_only) const {
  Hit hit;
  if (glm::length(motion) < 1e-7f || !_world) return hit;
  const btConvexShape* shape = nullptr;
  Transform3D local;
  for (const BuiltPart& p : _built_parts) {
    if (p.shape->isConvex()) {
      shape = static_cast<const btConvexShape*>(p.shape);
      local = rigid_part(p.local);
      break;
    }
  }
  if (!shape) return hit;
  btTransform a = to_bt(from * local);
  btTransform b = a;
  b.setOrigin(a.getOrigin() + to_bt(motion));
  SlideSweep cb(a.getOrigin(), b.getOrigin(), this);
  if (floors_only) {
    cb.up = to_bt(glm::normalize(up_direction));
    cb.floor_dot = std::cos(floor_max_angle) - 1e-4f;
  }
  _world->bullet_world().convexSweepTest(shape, a, b, cb);
  if (!cb.hasHit()) return hit;
  hit.hit = true;
  hit.fraction = float(cb.m_closestHitFraction);
  hit.normal = glm::normalize(from_bt(cb.m_hitNormalWorld));
  hit.position = from_bt(cb.m_hitPointWorld);
  hit.collider = PhysicsWorld::object_of(cb.m_hitCollisionObject);
  return hit;
}

void CharacterBody3D::_depenetrate() {
  if (!_bt || !_in_bullet_world) return;
  for (int i = 0; i < 4; ++i) {
    Penetrations cb;
    cb.self = this;
    cb.self_bt = _bt.get();
    _world->bullet_world().contactTest(_bt.get(), cb);
    if (cb.deepest > btScalar(-safe_margin)) return;
    Transform3D t = rigid_part(get_global_transform());
    t.origin += from_bt(cb.push) + from_bt(cb.push.normalized()) * safe_margin;
    _set_body_transform(t);
  }
}

CharacterBody3D::Surface CharacterBody3D::_classify(Vector3 normal) const {
  Vector3 up = glm::normalize(up_direction);
  float limit = std::cos(floor_max_angle) - 1e-4f;
  if (glm::dot(normal, up) >= limit) return Surface::FLOOR;
  if (glm::dot(normal, -up) >= limit) return Surface::CEILING;
  return Surface::WALL;
}

void CharacterBody3D::_record(const Hit& hit, Surface surface) {
  ++_slide_count;
  _last_collider = hit.collider;
  _last_position = hit.position;
  _last_normal = hit.normal;
  switch (surface) {
    case Surface::FLOOR:
      _on_floor = true;
      _floor_normal = hit.normal;
      break;
    case Surface::WALL:
      _on_wall = true;
      _wall_normal = hit.normal;
      break;
    case Surface::CEILING:
      _on_ceiling = true;
      break;
  }
}

void CharacterBody3D::_set_body_transform(const Transform3D& xform) {
  Transform3D t = xform;
  t.basis = basis_scaled(t.basis, get_global_transform().get_scale());
  set_global_transform(t);  // teleports the kinematic object, so it carries no velocity
}

bool CharacterBody3D::_try_step(Transform3D& xform, Vector3 motion) {
  Vector3 up = glm::normalize(up_direction);
  Vector3 horizontal = motion - up * glm::dot(motion, up);
  if (glm::length(horizontal) < 1e-5f) return false;
  Hit rise = _sweep(xform, up * max_step_height);
  float lift = rise.hit ? std::max(max_step_height * rise.fraction - safe_margin, 0.0f) : max_step_height;
  if (lift <= safe_margin) return false;
  Transform3D raised = xform;
  raised.origin += up * lift;
  Hit ahead = _sweep(raised, horizontal);
  float along = ahead.hit ? std::max(ahead.fraction - safe_margin / glm::length(horizontal), 0.0f) : 1.0f;
  if (along <= 1e-4f) return false;
  raised.origin += horizontal * along;
  Hit down = _sweep(raised, -up * (lift + safe_margin * 2.0f), true);
  if (!down.hit || _classify(down.normal) != Surface::FLOOR) return false;
  raised.origin += -up * std::max((lift + safe_margin * 2.0f) * down.fraction - safe_margin, 0.0f);
  xform = raised;
  _record(down, Surface::FLOOR);
  return true;
}

void CharacterBody3D::_snap_to_floor(Transform3D& xform, Vector3 moved) {
  Vector3 up = glm::normalize(up_direction);
  float length = std::max(floor_snap_length, safe_margin * 4.0f);
  // A body that kept to the plane of its last floor (flat ground, a slope walked up or across)
  // has that floor right below it: a probe as short as the floor touch finds it for less than
  // a full snap costs, and the full snap runs only when the probe finds nothing.
  float along_up = glm::dot(_floor_normal, up);
  float probe = along_up > 0.0f ? std::max(glm::dot(moved, _floor_normal), 0.0f) / along_up + safe_margin * 4.0f : length;
  float swept = length;
  Hit down;
  if (probe < length) {
    swept = probe;
    down = _sweep(xform, -up * probe, true);
  }
  if (!down.hit) {
    swept = length;
    down = _sweep(xform, -up * length, true);
  }
  if (!down.hit || _classify(down.normal) != Surface::FLOOR) return;
  xform.origin += -up * std::max(swept * down.fraction - safe_margin, 0.0f);
  _on_floor = true;
  _floor_normal = down.normal;
}

CharacterBody3D::SlideInputs CharacterBody3D::_slide_inputs(double step) const {
  return {get_global_transform(), velocity,        up_direction, floor_max_angle, floor_snap_length,
          max_step_height,        safe_margin,     max_slides,   _on_floor,       step};
}

void CharacterBody3D::_keep_if_at_rest(const SlideInputs& before, bool met) {
  _rest.valid = false;
  if (!_bt || !_in_bullet_world || !(_slide_inputs(before.step) == before)) return;
  // Placing the body wakes rigid bodies below it, which a skipped slide would not do.
  for (const CollisionObject3D* o : _world->get_objects())
    if (PhysicsWorld::is_rigid_class(o) && is_ancestor_of(o)) return;
  // The queries of a slide at rest: the overlap test of the body, the floor snap and touch.
  btVector3 lo, hi;
  _bt->getCollisionShape()->getAabb(_bt->getWorldTransform(), lo, hi);
  const float reach = std::max(floor_snap_length, safe_margin * 4.0f) + 0.25f;
  _rest.watch = _world->watch_region(from_bt(lo) - Vector3(reach), from_bt(hi) + Vector3(reach), this);
  _rest.inputs = before;
  _rest.met = met;
  _rest.valid = true;
}

bool CharacterBody3D::move_and_slide() {
  SceneTree* tree = get_tree();
  if (!tree || !_world) return false;
  _world->sync();
  const SlideInputs inputs = _slide_inputs(tree->get_physics_step());
  if (_rest.valid && _rest.inputs == inputs && _world->region_unchanged(_rest.watch, this)) return _rest.met;
  float dt = float(tree->get_physics_step());
  Vector3 up = glm::normalize(up_direction);
  bool was_on_floor = _on_floor;
  _on_floor = _on_wall = _on_ceiling = false;
  _slide_count = 0;
  _last_collider = WeakRef<Node>();

  _depenetrate();
  Transform3D xform = rigid_part(get_global_transform());
  Vector3 start = xform.origin;
  Vector3 motion = velocity * dt;
  _last_motion = motion;

  for (int i = 0; i < max_slides && glm::length(motion) > 1e-6f; ++i) {
    Hit hit = _sweep(xform, motion);
    if (!hit.hit) {
      xform.origin += motion;
      break;
    }
    float length = glm::length(motion);
    float travel = std::max(hit.fraction - safe_margin / length, 0.0f);
    xform.origin += motion * travel;
    Vector3 rest = motion * (1.0f - travel);
    Surface surface = _classify(hit.normal);
    if (surface == Surface::WALL && max_step_height > 0.0f && (was_on_floor || _on_floor) &&
        _try_step(xform, rest)) {
      break;  // the step used up the rest of the motion
    }
    _record(hit, surface);
    if (surface == Surface::FLOOR) {
      // Keep the horizontal travel and follow the slope with it; a floor never makes the body
      // slide down by itself.
      Vector3 flat = rest - up * glm::dot(rest, up);
      float ndu = glm::dot(hit.normal, up);
      motion = flat - up * (glm::dot(flat, hit.normal) / ndu);
      if (glm::dot(velocity, up) < 0.0f) velocity -= up * glm::dot(velocity, up);
    } else {
      // On the floor a wall only blocks sideways: sliding along it never lifts the body.
      Vector3 n = hit.normal;
      bool grounded = was_on_floor || _on_floor;
      if (surface == Surface::WALL && grounded) {
        Vector3 flat = n - up * glm::dot(n, up);
        if (glm::length(flat) > 1e-5f) n = glm::normalize(flat);
      }
      // Sliding along a slanted wall or ceiling never adds upward motion.
      auto slide = [&up, &n](Vector3 v) {
        float rise_before = std::max(glm::dot(v, up), 0.0f);
        float into = glm::dot(v, n);
        if (into < 0.0f) v -= n * into;
        float rise = glm::dot(v, up);
        if (rise > rise_before) v -= up * (rise - rise_before);
        return v;
      };
      motion = slide(rest);
      velocity = slide(velocity);
    }
  }

  // Rising slower than this is not leaving the floor (rounding in slides along walls).
  bool rising = glm::dot(velocity, up) > 1e-3f;
  if (!_on_floor && was_on_floor && !rising) _snap_to_floor(xform, xform.origin - start);
  if (!_on_floor && !rising) {
    // Resting exactly on a floor with no motion still counts as standing on it.
    Hit touch = _sweep(xform, -up * (safe_margin * 4.0f), true);
    if (touch.hit && _classify(touch.normal) == Surface::FLOOR) {
      _on_floor = true;
      _floor_normal = touch.normal;
    }
  }
  _set_body_transform(xform);
  _real_velocity = (xform.origin - start) / dt;
  _keep_if_at_rest(inputs, _slide_count > 0);
  return _slide_count > 0;
}

}  // namespace qv
