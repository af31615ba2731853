#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/levels/rules/level_rule_frame.h"

namespace qv {

class Area3D;
class AudioStreamPlayer;

/// Level 14: the front goal fails the level. Four decoy corner flags each carry a checkpoint the
/// player walks into; once all four were visited, in any order, the true flag target unlocks and
/// a ball into its volume completes the level.
class Level14CornerFlagNotCornerRule : public LevelRuleFrame {
  QV_CLASS(Level14CornerFlagNotCornerRule, LevelRuleFrame)

 public:
  enum Level14State { PLAYING = 0, COMPLETED_OR_FAILED = 1 };
  static constexpr int kFlagCount = 4;

  Level14CornerFlagNotCornerRule() : LevelRuleFrame("Level14CornerFlagNotCornerRule") {}

  NodePath front_goal_fail_area_path{"../GoalTarget/FrontGoalFailArea"};
  NodePath true_corner_flag_goal_area_path{"../CornerFlagPuzzle/TrueFlagTarget/TrueCornerFlagGoalArea"};
  NodePath north_west_checkpoint_area_path{"../CornerFlagPuzzle/DecoyCornerFlags/NorthWestDecoyFlag/FlagCheckpointArea"};
  NodePath north_east_checkpoint_area_path{"../CornerFlagPuzzle/DecoyCornerFlags/NorthEastDecoyFlag/FlagCheckpointArea"};
  NodePath south_west_checkpoint_area_path{"../CornerFlagPuzzle/DecoyCornerFlags/SouthWestDecoyFlag/FlagCheckpointArea"};
  NodePath south_east_checkpoint_area_path{"../CornerFlagPuzzle/DecoyCornerFlags/SouthEastDecoyFlag/FlagCheckpointArea"};
  NodePath goal_target_path{"../GoalTarget"};
  NodePath true_flag_target_path{"../CornerFlagPuzzle/TrueFlagTarget"};
  NodePath north_west_checkpoint_activated_visual_path{
      "../CornerFlagPuzzle/DecoyCornerFlags/NorthWestDecoyFlag/FlagCheckpointActivatedVisual"};
  NodePath north_east_checkpoint_activated_visual_path{
      "../CornerFlagPuzzle/DecoyCornerFlags/NorthEastDecoyFlag/FlagCheckpointActivatedVisual"};
  NodePath south_west_checkpoint_activated_visual_path{
      "../CornerFlagPuzzle/DecoyCornerFlags/SouthWestDecoyFlag/FlagCheckpointActivatedVisual"};
  NodePath south_east_checkpoint_activated_visual_path{
      "../CornerFlagPuzzle/DecoyCornerFlags/SouthEastDecoyFlag/FlagCheckpointActivatedVisual"};
  NodePath true_flag_unlocked_beacon_path{"../CornerFlagPuzzle/TrueFlagTarget/TrueFlagUnlockedBeacon"};
  NodePath true_flag_hit_success_flash_path{"../CornerFlagPuzzle/TrueFlagTarget/TrueFlagHitSuccessFlash"};
  NodePath true_flag_unlocked_guide_path{"../RouteGuides/TrueFlagUnlockedGuide"};
  NodePath flag_checkpoint_activated_audio_path{"../FeedbackAudio/FlagCheckpointActivatedPlayer"};
  float true_flag_success_flash_duration = 0.9f;
  float true_flag_unlocked_beacon_duration = 2.4f;
  float true_flag_unlocked_guide_duration = 2.2f;

  Level14State level_14_state = PLAYING;

  /// "PLAYING" or "COMPLETED_OR_FAILED" ("UNKNOWN" for any other value).
  std::string get_level14_state() const;
  bool has_front_goal_failed() const { return _front_goal_failed; }
  bool has_true_flag_completed() const { return _true_flag_completed; }
  /// All four checkpoints were visited, whatever the level state.
  bool is_true_flag_goal_open() const { return _are_all_flag_checkpoints_activated(); }
  int get_activated_flag_count() const;
  /// The entries of the checkpoint list: always 4, also when some are missing.
  int get_required_flag_count() const { return int(_checkpoints.size()); }
  /// The node name of the last visited flag; empty before.
  const std::string& get_last_activated_flag_name() const { return _last_activated_flag_name; }
  /// Whether the first checkpoint whose parent bears `flag_name` is activated.
  bool has_flag_checkpoint_activated(const std::string& flag_name) const;

 protected:
  void _cache_rule_nodes() override;
  void _connect_rule_nodes() override;
  void _validate_authored_contract() override;
  void _reset_local_state() override;
  void _apply_state() override;
  bool _is_final_state() const override { return level_14_state == COMPLETED_OR_FAILED; }
  void _enter_final_state() override { level_14_state = COMPLETED_OR_FAILED; }
  /// The front goal, the true flag, then the four checkpoints in list order.
  std::vector<Area3D*> _get_reset_rearmed_volumes() const override;
  /// The beacon, the success flash and the guide, in that order.
  std::vector<Node3D*> _get_all_timed_visuals() const override;
  /// A visual whose time ran out is left to the state, which may still ask for it.
  void _on_timed_visuals_expired(const std::vector<Node3D*>& expired) override;

 private:
  /// A checkpoint: exactly a SwitchTrigger, for the player only, one-shot, scanning only layer 2.
  static void _validate_checkpoint_area(Area3D* area, const std::string& label);
  bool _are_all_flag_checkpoints_activated() const;
  bool _is_activated(const Area3D* checkpoint) const;

  void _on_checkpoint_activated(Node3D* body, Area3D* trigger, int64_t event_physics_frame);
  void _on_ball_area_entered(int result_type, Node3D* body, Area3D* trigger, int64_t event_physics_frame);

  WeakRef<Area3D> _front_goal_area;
  WeakRef<Area3D> _true_flag_area;
  WeakRef<Node3D> _goal_target;
  WeakRef<Node3D> _true_flag_target;
  WeakRef<Node3D> _unlocked_beacon;
  WeakRef<Node3D> _hit_success_flash;
  WeakRef<Node3D> _unlocked_guide;
  WeakRef<AudioStreamPlayer> _checkpoint_audio;
  /// North-west, north-east, south-west, south-east; a missing checkpoint stays an empty entry.
  std::array<WeakRef<Area3D>, kFlagCount> _checkpoints;
  /// The activated look of the checkpoint with the same index.
  std::array<WeakRef<Node3D>, kFlagCount> _activated_visuals;
  std::array<bool, kFlagCount> _activated{};
  bool _front_goal_failed = false;
  bool _true_flag_completed = false;
  std::string _last_activated_flag_name;
};

}  // namespace qv
