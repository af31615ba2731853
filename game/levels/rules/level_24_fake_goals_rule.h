/*
 * Keeps the state of a one-level goal puzzle and ties ball kicks, area contacts and timed visuals
 * to it. A kick is recorded in one shared token, contacts with goals and lock panels arrive
 * through their own handlers, and separate step functions settle the outcome for a decoy, the true
 * goal or a panel. The lock step and the light cycle are shared state too, and the public queries
 * read the live values rather than a copy made earlier. Scene nodes are named by paths and held
 * weakly, so the scene keeps ownership of them.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/levels/rules/level_rule_frame.h"
#include "game/levels/rules/pattern_lock_light_cycle.h"
#include "game/levels/rules/valid_kick_token.h"

namespace qv {

// Forward declarations are enough because the class holds these types only through pointers and
// WeakRef, which spares users of this header the engine's own headers.
class Area3D;
class CollisionShape3D;
class Node3D;

/// Level 24: fake goals. Three decoy goals fail the level and the true goal is shut until the
/// corner, stripe and flag lock panels have been hit in that order, each by a valid kick from the
/// penalty kick zone while the panel's lights show their valid pattern. After each correct hit
/// the ball goes back to its spawn; one more valid kick into the opened true goal completes the
/// level. Every wrong move fails the attempt at once.
class Level24Rule : public LevelRuleFrame {
  QV_CLASS(Level24Rule, LevelRuleFrame)

 public:
  // The last value covers both outcomes, so the state alone cannot tell a win from a loss;
  // true_goal_completed is kept separately for that.
  enum Level24State { WAITING_FOR_VALID_PENALTY_KICK = 0, PATTERN_KICK_ACTIVE, PATTERN_LOCK_OPENED, COMPLETED_OR_FAILED };
  // Same text as the last segment of penalty_kick_zone_path, so keep the two in step if the zone
  // node is renamed.
  static constexpr const char* KICK_ZONE_ORIGIN = "Level24PenaltyKickZone";
  static constexpr const char* GOAL_ID_CHAMPION = "champion";
  static constexpr const char* GOAL_ID_LEFT_CLEAN = "left_clean";
  static constexpr const char* GOAL_ID_RIGHT_CLEAN = "right_clean";
  static constexpr const char* GOAL_ID_TRUE_PATTERN = "true_pattern";
  static constexpr const char* PATTERN_LOCK_BONUS_AUDIO_PATH = "assets/audio/sfx/bonus";
  static constexpr float PATTERN_LOCK_BONUS_VOLUME_DB = 20.0f;
  static constexpr float PATTERN_LOCK_BONUS_UNIT_SIZE = 18.0f;
  static constexpr float PATTERN_LOCK_BONUS_MAX_DISTANCE = 42.0f;
  // Sizes both LOCK_SEQUENCE and _locks and is the limit in is_pattern_lock_opened(). Raising it
  // to 4 without adding a fourth id would still compile, but would leave a null pointer at the end
  // of LOCK_SEQUENCE.
  static constexpr int LOCK_COUNT = 3;
  /// The order in which the locks must be opened.
  static constexpr std::array<const char*, LOCK_COUNT> LOCK_SEQUENCE = {
      PatternLockLightCycle::LOCK_ID_CORNER, PatternLockLightCycle::LOCK_ID_STRIPE, PatternLockLightCycle::LOCK_ID_FLAG};

  // --- Volumes and anchors ----------------------------------------------------------------------
  NodePath penalty_kick_zone_path{"../FakeGoalPuzzle/PenaltyKickSetup/Level24PenaltyKickZone"};
  // The paths begin with "..", so they are resolved from this node's parent: FakeGoalPuzzle,
  // RouteGuides and PatternMatchDecisionPips have to be siblings of the rule node.
  NodePath champion_decoy_goal_area_path{"../FakeGoalPuzzle/GoalCandidates/ChampionDecoyGoal/ChampionDecoyGoalArea"};
  NodePath left_clean_decoy_goal_area_path{"../FakeGoalPuzzle/GoalCandidates/LeftCleanDecoyGoal/LeftCleanDecoyGoalArea"};
  NodePath right_clean_decoy_goal_area_path{
      "../FakeGoalPuzzle/GoalCandidates/RightCleanDecoyGoal/RightCleanDecoyGoalArea"};
  NodePath true_pattern_goal_area_path{"../FakeGoalPuzzle/GoalCandidates/TruePatternGoal/TruePatternGoalArea"};
  NodePath corner_lock_area_path{"../FakeGoalPuzzle/PatternLockPanels/CornerLockPanel/CornerLockPanelArea"};
  NodePath stripe_lock_area_path{"../FakeGoalPuzzle/PatternLockPanels/StripeLockPanel/StripeLockPanelArea"};
  NodePath flag_lock_area_path{"../FakeGoalPuzzle/PatternLockPanels/FlagLockPanel/FlagLockPanelArea"};
  NodePath far_miss_reset_area_path{"../FakeGoalPuzzle/Boundary/FarMissResetArea"};
  NodePath true_pattern_goal_path{"../FakeGoalPuzzle/GoalCandidates/TruePatternGoal"};
  NodePath true_pattern_locked_shutter_path{"../FakeGoalPuzzle/GoalCandidates/TruePatternGoal/TruePatternLockedShutter"};
  // The progress node lies under the shutter, and the shutter under the goal, so renaming or
  // moving an outer node breaks the inner paths as well.
  NodePath true_pattern_lock_progress_path{
      "../FakeGoalPuzzle/GoalCandidates/TruePatternGoal/TruePatternLockedShutter/TruePatternLockProgress"};
  /// The blocker's one collision shape, named as the scene names it.
  NodePath true_pattern_locked_blocker_shape_path{
      "../FakeGoalPuzzle/GoalCandidates/TruePatternGoal/TruePatternLockedBlocker/CollisionShape3D"};

  // --- Visuals and sounds -----------------------------------------------------------------------
  NodePath penalty_kick_armed_flash_path{"../FakeGoalPuzzle/PenaltyKickSetup/PenaltyKickArmedFlash"};
  NodePath invalid_kick_origin_flash_path{"../FakeGoalPuzzle/PenaltyKickSetup/InvalidKickOriginFlash"};
  NodePath champion_decoy_invalid_flash_path{"../FakeGoalPuzzle/GoalCandidates/ChampionDecoyGoal/ChampionDecoyHardInvalidFlash"};
  // The left and right decoys use the same flash node name; only the parent in the path tells them
  // apart.
  NodePath left_clean_decoy_invalid_flash_path{"../FakeGoalPuzzle/GoalCandidates/LeftCleanDecoyGoal/DecoyGoalInvalidFlash"};
  NodePath right_clean_decoy_invalid_flash_path{"../FakeGoalPuzzle/GoalCandidates/RightCleanDecoyGoal/DecoyGoalInvalidFlash"};
  NodePath true_pattern_reject_flash_path{"../FakeGoalPuzzle/GoalCandidates/TruePatternGoal/TruePatternRejectFlash"};
  NodePath true_pattern_complete_pulse_path{"../FakeGoalPuzzle/GoalCandidates/TruePatternGoal/TruePatternCompletePulse"};
  NodePath corner_lock_complete_pulse_path{"../FakeGoalPuzzle/PatternLockPanels/CornerLockPanel/CornerLockPanelCompletePulse"};
  NodePath stripe_lock_complete_pulse_path{"../FakeGoalPuzzle/PatternLockPanels/StripeLockPanel/StripeLockPanelCompletePulse"};
  NodePath flag_lock_complete_pulse_path{"../FakeGoalPuzzle/PatternLockPanels/FlagLockPanel/FlagLockPanelCompletePulse"};
  NodePath corner_lock_invalid_flash_path{"../FakeGoalPuzzle/PatternLockPanels/CornerLockPanel/CornerLockPanelInvalidFlash"};
  NodePath stripe_lock_invalid_flash_path{"../FakeGoalPuzzle/PatternLockPanels/StripeLockPanel/StripeLockPanelInvalidFlash"};
  NodePath flag_lock_invalid_flash_path{"../FakeGoalPuzzle/PatternLockPanels/FlagLockPanel/FlagLockPanelInvalidFlash"};
  NodePath pattern_match_weak_beacon_path{"../RouteGuides/PatternMatchWeakBeacon"};
  NodePath return_to_penalty_spot_guide_path{"../RouteGuides/ReturnToPenaltySpotGuide"};
  NodePath pattern_match_decision_pips_path{"../PatternMatchDecisionPips"};
  // Each panel has a player of its own under the same node name, so a sound can come from the
  // panel that was hit.
  NodePath corner_lock_bonus_audio_path{"../FakeGoalPuzzle/PatternLockPanels/CornerLockPanel/FeedbackAudio/PatternLockBonusPlayer"};
  NodePath stripe_lock_bonus_audio_path{"../FakeGoalPuzzle/PatternLockPanels/StripeLockPanel/FeedbackAudio/PatternLockBonusPlayer"};
  NodePath flag_lock_bonus_audio_path{"../FakeGoalPuzzle/PatternLockPanels/FlagLockPanel/FeedbackAudio/PatternLockBonusPlayer"};

  // --- Tuning -----------------------------------------------------------------------------------
  float ball_stop_speed_threshold = 0.18f;
  // Counted in frames, not seconds, so the real time depends on the physics rate: at 60 steps a
  // second, 18 frames last 0.3 s.
  int ball_stop_frames_to_clear = 18;
  // In seconds, as are the pulse and guide durations that follow.
  double visual_flash_duration = 0.75;
  double complete_pulse_duration = 1.2;
  double route_guide_duration = 1.4;
  double light_toggle_interval = 2.0;
  int64_t light_random_seed = 24024;

  Level24Rule() : LevelRuleFrame("Level24Rule") {}

  // --- Read-only queries ------------------------------------------------------------------------
  std::string get_level24_state() const;
  // Reports the armed flag alone; the rule has its own _is_token_usable() test for deciding
  // whether a kick may count.
  bool has_valid_pattern_kick_token() const { return _token.armed; }
  int get_active_pattern_kick_id() const { return _token.active_id; }
  std::string get_last_valid_kick_origin() const { return _token.origin; }
  int get_pattern_lock_step() const { return pattern_lock_step; }
  // The step counts opened locks and so is also the position of the next id in LOCK_SEQUENCE. With
  // corner and stripe open it is 2, the flag lock is expected and this is false; at 3 it is true,
  // and the step must no longer be used as an index.
  bool is_pattern_lock_opened() const { return pattern_lock_step >= LOCK_COUNT; }
  /// Empty once all three locks are open.
  std::string get_expected_lock_id() const;
  int get_correct_lock_hit_count() const { return correct_lock_hit_count; }
  int get_wrong_lock_hit_count() const { return wrong_lock_hit_count; }
  int get_pattern_lock_reset_count() const { return pattern_lock_reset_count; }
  int get_decoy_invalid_count() const { return decoy_invalid_count; }
  int get_champion_decoy_invalid_count() const { return champion_decoy_invalid_count; }
  int get_invalid_kick_origin_count() const { return invalid_kick_origin_count; }
  int get_true_goal_reject_count() const { return true_goal_reject_count; }
  int get_ignored_player_goal_contacts() const { return ignored_player_goal_contacts; }
  int get_far_miss_reset_count() const { return far_miss_reset_count; }
  bool has_true_goal_completed() const { return true_goal_completed; }

  // --- Light cycle inspection -------------------------------------------------------------------
  bool is_lock_light_state_valid_for_qa(const std::string& lock_id) const { return _lights.is_valid(lock_id); }
  int64_t get_lock_light_cycle_index_for_qa() const { return _lights.get_index(); }
  int get_tracked_lock_light_count_for_qa(const std::string& lock_id) const;
  bool is_lock_light_node_tracked_for_qa(const std::string& lock_id, const std::string& node_name) const;
  std::string get_lock_light_state_signature_for_qa(const std::string& lock_id) const { return _lights.signature(lock_id); }
  // Passes the values straight to the light cycle; neither the lock id nor the symbol count is
  // checked here.
  void set_lock_lights_for_qa(const std::string& lock_id, bool frame_all_yellow, int yellow_symbol_count) {
    _lights.force_lights(lock_id, frame_all_yellow, yellow_symbol_count);
  }

 protected:
  /// The light cycle first, then the timed visuals' countdown.
  void _process(double delta) override;
  /// The valid kick's end by rest.
  void _physics_process(double delta) override;

  void _cache_rule_nodes() override;
  void _connect_rule_nodes() override;
  void _validate_authored_contract() override;
  void _reset_local_state() override;
  void _apply_state() override;
  // Completed and failed attempts both count as final, since they share one state.
  bool _is_final_state() const override { return level_24_state == COMPLETED_OR_FAILED; }
  void _enter_final_state() override { level_24_state = COMPLETED_OR_FAILED; }
  // Only the goal and lock areas are listed; the kick zone and the far-miss area are not rearmed
  // through this list.
  std::vector<Area3D*> _get_reset_rearmed_volumes() const override { return _result_volumes(); }
  std::vector<Node3D*> _get_all_timed_visuals() const override;

 private:
  // Groups the nodes of one panel, so that a single index reaches its area, visuals and sound. The
  // id is a bare pointer that owns nothing: it must point to text that outlives the rule, such as
  // the LOCK_ID constants, and has to be compared by content, because == on two const char*
  // compares addresses.
  struct Lock {
    const char* id;
    WeakRef<Area3D> area;
    WeakRef<Node3D> complete_pulse;
    WeakRef<Node3D> invalid_flash;
    WeakRef<Node> sound;
  };
  // The true goal is not stored in this form, because it needs a reject flash, a complete pulse
  // and a shutter where a decoy needs just one flash.
  struct DecoyGoal {
    const char* id;
    WeakRef<Area3D> area;
    WeakRef<Node3D> flash;
  };

  /// The four goal areas, then the three lock areas.
  std::vector<Area3D*> _result_volumes() const;
  void _validate_lock_sound(const Node* player, const std::string& label) const;
  bool _is_token_usable() const;
  void _on_ball_kicked(Node3D* ball, Vector3 direction, Vector3 impulse, Vector3 contact_point);
  void _on_ball_sleeping_changed();
  void _on_goal_area_entered(const char* goal_id, int result_type, Node3D* body);
  // Here lock is a position in _locks, not an id, so it must stay below LOCK_COUNT.
  void _on_lock_area_entered(size_t lock, int result_type, Node3D* body);
  void _on_far_miss_entered(Node* body);
  void _decoy_step(const DecoyGoal& decoy);
  void _true_goal_step();
  void _panel_step(size_t lock);
  void _fail_by_rest();
  void _fail_current_attempt(Node3D* goal_node);
  void _wipe_progress();
  // A return may wait in a queue, and _attempt_serial decides whether it still applies: one queued
  // under serial 4 is dropped if a reset has changed the serial to 5, so an old return cannot move
  // the ball of a new attempt.
  void _return_ball_to_spawn();
  // The shutter that is seen and the shape that stops the ball are separate nodes, so both have to
  // follow the lock state. Changing one alone would leave an unseen wall, or a shutter the ball
  // passes through.
  void _set_blocker_enabled(bool enabled);

  Level24State level_24_state = WAITING_FOR_VALID_PENALTY_KICK;
  ValidKickToken _token;
  int pattern_lock_step = 0;
  // The step above says how far the puzzle has got; these counters tally events by kind and play
  // no part in is_pattern_lock_opened().
  int correct_lock_hit_count = 0;
  int wrong_lock_hit_count = 0;
  int pattern_lock_reset_count = 0;
  int decoy_invalid_count = 0;
  int champion_decoy_invalid_count = 0;
  int invalid_kick_origin_count = 0;
  int true_goal_reject_count = 0;
  int ignored_player_goal_contacts = 0;
  int far_miss_reset_count = 0;
  bool true_goal_completed = false;
  /// Changes at every reset of the puzzle state: a ball return queued before it is dropped.
  int64_t _attempt_serial = 0;

  // A WeakRef does not keep its node alive and yields null once the node is gone, so test the
  // result of get() before each use.
  WeakRef<Area3D> _kick_zone;
  std::array<DecoyGoal, 3> _decoys;
  WeakRef<Area3D> _true_goal_area;
  std::array<Lock, LOCK_COUNT> _locks;
  WeakRef<Area3D> _far_miss_area;
  WeakRef<Node3D> _true_goal;
  WeakRef<Node3D> _shutter;
  WeakRef<Node3D> _progress_root;
  std::vector<WeakRef<Node3D>> _progress_marks;
  WeakRef<CollisionShape3D> _blocker_shape;
  WeakRef<Node3D> _armed_flash;
  WeakRef<Node3D> _invalid_origin_flash;
  WeakRef<Node3D> _true_reject_flash;
  WeakRef<Node3D> _true_complete_pulse;
  WeakRef<Node3D> _beacon;
  WeakRef<Node3D> _return_guide;
  WeakRef<Node3D> _pips_root;
  std::vector<WeakRef<Node3D>> _pips;
  PatternLockLightCycle _lights;
};

}  // namespace qv
