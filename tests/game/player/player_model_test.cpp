#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/render/animation.h"
#include "engine/render/animation_player.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance3d.h"
#include "engine/render/skeleton3d.h"
#include "game/player/toe_hitbox_follower.h"
#include "game/player/xbot_visual_contract.h"
#include "tests/game/player/player_test_support.h"

namespace qv::test {
namespace {

// The clips are empty Animation objects, since these tests look only at clip names and at which
// library object is installed.
std::shared_ptr<AnimationLibrary> library_with(std::vector<const char*> clips) {
  auto library = std::make_shared<AnimationLibrary>();
  for (const char* name : clips) library->add_animation(name, std::make_shared<Animation>());
  return library;
}

/// PlayerModel with an imported-looking XBotAsset below it, configured before it becomes ready.
struct ModelRig {
  // Runs configure after the defaults are set but before the model joins the level. A test can
  // free nodes, clear required resources or add children here and the contract will see the
  // result.
  explicit ModelRig(std::function<void(ModelRig&)> configure) {
    auto node = std::make_unique<XBotVisualContract>();
    node->set_name("PlayerModel");
    model = node.get();
    auto* asset = model->create_child<Node3D>("XBotAsset");
    skeleton = asset->create_child<Skeleton3D>("Skeleton3D");
    // This is the skeleton's first bone, so it has index 0, the index the toe volume test uses to
    // set rest and pose.
    skeleton->add_bone("mixamorig_RightToeBase");
    surface = skeleton->create_child<MeshInstance3D>("Beta_Surface");
    joints = skeleton->create_child<MeshInstance3D>("Beta_Joints");
    anim = asset->create_child<AnimationPlayer>("AnimationPlayer");
    // A separate object from the required library below, so comparing pointers shows whether the
    // asset's library was replaced. It already holds idle, which matters when the required library
    // is missing.
    own_library = library_with({"idle"});
    anim->add_animation_library("", own_library);
    model->required_surface_mesh = std::make_shared<BoxMesh>();
    model->required_surface_material = std::make_shared<StandardMaterial3D>();
    model->required_joints_material = std::make_shared<StandardMaterial3D>();
    model->required_animation_library = library_with({"idle", "run", "jump", "kick"});
    configure(*this);
    // Ownership passes to the gameplay node here. The raw pointers stay usable as long as rig
    // lives and the test has not freed their nodes.
    rig.gameplay->add_child(std::move(node));
  }

  PlayerRig rig;
  XBotVisualContract* model = nullptr;
  Skeleton3D* skeleton = nullptr;
  MeshInstance3D* surface = nullptr;
  MeshInstance3D* joints = nullptr;
  AnimationPlayer* anim = nullptr;
  std::shared_ptr<AnimationLibrary> own_library;
};

TEST(PlayerModelContract, InstallsTheRequiredLookAndClipsAndStartsIdle) {
  LogCapture log;
  ModelRig m([](ModelRig&) {});
  EXPECT_EQ(m.surface->mesh, m.model->required_surface_mesh);
  EXPECT_EQ(m.surface->get_surface_override_material(0), m.model->required_surface_material);
  EXPECT_EQ(m.joints->get_surface_override_material(0), m.model->required_joints_material);
  EXPECT_EQ(m.anim->get_animation_library(""), m.model->required_animation_library) << "the asset's own one is replaced";
  EXPECT_EQ(m.anim->get_current_animation(), "idle");
  EXPECT_TRUE(log.errors().empty());
}

// With the same object as both current and required library, the contract has nothing to swap. It
// must still keep the library registered and start idle.
TEST(PlayerModelContract, KeepsARequiredLibraryThatIsAlreadyInPlace) {
  std::shared_ptr<AnimationLibrary> kept;
  ModelRig m([&](ModelRig& r) {
    r.model->required_animation_library = r.own_library;
    kept = r.own_library;
  });
  EXPECT_EQ(m.anim->get_animation_library(""), kept);
  EXPECT_EQ(m.anim->get_current_animation(), "idle");
}

// The halves are the visuals (nodes, mesh, materials) and the animation library with its idle
// clip. A row removes one piece and states how far each half should still get.
TEST(PlayerModelContract, EachHalfStopsAtItsFirstGapWithoutStoppingTheOther) {
  struct Case {
    const char* name;
    std::function<void(ModelRig&)> configure;
    const char* message;
    // False even when only the joints material is absent: the surface mesh must stay unassigned,
    // so the visual checks have to finish before the first assignment.
    bool visuals_applied;
    // True for the library that lacks idle, because installation comes before the check for the
    // clip.
    bool library_installed;
    bool idle_playing;
  };
  const Case cases[] = {
      {"no joints node", [](ModelRig& r) { r.joints->free(); },
       "XBot visual contract missing joints node: XBotAsset/Skeleton3D/Beta_Joints.", false, true, true},
      {"no surface node", [](ModelRig& r) { r.surface->free(); },
       "XBot visual contract missing surface node: XBotAsset/Skeleton3D/Beta_Surface.", false, true, true},
      {"no mesh", [](ModelRig& r) { r.model->required_surface_mesh.reset(); },
       "XBot visual contract missing required_surface_mesh.", false, true, true},
      {"no surface material", [](ModelRig& r) { r.model->required_surface_material.reset(); },
       "XBot visual contract missing required_surface_material.", false, true, true},
      {"no joints material", [](ModelRig& r) { r.model->required_joints_material.reset(); },
       "XBot visual contract missing required_joints_material.", false, true, true},
      {"no library", [](ModelRig& r) { r.model->required_animation_library.reset(); },
       "XBot visual contract missing required_animation_library.", true, false, false},
      {"library without idle", [](ModelRig& r) { r.model->required_animation_library = library_with({"run"}); },
       "XBot visual contract missing idle animation: idle.", true, true, false},
  };
  for (const Case& c : cases) {
    LogCapture log;
    ModelRig m(c.configure);
    EXPECT_EQ(log.count(c.message), 1) << c.name;
    // Together with the count above, this proves the expected message is the sole error, so
    // neither half goes on to report follow-on gaps.
    EXPECT_EQ(log.errors().size(), 1u) << c.name;
    // Looked up again instead of using m.surface, which dangles in the case that freed the node.
    auto* surface = m.model->get_node_as<MeshInstance3D>("XBotAsset/Skeleton3D/Beta_Surface");
    // Without a required mesh the comparison proves nothing, as two null pointers would count as
    // applied.
    if (surface && m.model->required_surface_mesh) {
      EXPECT_EQ(surface->mesh == m.model->required_surface_mesh, c.visuals_applied) << c.name;
    }
    if (m.model->required_animation_library) {
      EXPECT_EQ(m.anim->get_animation_library("") == m.model->required_animation_library, c.library_installed)
          << c.name;
    }
    // In the "no library" case the asset's own library still offers idle, yet nothing may play, so
    // a missing requirement does not fall back to the asset's clips.
    EXPECT_EQ(m.anim->get_current_animation() == "idle", c.idle_playing) << c.name;
  }
}

// --- Toe volume ------------------------------------------------------------------------------------------

TEST(ToeVolume, FollowsTheToeBoneAheadOfTheKickInteractorAndReportsAMissingSkeletonOrBone) {
  // The follower's skeleton path and bone name are left unset, so this part also proves that its
  // defaults reach the rig's skeleton and toe bone.
  ModelRig m([](ModelRig& r) {
    r.skeleton->set_position({0.0f, 0.0f, 0.5f});
    r.skeleton->set_bone_rest(0, Transform3D(Vector3(0.1f, 0.2f, 0.3f)));
    r.skeleton->reset_bone_pose(0);
    auto* toe = r.model->create_child<ToeHitboxFollower>("ToeKickHitbox");
    add_shape(toe, std::make_shared<SphereShape3D>(0.1f));
  });
  auto* toe = m.model->get_node_as<ToeHitboxFollower>("ToeKickHitbox");
  EXPECT_EQ(toe->get_process_priority(), -100);
  EXPECT_EQ(toe->get_physics_process_priority(), -100);
  // Skeleton offset plus bone rest: (0, 0, 0.5) + (0.1, 0.2, 0.3) = (0.1, 0.2, 0.8). It already
  // holds before any step, so the follower places itself on being added.
  const Vector3 expected = m.model->get_global_position() + Vector3(0.1f, 0.2f, 0.8f);
  EXPECT_NEAR(glm::length(toe->get_global_position() - expected), 0.0f, 1e-5f);
  // A pose replaces the rest offset instead of adding to it, so the expected z is 0.5 + 1.0 = 1.5
  // and x and y drop to 0. The step lets the follower pick up the change.
  m.skeleton->set_bone_pose_position(0, {0.0f, 0.0f, 1.0f});
  m.rig.step();
  EXPECT_NEAR(glm::length(toe->get_global_position() - (m.model->get_global_position() + Vector3(0, 0, 1.5f))), 0.0f,
              1e-5f);

  struct Case {
    const char* skeleton_path;
    const char* bone;
    const char* message;
  };
  for (Case c : {Case{"../Missing", "mixamorig_RightToeBase", "ToeKickHitbox is missing its skeleton at ../Missing."},
                 Case{"../XBotAsset/Skeleton3D", "NoSuchBone", "ToeKickHitbox skeleton is missing bone: NoSuchBone"}}) {
    LogCapture log;
    auto follower = std::make_unique<ToeHitboxFollower>();
    follower->set_name("ToeKickHitbox");
    // Path and bone are set before add_child because the follower checks them, and logs, while
    // being added. The path is relative to the follower, so ".." is the model.
    follower->skeleton_path = c.skeleton_path;
    follower->bone_name = c.bone;
    // The previous follower goes first so that the name ToeKickHitbox is free for its replacement,
    // and toe is reassigned at once because the old pointer is dead.
    toe->free();
    toe = static_cast<ToeHitboxFollower*>(m.model->add_child(std::move(follower)));
    EXPECT_EQ(log.count(c.message), 1) << c.message;
    EXPECT_FALSE(toe->follow());
  }
}

// --- The player scene -------------------------------------------------------------------------------------

TEST(PlayerScene, BuildsWithItsAuthoredContractComplete) {
  LogCapture log;
  PlayerRig rig(PlayerRigOptions{{}, true, true});
  EXPECT_TRUE(log.errors().empty()) << (log.errors().empty() ? "" : log.errors().front());
  EXPECT_EQ(rig.player->get_collision_layer(), 2u);
  auto* anim = rig.player->get_node_as<AnimationPlayer>("SoccerPlayerVisual/PlayerModel/XBotAsset/AnimationPlayer");
  ASSERT_TRUE(anim);
  // Compares pointers, so it relies on the resource loader returning the same object for repeated
  // loads of one path.
  EXPECT_EQ(anim->get_animation_library(""), rig.tree().resources().load("assets/characters/xbot.clips.glb"));
  EXPECT_EQ(anim->get_current_animation(), "idle");
  ASSERT_TRUE(rig.interactor);
  auto* toe = rig.player->get_node_as<ToeHitboxFollower>("SoccerPlayerVisual/PlayerModel/ToeKickHitbox");
  ASSERT_TRUE(toe);
  EXPECT_TRUE(toe->is_monitoring());
  for (const char* sound : {"JumpTakeoffPlayer", "KickChargeStartPlayer", "KickChargeFullPlayer", "KickSwingPlayer",
                            "KickMissPlayer"})
    EXPECT_TRUE(dynamic_cast<AudioPlayback*>(rig.sound(sound))->stream) << sound;
}

TEST(PlayerScene, ApproachThenATapKickTouchesTheBallWithTheToeInsideTheContactWindow) {
  PlayerRig rig(PlayerRigOptions{{}, true, true});
  rig.step(10);
  // The height equals the ball's radius of 0.33 and the floor's top is at y = 0, so the ball
  // starts resting on the floor.
  BallController* ball = rig.add_ball({0.0f, 0.33f, -4.0f});
  int kicks = 0;
  // Stays negative if no kick arrives, which fails the lower bound of the window check.
  double at = -1.0;
  Vector3 contact(0.0f), toe_centre(0.0f);
  ball->kicked.connect(nullptr, [&](Node3D*, Vector3, Vector3, Vector3 point) {
    ++kicks;
    // Read inside the signal handler, since the attempt time must be the one at contact, not the
    // one after the remaining frames.
    at = rig.interactor->get_attempt_time();
    contact = point;
    toe_centre = rig.interactor->get_toe_contact_position();
  });
  rig.step(30);
  rig.input().action_press("approach_ball");
  rig.step();
  rig.input().action_release("approach_ball");
  // Press and release are dispatched with no frame between them, which makes this a tap without
  // charge time.
  rig.kick_key(true);
  rig.kick_key(false);
  rig.step(60);
  // Exactly one: the toe may overlap the ball for several frames, but a swing must count once.
  EXPECT_EQ(kicks, 1);
  EXPECT_GE(at, 0.28 - 1e-6);
  EXPECT_LE(at, 0.60 + 1e-6);
  EXPECT_LT(ball->get_linear_velocity().z, -1.0f) << "the ball flies along the camera's direction";
  (void)contact;
  (void)toe_centre;
}

}  // namespace
}  // namespace qv::test
