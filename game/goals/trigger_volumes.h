#pragma once
/// The trigger volumes that decide play. Each reports a body once per entry (marks are dropped
/// when the body leaves), stamps every report with the tree's physics frame counter, and is
/// re-armed by reset_trigger(): bodies inside at that moment count as already reported.
///
/// Reports arrive during the physics step (after the simulation, before deferred calls), so the
/// events and their listeners run inside it.

#include <cstdint>
#include <set>

#include "engine/core/signal.h"
#include "engine/physics/area3d.h"
#include "game/gameplay/accepting_trigger_volume.h"
#include "game/gameplay/goal_interfaces.h"

namespace qv {

/// The scoring volume of a goal: reports each ball that enters, with the goal's kind.
class GoalTrigger : public Area3D, public Rearmable, public GoalEnteredSource {
  QV_CLASS(GoalTrigger, Area3D)

 public:
  GoalType goal_type = GoalType::NEUTRAL;

  // `goal_entered` (GoalEnteredSource): (goal_type, ball, this volume, event_physics_frame).

  /// Monitoring off: forgets every mark. On: marks every ball overlapping now (marks stay).
  void reset_trigger() override;

 protected:
  void _ready() override;

 private:
  void _on_body_entered(Node* body);
  void _on_body_exited(Node* body);

  std::set<uint64_t> _marked;
};

/// A result volume: reports an accepted body with a verdict.
class ObjectBasedGoal : public AcceptingTriggerVolume {
  QV_CLASS(ObjectBasedGoal, AcceptingTriggerVolume)

 public:
  enum ResultType { FAILURE = 0, SUCCESS = 1 };

  ResultType result_type = SUCCESS;

  /// (result_type, body, this volume, event_physics_frame).
  Signal<int, Node3D*, Area3D*, int64_t> object_goal_entered;

 protected:
  void _ready() override;
  void _report_entry(Node3D* body, int64_t event_physics_frame) override;
};

/// A switch volume: reports an accepted body that activates it.
class SwitchTrigger : public AcceptingTriggerVolume {
  QV_CLASS(SwitchTrigger, AcceptingTriggerVolume)

 public:
  /// (body, this volume, event_physics_frame).
  Signal<Node3D*, Area3D*, int64_t> switch_activated;

 protected:
  void _ready() override;
  void _report_entry(Node3D* body, int64_t event_physics_frame) override;
};

}  // namespace qv
