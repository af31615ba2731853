/*
 * Loads the generated assets from QUORVEL_GENERATED_DIR and checks that they hold the node, bone,
 * clip and material names looked up here. Most tests load a glTF file, instantiate it and search
 * the resulting node tree; one goes through ResourceLoader instead, to load single parts by path.
 * The kick test goes further and plays the clip, measuring the toe bone's path against a ball. A
 * renamed or missing part therefore shows up here with its name in the failure message.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/core/node3d.h"
#include "engine/core/resource.h"
#include "engine/render/animation.h"
#include "engine/render/animation_player.h"
#include "engine/render/gltf_scene.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance3d.h"
#include "engine/render/skeleton3d.h"

namespace qv {
namespace {

// Returns null on failure, after recording the loader's message. It can't use ASSERT here, because
// that needs a function returning void, so each caller asserts the result before using it.
std::shared_ptr<GltfScene> load_generated(const std::string& path) {
  std::string error;
  auto scene = GltfScene::load_from_file(std::string(QUORVEL_GENERATED_DIR) + "/" + path, error);
  EXPECT_TRUE(scene) << error;
  return scene;
}

// Depth first, with each parent before its children; n must not be null. The pointers are borrowed
// and last only as long as the tree.
void collect(Node* n, std::vector<Node*>& out) {
  out.push_back(n);
  for (Node* c : n->get_children()) collect(c, out);
}

TEST(GeneratedCharacter, CarriesTheBonesMeshesAndClipsThePlayerUses) {
  auto scene = load_generated("assets/characters/xbot.glb");
  ASSERT_TRUE(scene);
  auto root = scene->instantiate();
  auto* skel = root->get_node_as<Skeleton3D>("Skeleton3D");
  ASSERT_TRUE(skel);
  // find_bone gives a negative index for an unknown name, so 0 is a valid hit.
  for (const char* bone : {"mixamorig_Hips", "mixamorig_Spine", "mixamorig_Spine1", "mixamorig_Spine2", "mixamorig_Neck",
                           "mixamorig_Head", "mixamorig_LeftArm", "mixamorig_RightForeArm", "mixamorig_LeftUpLeg",
                           "mixamorig_RightLeg", "mixamorig_RightFoot", "mixamorig_RightToeBase"})
    EXPECT_GE(skel->find_bone(bone), 0) << bone;
  // The meshes are looked up below the skeleton and must carry a skin, without which the bones
  // couldn't deform them.
  for (const char* mesh : {"Beta_Surface", "Beta_Joints"}) {
    auto* mi = skel->get_node_as<MeshInstance3D>(mesh);
    ASSERT_TRUE(mi) << mesh;
    EXPECT_TRUE(mi->skin) << mesh;
  }
  auto* player = root->get_node_as<AnimationPlayer>("AnimationPlayer");
  ASSERT_TRUE(player);
  for (const char* clip : {"idle", "run", "jump", "kick"}) EXPECT_TRUE(player->has_animation(clip)) << clip;
  // Idle and run repeat until replaced, while the kick has to end by itself.
  EXPECT_EQ(player->get_animation("idle")->loop_mode, Animation::LOOP_LINEAR);
  EXPECT_EQ(player->get_animation("run")->loop_mode, Animation::LOOP_LINEAR);
  EXPECT_EQ(player->get_animation("kick")->loop_mode, Animation::LOOP_NONE);
  EXPECT_NEAR(player->get_animation("kick")->length, 0.95f, 1e-4f);
}

// A scene file refers to clips, meshes and materials one by one, so each must load through a path
// relative to the data root, without the whole character.
TEST(GeneratedCharacter, PartsLoadByPathForSceneFiles) {
  ResourceLoader loader;
  loader.set_data_roots({QUORVEL_GENERATED_DIR});
  auto clips = loader.load_as<AnimationLibrary>("assets/characters/xbot.clips.glb");
  ASSERT_TRUE(clips);
  // The whole list is compared, so an extra clip fails as well as a missing one.
  EXPECT_EQ(clips->get_animation_list(), (std::vector<std::string>{"idle", "jump", "kick", "run"}));
  auto mesh = loader.load_as<ArrayMesh>("assets/characters/beta_surface.mesh.glb");
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->resource_name, "Beta_Surface");
  // The separate mesh must keep its bone indices, or it couldn't follow a skeleton.
  EXPECT_FALSE(mesh->surface_get_arrays(0).bones.empty());
  for (const char* m : {"assets/characters/m_beta_surface.material.json", "assets/characters/m_beta_joints.material.json"})
    EXPECT_TRUE(loader.load_as<StandardMaterial3D>(m)) << m;
}

// The approach leaves the ball 0.72 ahead of the character and 0.25 to its right (the character
// faces +z, its right is -x), resting on the ground with its radius of 0.33.
TEST(GeneratedCharacter, KickToePassesThroughTheBallInsideTheContactWindow) {
  // The sideways offset is negative because the character's right is -x; the height equals the
  // radius, which rests the ball on the ground.
  const Vector3 ball(-0.25f, 0.33f, 0.72f);
  const float radius = 0.33f;
  auto scene = load_generated("assets/characters/xbot.glb");
  ASSERT_TRUE(scene);
  auto root = scene->instantiate();
  auto* skel = root->get_node_as<Skeleton3D>("Skeleton3D");
  auto* player = root->get_node_as<AnimationPlayer>("AnimationPlayer");
  ASSERT_TRUE(skel && player);
  int toe = skel->find_bone("mixamorig_RightToeBase");
  ASSERT_GE(toe, 0);
  // The player switches the hips' position tracks of the kick off; the path must not need them.
  auto kick = player->get_animation("kick");
  // The clip is shared with the player, so switching its tracks off here changes what play() and
  // seek() apply below.
  for (int t = 0; t < kick->get_track_count(); ++t)
    if (kick->track_get_type(t) == Animation::TYPE_POSITION_3D && kick->track_get_subname(t) == "mixamorig_Hips")
      kick->track_set_enabled(t, false);
  player->play("kick");
  float closest = 1e9f, closest_time = -1.0f, nearest_outside = 1e9f;
  // Steps of 0.01 s from 0 to 0.95 cover the whole clip. Computing the time from an integer avoids
  // a growing rounding error.
  for (int i = 0; i <= 95; ++i) {
    double time = i * 0.01;
    // The pose must be applied at once, since the bone is read on the next line without running a
    // frame.
    player->seek(time, true);
    float d = glm::length(skel->get_bone_global_pose(toe).origin - ball);
    if (d < closest) closest = d, closest_time = float(time);
    // Samples between 0.25 and 0.72 are left out, since the toe may touch the ball then.
    // Everything earlier or later must stay more than a radius from its centre.
    if (time < 0.25 || time > 0.72) nearest_outside = std::min(nearest_outside, d);
  }
  EXPECT_LT(closest, 0.05f) << "the toe reaches the ball's centre";
  EXPECT_GE(closest_time, 0.28f);
  EXPECT_LE(closest_time, 0.60f);
  EXPECT_GT(nearest_outside, radius) << "no touch long before the window opens or after it closed";
}

TEST(GeneratedStadium, NamesMaterialsAndCollisionKeywords) {
  auto scene = load_generated("assets/DovrenneStadium/DovrenneStadium.glb");
  ASSERT_TRUE(scene);
  auto root = scene->instantiate();
  std::vector<Node*> nodes;
  collect(root.get(), nodes);
  // Sets, because names may repeat across the stadium and only their presence matters.
  std::set<std::string> names, materials;
  for (Node* n : nodes) {
    names.insert(n->get_name());
    // Only mesh nodes have surfaces to look at, and a surface without a material is skipped.
    if (auto* mi = dynamic_cast<MeshInstance3D*>(n))
      for (int s = 0; s < mi->mesh->get_surface_count(); ++s)
        if (auto m = mi->mesh->surface_get_material(s)) materials.insert(m->resource_name);
  }
  for (const char* m : {"M_Parking", "M_1", "M_2"}) EXPECT_TRUE(materials.count(m)) << m;
  for (const char* n : {"Stadium_Seat_01", "Stand_Lamp", "Concrete_Stairs", "Main_AD_Board", "Road_Edge", "Tribune (Left)"})
    EXPECT_TRUE(names.count(n)) << n;
  EXPECT_TRUE(root->get_node_as<MeshInstance3D>("SM_Stadium/SM_StadiumDoors/Entrance_Door_A"));
  // Every keyword the collision generator looks for appears in some mesh name.
  std::string all;
  for (Node* n : nodes)
    if (dynamic_cast<MeshInstance3D*>(n)) {
      // Lower case, because the keywords are. The space added after each name keeps a keyword from
      // matching across two neighbouring names.
      std::string lower = n->get_name();
      // The cast matters: tolower is undefined for negative values, which a plain char can hold.
      for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
      all += lower + " ";
    }
  for (const char* k : {"stadium", "tribune", "floor", "ground", "field", "grass", "turf", "pitch", "stand", "stands",
                        "bleacher", "stairs", "stair", "wall", "rail", "barrier", "concrete", "platform", "ramp",
                        "walkway", "landing", "concourse", "road", "parking", "fence", "football", "chair", "seat",
                        "light", "lamp", "banner", "sign", "logo", "decor", "prop", "small", "net", "tube", "adboard",
                        "tree", "bush", "flower", "plant", "sofa", "table", "fridge", "safe", "screen", "control",
                        "reception", "limiting", "tape", "canopy"})
    EXPECT_NE(all.find(k), std::string::npos) << k;
}

TEST(GeneratedGoal, TintGroupHoldsTheFrameMeshes) {
  auto scene = load_generated("assets/goal/goal.glb");
  ASSERT_TRUE(scene);
  auto root = scene->instantiate();
  Node* tint = root->get_node_or_null("TeamColorFeedback");
  ASSERT_TRUE(tint);
  int meshes = 0;
  // Each comparison adds 1 for a mesh and 0 for other nodes. Only direct children count, so frame
  // meshes nested deeper would not be found.
  for (Node* c : tint->get_children()) meshes += dynamic_cast<MeshInstance3D*>(c) != nullptr;
  EXPECT_GE(meshes, 2);
}

// Light nodes are named by the panel's prefix plus the part, for example "CornerLockPanel" +
// "FrameTop". The four frame lights are common to all panels, while the symbol lights differ in
// name and number.
TEST(GeneratedProps, LockPanelsCarryTheirNamedLights) {
  struct Case {
    const char* file;
    const char* prefix;
    std::vector<const char*> symbol;
  };
  const Case cases[] = {
      {"corner_lock_panel.glb", "CornerLockPanel", {"CornerSymbolLeft", "CornerSymbolBottom", "CornerSymbolShortTop"}},
      {"stripe_lock_panel.glb", "StripeLockPanel", {"StripeSymbol00", "StripeSymbol01", "StripeSymbol02", "StripeSymbol03"}},
      {"flag_lock_panel.glb", "FlagLockPanel", {"FlagSymbolPole", "FlagSymbolFlag"}},
  };
  for (const Case& c : cases) {
    auto scene = load_generated(std::string("assets/props/") + c.file);
    ASSERT_TRUE(scene) << c.file;
    auto root = scene->instantiate();
    // Rebuilt for each panel, so one panel's symbol names aren't expected in the next.
    std::vector<std::string> lights = {"FrameTop", "FrameBottom", "FrameLeft", "FrameRight"};
    lights.insert(lights.end(), c.symbol.begin(), c.symbol.end());
    for (const std::string& light : lights)
      EXPECT_TRUE(root->get_node_as<MeshInstance3D>(NodePath(c.prefix + light))) << c.file << " " << light;
  }
}

TEST(GeneratedProps, NumberDisplayHoldsEveryOnesDigit) {
  auto scene = load_generated("assets/props/number_display.glb");
  ASSERT_TRUE(scene);
  auto root = scene->instantiate();
  EXPECT_TRUE(root->get_node_as<MeshInstance3D>("TensDigit/Digit00"));
  // Node names have two digits, so n = 7 looks for "OnesDigit/Digit07"; the fixed "0" in front
  // works only up to 9.
  for (int n = 0; n <= 9; ++n)
    EXPECT_TRUE(root->get_node_as<MeshInstance3D>(NodePath("OnesDigit/Digit0" + std::to_string(n)))) << n;
}

}  // namespace
}  // namespace qv
