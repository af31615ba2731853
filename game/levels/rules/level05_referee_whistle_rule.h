#pragma once

#include <cstdint>

#include "game/levels/rules/level_rule.h"

namespace qv {

class Area3D;
class AudioStreamPlayer;

/// Level 05: the goal stays closed (a ball there fails) until a ball hits the referee's whistle;
/// then the goal's scoring volume opens and the level root's own judging completes the level.
class Level05RefereeWhistleRule : public LevelRule {
  QV_CLASS(Level05RefereeWhistleRule, LevelRule)

 public:
  NodePath whistle_switch_area_path{"../Referee/WhistleSwitchArea"};
  NodePath goal_closed_fail_area_path{"../GoalTarget/GoalClosedFailArea"};
  NodePath goal_active_area_path{"../GoalTarget/GoalActiveArea"};
  NodePath feedback_goal_path{"../GoalTarget"};
  NodePath goal_inactive_visual_path{"../GoalTarget/GoalInactiveVisual"};
  NodePath goal_active_visual_path{"../GoalTarget/GoalActiveVisual"};
  NodePath whistle_flash_path{"../Referee/WhistleActivatedFlash"};
  NodePath whistle_activated_audio_path{"../FeedbackAudio/WhistleActivatedPlayer"};
  float whistle_flash_duration = 0.9f;

  /// The whistle has been hit in this attempt.
  bool match_started = false;

  bool is_match_started() const { return match_started; }
  bool has_whistle_been_activated() const { return _whistle_activated; }
  bool has_failed_before_start() const { return _failed_before_start; }

 protected:
  void _ready() override;
  void _process(double delta) override;
  void _on_level_reset(bool show_feedback) override;

 private:
  void _connect_whistle();
  void _connect_closed_goal();
  void _apply_match_state();
  void _show_whistle_flash();
  void _on_whistle_activated(Node3D* body, Area3D* trigger, int64_t event_physics_frame);
  void _on_closed_goal_entered(int result_type, Node3D* body, Area3D* trigger, int64_t event_physics_frame);

  WeakRef<Area3D> _whistle_area;
  WeakRef<Area3D> _closed_area;
  WeakRef<Area3D> _active_area;
  WeakRef<Node3D> _feedback_goal;
  WeakRef<Node3D> _inactive_visual;
  WeakRef<Node3D> _active_visual;
  WeakRef<AudioStreamPlayer> _whistle_audio;
  TimedVisual _flash;
  bool _whistle_activated = false;
  bool _failed_before_start = false;
};

}  // namespace qv
