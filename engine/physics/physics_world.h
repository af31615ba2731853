#pragma once
/// The 3D physics of one scene tree, on Bullet: `tree.extension<PhysicsWorld>()`.
///
/// Each physics tick (main-loop step 2.4) runs, in order: custom integration of awake, unfrozen
/// rigid bodies (in the order they entered the tree), one fixed Bullet step of 1/rate seconds,
/// the write-back of simulated bodies to their nodes, sleep change events, and the trigger update.
/// The trigger and contact events follow at step 2.5, stamped with that tick's physics frame. The
/// same inputs give bit-identical results.
///
/// Project settings: gravity and its direction; optional "physics" keys "default_linear_damp" and
/// "default_angular_damp" (0.1 each) are added to every rigid body's own damping.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/tree_extension.h"

class btDiscreteDynamicsWorld;
class btCollisionObject;

namespace qv {

class Area3D;
class CollisionObject3D;
class Node;
class RigidBody3D;
class SceneTree;
class Shape3D;

/// The nearest hit of a ray.
struct RayResult {
  Node* collider = nullptr;  ///< Null when nothing was hit.
  Vector3 position{0.0f};
  Vector3 normal{0.0f};
  explicit operator bool() const { return collider != nullptr; }
};

/// How far a shape can travel along a motion before it touches something.
struct ShapeCastResult {
  float safe_fraction = 1.0f;  ///< Part of the motion that stays free (1 when nothing is met).
  Node* collider = nullptr;
  Vector3 position{0.0f};
  Vector3 normal{0.0f};
};

/// What a query looks for.
struct QueryFilter {
  uint32_t collision_mask = 0xFFFFFFFFu;
  std::vector<const Node*> exclude;
  bool collide_with_bodies = true;
  bool collide_with_areas = false;
};

/// The Bullet world of one tree: stepping, queries and trigger events.
class PhysicsWorld : public TreeExtension {
 public:
  explicit PhysicsWorld(SceneTree& tree);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  void physics_step(double step) override;
  void physics_events(int64_t physics_frame) override;
  /// Reports the exits that objects leaving the tree caused, now that the removal has finished.
  void nodes_left_tree() override;

  SceneTree& tree() const { return _tree; }
  /// Gravity of the project settings (strength times direction).
  Vector3 get_gravity() const { return _gravity; }
  /// The stamp for trigger events emitted now: the tick being delivered at step 2.5, otherwise
  /// the tree's current physics frame.
  int64_t current_event_frame() const;

  // --- Queries (see bodies as they are now, teleports included) ---------------------------------
  RayResult intersect_ray(Vector3 from, Vector3 to, const QueryFilter& filter = {});
  /// Objects overlapping `shape` placed at `transform`, in instance id order, at most `max_results`.
  std::vector<Node*> intersect_shape(const Shape3D& shape, const Transform3D& transform,
                                     const QueryFilter& filter = {}, int max_results = 32);
  /// Sweeps a convex shape from `from` along `motion`.
  ShapeCastResult cast_motion(const Shape3D& shape, const Transform3D& from, Vector3 motion,
                              const QueryFilter& filter = {});

  /// The Bullet world (for benchmarks and engine modules that need raw access).
  btDiscreteDynamicsWorld& bullet_world() { return *_world; }
  /// Objects in the world, in the order they entered the tree.
  const std::vector<CollisionObject3D*>& get_objects() const { return _objects; }

  // --- Used by the physics nodes -----------------------------------------------------------------
  void add_object(CollisionObject3D* object);
  /// Takes the object out; with `emit`, volumes that reported it report it as exited once the
  /// removal from the tree has finished.
  void remove_object(CollisionObject3D* object, bool emit = true);
  /// Rebuilds objects whose shapes, layers or mode changed; every query and step starts with it.
  void sync();

  /// The bodies a query inside a box depends on, as of when it was taken (volumes never count).
  struct RegionWatch {
    uint64_t layout = 0;
    uint64_t clock = 0;
    Vector3 min{0.0f};
    Vector3 max{0.0f};
    std::vector<const CollisionObject3D*> inside;  ///< Bodies in the box then.
  };
  /// Watches the bodies in the box from `min` to `max`, `self` left out.
  RegionWatch watch_region(Vector3 min, Vector3 max, const CollisionObject3D* self) const;
  /// Whether every query inside the watched box still sees what it saw: no body entered or left
  /// the world, was rebuilt or changed layers, and none that was or is in the box has moved.
  bool region_unchanged(const RegionWatch& watch, const CollisionObject3D* self) const;
  /// The objects an area overlaps now, by its shapes, layer rules and monitorable flags.
  std::vector<CollisionObject3D*> query_area(Area3D* area);
  /// Whether a body with this layer and mask collides with `other` (the either-mask rule).
  static bool bodies_collide(const CollisionObject3D& a, const CollisionObject3D& b);
  static CollisionObject3D* object_of(const btCollisionObject* bt);
  /// Whether the object is a RigidBody3D (simulated or frozen).
  static bool is_rigid_class(const CollisionObject3D* o);

 private:
  friend class CollisionObject3D;
  friend class CharacterBody3D;
  friend class Area3D;
  friend class RigidBody3D;
  friend class PhysicsDirectBodyState3D;
  struct Impl;
  struct AreaPairs;

  /// `area` reports `object` as exited when the current removal from the tree has finished.
  void _queue_exit(Area3D* area, CollisionObject3D* object);
  /// Places the Bullet object where its node now is.
  void _teleport(CollisionObject3D* object);
  void _remove_from_bullet(CollisionObject3D* object);
  void _add_to_bullet(CollisionObject3D* object);
  bool _shape_locals_changed(CollisionObject3D* object) const;

  void _rebuild(CollisionObject3D* object);
  /// The object's place or bounds in the Bullet world changed (or are about to, in the step).
  void _moved(CollisionObject3D* object);
  bool _in_region(const CollisionObject3D* object, const RegionWatch& watch) const;
  void _pre_step(float step);
  void _post_step(float step);
  void _update_contacts();
  static RigidBody3D* _rigid_of(CollisionObject3D* o);
  static Area3D* _area_of(CollisionObject3D* o);

  SceneTree& _tree;
  std::unique_ptr<Impl> _impl;
  btDiscreteDynamicsWorld* _world = nullptr;
  std::vector<CollisionObject3D*> _objects;
  std::vector<CollisionObject3D*> _rigid_objects;  ///< The rigid bodies among them, in the same order.
  std::vector<CollisionObject3D*> _area_objects;   ///< The volumes among them, in the same order.
  std::vector<WeakRef<RigidBody3D>> _sleep_changes;
  std::vector<WeakRef<RigidBody3D>> _step_rigids;  ///< Storage of the step's list of rigid bodies.
  std::vector<WeakRef<CollisionObject3D>> _event_order;  ///< Storage of the events' list of objects.
  struct DueExit {
    WeakRef<Area3D> area;
    WeakRef<CollisionObject3D> object;
  };
  std::vector<DueExit> _exits_due;
  Vector3 _gravity{0.0f, -9.8f, 0.0f};
  uint64_t _next_registration = 0;
  uint64_t _layout_version = 0;  ///< Counts objects entering, leaving and being rebuilt.
  uint64_t _move_clock = 0;
  uint64_t _shape_changes_seen = ~uint64_t(0);  ///< Shape changes in the process at the last sync.
  int64_t _delivering_frame = -1;
  bool _any_dirty = true;
};

}  // namespace qv
