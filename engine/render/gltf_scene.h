#pragma once
/// Imported glTF 2.0 models (".glb", ".gltf") as scenes: loading a model decodes it into
/// meshes, materials, skins and clips; instantiate() builds a fresh node tree from them.
///
/// The tree: a root Node3D (named after the file) holding the model's node hierarchy with its
/// names; meshes become MeshInstance3D with ArrayMesh surfaces and StandardMaterial3D named as
/// in the file; the joints of each skin become the bones of one Skeleton3D (named "Skeleton3D",
/// placed where the topmost joint's parent is) with the skinned meshes as its children, and
/// non-joint nodes below a joint hang from a BoneAttachment3D; the clips go into the default
/// library of an AnimationPlayer named "AnimationPlayer" under the root (root node "..").
/// A clip loops when its extras hold "loop": true.
///
/// Scene files reach the parts of a model by the file's name ending: "x.clips.glb" loads as the
/// AnimationLibrary of its clips, "x.mesh.glb" as its first mesh (ArrayMesh); "x.glb" is the scene.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/resource.h"

namespace qv {

class AnimationLibrary;
class ArrayMesh;
class Skin;

/// A glTF model decoded once and instanced as a node tree.
class GltfScene : public SceneResource {
  QV_CLASS(GltfScene, SceneResource)

 public:
  /// Largest model file or external buffer read; a larger one is refused naming the file.
  static constexpr size_t MAX_FILE_BYTES = size_t(64) << 20;

  /// One node of the tree instantiate() builds; parents come before their children.
  struct NodeDesc {
    enum Kind { NODE3D, MESH, SKELETON, BONE_ATTACHMENT };
    Kind kind = NODE3D;
    std::string name;
    int parent = -1;  ///< Index in the list; -1 for children of the root.
    Transform3D transform;
    std::shared_ptr<ArrayMesh> mesh;
    std::shared_ptr<Skin> skin;
    std::string bone_name;  ///< Bone attachments.
    struct Bone {
      std::string name;
      int parent = -1;
      Transform3D rest;
    };
    std::vector<Bone> bones;  ///< Skeletons.
  };

  /// Decodes a file; null with `error` naming the file and the fault when it cannot.
  static std::shared_ptr<GltfScene> load_from_file(const std::string& file_path, std::string& error);

  std::unique_ptr<Node> instantiate() const override;

  const std::string& get_root_name() const { return _root_name; }
  const std::vector<NodeDesc>& get_nodes() const { return _nodes; }
  /// The clips (shared by every instance); null when the model has none.
  const std::shared_ptr<AnimationLibrary>& get_animation_library() const { return _library; }

 private:
  friend struct GltfImporter;
  std::string _root_name;
  std::vector<NodeDesc> _nodes;
  std::shared_ptr<AnimationLibrary> _library;
};

}  // namespace qv
