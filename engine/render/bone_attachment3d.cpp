/*
 * Keeps a node on a skeleton's bone by copying the bone's global transform, once when ready and
 * then whenever AnimationProcessor calls update_now after advancing the players.
 */
#include "engine/render/bone_attachment3d.h"

#include "engine/core/scene_tree.h"
#include "engine/render/animation_player.h"
#include "engine/render/skeleton3d.h"

namespace qv {

QV_REGISTER_CLASS(BoneAttachment3D) {
  c.property("bone_name", &BoneAttachment3D::bone_name);
  c.property("skeleton_path", &BoneAttachment3D::skeleton_path);
}

Skeleton3D* BoneAttachment3D::get_skeleton() const { return get_node_as<Skeleton3D>(skeleton_path); }

bool BoneAttachment3D::update_now() {
  // Skeleton and bone are looked up on every call, so a changed path or name takes effect at the
  // next update.
  Skeleton3D* skel = get_skeleton();
  int bone = skel ? skel->find_bone(bone_name) : -1;
  if (bone < 0) return false;
  set_global_transform(skel->get_global_transform() * skel->get_bone_global_pose(bone));
  return true;
}

void BoneAttachment3D::_enter_tree() {
  Node3D::_enter_tree();
  get_tree()->extension<AnimationProcessor>().add_attachment(this);
}

void BoneAttachment3D::_exit_tree() {
  if (auto* proc = get_tree()->find_extension<AnimationProcessor>()) proc->remove_attachment(this);
}

void BoneAttachment3D::_ready() { update_now(); }

}  // namespace qv
