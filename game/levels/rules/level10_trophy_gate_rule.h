#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/levels/rules/level_rule_frame.h"

namespace qv {

class Area3D;
class AudioStreamPlayer;

/// Level 10: the goal is locked (a ball there fails) until the player walks into the trophy; it
/// then stays open for a window shown by a ten-segment countdown, and a ball in the open goal
/// completes the level. A window that runs out locks the goal again without failing.
///
/// A player still standing in the trophy when the window runs out does not open a new one: the
/// trophy volume is re-armed with the player inside, so the player must step out and back in.
class Level10TrophyGateRule : public LevelRuleFrame {
  QV_CLASS(Level10TrophyGateRule, LevelRuleFrame)

 public:
  enum TrophyGateState { LOCKED = 0, ARMED = 1, EXPIRED = 2, COMPLETED_OR_FAILED = 3 };

  Level10TrophyGateRule() : LevelRuleFrame("Level10TrophyGateRule") {}

  NodePath trophy_player_trigger_path{"../TrophyGate/TrophyPlayerTrigger"};
  NodePath goal_closed_fail_area_path{"../GoalTarget/GoalClosedFailArea"};
  NodePath goal_open_score_area_path{"../GoalTarget/GoalOpenScoreArea"};
  NodePath goal_target_path{"../GoalTarget"};
  NodePath goal_locked_visual_path{"../GoalTarget/GoalLockedVisual"};
  NodePath goal_armed_visual_path{"../GoalTarget/GoalArmedVisual"};
  NodePath goal_countdown_visual_path{"../GoalTarget/GoalCountdownVisual"};
  NodePath goal_expired_flash_path{"../GoalTarget/GoalExpiredFlash"};
  NodePath goal_open_beacon_path{"../GoalTarget/GoalOpenBeacon"};
  NodePath trophy_armed_flash_path{"../TrophyGate/TrophyArmedFlash"};
  NodePath trophy_inactive_visual_path{"../TrophyGate/TrophyInactiveVisual"};
  NodePath return_route_guide_path{"../RouteGuides/LoungeToPitchGuide"};
  NodePath trophy_activated_audio_path{"../FeedbackAudio/TrophyActivatedPlayer"};
  float trophy_window_seconds = 10.0f;
  int countdown_segment_count = 10;
  float trophy_armed_flash_duration = 0.45f;
  float goal_expired_flash_duration = 0.55f;
  float return_route_guide_duration = 2.0f;

  TrophyGateState trophy_gate_state = LOCKED;
  /// Seconds left in the open window; 0 while locked or expired.
  double time_remaining = 0.0;

  std::string get_trophy_gate_state() const;
  double get_time_remaining() const { return time_remaining; }
  bool is_goal_open() const { return trophy_gate_state == ARMED && time_remaining > 0.0; }
  bool has_trophy_been_triggered() const { return _trophy_triggered; }
  bool has_expired_once() const { return _expired_once; }
  bool has_closed_goal_failed() const { return _closed_goal_failed; }
  bool has_open_goal_completed() const { return _open_goal_completed; }
  int get_ignored_ball_trophy_contacts() const { return _ignored_ball_trophy_contacts; }
  /// The countdown segments found at start-up, in number order.
  const std::vector<WeakRef<Node3D>>& get_countdown_segments() const { return _segments; }

 protected:
  void _physics_process(double delta) override;
  void _cache_rule_nodes() override;
  void _connect_rule_nodes() override;
  void _validate_authored_contract() override;
  void _reset_local_state() override;
  void _apply_state() override { _apply_gate_state(); }
  bool _is_final_state() const override { return trophy_gate_state == COMPLETED_OR_FAILED; }
  void _enter_final_state() override;
  /// The locked goal, the open goal and the trophy, in that order.
  std::vector<Area3D*> _get_reset_rearmed_volumes() const override;
  std::vector<Node3D*> _get_all_timed_visuals() const override;

 private:
  void _apply_gate_state();
  void _update_countdown_segments();
  void _expire_window();

  void _on_trophy_activated(Node3D* body, Area3D* trigger, int64_t event_physics_frame);
  void _on_trophy_body_entered(Node* body);
  void _on_goal_area_entered(int result_type, Node3D* body, Area3D* trigger, int64_t event_physics_frame);

  WeakRef<Area3D> _trophy_trigger;
  WeakRef<Area3D> _closed_area;
  WeakRef<Area3D> _open_area;
  WeakRef<Node3D> _goal_target;
  WeakRef<Node3D> _locked_visual;
  WeakRef<Node3D> _armed_visual;
  WeakRef<Node3D> _countdown_visual;
  WeakRef<Node3D> _open_beacon;
  WeakRef<Node3D> _trophy_inactive_visual;
  WeakRef<AudioStreamPlayer> _activated_audio;
  std::vector<WeakRef<Node3D>> _segments;
  WeakRef<Node3D> _trophy_armed_flash;
  WeakRef<Node3D> _expired_flash;
  WeakRef<Node3D> _route_guide;

  bool _trophy_triggered = false;
  bool _expired_once = false;
  bool _closed_goal_failed = false;
  bool _open_goal_completed = false;
  int _ignored_ball_trophy_contacts = 0;
};

}  // namespace qv
