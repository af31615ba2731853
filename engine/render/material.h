#pragma once
/// Materials: how a surface is shaded. Materials are shared between meshes; make a private
/// copy with duplicate() before changing one for a single node.

#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/core/resource.h"
#include "engine/render/texture.h"

namespace qv {

/// How a surface is shaded; shared between meshes.
class Material : public Resource {
  QV_CLASS(Material, Resource)

 public:
  std::string resource_name;
};

/// The standard surface material: albedo, emission, alpha, lighting and culling.
class StandardMaterial3D : public Material {
  QV_CLASS(StandardMaterial3D, Material)

 public:
  enum Transparency { TRANSPARENCY_DISABLED, TRANSPARENCY_ALPHA };
  enum ShadingMode { SHADING_MODE_UNSHADED, SHADING_MODE_PER_PIXEL };
  enum CullMode { CULL_BACK, CULL_FRONT, CULL_DISABLED };

  Color albedo_color{1, 1, 1, 1};
  std::shared_ptr<Texture2D> albedo_texture;
  bool vertex_color_use_as_albedo = false;  ///< Multiply the albedo by the vertex colours.
  bool emission_enabled = false;
  Color emission{0, 0, 0, 1};
  float emission_energy = 1.0f;
  /// ALPHA blends with the albedo alpha (drawn after opaque surfaces, back to front).
  Transparency transparency = TRANSPARENCY_DISABLED;
  ShadingMode shading_mode = SHADING_MODE_PER_PIXEL;
  CullMode cull_mode = CULL_BACK;
  float roughness = 1.0f;
  float metallic = 0.0f;
  Vector3 uv1_scale{1, 1, 1};

  /// Whether surfaces with this material go through the blended, sorted pass.
  bool is_transparent() const { return transparency == TRANSPARENCY_ALPHA; }
};

/// A sky material showing an equirectangular panorama.
class PanoramaSkyMaterial : public Material {
  QV_CLASS(PanoramaSkyMaterial, Material)

 public:
  std::shared_ptr<Texture2D> panorama;
  float energy_multiplier = 1.0f;
};

}  // namespace qv
