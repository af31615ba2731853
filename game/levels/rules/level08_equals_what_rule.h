/*
 * Declares the state, node paths and timings of a rule in which one number changes during play and
 * decides how the goal treats a shot. The closed-fail and active-goal areas each have their own
 * handler, and the outcome is kept in two separate flags for a wrong number and for the scoring
 * number. Scene nodes are held by weak reference, so the scene keeps ownership of them.
 */
#pragma once

#include <cstdint>

#include "game/gameplay/goal_interfaces.h"
#include "game/levels/rules/level_rule.h"

namespace qv {

class Area3D;

/// Level 08: a number display on the goal counts 01 to 09 while the level plays; the goal scores
/// only at 07 (the level root judges its scoring volume), every other number fails a shot, and 02
/// dresses the goal as armed as a bait.
class Level08EqualsWhatRule : public LevelRule {
  QV_CLASS(Level08EqualsWhatRule, LevelRule)

 public:
  // Each default path starts with `..`, so GoalTarget and EquationProps are looked up beside this
  // rule node. Moving the rule deeper in the scene breaks the defaults.
  NodePath goal_closed_fail_area_path{"../GoalTarget/GoalClosedFailArea"};
  NodePath goal_active_area_path{"../GoalTarget/GoalActiveArea"};
  NodePath goal_target_path{"../GoalTarget"};
  NodePath number_display_path{"../GoalTarget/NumberDisplay"};
  NodePath goal_inactive_visual_path{"../GoalTarget/GoalInactiveVisual"};
  NodePath goal_armed_visual_path{"../GoalTarget/GoalArmedVisual"};
  NodePath wrong_number_pulse_path{"../GoalTarget/WrongNumberPulse"};
  NodePath green_visual_flash_path{"../GoalTarget/CorrectWindowFlash"};
  NodePath red_cones_path{"../EquationProps/RedCones"};
  NodePath yellow_flags_path{"../EquationProps/YellowFlags"};
  NodePath whistle_hint_path{"../EquationProps/WhistleHint"};
  // Kept apart from scoring_number although both default to 7; changing one does not change the
  // other.
  int puzzle_answer_number = 7;
  int decoy_green_number = 2;
  int scoring_number = 7;
  int min_number = 1;
  int max_number = 9;
  float number_step_seconds = 1.0f;
  // Both flash durations are shorter than the default 1.0 s number step.
  float wrong_pulse_duration = 0.55f;
  float green_flash_duration = 0.45f;

  // Starts from a literal 1, so a different min_number does not alter this initial value.
  int current_number = 1;
  bool number_window_active = false;
  bool green_visual_active = false;

  int get_current_number() const { return current_number; }
  bool is_number_window_active() const { return number_window_active; }
  bool has_failed_on_wrong_number() const { return _failed_on_wrong_number; }
  bool is_green_visual_active() const { return green_visual_active; }
  bool has_completed_on_scoring_number() const { return _completed_on_scoring_number; }

 protected:
  void _ready() override;
  void _process(double delta) override;
  void _on_level_reset(bool show_feedback) override;
  void _on_level_state_changed(int state) override;

 private:
  void _connect_closed_fail_area();
  void _connect_active_goal_area();
  void _validate_authored_contract() const;
  void _advance_number();
  void _apply_number_state();
  void _apply_number_display();
  void _apply_goal_state();
  // Takes the result as a plain int, while the active-goal handler takes a GoalType, so the two
  // cannot stand in for each other.
  void _on_closed_goal_entered(int result_type, Node3D* body, Area3D* trigger, int64_t event_physics_frame);
  void _on_active_goal_entered(GoalType goal_type, Node3D* ball, Area3D* trigger, int64_t event_physics_frame);

  WeakRef<Area3D> _closed_area;
  WeakRef<Area3D> _active_area;
  WeakRef<Node3D> _goal_target;
  WeakRef<Node3D> _number_display;
  WeakRef<Node3D> _inactive_visual;
  WeakRef<Node3D> _armed_visual;
  TimedVisual _wrong_pulse;
  TimedVisual _green_flash;
  double _step_time = 0.0;
  bool _previous_green = false;
  bool _failed_on_wrong_number = false;
  bool _completed_on_scoring_number = false;
};

}  // namespace qv
