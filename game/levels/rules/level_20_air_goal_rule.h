/*
 * Declares a rule built around one countdown, _reveal_seconds_left, from which the high goal's
 * visibility is derived. The public fields set where the nodes are, how high and how close the
 * ball must be, and how long things stay shown. The queries return stored values, so they are as
 * fresh as the last poll, goal entry or reset. Progress lives in plain counters and flags that
 * _reset_local_state returns to their starting values.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/levels/rules/level_rule_frame.h"

namespace qv {

class Area3D;
class Node3D;

/// Level 20: the goal in front of the player is disabled and fails the level; the real goal
/// hangs high in the air, shown only while the ball flies high near it. A ball entering its score
/// volume high enough completes the level.
class Level20Rule : public LevelRuleFrame {
  QV_CLASS(Level20Rule, LevelRuleFrame)

 public:
  // Winning and losing share the final value; has_true_air_goal_completed() and
  // has_disabled_low_goal_failed() tell them apart.
  enum Level20State { PLAYING = 0, COMPLETED_OR_FAILED = 1 };

  // --- Volumes and anchors ----------------------------------------------------------------------
  NodePath disabled_low_goal_area_path{"../GoalTarget/DisabledLowGoalArea"};
  NodePath high_air_goal_area_path{"../AirGoalPuzzle/HighAirGoalTarget/HighAirGoalScoreArea"};
  NodePath goal_target_path{"../GoalTarget"};
  NodePath high_air_goal_target_path{"../AirGoalPuzzle/HighAirGoalTarget"};

  // --- Visuals ----------------------------------------------------------------------------------
  NodePath high_air_goal_visual_path{"../AirGoalPuzzle/HighAirGoalTarget/HighAirGoalVisual"};
  NodePath high_air_goal_reveal_pulse_path{"../AirGoalPuzzle/HighAirGoalTarget/HighAirGoalRevealPulse"};
  NodePath high_air_goal_complete_pulse_path{"../AirGoalPuzzle/HighAirGoalTarget/HighAirGoalCompletePulse"};
  NodePath disabled_low_goal_flash_path{"../GoalTarget/DisabledLowGoalFlash"};

  // --- Tuning -----------------------------------------------------------------------------------
  double reveal_height_threshold = 3.0;
  // Lower than the reveal height on purpose of play: a ball that shows the goal at 3.1 and has
  // sunk to 2.85 on entry still scores.
  double score_height_threshold = 2.8;
  // Measured to each side of the goal, so 4.35 gives a region 8.7 wide in x, and 2.65 below gives
  // 5.3 in z.
  double reveal_x_tolerance = 4.35;
  double reveal_z_tolerance = 2.65;
  // Seconds the goal stays visible after the ball leaves the region, as each poll inside it starts
  // the hold again.
  double reveal_hold_duration = 0.8;
  double visual_flash_duration = 0.75;
  double complete_pulse_duration = 1.2;

  Level20Rule() : LevelRuleFrame("Level20Rule") {}

  // --- Read-only queries ------------------------------------------------------------------------
  std::string get_level20_state() const;
  bool is_air_goal_revealed() const { return _air_goal_revealed; }
  int get_high_air_goal_reveal_count() const { return _reveal_count; }
  int get_low_height_air_goal_entry_count() const { return _low_entry_count; }
  int get_ignored_player_target_count() const { return _ignored_player_targets; }
  bool has_disabled_low_goal_failed() const { return _low_goal_failed; }
  bool has_true_air_goal_completed() const { return _air_goal_completed; }
  // World height from the last live poll or air-goal entry. It reads 0.0 after a reset until one
  // of those happens.
  double get_last_ball_height() const { return _last_ball_height; }

 protected:
  void _process(double delta) override;
  void _physics_process(double delta) override;

  void _cache_rule_nodes() override;
  void _connect_rule_nodes() override;
  void _validate_authored_contract() override;
  void _reset_local_state() override;
  void _apply_state() override;
  bool _is_final_state() const override { return level_20_state == COMPLETED_OR_FAILED; }
  // Changes the state without touching the outcome flags, so both can be false in a final state
  // reached this way.
  void _enter_final_state() override { level_20_state = COMPLETED_OR_FAILED; }
  std::vector<Area3D*> _get_reset_rearmed_volumes() const override;
  std::vector<Node3D*> _get_all_timed_visuals() const override;

 private:
  /// Records the ball's height and keeps the air goal shown while the ball is in the reveal region.
  void _poll_reveal();
  bool _in_reveal_region(Vector3 ball_position) const;
  void _on_object_goal_entered(int result_type, Node3D* body, Area3D* trigger, int64_t event_physics_frame);
  void _on_air_goal_body_entered(Node* body);

  Level20State level_20_state = PLAYING;
  WeakRef<Area3D> _low_goal_area;
  WeakRef<Area3D> _air_goal_area;
  WeakRef<Node3D> _goal_target;
  WeakRef<Node3D> _air_goal_target;
  WeakRef<Node3D> _air_goal_visual;
  WeakRef<Node3D> _reveal_pulse;
  WeakRef<Node3D> _complete_pulse;
  WeakRef<Node3D> _low_goal_flash;

  // A cached result of _apply_state. Writing it directly has no lasting effect, because the next
  // call works it out again.
  bool _air_goal_revealed = false;
  double _reveal_seconds_left = 0.0;
  bool _air_goal_completed = false;
  bool _low_goal_failed = false;
  int _reveal_count = 0;
  // Counts entries, not balls: one ball coming in too low three times adds three.
  int _low_entry_count = 0;
  // Shared by both entry handlers, so it does not tell which goal the player touched.
  int _ignored_player_targets = 0;
  double _last_ball_height = 0.0;
};

}  // namespace qv
