#include "engine/physics/collision_shape3d.h"

#include <btBulletDynamicsCommon.h>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/collision_object3d.h"

namespace qv {

QV_REGISTER_CLASS(CollisionShape3D) {
  c.property("shape", &CollisionShape3D::set_shape, &CollisionShape3D::get_shape);
  c.property("disabled", &CollisionShape3D::set_disabled, &CollisionShape3D::is_disabled);
}

CollisionShape3D::CollisionShape3D() { set_notify_transform(true); }
CollisionShape3D::~CollisionShape3D() = default;

void CollisionShape3D::set_shape(std::shared_ptr<Shape3D> shape) {
  _shape = std::move(shape);
  if (_owner_object) _owner_object->_mark_dirty();
}

void CollisionShape3D::set_disabled(bool disabled) {
  SceneTree* tree = get_tree();
  if (tree && tree->is_in_physics_frame()) {
    // The step's bodies and overlaps were computed with the old state; switch after it.
    tree->call_deferred(this, [this, disabled] { _apply_disabled(disabled); });
    return;
  }
  _apply_disabled(disabled);
}

void CollisionShape3D::_apply_disabled(bool disabled) {
  if (_disabled == disabled) return;
  _disabled = disabled;
  if (_owner_object) _owner_object->_mark_dirty();
}

bool CollisionShape3D::is_usable() const {
  if (_disabled || !_shape) return false;
  // Building caches the result (and reports a refusal once), so a later rebuild reuses it.
  return const_cast<CollisionShape3D*>(this)->_bullet_shape() != nullptr;
}

const BulletShape* CollisionShape3D::_bullet_shape() {
  if (!_shape) return nullptr;
  if (_built_from != _shape.get() || _built_version != _shape->get_version()) {
    std::string error;
    _built = _shape->build_bullet_shape(error);
    _built_from = _shape.get();
    _built_version = _shape->get_version();
    _refused = _built.shape == nullptr;
    if (_refused) log_error("%s at %s is refused: %s", _shape->get_class(), get_path().to_string(), error);
  }
  return _refused ? nullptr : &_built;
}

void CollisionShape3D::_enter_tree() {
  Node3D::_enter_tree();
  for (Node* p = get_parent(); p; p = p->get_parent()) {
    if (auto* object = dynamic_cast<CollisionObject3D*>(p)) {
      _owner_object = object;
      object->_shape_entered(this);
      break;
    }
  }
}

void CollisionShape3D::_exit_tree() {
  if (_owner_object) _owner_object->_shape_exited(this);
  _owner_object = nullptr;
}

void CollisionShape3D::_transform_changed() {
  // A move of the owner moves its shapes along; only a move relative to it needs a rebuild,
  // which the world checks before the next use.
  if (_owner_object && !_owner_object->_syncing_from_physics) _owner_object->_mark_shapes_moved();
}

}  // namespace qv
