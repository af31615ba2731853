/*
 * Keeps each bone's pose as a local position, rotation and scale, and turns these into the
 * matrices that deform a skinned mesh. Setters write the local values and call _pose_changed,
 * which marks the global poses stale and bumps the pose version. Readers of global poses call
 * _update_global_poses first, so a run of edits costs one recomputation. Bones name their parents
 * by index, and the loops that climb parents end only because set_bone_parent refuses cycles. A
 * second counter, _structure_version, tells when cached bind lookups must be redone.
 */
#include "engine/render/skeleton3d.h"

#include "engine/core/log.h"

namespace qv {

QV_REGISTER_CLASS(Skin) {}
QV_REGISTER_CLASS(Skeleton3D) {}

void decompose_transform(const Transform3D& t, Vector3& position, Quaternion& rotation, Vector3& scale) {
  position = t.origin;
  scale = t.get_scale();
  Basis b = t.orthonormalized_basis();
  if (glm::determinant(b) < 0.0f) {
    // A mirrored basis: fold the reflection into the x scale so the rotation stays proper.
    b[0] = -b[0];
    // Negating both the column and its scale leaves their product unchanged, so composing the
    // parts again gives back the mirrored basis.
    scale.x = -scale.x;
  }
  rotation = basis_to_quaternion(b);
}

Transform3D compose_transform(const Vector3& position, const Quaternion& rotation, const Vector3& scale) {
  return {basis_scaled(glm::mat3_cast(glm::normalize(rotation)), scale), position};
}

int Skeleton3D::add_bone(const std::string& name) {
  _bones.push_back(Bone{name});
  // A new bone can make a bind name resolve that did not before, so cached bind indices must be
  // looked up again.
  ++_structure_version;
  _pose_changed();
  return int(_bones.size()) - 1;
}

// With duplicate names the lowest index wins.
int Skeleton3D::find_bone(const std::string& name) const {
  for (size_t i = 0; i < _bones.size(); ++i)
    if (_bones[i].name == name) return int(i);
  return -1;
}

const std::string& Skeleton3D::get_bone_name(int bone) const {
  // The function returns a reference, so the fallback string has to outlive the call.
  static const std::string empty;
  return _valid(bone) ? _bones[size_t(bone)].name : empty;
}

bool Skeleton3D::set_bone_parent(int bone, int parent) {
  if (!_valid(bone) || (parent != -1 && !_valid(parent))) {
    log_error("Skeleton3D %s: bone index out of range (%d, parent %d).", get_name().c_str(), bone, parent);
    return false;
  }
  // Climbs from the new parent to its root; meeting the bone itself means it is already an
  // ancestor. With 1 under 0, putting 0 under 1 visits 1, then 0, and is refused.
  for (int p = parent; p != -1; p = _bones[size_t(p)].parent) {
    if (p == bone) {
      log_error("Skeleton3D %s: parenting bone %s under %s would make a cycle.", get_name().c_str(),
                _bones[size_t(bone)].name.c_str(), _bones[size_t(parent)].name.c_str());
      return false;
    }
  }
  _bones[size_t(bone)].parent = parent;
  _pose_changed();
  return true;
}

int Skeleton3D::get_bone_parent(int bone) const { return _valid(bone) ? _bones[size_t(bone)].parent : -1; }

std::vector<int> Skeleton3D::get_bone_children(int bone) const {
  std::vector<int> out;
  for (size_t i = 0; i < _bones.size(); ++i)
    if (_bones[i].parent == bone) out.push_back(int(i));
  return out;
}

void Skeleton3D::set_bone_rest(int bone, const Transform3D& rest) {
  if (!_valid(bone)) return;
  _bones[size_t(bone)].rest = rest;
  // The pose stays as it was, but skinning without a skin uses the rests, so caches keyed on the
  // pose version must see the change.
  _pose_changed();
}

Transform3D Skeleton3D::get_bone_rest(int bone) const { return _valid(bone) ? _bones[size_t(bone)].rest : Transform3D(); }

Transform3D Skeleton3D::get_bone_global_rest(int bone) const {
  Transform3D t;
  // Each ancestor's rest is multiplied on the left, so the root's ends up outermost; an invalid
  // index leaves the identity.
  for (int b = bone; _valid(b); b = _bones[size_t(b)].parent) t = _bones[size_t(b)].rest * t;
  return t;
}

void Skeleton3D::set_bone_pose_position(int bone, const Vector3& position) {
  if (!_valid(bone)) return;
  _bones[size_t(bone)].position = position;
  _pose_changed();
}

void Skeleton3D::set_bone_pose_rotation(int bone, const Quaternion& rotation) {
  if (!_valid(bone)) return;
  _bones[size_t(bone)].rotation = glm::normalize(rotation);
  _pose_changed();
}

void Skeleton3D::set_bone_pose_scale(int bone, const Vector3& scale) {
  if (!_valid(bone)) return;
  _bones[size_t(bone)].scale = scale;
  _pose_changed();
}

Vector3 Skeleton3D::get_bone_pose_position(int bone) const {
  return _valid(bone) ? _bones[size_t(bone)].position : Vector3(0.0f);
}
Quaternion Skeleton3D::get_bone_pose_rotation(int bone) const {
  return _valid(bone) ? _bones[size_t(bone)].rotation : Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
}
Vector3 Skeleton3D::get_bone_pose_scale(int bone) const {
  return _valid(bone) ? _bones[size_t(bone)].scale : Vector3(1.0f);
}

Transform3D Skeleton3D::get_bone_pose(int bone) const {
  if (!_valid(bone)) return {};
  const Bone& b = _bones[size_t(bone)];
  return compose_transform(b.position, b.rotation, b.scale);
}

Transform3D Skeleton3D::get_bone_global_pose(int bone) const {
  if (!_valid(bone)) return {};
  _update_global_poses();
  return _global_pose[size_t(bone)];
}

void Skeleton3D::reset_bone_pose(int bone) {
  if (!_valid(bone)) return;
  Bone& b = _bones[size_t(bone)];
  decompose_transform(b.rest, b.position, b.rotation, b.scale);
  _pose_changed();
}

void Skeleton3D::reset_bone_poses() {
  for (int i = 0; i < get_bone_count(); ++i) reset_bone_pose(i);
}

std::vector<Transform3D> Skeleton3D::compute_skinning_transforms(const Skin* skin) const {
  _update_global_poses();
  std::vector<Transform3D> out;
  if (!skin) {
    out.reserve(_bones.size());
    for (int i = 0; i < get_bone_count(); ++i) out.push_back(_global_pose[size_t(i)] * get_bone_global_rest(i).affine_inverse());
    return out;
  }
  const auto& binds = skin->get_binds();
  // Names are resolved once and reused until another skin, a changed bone list or a different
  // number of binds appears. Reparenting and posing keep the cache, since they leave bone indices
  // alone.
  if (_bind_skin_id != skin->get_instance_id() || _bind_structure != _structure_version || _bind_bones.size() != binds.size()) {
    _bind_bones.clear();
    for (const Skin::Bind& bind : binds) _bind_bones.push_back(bind.bone_name.empty() ? bind.bone : find_bone(bind.bone_name));
    _bind_skin_id = skin->get_instance_id();
    _bind_structure = _structure_version;
  }
  out.reserve(binds.size());
  for (size_t i = 0; i < binds.size(); ++i) {
    int bone = _bind_bones[i];
    out.push_back(_valid(bone) ? _global_pose[size_t(bone)] * binds[i].pose : Transform3D());
  }
  return out;
}

void Skeleton3D::copy_bones_from(const Skeleton3D& other) {
  _bones = other._bones;
  // The copied list may order its bones differently, so indices cached for the old list no longer
  // hold.
  ++_structure_version;
  _pose_changed();
}

void Skeleton3D::_pose_changed() {
  _global_dirty = true;
  ++_pose_version;
}

void Skeleton3D::_update_global_poses() const {
  if (!_global_dirty) return;
  size_t n = _bones.size();
  _global_pose.assign(n, Transform3D());
  std::vector<char> done(n, 0);
  // Parents may come after children in the list: resolve each chain from its root down.
  std::vector<int> chain;
  for (size_t i = 0; i < n; ++i) {
    chain.clear();
    // Collects the unresolved part of the path to the root. If bone 0 has parent 2 and 2 is a
    // root, the chain is 0, 2; resolved backwards, 2 is ready when 0 multiplies by it.
    for (int b = int(i); b != -1 && !done[size_t(b)]; b = _bones[size_t(b)].parent) chain.push_back(b);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      const Bone& bone = _bones[size_t(*it)];
      Transform3D local = compose_transform(bone.position, bone.rotation, bone.scale);
      _global_pose[size_t(*it)] = bone.parent == -1 ? local : _global_pose[size_t(bone.parent)] * local;
      done[size_t(*it)] = 1;
    }
  }
  _global_dirty = false;
}

}  // namespace qv
