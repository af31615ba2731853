#pragma once
/// Gives its nearest CollisionObject3D ancestor a shape, placed by this node's transform.

#include <memory>

#include "engine/core/node3d.h"
#include "engine/physics/shape3d.h"

namespace qv {

class CollisionObject3D;

/// One shape of its nearest collision object ancestor.
class CollisionShape3D : public Node3D {
  QV_CLASS(CollisionShape3D, Node3D)

 public:
  CollisionShape3D();
  ~CollisionShape3D() override;

  const std::shared_ptr<Shape3D>& get_shape() const { return _shape; }
  void set_shape(std::shared_ptr<Shape3D> shape);
  bool is_disabled() const { return _disabled; }
  /// A disabled shape takes no part in collisions or trigger overlaps. Inside a physics step the
  /// change is deferred until after the step.
  void set_disabled(bool disabled);

  /// The object this shape belongs to, or null outside one.
  CollisionObject3D* get_collision_object() const { return _owner_object; }
  /// Whether the shape is enabled and its settings are usable.
  bool is_usable() const;

 protected:
  void _enter_tree() override;
  void _exit_tree() override;
  void _transform_changed() override;

 private:
  friend class PhysicsWorld;

  void _apply_disabled(bool disabled);
  /// Builds (or rebuilds after a setting change) the Bullet shape; null when refused.
  const BulletShape* _bullet_shape();

  std::shared_ptr<Shape3D> _shape;
  bool _disabled = false;
  CollisionObject3D* _owner_object = nullptr;
  BulletShape _built;
  const Shape3D* _built_from = nullptr;
  uint64_t _built_version = 0;
  bool _refused = false;
};

}  // namespace qv
