/*
 * Collects the guide panels in _ready, then drives one alpha value for all of them.
 * set_guides_active, connected to the activator's active_changed signal, picks the target;
 * _process moves _alpha toward it, and _apply_alpha writes the result into each panel's own
 * material copy. _fading keeps _process idle once the target is reached.
 */
#include "game/levels/bounce_wall_visual_controller.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance3d.h"
#include "game/levels/hidden_goal_activator.h"

namespace qv {

QV_REGISTER_CLASS(BounceWallVisualController) {
  c.property("hidden_goal_activator_path", &BounceWallVisualController::hidden_goal_activator_path)
      .property("guide_panel_name", &BounceWallVisualController::guide_panel_name)
      .property("inactive_alpha", &BounceWallVisualController::inactive_alpha)
      .property("active_alpha", &BounceWallVisualController::active_alpha)
      .property("fade_seconds", &BounceWallVisualController::fade_seconds);
}

void BounceWallVisualController::_ready() {
  add_to_group("bounce_wall_visual_controller");
  _panels.clear();
  for (int i = 0; i < get_child_count(); ++i) _collect_panels(get_child(i));
  if (_panels.empty()) log_error("BounceWallVisualController found no authored GuidePanel meshes under BounceWalls.");

  Node* node = get_node_or_null(hidden_goal_activator_path);
  auto* activator = dynamic_cast<HiddenGoalActivator*>(node);
  if (!node) {
    log_error("BounceWallVisualController is missing its authored HiddenGoalActivator.");
  } else if (!activator) {
    log_error("BounceWallVisualController requires HiddenGoalActivator.active_changed.");
    log_error("BounceWallVisualController requires HiddenGoalActivator.is_active.");
  } else {
    activator->active_changed.connect_once(this, &BounceWallVisualController::set_guides_active);
  }
  // Starts at the activator's present state without a fade, because a change announced before the
  // connection above was made would not have reached this node.
  _alpha = activator && activator->is_active() ? active_alpha : inactive_alpha;
  _target_alpha = _alpha;
  _fading = false;
  _apply_alpha(_alpha);
}

void BounceWallVisualController::_collect_panels(Node* node) {
  auto* mesh = dynamic_cast<MeshInstance3D*>(node);
  if (mesh && node->get_name() == guide_panel_name) {
    auto source = std::dynamic_pointer_cast<StandardMaterial3D>(mesh->material_override);
    // The fade writes into the material, so each panel needs its own copy; otherwise other meshes
    // sharing the material would fade as well.
    auto copy = source ? std::dynamic_pointer_cast<StandardMaterial3D>(source->duplicate()) : nullptr;
    if (!copy) {
      log_error("BounceWallVisualController requires the %s material override to be a standard material.",
                guide_panel_name);
    } else {
      copy->transparency = StandardMaterial3D::TRANSPARENCY_ALPHA;
      mesh->material_override = copy;
      // The authored colour and emission are remembered here as the values that full alpha stands
      // for.
      _panels.push_back({mesh, copy, copy->albedo_color, copy->emission_energy});
    }
  }
  // The search also goes on below a matching mesh, so nested panels are found.
  for (int i = 0; i < node->get_child_count(); ++i) _collect_panels(node->get_child(i));
}

void BounceWallVisualController::set_guides_active(bool is_hidden_goal_active) {
  _target_alpha = is_hidden_goal_active ? active_alpha : inactive_alpha;
  if (fade_seconds <= 0.0f) {
    _alpha = _target_alpha;
    _fading = false;
    _apply_alpha(_alpha);
    return;
  }
  _fading = true;
}

void BounceWallVisualController::_process(double delta) {
  if (!_fading) return;
  if (is_equal_approx(_alpha, _target_alpha)) {
    _fading = false;
    return;
  }
  // The step is a share of the full 0 to 1 range, not of the gap that is left. With fade_seconds
  // 0.25 and a delta of 0.05 it is 0.2, so going from 1 to 0 takes five frames, and a fade
  // reversed half-way needs only half the time to return. The lower bound of 0.001 keeps the
  // divisor away from zero.
  _alpha = move_toward(_alpha, _target_alpha, float(delta) / std::max(fade_seconds, 0.001f));
  // Summed frame times leave a float residue; it counts as arrived.
  if (is_equal_approx(_alpha, _target_alpha)) _alpha = _target_alpha;
  _apply_alpha(_alpha);
  if (_alpha == _target_alpha) _fading = false;
}

void BounceWallVisualController::_apply_alpha(float alpha) {
  float a = clamp(alpha, 0.0f, 1.0f);
  for (Panel& panel : _panels) {
    // Scales the stored base rather than the current colour, which would shrink further with each
    // call. A base alpha of 0.8 at a fade of 0.5 gives 0.4, and emission drops by the same factor.
    Color c = panel.base_albedo;
    c.a *= a;
    panel.material->albedo_color = c;
    panel.material->emission_energy = panel.base_emission_energy * a;
  }
}

}  // namespace qv
