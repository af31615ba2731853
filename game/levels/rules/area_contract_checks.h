#pragma once
/// Start-up checks of a rule's trigger volumes. Each logs one message per failing check, prefixed
/// with the volume's label, and changes nothing.

#include <optional>
#include <string>

namespace qv {

class Area3D;

/// Which optional checks a result volume gets besides its kind, verdict and ball-only acceptance.
struct ObjectAreaChecks {
  std::optional<bool> one_shot;  ///< The expected one_shot setting, when tested.
  bool layer_zero = false;       ///< collision_layer must be 0.
  bool ball_mask = false;        ///< collision_mask must be 4 (the ball layer).
};

/// A result volume: exactly an ObjectBasedGoal with `expected_result_type`, accepting only the ball.
/// Returns true when every check passed.
bool validate_object_area(const Area3D& area, int expected_result_type, const std::string& label,
                          const ObjectAreaChecks& checks);

/// A plain volume (no component of its own) scanning `expected_mask` (4 ball, 2 player).
/// `script_error` is the whole message for a scripted volume, with %s for the label.
struct PlainAreaChecks {
  unsigned expected_mask = 4;
  bool layer_zero = false;
  const char* script_error = "%s must be a plain Area3D, not a scripted result area.";
};
bool validate_plain_area(const Area3D& area, const std::string& label, const PlainAreaChecks& checks);

}  // namespace qv
