// Camera: projection between world and screen, shake offsets, the current camera.

#include <gtest/gtest.h>

#include "engine/render/camera3d.h"
#include "engine/render/spring_arm3d.h"
#include "tests/support/headless_stepper.h"

#include "engine/physics/collision_shape3d.h"
#include "engine/physics/physics_body3d.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/shape3d.h"

namespace qv {
namespace {

// The camera stands at (0, 1, 5) and looks along -z into a 1280x720 viewport, so world points with
// x = 0 and y = 1 ahead of it fall on the centre pixel (640, 360).
class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    stepper.tree().get_root()->set_size({1280, 720});
    cam = stepper.tree().get_root()->create_child<Camera3D>("Camera");
    cam->set_position({0, 1, 5});
    cam->fov = 60.0f;
  }
  test::HeadlessStepper stepper;
  Camera3D* cam = nullptr;
};

TEST_F(CameraTest, PointsAheadLandAtTheCentreAndRoundTrip) {
  Vector2 centre = cam->unproject_position({0, 1, -20});
  EXPECT_NEAR(centre.x, 640.0f, 0.01f);
  EXPECT_NEAR(centre.y, 360.0f, 0.01f);

  Vector3 ray = cam->project_ray_normal({640, 360});
  EXPECT_NEAR(ray.z, -1.0f, 1e-4f);

  // Above the view axis appears above the centre (smaller y); at the top edge for half the fov.
  Vector2 top = cam->unproject_position({0, 1 + 10.0f * std::tan(deg_to_rad(30.0f)), -5});
  // The point is 10 units ahead and 10 * tan(30°), about 5.77, above the axis. That is half of the
  // 60 degree fov, so fov is the vertical angle and the point lands on the top row.
  EXPECT_NEAR(top.y, 0.0f, 0.05f);
  EXPECT_GT(cam->unproject_position({1, 1, 0}).x, 640.0f);

  // The depth of 7 is measured along the view axis, not along the pixel's ray, so points for
  // pixels near the corners lie farther than 7 from the camera.
  for (Vector2 px : {Vector2(100, 50), Vector2(1200, 700), Vector2(640, 360)}) {
    Vector3 world = cam->project_position(px, 7.0f);
    Vector2 back = cam->unproject_position(world);
    EXPECT_NEAR(back.x, px.x, 0.05f);
    EXPECT_NEAR(back.y, px.y, 0.05f);
    EXPECT_NEAR(-(cam->get_view_matrix() * glm::vec4(world, 1)).z, 7.0f, 1e-3f) << "depth along the view axis";
  }
  // The camera is at z = 5 facing -z, so z = 6 is behind it and z = 4 in front.
  EXPECT_TRUE(cam->is_position_behind({0, 1, 6}));
  EXPECT_FALSE(cam->is_position_behind({0, 1, 4}));
}

TEST_F(CameraTest, OffsetsShiftTheViewLikeAShake) {
  Vector3 target{0, 1, -5};
  Vector2 before = cam->unproject_position(target);
  cam->h_offset = 0.045f;
  cam->v_offset = -0.02f;
  Vector2 after = cam->unproject_position(target);
  EXPECT_LT(after.x, before.x) << "the view moves right, so the world moves left";
  EXPECT_LT(after.y, before.y) << "the view moves down, so the world moves up";
  EXPECT_EQ(cam->get_position(), Vector3(0, 1, 5)) << "the offsets leave the node in place";
}

TEST_F(CameraTest, CurrentCameraFollowsMakeCurrentAndFreeing) {
  Viewport* vp = stepper.tree().get_root();
  EXPECT_TRUE(cam->is_current()) << "the first camera becomes current";
  auto* other = vp->create_child<Camera3D>("Other");
  EXPECT_FALSE(other->is_current());
  other->make_current();
  EXPECT_TRUE(other->is_current());
  EXPECT_FALSE(cam->is_current());
  other->clear_current();
  EXPECT_EQ(vp->get_camera_3d(), cam) << "clearing hands over to another camera";

  // The node has no viewport yet when the setting arrives, so the wish must be kept and carried
  // out once add_child puts it in the tree, taking over from the present camera.
  auto pending = std::make_unique<Camera3D>();
  pending->set("current", Variant(true));  // as a scene file sets it before the node enters the tree
  Camera3D* third = static_cast<Camera3D*>(vp->add_child(std::move(pending)));
  EXPECT_TRUE(third->is_current());
  third->queue_free();
  // queue_free() only marks the node; the frame is what removes it.
  stepper.step_frames(1);
  // Unlike clear_current(), freeing the current camera hands over to no one, though two other
  // cameras are still in the tree.
  EXPECT_EQ(vp->get_camera_3d(), nullptr);
}

TEST(SpringArm3D, WithoutObstaclesChildrenSitAtTheFullLength) {
  test::HeadlessStepper stepper;
  auto* arm = stepper.tree().get_root()->create_child<SpringArm3D>("SpringArm");
  arm->spring_length = 3.5f;
  auto* cam = arm->create_child<Camera3D>("Camera");
  cam->set_rotation_degrees({0, 0, 10});
  stepper.step_frames(2);
  EXPECT_FLOAT_EQ(arm->get_hit_length(), 3.5f);
  // The arm places its children on its own +z axis, at the hit length.
  EXPECT_NEAR(cam->get_position().z, 3.5f, 1e-5f);
  EXPECT_NEAR(cam->get_rotation_degrees().z, 10.0f, 1e-3f) << "only the position is placed";
}

// The expected lengths come from the boxes' near faces: the wall's is at 2.0 - 0.2 / 2 = 1.9 and
// the player's at 1.0 - 0.5 / 2 = 0.75. The margin of 0.1 is then taken off, and the radius too
// when a sphere is cast.
TEST(SpringArm3D, AWallPullsTheCameraInUnlessExcluded) {
  test::HeadlessStepper stepper;
  Node* root = stepper.tree().get_root();
  // A wall 2 m behind the arm's origin, and the player's own body half way.
  auto* wall = root->create_child<StaticBody3D>("Wall");
  wall->set_position({0, 0, 2.0f});
  wall->create_child<CollisionShape3D>("Shape")->set_shape(std::make_shared<BoxShape3D>(Vector3(4, 4, 0.2f)));
  auto* player = root->create_child<StaticBody3D>("Player");
  player->set_position({0, 0, 1.0f});
  player->create_child<CollisionShape3D>("Shape")->set_shape(std::make_shared<BoxShape3D>(Vector3(0.5f, 0.5f, 0.5f)));
  auto* arm = root->create_child<SpringArm3D>("SpringArm");
  arm->spring_length = 5.0f;
  arm->margin = 0.1f;
  auto* cam = arm->create_child<Camera3D>("Camera");

  struct Case {
    const char* what;
    float shape_radius;
    bool exclude_player;
    float expected;
  };
  const Case cases[] = {
      {"the ray stops at the player's own body", 0.0f, false, 0.75f - 0.1f},
      {"the ray stops at the wall", 0.0f, true, 1.9f - 0.1f},
      {"a sphere stops a radius earlier", 0.3f, true, 1.9f - 0.3f - 0.1f},
  };
  for (const Case& c : cases) {
    arm->shape_radius = c.shape_radius;
    // The cases share one arm, so an exclusion from the case before must be dropped first.
    arm->clear_excluded_objects();
    if (c.exclude_player) arm->add_excluded_object(player);
    stepper.step_frames(2);
    EXPECT_NEAR(arm->get_hit_length(), c.expected, 0.05f) << c.what;
    EXPECT_NEAR(cam->get_position().z, arm->get_hit_length(), 1e-5f) << c.what;
  }
  wall->queue_free();
  stepper.step_frames(2);
  // The player's body is still in the arm's path, but the last case left it excluded, so only the
  // wall had to go.
  EXPECT_FLOAT_EQ(arm->get_hit_length(), 5.0f) << "nothing in the way: the full length";
}

}  // namespace
}  // namespace qv
