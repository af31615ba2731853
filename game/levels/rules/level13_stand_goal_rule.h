#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/levels/rules/level_rule_frame.h"

namespace qv {

class Area3D;
class AudioStreamPlayer;

/// Level 13: the front goal fails the level. Stepping onto the stand's section 13 sign opens a
/// goal in the stand, and a ball into it completes the level; the signs 12 and 14 are decoys that
/// only flash.
class Level13StandGoalRule : public LevelRuleFrame {
  QV_CLASS(Level13StandGoalRule, LevelRuleFrame)

 public:
  enum StandGoalState { SEARCHING_STAND = 0, STAND_FOUND = 1, COMPLETED_OR_FAILED = 2 };

  Level13StandGoalRule() : LevelRuleFrame("Level13StandGoalRule") {}

  NodePath stand_section_13_trigger_path{"../StandGoalPuzzle/StandSigns/StandSection13/StandSection13Trigger"};
  NodePath stand_section_12_trigger_path{"../StandGoalPuzzle/StandSigns/StandSection12/StandSection12Trigger"};
  NodePath stand_section_14_trigger_path{"../StandGoalPuzzle/StandSigns/StandSection14/StandSection14Trigger"};
  NodePath front_goal_fail_area_path{"../GoalTarget/FrontGoalFailArea"};
  NodePath stand_goal_area_path{"../StandGoalPuzzle/StandTarget/StandGoalArea"};
  NodePath goal_target_path{"../GoalTarget"};
  NodePath stand_target_path{"../StandGoalPuzzle/StandTarget"};
  NodePath front_goal_blocked_visual_path{"../GoalTarget/FrontGoalBlockedVisual"};
  NodePath stand_goal_inactive_visual_path{"../StandGoalPuzzle/StandTarget/StandGoalInactiveVisual"};
  NodePath stand_goal_active_visual_path{"../StandGoalPuzzle/StandTarget/StandGoalActiveVisual"};
  NodePath stand_goal_open_beacon_path{"../StandGoalPuzzle/StandTarget/StandGoalOpenBeacon"};
  NodePath stand_section_13_pulse_path{"../StandGoalPuzzle/StandSigns/StandSection13/StandSection13Pulse"};
  NodePath decoy_section_12_invalid_flash_path{"../StandGoalPuzzle/StandSigns/StandSection12/DecoySectionInvalidFlash"};
  NodePath decoy_section_14_invalid_flash_path{"../StandGoalPuzzle/StandSigns/StandSection14/DecoySectionInvalidFlash"};
  NodePath return_to_ball_guide_path{"../RouteGuides/ReturnToBallGuide"};
  NodePath stand_clue_found_audio_path{"../FeedbackAudio/StandClueFoundPlayer"};
  float stand_section_13_pulse_duration = 0.85f;
  float decoy_invalid_flash_duration = 0.55f;
  float return_to_ball_guide_duration = 2.2f;

  StandGoalState stand_goal_state = SEARCHING_STAND;

  /// The player stepped onto the section 13 sign since the last level reset.
  bool has_found_stand_clue() const { return _stand_clue_found; }
  /// The stand was found and the level plays; the stand goal is judged only then.
  bool is_stand_goal_open() const;
  int get_decoy_trigger_count() const { return _decoy_activations; }
  /// The node name of the last decoy sign stepped on; empty before.
  const std::string& get_last_decoy_name() const { return _last_decoy_name; }
  bool has_front_goal_failed() const { return _front_goal_failed; }
  bool has_stand_goal_completed() const { return _stand_goal_completed; }
  int get_ignored_ball_sign_contacts() const { return _ball_sign_contacts; }
  int get_ignored_closed_stand_goal_contacts() const { return _closed_stand_goal_entries; }
  /// "SEARCHING_STAND", "STAND_FOUND" or "COMPLETED_OR_FAILED" ("UNKNOWN" for any other value).
  std::string get_stand_goal_state() const;

 protected:
  void _process(double delta) override;
  void _cache_rule_nodes() override;
  void _connect_rule_nodes() override;
  void _validate_authored_contract() override;
  void _reset_local_state() override;
  void _apply_state() override { _apply_stand_goal_state(); }
  bool _is_final_state() const override { return stand_goal_state == COMPLETED_OR_FAILED; }
  void _enter_final_state() override { stand_goal_state = COMPLETED_OR_FAILED; }
  /// The front goal, the stand goal and the signs 13, 12 and 14, in that order.
  std::vector<Area3D*> _get_reset_rearmed_volumes() const override;
  std::vector<Node3D*> _get_all_timed_visuals() const override;

 private:
  /// A sign volume: exactly a SwitchTrigger for the player only, one-shot as `expected_one_shot`.
  static void _validate_switch_trigger(Area3D* area, bool expected_one_shot, const char* label);
  void _apply_stand_goal_state();

  void _on_stand_section_13_activated(Node3D* body, Area3D* trigger, int64_t event_physics_frame);
  void _on_decoy_section_activated(Node3D* body, Area3D* trigger, int64_t event_physics_frame);
  void _on_sign_body_entered(Node* body);
  void _on_ball_area_entered(int result_type, Node3D* body, Area3D* trigger, int64_t event_physics_frame);

  WeakRef<Area3D> _section_13_trigger;
  WeakRef<Area3D> _section_12_trigger;
  WeakRef<Area3D> _section_14_trigger;
  WeakRef<Area3D> _front_goal_area;
  WeakRef<Area3D> _stand_goal_area;
  WeakRef<Node3D> _goal_target;
  WeakRef<Node3D> _stand_target;
  WeakRef<Node3D> _front_goal_blocked_visual;
  WeakRef<Node3D> _stand_goal_inactive_visual;
  WeakRef<Node3D> _stand_goal_active_visual;
  WeakRef<Node3D> _stand_goal_open_beacon;
  WeakRef<Node3D> _section_13_pulse;
  WeakRef<Node3D> _decoy_12_flash;
  WeakRef<Node3D> _decoy_14_flash;
  WeakRef<Node3D> _return_guide;
  WeakRef<AudioStreamPlayer> _clue_found_audio;

  double _section_13_pulse_left = 0.0;
  double _decoy_12_flash_left = 0.0;
  double _decoy_14_flash_left = 0.0;
  double _return_guide_left = 0.0;
  bool _stand_clue_found = false;
  bool _front_goal_failed = false;
  bool _stand_goal_completed = false;
  int _ball_sign_contacts = 0;
  int _closed_stand_goal_entries = 0;
  int _decoy_activations = 0;
  std::string _last_decoy_name;
};

}  // namespace qv
