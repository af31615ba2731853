// The level root with the real ball, goal volume and player in a running physics world.

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/physics/collision_shape3d.h"
#include "engine/physics/shape3d.h"
#include "engine/render/camera3d.h"
#include "engine/render/mesh_instance3d.h"
#include "game/ball/ball_controller.h"
#include "game/goals/trigger_volumes.h"
#include "game/levels/level_manager.h"
#include "game/player/kick_interactor.h"
#include "game/player/player_controller.h"
#include "tests/support/headless_stepper.h"

namespace qv::test {
namespace {

// The tree is filled while the root is still detached and is handed to the stepper last, so the
// level finds all its nodes when the opening reset begins. The raw pointers belong to that tree.
struct PhysicsLevel {
  explicit PhysicsLevel(Vector3 ball_spawn = {0, 0.33f, 3}) {
    auto root = std::make_unique<LevelManager>();
    root->set_name("Level01OwnGoal");
    level = root.get();
    auto* gameplay = level->create_child<Node3D>("Gameplay");
    player = gameplay->create_child<PlayerController>("Player");
    // Player and ball both start away from their spawn markers, so finding them there shows that
    // the reset moved them.
    player->set_position({3, 0, 9});
    player->create_child<KickInteractor>("KickInteractor");
    player->create_child<Node3D>("CameraPivot")
        ->create_child<Node3D>("SpringArm3D")
        ->create_child<Camera3D>("Camera3D");
    ball = gameplay->create_child<BallController>("Ball");
    // The scene has no floor; without this the ball would sink away from its spawn height before
    // the checks.
    ball->gravity_scale = 0.0f;
    ball->set_position({6, 0.33f, 8});
    ball->create_child<CollisionShape3D>("Shape")->set_shape(std::make_shared<SphereShape3D>(0.33f));
    gameplay->create_child<Marker3D>("PlayerSpawn")->set_position({0, 0, 6});
    gameplay->create_child<Marker3D>("BallSpawn")->set_position(ball_spawn);
    auto* goal = gameplay->create_child<Node3D>("GoalTarget");
    // With the box below, the volume spans x -3 to 3 and z -13 to -11, straight ahead of a ball at
    // the default spawn.
    goal->set_position({0, 0, -12});
    feedback = goal->create_child<MeshInstance3D>("TeamColorFeedback");
    area = goal->create_child<GoalTrigger>("GoalArea");
    area->goal_type = GoalType::TARGET_GOAL;
    area->create_child<CollisionShape3D>("Shape")->set_shape(std::make_shared<BoxShape3D>(Vector3(6, 3, 2)));
    // Connected before the scene is set, so that the opening reset is counted as well.
    level->level_reset.connect(nullptr, [this](bool) { ++resets; });
    stepper.tree().set_current_scene(std::move(root));
  }

  LogCapture log;
  HeadlessStepper stepper;
  LevelManager* level = nullptr;
  BallController* ball = nullptr;
  PlayerController* player = nullptr;
  GoalTrigger* area = nullptr;
  MeshInstance3D* feedback = nullptr;
  int resets = 0;
};

TEST(LevelManagerScene, TheBallsPhysicsResetOpensTheLevelAtTheSpawn) {
  PhysicsLevel scene;
  // The real ball answers only from a physics step, so right after loading the level is not yet
  // open.
  EXPECT_FALSE(scene.level->is_playing());
  scene.stepper.step_frames(2);
  EXPECT_TRUE(scene.level->is_playing());
  EXPECT_EQ(scene.resets, 1);
  EXPECT_LT(glm::length(scene.ball->get_global_position() - Vector3(0, 0.33f, 3)), 1e-4f);
}

TEST(LevelManagerScene, TheOpeningResetPlacesThePlayerAndKicksShakeItsCamera) {
  PhysicsLevel scene;
  scene.stepper.step_frames(2);
  Vector3 placed = scene.player->get_global_position();
  // Height is left out here because the player, unlike the ball, falls; it gets its own, wider
  // tolerance on the next line.
  EXPECT_LT(glm::length(Vector3(placed.x, 0, placed.z) - Vector3(0, 0, 6)), 1e-4f);
  EXPECT_NEAR(placed.y, 0.0f, 0.05f) << "placed, then falling for a frame";
  // No step lies between the kick and the check, so the kick must reach the player's camera within
  // the call.
  scene.ball->kick(Vector3(0, 0, -1), 13.25f, 0.0f);
  EXPECT_NEAR(scene.player->last_camera_shake_strength, 0.5f, 1e-4f);
}

TEST(LevelManagerScene, AKickIntoTheTargetGoalCompletesTheLevel) {
  PhysicsLevel scene;
  scene.stepper.step_frames(2);
  scene.ball->kick(Vector3(0, 0, -1), 12.0f, 0.0f);
  // The ball covers 14 - 0.33 = 13.67 units from its spawn to the front of the volume, all of it
  // under real physics.
  scene.stepper.step_seconds(2.0);
  EXPECT_EQ(scene.level->get_level_state(), LevelManager::COMPLETED);
  // The mesh was built without an override, so any material here was put there by the flash.
  EXPECT_NE(scene.feedback->material_override, nullptr) << "the target goal flashes";
}

TEST(LevelManagerScene, AResetOntoASpawnInsideTheGoalDoesNotScore) {
  // The step that moves the ball in reports it with the commit's own frame, and the commit
  // re-arms the volume with the ball already inside.
  PhysicsLevel scene(Vector3(0, 0.33f, -12));
  scene.stepper.step_frames(10);
  EXPECT_EQ(scene.resets, 1);
  EXPECT_TRUE(scene.level->is_playing());
  // The second reset begins with the ball already resting in the volume, the first one moved it in
  // from outside. Neither may complete the level.
  scene.level->reset_level(true);
  scene.stepper.step_frames(10);
  EXPECT_EQ(scene.resets, 2);
  EXPECT_TRUE(scene.level->is_playing());
}

TEST(LevelManagerScene, ABallKickedOffThePitchReturnsToItsSpawnAlone) {
  PhysicsLevel scene;
  scene.stepper.step_frames(2);
  // In a failed level a full reset would show itself by going back to PLAYING. The unchanged state
  // and the single reset prove that the ball alone was returned.
  ASSERT_TRUE(scene.level->fail_level());
  scene.ball->kick(Vector3(1, 0, 0), 40.0f, 0.0f);
  scene.stepper.step_seconds(1.5);
  EXPECT_LT(std::abs(scene.ball->get_global_position().x), 36.0f);
  EXPECT_EQ(scene.level->get_level_state(), LevelManager::FAILED);
  EXPECT_EQ(scene.resets, 1);
}

}  // namespace
}  // namespace qv::test
