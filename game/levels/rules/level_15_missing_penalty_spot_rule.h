/*
 * Declares a level rule as a small state machine: authored paths and tuning values are public
 * members, getters expose the progress, and the protected overrides are the hooks through which
 * the base class has nodes looked up, connected, checked, reset and shown. Progress is spread over
 * level_15_state, the set of eliminated decoys and the HoldToConfirm timer, and a reset clears
 * them together. The outcome flags record which event ended the level, as the state alone does not
 * tell success from failure.
 */
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "game/levels/rules/hold_to_confirm.h"
#include "game/levels/rules/level_rule_frame.h"

namespace qv {

class Area3D;
class Node3D;

/// Level 15: the penalty spot is missing. Stepping on both decoy spots eliminates them; holding
/// the real spot for three seconds then opens the goal. A ball in the closed goal, or the real
/// spot stepped on too early, fails the level; a ball in the opened goal completes it.
class Level15MissingPenaltySpotRule : public LevelRuleFrame {
  QV_CLASS(Level15MissingPenaltySpotRule, LevelRuleFrame)

 public:
  // Play moves forward only: from searching to confirmed to ended, or straight from searching to
  // ended on a failure. A reset is what leads back to the start.
  enum Level15State { SEARCHING_SPOT = 0, SPOT_CONFIRMED = 1, COMPLETED_OR_FAILED = 2 };
  // The ids are compared as text and serve as keys of _eliminated, so callers of
  // has_seen_invalid_spot() must spell them exactly. Asking for REAL_SPOT_ID gives false, because
  // only decoys are inserted.
  static constexpr const char* CANDIDATE_A_ID = "CandidateA";
  static constexpr const char* CANDIDATE_C_ID = "CandidateC";
  static constexpr const char* REAL_SPOT_ID = "RealPenaltySpot";

  // --- Volumes and anchors ----------------------------------------------------------------------
  NodePath candidate_a_hold_area_path{"../MissingPenaltySpotPuzzle/PenaltySpotCandidates/CandidateA/CandidateAHoldArea"};
  NodePath real_penalty_spot_hold_area_path{
      "../MissingPenaltySpotPuzzle/PenaltySpotCandidates/RealPenaltySpot/RealPenaltySpotHoldArea"};
  NodePath candidate_c_hold_area_path{"../MissingPenaltySpotPuzzle/PenaltySpotCandidates/CandidateC/CandidateCHoldArea"};
  NodePath goal_closed_fail_area_path{"../GoalTarget/GoalClosedFailArea"};
  NodePath goal_open_score_area_path{"../GoalTarget/GoalOpenScoreArea"};
  // Handed to the base class as the target node for every ending, also when the failure happened
  // at the real spot and not at the goal.
  NodePath goal_target_path{"../GoalTarget"};

  // --- Visuals ----------------------------------------------------------------------------------
  NodePath goal_locked_visual_path{"../GoalTarget/GoalLockedVisual"};
  NodePath goal_open_visual_path{"../GoalTarget/GoalOpenVisual"};
  NodePath goal_invalid_flash_path{"../GoalTarget/GoalInvalidFlash"};
  NodePath candidate_a_invalid_flash_path{
      "../MissingPenaltySpotPuzzle/PenaltySpotCandidates/CandidateA/CandidateAInvalidFlash"};
  NodePath candidate_a_eliminated_mark_path{
      "../MissingPenaltySpotPuzzle/PenaltySpotCandidates/CandidateA/CandidateAEliminatedMark"};
  NodePath candidate_c_invalid_flash_path{
      "../MissingPenaltySpotPuzzle/PenaltySpotCandidates/CandidateC/CandidateCInvalidFlash"};
  NodePath candidate_c_eliminated_mark_path{
      "../MissingPenaltySpotPuzzle/PenaltySpotCandidates/CandidateC/CandidateCEliminatedMark"};
  NodePath real_penalty_spot_hold_progress_path{
      "../MissingPenaltySpotPuzzle/PenaltySpotCandidates/RealPenaltySpot/RealPenaltySpotHoldProgress"};
  NodePath real_penalty_spot_confirmed_pulse_path{
      "../MissingPenaltySpotPuzzle/PenaltySpotCandidates/RealPenaltySpot/RealPenaltySpotConfirmedPulse"};
  NodePath return_to_ball_guide_path{"../RouteGuides/ReturnToBallGuide"};

  // --- Tuning -----------------------------------------------------------------------------------
  int required_invalid_spots_seen = 2;
  // Must be positive. The rule passes it to the hold anew on each tick, so a change also affects a
  // hold already running.
  double hold_required_seconds = 3.0;
  // Counted in physics frames, not seconds: at 60 steps per second, 8 frames last about 0.13
  // seconds.
  int reset_spot_event_grace_physics_frames = 8;
  double invalid_flash_duration = 0.55;
  double confirmed_pulse_duration = 0.9;
  double goal_invalid_flash_duration = 0.8;
  double return_to_ball_guide_duration = 2.2;

  Level15MissingPenaltySpotRule() : LevelRuleFrame("Level15MissingPenaltySpotRule") {}

  // --- Read-only queries ------------------------------------------------------------------------
  std::string get_level15_state() const;
  // Turns false again as soon as the ball scores, because the state then moves on to
  // COMPLETED_OR_FAILED.
  bool is_goal_open() const { return _is_level_playing() && level_15_state == SPOT_CONFIRMED; }
  // Independent of the level state, so unlike is_goal_open() it does not drop when the level is
  // completed.
  bool is_real_penalty_spot_confirmed() const { return _hold.confirmed; }
  // Held time in seconds; get_hold_progress_ratio() relates it to the required time.
  double get_real_spot_hold_progress() const { return _hold.seconds; }
  double get_hold_progress_ratio() const { return _hold.ratio(hold_required_seconds); }
  // Leaving the real spot during the search empties this, while a decoy's id remains after the
  // player has walked off it, until another spot is entered or the level resets.
  std::string get_current_spot_id() const { return _current_spot_id; }
  // Counts different decoys: stepping on CandidateA twice leaves the count at 1, and the default
  // of 2 is not met.
  bool is_real_spot_unlocked() const { return get_invalid_spots_seen_count() >= required_invalid_spots_seen; }
  int get_invalid_spots_seen_count() const { return int(_eliminated.size()); }
  bool has_seen_invalid_spot(const std::string& spot_id) const { return _eliminated.count(spot_id) > 0; }
  // Counts every accepted step on a decoy, repeats included, so it can exceed
  // get_invalid_spots_seen_count().
  int get_invalid_spot_trigger_count() const { return _decoy_step_count; }
  // Covers only contacts during the live search and after the grace; a reset sets it back to zero.
  int get_ignored_ball_spot_contact_count() const { return _ignored_ball_spot_contacts; }
  // At most one of these three flags is true, since whichever event sets one also ends the level
  // and the others then no longer pass their state tests.
  bool has_closed_goal_failed() const { return _closed_goal_failed; }
  bool has_open_goal_completed() const { return _open_goal_completed; }
  bool has_premature_real_spot_failed() const { return _premature_real_spot_failed; }

 protected:
  void _physics_process(double delta) override;

  void _cache_rule_nodes() override;
  void _connect_rule_nodes() override;
  void _validate_authored_contract() override;
  void _reset_local_state() override;
  void _apply_state() override;
  bool _is_final_state() const override { return level_15_state == COMPLETED_OR_FAILED; }
  // Changes the state alone and sets no outcome flag, so a level ended this way shows neither goal
  // look.
  void _enter_final_state() override { level_15_state = COMPLETED_OR_FAILED; }
  std::vector<Area3D*> _get_reset_rearmed_volumes() const override;
  std::vector<Node3D*> _get_all_timed_visuals() const override;
  // Only opens the grace window for spot entries; clearing the progress is left to
  // _reset_local_state().
  void _before_level_reset() override;

 private:
  void _on_spot_body_entered(Node* body, Area3D* area);
  void _on_spot_body_exited(Node* body, Area3D* area);
  void _on_object_goal_entered(int result_type, Node3D* body, Area3D* trigger, int64_t event_physics_frame);
  std::string _spot_id_of(const Area3D* area) const;
  void _step_on_decoy(const std::string& spot_id);
  void _confirm_real_spot();
  void _fail_real_spot_too_early();
  void _sync_eliminated_marks();
  int64_t _physics_frame() const;

  WeakRef<Area3D> _candidate_a_area;
  WeakRef<Area3D> _real_spot_area;
  WeakRef<Area3D> _candidate_c_area;
  WeakRef<Area3D> _goal_closed_fail_area;
  WeakRef<Area3D> _goal_open_score_area;
  WeakRef<Node3D> _goal_target;
  WeakRef<Node3D> _goal_locked_visual;
  WeakRef<Node3D> _goal_open_visual;
  WeakRef<Node3D> _goal_invalid_flash;
  WeakRef<Node3D> _candidate_a_invalid_flash;
  WeakRef<Node3D> _candidate_a_eliminated_mark;
  WeakRef<Node3D> _candidate_c_invalid_flash;
  WeakRef<Node3D> _candidate_c_eliminated_mark;
  WeakRef<Node3D> _hold_progress;
  WeakRef<Node3D> _confirmed_pulse;
  WeakRef<Node3D> _return_to_ball_guide;

  Level15State level_15_state = SEARCHING_SPOT;
  // A set, so that repeated steps on one decoy cannot unlock the real spot.
  std::set<std::string> _eliminated;
  HoldToConfirm _hold;
  std::string _current_spot_id;
  int _decoy_step_count = 0;
  int _ignored_ball_spot_contacts = 0;
  bool _closed_goal_failed = false;
  bool _open_goal_completed = false;
  bool _premature_real_spot_failed = false;
  /// Spot entries stamped at or before this physics frame are ignored (survives resets).
  int64_t _spot_event_grace_frame = -1;
};

}  // namespace qv
