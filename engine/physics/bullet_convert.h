#pragma once
// Conversions between the engine's glm types and Bullet's (internal to the physics module).

#include <btBulletDynamicsCommon.h>

#include "engine/core/math.h"

namespace qv {

inline btVector3 to_bt(const Vector3& v) { return {v.x, v.y, v.z}; }
inline Vector3 from_bt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

inline btMatrix3x3 to_bt(const Basis& b) {
  // Basis columns are the axes; btMatrix3x3 takes rows.
  return {b[0][0], b[1][0], b[2][0], b[0][1], b[1][1], b[2][1], b[0][2], b[1][2], b[2][2]};
}
inline Basis from_bt(const btMatrix3x3& m) {
  Basis b;
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) b[c][r] = m[r][c];
  return b;
}

/// A rigid transform (the basis must be orthonormal).
inline btTransform to_bt(const Transform3D& t) { return btTransform(to_bt(t.basis), to_bt(t.origin)); }
inline Transform3D from_bt(const btTransform& t) { return {from_bt(t.getBasis()), from_bt(t.getOrigin())}; }

/// The transform without scale.
inline Transform3D rigid_part(const Transform3D& t) { return {t.orthonormalized_basis(), t.origin}; }

}  // namespace qv
