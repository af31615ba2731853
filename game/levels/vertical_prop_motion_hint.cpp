/*
 * Works out the whole transform from the base transform and the elapsed time, not from the
 * previous position, so no drift builds up and a reset only has to set the time to 0. _ready()
 * must store the base transform before it first places the prop.
 */
#include "game/levels/vertical_prop_motion_hint.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "game/levels/level_manager.h"

namespace qv {

QV_REGISTER_CLASS(VerticalPropMotionHint) {
  c.property("level_manager_path", &VerticalPropMotionHint::level_manager_path)
      .property("vertical_height", &VerticalPropMotionHint::vertical_height)
      .property("low_offset", &VerticalPropMotionHint::low_offset)
      .property("cycle_seconds", &VerticalPropMotionHint::cycle_seconds)
      .property("phase_seconds", &VerticalPropMotionHint::phase_seconds)
      .property("spin_degrees_per_second", &VerticalPropMotionHint::spin_degrees_per_second);
}

void VerticalPropMotionHint::_ready() {
  _base_transform = get_transform();
  Node* node = get_node_or_null(level_manager_path);
  if (!node) {
    log_error("VerticalPropMotionHint requires a LevelManager at %s.", level_manager_path.to_string());
  } else if (auto* manager = dynamic_cast<LevelManager*>(node)) {
    manager->level_reset.connect_once(this, &VerticalPropMotionHint::_on_level_reset);
  } else {
    log_error("VerticalPropMotionHint level manager must expose level_reset.");
  }
  _place_prop();
}

void VerticalPropMotionHint::_process(double delta) {
  _elapsed += delta;
  _place_prop();
}

void VerticalPropMotionHint::reset_motion() {
  _elapsed = 0.0;
  _place_prop();
}

void VerticalPropMotionHint::_on_level_reset(bool /*show_feedback*/) { reset_motion(); }

void VerticalPropMotionHint::_place_prop() {
  // The lower bound keeps the divisor above zero.
  const double cycle = std::max(double(cycle_seconds), 0.1);
  const double time = _elapsed + double(phase_seconds);
  double phase = std::fmod(time, cycle);
  // fmod keeps the sign of the time, which a negative phase_seconds can make negative: -1 in a
  // cycle of 4 becomes 3.
  if (phase < 0.0) phase += cycle;
  phase /= cycle;
  double t = 2.0 * phase;
  if (t > 1.0) t = 2.0 - t;
  // Smoothstep slows the prop at both ends. Phase 0.125 gives t = 0.25 and eased 0.15625; phase
  // 0.75 folds back to t = 0.5 and eased 0.5.
  const double eased = t * t * (3.0 - 2.0 * t);
  const double height = double(low_offset) + std::max(double(vertical_height), 0.0) * eased;
  // Uses the unwrapped time, so the spin does not jump when a height cycle ends.
  const double spin = double(deg_to_rad(spin_degrees_per_second)) * time;
  // Spin about the prop's own up axis: applied after the base rotation.
  const Basis basis = _base_transform.basis * basis_from_axis_angle(Vector3(0, 1, 0), float(spin));
  set_transform(Transform3D(basis, _base_transform.origin + Vector3(0.0f, float(height), 0.0f)));
}

}  // namespace qv
