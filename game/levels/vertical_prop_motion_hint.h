#pragma once
/// Moves a prop up and down and spins it without end, a hint of vertical motion; the cycle starts
/// again at every level reset.

#include "engine/core/math.h"
#include "engine/core/node3d.h"
#include "engine/core/node_path.h"

namespace qv {

class VerticalPropMotionHint : public Node3D {
  QV_CLASS(VerticalPropMotionHint, Node3D)

 public:
  /// The level root, four levels up from where the prop usually sits.
  NodePath level_manager_path{"../../../.."};
  float vertical_height = 5.5f;
  float low_offset = 0.15f;
  float cycle_seconds = 3.2f;
  float phase_seconds = 0.0f;
  float spin_degrees_per_second = 45.0f;

  /// Elapsed time back to 0; the prop is placed at once.
  void reset_motion();
  /// The origin of the local transform the node had when it became ready.
  Vector3 get_base_position() const { return _base_transform.origin; }
  /// Current local height minus the base height.
  float get_current_height_offset() const { return get_position().y - _base_transform.origin.y; }

 protected:
  void _ready() override;
  void _process(double delta) override;

 private:
  void _on_level_reset(bool show_feedback);
  void _place_prop();

  Transform3D _base_transform;
  double _elapsed = 0.0;
};

}  // namespace qv
