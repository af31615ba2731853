#pragma once
/// The trigger volumes that decide play. Each reports a body once per entry (marks are dropped
/// when the body leaves), stamps every report with the tree's physics frame counter, and is
/// re-armed by reset_trigger(): bodies inside at that moment count as already reported.
///
/// Reports arrive during the physics step (after the simulation, before deferred calls), so the
/// events and their listeners run inside it.

#include <cstdint>
#include <set>
#include <string>

#include "engine/core/signal.h"
#include "engine/physics/area3d.h"
#include "game/levels/level_scene_contracts.h"
#include "game/levels/rearmable.h"

namespace qv {

/// The scoring volume of a goal: reports each ball that enters, with the goal's kind.
class GoalTrigger : public Area3D, public Rearmable, public GoalEnteredSource {
  QV_CLASS(GoalTrigger, Area3D)

 public:
  enum GoalType { OWN_GOAL = 0, TARGET_GOAL = 1, NEUTRAL = 2 };

  GoalType goal_type = NEUTRAL;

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
class ObjectBasedGoal : public Area3D, public Rearmable {
  QV_CLASS(ObjectBasedGoal, Area3D)

 public:
  enum ResultType { FAILURE = 0, SUCCESS = 1 };
  enum AcceptedObject { BALL = 0, PLAYER = 1, ANY = 2, GROUP = 3 };

  ResultType result_type = SUCCESS;
  AcceptedObject accepted_object = BALL;
  /// Tested when accepted_object is GROUP; empty accepts nothing.
  std::string accepted_group;
  /// Only the first accepted entry after a re-arm is reported.
  bool one_shot = true;

  /// (result_type, body, this volume, event_physics_frame).
  Signal<int, Node3D*, Area3D*, int64_t> object_goal_entered;

  /// Forgets the fired flag and every mark, then (monitoring on) marks accepted bodies inside.
  void reset_trigger() override;
  bool has_triggered() const { return _fired; }
  bool accepts(const Node* body) const;

 protected:
  void _ready() override;

 private:
  void _on_body_entered(Node* body);
  void _on_body_exited(Node* body);

  std::set<uint64_t> _marked;
  bool _fired = false;
};

/// A switch volume: reports an accepted body that activates it.
class SwitchTrigger : public Area3D, public Rearmable {
  QV_CLASS(SwitchTrigger, Area3D)

 public:
  enum AcceptedObject { BALL = 0, PLAYER = 1, ANY = 2, GROUP = 3 };

  AcceptedObject accepted_object = BALL;
  /// Tested when accepted_object is GROUP; empty accepts nothing.
  std::string accepted_group;
  /// Only the first accepted entry after a re-arm is reported.
  bool one_shot = true;

  /// (body, this volume, event_physics_frame).
  Signal<Node3D*, Area3D*, int64_t> switch_activated;

  /// Forgets the fired flag and every mark, then (monitoring on) marks accepted bodies inside.
  void reset_trigger() override;
  bool has_triggered() const { return _fired; }
  bool accepts(const Node* body) const;

 protected:
  void _ready() override;

 private:
  void _on_body_entered(Node* body);
  void _on_body_exited(Node* body);

  std::set<uint64_t> _marked;
  bool _fired = false;
};

}  // namespace qv
