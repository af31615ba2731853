// Redirecting balls toward the hidden goal: only while the goal is active, only balls, the new
// velocity, and the per-ball, per-wall repeat guard.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/log.h"
#include "game/levels/bounce_wall.h"
#include "game/levels/hidden_goal_activator.h"
#include "tests/support/gameplay_fixture.h"

namespace qv::test {
namespace {

// Twenty units along z from both walls, so a ball placed here touches neither.
const Vector3 kAway{0, 1, 20};

class BounceWallTest : public GameplayFixture {
 protected:
  // The target has to exist before the walls are added, because a wall looks it up on entering the
  // tree and logs an error if it is absent. The walls keep their default paths, so these node
  // names and their nesting must match those paths.
  BounceWallTest() {
    auto* gameplay = scene->create_child<Node3D>("Gameplay");
    target = gameplay->create_child<Node3D>("HiddenScoreGoal");
    target->set_position({-10, 0, -10});
    activator = gameplay->create_child<HiddenGoalActivator>("HiddenGoalActivator");
    walls = scene->create_child<Node3D>("Environment")->create_child<Node3D>("BounceWalls");
    wall_a = add_wall("WallA", {0, 1, 0});
    wall_b = add_wall("WallB", {6, 1, 0});
  }

  BounceWall* add_wall(const std::string& name, Vector3 at) {
    auto node = make<BounceWall>(name, at, std::make_shared<BoxShape3D>(Vector3(2)));
    node->set_collision_layer(0);
    node->set_collision_mask(4);
    auto* wall = static_cast<BounceWall*>(walls->add_child(std::move(node)));
    // Each redirect is recorded as wall and ball, such as "WallA:Ball", so one list shows both who
    // was redirected and by which wall.
    wall->ball_redirected.connect(nullptr, [this, wall](RigidBody3D* b) { redirects.push_back(wall->get_name() + ":" + b->get_name()); });
    return wall;
  }

  /// Teleports the ball into `wall` with some speed and spin, after a frame outside.
  void enter(RigidBody3D* ball, BounceWall* wall) {
    // The step away ends any earlier overlap, so each call makes a fresh entry. A call takes two
    // ticks, which matters when timing the repeat guard.
    ball->set_global_position(kAway);
    step();
    ball->set_global_position(wall->get_global_position());
    // The small speed is easy to tell from a redirected one, and the spin is not zero so that its
    // removal can be seen.
    ball->set_linear_velocity({0, 0, 0.01f});
    ball->set_angular_velocity({3, 1, 0});
    step();
  }

  Node3D* target = nullptr;
  HiddenGoalActivator* activator = nullptr;
  Node3D* walls = nullptr;
  BounceWall* wall_a = nullptr;
  BounceWall* wall_b = nullptr;
  std::vector<std::string> redirects;
};

// The activator is never switched on here, so the unchanged velocity comes from the inactive goal.
TEST_F(BounceWallTest, InactiveGoalLeavesTheBallOnItsCourse) {
  auto* ball = add_ball("Ball", kAway);
  enter(ball, wall_a);
  EXPECT_TRUE(redirects.empty());
  EXPECT_NEAR(ball->get_linear_velocity().z, 0.01f, 1e-4f);
  wall_a->require_active_goal = false;
  step(30);  // past the guard of any earlier entry
  enter(ball, wall_a);
  EXPECT_EQ(redirects, std::vector<std::string>{"WallA:Ball"}) << "redirects whenever the goal is not required";
}

TEST_F(BounceWallTest, RedirectedBallHeadsForTheTargetAtFixedSpeedWithoutSpin) {
  activator->set_active(true);
  auto* ball = add_ball("Ball", kAway);
  enter(ball, wall_a);
  ASSERT_EQ(redirects, std::vector<std::string>{"WallA:Ball"});
  // The velocity was replaced inside the step that reported the entry; one step of motion since.
  Vector3 v = ball->get_linear_velocity();
  Vector3 flat(v.x, 0, v.z);
  // The fixed speed covers only the horizontal part; the lift of 0.15 comes on top. From WallA at
  // (0, 1, 0) to the target at (-10, 0, -10) the flat direction is (-0.707, 0, -0.707), which
  // gives a velocity of about (-9.9, 0.15, -9.9).
  EXPECT_NEAR(glm::length(flat), 14.0f, 1e-3f);
  Vector3 to_target = target->get_global_position() - wall_a->get_global_position();
  to_target.y = 0;
  // Both vectors have unit length, so a dot product of 1 means the same direction.
  EXPECT_NEAR(glm::dot(glm::normalize(flat), glm::normalize(to_target)), 1.0f, 1e-5f);
  EXPECT_NEAR(v.y, 0.15f, 1e-4f);
  EXPECT_NEAR(glm::length(ball->get_angular_velocity()), 0.0f, 1e-5f);
}

TEST_F(BounceWallTest, RepeatGuardIsPerBallAndPerWall) {
  activator->set_active(true);
  auto* ball = add_ball("Ball", kAway);
  auto* other = add_ball("Other", kAway + Vector3(3, 0, 0));
  enter(ball, wall_a);
  enter(ball, wall_a);  // two frames later: inside 0.4 s
  EXPECT_EQ(redirects, std::vector<std::string>{"WallA:Ball"});
  // The guard for Ball on WallA is still running, yet another ball on that wall and the same ball
  // on another wall both get through.
  enter(other, wall_a);
  enter(ball, wall_b);
  EXPECT_EQ(redirects, (std::vector<std::string>{"WallA:Ball", "WallA:Other", "WallB:Ball"}));
  step(24);  // 0.4 s after the first redirect
  // This entry comes 32 ticks after the first redirect: 2 for each of three calls, the 24 waited,
  // and 2 for this call. At 60 ticks a second that is about 0.53 s, past the guard.
  enter(ball, wall_a);
  EXPECT_EQ(redirects.size(), 4u);
}

TEST_F(BounceWallTest, OnlyRigidBallsAreRedirected) {
  activator->set_active(true);
  // The crate is a rigid body on the ball layer but in no ball group, so the wall detects it and
  // must refuse it. The group alone makes the second body a ball.
  auto* crate = add<RigidBody3D>("Crate", kAway, std::make_shared<BoxShape3D>(Vector3(0.3f)));
  crate->gravity_scale = 0.0f;
  crate->set_collision_layer(4);
  auto* grouped = add<RigidBody3D>("GroupBall", kAway + Vector3(3, 0, 0), std::make_shared<SphereShape3D>(0.3f));
  grouped->gravity_scale = 0.0f;
  grouped->set_collision_layer(4);
  grouped->add_to_group("ball");
  enter(crate, wall_a);
  enter(grouped, wall_b);
  EXPECT_EQ(redirects, std::vector<std::string>{"WallB:GroupBall"});
}

TEST_F(BounceWallTest, MissingTargetIsReportedAndNeverRedirects) {
  LogCapture log;
  auto node = make<BounceWall>("Lost2", {-6, 1, 4}, std::make_shared<BoxShape3D>(Vector3(2)));
  // The path must be set before add_child, since the lookup and its error happen there, before any
  // step.
  node->target_path = NodePath("Nowhere");
  // Without this the inactive goal would already stop the redirect, and the test would not show
  // that the missing target does.
  node->require_active_goal = false;
  node->set_collision_mask(4);
  auto* lost = static_cast<BounceWall*>(walls->add_child(std::move(node)));
  EXPECT_EQ(log.errors(), std::vector<std::string>{"BounceWall is missing its authored target node."});
  auto* ball = add_ball("Ball", kAway);
  std::vector<RigidBody3D*> seen;
  // This wall was not made by add_wall, so it needs its own listener.
  lost->ball_redirected.connect(nullptr, [&](RigidBody3D* b) { seen.push_back(b); });
  enter(ball, lost);
  EXPECT_TRUE(seen.empty());
}

}  // namespace
}  // namespace qv::test
