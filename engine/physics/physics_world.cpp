#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <btBulletDynamicsCommon.h>

#include "engine/core/log.h"
#include "engine/core/project_settings.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/area3d.h"
#include "engine/physics/bullet_convert.h"
#include "engine/physics/collision_shape3d.h"
#include "engine/physics/physics_body3d.h"

namespace qv {

namespace {

CollisionObject3D* object_of_proxy(const btBroadphaseProxy* proxy) {
  return PhysicsWorld::object_of(static_cast<const btCollisionObject*>(proxy->m_clientObject));
}

// Broadphase pairs. Between bodies: for the solver, only where a rigid body takes part (static,
// animatable and character bodies never push each other, and only rigid bodies report contacts)
// and when either one's mask has the other's layer. With a trigger volume: the candidates of its
// overlap query, when the volume's mask has the other's layer (or the other volume's mask has
// the volume's); they never reach the narrow phase of the step. A change of layers re-enters
// the object, which pairs it anew.
struct LayerPairFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
    CollisionObject3D* oa = object_of_proxy(a);
    CollisionObject3D* ob = object_of_proxy(b);
    if (!oa || !ob) return false;
    bool area_a = oa->get_physics_mode() == CollisionObject3D::Mode::AREA;
    bool area_b = ob->get_physics_mode() == CollisionObject3D::Mode::AREA;
    if (area_a || area_b)
      return (area_a && (oa->get_collision_mask() & ob->get_collision_layer())) ||
             (area_b && (ob->get_collision_mask() & oa->get_collision_layer()));
    if (!PhysicsWorld::is_rigid_class(oa) && !PhysicsWorld::is_rigid_class(ob)) return false;
    return PhysicsWorld::bodies_collide(*oa, *ob);
  }
};

// Only pairs of bodies have contacts in the step; pairs with a volume serve its own query.
struct BodyPairDispatcher : btCollisionDispatcher {
  using btCollisionDispatcher::btCollisionDispatcher;
  bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
    return a->hasContactResponse() && b->hasContactResponse() && btCollisionDispatcher::needsCollision(a, b);
  }
};

// Bullet's internal-edge adjustment changes a contact only within its edge distance of one of
// the triangle's edges. This test reaches a little further than that one, and spares contacts
// well inside a triangle (most of a ball's) the adjustment's lookup and edge tests.
bool may_touch_an_edge(const btManifoldPoint& cp, const btCollisionObjectWrapper* triangle_side) {
  const btCollisionShape* mesh = triangle_side->getCollisionObject()->getCollisionShape();
  if (mesh->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE) return true;  // the adjustment decides
  const btTriangleInfoMap* edges = static_cast<const btBvhTriangleMeshShape*>(mesh)->getTriangleInfoMap();
  if (!edges) return false;  // nothing to adjust by
  const auto* triangle = static_cast<const btTriangleShape*>(triangle_side->getCollisionShape());
  const btScalar reach = edges->m_edgeDistanceThreshold * btScalar(1.01) + btScalar(1e-3);
  const btVector3& p = cp.m_localPointB;
  for (int i = 0; i < 3; ++i) {
    const btVector3& from = triangle->m_vertices1[i];
    const btVector3 along = triangle->m_vertices1[(i + 1) % 3] - from;
    const btScalar length2 = along.length2();
    const btScalar t = length2 > 0 ? btClamped((p - from).dot(along) / length2, btScalar(0), btScalar(1)) : btScalar(0);
    if ((p - (from + along * t)).length2() < reach * reach) return true;
  }
  return false;
}

// Surface combination: the smaller friction, the summed bounce (capped at 1); contacts on
// triangle meshes use the mesh's edge information so that rolling across edges stays smooth.
bool combine_contact(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int /*part0*/, int /*index0*/,
                     const btCollisionObjectWrapper* w1, int part1, int index1) {
  const btCollisionObject* a = w0->getCollisionObject();
  const btCollisionObject* b = w1->getCollisionObject();
  cp.m_combinedFriction = std::min(a->getFriction(), b->getFriction());
  cp.m_combinedRestitution = std::min(a->getRestitution() + b->getRestitution(), btScalar(1.0));
  // Convex-versus-mesh manifolds keep the mesh second, which is the side the adjustment expects.
  if (w1->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE && may_touch_an_edge(cp, w1))
    btAdjustInternalEdgeContacts(cp, w1, w0, part1, index1, BT_TRIANGLE_CONVEX_DOUBLE_SIDED | BT_TRIANGLE_CONCAVE_DOUBLE_SIDED);
  return true;
}

bool passes_filter(const CollisionObject3D* o, const QueryFilter& f) {
  if (!o) return false;
  if (!(f.collision_mask & o->get_collision_layer())) return false;
  bool area = o->get_physics_mode() == CollisionObject3D::Mode::AREA;
  if (area && (!f.collide_with_areas || !static_cast<const Area3D*>(o)->is_monitorable())) return false;
  if (!area && !f.collide_with_bodies) return false;
  return std::find(f.exclude.begin(), f.exclude.end(), static_cast<const Node*>(o)) == f.exclude.end();
}

void sort_by_id(std::vector<CollisionObject3D*>& v) {
  std::sort(v.begin(), v.end(), [](const CollisionObject3D* a, const CollisionObject3D* b) {
    return a->get_instance_id() < b->get_instance_id();
  });
}

struct FoundObjects : btCollisionWorld::ContactResultCallback {
  std::vector<CollisionObject3D*> found;
  const btCollisionObject* self = nullptr;
  const QueryFilter* filter = nullptr;

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* bt = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return bt != self && passes_filter(PhysicsWorld::object_of(bt), *filter);
  }
  btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper* w1, int, int) override {
    const btCollisionObject* other = w0->getCollisionObject() == self ? w1->getCollisionObject() : w0->getCollisionObject();
    CollisionObject3D* o = PhysicsWorld::object_of(other);
    if (o && std::find(found.begin(), found.end(), o) == found.end()) found.push_back(o);
    return 0;
  }
};

// Bullet's damping multiplies velocity by (1 - d)^dt; this gives the usual 1 - damp * dt per step.
// Every body asks at every step and the inputs rarely change: the last two answers are kept.
btScalar bullet_damping(float damp, float step) {
  struct Known {
    float damp = -1.0f;
    float step = -1.0f;
    btScalar value = 0;
  };
  thread_local Known known[2];
  thread_local int next = 0;
  for (const Known& k : known)
    if (k.damp == damp && k.step == step) return k.value;
  btScalar value = 0;
  if (damp > 0.0f && step > 0.0f) {
    float per_step = 1.0f - damp * step;
    value = per_step <= 0.0f ? btScalar(1) : btScalar(1.0 - std::pow(double(per_step), 1.0 / double(step)));
  }
  known[next] = {damp, step, value};
  next ^= 1;
  return value;
}

}  // namespace

// Keeps each trigger volume's broadphase pairs as the broadphase makes and drops them.
struct PhysicsWorld::AreaPairs : btOverlappingPairCallback {
  btBroadphasePair* addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) override {
    note(a, b, true);
    note(b, a, true);
    return nullptr;
  }
  void* removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b, btDispatcher*) override {
    note(a, b, false);
    note(b, a, false);
    return nullptr;
  }
  // The pair cache removes such pairs one by one, through removeOverlappingPair.
  void removeOverlappingPairsContainingProxy(btBroadphaseProxy*, btDispatcher*) override {}

  static void note(const btBroadphaseProxy* self, const btBroadphaseProxy* other, bool made) {
    CollisionObject3D* object = object_of_proxy(self);
    Area3D* area = object ? object->_as_area : nullptr;  // null while the volume is being destroyed
    if (!area) return;
    auto* bt = static_cast<btCollisionObject*>(other->m_clientObject);
    if (made) {
      area->_pairs.push_back(bt);
    } else if (auto it = std::find(area->_pairs.begin(), area->_pairs.end(), bt); it != area->_pairs.end()) {
      *it = area->_pairs.back();
      area->_pairs.pop_back();
    }
  }
};

namespace {

/// Pools sized for a level's few hundred contact pairs; Bullet allocates past them when a world
/// needs more. The default 4096 of each is 4 MB, all written when the pools are set up.
btDefaultCollisionConstructionInfo pool_sizes() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 512;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 512;
  return info;
}

}  // namespace

struct PhysicsWorld::Impl {
  btDefaultCollisionConfiguration configuration{pool_sizes()};
  BodyPairDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  LayerPairFilter pair_filter;
  AreaPairs area_pairs;
  std::unique_ptr<btDiscreteDynamicsWorld> world;
  float default_linear_damp = 0.1f;
  float default_angular_damp = 0.1f;
};

PhysicsWorld::PhysicsWorld(SceneTree& tree) : _tree(tree), _impl(std::make_unique<Impl>()) {
  // Bullet keeps these two process-wide; every world sets the same values.
  gContactAddedCallback = &combine_contact;
  gDeactivationTime = btScalar(0.5);
  _impl->world = std::make_unique<btDiscreteDynamicsWorld>(&_impl->dispatcher, &_impl->broadphase, &_impl->solver,
                                                           &_impl->configuration);
  _world = _impl->world.get();
  _world->getPairCache()->setOverlapFilterCallback(&_impl->pair_filter);
  _world->getPairCache()->setInternalGhostPairCallback(&_impl->area_pairs);
  // Only awake bodies move in a step; every other move goes through _teleport, which updates
  // the object's bounds itself.
  _world->setForceUpdateAllAabbs(false);
  const ProjectSettings& project = tree.project();
  Vector3 direction = glm::length(project.gravity_vector) > 0.0f ? glm::normalize(project.gravity_vector) : Vector3(0, -1, 0);
  _gravity = direction * project.gravity;
  _world->setGravity(to_bt(_gravity));
  _impl->default_linear_damp = project.default_linear_damp;
  _impl->default_angular_damp = project.default_angular_damp;
}

PhysicsWorld::~PhysicsWorld() {
  for (CollisionObject3D* o : _objects) {
    _remove_from_bullet(o);
    o->_bt.reset();
    o->_world = nullptr;
  }
  _objects.clear();
}

CollisionObject3D* PhysicsWorld::object_of(const btCollisionObject* bt) {
  return bt ? static_cast<CollisionObject3D*>(bt->getUserPointer()) : nullptr;
}

bool PhysicsWorld::bodies_collide(const CollisionObject3D& a, const CollisionObject3D& b) {
  return (a.get_collision_mask() & b.get_collision_layer()) || (b.get_collision_mask() & a.get_collision_layer());
}

int64_t PhysicsWorld::current_event_frame() const {
  return _delivering_frame >= 0 ? _delivering_frame : _tree.get_physics_frames();
}

// --- Objects ---------------------------------------------------------------------------------

void PhysicsWorld::add_object(CollisionObject3D* object) {
  if (object->_world == this) return;
  object->_world = this;
  object->_registration = ++_next_registration;
  object->_dirty = true;
  _objects.push_back(object);
  if (object->_as_rigid) _rigid_objects.push_back(object);
  if (object->_as_area) _area_objects.push_back(object);
  _any_dirty = true;
}

RigidBody3D* PhysicsWorld::_rigid_of(CollisionObject3D* o) { return o ? o->_as_rigid : nullptr; }
bool PhysicsWorld::is_rigid_class(const CollisionObject3D* o) { return o && o->_as_rigid; }
Area3D* PhysicsWorld::_area_of(CollisionObject3D* o) { return o ? o->_as_area : nullptr; }

void PhysicsWorld::remove_object(CollisionObject3D* object, bool emit) {
  if (object->_world != this) return;
  if (auto* rigid = _rigid_of(object); rigid && object->_bt) {
    // Keep the motion for a later return to the tree (a reparent).
    rigid->_pending_linear = rigid->get_linear_velocity();
    rigid->_pending_angular = rigid->get_angular_velocity();
  }
  _remove_from_bullet(object);
  object->_bt.reset();
  object->_bt_compound.reset();
  object->_bt_hold.clear();
  object->_built_parts.clear();
  object->_world = nullptr;
  std::erase(_objects, object);
  std::erase(_rigid_objects, object);  // by address: a body being destroyed no longer tells its kind
  std::erase(_area_objects, object);
  std::erase_if(_sleep_changes, [object](const WeakRef<RigidBody3D>& r) { return r.get() == object; });

  // Volumes and contact monitors let it go now; no handler runs while the tree is changing.
  for (CollisionObject3D* other : _objects) {
    if (auto* area = _area_of(other)) {
      if (emit) {
        area->_remove_object(object);
      } else {
        uint64_t id = object->get_instance_id();
        auto same = [id](const auto& e) { return e.id == id; };
        std::erase_if(area->_bodies, same);
        std::erase_if(area->_areas, same);
        std::erase_if(area->_detected, same);
      }
    } else if (auto* rigid = _rigid_of(other)) {
      std::erase(rigid->_contacts_detected, object);
      std::erase_if(rigid->_contacts, [object](const WeakRef<Node>& r) { return r.get() == object; });
    }
  }
}

void PhysicsWorld::_queue_exit(Area3D* area, CollisionObject3D* object) {
  _exits_due.push_back({WeakRef<Area3D>(area), WeakRef<CollisionObject3D>(object)});
}

void PhysicsWorld::nodes_left_tree() {
  // Handlers may remove more nodes, which queues (and delivers) further exits.
  while (!_exits_due.empty()) {
    std::vector<DueExit> due = std::move(_exits_due);
    _exits_due.clear();
    for (const DueExit& d : due) {
      Area3D* area = d.area.get();
      CollisionObject3D* object = d.object.get();
      if (area && object && !area->is_being_freed()) area->_emit_exited(object, current_event_frame());
    }
  }
}

void PhysicsWorld::_remove_from_bullet(CollisionObject3D* o) {
  if (!o->_bt || !o->_in_bullet_world) return;
  ++_layout_version;
  if (auto* body = btRigidBody::upcast(o->_bt.get())) _world->removeRigidBody(body);
  else _world->removeCollisionObject(o->_bt.get());
  o->_in_bullet_world = false;
}

void PhysicsWorld::_add_to_bullet(CollisionObject3D* o) {
  if (!o->_bt || o->_in_bullet_world || !o->_bt->getCollisionShape()) return;
  ++_layout_version;
  // Group and mask are not used: the pair filter reads the nodes' layers.
  if (auto* body = btRigidBody::upcast(o->_bt.get())) _world->addRigidBody(body, 1, -1);
  else _world->addCollisionObject(o->_bt.get(), 1, -1);
  o->_in_bullet_world = true;
}

bool PhysicsWorld::_shape_locals_changed(CollisionObject3D* o) const {
  Transform3D inv = rigid_part(o->get_global_transform()).affine_inverse();
  std::vector<CollisionShape3D*> shapes = o->get_active_shapes();
  size_t k = 0;
  for (CollisionShape3D* s : shapes) {
    if (!s->is_usable()) continue;
    if (k >= o->_shape_locals.size()) return true;
    Transform3D local = inv * s->get_global_transform();
    const Transform3D& old = o->_shape_locals[k++];
    for (int c = 0; c < 3; ++c)
      if (glm::length(local.basis[c] - old.basis[c]) > 1e-5f) return true;
    if (glm::length(local.origin - old.origin) > 1e-5f) return true;
  }
  return k != o->_shape_locals.size();
}

void PhysicsWorld::sync() {
  // Shape resources may change their settings while in use; their version tells.
  if (uint64_t changes = Shape3D::get_changes_in_process(); changes != _shape_changes_seen) {
    _shape_changes_seen = changes;
    for (CollisionObject3D* o : _objects) {
      if (o->_dirty) continue;
      for (CollisionShape3D* s : o->_shapes) {
        const auto& shape = s->get_shape();
        if (!s->is_disabled() && shape && (s->_built_from != shape.get() || s->_built_version != shape->get_version())) {
          o->_dirty = true;
          _any_dirty = true;
          break;
        }
      }
    }
  }
  if (!_any_dirty) return;
  _any_dirty = false;
  for (CollisionObject3D* o : _objects) {
    if (o->_shapes_moved) {
      o->_shapes_moved = false;
      if (!o->_dirty && _shape_locals_changed(o)) o->_dirty = true;
    }
    if (o->_dirty) {
      _rebuild(o);
    } else if (o->_filter_dirty) {
      // Pairs already made under the old layers are dropped by leaving and re-entering.
      o->_filter_dirty = false;
      _remove_from_bullet(o);
      _add_to_bullet(o);
    }
  }
}

void PhysicsWorld::_rebuild(CollisionObject3D* o) {
  ++_layout_version;
  o->_dirty = false;
  o->_filter_dirty = false;
  o->_shapes_moved = false;
  _remove_from_bullet(o);

  Transform3D body = rigid_part(o->get_global_transform());
  Transform3D inv = body.affine_inverse();
  std::vector<std::shared_ptr<void>> hold;
  std::vector<CollisionObject3D::BuiltPart> parts;
  std::vector<Transform3D> locals;
  for (CollisionShape3D* s : o->get_active_shapes()) {
    const BulletShape* built = s->_bullet_shape();
    if (!built) continue;
    Transform3D local = inv * s->get_global_transform();
    Vector3 scale = local.get_scale();
    built->shape->setLocalScaling(to_bt(scale));
    hold.push_back(built->shape);
    if (built->storage) hold.push_back(built->storage);
    parts.push_back({built->shape.get(), local});
    locals.push_back(local);
  }
  o->_shape_locals = locals;

  btCollisionShape* shape = nullptr;
  std::shared_ptr<btCollisionShape> compound;
  auto is_identity = [](const Transform3D& t) {
    Transform3D r = rigid_part(t);
    return glm::length(r.origin) < 1e-6f && glm::length(r.basis[0] - Vector3(1, 0, 0)) < 1e-6f &&
           glm::length(r.basis[1] - Vector3(0, 1, 0)) < 1e-6f && glm::length(r.basis[2] - Vector3(0, 0, 1)) < 1e-6f;
  };
  if (parts.size() == 1 && is_identity(parts[0].local)) {
    shape = parts[0].shape;
  } else if (!parts.empty()) {
    auto c = std::make_shared<btCompoundShape>(true, int(parts.size()));
    for (const auto& p : parts) c->addChildShape(to_bt(rigid_part(p.local)), p.shape);
    compound = c;
    shape = c.get();
  }
  o->_bt_hold = std::move(hold);
  o->_built_parts = std::move(parts);
  o->_bt_compound = compound;

  if (!o->_bt) {
    if (o->get_physics_mode() == CollisionObject3D::Mode::AREA) {
      o->_bt = std::make_unique<btCollisionObject>();
    } else {
      btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, nullptr);
      auto body_bt = std::make_unique<btRigidBody>(info);
      if (auto* rigid = _rigid_of(o)) {
        body_bt->setLinearVelocity(to_bt(rigid->_pending_linear));
        body_bt->setAngularVelocity(to_bt(rigid->_pending_angular));
      }
      o->_bt = std::move(body_bt);
    }
    o->_bt->setUserPointer(o);
  }
  btCollisionObject* bt = o->_bt.get();
  bt->setCollisionShape(shape);
  btTransform t = to_bt(body);
  bt->setWorldTransform(t);
  bt->setInterpolationWorldTransform(t);
  if (!shape) return;  // no usable shape: outside the simulation until one appears

  CollisionObject3D::Mode mode = o->get_physics_mode();
  int flags = bt->getCollisionFlags() &
              ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                btCollisionObject::CF_NO_CONTACT_RESPONSE);
  flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
  if (auto* body_bt = btRigidBody::upcast(bt)) {
    auto* rigid = _rigid_of(o);
    if (mode == CollisionObject3D::Mode::RIGID && rigid) {
      btVector3 inertia(0, 0, 0);
      float mass = std::max(rigid->mass, 0.001f);
      if (shape->isConcave()) inertia = btVector3(mass, mass, mass);
      else shape->calculateLocalInertia(mass, inertia);
      body_bt->setMassProps(mass, inertia);
      body_bt->setFlags(body_bt->getFlags() | BT_DISABLE_WORLD_GRAVITY);
      body_bt->setSleepingThresholds(0.1f, 0.14f);
      body_bt->updateInertiaTensor();
      if (body_bt->getActivationState() == DISABLE_DEACTIVATION && rigid->can_sleep)
        body_bt->forceActivationState(ACTIVE_TAG);
      if (rigid->_sleep_flag) body_bt->forceActivationState(ISLAND_SLEEPING);
    } else {
      body_bt->setMassProps(0, btVector3(0, 0, 0));
      body_bt->setLinearVelocity(btVector3(0, 0, 0));
      body_bt->setAngularVelocity(btVector3(0, 0, 0));
      body_bt->updateInertiaTensor();
      if (mode == CollisionObject3D::Mode::KINEMATIC) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        body_bt->forceActivationState(DISABLE_DEACTIVATION);
      } else {
        flags |= btCollisionObject::CF_STATIC_OBJECT;
        body_bt->forceActivationState(ACTIVE_TAG);
      }
    }
    if (auto* pb = dynamic_cast<PhysicsBody3D*>(o)) {
      body_bt->setFriction(pb->get_effective_friction());
      body_bt->setRestitution(pb->get_effective_bounce());
    }
  } else {
    flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  }
  bt->setCollisionFlags(flags);
  // The solver sees only touching contacts: speculative ones at the edges of neighbouring
  // triangles make rolling balls hop on triangle-mesh floors.
  bt->setContactProcessingThreshold(0);
  _add_to_bullet(o);
  // A volume never moves in a step (its moves are teleports, which place its bounds), so the
  // step leaves its bounds alone: only active objects get theirs updated there.
  if (!btRigidBody::upcast(bt)) bt->forceActivationState(ISLAND_SLEEPING);
}

void PhysicsWorld::_teleport(CollisionObject3D* o) {
  if (!o->_bt || !o->_in_bullet_world) {
    _any_dirty = true;
    o->_dirty = o->_dirty || !o->_bt;
    return;
  }
  btTransform t = to_bt(rigid_part(o->get_global_transform()));
  btCollisionObject* bt = o->_bt.get();
  bt->setWorldTransform(t);
  _moved(o);
  bool carries_velocity = false;
  if (AnimatableBody3D* anim = o->_as_animatable) carries_velocity = anim->sync_to_physics;
  if (auto* rigid = _rigid_of(o)) {
    if (rigid->get_physics_mode() == CollisionObject3D::Mode::KINEMATIC) carries_velocity = true;
    else if (rigid->get_physics_mode() == CollisionObject3D::Mode::RIGID) bt->activate(true);
  }
  // A kinematic move between steps becomes its velocity in the next step; anything else jumps.
  if (!carries_velocity) bt->setInterpolationWorldTransform(t);
  _world->updateSingleAabb(bt);
}

// --- The step --------------------------------------------------------------------------------

void PhysicsWorld::physics_step(double step_seconds) {
  float step = float(step_seconds);
  _pre_step(step);
  // Awake bodies move in the step, and their bounds follow at its start.
  for (CollisionObject3D* o : _rigid_objects)
    if (RigidBody3D* r = _rigid_of(o); r && r->_in_bullet_world && r->_bt->isActive() &&
                                        r->get_physics_mode() == CollisionObject3D::Mode::RIGID)
      _moved(r);
  _world->stepSimulation(btScalar(step), 0, btScalar(step));
  _post_step(step);
}

void PhysicsWorld::_pre_step(float step) {
  sync();
  std::vector<WeakRef<RigidBody3D>> rigids = std::move(_step_rigids);  // reuses the storage
  rigids.clear();
  for (CollisionObject3D* o : _rigid_objects)
    if (auto* r = _rigid_of(o)) rigids.emplace_back(r);

  for (auto& ref : rigids) {
    RigidBody3D* r = ref.get();
    if (r && r->_world == this && r->_in_bullet_world) r->_apply_pending_motion();
  }
  for (auto& ref : rigids) {
    RigidBody3D* r = ref.get();
    if (!r || r->_world != this || !r->_in_bullet_world) continue;
    if (r->get_physics_mode() != CollisionObject3D::Mode::RIGID || !r->_bt->isActive()) continue;
    PhysicsDirectBodyState3D state(*r, step);
    r->_integrate_forces(state);
  }
  sync();

  for (auto& ref : rigids) {
    RigidBody3D* r = ref.get();
    if (!r || r->_world != this || !r->_in_bullet_world) continue;
    btRigidBody* body = r->_rigid();
    body->setFriction(r->get_effective_friction());
    body->setRestitution(r->get_effective_bounce());
    if (r->get_physics_mode() != CollisionObject3D::Mode::RIGID) continue;
    if (r->custom_integrator) {
      body->setGravity(btVector3(0, 0, 0));
      body->setDamping(0, 0);
    } else {
      body->setGravity(to_bt(_gravity * r->gravity_scale));
      body->setDamping(bullet_damping(_impl->default_linear_damp + r->linear_damp, step),
                       bullet_damping(_impl->default_angular_damp + r->angular_damp, step));
    }
    int state = body->getActivationState();
    if (!r->can_sleep && state != DISABLE_DEACTIVATION) body->forceActivationState(DISABLE_DEACTIVATION);
    if (r->can_sleep && state == DISABLE_DEACTIVATION) body->forceActivationState(ACTIVE_TAG);
    if (r->continuous_cd) {
      btVector3 center;
      btScalar radius = 0;
      body->getCollisionShape()->getBoundingSphere(center, radius);
      body->setCcdMotionThreshold(radius * 0.5f);
      body->setCcdSweptSphereRadius(radius * 0.8f);
    } else {
      body->setCcdMotionThreshold(0);
    }
  }
  _step_rigids = std::move(rigids);
}

void PhysicsWorld::_post_step(float /*step*/) {
  // Simulated bodies write their place back to their nodes.
  for (CollisionObject3D* o : _rigid_objects) {
    auto* r = _rigid_of(o);
    if (!r || !r->_in_bullet_world) continue;
    if (r->get_physics_mode() == CollisionObject3D::Mode::RIGID) {
      Transform3D t = from_bt(r->_bt->getWorldTransform());
      Transform3D node = r->get_global_transform();
      // A resting body leaves its node (and whoever listens to its moves) alone. Origins first:
      // a moving body differs there, without orthonormalizing its node's basis.
      if (!(node.origin == t.origin && rigid_part(node) == t)) {
        _moved(r);
        t.basis = basis_scaled(t.basis, node.get_scale());
        r->_syncing_from_physics = true;
        r->set_global_transform(t);
        r->_syncing_from_physics = false;
      }
    }
    bool sleeping = r->is_sleeping();
    if (sleeping != r->_reported_sleeping) {
      r->_reported_sleeping = sleeping;
      _sleep_changes.emplace_back(r);
    }
  }
  // Nodes moved along with simulated bodies (child volumes) follow before the trigger update.
  sync();

  std::vector<WeakRef<RigidBody3D>> changes = std::move(_sleep_changes);
  _sleep_changes.clear();
  for (auto& ref : changes)
    if (RigidBody3D* r = ref.get()) r->sleeping_state_changed.emit();

  // Trigger update.
  for (CollisionObject3D* o : _area_objects) {
    if (auto* area = _area_of(o)) {
      if (area->is_monitoring()) {
        area->_set_detected(query_area(area));
      } else {
        area->_detected.clear();
        area->_detected_valid = false;
      }
    }
  }
  _update_contacts();
}

void PhysicsWorld::_update_contacts() {
  bool any_monitor = false;
  for (CollisionObject3D* o : _rigid_objects) {
    if (auto* r = _rigid_of(o)) {
      r->_contacts_detected.clear();
      any_monitor = any_monitor || r->contact_monitor;
    }
  }
  if (!any_monitor) return;  // only monitors list contacts
  btDispatcher* dispatcher = _world->getDispatcher();
  int count = dispatcher->getNumManifolds();
  for (int i = 0; i < count; ++i) {
    btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
    bool touching = false;
    for (int p = 0; p < m->getNumContacts() && !touching; ++p) touching = m->getContactPoint(p).getDistance() <= 0.001f;
    if (!touching) continue;
    CollisionObject3D* a = object_of(m->getBody0());
    CollisionObject3D* b = object_of(m->getBody1());
    if (!a || !b) continue;
    auto note = [](CollisionObject3D* self, CollisionObject3D* other) {
      auto* r = _rigid_of(self);
      if (!r || !r->contact_monitor) return;
      if (std::find(r->_contacts_detected.begin(), r->_contacts_detected.end(), other) == r->_contacts_detected.end())
        r->_contacts_detected.push_back(other);
    };
    note(a, b);
    note(b, a);
  }
  for (CollisionObject3D* o : _rigid_objects)
    if (auto* r = _rigid_of(o); r && r->contact_monitor) sort_by_id(r->_contacts_detected);
}

void PhysicsWorld::physics_events(int64_t physics_frame) {
  _delivering_frame = physics_frame;
  // Only volumes and rigid bodies have events to deliver: volumes first, then bodies, each in
  // the order they entered the tree.
  std::vector<WeakRef<CollisionObject3D>> order = std::move(_event_order);  // reuses the storage
  order.clear();
  for (CollisionObject3D* o : _area_objects) order.emplace_back(o);
  for (CollisionObject3D* o : _rigid_objects) order.emplace_back(o);
  for (auto& ref : order) {
    auto* area = _area_of(ref.get());
    if (!area || area->_world != this || !area->_detected_valid) continue;
    if (area->_detected.empty() && area->_bodies.empty() && area->_areas.empty()) continue;  // nothing to report
    std::vector<Area3D::Detected> detected = area->_detected;
    area->_deliver(detected, physics_frame);
  }
  for (auto& ref : order) {
    auto* r = _rigid_of(ref.get());
    if (!r || r->_world != this) continue;
    if (!r->contact_monitor || r->max_contacts_reported <= 0) {
      r->_contacts.clear();
      continue;
    }
    std::vector<CollisionObject3D*> detected = r->_contacts_detected;
    if (int(detected.size()) > r->max_contacts_reported) detected.resize(size_t(r->max_contacts_reported));
    std::vector<WeakRef<Node>> current = r->_contacts;
    for (auto& c : current) {
      Node* n = c.get();
      bool still = n && std::find(detected.begin(), detected.end(), static_cast<CollisionObject3D*>(n)) != detected.end();
      if (still) continue;
      std::erase_if(r->_contacts, [n](const WeakRef<Node>& w) { return w.get() == n; });
      if (n) r->body_exited.emit(n);
      if (!r->is_inside_tree()) break;
    }
    for (CollisionObject3D* d : detected) {
      if (!r->is_inside_tree()) break;
      // Taken out of the world by an earlier handler (and maybe freed): not in contact.
      if (std::find(r->_contacts_detected.begin(), r->_contacts_detected.end(), d) == r->_contacts_detected.end()) continue;
      bool known = std::any_of(r->_contacts.begin(), r->_contacts.end(),
                               [d](const WeakRef<Node>& w) { return w.get() == d; });
      if (known) continue;
      r->_contacts.emplace_back(d);
      r->body_entered.emit(d);
    }
  }
  order.clear();
  _event_order = std::move(order);
  _delivering_frame = -1;
}

void PhysicsWorld::_moved(CollisionObject3D* object) { object->_moved_at = ++_move_clock; }

// --- Watched regions -------------------------------------------------------------------------

bool PhysicsWorld::_in_region(const CollisionObject3D* o, const RegionWatch& watch) const {
  if (!o->_bt || !o->_in_bullet_world) return false;
  btVector3 lo, hi;
  o->_bt->getCollisionShape()->getAabb(o->_bt->getWorldTransform(), lo, hi);
  return TestAabbAgainstAabb2(lo, hi, to_bt(watch.min), to_bt(watch.max));
}

PhysicsWorld::RegionWatch PhysicsWorld::watch_region(Vector3 min, Vector3 max, const CollisionObject3D* self) const {
  RegionWatch watch{_layout_version, _move_clock, min, max, {}};
  for (const CollisionObject3D* o : _objects)
    if (o != self && !o->_as_area && _in_region(o, watch)) watch.inside.push_back(o);
  return watch;
}

bool PhysicsWorld::region_unchanged(const RegionWatch& watch, const CollisionObject3D* self) const {
  if (watch.layout != _layout_version) return false;
  if (watch.clock == _move_clock) return true;
  for (const CollisionObject3D* o : _objects) {
    if (o == self || o->_as_area || o->_moved_at <= watch.clock) continue;
    // Moved since: it matters if it was in the box, or is in it now.
    if (std::find(watch.inside.begin(), watch.inside.end(), o) != watch.inside.end() || _in_region(o, watch))
      return false;
  }
  return true;
}

// --- Queries ---------------------------------------------------------------------------------

std::vector<CollisionObject3D*> PhysicsWorld::query_area(Area3D* area) {
  if (!area->_bt || !area->_in_bullet_world || area->_pairs.empty()) return {};
  btCollisionObject* self = area->_bt.get();
  FoundObjects cb;
  cb.self = self;
  // An overlap test of the volume against its broadphase pairs: the same candidates, by the same
  // bounds test, as a broadphase query of the volume's box.
  btVector3 lo, hi;
  self->getCollisionShape()->getAabb(self->getWorldTransform(), lo, hi);
  const btDbvtVolume bounds = btDbvtVolume::FromMM(lo, hi);
  for (btCollisionObject* candidate : area->_pairs) {
    const CollisionObject3D* other = object_of(candidate);
    if (!other || other == area || !(area->get_collision_mask() & other->get_collision_layer())) continue;
    if (other->_as_area && !other->_as_area->is_monitorable()) continue;
    if (!Intersect(static_cast<btDbvtProxy*>(candidate->getBroadphaseHandle())->leaf->volume, bounds)) continue;
    _world->contactPairTest(self, candidate, cb);
  }
  sort_by_id(cb.found);
  return cb.found;
}

RayResult PhysicsWorld::intersect_ray(Vector3 from, Vector3 to, const QueryFilter& filter) {
  sync();
  struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    const QueryFilter* filter;
    RayCallback(const btVector3& a, const btVector3& b, const QueryFilter* f) : ClosestRayResultCallback(a, b), filter(f) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      return passes_filter(object_of(static_cast<const btCollisionObject*>(proxy->m_clientObject)), *filter);
    }
  };
  RayCallback cb(to_bt(from), to_bt(to), &filter);
  _world->rayTest(to_bt(from), to_bt(to), cb);
  RayResult result;
  if (!cb.hasHit()) return result;
  result.collider = object_of(cb.m_collisionObject);
  result.position = from_bt(cb.m_hitPointWorld);
  result.normal = glm::normalize(from_bt(cb.m_hitNormalWorld));
  return result;
}

std::vector<Node*> PhysicsWorld::intersect_shape(const Shape3D& shape, const Transform3D& transform,
                                                 const QueryFilter& filter, int max_results) {
  sync();
  std::string error;
  BulletShape built = shape.build_bullet_shape(error);
  if (!built.shape) {
    log_error("PhysicsWorld cannot query with %s: %s", shape.get_class(), error);
    return {};
  }
  built.shape->setLocalScaling(to_bt(transform.get_scale()));
  btCollisionObject probe;
  probe.setCollisionShape(built.shape.get());
  probe.setWorldTransform(to_bt(rigid_part(transform)));
  FoundObjects cb;
  cb.self = &probe;
  cb.filter = &filter;
  _world->contactTest(&probe, cb);
  sort_by_id(cb.found);
  std::vector<Node*> out;
  for (CollisionObject3D* o : cb.found) {
    if (int(out.size()) >= max_results) break;
    out.push_back(o);
  }
  return out;
}

ShapeCastResult PhysicsWorld::cast_motion(const Shape3D& shape, const Transform3D& from, Vector3 motion,
                                          const QueryFilter& filter) {
  sync();
  ShapeCastResult result;
  std::string error;
  BulletShape built = shape.build_bullet_shape(error);
  if (!built.shape || !built.shape->isConvex()) {
    log_error("PhysicsWorld cannot cast %s: %s", shape.get_class(), built.shape ? "the shape is not convex" : error);
    return result;
  }
  struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    const QueryFilter* filter;
    SweepCallback(const btVector3& a, const btVector3& b, const QueryFilter* f) : ClosestConvexResultCallback(a, b), filter(f) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      return passes_filter(object_of(static_cast<const btCollisionObject*>(proxy->m_clientObject)), *filter);
    }
  };
  btTransform a = to_bt(rigid_part(from));
  btTransform b = a;
  b.setOrigin(a.getOrigin() + to_bt(motion));
  SweepCallback cb(a.getOrigin(), b.getOrigin(), &filter);
  _world->convexSweepTest(static_cast<btConvexShape*>(built.shape.get()), a, b, cb);
  if (!cb.hasHit()) return result;
  result.safe_fraction = float(cb.m_closestHitFraction);
  result.collider = object_of(cb.m_hitCollisionObject);
  result.position = from_bt(cb.m_hitPointWorld);
  result.normal = glm::normalize(from_bt(cb.m_hitNormalWorld));
  return result;
}

}  // namespace qv
