#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <vector>

#include "game/levels/rules/level_rule_frame.h"

namespace qv {

class Area3D;
class AudioStreamPlayer3D;

/// Level 09: the goal cannot be scored from the front. The player passes to a teammate, whose
/// scripted kick switches the true wall stamp on and puts the ball back on a marked spot; the
/// player's kick into the stamp's rebound zone then sends it through the goal's side entry.
///
/// The teammate's kick and the ball's return run across physics steps; each belongs to the
/// attempt that started it, so a level reset cancels it for good even when the next attempt
/// reaches the same relay state before it would resume.
class Level09RelayReboundRule : public LevelRuleFrame {
  QV_CLASS(Level09RelayReboundRule, LevelRuleFrame)

 public:
  enum RelayState { WAITING_FOR_TEAMMATE_PASS = 0, TEAMMATE_KICKING = 1, WAITING_FOR_PLAYER_REBOUND = 2, COMPLETED_OR_FAILED = 3 };

  Level09RelayReboundRule() : LevelRuleFrame("Level09RelayReboundRule") {}

  NodePath teammate_receive_area_path{"../Teammate/TeammateReceiveArea"};
  NodePath teammate_activation_area_path{"../WallStamps/TrueWallStamp/TeammateActivationArea"};
  NodePath player_rebound_area_path{"../WallStamps/TrueWallStamp/PlayerReboundArea"};
  NodePath front_goal_fail_area_path{"../GoalTarget/FrontGoalFailArea"};
  NodePath goal_side_entry_area_path{"../GoalTarget/GoalSideEntryArea"};
  NodePath decoy_wall_stamp_area_path{"../WallStamps/DecoyWallStamp/DecoyWallStampArea"};
  NodePath goal_target_path{"../GoalTarget"};
  NodePath teammate_kick_origin_path{"../Teammate/TeammateKickOrigin"};
  NodePath teammate_to_wall_impulse_marker_path{"../RelayRoute/TeammateToWallImpulseMarker"};
  NodePath wall_to_player_return_marker_path{"../RelayRoute/WallToPlayerReturnMarker"};
  NodePath player_rebound_to_goal_marker_path{"../RelayRoute/PlayerReboundToGoalMarker"};
  NodePath true_wall_inactive_visual_path{"../WallStamps/TrueWallStamp/TrueWallStampVisualInactive"};
  NodePath true_wall_active_visual_path{"../WallStamps/TrueWallStamp/TrueWallStampVisualActive"};
  NodePath direct_inactive_pulse_path{"../WallStamps/TrueWallStamp/DirectInactivePulse"};
  NodePath activated_rebound_guide_path{"../WallStamps/TrueWallStamp/ActivatedReboundGuide"};
  NodePath decoy_error_pulse_path{"../WallStamps/DecoyWallStamp/DecoyErrorPulse"};
  NodePath teammate_receive_audio_path{"../Teammate/FeedbackAudio/TeammateReceivePlayer"};
  NodePath relay_kick_flash_path{"../Teammate/RelayKickFlash"};
  NodePath player_rebound_flash_path{"../WallStamps/TrueWallStamp/PlayerReboundFlash"};
  NodePath return_ball_spot_visual_path{"../RelayRoute/ReturnBallSpotVisual"};
  NodePath side_entry_guide_path{"../GoalTarget/SideEntryGuide"};
  float teammate_kick_force = 16.0f;
  float teammate_kick_lift = 0.4f;
  float player_rebound_force = 31.0f;
  float player_rebound_lift = 0.45f;
  float active_guide_duration = 2.2f;
  float direct_inactive_pulse_duration = 0.75f;
  float decoy_error_pulse_duration = 0.9f;
  float relay_kick_flash_duration = 0.35f;
  float player_rebound_flash_duration = 0.45f;

  RelayState relay_state = WAITING_FOR_TEAMMATE_PASS;
  /// The true stamp is on; set by the relay, cleared only by a level reset.
  bool wall_stamp_active = false;

  std::string get_relay_state() const;
  bool is_wall_stamp_active() const { return wall_stamp_active; }
  bool has_teammate_kicked() const { return _teammate_kicked; }
  bool has_player_rebounded() const { return _player_rebounded; }
  bool has_front_goal_failed() const { return _front_goal_failed; }
  bool has_decoy_wall_failed() const { return _decoy_wall_failed; }
  bool has_completed_from_side_entry() const { return _completed_from_side_entry; }
  int get_direct_true_wall_hits() const { return _direct_true_wall_hits; }

 protected:
  void _cache_rule_nodes() override;
  void _connect_rule_nodes() override;
  void _validate_authored_contract() override;
  void _reset_local_state() override;
  void _apply_state() override { _apply_trigger_state(); }
  bool _is_final_state() const override { return relay_state == COMPLETED_OR_FAILED; }
  void _enter_final_state() override { relay_state = COMPLETED_OR_FAILED; }
  /// The front of the goal, its side entry and the decoy stamp, in that order.
  std::vector<Area3D*> _get_reset_rearmed_volumes() const override;
  std::vector<Node3D*> _get_all_timed_visuals() const override;

 private:
  void _apply_trigger_state();

  void _on_teammate_receive_entered(Node* body);
  void _on_teammate_activation_entered(Node* body);
  void _on_player_rebound_entered(Node* body);
  void _on_goal_side_area_entered(int result_type, Node3D* body, Area3D* trigger, int64_t event_physics_frame);
  void _finish(bool completed);

  /// Runs `step` at the next physics step while this attempt is still playing in `state`.
  void _after_next_physics_step(uint64_t attempt, RelayState state, std::function<void()> step);
  void _start_teammate_kick();
  void _start_ball_return();
  void _place_ball_at(Node3D* marker);
  void _kick_ball_toward(Node3D* marker, float force, float lift);

  WeakRef<Area3D> _teammate_receive_area;
  WeakRef<Area3D> _teammate_activation_area;
  WeakRef<Area3D> _player_rebound_area;
  WeakRef<Area3D> _front_goal_fail_area;
  WeakRef<Area3D> _goal_side_entry_area;
  WeakRef<Area3D> _decoy_wall_stamp_area;
  WeakRef<Node3D> _goal_target;
  WeakRef<Node3D> _teammate_kick_origin;
  WeakRef<Node3D> _teammate_to_wall_marker;
  WeakRef<Node3D> _wall_to_player_marker;
  WeakRef<Node3D> _rebound_to_goal_marker;
  WeakRef<Node3D> _stamp_inactive_visual;
  WeakRef<Node3D> _stamp_active_visual;
  WeakRef<Node3D> _return_spot_visual;
  WeakRef<Node3D> _side_entry_guide;
  WeakRef<AudioStreamPlayer3D> _receive_audio;
  WeakRef<Node3D> _rebound_guide;
  WeakRef<Node3D> _inactive_pulse;
  WeakRef<Node3D> _decoy_pulse;
  WeakRef<Node3D> _relay_kick_flash;
  WeakRef<Node3D> _rebound_flash;

  /// Raised by every level reset; a scripted step of an older attempt never runs.
  uint64_t _attempt = 0;
  bool _teammate_kicked = false;
  bool _player_rebounded = false;
  bool _front_goal_failed = false;
  bool _decoy_wall_failed = false;
  bool _completed_from_side_entry = false;
  int _direct_true_wall_hits = 0;
};

}  // namespace qv
