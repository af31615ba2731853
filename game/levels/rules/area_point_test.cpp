/*
 * Finds whether a world point lies in at least one enabled box or sphere below an area, by
 * carrying the point into each shape's local space. The error prefix also switches logging: null
 * keeps the test silent without changing its result.
 */
#include "game/levels/rules/area_point_test.h"

#include <vector>

#include "engine/core/log.h"
#include "engine/physics/area3d.h"
#include "engine/physics/collision_shape3d.h"

namespace qv {

namespace {

void collect_collision_shapes(const Node* node, std::vector<const CollisionShape3D*>& out) {
  if (const auto* shape = dynamic_cast<const CollisionShape3D*>(node)) out.push_back(shape);
  for (int i = 0; i < node->get_child_count(); ++i) collect_collision_shapes(node->get_child(i), out);
}

}  // namespace

bool area_contains_global_point(const Area3D* area, Vector3 global_point, float margin, const char* error_prefix) {
  if (!area) return false;
  std::vector<const CollisionShape3D*> shapes;
  collect_collision_shapes(area, shapes);
  if (shapes.empty() && error_prefix)
    log_error("%s point-in-shape volume has no collision shape nodes: %s", error_prefix, area->get_path().to_string());
  for (const CollisionShape3D* node : shapes) {
    if (node->is_disabled() || !node->get_shape()) continue;
    const Shape3D& shape = *node->get_shape();
    const bool box = dynamic_cast<const BoxShape3D*>(&shape) != nullptr;
    if (!box && !dynamic_cast<const SphereShape3D*>(&shape)) {
      if (error_prefix) log_error("%s point-in-shape test does not support %s shapes.", error_prefix, shape.get_class());
      // Skips just this shape, so a supported one elsewhere in the area can still contain the
      // point.
      continue;
    }
    // The inverse also undoes the node's scale while margin stays unscaled: at scale 2, a margin
    // of 0.5 spans 1.0 in the world.
    Vector3 local = node->get_global_transform().affine_inverse().xform(global_point);
    if (point_in_shape(shape, local, margin)) return true;
  }
  return false;
}

}  // namespace qv
