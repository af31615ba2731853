#pragma once
/// The door-sign levels: a large goal in front fails the level, and the real targets are door
/// signs; the ball hitting every required sign, each once and in any order, completes it.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/physics/area3d.h"
#include "game/levels/rules/level_rule.h"

namespace qv {

class AudioStreamPlayer;
class AudioStreamPlayer3D;

/// The shared judging: sign hits, the sign flash, the large goal and the reset.
class DoorSignRule : public LevelRule {
  QV_CLASS(DoorSignRule, LevelRule)

 public:
  static constexpr const char* BONUS_STREAM_PATH = "assets/audio/sfx/bonus.wav";

  NodePath large_goal_fail_area_path{"../LargeGoalFailArea"};
  NodePath large_goal_feedback_path{"../GoalOwn"};
  NodePath completed_flash_path{"../DoorSigns/DoorSignCompletedFlash"};
  float completed_flash_duration = 1.0f;

  bool has_failed_with_large_goal() const { return _failed_with_large_goal; }
  bool has_completed_all_signs() const;
  int get_completed_sign_count() const { return int(_hit_signs.size()); }

 protected:
  void _process(double delta) override;
  void _on_level_reset(bool show_feedback) override;

  /// Connects `object_goal_entered` of a result volume once.
  void _connect_goal_area(Area3D* area);
  /// The sign volumes in their order; all of them complete the level.
  virtual std::vector<Area3D*> _sign_areas() const = 0;
  /// Where the flash shows for a hit on `sign`, in world coordinates.
  virtual Vector3 _flash_position(Area3D* sign, int index) const = 0;
  /// Per-level steps of a first hit, after the flash: visuals and the chime.
  virtual void _on_sign_hit(Area3D* sign, int index) = 0;
  virtual Node3D* _completion_feedback() const = 0;
  bool _has_hit(const Area3D* sign) const;

  WeakRef<Area3D> _large_goal_area;
  WeakRef<Node3D> _large_goal_feedback;
  TimedVisual _flash;

 private:
  void _on_object_goal_entered(int result_type, Node3D* body, Area3D* trigger, int64_t event_physics_frame);

  std::set<uint64_t> _hit_signs;
  bool _failed_with_large_goal = false;
};

/// Level 6.2: two signs, each with its own positional chime; the flash shows at the hit volume.
class Level06TwoDoorSignsRule : public DoorSignRule {
  QV_CLASS(Level06TwoDoorSignsRule, DoorSignRule)

 public:
  NodePath first_door_goal_area_path{"../DoorSigns/TrueDoorSign/TrueDoorGoalArea"};
  NodePath second_door_goal_area_path{"../DoorSigns/SecondDoorSign/SecondDoorGoalArea"};
  NodePath completion_feedback_path{"../DoorSigns"};
  NodePath first_door_bonus_audio_path{"../DoorSigns/TrueDoorSign/FeedbackAudio/DoorSignBonusPlayer"};
  NodePath second_door_bonus_audio_path{"../DoorSigns/SecondDoorSign/FeedbackAudio/DoorSignBonusPlayer"};
  Vector3 completed_flash_offset{0.0f, 0.35f, 0.08f};

  bool has_hit_first_sign() const { return _has_hit(_first_area.get()); }
  bool has_hit_second_sign() const { return _has_hit(_second_area.get()); }

 protected:
  void _ready() override;
  std::vector<Area3D*> _sign_areas() const override;
  Vector3 _flash_position(Area3D* sign, int index) const override;
  void _on_sign_hit(Area3D* sign, int index) override;
  Node3D* _completion_feedback() const override { return _completion.get(); }

 private:
  void _validate_chime(AudioStreamPlayer3D* player, const std::string& label) const;

  WeakRef<Area3D> _first_area;
  WeakRef<Area3D> _second_area;
  WeakRef<Node3D> _completion;
  WeakRef<AudioStreamPlayer3D> _first_chime;
  WeakRef<AudioStreamPlayer3D> _second_chime;
};

/// Level 6.3: a configurable list of signs (by default the true door's), an optional completed
/// visual per sign and one optional non-positional chime; the flash shows above the sign.
class Level06ReadTheSignRule : public DoorSignRule {
  QV_CLASS(Level06ReadTheSignRule, DoorSignRule)

 public:
  NodePath true_door_goal_area_path{"../DoorSigns/TrueDoorSign/TrueDoorGoalArea"};
  NodePath true_door_feedback_path{"../DoorSigns/TrueDoorSign"};
  std::vector<NodePath> required_sign_goal_area_paths{NodePath("../DoorSigns/TrueDoorSign/TrueDoorGoalArea")};
  std::vector<NodePath> required_sign_feedback_paths{NodePath("../DoorSigns/TrueDoorSign")};
  std::vector<NodePath> completed_sign_visual_paths;
  /// Empty: no chime.
  NodePath sign_bonus_audio_path;
  NodePath completion_feedback_path{"../DoorSigns/TrueDoorSign"};
  Vector3 completed_flash_offset{0.0f, 1.25f, 0.0f};

  bool has_completed_with_true_sign() const { return _completed_with_true_sign; }
  int get_required_sign_count() const { return int(_signs.size()); }
  bool has_hit_required_sign(int index) const;

 protected:
  void _ready() override;
  void _on_level_reset(bool show_feedback) override;
  std::vector<Area3D*> _sign_areas() const override;
  Vector3 _flash_position(Area3D* sign, int index) const override;
  void _on_sign_hit(Area3D* sign, int index) override;
  Node3D* _completion_feedback() const override { return _completion.get(); }

 private:
  struct RequiredSign {
    WeakRef<Area3D> area;
    WeakRef<Node3D> feedback;
    WeakRef<Node3D> completed_visual;
  };
  void _cache_required_signs();
  void _validate_authored_contract() const;

  WeakRef<Area3D> _true_area;
  WeakRef<Node3D> _true_feedback;
  WeakRef<Node3D> _completion;
  WeakRef<AudioStreamPlayer> _chime;
  std::vector<RequiredSign> _signs;
  bool _completed_with_true_sign = false;
};

}  // namespace qv
