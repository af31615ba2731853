/*
 * Declares the rule that spends valid kicks on three hit targets and ends on the third hit or on a
 * goal-centre entry. Three pieces of private state carry the progress: the token describes the
 * current kick, the consumed set remembers spent kick ids, and the target array holds what has
 * been hit. The public paths name the scene nodes, and the WeakRefs further down hold them after
 * lookup. The queries read that state without changing it, while the protected overrides and
 * private handlers are where it changes.
 */
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "game/levels/rules/level_rule_frame.h"
#include "game/levels/rules/valid_kick_token.h"

namespace qv {

// Pointers and WeakRefs are all this header needs of these two types, so the full engine headers
// can stay in the source file.
class Area3D;
class Node3D;

/// Level 19: do not shoot too accurately. The goal's centre fails the level; the review frame
/// beside it carries three hit targets, and each must be hit once by its own valid kick from the
/// penalty kick zone. The third hit completes the level. The wrong-side frame and the far-miss
/// boundary only give feedback.
class Level19Rule : public LevelRuleFrame {
  QV_CLASS(Level19Rule, LevelRuleFrame)

 public:
  // One final value covers both outcomes. Code that needs to know which one happened has to read
  // has_center_goal_failed() or has_true_target_completed().
  enum Level19State { PLAYING = 0, COMPLETED_OR_FAILED = 1 };
  // The same text as the last segment of the default penalty_kick_zone_path, so renaming that node
  // means looking at both.
  static constexpr const char* KICK_ZONE_ORIGIN = "Level19PenaltyKickZone";
  static constexpr int TARGET_COUNT = 3;  ///< 0 upper corner, 1 lower corner, 2 top beacon.

  // --- Volumes and anchors ----------------------------------------------------------------------
  NodePath penalty_kick_zone_path{"../OffTargetVarPuzzle/PenaltyKickSetup/Level19PenaltyKickZone"};
  // The default paths climb to the rule's parent first, so the rule node has to stay a sibling of
  // GoalTarget, OffTargetVarPuzzle and RouteGuides unless the paths are set anew.
  NodePath center_goal_fail_area_path{"../GoalTarget/CenterGoalFailArea"};
  NodePath upper_corner_hit_area_path{"../OffTargetVarPuzzle/VarFrames/TrueOffTargetTarget/VarHitTargets/UpperCornerHitArea"};
  NodePath lower_corner_hit_area_path{"../OffTargetVarPuzzle/VarFrames/TrueOffTargetTarget/VarHitTargets/LowerCornerHitArea"};
  NodePath top_beacon_hit_area_path{"../OffTargetVarPuzzle/VarFrames/TrueOffTargetTarget/VarHitTargets/TopBeaconHitArea"};
  NodePath wrong_side_invalid_area_path{"../OffTargetVarPuzzle/VarFrames/WrongSideVarTarget/WrongSideVarInvalidArea"};
  NodePath far_miss_reset_area_path{"../OffTargetVarPuzzle/Boundary/FarMissResetArea"};
  NodePath goal_target_path{"../GoalTarget"};
  NodePath true_off_target_target_path{"../OffTargetVarPuzzle/VarFrames/TrueOffTargetTarget"};

  // --- Visuals ----------------------------------------------------------------------------------
  NodePath upper_corner_yellow_visual_path{
      "../OffTargetVarPuzzle/VarFrames/TrueOffTargetTarget/TrueOffTargetVarFrame/HudMatchCornerA"};
  NodePath lower_corner_yellow_visual_path{
      "../OffTargetVarPuzzle/VarFrames/TrueOffTargetTarget/TrueOffTargetVarFrame/HudMatchCornerB"};
  // The beacon markers sit under RouteGuides, apart from the corner markers in the review frame,
  // so moving or hiding the frame's branch leaves them as they are.
  NodePath top_beacon_yellow_visual_path{"../RouteGuides/TrueVarFrameWeakBeacon/TrueVarFrameBeaconDot"};
  NodePath upper_corner_green_visual_path{
      "../OffTargetVarPuzzle/VarFrames/TrueOffTargetTarget/TrueOffTargetVarFrame/HudMatchCornerAGreen"};
  NodePath lower_corner_green_visual_path{
      "../OffTargetVarPuzzle/VarFrames/TrueOffTargetTarget/TrueOffTargetVarFrame/HudMatchCornerBGreen"};
  NodePath top_beacon_green_visual_path{"../RouteGuides/TrueVarFrameWeakBeacon/TrueVarFrameBeaconDotGreen"};
  NodePath penalty_kick_armed_flash_path{"../OffTargetVarPuzzle/PenaltyKickSetup/PenaltyKickArmedFlash"};
  NodePath invalid_kick_origin_flash_path{"../OffTargetVarPuzzle/PenaltyKickSetup/InvalidKickOriginFlash"};
  NodePath wrong_side_invalid_flash_path{"../OffTargetVarPuzzle/VarFrames/WrongSideVarTarget/WrongSideVarInvalidFlash"};
  NodePath center_goal_fail_flash_path{"../GoalTarget/CenterGoalFailFlash"};
  NodePath true_off_target_complete_pulse_path{"../OffTargetVarPuzzle/VarFrames/TrueOffTargetTarget/TrueOffTargetCompletePulse"};
  NodePath penalty_spot_return_guide_path{"../RouteGuides/PenaltySpotReturnGuide"};
  NodePath var_decision_pips_path{"../OffTargetVarPuzzle/PenaltyKickSetup/VarDecisionPips"};

  // --- Tuning -----------------------------------------------------------------------------------
  float ball_stop_speed_threshold = 0.18f;
  // Counted in frames, not seconds: at 60 steps a second, 18 frames last 0.3 s, and a different
  // step rate changes that time.
  int ball_stop_frames_to_clear = 18;
  double visual_flash_duration = 0.75;
  double complete_pulse_duration = 1.2;
  double return_guide_duration = 1.4;

  Level19Rule() : LevelRuleFrame("Level19Rule") {}

  // --- Read-only queries ------------------------------------------------------------------------
  std::string get_level19_state() const;
  bool has_valid_var_kick_token() const { return _token.armed; }
  // Not gated on armed, so ask has_valid_var_kick_token() first if the id is to mean a kick that
  // still counts.
  int get_active_var_kick_id() const { return _token.active_id; }
  bool is_var_kick_id_consumed(int kick_id) const { return _consumed.count(kick_id) > 0; }
  // Counts distinct ids: spending 4, 4 and 7 gives 2, because a set keeps one copy of each.
  int get_consumed_var_kick_count() const { return int(_consumed.size()); }
  // Reads the token rather than a separate history, so whatever rewrites the token also changes
  // this answer.
  std::string get_last_valid_kick_origin() const { return _token.origin; }
  int get_invalid_kick_origin_count() const { return invalid_kick_origin_count; }
  int get_wrong_side_invalid_count() const { return wrong_side_invalid_count; }
  int get_far_miss_reset_count() const { return far_miss_reset_count; }
  int get_ignored_player_target_count() const { return ignored_player_target_count; }
  int get_var_hit_target_count() const { return var_hit_target_count; }
  bool has_center_goal_failed() const { return center_goal_failed; }
  bool has_true_target_completed() const { return true_target_completed; }
  int get_completed_var_hit_target_count() const;
  bool is_var_hit_target_completed(int index) const;

 protected:
  /// The valid kick's end by rest.
  void _physics_process(double delta) override;

  void _cache_rule_nodes() override;
  void _connect_rule_nodes() override;
  void _validate_authored_contract() override;
  void _reset_local_state() override;
  void _apply_state() override;
  bool _is_final_state() const override { return level_19_state == COMPLETED_OR_FAILED; }
  // Sets the state alone. Neither outcome flag changes here, so a final state does not by itself
  // tell a win from a loss.
  void _enter_final_state() override { level_19_state = COMPLETED_OR_FAILED; }
  std::vector<Area3D*> _get_reset_rearmed_volumes() const override;
  std::vector<Node3D*> _get_all_timed_visuals() const override;

 private:
  // Keeps the volume, both marker nodes and the progress of one target together, so one index
  // reaches all of them.
  struct Target {
    WeakRef<Area3D> area;
    WeakRef<Node3D> yellow;
    WeakRef<Node3D> green;
    bool completed = false;
  };

  void _on_ball_kicked(Node3D* ball, Vector3 direction, Vector3 impulse, Vector3 contact_point);
  void _on_ball_sleeping_changed();
  void _on_object_goal_entered(int result_type, Node3D* body, Area3D* trigger, int64_t event_physics_frame);
  void _on_wrong_side_entered(Node* body);
  void _on_far_miss_entered(Node* body);
  // The index must be below TARGET_COUNT, since indexing a std::array with [] does no range check.
  void _hit_target(size_t index);
  void _show_invalid_origin();
  bool _is_token_usable() const;

  Level19State level_19_state = PLAYING;
  ValidKickToken _token;
  // Kept apart from _token, so an id can stay spent after the token has moved on to another kick.
  std::set<int> _consumed;  ///< Kick ids already spent on a hit.
  int invalid_kick_origin_count = 0;
  int wrong_side_invalid_count = 0;
  int far_miss_reset_count = 0;
  int ignored_player_target_count = 0;
  int var_hit_target_count = 0;
  bool center_goal_failed = false;
  bool true_target_completed = false;

  // WeakRefs do not keep the nodes alive, so the result of get() needs a null check before use.
  WeakRef<Area3D> _kick_zone;
  WeakRef<Area3D> _center_area;
  std::array<Target, TARGET_COUNT> _targets;
  WeakRef<Area3D> _wrong_side_area;
  WeakRef<Area3D> _far_miss_area;
  WeakRef<Node3D> _goal_target;
  WeakRef<Node3D> _true_target;
  WeakRef<Node3D> _armed_flash;
  WeakRef<Node3D> _invalid_origin_flash;
  WeakRef<Node3D> _wrong_side_flash;
  WeakRef<Node3D> _center_fail_flash;
  WeakRef<Node3D> _complete_pulse;
  WeakRef<Node3D> _return_guide;
  WeakRef<Node3D> _pips_root;
  // A vector, unlike _targets, because this header sets no fixed number of pips.
  std::vector<WeakRef<Node3D>> _pips;
};

}  // namespace qv
