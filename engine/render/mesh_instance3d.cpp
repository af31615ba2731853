/*
 * Registers the visual node classes and picks the material for each surface of a mesh node.
 * Overrides are stored by surface index, separately from the mesh, so they remain when the mesh is
 * replaced.
 */
#include "engine/render/mesh_instance3d.h"

#include "engine/core/class_registry.h"

namespace qv {

QV_REGISTER_CLASS(VisualInstance3D) { c.property("layers", &VisualInstance3D::layers); }

QV_REGISTER_CLASS(GeometryInstance3D) {
  c.property("material_override", &GeometryInstance3D::material_override);
  c.enum_property("cast_shadow", &GeometryInstance3D::cast_shadow,
                  {{"SHADOW_CASTING_SETTING_OFF", GeometryInstance3D::SHADOW_CASTING_SETTING_OFF},
                   {"SHADOW_CASTING_SETTING_ON", GeometryInstance3D::SHADOW_CASTING_SETTING_ON}});
}

QV_REGISTER_CLASS(MeshInstance3D) {
  c.property("mesh", &MeshInstance3D::mesh);
  c.property("skeleton", &MeshInstance3D::skeleton);
  c.property("skin", &MeshInstance3D::skin);
}

void MeshInstance3D::set_surface_override_material(int surface, std::shared_ptr<Material> material) {
  if (surface < 0) return;
  // Grows the list on demand, filling gaps with null, which means no override: setting surface 2
  // on an empty list gives three entries, the first two null. The index is not compared with the
  // mesh.
  if (surface >= int(_surface_overrides.size())) _surface_overrides.resize(size_t(surface) + 1);
  _surface_overrides[size_t(surface)] = std::move(material);
}

std::shared_ptr<Material> MeshInstance3D::get_surface_override_material(int surface) const {
  return surface >= 0 && surface < int(_surface_overrides.size()) ? _surface_overrides[size_t(surface)] : nullptr;
}

// Counts the mesh's surfaces, not the stored overrides, so it can differ from the list's length.
int MeshInstance3D::get_surface_override_material_count() const { return mesh ? mesh->get_surface_count() : 0; }

std::shared_ptr<Material> MeshInstance3D::get_active_material(int surface) const {
  if (material_override) return material_override;
  if (auto m = get_surface_override_material(surface)) return m;
  return mesh ? mesh->surface_get_material(surface) : nullptr;
}

}  // namespace qv
