/*
 * Declares a rule that waits for three keepers to be served and ends at once if either goal is
 * entered. The overrides are the steps the base class runs: look up nodes, connect signals, check
 * the scene, reset, and apply the state. Progress is kept in one served flag per keeper and one
 * failed flag per goal, and the public queries read those flags without changing them.
 */
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/levels/rules/level_rule_frame.h"

namespace qv {

// Forward declarations are enough here, because the header names these types only behind pointers
// and as template arguments.
class Area3D;
class Material;
class MeshInstance3D;
class Node3D;

/// Level 16: the goalkeeper is the most valuable player. Either goal fails the level; the ball
/// must instead be delivered to the true keeper and both decoy keepers, in any order. A keeper
/// that receives the ball catches it, turns to the completion look, flashes and plays the bonus
/// sound; the third one served completes the level with the true keeper as the goal.
class Level16GoalkeeperMvpRule : public LevelRuleFrame {
  QV_CLASS(Level16GoalkeeperMvpRule, LevelRuleFrame)

 public:
  // Winning and losing share one final value. To tell them apart, read the goal flags or the
  // keepers' served flags.
  enum Level16State { PLAYING = 0, COMPLETED_OR_FAILED = 1 };
  // Sizes _keepers. The three has_..._completed queries use fixed slots, so raising this number
  // alone gives a new keeper no query.
  static constexpr int KEEPER_COUNT = 3;

  // --- Volumes and anchors ----------------------------------------------------------------------
  NodePath front_goal_fail_area_path{"../GoalTarget/EmptyGoalFailArea"};
  // The default paths all begin with "../", so they resolve from the parent of the rule node.
  // Moving the rule to another depth in the scene breaks them.
  NodePath back_goal_fail_area_path{"../GoalOwn/BackGoalFailArea"};
  NodePath true_keeper_receive_area_path{"../GoalkeeperMvpPuzzle/KeeperCandidates/TrueKeeperTarget/KeeperReceiveArea"};
  NodePath decoy_keeper_a_receive_area_path{"../GoalkeeperMvpPuzzle/KeeperCandidates/DecoyKeeperA/KeeperReceiveArea"};
  NodePath decoy_keeper_b_receive_area_path{"../GoalkeeperMvpPuzzle/KeeperCandidates/DecoyKeeperB/KeeperReceiveArea"};
  NodePath front_goal_path{"../GoalTarget"};
  NodePath back_goal_path{"../GoalOwn"};
  NodePath true_keeper_target_path{"../GoalkeeperMvpPuzzle/KeeperCandidates/TrueKeeperTarget"};

  // --- Keeper pieces ----------------------------------------------------------------------------
  NodePath true_keeper_receive_success_flash_path{
      "../GoalkeeperMvpPuzzle/KeeperCandidates/TrueKeeperTarget/KeeperReceiveSuccessFlash"};
  NodePath decoy_keeper_a_receive_success_flash_path{
      "../GoalkeeperMvpPuzzle/KeeperCandidates/DecoyKeeperA/KeeperReceiveSuccessFlash"};
  NodePath decoy_keeper_b_receive_success_flash_path{
      "../GoalkeeperMvpPuzzle/KeeperCandidates/DecoyKeeperB/KeeperReceiveSuccessFlash"};
  NodePath true_keeper_visual_path{"../GoalkeeperMvpPuzzle/KeeperCandidates/TrueKeeperTarget/TrueKeeperVisual"};
  NodePath decoy_keeper_a_visual_path{"../GoalkeeperMvpPuzzle/KeeperCandidates/DecoyKeeperA/DecoyKeeperAVisual"};
  NodePath decoy_keeper_b_visual_path{"../GoalkeeperMvpPuzzle/KeeperCandidates/DecoyKeeperB/DecoyKeeperBVisual"};
  NodePath true_keeper_receive_audio_path{
      "../GoalkeeperMvpPuzzle/KeeperCandidates/TrueKeeperTarget/FeedbackAudio/KeeperReceivePlayer"};
  NodePath decoy_keeper_a_receive_audio_path{
      "../GoalkeeperMvpPuzzle/KeeperCandidates/DecoyKeeperA/FeedbackAudio/KeeperReceivePlayer"};
  NodePath decoy_keeper_b_receive_audio_path{
      "../GoalkeeperMvpPuzzle/KeeperCandidates/DecoyKeeperB/FeedbackAudio/KeeperReceivePlayer"};

  // --- Other visuals ----------------------------------------------------------------------------
  NodePath front_goal_invalid_flash_path{"../GoalTarget/EmptyGoalInvalidFlash"};
  NodePath back_goal_invalid_flash_path{"../GoalOwn/BackGoalInvalidFlash"};
  NodePath mvp_clue_seen_pulse_path{"../GoalkeeperMvpPuzzle/MvpClue/MvpClueSeenPulse"};
  NodePath true_keeper_beacon_after_clue_path{
      "../GoalkeeperMvpPuzzle/KeeperCandidates/TrueKeeperTarget/TrueKeeperBeaconAfterClue"};
  NodePath return_to_ball_guide_path{"../RouteGuides/ReturnToBallGuide"};

  /// The look of a served keeper (no default).
  std::shared_ptr<Material> keeper_completed_material;

  // --- Tuning -----------------------------------------------------------------------------------
  double goal_invalid_flash_duration = 0.8;
  double keeper_success_flash_duration = 0.9;
  double mvp_clue_seen_pulse_duration = 0.85;
  double true_keeper_beacon_duration = 2.4;
  double return_to_ball_guide_duration = 2.2;

  Level16GoalkeeperMvpRule() : LevelRuleFrame("Level16GoalkeeperMvpRule") {}

  // --- Read-only queries ------------------------------------------------------------------------
  std::string get_level16_state() const;
  // One answer serves all three receive areas. It stays true after the first and second keeper are
  // served, so it does not tell whether a given keeper still needs the ball.
  bool is_keeper_receive_area_open() const { return level_16_state == PLAYING && _is_level_playing(); }
  // Slot 0 is the true keeper, 1 is decoy A and 2 is decoy B. Whatever fills _keepers must keep
  // this order or these queries report the wrong keeper.
  bool has_true_keeper_completed() const { return _keepers[0].served; }
  bool has_decoy_keeper_a_completed() const { return _keepers[1].served; }
  bool has_decoy_keeper_b_completed() const { return _keepers[2].served; }
  int get_keeper_receive_count() const;
  bool are_all_keeper_receives_completed() const;
  // Empty as long as no name has been stored.
  std::string get_last_keeper_receive_name() const { return _last_keeper_served; }
  bool has_empty_goal_failed() const { return _front_goal_failed; }
  bool has_back_goal_failed() const { return _back_goal_failed; }
  bool has_any_goal_failed() const { return _front_goal_failed || _back_goal_failed; }

 protected:
  void _cache_rule_nodes() override;
  void _connect_rule_nodes() override;
  void _validate_authored_contract() override;
  void _reset_local_state() override;
  void _apply_state() override;
  bool _is_final_state() const override { return level_16_state == COMPLETED_OR_FAILED; }
  // Moves only the state and leaves the goal and served flags alone, so it does not record how the
  // level ended.
  void _enter_final_state() override { level_16_state = COMPLETED_OR_FAILED; }
  std::vector<Area3D*> _get_reset_rearmed_volumes() const override;
  std::vector<Node3D*> _get_all_timed_visuals() const override;
  /// The state decides what shows once a visual has run out (a served keeper's flash stays).
  void _on_timed_visuals_expired(const std::vector<Node3D*>& expired) override;

 private:
  // The node references are weak: the scene owns the nodes, and each get() has to be checked for
  // null before use.
  struct Keeper {
    // Not owned, so it must point to text that outlives the struct, such as a string literal.
    const char* label;  ///< "TrueKeeper", "DecoyKeeperA", "DecoyKeeperB".
    WeakRef<Area3D> area;
    WeakRef<Node3D> flash;
    WeakRef<Node> sound;
    WeakRef<Node3D> visual;
    /// Each tinted mesh below the figure with the override it had at start-up.
    std::vector<std::pair<WeakRef<MeshInstance3D>, std::shared_ptr<Material>>> meshes;
    bool served = false;
  };
  // Groups what belongs to one goal, so the same steps can handle front and back.
  struct FailGoal {
    WeakRef<Area3D> area;
    WeakRef<Node3D> goal;
    WeakRef<Node3D> flash;
    // Points to a flag stored outside this struct. It is null in the value-initialised array and
    // must be bound before it is written through.
    bool* failed;
  };

  // Has to run before the first change of look. Otherwise the completed material would be saved as
  // the start-up override and the plain look could not be restored.
  void _collect_keeper_meshes(Keeper& keeper);
  void _show_keeper_look(Keeper& keeper, bool served);
  void _on_object_goal_entered(int result_type, Node3D* body, Area3D* trigger, int64_t event_physics_frame);
  void _serve(Keeper& keeper);
  void _catch_ball();

  Level16State level_16_state = PLAYING;
  bool _front_goal_failed = false;
  bool _back_goal_failed = false;
  std::string _last_keeper_served;

  // The braces value-initialise every slot, so labels start as null pointers and served as false.
  std::array<Keeper, KEEPER_COUNT> _keepers{};
  std::array<FailGoal, 2> _fail_goals{};
  WeakRef<Node3D> _front_goal;
  WeakRef<Node3D> _back_goal;
  WeakRef<Node3D> _true_keeper_target;
  WeakRef<Node3D> _mvp_clue_pulse;
  WeakRef<Node3D> _true_keeper_beacon;
  WeakRef<Node3D> _return_to_ball_guide;
};

}  // namespace qv
