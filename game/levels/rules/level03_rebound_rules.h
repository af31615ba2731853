#pragma once
/// The two rebound levels: a ball entering the hidden goal completes the level only when a bounce
/// wall sent it there during this attempt; any other ball there fails it.

#include <cstdint>
#include <set>

#include "engine/core/math.h"
#include "game/gameplay/goal_interfaces.h"
#include "game/levels/rules/level_rule.h"

namespace qv {

class Area3D;
class HiddenGoalActivator;
class PressureButton;
class RigidBody3D;

/// The shared judging of the hidden goal; subclasses add their own conditions and reset steps.
class HiddenGoalReboundRule : public LevelRule {
  QV_CLASS(HiddenGoalReboundRule, LevelRule)

 public:
  NodePath hidden_goal_area_path{"../HiddenScoreGoal/HiddenGoalArea"};
  NodePath bounce_walls_root_path{"../../Environment/BounceWalls"};

  bool has_ball_bounced(const Node* ball) const;

 protected:
  void _ready() override;
  void _on_level_reset(bool show_feedback) override;
  /// The subclass's nodes, cached before anything is connected.
  virtual void _cache_extra_nodes() {}
  /// The subclass's missing-node reports, between the root's and the hidden goal's.
  virtual void _report_missing_extra_nodes() const {}
  /// Whether the level's other conditions hold for a redirected ball.
  virtual bool _extra_conditions_met() const { return true; }

 private:
  void _connect_bounce_walls(Node* node, int& count);
  void _on_ball_redirected(RigidBody3D* ball);
  void _on_hidden_goal_entered(GoalType goal_type, Node3D* ball, Area3D* trigger, int64_t event_physics_frame);

  WeakRef<Area3D> _hidden_goal_area;
  WeakRef<Node> _bounce_walls_root;
  std::set<uint64_t> _redirected_balls;
};

/// Level 3.1: a rebound off any bounce wall is all the hidden goal asks.
class Level031ReboundIntroRule : public HiddenGoalReboundRule {
  QV_CLASS(Level031ReboundIntroRule, HiddenGoalReboundRule)
};

/// Level 3.2: the floor button must be pressed and the hidden goal active as well; both are put
/// back on every level reset.
class Level03ReverseGoalRule : public HiddenGoalReboundRule {
  QV_CLASS(Level03ReverseGoalRule, HiddenGoalReboundRule)

 public:
  NodePath pressure_button_path{"../PressureButton"};
  NodePath hidden_goal_activator_path{"../HiddenGoalActivator"};

  bool is_button_pressed() const;
  bool is_hidden_goal_active() const;

 protected:
  void _cache_extra_nodes() override;
  void _report_missing_extra_nodes() const override;
  bool _extra_conditions_met() const override { return is_button_pressed() && is_hidden_goal_active(); }
  void _on_level_reset(bool show_feedback) override;

 private:
  WeakRef<PressureButton> _button;
  WeakRef<HiddenGoalActivator> _activator;
};

}  // namespace qv
