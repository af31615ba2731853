/*
 * Moves capsule-shaped walkers through small scenes and checks where they end up and what the last
 * slide reported about floor, wall and ceiling. A walker acts inside the physics step: the test
 * sets wish or velocity between steps, calls step(), then reads the flags and positions left
 * behind. Several tests first run a few steps without a wish, so that the walker has settled on
 * the floor before the part being tested begins.
 */
#include <gtest/gtest.h>

#include "tests/engine/physics/physics_fixture.h"

namespace qv::test {
namespace {

// Walks like the game's player: gravity while airborne, a wanted horizontal velocity, slide.
class Walker : public CharacterBody3D {
 public:
  // Only x and z are used, and they overwrite the velocity at each step. A test that wants to
  // change vertical speed has to write velocity.y directly.
  Vector3 wish{0.0f};
  // Gains one entry per step, so a test clears it after settling to judge only the steps that
  // follow.
  std::vector<bool> floor_log;

 protected:
  void _physics_process(double delta) override {
    // Uses the floor state left by the previous slide. On the floor no gravity is added, so
    // vertical speed does not build up while standing.
    if (!is_on_floor()) velocity.y -= 9.8f * float(delta);
    velocity.x = wish.x;
    velocity.z = wish.z;
    move_and_slide();
    floor_log.push_back(is_on_floor());
  }
};

class CharacterTest : public PhysicsFixture {
 protected:
  Walker* add_walker(Vector3 feet) {
    auto* w = add<Walker>("Player", feet, std::make_shared<CapsuleShape3D>(0.4f, 1.8f));
    // The capsule stands on the body's origin.
    static_cast<CollisionShape3D*>(w->get_child(0))->set_position({0, 0.9f, 0});
    return w;
  }
  // Size is the full extent and not the half: a wall centred at x = 3 with width 1 has its near
  // face at 2.5.
  StaticBody3D* add_block(const std::string& name, Vector3 center, Vector3 size, Vector3 rotation = {}) {
    auto* b = add<StaticBody3D>(name, center, std::make_shared<BoxShape3D>(size));
    b->set_rotation(rotation);
    return b;
  }
};

TEST_F(CharacterTest, StandingStillStaysOnTheFloorWithZeroVerticalVelocity) {
  add_floor();
  Walker* w = add_walker({0, 0.5f, 0});
  step(60);
  ASSERT_TRUE(w->is_on_floor());
  float y = w->get_global_position().y;
  EXPECT_NEAR(y, 0.0f, 0.01f);
  w->floor_log.clear();
  step(120);
  EXPECT_EQ(std::count(w->floor_log.begin(), w->floor_log.end(), false), 0) << "on floor at every step";
  EXPECT_EQ(w->velocity.y, 0.0f);
  // Compared exactly, without tolerance: even a tiny drift at each step would show after 120
  // steps.
  EXPECT_EQ(w->get_global_position().y, y);
  EXPECT_NEAR(w->get_floor_normal().y, 1.0f, 1e-4f);
}

TEST_F(CharacterTest, WalkingKeepsFloorContactAndStopsAtAWall) {
  add_floor();
  add_block("Wall", {3, 1, 0}, {1, 2, 4});
  Walker* w = add_walker({0, 0.01f, 0});
  step(10);
  w->wish = {4, 0, 0};
  w->floor_log.clear();
  step(60);
  EXPECT_EQ(std::count(w->floor_log.begin(), w->floor_log.end(), false), 0);
  EXPECT_TRUE(w->is_on_wall());
  EXPECT_NEAR(w->get_wall_normal().x, -1.0f, 1e-3f);
  // The wall's face is at 3 - 0.5 = 2.5 and the capsule's radius is 0.4, so its centre stops at
  // 2.1.
  EXPECT_NEAR(w->get_global_position().x, 2.5f - 0.4f, 0.01f);
  CharacterBody3D::SlideCollision last = w->get_last_slide_collision();
  // The collider is checked with an ASSERT because the next line reads its name through it.
  ASSERT_TRUE(last.collider);
  EXPECT_EQ(last.collider->get_name(), "Wall");
  EXPECT_NEAR(last.position.x, 2.5f, 0.01f);
}

TEST_F(CharacterTest, SlideAlongAWallKeepsTheParallelMotion) {
  add_floor();
  add_block("Wall", {3, 1, 0}, {1, 2, 40});
  Walker* w = add_walker({2.0f, 0.01f, 0});
  step(5);
  w->wish = {3, 0, -3};
  step(30);
  EXPECT_LT(w->get_global_position().z, -1.0f);
  // The limit is again 2.1 plus 0.01 of slack. Only 0.1 is free in x from the start, so most of
  // the motion has to go along z.
  EXPECT_LE(w->get_global_position().x, 2.11f);
}

TEST_F(CharacterTest, WalksUpAGentleSlopeButNotASteepOne) {
  add_floor();
  // A positive angle about z raises the +x end, a negative one the -x end, so the walker meets
  // both slopes from their low side.
  add_block("Ramp", {4, 0, 0}, {4, 0.2f, 4}, {0, 0, deg_to_rad(20)});
  add_block("Cliff", {-4, 0, 0}, {4, 0.2f, 4}, {0, 0, deg_to_rad(-60)});
  Walker* up = add_walker({3.0f, 0.01f, 0});
  step(5);
  up->wish = {2, 0, 0};
  step(60);
  EXPECT_GT(up->get_global_position().y, 0.3f);
  EXPECT_TRUE(up->is_on_floor());
  EXPECT_GT(up->get_floor_normal().x, -0.5f);
  // At 20 degrees the normal is about (-0.34, 0.94, 0). A y below 0.99 rules out the flat floor,
  // and an x above -0.5 rules out a much steeper surface.
  EXPECT_LT(up->get_floor_normal().y, 0.99f);

  up->set_global_position({-1.0f, 0.01f, 8.0f});  // teleport; the next slide starts there
  step(2);
  EXPECT_NEAR(up->get_global_position().z, 8.0f, 1e-4f);
  up->set_global_position({-3.0f, 0.01f, 0.0f});
  up->wish = {-2, 0, 0};
  step(60);
  EXPECT_LT(up->get_global_position().y, 0.6f);
  EXPECT_TRUE(up->is_on_wall());
}

TEST_F(CharacterTest, JumpIntoACeilingStopsTheRise) {
  add_floor();
  add_block("Ceiling", {0, 2.5f, 0}, {4, 0.2f, 4});
  Walker* w = add_walker({0, 0.01f, 0});
  step(5);
  w->velocity.y = 6.0f;
  bool hit_ceiling = false;
  for (int i = 0; i < 30 && !hit_ceiling; ++i) {
    step();
    // The flag describes the last slide only, so it is read after each step and the loop ends at
    // the first contact.
    hit_ceiling = w->is_on_ceiling();
  }
  EXPECT_TRUE(hit_ceiling);
  EXPECT_LE(w->velocity.y, 0.0f);
  // The ceiling's underside is at 2.5 - 0.1 = 2.4, and the top of the capsule is 1.8 above the
  // body's origin.
  EXPECT_LT(w->get_global_position().y + 1.8f, 2.41f);
}

TEST_F(CharacterTest, StepsOntoLowLedgesOnlyWithAStepHeight) {
  add_floor();
  add_block("Step", {3, 0.1f, 0}, {2, 0.2f, 4});
  Walker* w = add_walker({0, 0.01f, 0});
  Walker* blocked = add_walker({0, 0.01f, 3});
  add_block("Step2", {3, 0.1f, 3}, {2, 0.2f, 1});
  // The ledge is 0.2 high, within this limit. The other walker keeps its default, and must still
  // be in front of the ledge's face at x = 2.
  w->max_step_height = 0.3f;
  step(5);
  w->wish = blocked->wish = {3, 0, 0};
  step(60);
  EXPECT_GT(w->get_global_position().x, 2.5f);
  EXPECT_NEAR(w->get_global_position().y, 0.2f, 0.02f);
  EXPECT_LT(blocked->get_global_position().x, 2.0f);
}

TEST_F(CharacterTest, RigidBodiesAreObstacles) {
  add_floor();
  auto* ball = add_ball("Ball", {2, 0.33f, 0});
  ball->set_sleeping(true);
  Walker* w = add_walker({0, 0.01f, 0});
  // The ball is put on layer 4, so the walker's mask needs that bit for the ball to be an
  // obstacle.
  w->set_collision_mask(1 | 4);
  ball->set_collision_layer(4);
  step(5);
  w->wish = {3, 0, 0};
  step(30);
  EXPECT_LT(w->get_global_position().x, 2.0f - 0.33f - 0.39f);
}

// Standing still, a body repeats its slide until something near it changes; each way its
// footing goes away shows at the next slide.
class CharacterFootingTest : public CharacterTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(CharacterFootingTest, StandingStillNoticesItsFootingGoingAway) {
  const std::string change = GetParam();
  // The floor lies far below the platform, so a walker that loses its footing is still falling
  // after three steps.
  add_floor(-20.0f);
  StaticBody3D* platform = add_block("Platform", {0, -0.5f, 0}, {2, 1, 2});
  Walker* w = add_walker({0, 0.01f, 0});
  step(30);
  ASSERT_TRUE(w->is_on_floor());
  const float y = w->get_global_position().y;
  if (change == "moved") platform->set_position({5, -0.5f, 0});
  auto* shape = static_cast<CollisionShape3D*>(platform->get_child(0));
  if (change == "shape disabled") shape->set_disabled(true);
  // The box shrinks around its centre at -0.5, so its top drops from 0 to -0.4 and leaves a gap
  // below the walker.
  if (change == "shape resized") static_cast<BoxShape3D*>(shape->get_shape().get())->set_size({2, 0.2f, 2});
  if (change == "layers apart") {
    platform->set_collision_layer(8);
    platform->set_collision_mask(0);
  }
  if (change == "freed") platform->queue_free();
  step(3);
  EXPECT_FALSE(w->is_on_floor()) << change;
  EXPECT_LT(w->get_global_position().y, y) << change;
}

INSTANTIATE_TEST_SUITE_P(Changes, CharacterFootingTest,
                         ::testing::Values("moved", "shape disabled", "shape resized", "layers apart", "freed"));

TEST_F(CharacterTest, StandingStillIsPushedByAMover) {
  add_floor();
  Walker* w = add_walker({0, 0.01f, 0});
  auto* pusher = add<AnimatableBody3D>("Pusher", {-2, 1, 0}, std::make_shared<BoxShape3D>(Vector3(1, 2, 4)));
  step(10);
  for (int i = 0; i < 30; ++i) {
    pusher->set_position(pusher->get_position() + Vector3(0.05f, 0, 0));
    step();
  }
  // The pusher's face reached x = 0 and went on: the body stays clear of it, still on the floor.
  EXPECT_GT(w->get_global_position().x, pusher->get_global_position().x + 0.5f + 0.39f);
  EXPECT_TRUE(w->is_on_floor());
}

}  // namespace
}  // namespace qv::test
