/*
 * Holds one kick at a time: arming replaces the token before it, and a long enough run of resting
 * steps ends it through clear().
 */
#include "game/levels/rules/valid_kick_token.h"

#include "engine/physics/physics_body3d.h"

namespace qv {

void ValidKickToken::arm(const std::string& zone_name, uint64_t now_msec) {
  armed = true;
  active_id = next_id++;
  origin = zone_name;
  resting_frames = 0;
  armed_tick_msec = now_msec;
}

void ValidKickToken::clear() {
  armed = false;
  active_id = -1;
  origin.clear();
  resting_frames = 0;
}

bool ValidKickToken::count_rest(bool resting, int frames_to_clear) {
  // A moving step restarts the run: rest, rest, move, rest leaves the count at 1.
  resting_frames = resting ? resting_frames + 1 : 0;
  if (resting_frames < frames_to_clear) return false;
  clear();
  return true;
}

bool ValidKickToken::is_ball_resting(const RigidBody3D& ball, float speed_threshold) {
  if (ball.is_sleeping()) return true;
  return glm::length(ball.get_linear_velocity()) <= speed_threshold &&
         glm::length(ball.get_angular_velocity()) <= speed_threshold;
}

}  // namespace qv
