/*
 * Casts along the node's +Z axis through the physics world and moves the child Node3Ds to the
 * length that is free. update_arm does both steps, on ready and again every physics tick; without
 * a physics world the arm keeps its full length.
 */
#include "engine/render/spring_arm3d.h"

#include <algorithm>

#include "engine/core/class_registry.h"
#include "engine/core/scene_tree.h"

#include "engine/physics/physics_world.h"
#include "engine/physics/shape3d.h"

namespace qv {

QV_REGISTER_CLASS(SpringArm3D) {
  c.property("spring_length", &SpringArm3D::spring_length);
  c.property("collision_mask", &SpringArm3D::collision_mask);
  c.property("margin", &SpringArm3D::margin);
  c.property("shape_radius", &SpringArm3D::shape_radius);
}

void SpringArm3D::add_excluded_object(Node* body) {
  if (!body) return;
  for (const auto& e : _excluded)
    if (e.get() == body) return;
  // Held weakly, so an excluded body may be freed at any time; the cast skips expired entries.
  _excluded.emplace_back(body);
}

void SpringArm3D::remove_excluded_object(Node* body) {
  std::erase_if(_excluded, [body](const WeakRef<Node>& e) { return !e || e.get() == body; });
}

void SpringArm3D::_ready() {
  // The cast right after this places the children before the first tick.
  set_physics_process(true);
  update_arm();
}

void SpringArm3D::_physics_process(double /*delta*/) { update_arm(); }

void SpringArm3D::update_arm() {
  _hit_length = std::max(0.0f, _cast_length());
  for (Node* child : get_children()) {
    if (auto* n3 = dynamic_cast<Node3D*>(child)) {
      Transform3D t = n3->get_transform();
      // The whole local origin is replaced, so a child's own offset is lost while its rotation and
      // scale stay.
      t.origin = Vector3(0.0f, 0.0f, _hit_length);
      n3->set_transform(t);
    }
  }
}

float SpringArm3D::_cast_length() const {
  SceneTree* tree = get_tree();
  PhysicsWorld* world = tree ? tree->find_extension<PhysicsWorld>() : nullptr;
  if (!world || spring_length <= 0.0f) return spring_length;
  Transform3D g = get_global_transform();
  Vector3 from = g.origin;
  Vector3 motion = glm::normalize(g.basis[2]) * spring_length;
  QueryFilter filter;
  filter.collision_mask = collision_mask;
  for (const auto& e : _excluded)
    if (e) filter.exclude.push_back(e.get());
  if (shape_radius > 0.0f) {
    SphereShape3D sphere(shape_radius);
    ShapeCastResult hit = world->cast_motion(sphere, Transform3D(from), motion, filter);
    // With a length of 4, a safe fraction of 0.5 and a margin of 0.01, the arm becomes 1.99.
    if (hit.safe_fraction < 1.0f) return std::max(0.0f, spring_length * hit.safe_fraction - margin);
  } else if (RayResult hit = world->intersect_ray(from, from + motion, filter)) {
    return std::max(0.0f, glm::length(hit.position - from) - margin);
  }
  return spring_length;
}

}  // namespace qv
