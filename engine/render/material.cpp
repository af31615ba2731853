/*
 * Publishes the material classes and their fields to the class registry, pairing a string name
 * with a member pointer. Because the pointers refer to the real members, no value is copied here
 * and the defaults stay in the header. A field without an entry here is not registered by this
 * code.
 */
#include "engine/render/material.h"

#include "engine/core/class_registry.h"

namespace qv {

QV_REGISTER_CLASS(Material) { c.property("resource_name", &Material::resource_name); }

// Enum fields also list their enumerators by name, so a new enumerator in the header needs a
// matching pair here, or it has no registered name.
QV_REGISTER_CLASS(StandardMaterial3D) {
  using M = StandardMaterial3D;
  c.property("albedo_color", &M::albedo_color);
  c.property("albedo_texture", &M::albedo_texture);
  c.property("vertex_color_use_as_albedo", &M::vertex_color_use_as_albedo);
  c.property("emission_enabled", &M::emission_enabled);
  c.property("emission", &M::emission);
  c.property("emission_energy", &M::emission_energy);
  c.enum_property("transparency", &M::transparency,
                  {{"TRANSPARENCY_DISABLED", M::TRANSPARENCY_DISABLED}, {"TRANSPARENCY_ALPHA", M::TRANSPARENCY_ALPHA}});
  c.enum_property("shading_mode", &M::shading_mode,
                  {{"SHADING_MODE_UNSHADED", M::SHADING_MODE_UNSHADED}, {"SHADING_MODE_PER_PIXEL", M::SHADING_MODE_PER_PIXEL}});
  c.enum_property("cull_mode", &M::cull_mode,
                  {{"CULL_BACK", M::CULL_BACK}, {"CULL_FRONT", M::CULL_FRONT}, {"CULL_DISABLED", M::CULL_DISABLED}});
  c.property("roughness", &M::roughness);
  c.property("metallic", &M::metallic);
  c.property("uv1_scale", &M::uv1_scale);
}

QV_REGISTER_CLASS(PanoramaSkyMaterial) {
  c.property("panorama", &PanoramaSkyMaterial::panorama);
  c.property("energy_multiplier", &PanoramaSkyMaterial::energy_multiplier);
}

}  // namespace qv
