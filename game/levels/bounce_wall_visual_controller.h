#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/node3d.h"
#include "engine/core/node_path.h"

namespace qv {

class MeshInstance3D;
class StandardMaterial3D;

/// Fades the bounce walls' guide panels out while the hidden goal is active and back in when it
/// is not. Each panel gets a private copy of its material.
class BounceWallVisualController : public Node3D {
  QV_CLASS(BounceWallVisualController, Node3D)

 public:
  // --- Settings ---------------------------------------------------------------------------------
  NodePath hidden_goal_activator_path{"../../Gameplay/HiddenGoalActivator"};
  /// Node name of the guide panel meshes, searched at any depth below this node.
  std::string guide_panel_name{"GuidePanel"};
  float inactive_alpha = 1.0f;
  float active_alpha = 0.0f;
  /// Time of a full fade (0 or less: immediate).
  float fade_seconds = 0.25f;

  // --- Operations -------------------------------------------------------------------------------
  void set_guides_active(bool is_hidden_goal_active);
  int get_controlled_panel_count() const { return int(_panels.size()); }
  float get_visible_alpha() const { return _alpha; }

 protected:
  void _ready() override;
  void _process(double delta) override;

 private:
  struct Panel {
    WeakRef<MeshInstance3D> mesh;
    std::shared_ptr<StandardMaterial3D> material;
    Color base_albedo;
    float base_emission_energy = 1.0f;
  };

  void _collect_panels(Node* node);
  void _apply_alpha(float alpha);

  std::vector<Panel> _panels;
  float _alpha = 1.0f;
  float _target_alpha = 1.0f;
  bool _fading = false;
};

}  // namespace qv
