#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/node.h"
#include "engine/core/node_path.h"
#include "engine/core/signal.h"

namespace qv {

class Material;

/// Arms the hidden goal when the pressure button is pressed: switches the hidden goal's volume
/// on with the ball mask, shows its visuals and announces the change; a level reset applies
/// `start_active` again.
class HiddenGoalActivator : public Node {
  QV_CLASS(HiddenGoalActivator, Node)

 public:
  // --- Settings ---------------------------------------------------------------------------------
  NodePath pressure_button_path{"../PressureButton"};
  NodePath hidden_goal_area_path{"../HiddenScoreGoal/HiddenGoalArea"};
  NodePath visual_root_path{"../HiddenScoreGoal/HiddenGoalVisual"};
  NodePath level_manager_path{"../.."};
  bool start_active = false;
  /// Collision mask of the armed volume (the ball layer).
  uint32_t active_collision_mask = 4;
  std::shared_ptr<Material> inactive_visual_material;
  std::shared_ptr<Material> active_visual_material;

  // --- Events -----------------------------------------------------------------------------------
  /// After a change of the active state; runs inside the physics step when a press caused it.
  Signal<bool> active_changed;

  // --- Operations -------------------------------------------------------------------------------
  bool is_active() const { return _active; }
  /// The same state applies it again (volume, visuals, re-arm) without an event.
  void set_active(bool value);

 protected:
  void _ready() override;

 private:
  void _apply_state();
  void _on_pressed_changed(bool pressed);
  void _on_level_reset(bool show_feedback);

  bool _active = false;
};

}  // namespace qv
