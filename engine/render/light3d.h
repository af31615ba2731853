#pragma once
/// Lights: the first directional light in the tree (with shadows) and the eight omni lights
/// nearest the camera light each frame.

#include "engine/core/node3d.h"

namespace qv {

/// The base of lights: colour, energy and whether it casts shadows.
class Light3D : public Node3D {
  QV_CLASS(Light3D, Node3D)

 public:
  Color light_color{1, 1, 1, 1};
  float light_energy = 1.0f;
  bool shadow_enabled = false;
};

/// Parallel light along its -Z axis; casts soft (PCF-filtered) shadow-mapped shadows.
class DirectionalLight3D : public Light3D {
  QV_CLASS(DirectionalLight3D, Light3D)

 public:
  /// How far from the camera shadows reach.
  float shadow_max_distance = 60.0f;
  /// Least distance along the surface normal that shadow lookups are moved out (world units).
  float shadow_bias = 0.03f;
};

/// A point light with smooth falloff to zero at `omni_range`.
class OmniLight3D : public Light3D {
  QV_CLASS(OmniLight3D, Light3D)

 public:
  float omni_range = 5.0f;
  float omni_attenuation = 1.0f;
};

}  // namespace qv
