/*
 * Turns shape resources into Bullet collision shapes and registers their properties. Setters store
 * the value and call `_changed()`; nothing is checked until `build_bullet_shape`, which either
 * returns a shape or fills `error` and returns an empty result. Simple shapes own all their data,
 * while a triangle mesh comes with separate storage that has to live as long as the shape does.
 * `point_in_shape` works on the stored dimensions alone and needs no built shape.
 */
#include "engine/physics/shape3d.h"

#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <btBulletDynamicsCommon.h>

#include <fmt/format.h>

#include "engine/physics/bullet_convert.h"

namespace qv {

QV_REGISTER_CLASS(Shape3D) {}
// Binding through the setter, not the field, makes property writes run `_changed()` too.
QV_REGISTER_CLASS(BoxShape3D) { c.property("size", &BoxShape3D::set_size, &BoxShape3D::get_size); }
QV_REGISTER_CLASS(SphereShape3D) { c.property("radius", &SphereShape3D::set_radius, &SphereShape3D::get_radius); }
QV_REGISTER_CLASS(CapsuleShape3D) {
  c.property("radius", &CapsuleShape3D::set_radius, &CapsuleShape3D::get_radius);
  c.property("height", &CapsuleShape3D::set_height, &CapsuleShape3D::get_height);
}
QV_REGISTER_CLASS(CylinderShape3D) {
  c.property("radius", &CylinderShape3D::set_radius, &CylinderShape3D::get_radius);
  c.property("height", &CylinderShape3D::set_height, &CylinderShape3D::get_height);
}
QV_REGISTER_CLASS(ConcavePolygonShape3D) {
  c.property("faces", &ConcavePolygonShape3D::set_faces, &ConcavePolygonShape3D::get_faces);
  c.property("backface_collision", &ConcavePolygonShape3D::backface_collision);
}
QV_REGISTER_CLASS(PhysicsMaterial) {
  c.property("friction", &PhysicsMaterial::friction);
  c.property("bounce", &PhysicsMaterial::bounce);
}

namespace {

// Bullet keeps a collision margin around convex shapes; it must stay below the smallest extent.
float margin_for(float smallest_extent) { return std::min(0.04f, smallest_extent * 0.2f); }

}  // namespace

// Zero or negative sizes are stored as they are and only rejected at build time.
void BoxShape3D::set_size(Vector3 size) {
  _size = size;
  _changed();
}

BulletShape BoxShape3D::build_bullet_shape(std::string& error) const {
  // Written as a negated "greater than zero" so that NaN, which fails every comparison, is
  // rejected as well.
  if (!(_size.x > 0.0f && _size.y > 0.0f && _size.z > 0.0f)) {
    error = fmt::format("BoxShape3D size must be positive on every axis, got {}.", to_string(_size));
    return {};
  }
  // Bullet takes half extents, hence the factor 0.5.
  auto shape = std::make_shared<btBoxShape>(to_bt(_size * 0.5f));
  // The margin follows the smallest half extent: a 1 x 2 x 0.1 box gets 0.05 * 0.2 = 0.01, while a
  // unit box reaches the 0.04 cap.
  shape->setMargin(margin_for(std::min({_size.x, _size.y, _size.z}) * 0.5f));
  return {shape, nullptr};
}

void SphereShape3D::set_radius(float radius) {
  _radius = radius;
  _changed();
}

BulletShape SphereShape3D::build_bullet_shape(std::string& error) const {
  if (!(_radius > 0.0f)) {
    error = fmt::format("SphereShape3D radius must be positive, got {}.", _radius);
    return {};
  }
  // No margin is set here, since Bullet treats a sphere's whole radius as its margin.
  return {std::make_shared<btSphereShape>(_radius), nullptr};
}

void CapsuleShape3D::set_radius(float radius) {
  _radius = radius;
  _changed();
}
void CapsuleShape3D::set_height(float height) {
  _height = height;
  _changed();
}

BulletShape CapsuleShape3D::build_bullet_shape(std::string& error) const {
  if (!(_radius > 0.0f && _height > 0.0f)) {
    error = fmt::format("CapsuleShape3D radius and height must be positive, got radius {} and height {}.", _radius,
                        _height);
    return {};
  }
  // The total height includes both caps; a height below the diameter leaves a sphere.
  float cylinder = std::max(_height - 2.0f * _radius, 0.0f);
  // Bullet wants the height without the caps: radius 0.5 and height 2 give a middle part of 1.
  return {std::make_shared<btCapsuleShape>(_radius, cylinder), nullptr};
}

void CylinderShape3D::set_radius(float radius) {
  _radius = radius;
  _changed();
}
void CylinderShape3D::set_height(float height) {
  _height = height;
  _changed();
}

BulletShape CylinderShape3D::build_bullet_shape(std::string& error) const {
  if (!(_radius > 0.0f && _height > 0.0f)) {
    error = fmt::format("CylinderShape3D radius and height must be positive, got radius {} and height {}.", _radius,
                        _height);
    return {};
  }
  // Half extents again, with the axis along Y, so the radius goes into x and z.
  auto shape = std::make_shared<btCylinderShape>(btVector3(_radius, _height * 0.5f, _radius));
  shape->setMargin(margin_for(std::min(_radius, _height * 0.5f)));
  return {shape, nullptr};
}

void ConcavePolygonShape3D::set_faces(std::vector<Vector3> faces) {
  _faces = std::move(faces);
  _changed();
}

namespace {

struct TriangleStorage {
  btTriangleMesh mesh{true, false};
  btTriangleInfoMap info;
};

}  // namespace

// Reuses the last result only if the version still matches and the cache is the sole owner of both
// parts; while another holder keeps them, a separate mesh is built and takes over the cache.
BulletShape ConcavePolygonShape3D::build_bullet_shape(std::string& error) const {
  if (_faces.size() < 3 || _faces.size() % 3 != 0) {
    error = fmt::format("ConcavePolygonShape3D needs whole triangles (three points each), got {} points.",
                        _faces.size());
    return {};
  }
  // Building the bounding volume tree and the edge information is most of a level's load.
  if (_last_built.shape && _last_built_version == get_version() && _last_built.shape.use_count() == 1 &&
      _last_built.storage.use_count() == 1)
    return _last_built;
  auto storage = std::make_shared<TriangleStorage>();
  int kept = 0;
  for (size_t i = 0; i + 2 < _faces.size(); i += 3) {
    Vector3 a = _faces[i], b = _faces[i + 1], c = _faces[i + 2];
    // The cross product's length is twice the triangle's area. Skipped triangles shift later ones,
    // so Bullet's triangle indices need not match positions in `_faces`.
    if (glm::length(glm::cross(b - a, c - a)) <= 1e-12f) continue;  // degenerate: no surface
    storage->mesh.addTriangle(to_bt(a), to_bt(b), to_bt(c), false);
    ++kept;
  }
  if (kept == 0) {
    error = "ConcavePolygonShape3D has no triangle with an area.";
    return {};
  }
  // The constructor builds the tree at once, so all triangles must be in the mesh by now. The
  // shape keeps only a raw pointer to the mesh.
  auto shape = std::make_shared<btBvhTriangleMeshShape>(&storage->mesh, true, true);
  // Edge information smooths contacts across shared triangle edges (balls roll without bumps).
  btGenerateInternalEdgeInfo(shape.get(), &storage->info);
  // The storage travels with the shape because Bullet points into both its mesh and its edge map
  // without owning them.
  _last_built = {shape, storage};
  _last_built_version = get_version();
  return _last_built;
}

// `p` is in the shape's local space, centred on the origin.
bool point_in_shape(const Shape3D& shape, Vector3 p, float margin) {
  if (auto* box = dynamic_cast<const BoxShape3D*>(&shape)) {
    Vector3 half = box->get_size() * 0.5f;
    return std::abs(p.x) <= half.x + margin && std::abs(p.y) <= half.y + margin && std::abs(p.z) <= half.z + margin;
  }
  if (auto* sphere = dynamic_cast<const SphereShape3D*>(&shape)) return glm::length(p) <= sphere->get_radius() + margin;
  if (auto* capsule = dynamic_cast<const CapsuleShape3D*>(&shape)) {
    // Half the length of the segment between the cap centres. With height 2 and radius 0.5 it is
    // 0.5, so a point at y = 0.9 is measured from y = 0.5 and lies 0.4 away, inside.
    float half = std::max(capsule->get_height() * 0.5f - capsule->get_radius(), 0.0f);
    Vector3 axis_point(0.0f, clamp(p.y, -half, half), 0.0f);
    return glm::length(p - axis_point) <= capsule->get_radius() + margin;
  }
  return false;
}

}  // namespace qv
