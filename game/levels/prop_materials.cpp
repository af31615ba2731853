/*
 * Walks a subtree from parent to children and replaces each mesh's override; a null root does
 * nothing, a null material clears overrides.
 */
#include "game/levels/prop_materials.h"

#include "engine/render/mesh_instance3d.h"

namespace qv {

void override_mesh_materials(Node* root, const std::shared_ptr<Material>& material) {
  if (!root) return;
  if (auto* mesh = dynamic_cast<MeshInstance3D*>(root)) mesh->material_override = material;
  for (int i = 0; i < root->get_child_count(); ++i) override_mesh_materials(root->get_child(i), material);
}

}  // namespace qv
