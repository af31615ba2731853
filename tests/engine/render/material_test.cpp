// Materials: copies for per-node changes, the material a surface is drawn with, settings by name.

#include <gtest/gtest.h>

#include "engine/core/class_registry.h"
#include "engine/render/environment.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance3d.h"

namespace qv {
namespace {

TEST(StandardMaterial3D, DuplicateCopiesEverySettingAndStaysIndependent) {
  StandardMaterial3D m;
  m.resource_name = "M_1";
  m.albedo_color = Color(0.2f, 0.4f, 0.6f, 0.8f);
  m.albedo_texture = Texture2D::create_from_image(Image::create(2, 2, Color(1, 0, 0)));
  m.emission_enabled = true;
  m.emission = Color(1, 0.5f, 0);
  m.emission_energy = 2.5f;
  m.transparency = StandardMaterial3D::TRANSPARENCY_ALPHA;
  m.shading_mode = StandardMaterial3D::SHADING_MODE_UNSHADED;
  m.cull_mode = StandardMaterial3D::CULL_DISABLED;
  m.roughness = 0.3f;
  m.metallic = 0.7f;

  // The cast also checks that the copy is still a StandardMaterial3D; a null result ends the test
  // before the copy is read.
  auto copy = std::dynamic_pointer_cast<StandardMaterial3D>(m.duplicate());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->resource_name, "M_1");
  EXPECT_EQ(copy->albedo_color, m.albedo_color);
  EXPECT_EQ(copy->albedo_texture, m.albedo_texture) << "textures are shared, not copied";
  EXPECT_TRUE(copy->emission_enabled);
  EXPECT_EQ(copy->emission, m.emission);
  EXPECT_FLOAT_EQ(copy->emission_energy, 2.5f);
  EXPECT_EQ(copy->transparency, StandardMaterial3D::TRANSPARENCY_ALPHA);
  EXPECT_EQ(copy->shading_mode, StandardMaterial3D::SHADING_MODE_UNSHADED);
  EXPECT_EQ(copy->cull_mode, StandardMaterial3D::CULL_DISABLED);
  EXPECT_FLOAT_EQ(copy->roughness, 0.3f);
  EXPECT_FLOAT_EQ(copy->metallic, 0.7f);

  // Changes one component inside a colour and one plain number on the copy. If the two shared
  // state, the original's alpha of 0.8 or energy of 2.5 would move as well.
  copy->albedo_color.a = 0.1f;
  copy->emission_energy = 0.0f;
  EXPECT_FLOAT_EQ(m.albedo_color.a, 0.8f);
  EXPECT_FLOAT_EQ(m.emission_energy, 2.5f);
}

// set takes enum values by the name of their constant and reports through its result whether the
// value was accepted.
TEST(StandardMaterial3D, SettingsBySceneFileNames) {
  StandardMaterial3D m;
  EXPECT_TRUE(m.set("transparency", Variant("TRANSPARENCY_ALPHA")));
  EXPECT_TRUE(m.set("cull_mode", Variant("CULL_FRONT")));
  // An integer is accepted for a float setting, so 3 is read back as 3.0.
  EXPECT_TRUE(m.set("emission_energy", Variant(3)));
  EXPECT_TRUE(m.set("albedo_color", Variant(Color(1, 0, 0, 0.5f))));
  EXPECT_TRUE(m.is_transparent());
  EXPECT_EQ(m.cull_mode, StandardMaterial3D::CULL_FRONT);
  EXPECT_FLOAT_EQ(m.emission_energy, 3.0f);
  EXPECT_FLOAT_EQ(m.albedo_color.a, 0.5f);
  // No constant has this name, so set returns false and the TRANSPARENCY_ALPHA from the start of
  // the test stays in force.
  EXPECT_FALSE(m.set("transparency", Variant("TRANSPARENCY_SOMETIMES")));
  EXPECT_TRUE(m.is_transparent()) << "a refused value leaves the setting as it was";
}

// The node's material_override wins over a surface override, which wins over the mesh's own
// material. Surface 1 passes through each stage: null, surface_mat, node_mat and null again.
TEST(MeshInstance3D, ActiveMaterialPrecedence) {
  auto mesh_mat = std::make_shared<StandardMaterial3D>();
  auto surface_mat = std::make_shared<StandardMaterial3D>();
  auto node_mat = std::make_shared<StandardMaterial3D>();
  auto mesh = std::make_shared<ArrayMesh>();
  SurfaceArrays tri;
  tri.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  mesh->add_surface_from_arrays(tri, mesh_mat);
  // Surface 1 has no material of its own, so whatever it shows later can only come from an
  // override.
  mesh->add_surface_from_arrays(tri, nullptr);

  MeshInstance3D mi;
  mi.mesh = mesh;
  EXPECT_EQ(mi.get_active_material(0), mesh_mat);
  EXPECT_EQ(mi.get_active_material(1), nullptr);
  // The count follows the mesh's two surfaces, although no override has been set yet.
  EXPECT_EQ(mi.get_surface_override_material_count(), 2);

  mi.set_surface_override_material(1, surface_mat);
  EXPECT_EQ(mi.get_active_material(0), mesh_mat) << "an override changes only its own surface";
  EXPECT_EQ(mi.get_active_material(1), surface_mat);
  EXPECT_EQ(mesh->surface_get_material(1), nullptr) << "the shared mesh keeps its material";

  mi.material_override = node_mat;
  EXPECT_EQ(mi.get_active_material(0), node_mat);
  EXPECT_EQ(mi.get_active_material(1), node_mat);

  // Both overrides have to be cleared before surface 1 falls back to the mesh's empty slot. Index
  // 5 is beyond the two surfaces and gives null instead of failing.
  mi.material_override = nullptr;
  mi.set_surface_override_material(1, nullptr);
  EXPECT_EQ(mi.get_active_material(1), nullptr);
  EXPECT_EQ(mi.get_surface_override_material(5), nullptr);
}

// An environment points to a sky, which points to its material. To change the panorama for one
// user, each of the three is duplicated in turn, so the result does not depend on how deep a
// single duplicate goes.
TEST(Environment, CopiesForASkySwapLeaveTheSharedOnesUntouched) {
  auto old_panorama = Texture2D::create_from_image(Image::create(2, 1, Color(0, 0, 1)));
  auto new_panorama = Texture2D::create_from_image(Image::create(2, 1, Color(1, 1, 0)));
  auto material = std::make_shared<PanoramaSkyMaterial>();
  material->panorama = old_panorama;
  auto sky = std::make_shared<Sky>();
  sky->sky_material = material;
  auto env = std::make_shared<Environment>();
  env->background_mode = Environment::BG_SKY;
  env->sky = sky;
  env->fog_enabled = true;
  env->ambient_light_energy = 0.7f;

  auto env_copy = std::dynamic_pointer_cast<Environment>(env->duplicate());
  auto sky_copy = std::dynamic_pointer_cast<Sky>(env_copy->sky->duplicate());
  auto material_copy = std::dynamic_pointer_cast<PanoramaSkyMaterial>(sky_copy->sky_material->duplicate());
  ASSERT_TRUE(env_copy && sky_copy && material_copy);
  EXPECT_EQ(env_copy->background_mode, Environment::BG_SKY);
  EXPECT_TRUE(env_copy->fog_enabled);
  EXPECT_FLOAT_EQ(env_copy->ambient_light_energy, 0.7f);
  // Relinks from the inside out, and each assignment goes to a copy. Writing to material or sky
  // instead would change the picture for everyone who shares env.
  material_copy->panorama = new_panorama;
  sky_copy->sky_material = material_copy;
  env_copy->sky = sky_copy;

  // Checks each link of the original chain, since a leak at any level would show the new panorama
  // through env.
  EXPECT_EQ(material->panorama, old_panorama);
  EXPECT_EQ(sky->sky_material, material);
  EXPECT_EQ(env->sky, sky);
  EXPECT_EQ(std::dynamic_pointer_cast<PanoramaSkyMaterial>(env_copy->sky->sky_material)->panorama, new_panorama);
}

// Scene files create objects by class name, so a class dropped from the registry would fail only
// when a scene using it is loaded.
TEST(RenderClasses, AreRegisteredForSceneFiles) {
  for (const char* name : {"Texture2D", "ArrayMesh", "BoxMesh", "PlaneMesh", "SphereMesh", "CylinderMesh", "CapsuleMesh",
                           "StandardMaterial3D", "PanoramaSkyMaterial", "Sky", "Environment", "WorldEnvironment",
                           "MeshInstance3D", "Camera3D", "SpringArm3D", "DirectionalLight3D", "OmniLight3D",
                           "CPUParticles3D"}) {
    // The unique_ptr frees each object at the end of its pass; a null one means the name could not
    // be instantiated.
    std::unique_ptr<Object> o(ClassRegistry::instantiate(name));
    EXPECT_TRUE(o) << name;
  }
}

}  // namespace
}  // namespace qv
