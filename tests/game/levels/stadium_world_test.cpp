// The stadium set's collision generation (keyword rules, bodies, counters) and its light-asset swap.
#include "game/levels/stadium_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <fmt/printf.h>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/collision_shape3d.h"
#include "engine/physics/physics_body3d.h"
#include "engine/physics/shape3d.h"
#include "engine/render/environment.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance3d.h"
#include "game/app/minigame_asset_profile.h"
#include "tests/support/headless_stepper.h"

namespace qv {
namespace {

struct KeywordCase {
  const char* node_name;
  const char* mesh_name;
  // Path of the mesh below the model root; it lets a folder include meshes whose own name matches
  // nothing.
  const char* source_path;
  // An empty string here or in `include` means that no keyword matches.
  const char* exclude;
  const char* include;
};

// Pins how the keywords match. "light" is found inside "floodlight", but "ad" needs a word of its
// own: it matches Main_AD_Board and not Road_Edge or Stadium_Seat_01, though both contain those
// letters. The door rows are included by their path alone.
TEST(StadiumWorldKeywordsTest, ExclusionBeforeInclusionInListOrder) {
  const KeywordCase cases[] = {
      {"Stadium_Seat_01", "", "Stadium_Seat_01", "seat", "stadium"},
      {"Stand_Lamp", "", "Stand_Lamp", "lamp", "stand"},
      {"Concrete_Stairs", "", "Concrete_Stairs", "", "stairs"},
      {"Main_AD_Board", "", "Main_AD_Board", "ad", ""},
      {"Road_Edge", "", "Road_Edge", "", "road"},
      {"Entrance_Door_A", "", "SM_Stadium/SM_StadiumDoors/Entrance_Door_A", "", "SM_Stadium/SM_StadiumDoors"},
      {"Entrance_Sign", "", "SM_Stadium/SM_StadiumDoors/Entrance_Sign", "sign", "SM_Stadium/SM_StadiumDoors"},
      {"Block", "Floodlight_Tower", "Block", "light", ""},
      {"Block", "Grass.Patch", "Block", "", "grass"},
      {"Shed", "", "Shed", "", ""},
  };
  for (const KeywordCase& c : cases) {
    const std::string text = StadiumWorld::make_match_text(c.node_name, c.mesh_name);
    EXPECT_EQ(StadiumWorld::find_exclude_keyword(text), c.exclude) << c.node_name << " / " << c.mesh_name;
    // The generation reads inclusion only for meshes that were not excluded; the rule itself holds for all.
    EXPECT_EQ(StadiumWorld::find_include_keyword(text, c.source_path), c.include) << c.node_name;
  }
  // Names are lowered and joined by a space, and each separator becomes one space. Runs are not
  // shortened, so " (" gives two spaces and the closing bracket leaves one at the end.
  EXPECT_EQ(StadiumWorld::make_match_text("Tribune (Left)", "Mesh-A:[1]"), "tribune  left  mesh a  1 ");
  // The number is padded to three digits and each replaced character gives one underscore, so the
  // space and bracket before "Left" make two.
  EXPECT_EQ(StadiumWorld::make_body_name(3, "Tribune (Left)"), "Collision_003_Tribune__Left_");
  EXPECT_EQ(StadiumWorld::make_body_name(12, "a@b\"c'd/e\\f:g.h[i]"), "Collision_012_a_b_c_d_e_f_g_h_i_");
  // An empty node name falls back to "Mesh", so the body name does not end in a bare underscore.
  EXPECT_EQ(StadiumWorld::make_body_name(1, ""), "Collision_001_Mesh");
}

// A cube from -1 to 1 on each axis, made of 12 triangles; the extent and triangle checks below
// rely on these numbers.
std::shared_ptr<Mesh> box_mesh() {
  auto mesh = std::make_shared<BoxMesh>();
  mesh->size = {2, 2, 2};
  return mesh;
}

// A null mesh is allowed and gives a node with nothing to draw, which is one of the cases the
// generation has to skip.
MeshInstance3D* add_mesh(Node* parent, const std::string& name, std::shared_ptr<Mesh> mesh,
                         Vector3 position = Vector3(0.0f)) {
  auto* node = parent->create_child<MeshInstance3D>(name);
  node->set_mesh(std::move(mesh));
  node->set_position(position);
  return node;
}

// A stadium set with one mesh for each path through the generation.
struct GenerationRig {
  // Builds the whole set before handing it to the tree, so the component finds all its children
  // when it starts. The default of no features stands for a runtime build; the editor test passes
  // the editor feature.
  explicit GenerationRig(std::set<std::string> features = {}) : stepper(test::StepperOptions{std::move(features)}) {
    auto root = std::make_unique<StadiumWorld>();
    root->set_name("StadiumSet");
    // The tree takes ownership at the end of the constructor; this plain pointer stays usable
    // because the node itself does not move.
    world = root.get();
    auto* visuals = world->create_child<Node3D>("Visuals");
    model = visuals->create_child<Node3D>("DovrenneStadiumVisuals");
    auto* stadium = model->create_child<Node3D>("SM_Stadium");
    add_mesh(stadium, "Stadium_Seat_01", box_mesh());
    // Shifted by 10 on x, so the extent check can tell whether the node's position reached the
    // vertices.
    add_mesh(stadium, "Concrete_Stairs", box_mesh(), {10, 0, 0});
    // Equal on all axes but not 1: still generated, with a warning. The next mesh is scaled on y
    // alone and gets the other warning text.
    add_mesh(stadium, "Road_Edge", box_mesh())->set_scale({2, 2, 2});
    add_mesh(stadium, "Tribune (Left)", box_mesh())->set_scale({1, 2, 1});
    add_mesh(stadium, "Stand_Lamp", box_mesh());
    add_mesh(stadium, "Main_AD_Board", box_mesh());
    add_mesh(stadium, "Shed", box_mesh());
    // This name and the next two hold no exclusion word, so each is skipped for its own reason:
    // hidden, no mesh, or a mesh without triangles.
    add_mesh(stadium, "Floor_Hidden", box_mesh())->hide();
    add_mesh(stadium, "Floor_Without_Mesh", nullptr);
    add_mesh(stadium, "Floor_Empty", std::make_shared<ArrayMesh>());
    // The door's own name matches no inclusion keyword, so it gets a body only through this
    // folder's path.
    auto* doors = stadium->create_child<Node3D>("SM_StadiumDoors");
    add_mesh(doors, "Entrance_Door_A", box_mesh());
    stepper.tree().set_current_scene(std::move(root));
  }
  // Null until a generation has run, which the tests use to see whether one took place.
  Node* holder() const { return world->get_node_or_null(NodePath(StadiumWorld::GENERATED_COLLISIONS_NAME)); }

  test::HeadlessStepper stepper;
  StadiumWorld* world = nullptr;
  Node3D* model = nullptr;
};

// The rig has 11 meshes, and each lands in one counter: 4 generated, 3 excluded (seat, lamp, ad)
// and 4 skipped (hidden, no keyword, no mesh, no triangles). The 2 warnings belong to meshes that
// still got a body.
TEST(StadiumWorldGenerationTest, BodiesCountersAndMessages) {
  GenerationRig rig;
  rig.world->set_position({0, 0, 5});  // the holder follows the component: faces are relative to it
  LogCapture log;
  // This entry point does its work before it returns and needs no editor feature, unlike the
  // property and the action tested further down.
  ASSERT_TRUE(rig.world->bake_generated_collisions_for_scene_save());

  EXPECT_EQ(log.count("STADIUM_COLLISION_GENERATION_COMPLETE generated=4 skipped=4 excluded=3 warnings=2"), 1);
  EXPECT_EQ(log.count("STADIUM_COLLISION_SKIPPED excluded=seat mesh=SM_Stadium/Stadium_Seat_01"), 1);
  EXPECT_EQ(log.count("STADIUM_COLLISION_SKIPPED excluded=ad mesh=SM_Stadium/Main_AD_Board"), 1);
  EXPECT_EQ(log.count("STADIUM_COLLISION_SKIPPED hidden SM_Stadium/Floor_Hidden"), 1);
  EXPECT_EQ(log.count("STADIUM_COLLISION_SKIPPED no_include mesh=SM_Stadium/Shed"), 1);
  EXPECT_EQ(log.count("STADIUM_COLLISION_SKIPPED no_mesh mesh=SM_Stadium/Floor_Without_Mesh"), 1);
  EXPECT_EQ(log.count("STADIUM_COLLISION_SKIPPED no_trimesh mesh=SM_Stadium/Floor_Empty"), 1);
  EXPECT_EQ(log.count("STADIUM_COLLISION_GENERATED include=stairs mesh=SM_Stadium/Concrete_Stairs "
                      "body=Collision_001_Concrete_Stairs"),
            1);
  // Bodies are numbered by what was generated, not by position in the model: the tribune is the
  // fourth mesh under SM_Stadium but gets 003, as the seat before it was excluded.
  EXPECT_TRUE(log.contains("body=Collision_003_Tribune__Left_"));
  EXPECT_TRUE(log.contains("include=SM_Stadium/SM_StadiumDoors mesh=SM_Stadium/SM_StadiumDoors/Entrance_Door_A"));

  const auto warnings = log.warnings();
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[0].find("non-1 scale (2, 2, 2) at SM_Stadium/Road_Edge"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[1].find("non-uniform scale (1, 2, 1) at SM_Stadium/Tribune (Left)"), std::string::npos)
      << warnings[1];
  // Each warning is also repeated as a log line with this prefix, so both forms have to carry the
  // same text.
  EXPECT_EQ(log.count("STADIUM_COLLISION_WARNING " + warnings[0]), 1);

  Node* holder = rig.holder();
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->get_meta("generated_by").as_string(), StadiumWorld::GENERATED_BY);
  const char* expected_names[] = {"Collision_001_Concrete_Stairs", "Collision_002_Road_Edge",
                                  "Collision_003_Tribune__Left_", "Collision_004_Entrance_Door_A"};
  // Asserted before the loop, which reads children by index.
  ASSERT_EQ(holder->get_child_count(), 4);
  for (int i = 0; i < 4; ++i) {
    auto* body = dynamic_cast<StaticBody3D*>(holder->get_child(i));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->get_name(), expected_names[i]);
    EXPECT_EQ(body->get_collision_layer(), 1u);
    // 6 is 2 + 4, the bits for the player and the ball.
    EXPECT_EQ(body->get_collision_mask(), 6u);
    // The body stays at the identity because the placement is already in the vertices; a transform
    // here would apply it a second time.
    EXPECT_EQ(body->get_transform(), Transform3D());
    EXPECT_EQ(body->get_meta("collision_source").as_string(), "Dovrenne_Stadium_Props.fbx");
    ASSERT_EQ(body->get_child_count(), 1);
    auto* shape_node = dynamic_cast<CollisionShape3D*>(body->get_child(0));
    ASSERT_NE(shape_node, nullptr);
    auto shape = std::dynamic_pointer_cast<ConcavePolygonShape3D>(shape_node->get_shape());
    ASSERT_NE(shape, nullptr);
    EXPECT_TRUE(shape->backface_collision);
    // A box has 6 faces of 2 triangles each. Scaling and moving the mesh leave the count alone.
    EXPECT_EQ(shape->get_triangle_count(), 12);
  }
  EXPECT_EQ(holder->get_child(0)->get_meta("source_mesh_path").as_string(), "SM_Stadium/Concrete_Stairs");
  EXPECT_EQ(holder->get_child(0)->get_meta("include_keyword").as_string(), "stairs");

  // The mesh node's placement is baked into the vertices: the stairs box spans x 9..11, the road box
  // is scaled to 4 m, both in the holder's space.
  auto extent_x = [&](int body) {
    auto shape = std::dynamic_pointer_cast<ConcavePolygonShape3D>(
        dynamic_cast<CollisionShape3D*>(holder->get_child(body)->get_child(0))->get_shape());
    float lo = 1e9f, hi = -1e9f;
    for (Vector3 v : shape->get_faces()) lo = std::min(lo, v.x), hi = std::max(hi, v.x);
    return std::pair{lo, hi};
  };
  // The box reaches 1 to each side of its centre: 10 - 1 = 9 and 10 + 1 = 11. For the road the
  // scale of 2 turns that reach into 2.
  EXPECT_FLOAT_EQ(extent_x(0).first, 9.0f);
  EXPECT_FLOAT_EQ(extent_x(0).second, 11.0f);
  EXPECT_FLOAT_EQ(extent_x(1).first, -2.0f);
  EXPECT_FLOAT_EQ(extent_x(1).second, 2.0f);
}

// Plants two collision nodes of earlier kinds, one directly under the world and one under Visuals,
// and runs the generation twice. A leftover holder would double the bodies the ball and player
// hit.
TEST(StadiumWorldGenerationTest, RegeneratingReplacesHolderAndEarlierCollisionNodes) {
  GenerationRig rig;
  rig.world->create_child<Node3D>("Walkable");
  rig.world->get_node_or_null(NodePath("Visuals"))->create_child<Node3D>("WalkableCollisionOverlay");
  LogCapture log;
  ASSERT_TRUE(rig.world->bake_generated_collisions_for_scene_save());
  // Instance ids are never reused; a freed holder's address may be.
  const uint64_t first_id = rig.holder()->get_instance_id();
  ASSERT_TRUE(rig.world->bake_generated_collisions_for_scene_save());

  int holders = 0;
  // Compares only the start of the name, so a second holder that was renamed on a name clash would
  // be counted too.
  for (Node* child : rig.world->get_children()) holders += child->get_name().rfind("GeneratedCollisions", 0) == 0;
  EXPECT_EQ(holders, 1);
  EXPECT_NE(rig.holder()->get_instance_id(), first_id);
  EXPECT_EQ(rig.holder()->get_child_count(), 4);
  // The numbering starts again at 001 in each run, which keeps body names the same between bakes.
  EXPECT_EQ(rig.holder()->get_child(0)->get_name(), "Collision_001_Concrete_Stairs");
  EXPECT_FALSE(rig.world->has_node(NodePath("Walkable")));
  EXPECT_FALSE(rig.world->has_node(NodePath("Visuals/WalkableCollisionOverlay")));
}

// The model root is looked up before the old holder is removed, so a wrong path costs nothing: the
// call returns false and the four bodies stay.
TEST(StadiumWorldGenerationTest, MissingModelRootKeepsEarlierBodies) {
  GenerationRig rig;
  LogCapture log;
  ASSERT_TRUE(rig.world->bake_generated_collisions_for_scene_save());
  rig.world->target_root_path = NodePath("Visuals/Nowhere");
  // Drops the messages of the successful first run, so the count below belongs to the second run.
  log.clear();
  EXPECT_FALSE(rig.world->bake_generated_collisions_for_scene_save());
  EXPECT_EQ(log.count("StadiumWorld collision generation requires target_root_path: Visuals/Nowhere"), 1);
  ASSERT_NE(rig.holder(), nullptr);
  EXPECT_EQ(rig.holder()->get_child_count(), 4);
}

// The property works as a button: setting it is accepted, but it reads back false at once. Without
// the editor feature both ways of starting the generation warn and build nothing.
TEST(StadiumWorldGenerationTest, EditorActionIsDeferredAndIgnoredAtRuntime) {
  const char* warning = "StadiumWorld collision generation is editor-only and was ignored at runtime.";
  {
    GenerationRig rig;
    LogCapture log;
    EXPECT_TRUE(rig.world->set("generate_collisions", Variant(true)));
    rig.world->generate_stadium_collisions();
    rig.stepper.step_frames(1);
    // One warning for setting the property and one for the direct call.
    EXPECT_EQ(log.count(warning), 2);
    EXPECT_EQ(rig.holder(), nullptr);
    EXPECT_FALSE(rig.world->get("generate_collisions").as_bool());
  }
  {
    GenerationRig rig({StadiumWorld::EDITOR_FEATURE});
    LogCapture log;
    EXPECT_TRUE(rig.world->set("generate_collisions", Variant(true)));
    EXPECT_EQ(rig.holder(), nullptr) << "the generation waits for the end of the frame";
    EXPECT_FALSE(rig.world->get("generate_collisions").as_bool());
    rig.stepper.step_frames(1);
    ASSERT_NE(rig.holder(), nullptr);
    EXPECT_EQ(rig.holder()->get_child_count(), 4);
    // The holder and its bodies are all owned by the stadium root, not by each other.
    EXPECT_EQ(rig.holder()->get_owner(), rig.world);
    EXPECT_EQ(rig.holder()->get_child(0)->get_owner(), rig.world);
    EXPECT_EQ(log.count(warning), 0);
  }
}

// The stadium set as the build bakes it: the generated bodies travel with the scene, and a new
// generation over the same model gives the same set.
TEST(StadiumWorldGenerationTest, BakedStadiumSetHoldsTheModelsStructuralBodies) {
  // Loads the baked scene from the resources instead of using the small rig, so it fails if the
  // scene was built without its bodies.
  test::HeadlessStepper stepper;
  std::unique_ptr<Node> scene = stepper.tree().resources().instantiate_scene("scenes/parts/stadium_set");
  ASSERT_NE(scene, nullptr);
  // The pointer is taken before the scene is moved into the tree, as `scene` is empty afterwards.
  auto* world = dynamic_cast<StadiumWorld*>(scene.get());
  ASSERT_NE(world, nullptr);
  stepper.tree().set_current_scene(std::move(scene));
  Node* holder = world->get_node_or_null(NodePath(StadiumWorld::GENERATED_COLLISIONS_NAME));
  ASSERT_NE(holder, nullptr);
  // Without any bodies the loop below would pass without checking a thing.
  ASSERT_GT(holder->get_child_count(), 0);

  std::vector<std::string> baked;
  for (int i = 0; i < holder->get_child_count(); ++i) {
    auto* body = dynamic_cast<StaticBody3D*>(holder->get_child(i));
    ASSERT_NE(body, nullptr);
    // The numbers must run from 001 without gaps, in child order; `rfind` at position 0 tests for
    // the prefix.
    EXPECT_EQ(body->get_name().rfind(fmt::sprintf("Collision_%03d_", i + 1), 0), 0u) << body->get_name();
    EXPECT_EQ(body->get_collision_layer(), 1u);
    EXPECT_EQ(body->get_collision_mask(), 6u);
    auto* shape = dynamic_cast<CollisionShape3D*>(body->get_child(0));
    ASSERT_NE(shape, nullptr);
    auto faces = std::dynamic_pointer_cast<ConcavePolygonShape3D>(shape->get_shape());
    ASSERT_NE(faces, nullptr);
    EXPECT_GT(faces->get_triangle_count(), 0);
    baked.push_back(body->get_name());
  }
  // Compares the end of the body name, since the number in front depends on how many bodies came
  // before: "_Road_Edge" fits whatever its number.
  auto has_body_for = [&](const std::string& mesh) {
    return std::any_of(baked.begin(), baked.end(), [&](const std::string& n) { return n.ends_with("_" + mesh); });
  };
  // These are names as they appear in bodies, with brackets and spaces already turned into
  // underscores.
  for (const char* structural : {"Field_Grass", "Concrete_Stairs", "Tribune__Left_", "Entrance_Door_A", "Road_Edge"})
    EXPECT_TRUE(has_body_for(structural)) << structural;
  for (const char* prop : {"Seat_Rows_North", "Stand_Lamp", "Main_AD_Board", "Chair_Coach", "Tube_Tunnel"})
    EXPECT_FALSE(has_body_for(prop)) << prop;

  LogCapture log;
  ASSERT_TRUE(world->bake_generated_collisions_for_scene_save());
  // Fetched again because the generation replaces the holder, and the old pointer no longer refers
  // to a live node.
  holder = world->get_node_or_null(NodePath(StadiumWorld::GENERATED_COLLISIONS_NAME));
  ASSERT_EQ(holder->get_child_count(), int(baked.size()));
  for (int i = 0; i < holder->get_child_count(); ++i) EXPECT_EQ(holder->get_child(i)->get_name(), baked[size_t(i)]);
}

// --- Light asset swap -----------------------------------------------------------------------------

std::shared_ptr<Material> named_material(const std::string& name, const std::string& path = "") {
  auto material = std::make_shared<StandardMaterial3D>();
  material->resource_name = name;
  material->set_path(path);
  return material;
}

// Holds the set outside the tree until `enter()`, because with the light-asset feature the swap
// runs as soon as the component is ready. Pointers to the shared resources are kept to check
// afterwards that they did not change.
struct SwapRig {
  explicit SwapRig(std::set<std::string> features) : stepper(test::StepperOptions{std::move(features)}) {
    pending = std::make_unique<StadiumWorld>();
    pending->set_name("StadiumSet");
    world = pending.get();
    auto* environment_node = world->create_child<Node3D>("Lighting")->create_child<WorldEnvironment>("WorldEnvironment");
    sky_material = std::make_shared<PanoramaSkyMaterial>();
    shared_environment = std::make_shared<Environment>();
    shared_environment->sky = std::make_shared<Sky>();
    shared_environment->sky->sky_material = sky_material;
    environment_node->set_environment(shared_environment);
    environment = environment_node;

    auto* model = world->create_child<Node3D>("Visuals")->create_child<Node3D>("DovrenneStadiumVisuals");
    overridden = add_mesh(model, "Parking", box_mesh());
    // Covers the material set on the node itself, while Shell below has its materials in the mesh
    // surfaces.
    overridden->material_override = named_material("M_Parking");
    shared_mesh = std::make_shared<ArrayMesh>();
    SurfaceArrays tri;
    tri.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    shared_mesh->add_surface_from_arrays(tri, named_material("M_1"));
    shared_mesh->add_surface_from_arrays(tri, named_material("M_Other"));
    // The name does not match but the path ends in M_2, so this surface is swapped only if the
    // path is looked at as well.
    shared_mesh->add_surface_from_arrays(tri, named_material("Renamed", "assets/DovrenneStadium/Materials/M_2"));
    // Placed one level deeper, so the search for materials has to go through the whole model and
    // not just its direct children.
    surfaces = add_mesh(model->create_child<Node3D>("Deep"), "Shell", shared_mesh);
    untouched = add_mesh(model, "Other", box_mesh());
  }
  /// Enters the tree, so that the component's ready step sees the whole set.
  void enter() { stepper.tree().set_current_scene(std::move(pending)); }

  test::HeadlessStepper stepper;
  std::unique_ptr<StadiumWorld> pending;
  StadiumWorld* world = nullptr;
  WorldEnvironment* environment = nullptr;
  std::shared_ptr<Environment> shared_environment;
  std::shared_ptr<PanoramaSkyMaterial> sky_material;
  std::shared_ptr<ArrayMesh> shared_mesh;
  MeshInstance3D* overridden = nullptr;
  MeshInstance3D* surfaces = nullptr;
  MeshInstance3D* untouched = nullptr;
};

// Checks each swap twice: the node in the scene shows the light asset, and the shared resource
// behind it still has its old content. Other scenes may use the same resource, so changing it in
// place would leak the swap.
TEST(StadiumWorldAssetSwapTest, LightBuildSwapsSkyAndStadiumMaterialsOnCopies) {
  SwapRig rig({"minigame_light_assets"});
  LogCapture log;
  rig.enter();
  // The message is evaluated only when the check fails, so `front()` is not called on an empty
  // list.
  EXPECT_TRUE(log.errors().empty()) << log.errors().front();

  // The three are M_Parking on the node and M_1 and M_2 in the surfaces; M_Other has no
  // replacement and is not counted.
  EXPECT_EQ(rig.world->get_meta("minigame_replaced_material_count").as_int(), 3);
  EXPECT_EQ(rig.world->get_meta("minigame_asset_profile_path").as_string(),
            "assets/minigame/profiles/minigame_asset_profile.profile.json");
  EXPECT_EQ(rig.world->get_meta("minigame_sky_panorama_path").as_string(), "assets/minigame/sky/stadium_sky_light.png");

  auto sky = std::dynamic_pointer_cast<PanoramaSkyMaterial>(rig.environment->get_environment()->sky->sky_material);
  ASSERT_NE(sky, nullptr);
  EXPECT_NE(sky->panorama, nullptr);
  EXPECT_NE(rig.environment->get_environment(), rig.shared_environment);
  EXPECT_EQ(rig.sky_material->panorama, nullptr) << "the shared sky material is never changed";

  EXPECT_EQ(rig.overridden->material_override->get_path(), "assets/minigame/materials/m_parking_light.material.json");
  EXPECT_NE(rig.surfaces->get_mesh(), rig.shared_mesh) << "the node got its own mesh copy";
  EXPECT_EQ(rig.surfaces->get_mesh()->surface_get_material(0)->get_path(),
            "assets/minigame/materials/m_1_light.material.json");
  // The surface in the middle keeps its material, which shows that replacements go in by surface
  // index.
  EXPECT_EQ(rig.surfaces->get_mesh()->surface_get_material(1)->resource_name, "M_Other");
  EXPECT_EQ(rig.surfaces->get_mesh()->surface_get_material(2)->get_path(),
            "assets/minigame/materials/m_2_light.material.json");
  EXPECT_EQ(rig.shared_mesh->surface_get_material(0)->resource_name, "M_1");
  EXPECT_EQ(rig.untouched->material_override, nullptr);
}

// Equal pointers show that the environment and mesh were not even copied, and the missing counter
// shows that the swap did not run at all.
TEST(StadiumWorldAssetSwapTest, DesktopBuildSwapsNothing) {
  SwapRig rig({});
  rig.enter();
  EXPECT_FALSE(rig.world->has_meta("minigame_replaced_material_count"));
  EXPECT_EQ(rig.environment->get_environment(), rig.shared_environment);
  EXPECT_EQ(rig.overridden->material_override->resource_name, "M_Parking");
  EXPECT_EQ(rig.surfaces->get_mesh(), rig.shared_mesh);
}

struct SwapFailureCase {
  const char* what;
  // Breaks one thing, in the rig or in the profile, after the set has entered the tree and just
  // before the profile is applied.
  std::function<void(SwapRig&, MinigameAssetProfile&)> arrange;
  const char* message;
  // Expected replacement count. The sky and the materials are separate steps, so a failing sky
  // still gives 3.
  int count;
  bool sky_swapped;
};

// One missing replacement, M_2, brings the count to 0 although M_Parking and M_1 could be loaded:
// the material step replaces all or nothing. The sky is swapped in that case all the same.
TEST(StadiumWorldAssetSwapTest, FailuresLogAndLeaveTheirStepUnchanged) {
  const SwapFailureCase cases[] = {
      {"missing sky texture", [](SwapRig&, MinigameAssetProfile& p) { p.sky_panorama = "assets/none.png"; },
       "StadiumWorld cannot load minigame sky texture: assets/none.png", 3, false},
      {"no panorama material",
       [](SwapRig& r, MinigameAssetProfile&) { r.shared_environment->sky->sky_material = named_material("Flat"); },
       "StadiumWorld requires a PanoramaSkyMaterial to apply the minigame sky.", 3, false},
      {"missing replacement", [](SwapRig&, MinigameAssetProfile& p) { p.stadium_m_2_material = "assets/none.material.json"; },
       "StadiumWorld cannot load minigame stadium M_2 material: assets/none.material.json", 0, true},
      {"missing model",
       [](SwapRig& r, MinigameAssetProfile&) { r.world->dovrenne_stadium_visuals_path = NodePath("Visuals/Gone"); },
       "StadiumWorld cannot apply minigame stadium materials because DovrenneStadiumVisuals is missing: Visuals/Gone", 0,
       true},
  };
  for (const SwapFailureCase& c : cases) {
    // No features, so entering the tree swaps nothing and the explicit call below is the first to
    // apply a profile.
    SwapRig rig({});
    rig.enter();
    auto profile = MinigameAssetProfileLoader::load_required_profile(rig.stepper.tree());
    ASSERT_NE(profile, nullptr);
    c.arrange(rig, *profile);
    LogCapture log;
    rig.world->apply_minigame_asset_profile(profile);
    EXPECT_EQ(log.count(c.message), 1) << c.what;
    // The counter is written after a failure too, so 0 means that the step ran and replaced
    // nothing, which differs from the counter being absent.
    EXPECT_EQ(rig.world->get_meta("minigame_replaced_material_count").as_int(), c.count) << c.what;
    EXPECT_EQ(rig.world->has_meta("minigame_sky_panorama_path"), c.sky_swapped) << c.what;
    // With nothing replaced, the node must still point to the shared mesh and not to a copy of it.
    if (c.count == 0) {
      EXPECT_EQ(rig.surfaces->get_mesh(), rig.shared_mesh) << c.what;
    }
  }
  SwapRig rig({});
  LogCapture log;
  // A null profile is reported before anything is looked up in the tree; the set has not entered
  // it here.
  rig.world->apply_minigame_asset_profile(nullptr);
  EXPECT_EQ(log.count("StadiumWorld requires a valid MinigameAssetProfile."), 1);
}

}  // namespace
}  // namespace qv
