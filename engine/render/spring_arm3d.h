#pragma once
/// Keeps its children at the end of an arm along its +Z axis, pulled in when something blocks
/// the arm (a ray, or a sphere when `shape_radius` > 0, cast through the physics world).

#include <vector>

#include "engine/core/node3d.h"

namespace qv {

/// Keeps its children at the end of an arm, pulled in when the arm is blocked.
class SpringArm3D : public Node3D {
  QV_CLASS(SpringArm3D, Node3D)

 public:
  float spring_length = 1.0f;
  uint32_t collision_mask = 1;
  /// Distance kept from the obstacle.
  float margin = 0.01f;
  /// Radius of the cast sphere; 0 casts a ray.
  float shape_radius = 0.0f;

  /// Bodies the arm passes through (the player's own body).
  void add_excluded_object(Node* body);
  void remove_excluded_object(Node* body);
  void clear_excluded_objects() { _excluded.clear(); }
  /// The arm's length after the last update (spring_length when nothing blocks it).
  float get_hit_length() const { return _hit_length; }
  /// Casts now and places the children; also runs every physics tick.
  void update_arm();

 protected:
  void _ready() override;
  void _physics_process(double delta) override;

 private:
  float _cast_length() const;

  std::vector<WeakRef<Node>> _excluded;
  float _hit_length = 0.0f;
};

}  // namespace qv
