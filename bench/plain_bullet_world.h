#pragma once
// Floors for the physics tick: a Bullet world of default settings rebuilt from an engine world's
// shapes, masses, materials and motion, with none of the engine's callbacks, pair filters or
// custom integration. `step()` is the plain step; `step_with_queries()` adds the Bullet queries a
// character slide on a floor and the trigger volumes need (for the character one overlap test, a
// sweep of its motion and a short sweep down to the floor; one overlap test per trigger volume).

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include "engine/physics/collision_object3d.h"
#include "engine/physics/physics_world.h"

namespace bench {

class PlainBulletWorld {
 public:
  /// Copies every object of `engine`: simulated bodies keep mass, inertia, damping, material and
  /// velocities; static and kinematic bodies stay in the world; trigger volumes (objects without
  /// contact response) are kept out of it and only queried. The body whose user pointer is
  /// `character` (the engine's node; null for none) becomes the body the slide queries move.
  /// Collision layers become Bullet's own group and mask filtering.
  PlainBulletWorld(const btDiscreteDynamicsWorld& engine, const void* character, btVector3 gravity)
      : _dispatcher(&_config), _world(&_dispatcher, &_broadphase, &_solver, &_config) {
    _world.setGravity(gravity);
    const btCollisionObjectArray& objects = engine.getCollisionObjectArray();
    auto node = [](const btCollisionObject* o) { return qv::PhysicsWorld::object_of(o); };
    for (int i = 0; i < objects.size(); ++i) {
      const btCollisionObject* source = objects[i];
      btCollisionShape* shape = const_cast<btCollisionShape*>(source->getCollisionShape());
      const btRigidBody* body = btRigidBody::upcast(source);
      if (!body) {
        auto volume = std::make_unique<btCollisionObject>();
        volume->setCollisionShape(shape);
        volume->setWorldTransform(source->getWorldTransform());
        _volumes.push_back({std::move(volume), int(node(source)->get_collision_mask())});
        continue;
      }
      // Bodies touch when either one's mask has the other's layer: widen each mask by the layers
      // whose masks name this body's layer, as Bullet needs both directions.
      int layer = int(node(source)->get_collision_layer());
      int mask = int(node(source)->get_collision_mask());
      for (int j = 0; j < objects.size(); ++j)
        if (btRigidBody::upcast(objects[j]) && (node(objects[j])->get_collision_mask() & uint32_t(layer)))
          mask |= int(node(objects[j])->get_collision_layer());
      btScalar mass = body->getInvMass() > 0 ? 1 / body->getInvMass() : 0;
      btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, body->getLocalInertia());
      info.m_startWorldTransform = source->getWorldTransform();
      info.m_friction = source->getFriction();
      info.m_restitution = source->getRestitution();
      info.m_linearDamping = body->getLinearDamping();
      info.m_angularDamping = body->getAngularDamping();
      auto copy = std::make_unique<btRigidBody>(info);
      copy->setLinearVelocity(body->getLinearVelocity());
      copy->setAngularVelocity(body->getAngularVelocity());
      if (source->isKinematicObject()) {
        copy->setCollisionFlags(copy->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        copy->setActivationState(DISABLE_DEACTIVATION);
      }
      if (character && source->getUserPointer() == character) _character = copy.get();
      if (!source->isStaticObject()) _moving.emplace_back(body, copy.get());
      _world.addRigidBody(copy.get(), layer, mask);
      _bodies.push_back(std::move(copy));
    }
  }

  btDiscreteDynamicsWorld& world() { return _world; }
  const std::vector<std::unique_ptr<btRigidBody>>& bodies() const { return _bodies; }

  /// Puts every moving body where the engine's copy of it is now, with its velocities, so that
  /// both worlds do the same work in the next step (teleports of the engine's bodies included).
  void follow_engine() {
    for (auto [source, copy] : _moving) {
      copy->setWorldTransform(source->getWorldTransform());
      copy->setInterpolationWorldTransform(source->getWorldTransform());
      copy->setLinearVelocity(source->getLinearVelocity());
      copy->setAngularVelocity(source->getAngularVelocity());
      if (source->isActive()) copy->activate(true);
    }
  }

  void step(btScalar dt) { _world.stepSimulation(dt, 0, dt); }

  /// The step plus a slide of the character by `motion` and an overlap test of every volume.
  /// Returns the number of contacts found, so that the queries cannot be optimised away.
  int step_with_queries(btScalar dt, btVector3 motion) {
    int found = 0;
    if (const btConvexShape* shape = _character ? slide_shape(_character->getCollisionShape()) : nullptr) {
      const btBroadphaseProxy* filter = _character->getBroadphaseHandle();
      Contacts contacts;
      contacts.m_collisionFilterGroup = filter->m_collisionFilterGroup;
      contacts.m_collisionFilterMask = filter->m_collisionFilterMask;
      _world.contactTest(_character, contacts);  // depenetration
      found += contacts.count;
      btTransform at = _character->getWorldTransform() * _slide_local;
      btVector3 down(0, -0.004f, 0);
      for (btVector3 leg : {motion, down}) {  // the motion, then the floor touch
        btTransform to = at;
        to.setOrigin(at.getOrigin() + leg);
        NotSelfSweep sweep(at.getOrigin(), to.getOrigin(), _character);
        sweep.m_collisionFilterGroup = filter->m_collisionFilterGroup;
        sweep.m_collisionFilterMask = filter->m_collisionFilterMask;
        _world.convexSweepTest(shape, at, to, sweep);
        if (sweep.hasHit()) ++found;
        if (leg == motion) at.setOrigin(at.getOrigin() + leg * (sweep.hasHit() ? sweep.m_closestHitFraction : btScalar(1)));
      }
      _character->setWorldTransform(at * _slide_local.inverse());
    }
    step(dt);
    for (auto& [volume, mask] : _volumes) {
      Contacts contacts;
      contacts.m_collisionFilterMask = mask;
      _world.contactTest(volume.get(), contacts);
      found += contacts.count;
    }
    return found;
  }

 private:
  /// The convex shape a slide sweeps: the shape itself, or a compound's first convex part.
  const btConvexShape* slide_shape(const btCollisionShape* shape) {
    _slide_local.setIdentity();
    if (shape->isConvex()) return static_cast<const btConvexShape*>(shape);
    if (!shape->isCompound()) return nullptr;
    auto* compound = static_cast<const btCompoundShape*>(shape);
    for (int i = 0; i < compound->getNumChildShapes(); ++i) {
      if (compound->getChildShape(i)->isConvex()) {
        _slide_local = compound->getChildTransform(i);
        return static_cast<const btConvexShape*>(compound->getChildShape(i));
      }
    }
    return nullptr;
  }

  struct NotSelfSweep : btCollisionWorld::ClosestConvexResultCallback {
    NotSelfSweep(const btVector3& from, const btVector3& to, const btCollisionObject* self)
        : ClosestConvexResultCallback(from, to), self(self) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      return proxy->m_clientObject != self && ClosestConvexResultCallback::needsCollision(proxy);
    }
    const btCollisionObject* self;
  };

  struct Contacts : btCollisionWorld::ContactResultCallback {
    int count = 0;
    btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
      ++count;
      return 0;
    }
  };

  btDefaultCollisionConfiguration _config;
  btCollisionDispatcher _dispatcher;
  btDbvtBroadphase _broadphase;
  btSequentialImpulseConstraintSolver _solver;
  btDiscreteDynamicsWorld _world;
  std::vector<std::unique_ptr<btRigidBody>> _bodies;
  std::vector<std::pair<std::unique_ptr<btCollisionObject>, int>> _volumes;
  std::vector<std::pair<const btRigidBody*, btRigidBody*>> _moving;
  btRigidBody* _character = nullptr;
  btTransform _slide_local = btTransform::getIdentity();
};

/// Runs `state`'s loop timing `tick()` (the iteration time) interleaved with both floors of the
/// same world: `before()` runs untimed first, `motion()` is the character's motion for the slide
/// queries. Counters: each floor's time and `tick_over_plain`, `tick_over_plain_queries`.
template <class Before, class Tick, class Motion>
void time_against_floors(benchmark::State& state, PlainBulletWorld& plain, PlainBulletWorld& queried, btScalar dt,
                         Before before, Tick tick, Motion motion) {
  using Clock = std::chrono::steady_clock;
  double tick_total = 0.0, plain_total = 0.0, queried_total = 0.0;
  for (auto _ : state) {
    before();
    plain.follow_engine();
    queried.follow_engine();
    btVector3 slide = motion();
    auto a = Clock::now();
    tick();
    auto b = Clock::now();
    plain.step(dt);
    auto c = Clock::now();
    benchmark::DoNotOptimize(queried.step_with_queries(dt, slide));
    auto d = Clock::now();
    double measured = std::chrono::duration<double>(b - a).count();
    tick_total += measured;
    plain_total += std::chrono::duration<double>(c - b).count();
    queried_total += std::chrono::duration<double>(d - c).count();
    state.SetIterationTime(measured);
  }
  double n = double(state.iterations());
  state.counters["plain_us"] = benchmark::Counter(plain_total * 1e6 / n);
  state.counters["plain_queries_us"] = benchmark::Counter(queried_total * 1e6 / n);
  state.counters["tick_over_plain"] = benchmark::Counter(plain_total > 0.0 ? tick_total / plain_total : 0.0);
  state.counters["tick_over_plain_queries"] = benchmark::Counter(queried_total > 0.0 ? tick_total / queried_total : 0.0);
}

}  // namespace bench
