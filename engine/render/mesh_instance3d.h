#pragma once
/// A node showing a mesh, with per-surface material overrides and optional skinning.

#include <memory>
#include <vector>

#include "engine/core/node_path.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/skeleton3d.h"
#include "engine/render/visual_instance3d.h"

namespace qv {

/// A node that shows a mesh.
class MeshInstance3D : public GeometryInstance3D {
  QV_CLASS(MeshInstance3D, GeometryInstance3D)

 public:
  /// Null draws nothing.
  std::shared_ptr<Mesh> mesh;
  /// The Skeleton3D that deforms a skinned mesh (bone indices in the mesh index its bones).
  NodePath skeleton{".."};
  /// The bind of the mesh's bone indices to the skeleton; without one, bone i is skeleton bone i
  /// bound at its rest. Skinning runs on the GPU, up to 64 bones.
  std::shared_ptr<Skin> skin;

  void set_mesh(std::shared_ptr<Mesh> m) { mesh = std::move(m); }
  const std::shared_ptr<Mesh>& get_mesh() const { return mesh; }

  /// Overrides the material of one surface for this node only (null clears the override).
  void set_surface_override_material(int surface, std::shared_ptr<Material> material);
  std::shared_ptr<Material> get_surface_override_material(int surface) const;
  int get_surface_override_material_count() const;
  /// The material a surface is drawn with: the node's material override, else the surface
  /// override, else the mesh's own surface material (null: the default material).
  std::shared_ptr<Material> get_active_material(int surface) const;

  AABB get_aabb() const override { return mesh ? mesh->get_aabb() : AABB{}; }

 private:
  std::vector<std::shared_ptr<Material>> _surface_overrides;
};

}  // namespace qv
