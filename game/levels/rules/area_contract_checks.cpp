/*
 * Compares a trigger volume's class, goal settings and collision layers with what a rule expects,
 * and folds the results into one verdict. Both entry points test the class first and end in
 * check_layers, and a failed check does not stop the later ones, so one run logs each mismatch.
 */
#include "game/levels/rules/area_contract_checks.h"

#include "engine/core/class_registry.h"
#include "engine/core/log.h"
#include "engine/physics/area3d.h"
#include "game/goals/trigger_volumes.h"

namespace qv {

namespace {

bool check_layers(const Area3D& area, const std::string& label, bool layer_zero, std::optional<unsigned> mask) {
  bool ok = true;
  if (layer_zero && area.get_collision_layer() != 0) {
    log_error("%s collision_layer must be 0.", label);
    ok = false;
  }
  if (mask && area.get_collision_mask() != *mask) {
    // Only an expected mask of 2 is worded as the player layer; other values get the ball wording.
    log_error(*mask == 2 ? "%s must scan only the player layer." : "%s must scan only the ball layer.", label);
    ok = false;
  }
  return ok;
}

}  // namespace

bool validate_object_area(const Area3D& area, int expected_result_type, const std::string& label,
                          const ObjectAreaChecks& checks) {
  bool ok = true;
  const auto* goal = dynamic_cast<const ObjectBasedGoal*>(&area);
  // The cast above also accepts a subclass, which fails here but still gets its settings checked.
  if (!is_exactly<ObjectBasedGoal>(&area)) {
    log_error("%s must use ObjectBasedGoal.", label);
    ok = false;
  }
  // A volume of another kind has no verdict or acceptance to read.
  if (goal) {
    if (int(goal->result_type) != expected_result_type) {
      log_error("%s has the wrong ObjectBasedGoal result_type.", label);
      ok = false;
    }
    if (goal->accepted_object != ObjectBasedGoal::BALL) {
      log_error("%s must accept only the ball.", label);
      ok = false;
    }
    if (checks.one_shot && goal->one_shot != *checks.one_shot) {
      log_error("%s has the wrong one_shot setting.", label);
      ok = false;
    }
  }
  std::optional<unsigned> mask;
  if (checks.ball_mask) mask = 4u;
  // check_layers stands on the left so that it runs and logs even when ok is already false.
  return check_layers(area, label, checks.layer_zero, mask) && ok;
}

bool validate_plain_area(const Area3D& area, const std::string& label, const PlainAreaChecks& checks) {
  bool ok = true;
  if (!is_exactly<Area3D>(&area)) {
    log_error(fmt::sprintf(checks.script_error, label));
    ok = false;
  }
  return check_layers(area, label, checks.layer_zero, checks.expected_mask) && ok;
}

}  // namespace qv
