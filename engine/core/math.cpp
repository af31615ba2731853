/*
 * Builds, splits and blends 3D transforms, and formats the small value types as text. A basis is
 * indexed by column, so b[i] is a whole axis and its length is the scale along that axis. Euler
 * conversion and blending strip that scale first, because their angle and quaternion formulas hold
 * for pure rotations.
 */
#include "engine/core/math.h"

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>

namespace qv {

Basis Transform3D::orthonormalized_basis() const {
  Basis b = basis;
  for (int i = 0; i < 3; ++i) {
    float len = glm::length(b[i]);
    // Only lengths change: sheared axes stay sheared, and a zero axis stays zero instead of
    // turning into NaN.
    if (len > 0.0f) b[i] /= len;
  }
  return b;
}

glm::mat4 Transform3D::to_mat4() const {
  glm::mat4 m(basis);
  m[3] = glm::vec4(origin, 1.0f);
  return m;
}

Transform3D Transform3D::from_mat4(const glm::mat4& m) { return {Basis(m), Vector3(m[3])}; }

Transform3D Transform3D::looking_at(const Vector3& eye, const Vector3& target, const Vector3& up) {
  Vector3 forward = target - eye;
  if (glm::length(forward) < 1e-6f) return Transform3D(eye);
  Vector3 z = -glm::normalize(forward);
  Vector3 up_axis = up;
  // An up vector parallel to the view would make the cross product vanish. Looking straight down
  // with the default up gives z = (0, 1, 0), so +Z steps in and x becomes (-1, 0, 0).
  if (std::abs(glm::dot(glm::normalize(up_axis), z)) > 0.9999f) up_axis = Vector3(0, 0, 1);
  Vector3 x = glm::normalize(glm::cross(up_axis, z));
  Vector3 y = glm::cross(z, x);
  return {Basis(x, y, z), eye};
}

Transform3D Transform3D::interpolate_with(const Transform3D& to, float t) const {
  // Scale and rotation blend apart, since mixing whole matrices would shorten the axes midway
  // through a turn. Scales 1 and 3 at t = 0.5 give 2.
  Vector3 s0 = get_scale(), s1 = to.get_scale();
  Quaternion q0 = basis_to_quaternion(orthonormalized_basis());
  Quaternion q1 = basis_to_quaternion(to.orthonormalized_basis());
  Basis b = glm::mat3_cast(glm::slerp(q0, q1, t));
  return {basis_scaled(b, glm::mix(s0, s1, t)), glm::mix(origin, to.origin, t)};
}

Basis basis_from_euler(const Vector3& e) {
  // Y (yaw), then X (pitch), then Z (roll).
  Basis ry = basis_from_axis_angle({0, 1, 0}, e.y);
  Basis rx = basis_from_axis_angle({1, 0, 0}, e.x);
  Basis rz = basis_from_axis_angle({0, 0, 1}, e.z);
  return ry * rx * rz;
}

Vector3 basis_to_euler(const Basis& basis) {
  Transform3D t(basis, {});
  Basis m = t.orthonormalized_basis();
  // m = Ry * Rx * Rz; element m[col][row].
  float m12 = m[2][1];
  Vector3 e;
  // m12 is -sin(pitch); the clamp keeps a rounding overshoot past 1 from making asin return NaN.
  e.x = std::asin(clamp(-m12, -1.0f, 1.0f));
  if (std::abs(m12) < 0.99999f) {
    e.y = std::atan2(m[2][0], m[2][2]);
    e.z = std::atan2(m[0][1], m[1][1]);
  } else {
    // At a pitch of ±90° yaw and roll turn about the same axis, so roll becomes 0 and yaw takes
    // both: at +90°, yaw 50° with roll 20° comes back as yaw 30°.
    e.y = std::atan2(-m[0][2], m[0][0]);
    e.z = 0.0f;
  }
  return e;
}

Basis basis_from_axis_angle(const Vector3& axis, float angle) {
  return Basis(glm::rotate(glm::mat4(1.0f), angle, glm::normalize(axis)));
}

Basis basis_scaled(const Basis& basis, const Vector3& scale) {
  Basis b = basis;
  b[0] *= scale.x;
  b[1] *= scale.y;
  b[2] *= scale.z;
  return b;
}

Quaternion basis_to_quaternion(const Basis& basis) { return glm::normalize(glm::quat_cast(basis)); }

std::string to_string(const Vector2& v) { return fmt::format("({}, {})", v.x, v.y); }
std::string to_string(const Vector3& v) { return fmt::format("({}, {}, {})", v.x, v.y, v.z); }
std::string to_string(const Color& c) { return fmt::format("({}, {}, {}, {})", c.r, c.g, c.b, c.a); }
std::string to_string(const Rect2& r) {
  return fmt::format("[P: {}, S: {}]", to_string(r.position), to_string(r.size));
}

}  // namespace qv
