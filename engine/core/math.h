#pragma once
/// Vector maths shared by every engine module: glm types under the engine's names.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <string>

namespace qv {

using Vector2 = glm::vec2;
using Vector2i = glm::ivec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Basis = glm::mat3;  ///< Columns are the x, y and z axes.

/// An RGBA colour with components from 0 to 1 (a multiplier may exceed 1).
struct Color {
  float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;

  constexpr Color() = default;
  constexpr Color(float red, float green, float blue, float alpha = 1.0f) : r(red), g(green), b(blue), a(alpha) {}

  bool operator==(const Color&) const = default;
  Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
  Color lerp(const Color& to, float t) const {
    return {r + (to.r - r) * t, g + (to.g - g) * t, b + (to.b - b) * t, a + (to.a - a) * t};
  }
  Vector4 to_vec4() const { return {r, g, b, a}; }
};

/// An axis-aligned rectangle: position is the top-left corner in screen space.
struct Rect2 {
  Vector2 position{0.0f};
  Vector2 size{0.0f};

  constexpr Rect2() = default;
  Rect2(Vector2 pos, Vector2 sz) : position(pos), size(sz) {}
  Rect2(float x, float y, float w, float h) : position(x, y), size(w, h) {}

  bool operator==(const Rect2&) const = default;
  Vector2 end() const { return position + size; }
  Vector2 center() const { return position + size * 0.5f; }
  bool has_point(Vector2 p) const {
    return p.x >= position.x && p.y >= position.y && p.x < position.x + size.x && p.y < position.y + size.y;
  }
  bool intersects(const Rect2& o) const {
    return position.x < o.position.x + o.size.x && o.position.x < position.x + size.x &&
           position.y < o.position.y + o.size.y && o.position.y < position.y + size.y;
  }
  Rect2 intersection(const Rect2& o) const {
    Vector2 a = glm::max(position, o.position);
    Vector2 b = glm::min(end(), o.end());
    if (b.x <= a.x || b.y <= a.y) return {};
    return {a, b - a};
  }
  Rect2 merge(const Rect2& o) const {
    Vector2 a = glm::min(position, o.position);
    Vector2 b = glm::max(end(), o.end());
    return {a, b - a};
  }
  Rect2 grow(float by) const { return {position - Vector2(by), size + Vector2(by * 2.0f)}; }
  /// A layout rectangle counts as present only when wider and taller than one pixel.
  bool is_present() const { return size.x > 1.0f && size.y > 1.0f; }
};

/// A rigid transform with optional scale: global = parent * local.
struct Transform3D {
  Basis basis{1.0f};
  Vector3 origin{0.0f};

  Transform3D() = default;
  Transform3D(const Basis& b, const Vector3& o) : basis(b), origin(o) {}
  explicit Transform3D(const Vector3& o) : origin(o) {}

  bool operator==(const Transform3D&) const = default;
  Transform3D operator*(const Transform3D& o) const { return {basis * o.basis, basis * o.origin + origin}; }
  Vector3 xform(const Vector3& p) const { return basis * p + origin; }
  Vector3 xform_inv(const Vector3& p) const { return glm::inverse(basis) * (p - origin); }
  Transform3D affine_inverse() const {
    Basis inv = glm::inverse(basis);
    return {inv, inv * -origin};
  }
  Transform3D translated(const Vector3& offset) const { return {basis, origin + offset}; }
  /// The basis with its columns normalised (scale removed).
  Basis orthonormalized_basis() const;
  Vector3 get_scale() const {
    return {glm::length(basis[0]), glm::length(basis[1]), glm::length(basis[2])};
  }
  glm::mat4 to_mat4() const;
  static Transform3D from_mat4(const glm::mat4& m);
  /// A transform at `eye` whose -Z axis points at `target`.
  static Transform3D looking_at(const Vector3& eye, const Vector3& target, const Vector3& up = {0, 1, 0});
  Transform3D interpolate_with(const Transform3D& to, float t) const;
};

Basis basis_from_euler(const Vector3& euler_radians);  ///< YXZ order, as cameras expect.
Vector3 basis_to_euler(const Basis& basis);            ///< Inverse of basis_from_euler (scale removed).
Basis basis_from_axis_angle(const Vector3& axis, float angle);
Basis basis_scaled(const Basis& basis, const Vector3& scale);
Quaternion basis_to_quaternion(const Basis& basis);

inline float deg_to_rad(float d) { return d * 0.017453292519943295f; }
inline float rad_to_deg(float r) { return r * 57.29577951308232f; }
template <typename T>
T clamp(T v, T lo, T hi) {
  // The lower bound wins when the bounds cross.
  return v < lo ? lo : (v > hi ? hi : v);
}
inline float lerp(float a, float b, float t) { return a + (b - a) * t; }
inline float move_toward(float from, float to, float delta) {
  return std::abs(to - from) <= delta ? to : from + (to > from ? delta : -delta);
}
inline bool is_equal_approx(float a, float b, float eps = 1e-5f) { return std::abs(a - b) <= eps; }

std::string to_string(const Vector2& v);
std::string to_string(const Vector3& v);
std::string to_string(const Color& c);
/// "[P: (x, y), S: (w, h)]".
std::string to_string(const Rect2& r);

}  // namespace qv
