#pragma once
/// The player model's contract: puts the required mesh, materials and clip library on the imported
/// character once, when it becomes ready, and starts the idle clip.

#include <memory>
#include <string>

#include "engine/core/node3d.h"
#include "engine/core/node_path.h"

namespace qv {

class AnimationLibrary;
class Material;
class Mesh;

/// The component of `PlayerModel`, parent of the imported character `XBotAsset`.
class XBotVisualContract : public Node3D {
  QV_CLASS(XBotVisualContract, Node3D)

 public:
  NodePath surface_path{"XBotAsset/Skeleton3D/Beta_Surface"};
  NodePath joints_path{"XBotAsset/Skeleton3D/Beta_Joints"};
  NodePath animation_player_path{"XBotAsset/AnimationPlayer"};
  std::shared_ptr<Mesh> required_surface_mesh;
  std::shared_ptr<Material> required_surface_material;
  std::shared_ptr<Material> required_joints_material;
  /// Installed as the animation player's default library (the one with the empty name).
  std::shared_ptr<AnimationLibrary> required_animation_library;
  std::string idle_animation = "idle";

 protected:
  /// Ready before the player controller above it, which then finds the library in place.
  void _ready() override;

 private:
  void _apply_visuals();
  void _apply_animations();
};

}  // namespace qv
