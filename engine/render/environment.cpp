/*
 * Registers the properties of the sky, environment and light classes under the names used to set
 * them. Each entry binds straight to a public data member, so no setter runs and no range is
 * applied here; whoever reads the values has to cope with extremes.
 */
#include "engine/render/environment.h"

#include "engine/core/class_registry.h"
#include "engine/render/light3d.h"

namespace qv {

QV_REGISTER_CLASS(Sky) { c.property("sky_material", &Sky::sky_material); }

QV_REGISTER_CLASS(Environment) {
  using E = Environment;
  // Pairs each enum value with its name; a value added to the enum needs an entry here too.
  c.enum_property("background_mode", &E::background_mode,
                  {{"BG_CLEAR_COLOR", E::BG_CLEAR_COLOR}, {"BG_COLOR", E::BG_COLOR}, {"BG_SKY", E::BG_SKY}});
  c.property("background_color", &E::background_color);
  c.property("background_energy_multiplier", &E::background_energy_multiplier);
  c.property("sky", &E::sky);
  c.property("ambient_light_color", &E::ambient_light_color);
  c.property("ambient_light_energy", &E::ambient_light_energy);
  c.property("fog_enabled", &E::fog_enabled);
  c.property("fog_light_color", &E::fog_light_color);
  // Fog covers 1 - exp(-density * distance): at 0.01, about 63 percent at 100 units.
  c.property("fog_density", &E::fog_density);
  c.enum_property("tonemap_mode", &E::tonemap_mode,
                  {{"TONE_MAPPER_LINEAR", E::TONE_MAPPER_LINEAR},
                   {"TONE_MAPPER_REINHARDT", E::TONE_MAPPER_REINHARDT},
                   {"TONE_MAPPER_FILMIC", E::TONE_MAPPER_FILMIC}});
  c.property("tonemap_exposure", &E::tonemap_exposure);
  c.property("tonemap_white", &E::tonemap_white);
}

// May stay null: collect_node passes over such a node and takes the next one that has an
// environment.
QV_REGISTER_CLASS(WorldEnvironment) { c.property("environment", &WorldEnvironment::environment); }

QV_REGISTER_CLASS(Light3D) {
  c.property("light_color", &Light3D::light_color);
  c.property("light_energy", &Light3D::light_energy);
  c.property("shadow_enabled", &Light3D::shadow_enabled);
}

QV_REGISTER_CLASS(DirectionalLight3D) {
  c.property("shadow_max_distance", &DirectionalLight3D::shadow_max_distance);
  c.property("shadow_bias", &DirectionalLight3D::shadow_bias);
}

QV_REGISTER_CLASS(OmniLight3D) {
  c.property("omni_range", &OmniLight3D::omni_range);
  c.property("omni_attenuation", &OmniLight3D::omni_attenuation);
}

}  // namespace qv
