/*
 * Declares a rule node built around a two-step win: a timed hold unlocks a goal, and a ball in
 * that goal ends the level. The spot callbacks and the physics step work on one HoldToConfirm
 * member, while the goal callback reads the state that the hold has unlocked. The public part
 * offers scene paths, tuning values and getters that change nothing. The overrides let the base
 * frame drive node lookup, signal connection, validation, reset and state application.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/levels/rules/hold_to_confirm.h"
#include "game/levels/rules/level_rule_frame.h"

namespace qv {

// Area3D stays incomplete in this header, so functions that need its members or its base classes
// are defined in the source file.
class Area3D;
class Node3D;

/// Level 18: won by an own goal. The opponent's goal, marked by a blinking trophy dot, fails the
/// level; the own goal stays locked until the player has held the reverse penalty spot for 1.2 s,
/// then a ball in it completes the level.
class Level18OwnGoalMasterRule : public LevelRuleFrame {
  QV_CLASS(Level18OwnGoalMasterRule, LevelRuleFrame)

 public:
  // The order follows the course of play. A loss can go straight from UNAUTHORIZED to the last
  // value, so do not assume that AUTHORIZED was passed through.
  enum Level18State { UNAUTHORIZED = 0, AUTHORIZED = 1, COMPLETED_OR_FAILED = 2 };

  // --- Volumes and anchors ----------------------------------------------------------------------
  NodePath reverse_penalty_spot_hold_area_path{"../OwnGoalMasterPuzzle/ReversePenaltySpot/ReversePenaltySpotHoldArea"};
  NodePath opponent_goal_fail_area_path{"../GoalTarget/OpponentGoalFailArea"};
  NodePath own_goal_locked_area_path{"../GoalOwn/OwnGoalLockedArea"};
  NodePath own_goal_score_area_path{"../GoalOwn/OwnGoalScoreArea"};
  NodePath goal_target_path{"../GoalTarget"};
  NodePath goal_own_path{"../GoalOwn"};

  // --- Visuals ----------------------------------------------------------------------------------
  NodePath opponent_goal_trophy_dot_path{"../GoalTarget/OpponentGoalDecoyVisual/OpponentGoalTrophyDot"};
  NodePath opponent_goal_fail_flash_path{"../GoalTarget/OpponentGoalFailFlash"};
  NodePath own_goal_locked_visual_path{"../GoalOwn/OwnGoalLockedVisual"};
  NodePath own_goal_authorized_visual_path{"../GoalOwn/OwnGoalAuthorizedVisual"};
  NodePath own_goal_unauthorized_flash_path{"../GoalOwn/OwnGoalUnauthorizedFlash"};
  NodePath own_goal_complete_pulse_path{"../GoalOwn/OwnGoalCompletePulse"};
  NodePath reverse_penalty_spot_hold_progress_path{
      "../OwnGoalMasterPuzzle/ReversePenaltySpot/ReversePenaltySpotHoldProgress"};
  NodePath reverse_penalty_authorized_pulse_path{"../OwnGoalMasterPuzzle/ReversePenaltySpot/ReversePenaltyAuthorizedPulse"};
  NodePath return_to_ball_guide_path{"../RouteGuides/ReturnToBallGuide"};
  NodePath own_goal_direction_guide_path{"../RouteGuides/OwnGoalDirectionGuide"};

  // --- Tuning -----------------------------------------------------------------------------------
  double hold_required_seconds = 1.2;
  double opponent_goal_fail_flash_duration = 0.8;
  double unauthorized_flash_duration = 0.65;
  double authorized_pulse_duration = 0.9;
  double complete_pulse_duration = 1.2;
  double return_to_ball_guide_duration = 2.0;
  double own_goal_direction_guide_duration = 2.0;
  // Length of one half of the blink, so a full cycle takes twice as long: 0.8 s visible and 0.8 s
  // hidden make 1.6 s.
  double opponent_goal_trophy_dot_blink_interval = 0.8;

  Level18OwnGoalMasterRule() : LevelRuleFrame("Level18OwnGoalMasterRule") {}

  // --- Read-only queries ------------------------------------------------------------------------
  std::string get_level18_state() const;
  // Reads the hold and not the state, so it remains true after the win and, if the unlock came
  // first, after a loss as well.
  bool is_own_goal_authorized() const { return _hold.confirmed; }
  // Returns seconds and not a fraction. It falls back to 0 when the player leaves early and stays
  // at the required time after the unlock.
  double get_reverse_spot_hold_progress() const { return _hold.seconds; }
  double get_hold_progress_ratio() const { return _hold.ratio(hold_required_seconds); }
  bool is_opponent_goal_trophy_dot_visible() const;
  int get_unauthorized_own_goal_count() const { return _unauthorized_own_goal_count; }
  int get_ignored_ball_spot_contact_count() const { return _ignored_ball_spot_contacts; }
  int get_ignored_player_goal_contact_count() const { return _ignored_player_goal_contacts; }
  bool has_opponent_goal_failed() const { return _opponent_goal_failed; }
  bool has_own_goal_completed() const { return _own_goal_completed; }

 protected:
  void _process(double delta) override;
  // Advances the hold in physics steps, while the blink runs in _process(), so the frame rate
  // affects the dot and not the unlock.
  void _physics_process(double delta) override;

  void _cache_rule_nodes() override;
  void _connect_rule_nodes() override;
  void _validate_authored_contract() override;
  void _reset_local_state() override;
  void _apply_state() override;
  bool _is_final_state() const override { return level_18_state == COMPLETED_OR_FAILED; }
  // Leaves both outcome flags alone. If the level ends by this path before a goal has been scored,
  // they stay false and the unlocked look is turned off by the next _apply_state().
  void _enter_final_state() override { level_18_state = COMPLETED_OR_FAILED; }
  std::vector<Area3D*> _get_reset_rearmed_volumes() const override;
  std::vector<Node3D*> _get_all_timed_visuals() const override;

 private:
  void _on_spot_body_entered(Node* body);
  void _on_spot_body_exited(Node* body);
  // One handler serves three areas and tells them apart by comparing trigger with the cached
  // pointers.
  void _on_object_goal_entered(int result_type, Node3D* body, Area3D* trigger, int64_t event_physics_frame);
  void _authorize_own_goal();
  /// Blinks the dot while the locked level plays; otherwise its authored look (locked) or hidden.
  void _sync_trophy_dot(double delta);

  // The source for monitoring and visuals; after changing it, call _apply_state() or the scene
  // keeps showing the earlier state.
  Level18State level_18_state = UNAUTHORIZED;
  WeakRef<Area3D> _spot_area;
  WeakRef<Area3D> _opponent_area;
  WeakRef<Area3D> _locked_area;
  WeakRef<Area3D> _score_area;
  WeakRef<Node3D> _goal_target;
  WeakRef<Node3D> _goal_own;
  WeakRef<Node3D> _trophy_dot;
  WeakRef<Node3D> _opponent_flash;
  WeakRef<Node3D> _locked_visual;
  WeakRef<Node3D> _authorized_visual;
  WeakRef<Node3D> _unauthorized_flash;
  WeakRef<Node3D> _complete_pulse;
  WeakRef<Node3D> _hold_progress;
  WeakRef<Node3D> _authorized_pulse;
  WeakRef<Node3D> _return_to_ball_guide;
  WeakRef<Node3D> _direction_guide;

  // Carries the holding flag, the seconds gained and the confirmed mark. The spot callbacks,
  // _physics_process() and _authorize_own_goal() all write to it.
  HoldToConfirm _hold;
  // Grows while the locked level plays and returns to zero as soon as that ends.
  double _blink_seconds = 0.0;
  // Overwritten with the scene's value when the dot is found; true is the fallback if it is not.
  bool _trophy_dot_authored_visible = true;
  // Counts balls that reached the locked goal. Together with the two counters below it is feedback
  // for the getters, and no decision in the rule depends on it.
  int _unauthorized_own_goal_count = 0;
  int _ignored_ball_spot_contacts = 0;
  int _ignored_player_goal_contacts = 0;
  bool _opponent_goal_failed = false;
  bool _own_goal_completed = false;
};

}  // namespace qv
