/*
 * Declares the rule that joins the celebration poses, the kick token and the three goal volumes
 * into one state machine. The public paths and tuning values are its settings, and the getters
 * expose its progress without changing it. The protected overrides are the hooks of
 * LevelRuleFrame, while the private handlers react to signals and physics steps. All of them share
 * level_22_state, the side strings, the timers and the token, so a change to one handler must keep
 * those consistent for the others.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/levels/rules/level_rule_frame.h"
#include "game/levels/rules/valid_kick_token.h"

namespace qv {

class Area3D;
class Node3D;

/// Level 22: a mind game with the keeper. A direct shot is always saved. Celebrating on one of
/// two pose volumes makes the keeper dive to that side; within the bait window a kick from the
/// penalty kick zone into the opposite corner completes the level. The keeper's corner and the
/// centre fail it; a window that runs out must be baited again.
class Level22Rule : public LevelRuleFrame {
  QV_CLASS(Level22Rule, LevelRuleFrame)

 public:
  // The usual round is WAITING_FOR_CELEBRATION, one of the BAIT states, EXPIRED_FEEDBACK and back
  // to waiting. COMPLETED_OR_FAILED can be entered from any of the others through a goal entry,
  // and only a reset leaves it.
  enum Level22State {
    WAITING_FOR_CELEBRATION = 0,
    BAIT_LEFT = 1,
    BAIT_RIGHT = 2,
    EXPIRED_FEEDBACK = 3,
    COMPLETED_OR_FAILED = 4
  };
  // These texts are both compared inside the rule and returned by the side getters. An empty
  // string there means that no side is declared; "center" names a goal volume only and is never
  // stored as a declared, keeper or required side.
  static constexpr const char* SIDE_LEFT = "left";
  static constexpr const char* SIDE_RIGHT = "right";
  static constexpr const char* SIDE_CENTER = "center";
  // Label stored in the token when it is armed and asked for again at the goal. Both places must
  // use this constant or no shot would be accepted.
  static constexpr const char* KICK_ZONE_ORIGIN = "Level22PenaltyKickZone";

  // --- Volumes and anchors ----------------------------------------------------------------------
  NodePath penalty_kick_zone_path{"../CelebrationMindGame/PenaltyKickSetup/Level22PenaltyKickZone"};
  NodePath celebrate_left_pose_area_path{
      "../CelebrationMindGame/CelebrationPoseSetup/CelebrateLeftPose/CelebrateLeftPoseArea"};
  NodePath celebrate_right_pose_area_path{
      "../CelebrationMindGame/CelebrationPoseSetup/CelebrateRightPose/CelebrateRightPoseArea"};
  NodePath left_corner_goal_area_path{"../GoalTarget/GoalCornerTargets/LeftCornerTarget/LeftCornerGoalArea"};
  NodePath right_corner_goal_area_path{"../GoalTarget/GoalCornerTargets/RightCornerTarget/RightCornerGoalArea"};
  NodePath center_keeper_save_area_path{"../GoalTarget/GoalCornerTargets/CenterKeeperSaveArea"};
  NodePath goal_target_path{"../GoalTarget"};

  // --- Visuals ----------------------------------------------------------------------------------
  NodePath keeper_neutral_visual_path{"../GoalTarget/Keeper/KeeperNeutralVisual"};
  NodePath keeper_dive_left_visual_path{"../GoalTarget/Keeper/KeeperDiveLeftVisual"};
  NodePath keeper_dive_right_visual_path{"../GoalTarget/Keeper/KeeperDiveRightVisual"};
  NodePath left_corner_target_visual_path{"../GoalTarget/GoalCornerTargets/LeftCornerTarget/LeftCornerTargetVisual"};
  NodePath right_corner_target_visual_path{"../GoalTarget/GoalCornerTargets/RightCornerTarget/RightCornerTargetVisual"};
  NodePath bait_window_timer_ring_path{"../CelebrationMindGame/CelebrationPoseSetup/BaitWindowTimerRing"};
  NodePath left_hold_ring_path{"../CelebrationMindGame/CelebrationPoseSetup/CelebrateLeftPose/CelebrateLeftHoldRing"};
  NodePath right_hold_ring_path{
      "../CelebrationMindGame/CelebrationPoseSetup/CelebrateRightPose/CelebrateRightHoldRing"};
  NodePath celebration_bait_flash_path{"../CelebrationMindGame/CelebrationPoseSetup/CelebrationBaitFlash"};
  NodePath penalty_kick_armed_flash_path{"../CelebrationMindGame/PenaltyKickSetup/PenaltyKickArmedFlash"};
  NodePath invalid_kick_origin_flash_path{"../CelebrationMindGame/PenaltyKickSetup/InvalidKickOriginFlash"};
  NodePath direct_shot_save_flash_path{"../GoalTarget/GoalCornerTargets/DirectShotSaveFlash"};
  NodePath same_side_save_flash_path{"../GoalTarget/GoalCornerTargets/SameSideSaveFlash"};
  NodePath opposite_corner_complete_pulse_path{"../GoalTarget/GoalCornerTargets/OppositeCornerCompletePulse"};
  NodePath return_to_penalty_spot_guide_path{"../RouteGuides/ReturnToPenaltySpotGuide"};
  NodePath opposite_corner_guide_path{"../RouteGuides/OppositeCornerGuide"};
  NodePath mind_game_decision_pips_path{"../CelebrationMindGame/CelebrationPoseSetup/MindGameDecisionPips"};

  // --- Tuning -----------------------------------------------------------------------------------
  double celebration_hold_seconds = 0.65;
  // Covers the whole attempt from the end of the hold: going to the ball, kicking it and the
  // ball's flight. The ball must enter the corner before the time is up, not merely be kicked by
  // then.
  double bait_window_seconds = 6.0;
  // Pause after a missed window, during which the pose volumes are off and no new bait can be
  // started.
  double expired_feedback_seconds = 0.55;
  double visual_flash_duration = 0.75;
  double complete_pulse_duration = 1.2;
  double return_guide_duration = 1.4;
  double ball_stop_speed_threshold = 0.18;
  // Rest count handed to the token on each physics step while it is armed; together with
  // ball_stop_speed_threshold it decides when a kick is treated as over. At 60 steps per second,
  // 18 steps are 0.3 s.
  int ball_stop_frames_to_clear = 18;

  Level22Rule() : LevelRuleFrame("Level22Rule") {}

  // --- Read-only queries ------------------------------------------------------------------------
  std::string get_level22_state() const;
  const std::string& get_declared_celebration_side() const { return _declared_side; }
  const std::string& get_keeper_commit_side() const { return _keeper_side; }
  const std::string& get_required_score_side() const { return _required_side; }
  // Zero while waiting and after expiry. When a goal entry ends the bait the value is not cleared,
  // so it then tells how much time was left.
  double get_bait_window_remaining() const { return _bait_window_remaining; }
  // Turns false again when the ball rests, on a kick that does not qualify, at the end of the
  // window and when the level ends.
  bool has_valid_mind_game_kick_token() const { return _token.armed; }
  int get_active_mind_game_kick_id() const { return _token.active_id; }
  const std::string& get_last_valid_kick_origin() const { return _token.origin; }
  int get_invalid_kick_origin_count() const { return _invalid_kick_origin_count; }
  int get_direct_shot_save_count() const { return _direct_shot_save_count; }
  int get_same_side_save_count() const { return _same_side_save_count; }
  int get_expired_bait_count() const { return _expired_bait_count; }
  int get_ignored_player_goal_contacts() const { return _ignored_player_goal_contacts; }
  int get_ignored_ball_pose_contacts() const { return _ignored_ball_pose_contacts; }
  bool has_opposite_corner_completed() const { return _opposite_corner_completed; }
  // The hold times return to zero as soon as a bait starts, so they measure only the hold in
  // progress.
  double get_left_pose_hold_time() const { return _left_hold; }
  double get_right_pose_hold_time() const { return _right_hold; }

 protected:
  void _physics_process(double delta) override;

  void _cache_rule_nodes() override;
  void _connect_rule_nodes() override;
  void _validate_authored_contract() override;
  void _reset_local_state() override;
  void _apply_state() override;
  bool _is_final_state() const override { return level_22_state == COMPLETED_OR_FAILED; }
  // Sets the state alone. Unlike the rule's own endings it leaves the token, the counters and the
  // completion flag untouched.
  void _enter_final_state() override { level_22_state = COMPLETED_OR_FAILED; }
  std::vector<Area3D*> _get_reset_rearmed_volumes() const override;
  std::vector<Node3D*> _get_all_timed_visuals() const override;

 private:
  // Only in these two states can a kick arm the token or a goal entry complete the level.
  bool _in_bait() const { return level_22_state == BAIT_LEFT || level_22_state == BAIT_RIGHT; }
  void _advance_celebration_hold(double delta);
  void _start_bait(bool left);
  void _expire_bait();
  void _return_to_waiting();
  void _count_token_rest();
  void _on_pose_entered(Node* body, bool left);
  void _on_pose_exited(Node* body, bool left);
  // The signals deliver just the body, so these four wrappers add the side and leave the logic in
  // one place for both poses.
  void _on_left_pose_entered(Node* body) { _on_pose_entered(body, true); }
  void _on_right_pose_entered(Node* body) { _on_pose_entered(body, false); }
  void _on_left_pose_exited(Node* body) { _on_pose_exited(body, true); }
  void _on_right_pose_exited(Node* body) { _on_pose_exited(body, false); }
  void _on_ball_kicked(Node3D* ball, Vector3 direction, Vector3 impulse, Vector3 contact_point);
  void _on_ball_sleeping_state_changed();
  void _on_object_goal_entered(int result_type, Node3D* body, Area3D* trigger, int64_t event_physics_frame);
  /// Ends the level as a save by the keeper; `direct` tells a shot before any bait.
  void _save(bool direct);
  /// The invalid-origin flash and the guide back to the penalty spot.
  void _show_invalid_origin();
  /// "neutral", "correct" or "danger" for the corner on `side`.
  void _apply_corner(Node3D* corner_visual, const char* side) const;

  Level22State level_22_state = WAITING_FOR_CELEBRATION;
  // The rule refers to scene nodes without owning them. Any of these can be empty, so get() has to
  // be checked before it is dereferenced.
  WeakRef<Area3D> _kick_zone;
  WeakRef<Area3D> _left_pose_area;
  WeakRef<Area3D> _right_pose_area;
  WeakRef<Area3D> _left_corner_area;
  WeakRef<Area3D> _right_corner_area;
  WeakRef<Area3D> _center_area;
  WeakRef<Node3D> _goal_target;
  WeakRef<Node3D> _keeper_neutral;
  WeakRef<Node3D> _keeper_dive_left;
  WeakRef<Node3D> _keeper_dive_right;
  WeakRef<Node3D> _left_corner_visual;
  WeakRef<Node3D> _right_corner_visual;
  WeakRef<Node3D> _bait_ring;
  WeakRef<Node3D> _left_hold_ring;
  WeakRef<Node3D> _right_hold_ring;
  WeakRef<Node3D> _bait_flash;
  WeakRef<Node3D> _armed_flash;
  WeakRef<Node3D> _invalid_flash;
  WeakRef<Node3D> _direct_save_flash;
  WeakRef<Node3D> _same_side_flash;
  WeakRef<Node3D> _complete_pulse;
  WeakRef<Node3D> _return_guide;
  WeakRef<Node3D> _opposite_guide;
  std::vector<WeakRef<Node3D>> _pips;

  // These three are set together in _start_bait and cleared together, so either all are empty or
  // the keeper's side equals the declared one and the required side is the opposite.
  std::string _declared_side;
  std::string _keeper_side;
  std::string _required_side;
  double _bait_window_remaining = 0.0;
  double _expired_feedback_remaining = 0.0;
  // Proof that the latest kick was made in the zone during the current bait. _on_ball_kicked is
  // the only method that arms it.
  ValidKickToken _token;
  double _left_hold = 0.0;
  double _right_hold = 0.0;
  // Kept up to date by the enter and exit signals rather than by polling. An exit must therefore
  // be handled even when the rule is not waiting, or the flag would stay set into the next round.
  bool _inside_left = false;
  bool _inside_right = false;
  bool _overlap_reported = false;
  // Raised by a kick from outside the zone during a bait and again by an unarmed entry into the
  // required corner, so one such shot that goes in adds 2.
  int _invalid_kick_origin_count = 0;
  // Includes shots that enter during expiry feedback, not just those made before the first bait.
  int _direct_shot_save_count = 0;
  // Also counts balls stopped in the centre during a bait, whichever side the keeper took.
  int _same_side_save_count = 0;
  int _expired_bait_count = 0;
  int _ignored_player_goal_contacts = 0;
  int _ignored_ball_pose_contacts = 0;
  // Separates a win from a save, since both end in COMPLETED_OR_FAILED; it also keeps all three
  // pips lit after the token is cleared.
  bool _opposite_corner_completed = false;
};

}  // namespace qv
