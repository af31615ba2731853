/*
 * Builds the name table once, on the first call, and hands back the same list each time;
 * GoalTrigger passes it to its goal_type property.
 */
#include "game/gameplay/goal_interfaces.h"

namespace qv {

const std::vector<std::pair<std::string, int64_t>>& goal_type_names() {
  static const std::vector<std::pair<std::string, int64_t>> names = {{"OWN_GOAL", int64_t(GoalType::OWN_GOAL)},
                                                                     {"TARGET_GOAL", int64_t(GoalType::TARGET_GOAL)},
                                                                     {"NEUTRAL", int64_t(GoalType::NEUTRAL)}};
  return names;
}

}  // namespace qv
