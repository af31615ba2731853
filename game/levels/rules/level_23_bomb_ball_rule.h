/*
 * Declares the rule that drives the bomb level, with its authored settings, read-only queries and
 * run state. Overrides of the base class's hooks cover start-up, reset and display, while private
 * signal handlers and fuse functions move level_23_state forward. Settings are public and can be
 * changed from outside, whereas run state is private and can only be read through the getters.
 * Nodes are resolved from the paths into weak references, which can be null and have to be tested
 * before they are dereferenced.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/levels/rules/level_rule_frame.h"

namespace qv {

class Area3D;
class Node3D;

/// Level 23: the ball is a bomb. At the start of every attempt a teammate passes it to the player
/// from the next of three positions; the fuse is lit when it reaches the receiving zone or the
/// player kicks it, and from then on only the safe bin, reached before the fuse runs out,
/// completes the level. The goal, the far-miss boundary and a burnt-out fuse fail it; the bin
/// refuses a bomb whose fuse is not lit.
class Level23Rule : public LevelRuleFrame {
  QV_CLASS(Level23Rule, LevelRuleFrame)

 public:
  // An attempt that reaches the bin in time passes through the states in this order. The last one
  // can also follow directly from an earlier state, as when the ball enters the danger area, and
  // the outcome flags tell which verdict it was.
  enum Level23State { WAITING_FOR_PASS = 0, PASS_WARNING, PASS_IN_FLIGHT, BOMB_IN_PLAY, COMPLETED_OR_FAILED };
  static constexpr int PASSER_COUNT = 3;  ///< 0 left, 1 right, 2 back.

  // --- Volumes and anchors ----------------------------------------------------------------------
  NodePath danger_goal_explosion_area_path{"../GoalTarget/DangerGoalExplosionArea"};
  // Like the other default paths, this one climbs one level first, so the level's parts are
  // expected beside this rule's node.
  NodePath safe_bomb_bin_goal_area_path{"../BombDisposalPuzzle/SafeBinSetup/SafeBombBin/SafeBombBinGoalArea"};
  NodePath far_miss_reset_area_path{"../BombDisposalPuzzle/Boundary/FarMissResetArea"};
  NodePath bomb_receiving_zone_path{"../BombTeammateSetup/BombReceivingZone"};
  NodePath goal_target_path{"../GoalTarget"};
  NodePath safe_bomb_bin_path{"../BombDisposalPuzzle/SafeBinSetup/SafeBombBin"};
  NodePath bomb_teammate_setup_path{"../BombTeammateSetup"};
  NodePath passer_left_path{"../BombTeammateSetup/BombPasserLeft"};
  NodePath passer_right_path{"../BombTeammateSetup/BombPasserRight"};
  NodePath passer_back_path{"../BombTeammateSetup/BombPasserBack"};
  NodePath pass_spawn_left_path{"../BombTeammateSetup/BombPassSpawnLeft"};
  NodePath pass_spawn_right_path{"../BombTeammateSetup/BombPassSpawnRight"};
  NodePath pass_spawn_back_path{"../BombTeammateSetup/BombPassSpawnBack"};
  NodePath pass_warning_flash_left_path{"../BombTeammateSetup/PassWarningFlashLeft"};
  NodePath pass_warning_flash_right_path{"../BombTeammateSetup/PassWarningFlashRight"};
  NodePath pass_warning_flash_back_path{"../BombTeammateSetup/PassWarningFlashBack"};
  NodePath pass_route_left_path{"../BombTeammateSetup/PassRouteGuideLeft"};
  NodePath pass_route_right_path{"../BombTeammateSetup/PassRouteGuideRight"};
  NodePath pass_route_back_path{"../BombTeammateSetup/PassRouteGuideBack"};

  // --- Visuals ----------------------------------------------------------------------------------
  NodePath bomb_ball_visual_path{"../Ball/BombBallVisual"};
  // The spark is a child of the ball, as are the bomb visual and the timeout flash, so they move
  // with it.
  NodePath fuse_warning_spark_path{"../Ball/FuseWarningSpark"};
  NodePath bomb_timer_visual_path{"../BombTeammateSetup/BombTimerVisual"};
  NodePath countdown_pips_root_path{"../BombTeammateSetup/BombTimerVisual/BombCountdownPips"};
  NodePath bomb_timeout_explosion_flash_path{"../Ball/BombTimeoutExplosionFlash"};
  NodePath goal_explosion_flash_path{"../GoalTarget/GoalExplosionFlash"};
  NodePath safe_bin_reject_flash_path{"../BombDisposalPuzzle/SafeBinSetup/SafeBombBin/SafeBombBinRejectFlash"};
  NodePath safe_bin_complete_pulse_path{"../BombDisposalPuzzle/SafeBinSetup/SafeBombBin/SafeBombBinCompletePulse"};

  // --- Tuning -----------------------------------------------------------------------------------
  std::vector<int> pass_sequence{0, 2, 1};
  // Seconds between parking the ball at the passer and launching it.
  double pass_warning_seconds = 0.45;
  // Full length of the fuse in seconds. The number of countdown pips is expected to equal its
  // whole part.
  double countdown_seconds = 10.0;
  // Horizontal strength of the pass, the same however far the passer stands from the zone.
  float teammate_pass_impulse = 7.8f;
  // Upward part of the impulse, added to the horizontal part and not scaled by it.
  float teammate_pass_lift = 0.65f;
  double visual_flash_duration = 0.75;
  double complete_pulse_duration = 1.2;
  // Time between two flips of the spark, so a full on-and-off cycle takes twice as long. It
  // applies before the fuse is lit and at the start of the countdown.
  double fuse_warning_pulse_seconds = 0.42;
  // Approached as the fuse nears zero. It has to be smaller than the value above for the blinking
  // to speed up.
  double critical_fuse_warning_pulse_seconds = 0.13;

  Level23Rule() : LevelRuleFrame("Level23Rule") {}

  // --- Read-only queries ------------------------------------------------------------------------
  std::string get_level23_state() const;
  // Is -1 from a reset until the next pass warning chooses a passer.
  int get_active_passer_index() const { return active_passer_index; }
  int get_current_pass_id() const { return current_pass_id; }
  int get_pass_sequence_cursor() const { return pass_sequence_cursor; }
  bool is_bomb_timer_active() const { return bomb_timer_active; }
  // Holds the full countdown until the fuse is lit, and after an outcome the value at which it
  // stopped.
  double get_time_remaining() const { return time_remaining; }
  // PlayerKick or BombReceivingZone once the fuse is lit, and empty before that.
  std::string get_timer_started_from() const { return timer_started_from; }
  int get_receiving_zone_entry_count() const { return receiving_zone_entry_count; }
  int get_player_kick_started_timer_count() const { return player_kick_started_timer_count; }
  int get_safe_bin_reject_count() const { return safe_bin_reject_count; }
  int get_far_miss_fail_count() const { return far_miss_fail_count; }
  // Counts far misses as well as burnt-out fuses, since both go through _fail_by_time_out.
  int get_timer_expired_count() const { return timer_expired_count; }
  bool has_goal_explosion_failed() const { return goal_explosion_failed; }
  bool has_timer_expired_failed() const { return timer_expired_failed; }
  bool has_safe_bin_completed() const { return safe_bin_completed; }

 protected:
  /// The spark blink and the fuse, while the rule is live.
  void _physics_process(double delta) override;

  void _cache_rule_nodes() override;
  void _connect_rule_nodes() override;
  void _validate_authored_contract() override;
  void _reset_local_state() override;
  void _apply_state() override;
  bool _is_final_state() const override { return level_23_state == COMPLETED_OR_FAILED; }
  void _enter_final_state() override;
  std::vector<Area3D*> _get_reset_rearmed_volumes() const override;
  std::vector<Node3D*> _get_all_timed_visuals() const override;
  void _before_level_reset() override;

 private:
  // The nodes of one pass position. Each reference comes from its own path, so one can be null
  // while the others are set.
  struct Passer {
    WeakRef<Node3D> teammate;
    WeakRef<Node3D> spawn;
    WeakRef<Node3D> warning_flash;
    WeakRef<Node3D> route_guide;
  };

  int _choose_passer();
  void _begin_pass_warning();
  void _park_ball_at_passer();
  // flow is the token of the warning that asked for the launch, and is handed on to the delayed
  // impulse.
  void _launch_pass(int64_t flow);
  void _give_pass_impulse();
  void _light_fuse(const char* source);
  // Leaves time_remaining alone, so the moment of the stop stays readable.
  void _stop_fuse() { bomb_timer_active = false; }
  void _update_spark_blink(double delta);
  void _sync_pips();
  void _fail_by_goal_explosion();
  void _fail_by_time_out();
  void _complete_by_safe_bin();
  void _refuse_safe_bin_entry();
  // Not the same as _is_final_state: _enter_final_state reaches COMPLETED_OR_FAILED without
  // setting any of these flags.
  bool _has_outcome() const { return goal_explosion_failed || timer_expired_failed || safe_bin_completed; }
  const Passer* _active_passer() const;

  void _on_ball_kicked(Node3D* ball, Vector3 direction, Vector3 impulse, Vector3 contact_point);
  void _on_object_goal_entered(int result_type, Node3D* body, Area3D* trigger, int64_t event_physics_frame);
  void _on_receiving_zone_entered(Node* body);
  void _on_far_miss_entered(Node* body);

  Level23State level_23_state = WAITING_FOR_PASS;
  int active_passer_index = -1;
  int current_pass_id = -1;
  int pass_sequence_cursor = 0;  ///< Survives level resets: the passers go on from attempt to attempt.
  int next_pass_id = 0;          ///< Survives level resets.
  bool bomb_timer_active = false;
  double time_remaining = 10.0;
  std::string timer_started_from;
  bool goal_explosion_failed = false;
  bool timer_expired_failed = false;
  bool safe_bin_completed = false;
  int receiving_zone_entry_count = 0;
  int player_kick_started_timer_count = 0;
  int safe_bin_reject_count = 0;
  int far_miss_fail_count = 0;
  int timer_expired_count = 0;
  /// Changes at every reset, pass warning and outcome: a pending pass step that started with an
  /// older value does nothing.
  int64_t _flow_token = 0;
  // Seconds since the spark last flipped.
  double _blink_timer = 0.0;
  bool _blink_shown = true;

  // These references do not keep their nodes alive, so get() can return null later even if the
  // path was found at start-up.
  WeakRef<Area3D> _danger_area;
  WeakRef<Area3D> _safe_bin_area;
  WeakRef<Area3D> _far_miss_area;
  WeakRef<Area3D> _receiving_zone;
  WeakRef<Node3D> _goal_target;
  WeakRef<Node3D> _safe_bin;
  WeakRef<Node3D> _teammate_setup;
  std::array<Passer, PASSER_COUNT> _passers;
  WeakRef<Node3D> _bomb_visual;
  WeakRef<Node3D> _spark;
  WeakRef<Node3D> _timer_visual;
  WeakRef<Node3D> _pips_root;
  // In child order. The pips go out from the end of the list, and the first one stays lit longest.
  std::vector<WeakRef<Node3D>> _pips;
  WeakRef<Node3D> _timeout_flash;
  WeakRef<Node3D> _goal_flash;
  WeakRef<Node3D> _reject_flash;
  WeakRef<Node3D> _complete_pulse;
};

}  // namespace qv
