/*
 * Stores triangle surfaces, generates the primitive shapes and derives bounds and face lists from
 * them. Array meshes keep what they are given after validation, while primitives rebuild their
 * single surface the next time it is read after a setting changed. Both paths end in `_changed()`,
 * which takes a new version number; the cached bounds compare against that number. The shape
 * builders share three helpers that append to the output arrays, for flat quads, surfaces of
 * revolution and discs, so one surface can be assembled from several calls.
 */
#include "engine/render/mesh.h"

#include <cmath>

#include "engine/core/class_registry.h"
#include "engine/core/log.h"
#include "engine/render/material.h"

namespace qv {

QV_REGISTER_CLASS(Mesh) { c.property("resource_name", &Mesh::resource_name); }
QV_REGISTER_CLASS(ArrayMesh) {}
QV_REGISTER_CLASS(PrimitiveMesh) { c.property("material", &PrimitiveMesh::material); }
QV_REGISTER_CLASS(BoxMesh) { c.property("size", &BoxMesh::size); }
QV_REGISTER_CLASS(PlaneMesh) { c.property("size", &PlaneMesh::size); }
QV_REGISTER_CLASS(SphereMesh) {
  c.property("radius", &SphereMesh::radius);
  c.property("height", &SphereMesh::height);
  c.property("radial_segments", &SphereMesh::radial_segments);
  c.property("rings", &SphereMesh::rings);
}
QV_REGISTER_CLASS(CylinderMesh) {
  c.property("top_radius", &CylinderMesh::top_radius);
  c.property("bottom_radius", &CylinderMesh::bottom_radius);
  c.property("height", &CylinderMesh::height);
  c.property("radial_segments", &CylinderMesh::radial_segments);
}
QV_REGISTER_CLASS(CapsuleMesh) {
  c.property("radius", &CapsuleMesh::radius);
  c.property("height", &CapsuleMesh::height);
  c.property("radial_segments", &CapsuleMesh::radial_segments);
  c.property("rings", &CapsuleMesh::rings);
}

namespace {
// Surface getters return references, so an index out of range needs an object that outlives the
// call.
const SurfaceArrays kEmptyArrays;
const std::string kEmptyName;
constexpr float kPi = 3.14159265358979323846f;
}  // namespace

// --- AABB -----------------------------------------------------------------------------------------

AABB AABB::merge(const AABB& o) const {
  // A default box counts as a point at the origin, not as nothing: merging it with a box from 2 to
  // 3 gives one from 0 to 3.
  Vector3 a = glm::min(position, o.position);
  Vector3 b = glm::max(end(), o.end());
  return {a, b - a};
}

AABB AABB::expand(const Vector3& p) const {
  Vector3 a = glm::min(position, p);
  Vector3 b = glm::max(end(), p);
  return {a, b - a};
}

// Starts from a transformed corner rather than a default box, which would pull the origin in. The
// three low bits of `i` choose the far side on x, y and z: 5 is binary 101, so that corner is
// moved along x and z but not y.
AABB AABB::transformed(const Transform3D& t) const {
  AABB out{t.xform(position), Vector3(0.0f)};
  for (int i = 1; i < 8; ++i) {
    Vector3 corner = position + Vector3(i & 1 ? size.x : 0.0f, i & 2 ? size.y : 0.0f, i & 4 ? size.z : 0.0f);
    out = out.expand(t.xform(corner));
  }
  return out;
}

// --- SurfaceArrays --------------------------------------------------------------------------------

std::string SurfaceArrays::validate() const {
  const size_t n = vertices.size();
  auto optional_ok = [n](size_t size) { return size == 0 || size == n; };
  if (!optional_ok(normals.size())) return "normals count differs from vertex count";
  if (!optional_ok(uvs.size())) return "uvs count differs from vertex count";
  if (!optional_ok(colors.size())) return "colors count differs from vertex count";
  if (!optional_ok(bones.size())) return "bones count differs from vertex count";
  // The skinning arrays go together: bones without weights, or the reverse, are refused.
  if (bones.size() != weights.size()) return "bones and weights counts differ";
  if (corner_count() % 3 != 0) return "corner count is not a multiple of 3";
  // `get_faces` looks vertices up by these indices with no check of its own, so it relies on this
  // test.
  for (uint32_t i : indices)
    if (i >= n) return "index " + std::to_string(i) + " is out of range";
  return {};
}

// --- Mesh -----------------------------------------------------------------------------------------

std::vector<Vector3> Mesh::get_faces() const {
  std::vector<Vector3> faces;
  for (int s = 0; s < get_surface_count(); ++s) {
    const SurfaceArrays& a = surface_get_arrays(s);
    if (a.indices.empty()) {
      // Integer division drops an incomplete last triangle: 8 vertices give 6 corners.
      faces.insert(faces.end(), a.vertices.begin(), a.vertices.begin() + (a.vertices.size() / 3) * 3);
    } else {
      for (size_t i = 0; i + 2 < a.indices.size(); i += 3)
        for (int k = 0; k < 3; ++k) faces.push_back(a.vertices[a.indices[i + k]]);
    }
  }
  return faces;
}

AABB Mesh::get_aabb() const {
  // Reading the arrays first lets a generated mesh rebuild (and bump the version) before the check.
  for (int s = 0; s < get_surface_count(); ++s) (void)surface_get_arrays(s);
  // Versions start at 1 and `_aabb_version` at 0, so the first call computes the box. A mesh
  // without vertices caches a zero box at the origin.
  if (_aabb_version == _version) return _aabb;
  bool first = true;
  AABB box;
  for (int s = 0; s < get_surface_count(); ++s) {
    for (const Vector3& v : surface_get_arrays(s).vertices) {
      box = first ? AABB{v, Vector3(0.0f)} : box.expand(v);
      first = false;
    }
  }
  _aabb = box;
  _aabb_version = _version;
  return box;
}

// --- ArrayMesh ------------------------------------------------------------------------------------

bool ArrayMesh::add_surface_from_arrays(SurfaceArrays arrays, std::shared_ptr<Material> material,
                                        const std::string& name) {
  // Checked before anything is stored, so a refused surface leaves the list and the version as
  // they were.
  std::string problem = arrays.validate();
  if (!problem.empty()) {
    log_error("ArrayMesh '%s' refused surface %d: %s.", resource_name.empty() ? get_path() : resource_name,
              int(_surfaces.size()), problem);
    return false;
  }
  _surfaces.push_back({std::move(arrays), std::move(material), name});
  _changed();
  return true;
}

// Like adding a surface, this ends the life of references handed out by the getters.
void ArrayMesh::clear_surfaces() {
  _surfaces.clear();
  _changed();
}

const std::string& ArrayMesh::surface_get_name(int index) const {
  return index >= 0 && index < int(_surfaces.size()) ? _surfaces[index].name : kEmptyName;
}

const SurfaceArrays& ArrayMesh::surface_get_arrays(int index) const {
  return index >= 0 && index < int(_surfaces.size()) ? _surfaces[index].arrays : kEmptyArrays;
}

std::shared_ptr<Material> ArrayMesh::surface_get_material(int index) const {
  return index >= 0 && index < int(_surfaces.size()) ? _surfaces[index].material : nullptr;
}

// Takes no new version, since the arrays are unchanged and the material is not part of the bounds.
// An index out of range is ignored.
void ArrayMesh::surface_set_material(int index, std::shared_ptr<Material> material) {
  if (index >= 0 && index < int(_surfaces.size())) _surfaces[index].material = std::move(material);
}

// The copy is a new object with its own version, empty GPU slot and uncomputed bounds; of the
// resource's own data only the name and surfaces are set here.
std::shared_ptr<Resource> ArrayMesh::duplicate() const {
  auto copy = std::make_shared<ArrayMesh>();
  copy->resource_name = resource_name;
  copy->_surfaces = _surfaces;
  return copy;
}

// --- PrimitiveMesh --------------------------------------------------------------------------------

const SurfaceArrays& PrimitiveMesh::surface_get_arrays(int index) const {
  if (index != 0) return kEmptyArrays;
  // `_shape_key` must hold each setting that `_build` reads, because a change to one left out
  // would keep the old arrays. Assigning a setting does nothing by itself: the version moves only
  // when this method next runs. A rebuild refills `_arrays` in place, so a reference returned
  // earlier then shows the new shape.
  std::vector<float> key = _shape_key();
  if (key != _built_key || _arrays.vertices.empty()) {
    _arrays = SurfaceArrays{};
    _build(_arrays);
    _built_key = std::move(key);
    _changed();
  }
  return _arrays;
}

std::shared_ptr<Material> PrimitiveMesh::surface_get_material(int index) const {
  return index == 0 ? material : nullptr;
}

void PrimitiveMesh::surface_set_material(int index, std::shared_ptr<Material> m) {
  if (index == 0) material = std::move(m);
}

namespace {

// Appends a parallelogram spanned by `u` and `v` from `origin`. Each quad has its own four
// vertices, so neighbouring box faces keep separate normals and hard edges. Texture v is 1 at the
// origin edge and 0 at the far one.
void add_quad(SurfaceArrays& out, Vector3 origin, Vector3 u, Vector3 v, Vector3 normal) {
  auto base = uint32_t(out.vertices.size());
  const Vector3 corners[4] = {origin, origin + u, origin + u + v, origin + v};
  const Vector2 uvs[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  for (int i = 0; i < 4; ++i) {
    out.vertices.push_back(corners[i]);
    out.normals.push_back(normal);
    out.uvs.push_back(uvs[i]);
  }
  // Wind counter-clockwise as seen from the side the normal points to.
  bool ccw = glm::dot(glm::cross(u, v), normal) > 0.0f;
  const uint32_t order_ccw[6] = {0, 1, 2, 0, 2, 3};
  const uint32_t order_cw[6] = {0, 2, 1, 0, 3, 2};
  for (uint32_t i : ccw ? order_ccw : order_cw) out.indices.push_back(base + i);
}

/// A surface of revolution around Y from a profile of (radius, y) points, bottom to top, with
/// normals from the profile's slopes (or the given ones).
void add_lathe(SurfaceArrays& out, const std::vector<Vector2>& profile, const std::vector<Vector2>& profile_normals,
               int segments) {
  // Fewer than three segments cannot enclose a volume.
  segments = std::max(segments, 3);
  auto base = uint32_t(out.vertices.size());
  const int rows = int(profile.size());
  for (int r = 0; r < rows; ++r) {
    // One column more than there are segments: the last lies on the first but has u = 1 instead of
    // 0, so the texture does not run backwards across the seam.
    for (int s = 0; s <= segments; ++s) {
      float a = 2.0f * kPi * float(s) / float(segments);
      float cs = std::cos(a), sn = std::sin(a);
      out.vertices.push_back({profile[r].x * sn, profile[r].y, profile[r].x * cs});
      Vector2 n = profile_normals[r];
      // The tiny offset turns a zero normal into straight up instead of dividing by zero.
      out.normals.push_back(glm::normalize(Vector3(n.x * sn, n.y, n.x * cs) + Vector3(0.0f, 1e-9f, 0.0f)));
      out.uvs.push_back({float(s) / float(segments), 1.0f - float(r) / float(std::max(rows - 1, 1))});
    }
  }
  for (int r = 0; r + 1 < rows; ++r) {
    for (int s = 0; s < segments; ++s) {
      // With 32 segments a row has 33 vertices, so for r = 1, s = 2 and base 0 the corners are a =
      // 35, b = 36, c = 68, d = 69. The order faces outwards only if the profile runs from bottom
      // to top.
      uint32_t a = base + uint32_t(r * (segments + 1) + s), b = a + 1;
      uint32_t c = a + uint32_t(segments + 1), d = c + 1;
      out.indices.insert(out.indices.end(), {a, b, d, a, d, c});
    }
  }
}

// A fan around a centre vertex, with the order of its rim corners swapped when facing down. A
// radius of zero adds nothing, which is how a cone gets its point.
void add_disc(SurfaceArrays& out, float radius, float y, bool up, int segments) {
  if (radius <= 0.0f) return;
  segments = std::max(segments, 3);
  auto center = uint32_t(out.vertices.size());
  Vector3 n(0, up ? 1.0f : -1.0f, 0);
  out.vertices.push_back({0, y, 0});
  out.normals.push_back(n);
  out.uvs.push_back({0.5f, 0.5f});
  for (int s = 0; s <= segments; ++s) {
    float a = 2.0f * kPi * float(s) / float(segments);
    out.vertices.push_back({radius * std::sin(a), y, radius * std::cos(a)});
    out.normals.push_back(n);
    out.uvs.push_back({0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)});
  }
  for (int s = 0; s < segments; ++s) {
    uint32_t a = center + 1 + uint32_t(s), b = a + 1;
    if (up)
      out.indices.insert(out.indices.end(), {center, a, b});
    else
      out.indices.insert(out.indices.end(), {center, b, a});
  }
}

}  // namespace

void BoxMesh::_build(SurfaceArrays& out) const {
  Vector3 h = size * 0.5f;
  add_quad(out, {-h.x, -h.y, h.z}, {size.x, 0, 0}, {0, size.y, 0}, {0, 0, 1});     // +Z
  add_quad(out, {h.x, -h.y, -h.z}, {-size.x, 0, 0}, {0, size.y, 0}, {0, 0, -1});   // -Z
  add_quad(out, {h.x, -h.y, h.z}, {0, 0, -size.z}, {0, size.y, 0}, {1, 0, 0});     // +X
  add_quad(out, {-h.x, -h.y, -h.z}, {0, 0, size.z}, {0, size.y, 0}, {-1, 0, 0});   // -X
  add_quad(out, {-h.x, h.y, h.z}, {size.x, 0, 0}, {0, 0, -size.z}, {0, 1, 0});     // +Y
  add_quad(out, {-h.x, -h.y, -h.z}, {size.x, 0, 0}, {0, 0, size.z}, {0, -1, 0});   // -Y
}

void PlaneMesh::_build(SurfaceArrays& out) const {
  add_quad(out, {-size.x * 0.5f, 0, size.y * 0.5f}, {size.x, 0, 0}, {0, 0, -size.y}, {0, 1, 0});
}

// The profile scales a unit half circle by the radius and half the height separately, which gives
// an ellipsoid when they differ.
void SphereMesh::_build(SurfaceArrays& out) const {
  const int n = std::max(rings, 2);
  const float half = height * 0.5f;
  std::vector<Vector2> profile, normals;
  for (int r = 0; r <= n; ++r) {
    float phi = kPi * float(r) / float(n);  // 0 at the bottom pole
    // Exact poles: a ring of nearly equal points would make slivers facing any way.
    float x = (r == 0 || r == n) ? 0.0f : std::sin(phi), y = -std::cos(phi);
    profile.push_back({radius * x, half * y});
    // Ellipsoid normal: gradient of (x/r)^2 + (y/h)^2.
    Vector2 g(radius > 0 ? x / radius : 0.0f, half > 0 ? y / half : 0.0f);
    // The gradient is zero when both radius and height are zero; up is used then.
    normals.push_back(glm::length(g) > 0 ? glm::normalize(g) : Vector2(0, 1));
  }
  add_lathe(out, profile, normals, radial_segments);
}

void CylinderMesh::_build(SurfaceArrays& out) const {
  const float h = height * 0.5f;
  // The perpendicular of the side's slope: bottom radius 1, top 0 and height 1 give about (0.71,
  // 0.71), outwards and up. The offset avoids normalising a zero vector.
  Vector2 side = glm::normalize(Vector2(height, bottom_radius - top_radius) + Vector2(1e-9f, 0.0f));
  add_lathe(out, {{bottom_radius, -h}, {top_radius, h}}, {side, side}, radial_segments);
  // The caps have their own vertices, so their flat normals do not blend with the side's.
  add_disc(out, top_radius, h, true, radial_segments);
  add_disc(out, bottom_radius, -h, false, radial_segments);
}

void CapsuleMesh::_build(SurfaceArrays& out) const {
  // The radius is limited to half the height, so the caps never overlap: radius 1 with height 1
  // becomes 0.5, a sphere with `mid` 0. Radius 0.5 with height 2 leaves `mid` at 0.5.
  const float r = std::min(radius, height * 0.5f);
  const float mid = height * 0.5f - r;
  const int cap_rings = std::max(rings, 2);
  std::vector<Vector2> profile, normals;
  for (int i = 0; i <= cap_rings; ++i) {  // bottom hemisphere, pole first
    float phi = 0.5f * kPi * float(i) / float(cap_rings);
    profile.push_back({r * std::sin(phi), -mid - r * std::cos(phi)});
    normals.push_back({std::sin(phi), -std::cos(phi)});
  }
  // Repeats the equator at +mid; the strip between the two equator rows is the straight side.
  for (int i = 0; i <= cap_rings; ++i) {  // top hemisphere, equator first
    float phi = 0.5f * kPi * float(i) / float(cap_rings);
    profile.push_back({r * std::cos(phi), mid + r * std::sin(phi)});
    normals.push_back({std::cos(phi), std::sin(phi)});
  }
  add_lathe(out, profile, normals, radial_segments);
}

}  // namespace qv
