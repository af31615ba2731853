#pragma once

#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/node3d.h"
#include "engine/core/node_path.h"

namespace qv {

class CollisionObject3D;
class CollisionShape3D;

/// A goalkeeper that patrols the goal line between two markers, dodges a shot aimed at him (his
/// blocker then lets the ball through) or blocks one. Goal mouth centred on x = 0.
class MovingDecoyKeeper : public Node3D {
  QV_CLASS(MovingDecoyKeeper, Node3D)

 public:
  enum KeeperState { PATROL = 0, DODGING = 1, BLOCKING = 2 };

  // --- Settings ---------------------------------------------------------------------------------
  NodePath patrol_left_path{"../KeeperPatrolLeft"};
  NodePath patrol_right_path{"../KeeperPatrolRight"};
  NodePath visual_root_path{"KeeperVisual"};
  NodePath blocker_path{"KeeperBlocker"};
  float patrol_speed = 2.4f;
  float block_speed = 18.0f;
  float dodge_speed = 10.0f;
  /// Sideways distance of a dodge.
  float dodge_distance = 2.4f;
  /// Dodge and block targets are clamped to this distance from x = 0.
  float goal_half_width = 3.15f;

  // --- Operations -------------------------------------------------------------------------------
  /// Back to the initial transform, patrolling toward the right marker, blocker on, no tilt.
  void reset_keeper();
  /// Steps aside (toward the middle, or away from the kick) and switches the blocker off.
  void dodge_for_shot(Node3D* ball, Vector3 kick_direction);
  /// Jumps onto the shot's line on the keeper's plane and holds there, blocker on.
  void block_shot(Node3D* ball, Vector3 kick_direction);
  /// The keeper's global position raised by 1.0.
  Vector3 get_aim_position() const;
  KeeperState get_state() const { return _state; }
  /// "patrol", "dodging" or "blocking".
  std::string get_state_name() const;
  /// The blocker exists and its collision layer is not 0.
  bool is_blocker_enabled() const;

 protected:
  void _ready() override;
  void _physics_process(double delta) override;

 private:
  void _move_toward_target(float speed, double delta);
  void _tilt_toward(float angle);
  Vector3 _patrol_target(bool right) const;
  void _set_blocker_enabled(bool enabled);
  void _collect_shapes(Node* node);

  KeeperState _state = PATROL;
  Vector3 _target{0.0f};
  bool _patrol_right = true;
  Transform3D _initial_transform;
  std::vector<WeakRef<CollisionShape3D>> _shapes;
};

}  // namespace qv
