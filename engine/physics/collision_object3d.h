#pragma once
/// The base of every node that takes part in physics: bodies and trigger volumes. Its shapes are
/// the CollisionShape3D nodes below it (the nearest collision object ancestor owns a shape).
///
/// Layers and masks: a trigger volume sees a body when its mask has the body's layer; two bodies
/// collide when either one's mask has the other's layer. Both can change at any time.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/node3d.h"

class btCollisionObject;
class btCollisionShape;

namespace qv {

class AnimatableBody3D;
class Area3D;
class CollisionShape3D;
class RigidBody3D;
class PhysicsWorld;

/// The base of bodies and trigger volumes: layers, masks and shapes.
class CollisionObject3D : public Node3D {
  QV_CLASS(CollisionObject3D, Node3D)

 public:
  /// How the world treats the object.
  enum class Mode { STATIC, KINEMATIC, RIGID, AREA };

  CollisionObject3D();
  ~CollisionObject3D() override;

  uint32_t get_collision_layer() const { return _layer; }
  void set_collision_layer(uint32_t layer);
  uint32_t get_collision_mask() const { return _mask; }
  void set_collision_mask(uint32_t mask);
  /// Layer number n is bit n - 1 (1 to 32).
  void set_collision_layer_value(int layer_number, bool value);
  bool get_collision_layer_value(int layer_number) const;
  void set_collision_mask_value(int layer_number, bool value);
  bool get_collision_mask_value(int layer_number) const;

  /// The enabled shapes that take part now, in the order they entered the tree.
  std::vector<CollisionShape3D*> get_active_shapes() const;
  /// Every shape node owned by this object, enabled or not.
  const std::vector<CollisionShape3D*>& get_shape_owners() const { return _shapes; }

  virtual Mode get_physics_mode() const = 0;

 protected:
  void _enter_tree() override;
  void _exit_tree() override;
  void _transform_changed() override;
  /// The world holds the object (it is in the tree and has usable shapes).
  bool _has_physics() const { return _bt != nullptr; }

 private:
  friend class PhysicsWorld;
  friend class CollisionShape3D;
  friend class RigidBody3D;
  friend class CharacterBody3D;
  friend class Area3D;
  friend class AnimatableBody3D;
  friend class PhysicsDirectBodyState3D;

  void _shape_entered(CollisionShape3D* shape);
  void _shape_exited(CollisionShape3D* shape);
  void _mark_dirty();
  void _mark_filter_dirty();
  void _mark_shapes_moved();

  uint32_t _layer = 1;
  uint32_t _mask = 1;
  std::vector<CollisionShape3D*> _shapes;
  PhysicsWorld* _world = nullptr;
  std::unique_ptr<btCollisionObject> _bt;
  struct BuiltPart {
    btCollisionShape* shape = nullptr;
    Transform3D local;  ///< Placement relative to the object, scale included.
  };
  std::shared_ptr<btCollisionShape> _bt_compound;   ///< The object's shape when it is a compound.
  std::vector<std::shared_ptr<void>> _bt_hold;       ///< Keeps the parts alive while in use.
  std::vector<BuiltPart> _built_parts;
  uint64_t _registration = 0;  ///< Order of entry into the world; fixes iteration orders.
  uint64_t _moved_at = 0;      ///< The world's move clock when it last moved.
  bool _dirty = true;          ///< Shapes must be rebuilt before the next use.
  bool _filter_dirty = false;  ///< Layers or mode changed: re-enter the broadphase.
  bool _shapes_moved = false;  ///< A shape node moved: rebuild if it moved relative to the object.
  std::vector<Transform3D> _shape_locals;  ///< Placement of each active shape when last built.
  bool _syncing_from_physics = false;
  bool _in_bullet_world = false;
  // The object as its concrete kinds, set by their constructors: the world's per-tick loops test
  // kinds on every object, which a dynamic_cast makes costly.
  RigidBody3D* _as_rigid = nullptr;
  Area3D* _as_area = nullptr;
  AnimatableBody3D* _as_animatable = nullptr;
};

}  // namespace qv
