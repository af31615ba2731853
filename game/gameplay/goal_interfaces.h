#pragma once
/// The goal volumes' side of play: what kind of goal a report comes from, the report itself, and
/// the re-arm every one-shot volume offers.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/signal.h"

namespace qv {

class Area3D;
class Node3D;

/// The kind of a goal: scoring into OWN_GOAL fails the level, into TARGET_GOAL completes it.
enum class GoalType { OWN_GOAL = 0, TARGET_GOAL = 1, NEUTRAL = 2 };

/// The names scene files give each GoalType.
const std::vector<std::pair<std::string, int64_t>>& goal_type_names();

/// A goal volume's report of a ball entering it.
class GoalEnteredSource {
 public:
  virtual ~GoalEnteredSource() = default;
  /// (goal type, the ball, the volume itself, the physics frame of the entry).
  Signal<GoalType, Node3D*, Area3D*, int64_t> goal_entered;
};

/// A one-shot volume that can be armed again; bodies already inside count as triggered.
class Rearmable {
 public:
  virtual ~Rearmable() = default;
  virtual void reset_trigger() = 0;
};

}  // namespace qv
