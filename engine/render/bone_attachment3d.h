#pragma once
/// A 3D node kept on a bone of a skeleton, so what sits below it (a trigger volume, a prop in
/// the hand) follows the bone as clips pose it.

#include <string>

#include "engine/core/node3d.h"

namespace qv {

class Skeleton3D;

/// A 3D node that follows one bone of a skeleton.
class BoneAttachment3D : public Node3D {
  QV_CLASS(BoneAttachment3D, Node3D)

 public:
  /// The bone followed.
  std::string bone_name;
  /// The skeleton; by default the parent.
  NodePath skeleton_path{".."};

  /// Moves onto the bone now: global transform = skeleton's global transform x bone's global
  /// pose. Also done every frame, after the animation players advanced. False when the
  /// skeleton or the bone is missing.
  bool update_now();

  Skeleton3D* get_skeleton() const;

 protected:
  void _enter_tree() override;
  void _exit_tree() override;
  void _ready() override;
};

}  // namespace qv
