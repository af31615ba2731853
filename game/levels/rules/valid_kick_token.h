#pragma once
/// The valid-kick token: a kick counts for a puzzle only when it was taken from the level's kick
/// zone. Armed by such a kick, dropped by a kick from elsewhere, by the ball coming to rest, by a
/// hit that spends it (per rule) and by a level reset.

#include <cstdint>
#include <string>

namespace qv {

class RigidBody3D;

struct ValidKickToken {
  bool armed = false;
  int active_id = -1;  ///< -1 while none is armed.
  int next_id = 0;
  std::string origin;  ///< The name of the zone that armed the token, or empty.
  int resting_frames = 0;
  uint64_t armed_tick_msec = 0;

  /// A new kick with a new id, from `zone_name`, at `now_msec`.
  void arm(const std::string& zone_name, uint64_t now_msec);
  /// Drops the token; the id counter runs on.
  void clear();
  /// Counts one physics step as resting or not; at `frames_to_clear` resting steps in a row the
  /// token is dropped and true is returned.
  bool count_rest(bool resting, int frames_to_clear);
  bool is_valid_from(const std::string& zone_name) const { return armed && active_id >= 0 && origin == zone_name; }

  /// Asleep, or both linear and angular speed at most `speed_threshold`.
  static bool is_ball_resting(const RigidBody3D& ball, float speed_threshold);
};

}  // namespace qv
