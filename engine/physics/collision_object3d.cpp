/*
 * Ties a scene node that owns collision shapes to the PhysicsWorld: entering the tree adds it
 * there, and leaving the tree or being destroyed removes it. Changes to shapes, layers and masks
 * are only flagged here, on the object and in the world's _any_dirty, so several changes can be
 * taken up together. A transform change is passed to the world at once as a teleport.
 */
#include "engine/physics/collision_object3d.h"

#include <algorithm>

#include <btBulletDynamicsCommon.h>

#include "engine/core/scene_tree.h"
#include "engine/physics/collision_shape3d.h"
#include "engine/physics/physics_world.h"

namespace qv {

QV_REGISTER_CLASS(CollisionObject3D) {
  c.property("collision_layer", &CollisionObject3D::set_collision_layer, &CollisionObject3D::get_collision_layer);
  c.property("collision_mask", &CollisionObject3D::set_collision_mask, &CollisionObject3D::get_collision_mask);
}

CollisionObject3D::CollisionObject3D() { set_notify_transform(true); }

CollisionObject3D::~CollisionObject3D() {
  if (_world) _world->remove_object(this, false);
}

void CollisionObject3D::set_collision_layer(uint32_t layer) {
  if (_layer == layer) return;
  _layer = layer;
  _mark_filter_dirty();
}

void CollisionObject3D::set_collision_mask(uint32_t mask) {
  if (_mask == mask) return;
  _mask = mask;
  _mark_filter_dirty();
}

namespace {
uint32_t with_bit(uint32_t bits, int layer_number, bool value) {
  // A number outside 1 to 32 leaves the bits as they are, so the setter then sees an equal value
  // and marks nothing. It also keeps the shift below 32, past which it is undefined. Layer 3 is
  // bit 1u << 2 = 4, so bits 1 become 5.
  if (layer_number < 1 || layer_number > 32) return bits;
  uint32_t bit = 1u << (layer_number - 1);
  return value ? (bits | bit) : (bits & ~bit);
}
bool has_bit(uint32_t bits, int layer_number) {
  return layer_number >= 1 && layer_number <= 32 && (bits & (1u << (layer_number - 1))) != 0;
}
}  // namespace

void CollisionObject3D::set_collision_layer_value(int n, bool value) { set_collision_layer(with_bit(_layer, n, value)); }
bool CollisionObject3D::get_collision_layer_value(int n) const { return has_bit(_layer, n); }
void CollisionObject3D::set_collision_mask_value(int n, bool value) { set_collision_mask(with_bit(_mask, n, value)); }
bool CollisionObject3D::get_collision_mask_value(int n) const { return has_bit(_mask, n); }

std::vector<CollisionShape3D*> CollisionObject3D::get_active_shapes() const {
  std::vector<CollisionShape3D*> out;
  // A shape whose settings were refused still passes here; is_usable is the stricter test.
  for (CollisionShape3D* s : _shapes)
    if (!s->is_disabled() && s->get_shape()) out.push_back(s);
  return out;
}

void CollisionObject3D::_enter_tree() {
  Node3D::_enter_tree();
  get_tree()->extension<PhysicsWorld>().add_object(this);
}

void CollisionObject3D::_exit_tree() {
  if (_world) _world->remove_object(this);
}

void CollisionObject3D::_transform_changed() {
  // RigidBody3D::_place raises this flag around its own transform write; without the check that
  // write would come back as a teleport.
  if (_syncing_from_physics || !_world) return;
  _world->_teleport(this);
}

void CollisionObject3D::_shape_entered(CollisionShape3D* shape) {
  _shapes.push_back(shape);
  _mark_dirty();
}

void CollisionObject3D::_shape_exited(CollisionShape3D* shape) {
  std::erase(_shapes, shape);
  _mark_dirty();
}

void CollisionObject3D::_mark_dirty() {
  _dirty = true;
  if (_world) _world->_any_dirty = true;
}

void CollisionObject3D::_mark_filter_dirty() {
  _filter_dirty = true;
  if (_world) _world->_any_dirty = true;
}

void CollisionObject3D::_mark_shapes_moved() {
  _shapes_moved = true;
  if (_world) _world->_any_dirty = true;
}

}  // namespace qv
