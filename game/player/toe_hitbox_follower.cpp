/*
 * Copies one bone's global transform onto the trigger volume in every frame and every physics
 * step, after resolving the skeleton and bone index once at ready; if either is missing, both
 * updates are switched off.
 */
#include "game/player/toe_hitbox_follower.h"

#include "engine/core/log.h"
#include "engine/render/skeleton3d.h"

namespace qv {

QV_REGISTER_CLASS(ToeHitboxFollower) {
  c.property("skeleton_path", &ToeHitboxFollower::skeleton_path).property("bone_name", &ToeHitboxFollower::bone_name);
}

void ToeHitboxFollower::_ready() {
  set_process_priority(-100);
  set_physics_process_priority(-100);
  auto* skeleton = get_node_as<Skeleton3D>(skeleton_path);
  if (!skeleton) {
    log_error("%s is missing its skeleton at %s.", get_name(), skeleton_path.to_string());
    set_process(false);
    set_physics_process(false);
    return;
  }
  _bone = skeleton->find_bone(bone_name);
  if (_bone < 0) {
    log_error("ToeKickHitbox skeleton is missing bone: %s", bone_name);
    set_process(false);
    set_physics_process(false);
    return;
  }
  _skeleton = skeleton;
  follow();
}

bool ToeHitboxFollower::follow() {
  Skeleton3D* skeleton = _skeleton.get();
  if (!skeleton || _bone < 0) return false;
  // The bone's pose is relative to its skeleton, so the skeleton's world transform must stand on
  // the left of the product; swapped, the volume would leave the foot once the character moves or
  // turns.
  set_global_transform(skeleton->get_global_transform() * skeleton->get_bone_global_pose(_bone));
  return true;
}

void ToeHitboxFollower::_process(double /*delta*/) { follow(); }

void ToeHitboxFollower::_physics_process(double /*delta*/) { follow(); }

}  // namespace qv
