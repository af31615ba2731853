/*
 * Meets a flat ray from the ball with the keeper's line and compares the x of that point with the
 * keeper's x. get_shot_sample does the geometry and returns an invalid sample when there is no
 * usable meeting point; is_shot_aimed_at_keeper adds the width test. The keeper is looked up at
 * each call, so the answer follows its current position.
 */
#include "game/levels/kick_direction_checker.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/node3d.h"
#include "game/levels/moving_decoy_keeper.h"

namespace qv {

QV_REGISTER_CLASS(KickDirectionChecker) {
  c.property("keeper_path", &KickDirectionChecker::keeper_path)
      .property("keeper_hit_half_width", &KickDirectionChecker::keeper_hit_half_width)
      .property("min_forward_distance", &KickDirectionChecker::min_forward_distance)
      .property("max_forward_distance", &KickDirectionChecker::max_forward_distance);
}

void KickDirectionChecker::_ready() {
  if (!get_node_as<Node3D>(keeper_path)) log_error("KickDirectionChecker is missing its authored keeper node.");
}

KickDirectionChecker::ShotSample KickDirectionChecker::get_shot_sample(Node3D* ball, Vector3 kick_direction) const {
  auto* keeper = get_node_as<Node3D>(keeper_path);
  if (!ball || !keeper) return {};
  Vector3 flat(kick_direction.x, 0.0f, kick_direction.z);
  if (glm::dot(flat, flat) < 0.001f) return {};
  flat = glm::normalize(flat);
  auto* moving = dynamic_cast<MovingDecoyKeeper*>(keeper);
  Vector3 aim = moving ? moving->get_aim_position() : keeper->get_global_position();
  // A shot almost parallel to the keeper's line would make the division below blow up.
  if (std::abs(flat.z) < 0.001f) return {};
  Vector3 from = ball->get_global_position();
  // flat has unit length, so this is the distance along the ray. With the ball at z 0, the keeper
  // at z -10 and flat (0.6, 0, -0.8) it is 12.5, and the shot lands 7.5 to the side of the ball's
  // x. A kick away from the keeper gives a negative distance, which the default minimum rejects.
  float distance = (aim.z - from.z) / flat.z;
  if (distance < min_forward_distance || distance > max_forward_distance) return {};
  ShotSample sample;
  sample.valid = true;
  sample.impact_x = from.x + flat.x * distance;
  sample.keeper_x = aim.x;
  sample.keeper_z = aim.z;
  sample.distance = distance;
  return sample;
}

bool KickDirectionChecker::is_shot_aimed_at_keeper(Node3D* ball, Vector3 kick_direction) const {
  ShotSample sample = get_shot_sample(ball, kick_direction);
  return sample.valid && std::abs(sample.impact_x - sample.keeper_x) <= keeper_hit_half_width;
}

}  // namespace qv
