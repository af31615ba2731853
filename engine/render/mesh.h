#pragma once
/// Meshes: surfaces of triangles with their materials. The CPU arrays stay available after the
/// GPU upload (collision generation reads them).

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/resource.h"

namespace qv {

class Material;

/// An axis-aligned box: `position` is the minimum corner.
struct AABB {
  Vector3 position{0.0f};
  Vector3 size{0.0f};

  Vector3 end() const { return position + size; }
  Vector3 get_center() const { return position + size * 0.5f; }
  bool has_volume() const { return size.x > 0 && size.y > 0 && size.z > 0; }
  AABB merge(const AABB& o) const;
  AABB expand(const Vector3& point) const;
  /// The box around this one moved by `t` (all eight corners transformed).
  AABB transformed(const Transform3D& t) const;
};

/// The vertex arrays of one surface: a triangle list (indexed when `indices` is not empty,
/// counter-clockwise front faces). Optional arrays are empty or as long as `vertices`.
struct SurfaceArrays {
  std::vector<Vector3> vertices;
  std::vector<Vector3> normals;
  std::vector<Vector2> uvs;
  std::vector<Color> colors;
  std::vector<uint32_t> indices;
  std::vector<glm::ivec4> bones;   ///< Up to four bone indices per vertex (skinned meshes).
  std::vector<Vector4> weights;    ///< Their weights, summing to 1.

  /// Number of triangle corners drawn.
  size_t corner_count() const { return indices.empty() ? vertices.size() : indices.size(); }
  /// Empty when the arrays are consistent, else what is wrong.
  std::string validate() const;
};

/// GPU copy of a mesh, owned by the mesh and made by the renderer.
struct MeshGpuData {
  virtual ~MeshGpuData() = default;
};

/// Surfaces of triangles with their materials and bounds.
class Mesh : public Resource {
  QV_CLASS(Mesh, Resource)

 public:
  std::string resource_name;

  virtual int get_surface_count() const = 0;
  /// The arrays of surface `index` (empty arrays for an index out of range).
  virtual const SurfaceArrays& surface_get_arrays(int index) const = 0;
  virtual std::shared_ptr<Material> surface_get_material(int index) const = 0;
  virtual void surface_set_material(int index, std::shared_ptr<Material> material) = 0;
  /// Every triangle of every surface as three consecutive corners, in mesh space.
  std::vector<Vector3> get_faces() const;
  /// Bounds of every surface (cached until the arrays change).
  AABB get_aabb() const;
  /// Changes whenever the arrays change, so the GPU copy is rebuilt; unique across meshes, so a
  /// mesh made where a freed one lived never matches what was drawn from the old one.
  uint64_t get_version() const { return _version; }

  /// Renderer-owned GPU copy (null until first drawn).
  std::unique_ptr<MeshGpuData>& gpu_data() const { return _gpu; }

 protected:
  void _changed() const { _version = _next_version(); }

 private:
  static uint64_t _next_version() {
    static std::atomic<uint64_t> next{1};
    return next++;
  }
  mutable uint64_t _version = _next_version();
  mutable AABB _aabb;
  mutable uint64_t _aabb_version = 0;
  mutable std::unique_ptr<MeshGpuData> _gpu;
};

/// A mesh built from arrays in code or by importers.
class ArrayMesh : public Mesh {
  QV_CLASS(ArrayMesh, Mesh)

 public:
  /// Adds a surface; false (with an error) when the arrays are inconsistent.
  bool add_surface_from_arrays(SurfaceArrays arrays, std::shared_ptr<Material> material = nullptr,
                               const std::string& name = "");
  void clear_surfaces();
  const std::string& surface_get_name(int index) const;

  int get_surface_count() const override { return int(_surfaces.size()); }
  const SurfaceArrays& surface_get_arrays(int index) const override;
  std::shared_ptr<Material> surface_get_material(int index) const override;
  void surface_set_material(int index, std::shared_ptr<Material> material) override;
  /// A copy with its own surfaces list (arrays copied, materials shared).
  std::shared_ptr<Resource> duplicate() const override;

 private:
  struct Surface {
    SurfaceArrays arrays;
    std::shared_ptr<Material> material;
    std::string name;
  };
  std::vector<Surface> _surfaces;
};

/// A mesh generated from a few settings: one surface, rebuilt when a setting changed.
class PrimitiveMesh : public Mesh {
  QV_CLASS(PrimitiveMesh, Mesh)

 public:
  std::shared_ptr<Material> material;

  int get_surface_count() const override { return 1; }
  const SurfaceArrays& surface_get_arrays(int index) const override;
  std::shared_ptr<Material> surface_get_material(int index) const override;
  void surface_set_material(int index, std::shared_ptr<Material> m) override;

 protected:
  /// The settings the shape depends on, compared to decide a rebuild.
  virtual std::vector<float> _shape_key() const = 0;
  virtual void _build(SurfaceArrays& out) const = 0;

 private:
  mutable SurfaceArrays _arrays;
  mutable std::vector<float> _built_key;
};

/// A box centred on the origin.
class BoxMesh : public PrimitiveMesh {
  QV_CLASS(BoxMesh, PrimitiveMesh)

 public:
  Vector3 size{1.0f, 1.0f, 1.0f};

 protected:
  std::vector<float> _shape_key() const override { return {size.x, size.y, size.z}; }
  void _build(SurfaceArrays& out) const override;
};

/// A flat rectangle in the XZ plane facing +Y, centred on the origin.
class PlaneMesh : public PrimitiveMesh {
  QV_CLASS(PlaneMesh, PrimitiveMesh)

 public:
  Vector2 size{2.0f, 2.0f};

 protected:
  std::vector<float> _shape_key() const override { return {size.x, size.y}; }
  void _build(SurfaceArrays& out) const override;
};

/// A UV sphere (an ellipsoid when height differs from twice the radius).
class SphereMesh : public PrimitiveMesh {
  QV_CLASS(SphereMesh, PrimitiveMesh)

 public:
  float radius = 0.5f;
  float height = 1.0f;
  int radial_segments = 32;
  int rings = 16;

 protected:
  std::vector<float> _shape_key() const override { return {radius, height, float(radial_segments), float(rings)}; }
  void _build(SurfaceArrays& out) const override;
};

/// A capped cylinder or cone along Y, centred on the origin.
class CylinderMesh : public PrimitiveMesh {
  QV_CLASS(CylinderMesh, PrimitiveMesh)

 public:
  float top_radius = 0.5f;
  float bottom_radius = 0.5f;
  float height = 2.0f;
  int radial_segments = 32;

 protected:
  std::vector<float> _shape_key() const override { return {top_radius, bottom_radius, height, float(radial_segments)}; }
  void _build(SurfaceArrays& out) const override;
};

/// A capsule along Y; `height` is the total height including both caps.
class CapsuleMesh : public PrimitiveMesh {
  QV_CLASS(CapsuleMesh, PrimitiveMesh)

 public:
  float radius = 0.5f;
  float height = 2.0f;
  int radial_segments = 32;
  int rings = 8;

 protected:
  std::vector<float> _shape_key() const override { return {radius, height, float(radial_segments), float(rings)}; }
  void _build(SurfaceArrays& out) const override;
};

}  // namespace qv
