#pragma once

#include "engine/core/math.h"
#include "engine/core/node.h"
#include "engine/core/node_path.h"

namespace qv {

class Node3D;

/// Tells whether a kick's flat direction, cast from the ball, reaches the keeper's line (a plane
/// of constant z) close enough to the keeper.
class KickDirectionChecker : public Node {
  QV_CLASS(KickDirectionChecker, Node)

 public:
  /// Where a shot meets the keeper's line; the other fields hold only when `valid`.
  struct ShotSample {
    bool valid = false;
    float impact_x = 0.0f;
    float keeper_x = 0.0f;
    float keeper_z = 0.0f;
    float distance = 0.0f;  ///< Along the flat ray from the ball to the keeper's line.
  };

  // --- Settings ---------------------------------------------------------------------------------
  NodePath keeper_path{"../MovingKeeper"};
  /// A shot is aimed when it meets the keeper's line within this distance of the keeper.
  float keeper_hit_half_width = 0.9f;
  float min_forward_distance = 2.0f;
  float max_forward_distance = 36.0f;

  // --- Operations -------------------------------------------------------------------------------
  bool is_shot_aimed_at_keeper(Node3D* ball, Vector3 kick_direction) const;
  ShotSample get_shot_sample(Node3D* ball, Vector3 kick_direction) const;

 protected:
  void _ready() override;
};

}  // namespace qv
