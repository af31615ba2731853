#pragma once
/// The toe volume: a trigger volume kept on a bone of the character's skeleton (the kicking foot).

#include <string>

#include "engine/core/node_path.h"
#include "engine/physics/area3d.h"

namespace qv {

class Skeleton3D;

/// The component of `ToeKickHitbox`; it never touches the volume's detection flag.
class ToeHitboxFollower : public Area3D {
  QV_CLASS(ToeHitboxFollower, Area3D)

 public:
  NodePath skeleton_path{"../XBotAsset/Skeleton3D"};
  std::string bone_name = "mixamorig_RightToeBase";

  /// Moves onto the bone now; false while the skeleton or the bone is missing.
  bool follow();

 protected:
  /// Runs at priority -100, ahead of the kick interactor in every frame and physics step.
  void _ready() override;
  void _process(double delta) override;
  void _physics_process(double delta) override;

 private:
  WeakRef<Skeleton3D> _skeleton;
  int _bone = -1;
};

}  // namespace qv
