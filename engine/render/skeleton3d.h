#pragma once
/// Skeletons for skinned meshes: named bones in a hierarchy, each with a rest transform and a
/// pose, and the Skin resource that binds a mesh's bone indices to them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/node3d.h"
#include "engine/core/resource.h"

namespace qv {

/// The bind of a skinned mesh: for each bone index in the mesh, which skeleton bone deforms it
/// (by name, or by index when no name is given) and the inverse bind matrix (mesh space to bone).
class Skin : public Resource {
  QV_CLASS(Skin, Resource)

 public:
  struct Bind {
    std::string bone_name;  ///< Preferred: looked up in the skeleton by name.
    int bone = -1;          ///< Used when the name is empty.
    Transform3D pose;       ///< Inverse bind matrix.
  };

  void add_named_bind(const std::string& bone_name, const Transform3D& inverse_bind) {
    _binds.push_back({bone_name, -1, inverse_bind});
  }
  void add_bind(int bone, const Transform3D& inverse_bind) { _binds.push_back({"", bone, inverse_bind}); }
  int get_bind_count() const { return int(_binds.size()); }
  const Bind& get_bind(int index) const { return _binds.at(size_t(index)); }
  const std::vector<Bind>& get_binds() const { return _binds; }
  std::shared_ptr<Resource> duplicate() const override {
    auto copy = std::make_shared<Skin>();
    copy->_binds = _binds;
    return copy;
  }

 private:
  std::vector<Bind> _binds;
};

/// A hierarchy of bones posed in skeleton space (the node's own space). Parents may be added
/// after children; global poses are recomputed lazily after any pose or rest change.
class Skeleton3D : public Node3D {
  QV_CLASS(Skeleton3D, Node3D)

 public:
  // --- Bones ------------------------------------------------------------------------------------
  /// Adds a bone with an identity rest and no parent; returns its index.
  int add_bone(const std::string& name);
  int get_bone_count() const { return int(_bones.size()); }
  /// The index of the bone with this name, or -1.
  int find_bone(const std::string& name) const;
  const std::string& get_bone_name(int bone) const;
  /// Sets the parent (-1 for a root); refused with an error when it would make a cycle.
  bool set_bone_parent(int bone, int parent);
  int get_bone_parent(int bone) const;
  std::vector<int> get_bone_children(int bone) const;

  /// The rest transform relative to the parent bone. Setting it does not change the pose
  /// (reset_bone_pose does).
  void set_bone_rest(int bone, const Transform3D& rest);
  Transform3D get_bone_rest(int bone) const;
  /// The rest transform in skeleton space.
  Transform3D get_bone_global_rest(int bone) const;

  // --- Pose -------------------------------------------------------------------------------------
  void set_bone_pose_position(int bone, const Vector3& position);
  void set_bone_pose_rotation(int bone, const Quaternion& rotation);
  void set_bone_pose_scale(int bone, const Vector3& scale);
  Vector3 get_bone_pose_position(int bone) const;
  Quaternion get_bone_pose_rotation(int bone) const;
  Vector3 get_bone_pose_scale(int bone) const;
  /// The pose relative to the parent bone.
  Transform3D get_bone_pose(int bone) const;
  /// The pose in skeleton space: the parents' poses applied down from the root.
  Transform3D get_bone_global_pose(int bone) const;
  /// Back to the rest transform: one bone, or every bone.
  void reset_bone_pose(int bone);
  void reset_bone_poses();

  /// Skinning matrices (skeleton space), one per bind of `skin`: global pose x inverse bind.
  /// Without a skin, one per bone: global pose x inverse global rest. A bind naming a missing
  /// bone gets the identity.
  std::vector<Transform3D> compute_skinning_transforms(const Skin* skin) const;
  /// Bumped whenever a pose or rest changes (renderers cache against it).
  uint64_t get_pose_version() const { return _pose_version; }

  /// A copy of bones, rests and poses from another skeleton (used when instancing imports).
  void copy_bones_from(const Skeleton3D& other);

 private:
  struct Bone {
    std::string name;
    int parent = -1;
    Transform3D rest;
    Vector3 position{0.0f};
    Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vector3 scale{1.0f};
  };

  bool _valid(int bone) const { return bone >= 0 && bone < int(_bones.size()); }
  void _pose_changed();
  void _update_global_poses() const;

  std::vector<Bone> _bones;
  // Bind -> bone indices of the last skin skinned (by its never-reused instance id).
  mutable uint64_t _bind_skin_id = 0;
  mutable uint64_t _bind_structure = 0;
  mutable std::vector<int> _bind_bones;
  uint64_t _structure_version = 1;
  mutable std::vector<Transform3D> _global_pose;
  mutable bool _global_dirty = true;
  uint64_t _pose_version = 1;
};

/// Splits a transform into translation, rotation and per-axis scale.
void decompose_transform(const Transform3D& t, Vector3& position, Quaternion& rotation, Vector3& scale);
/// Builds a transform from translation, rotation and per-axis scale (scale applied first).
Transform3D compose_transform(const Vector3& position, const Quaternion& rotation, const Vector3& scale);

}  // namespace qv
