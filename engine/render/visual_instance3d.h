#pragma once
/// Nodes the renderer draws: every visible VisualInstance3D in the tree is drawn by the current
/// camera each frame.

#include <memory>

#include "engine/core/node3d.h"
#include "engine/render/mesh.h"

namespace qv {

class Material;

/// A 3D node with something to draw.
class VisualInstance3D : public Node3D {
  QV_CLASS(VisualInstance3D, Node3D)

 public:
  uint32_t layers = 1;  ///< Render layers; a camera draws the instances its cull mask has.

  /// Bounds in local space.
  virtual AABB get_aabb() const { return {}; }
};

/// A drawable with a material override and shadow casting.
class GeometryInstance3D : public VisualInstance3D {
  QV_CLASS(GeometryInstance3D, VisualInstance3D)

 public:
  enum ShadowCasting { SHADOW_CASTING_SETTING_OFF, SHADOW_CASTING_SETTING_ON };

  /// Replaces the material of every surface (per-surface overrides lose to it).
  std::shared_ptr<Material> material_override;
  ShadowCasting cast_shadow = SHADOW_CASTING_SETTING_ON;
};

}  // namespace qv
