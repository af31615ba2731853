#pragma once
/// The world's background, ambient light, fog and tone mapping.

#include <memory>

#include "engine/core/node.h"
#include "engine/core/resource.h"
#include "engine/render/material.h"

namespace qv {

/// A sky drawn behind everything, shaded by its material (a PanoramaSkyMaterial).
class Sky : public Resource {
  QV_CLASS(Sky, Resource)

 public:
  std::shared_ptr<Material> sky_material;
};

/// Background, ambient light, fog and tone mapping of the world.
class Environment : public Resource {
  QV_CLASS(Environment, Resource)

 public:
  enum BGMode { BG_CLEAR_COLOR, BG_COLOR, BG_SKY };
  enum ToneMapper { TONE_MAPPER_LINEAR, TONE_MAPPER_REINHARDT, TONE_MAPPER_FILMIC };

  BGMode background_mode = BG_CLEAR_COLOR;
  Color background_color{0.3f, 0.3f, 0.3f, 1};
  float background_energy_multiplier = 1.0f;
  std::shared_ptr<Sky> sky;
  Color ambient_light_color{0, 0, 0, 1};
  float ambient_light_energy = 1.0f;
  bool fog_enabled = false;
  Color fog_light_color{0.52f, 0.6f, 0.7f, 1};
  float fog_density = 0.01f;  ///< Exponential fog: 1 - exp(-density * distance).
  ToneMapper tonemap_mode = TONE_MAPPER_LINEAR;
  float tonemap_exposure = 1.0f;
  float tonemap_white = 1.0f;
};

/// Puts an Environment on the scene; the first one in the tree wins.
class WorldEnvironment : public Node {
  QV_CLASS(WorldEnvironment, Node)

 public:
  std::shared_ptr<Environment> environment;

  void set_environment(std::shared_ptr<Environment> e) { environment = std::move(e); }
  const std::shared_ptr<Environment>& get_environment() const { return environment; }
};

}  // namespace qv
