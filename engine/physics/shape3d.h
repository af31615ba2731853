#pragma once
/// Collision shape resources: what a CollisionShape3D gives its body or trigger volume.
///
/// A shape with a zero or negative size, or a mesh without triangles, is refused when a body is
/// built from it: one error names the shape, and the shape takes no part in collisions.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/class_registry.h"
#include "engine/core/resource.h"

class btCollisionShape;

namespace qv {

/// The Bullet shape built from a resource, with whatever storage it needs.
struct BulletShape {
  std::shared_ptr<btCollisionShape> shape;
  std::shared_ptr<void> storage;  ///< Mesh data a triangle shape points into.
};

/// The base of every collision shape resource.
class Shape3D : public Resource {
  QV_CLASS(Shape3D, Resource)

 public:
  /// Raised by every change of a setting, so bodies using the shape rebuild.
  uint64_t get_version() const { return _version; }
  /// Raised by every change of any shape in the process: while it stays the same, no shape's
  /// version moved, and a world need not look at each shape it uses.
  static uint64_t get_changes_in_process() { return _changes_in_process.load(std::memory_order_relaxed); }
  /// A new Bullet shape, or null with `error` set when the settings are unusable.
  virtual BulletShape build_bullet_shape(std::string& error) const = 0;

 protected:
  void _changed() {
    ++_version;
    _changes_in_process.fetch_add(1, std::memory_order_relaxed);
  }

 private:
  uint64_t _version = 0;
  static inline std::atomic<uint64_t> _changes_in_process{0};
};

/// A box centred on the origin; `size` is the full extent on each axis.
class BoxShape3D : public Shape3D {
  QV_CLASS(BoxShape3D, Shape3D)

 public:
  BoxShape3D() = default;
  explicit BoxShape3D(Vector3 size) : _size(size) {}
  Vector3 get_size() const { return _size; }
  void set_size(Vector3 size);
  BulletShape build_bullet_shape(std::string& error) const override;

 private:
  Vector3 _size{1.0f, 1.0f, 1.0f};
};

/// A sphere centred on the origin.
class SphereShape3D : public Shape3D {
  QV_CLASS(SphereShape3D, Shape3D)

 public:
  SphereShape3D() = default;
  explicit SphereShape3D(float radius) : _radius(radius) {}
  float get_radius() const { return _radius; }
  void set_radius(float radius);
  BulletShape build_bullet_shape(std::string& error) const override;

 private:
  float _radius = 0.5f;
};

/// A capsule along the local y axis; `height` is the total height, both caps included.
class CapsuleShape3D : public Shape3D {
  QV_CLASS(CapsuleShape3D, Shape3D)

 public:
  CapsuleShape3D() = default;
  CapsuleShape3D(float radius, float height) : _radius(radius), _height(height) {}
  float get_radius() const { return _radius; }
  void set_radius(float radius);
  float get_height() const { return _height; }
  void set_height(float height);
  BulletShape build_bullet_shape(std::string& error) const override;

 private:
  float _radius = 0.5f;
  float _height = 2.0f;
};

/// A cylinder along the local y axis.
class CylinderShape3D : public Shape3D {
  QV_CLASS(CylinderShape3D, Shape3D)

 public:
  CylinderShape3D() = default;
  CylinderShape3D(float radius, float height) : _radius(radius), _height(height) {}
  float get_radius() const { return _radius; }
  void set_radius(float radius);
  float get_height() const { return _height; }
  void set_height(float height);
  BulletShape build_bullet_shape(std::string& error) const override;

 private:
  float _radius = 0.5f;
  float _height = 2.0f;
};

/// A triangle mesh for static geometry: every three points of `faces` make one triangle.
/// Bullet's triangle meshes collide on both sides, so `backface_collision` off behaves as on.
class ConcavePolygonShape3D : public Shape3D {
  QV_CLASS(ConcavePolygonShape3D, Shape3D)

 public:
  bool backface_collision = false;

  const std::vector<Vector3>& get_faces() const { return _faces; }
  void set_faces(std::vector<Vector3> faces);
  int get_triangle_count() const { return int(_faces.size() / 3); }
  /// The mesh shape built last time, when its settings are unchanged and nothing uses it any more
  /// (a scene built again, a retry), else a new one. A user scales the shape in place, so two users
  /// never share one.
  BulletShape build_bullet_shape(std::string& error) const override;

 private:
  std::vector<Vector3> _faces;
  mutable BulletShape _last_built;
  mutable uint64_t _last_built_version = 0;
};

/// Surface settings of a rigid or static body.
class PhysicsMaterial : public Resource {
  QV_CLASS(PhysicsMaterial, Resource)

 public:
  float friction = 1.0f;
  float bounce = 0.0f;
};

/// Whether `local_point` (in the shape's own coordinates) lies in the shape grown by `margin`;
/// limits included. Box, sphere and capsule only: any other shape contains no point.
bool point_in_shape(const Shape3D& shape, Vector3 local_point, float margin);

}  // namespace qv
