/*
 * Keeps one flag, _active, and pushes it to the goal's area and visuals. A button press can only
 * turn it on, and a level reset puts back start_active. Both go through set_active, which runs
 * _apply_state before it emits active_changed, so listeners already read the new value from
 * is_active(). The area's own switches follow later, in a deferred call.
 */
#include "game/levels/hidden_goal_activator.h"

#include "engine/core/log.h"
#include "engine/core/node3d.h"
#include "engine/physics/area3d.h"
#include "engine/render/material.h"
#include "game/gameplay/goal_interfaces.h"
#include "game/levels/level_manager.h"
#include "game/levels/pressure_button.h"
#include "game/levels/prop_materials.h"

namespace qv {

QV_REGISTER_CLASS(HiddenGoalActivator) {
  c.property("pressure_button_path", &HiddenGoalActivator::pressure_button_path)
      .property("hidden_goal_area_path", &HiddenGoalActivator::hidden_goal_area_path)
      .property("visual_root_path", &HiddenGoalActivator::visual_root_path)
      .property("level_manager_path", &HiddenGoalActivator::level_manager_path)
      .property("start_active", &HiddenGoalActivator::start_active)
      .property("active_collision_mask", &HiddenGoalActivator::active_collision_mask)
      .property("inactive_visual_material", &HiddenGoalActivator::inactive_visual_material)
      .property("active_visual_material", &HiddenGoalActivator::active_visual_material);
}

void HiddenGoalActivator::_ready() {
  add_to_group("hidden_goal_activator");
  if (!get_node_as<Area3D>(hidden_goal_area_path)) log_error("HiddenGoalActivator is missing its authored HiddenGoalArea.");
  // A zero mask would leave the armed area with no layer to detect.
  if (active_collision_mask == 0) log_error("HiddenGoalActivator requires a nonzero active_collision_mask.");
  if (auto* button = get_node_as<PressureButton>(pressure_button_path)) {
    button->pressed_changed.connect_once(this, &HiddenGoalActivator::_on_pressed_changed);
  } else {
    log_error("HiddenGoalActivator is missing its authored PressureButton.");
  }
  if (auto* level = get_node_as<LevelManager>(level_manager_path)) {
    level->level_reset.connect_once(this, &HiddenGoalActivator::_on_level_reset);
  }
  // _active begins as false, so a start_active of false only applies the state here, while true
  // also emits active_changed. A listener that connects later has to ask is_active() for the
  // starting state.
  set_active(start_active);
}

void HiddenGoalActivator::set_active(bool value) {
  if (value == _active) {
    _apply_state();
    return;
  }
  _active = value;
  _apply_state();
  active_changed.emit(_active);
}

// Order matters for an area that is being armed: reset_trigger() runs while monitoring is still
// off, so a GoalTrigger drops its old marks and then goes live with none.
void HiddenGoalActivator::_apply_state() {
  if (auto* area = get_node_as<Area3D>(hidden_goal_area_path)) {
    // Copied into locals so that the deferred call carries the state of this request and does not
    // need this node; the weak reference covers an area that is freed before the call runs.
    bool active = _active;
    uint32_t mask = active ? active_collision_mask : 0u;
    // Volume changes may be asked for inside the physics step; they wait for the end of the frame.
    WeakRef<Area3D> weak(area);
    call_deferred([weak, active, mask] {
      Area3D* a = weak.get();
      if (!a) return;
      a->set_monitoring(active);
      a->set_monitorable(active);
      a->set_collision_mask(mask);
    });
    // Re-armed now, so it sees the monitoring state from before the deferred change.
    if (auto* rearmable = dynamic_cast<Rearmable*>(area)) rearmable->reset_trigger();
  }
  if (auto* visual = get_node_as<Node3D>(visual_root_path)) {
    visual->set_visible(_active);
    const std::shared_ptr<Material>& material = _active ? active_visual_material : inactive_visual_material;
    // Without a material for the new state the meshes keep the one they have.
    if (material) override_mesh_materials(visual, material);
  }
}

void HiddenGoalActivator::_on_pressed_changed(bool pressed) {
  // A release leaves the goal armed.
  if (pressed) set_active(true);
}

// When the button armed the goal during play and start_active is false, this emits
// active_changed(false), which brings the guide panels back.
void HiddenGoalActivator::_on_level_reset(bool /*show_feedback*/) { set_active(start_active); }

}  // namespace qv
