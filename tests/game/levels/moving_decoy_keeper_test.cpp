// The decoy keeper: patrol turns, dodge targets, blocking, the blocker switching (a dodging keeper
// lets the ball through), reset, and the authored-node errors.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "game/levels/moving_decoy_keeper.h"
#include "tests/support/gameplay_fixture.h"

namespace qv::test {
namespace {

// Drives a MovingDecoyKeeper through patrolling, dodging, blocking and resetting, and checks his
// position, tilt, state name and blocker after fixed numbers of physics steps. build() assembles a
// small scene and leaves keeper and visual pointing into it, so it has to run before anything uses
// those pointers. After a swap of the current scene, scene has to be set again and build()
// repeated. dodge_for_shot() moves him over the following steps, while block_shot() places him at
// once.
class KeeperTest : public GameplayFixture {
 protected:
  MovingDecoyKeeper* build(Vector3 at, bool markers = true, bool blocker = true) {
    auto* gameplay = scene->create_child<Node3D>("Gameplay");
    if (markers) {
      // Markers, visual and blocker are in place before the keeper joins the tree, because he
      // looks for them on entry: his error messages are read straight after build(), without a
      // step.
      gameplay->create_child<Marker3D>("KeeperPatrolLeft")->set_position({-2, 0, -11});
      gameplay->create_child<Marker3D>("KeeperPatrolRight")->set_position({2, 0, -11});
    }
    auto node = std::make_unique<MovingDecoyKeeper>();
    node->set_name("MovingKeeper");
    node->set_position(at);
    visual = node->create_child<Node3D>("KeeperVisual");
    if (blocker) {
      auto body = make<StaticBody3D>("KeeperBlocker", {0, 1, 0}, std::make_shared<BoxShape3D>(Vector3(1.2f, 2, 0.6f)));
      node->add_child(std::move(body));
    }
    keeper = static_cast<MovingDecoyKeeper*>(gameplay->add_child(std::move(node)));
    return keeper;
  }
  StaticBody3D* blocker() { return keeper->get_node_as<StaticBody3D>(NodePath("KeeperBlocker")); }

  MovingDecoyKeeper* keeper = nullptr;
  Node3D* visual = nullptr;
};

TEST_F(KeeperTest, DodgeTargets) {
  // The dodge covers 2.4 units, so from x 1 he ends at 1 - 2.4 = -1.4, and from -2 at 0.4. From 6
  // the same move gives 3.6, which the limit of 3.15 cuts back.
  struct Case {
    float keeper_x;
    Vector3 kick;
    float dodge_x;
  } cases[] = {
      {1.0f, {0, 0, -1}, -1.4f},      // toward the middle and past it
      {-2.0f, {0, 0, -1}, 0.4f},
      {0.1f, {0.5f, 0, -1}, -2.3f},   // near the middle: away from the kick's side
      {0.1f, {-0.5f, 0, -1}, 2.5f},
      {0.0f, {0.02f, 0, -1}, 2.4f},   // straight kick: toward +x
      {6.0f, {0, 0, -1}, 3.15f},      // clamped to the goal mouth
  };
  for (const Case& c : cases) {
    // A new scene for each row, since build() would otherwise add another Gameplay node and keeper
    // beside the last ones.
    scene = static_cast<Node3D*>(tree().set_current_scene(std::make_unique<Node3D>()));
    LogCapture log;
    build({c.keeper_x, 0, -11});
    keeper->dodge_for_shot(nullptr, c.kick);
    EXPECT_EQ(keeper->get_state_name(), "dodging");
    EXPECT_FALSE(keeper->is_blocker_enabled());
    step(60);
    EXPECT_NEAR(keeper->get_global_position().x, c.dodge_x, 1e-4f) << "keeper at " << c.keeper_x;
    EXPECT_NEAR(keeper->get_global_position().z, -11.0f, 1e-5f);
    // The expected tilt is +0.34 in every row, whether he moved toward -x or +x.
    EXPECT_NEAR(visual->get_rotation().z, 0.34f, 1e-3f) << "tilted toward the dodge angle";
  }
}

TEST_F(KeeperTest, DodgeAndBlockTargetsAreClampedToTheGoalMouth) {
  build({-3.0f, 0, -11});
  keeper->dodge_for_shot(nullptr, {0, 0, -1});
  step(60);
  EXPECT_NEAR(keeper->get_global_position().x, -0.6f, 1e-4f);
  keeper->set_global_position({-3.0f, 0, -11});
  keeper->block_shot(nullptr, {0, 0, -1});
  EXPECT_EQ(keeper->get_state_name(), "blocking");
  EXPECT_TRUE(keeper->is_blocker_enabled());
  EXPECT_NEAR(keeper->get_global_position().x, -3.0f, 1e-5f) << "no ball: holds his x";

  auto* ball = add_ball("Ball", {0, 0.33f, 0});
  keeper->block_shot(ball, {1, 0, -1});  // meets the line at x 11: clamped
  EXPECT_NEAR(keeper->get_global_position().x, 3.15f, 1e-4f);
  // His line is 11 units from the ball and this kick drifts 0.1 per unit, hence 1.1, inside the
  // limits. No step comes between the call and the check.
  keeper->block_shot(ball, {0.1f, 0, -1});
  EXPECT_NEAR(keeper->get_global_position().x, 1.1f, 1e-4f);
  step(60);
  EXPECT_NEAR(keeper->get_global_position().x, 1.1f, 1e-4f) << "blocking holds him on the line";
  EXPECT_NEAR(visual->get_rotation().z, -0.18f, 2e-3f);
}

TEST_F(KeeperTest, PatrolTurnsAtTheMarkersAndResetRestoresTheStart) {
  LogCapture log;
  build({0, 0, -11});
  EXPECT_TRUE(log.errors().empty()) << testing::PrintToString(log.errors());
  EXPECT_EQ(keeper->get_state_name(), "patrol");
  EXPECT_TRUE(keeper->is_blocker_enabled());
  EXPECT_EQ(blocker()->get_collision_layer(), 1u);
  EXPECT_EQ(blocker()->get_collision_mask(), 4u);
  step(25);  // 2.4 u/s: 1.0 after 25 ticks
  EXPECT_NEAR(keeper->get_global_position().x, 1.0f, 1e-3f);
  step(55);  // turns within 0.05 of the right marker (tick 49, x 1.96), then walks back
  // 25 + 55 = 80 ticks have passed, 49 of them up to the turn; the other 31 bring him back 0.04
  // each, to 0.72.
  EXPECT_NEAR(keeper->get_global_position().x, 1.96f - 31 * 0.04f, 1e-3f);
  float max_x = 0.0f;
  // From 0.72 heading left, 67 ticks reach -1.96 and 98 more reach 1.96, so 200 ticks take in a
  // turn at both ends.
  for (int i = 0; i < 200; ++i) {
    step();
    max_x = std::max(max_x, keeper->get_global_position().x);
    EXPECT_GE(keeper->get_global_position().x, -2.0f - 1e-4f);
  }
  EXPECT_LE(max_x, 2.0f + 1e-4f);

  keeper->dodge_for_shot(nullptr, {0, 0, -1});
  step(30);
  // The reset has to undo the dodge's shift, tilt and disabled blocker as well as the distance
  // patrolled.
  keeper->reset_keeper();
  EXPECT_EQ(keeper->get_state_name(), "patrol");
  EXPECT_EQ(keeper->get_global_position(), Vector3(0, 0, -11));
  EXPECT_EQ(visual->get_rotation(), Vector3(0.0f));
  EXPECT_TRUE(keeper->is_blocker_enabled());
  step(5);
  EXPECT_GT(keeper->get_global_position().x, 0.0f) << "heading right again";
  EXPECT_NEAR(keeper->get_aim_position().y, keeper->get_global_position().y + 1.0f, 1e-6f);
}

TEST_F(KeeperTest, DodgingKeeperLetsTheBallThrough) {
  build({0, 0, -6});
  keeper->set_physics_process(false);  // stands still, so only the blocker switch matters
  step();
  auto* ball = add_ball("Ball", {0, 1, -2});
  ball->set_collision_mask(1);
  // At 10 u/s, 40 ticks would carry the ball about 6.7 units, from z -2 to beyond -8. The enabled
  // blocker is 0.6 deep, so its front face stands in the way at -5.7.
  ball->set_linear_velocity({0, 0, -10});
  step(40);
  EXPECT_GT(ball->get_global_position().z, -6.0f) << "the enabled blocker stops the ball";

  ball->set_global_position({0, 1, -2});
  ball->set_linear_velocity({0, 0, -10});
  ball->set_angular_velocity({0, 0, 0});
  keeper->dodge_for_shot(nullptr, {0, 0, -1});
  EXPECT_EQ(blocker()->get_collision_layer(), 0u);
  EXPECT_EQ(blocker()->get_collision_mask(), 0u);
  auto* shape = blocker()->get_node_as<CollisionShape3D>(NodePath("CollisionShape3D"));
  EXPECT_FALSE(shape->is_disabled()) << "shapes switch at the end of the frame";
  step(40);
  EXPECT_TRUE(shape->is_disabled());
  EXPECT_LT(ball->get_global_position().z, -7.0f) << "passes where he stood";
  keeper->reset_keeper();
  step();
  EXPECT_FALSE(shape->is_disabled());
  EXPECT_TRUE(keeper->is_blocker_enabled());
}

TEST_F(KeeperTest, AuthoredGapsAreReportedAfterTheReset) {
  {
    LogCapture log;
    build({1, 0, -11}, false, true);
    EXPECT_EQ(log.errors(), std::vector<std::string>{"MovingDecoyKeeper is missing authored patrol markers."});
    step(30);
    EXPECT_EQ(keeper->get_global_position(), Vector3(1, 0, -11)) << "without markers he stands still";
  }
  scene = static_cast<Node3D*>(tree().set_current_scene(std::make_unique<Node3D>()));
  LogCapture log;
  // The markers are present this time, so the blocker message stands alone; comparing whole
  // vectors also rules out a second report.
  build({1, 0, -11}, true, false);
  EXPECT_EQ(log.errors(), std::vector<std::string>{"MovingDecoyKeeper is missing an authored blocker body and shape."});
  EXPECT_FALSE(keeper->is_blocker_enabled());
}

}  // namespace
}  // namespace qv::test
