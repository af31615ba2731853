#pragma once
/// A 2D affine transform for canvas items: columns x, y and the origin, in viewport pixels.

#include <cmath>

#include "engine/core/math.h"

namespace qv {

/// A 2D affine transform.
struct Transform2D {
  Vector2 x{1.0f, 0.0f};
  Vector2 y{0.0f, 1.0f};
  Vector2 origin{0.0f};

  Transform2D() = default;
  Transform2D(Vector2 axis_x, Vector2 axis_y, Vector2 o) : x(axis_x), y(axis_y), origin(o) {}

  static Transform2D translation(Vector2 t) { return {{1.0f, 0.0f}, {0.0f, 1.0f}, t}; }
  /// Rotation (radians, clockwise on screen since y points down) and scale about the origin.
  static Transform2D rotation_scale(float angle, Vector2 scale) {
    float c = std::cos(angle), s = std::sin(angle);
    return {Vector2(c, s) * scale.x, Vector2(-s, c) * scale.y, Vector2(0.0f)};
  }

  Vector2 xform(Vector2 p) const { return x * p.x + y * p.y + origin; }
  /// Transforms a direction (no translation).
  Vector2 basis_xform(Vector2 v) const { return x * v.x + y * v.y; }
  Transform2D operator*(const Transform2D& o) const { return {basis_xform(o.x), basis_xform(o.y), xform(o.origin)}; }
  float determinant() const { return x.x * y.y - x.y * y.x; }
  Transform2D affine_inverse() const {
    float det = determinant();
    float inv = det != 0.0f ? 1.0f / det : 0.0f;
    Transform2D r({y.y * inv, -x.y * inv}, {-y.x * inv, x.x * inv}, Vector2(0.0f));
    r.origin = -r.basis_xform(origin);
    return r;
  }
  Vector2 get_scale() const { return {glm::length(x), glm::length(y) * (determinant() < 0.0f ? -1.0f : 1.0f)}; }
  float get_rotation() const { return std::atan2(x.y, x.x); }
  bool operator==(const Transform2D&) const = default;
};

}  // namespace qv
