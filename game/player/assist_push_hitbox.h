#pragma once
/// The assist push: on `assist_push`, a small push of the first slow ball overlapping this volume
/// along the player's walking direction, then a short cooldown. Locked (detecting nothing) until
/// the level root unlocks it.

#include <cstdint>
#include <string>

#include "engine/core/math.h"
#include "engine/core/node_path.h"
#include "engine/core/signal.h"
#include "engine/physics/area3d.h"
#include "game/gameplay/player_interfaces.h"

namespace qv {

class CharacterBody3D;
class CollisionShape3D;
class RigidBody3D;

/// The trigger volume `AssistPushHitbox` under `Player`, on no layer, scanning the ball layer.
class AssistPushHitbox : public Area3D, public AssistPushUnlockable {
  QV_CLASS(AssistPushHitbox, Area3D)

 public:
  static constexpr const char* DEFAULT_ABILITY_KEY = "assist_push";
  static constexpr const char* FIRST_ASSIST_PUSH_LEVEL_KEY = "level_05";

  // --- Settings -----------------------------------------------------------------------------------
  std::string level_key = "level_17";
  std::string ability_key = "assist_push";
  std::string assist_push_action = "assist_push";
  NodePath player_path{".."};
  NodePath level_manager_path{"../../.."};
  NodePath contact_shape_path{"CollisionShape3D"};
  float assist_push_force = 2.35f;
  float assist_push_lift = 0.08f;
  float push_cooldown = 0.34f;
  float min_player_speed_for_velocity_direction = 0.18f;
  float max_ball_speed_for_assist = 4.2f;

  // --- Events -------------------------------------------------------------------------------------
  /// After every push: (ball, flat unit direction, impulse, contact point).
  Signal<RigidBody3D*, Vector3, Vector3, Vector3> assist_push_applied;

  // --- Operations ---------------------------------------------------------------------------------
  /// Stores the flag; while locked the volume detects nothing and its contact shape is off.
  void set_unlocked(bool value) override;
  bool is_unlocked() const override { return _unlocked; }
  /// One push attempt; true when a ball was pushed. A refused request starts no cooldown.
  bool request_assist_push();
  /// Checks every authored requirement, logging each gap; changes nothing.
  bool validate_authored_contract() override;
  int get_assist_push_count() const { return _push_count; }
  int64_t get_last_assist_push_time_msec() const { return _last_push_msec; }
  Vector3 get_last_assist_push_impulse() const { return _last_impulse; }
  /// Whether a level key may carry an assist push: a level-table key from `level_05` on.
  static bool is_supported_level_key(const std::string& key);

 protected:
  void _ready() override;
  void _physics_process(double delta) override;

 private:
  RigidBody3D* _find_ball() const;
  Vector3 _push_direction(const RigidBody3D& ball) const;

  WeakRef<CharacterBody3D> _player;
  WeakRef<Node> _level_manager;
  WeakRef<CollisionShape3D> _contact_shape;
  bool _unlocked = false;
  double _cooldown_left = 0.0;
  int _push_count = 0;
  int64_t _last_push_msec = 0;
  Vector3 _last_impulse{0.0f};
};

}  // namespace qv
