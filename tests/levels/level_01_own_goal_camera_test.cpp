// The player's camera in level 01's stadium: wherever the character stands and however the player
// looks, the camera stays out of the stands and the floor and keeps the character in view.
#include <gtest/gtest.h>

#include "engine/app/application.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/shape3d.h"
#include "engine/render/camera3d.h"
#include "game/player/player_controller.h"
#include "tests/support/temp_user_data.h"

namespace qv {
namespace {

class Level01CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(_user_data.ok());
    AppOptions options;
    options.headless = true;
    options.data_dir = QUORVEL_SOURCE_DIR;
    options.scene = "scenes/levels/level_01_own_goal";
    app = std::make_unique<Application>(options);
    ASSERT_TRUE(app->boot());
    tree = app->tree();
    player = tree->get_current_scene()->get_node_as<PlayerController>(NodePath("Gameplay/Player"));
    ASSERT_NE(player, nullptr);
    camera = player->get_node_as<Camera3D>(NodePath("CameraPivot/SpringArm3D/Camera3D"));
    ASSERT_NE(camera, nullptr);
  }
  void TearDown() override { app.reset(); }

  std::unique_ptr<Application> app;
  SceneTree* tree = nullptr;
  PlayerController* player = nullptr;
  Camera3D* camera = nullptr;

 private:
  test::TempUserData _user_data;
};

TEST_F(Level01CameraTest, TheCameraStaysOutOfTheStandsAndKeepsTheCharacterInView) {
  struct Case {
    const char* where;
    Vector3 position;
    float yaw_degrees;  ///< 0 faces -z; the camera hangs behind.
    float look_up_pixels;
  };
  // The walls round the pitch stand at x = +-40 and z = +-58; the stands rise behind them.
  const Case cases[] = {
      {"back to the east stand", {39.4f, 0, 0}, 90, 0},
      {"back to the west stand", {-39.4f, 0, 10}, -90, 0},
      {"back to the north stand", {0, 0, -57.4f}, 180, 0},
      {"in the south-east corner", {39.3f, 0, 57.3f}, 45, 0},
      {"looking up at midfield", {0, 0, 2}, 0, -4000},
      {"looking up with the back to the east stand", {39.4f, 0, -20}, 90, -4000},
      {"looking down at midfield", {0, 0, 2}, 0, 4000},
  };
  auto* world = tree->find_extension<PhysicsWorld>();
  ASSERT_NE(world, nullptr);
  QueryFilter world_only;
  world_only.collision_mask = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    player->set_global_position(c.position);
    player->set_rotation_degrees({0, c.yaw_degrees, 0});
    // Back to the starting tilt, then the case's look.
    player->apply_aim_mouse_motion({0, (player->get_camera_pitch() - deg_to_rad(-14.0f)) / player->mouse_sensitivity});
    if (c.look_up_pixels != 0) player->apply_aim_mouse_motion({0, c.look_up_pixels});
    for (int i = 0; i < 10; ++i) tree->iteration(tree->get_physics_step());

    const Vector3 eye = camera->get_global_position();
    const Vector3 head = player->get_global_position() + Vector3(0, 1.5f, 0);
    EXPECT_FALSE(world->intersect_ray(head, eye, world_only)) << "no wall between the character and the camera";
    EXPECT_TRUE(world->intersect_shape(SphereShape3D(0.25f), Transform3D(eye), world_only).empty())
        << "the camera touches nothing at " << eye.x << ", " << eye.y << ", " << eye.z;
    // Seats stand up to 0.35 m on the terrace steps, which are the stand's collision.
    RayResult below = world->intersect_ray(eye, eye - Vector3(0, 5, 0), world_only);
    ASSERT_TRUE(below) << "the camera hangs over the stadium";
    EXPECT_GT(eye.y - below.position.y, 0.5f) << "clear of the seats and the floor below";
    EXPECT_GT(glm::length(eye - head), 2.0f) << "the camera keeps its distance from the character";
    const Vector3 chest = player->get_global_position() + Vector3(0, 1.1f, 0);
    ASSERT_FALSE(camera->is_position_behind(chest));
    const Vector2 at = camera->unproject_position(chest);
    const Vector2 size = tree->get_root()->get_size();
    EXPECT_TRUE(at.x > 0 && at.y > 0 && at.x < size.x && at.y < size.y) << "the character is on screen";
  }
}

}  // namespace
}  // namespace qv
