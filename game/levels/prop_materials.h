#pragma once
/// Material helpers shared by the puzzle props.

#include <memory>

namespace qv {

class Material;
class Node;

/// Sets `material` as the override of every mesh in the subtree of `root`, the root included.
void override_mesh_materials(Node* root, const std::shared_ptr<Material>& material);

}  // namespace qv
