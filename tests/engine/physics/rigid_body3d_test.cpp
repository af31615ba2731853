/*
 * Tests how rigid and animatable bodies move: impulses, forces, damping, sleep, freeze, teleports,
 * contacts, continuous collision and layer masks. Each test places bodies through the fixture,
 * changes them between steps or from a callback, then steps and reads back positions, velocities
 * or recorded signals. A tick lasts 1/60 second, and the expected numbers follow from that. Two
 * small body subclasses act from inside the engine's own callbacks, one on entering the tree and
 * one during integration.
 */
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "engine/core/project_settings.h"
#include "tests/engine/physics/physics_fixture.h"

namespace qv::test {
namespace {

class RigidBodyTest : public PhysicsFixture {};

TEST_F(RigidBodyTest, PositionalImpulseIsAnOffsetFromTheOriginInGlobalAxes) {
  // The shape sits off the origin: the offset still counts from the body's origin.
  auto* ball = add_ball("Ball", {0, 5, 0}, 0.5f);
  // Mass 2 makes the linear change J / m = -2 / 2 = -1. Gravity is off so that nothing else alters
  // the velocity.
  ball->mass = 2.0f;
  ball->gravity_scale = 0.0f;
  step();
  // The velocities are read with no step between, so on a body already in the world an impulse has
  // to show at once.
  ball->apply_impulse({0, 0, -2}, {0, 0.5f, 0});
  EXPECT_NEAR(ball->get_linear_velocity().z, -1.0f, 1e-5f);
  // Solid sphere: I = 0.4 m r^2 = 0.2; w = (r x J) / I = (-1, 0, 0) / 0.2.
  Vector3 w = ball->get_angular_velocity();
  EXPECT_NEAR(w.x, -5.0f, 1e-4f);
  EXPECT_NEAR(w.y, 0.0f, 1e-5f);
  EXPECT_NEAR(w.z, 0.0f, 1e-5f);
  // Three ticks at about 5 rad/s turn the ball by some 0.25 rad, which tips its top to z of about
  // -0.25, and the centre drifts by about -0.05. Both limits leave room for damping.
  step(3);
  Vector3 top = ball->get_global_transform().basis * Vector3(0, 1, 0);
  EXPECT_LT(top.z, -0.05f) << "the top of the ball turns the way it was pushed";
  EXPECT_LT(ball->get_global_position().z, -0.03f);

  auto* other = add_ball("Other", {5, 5, 0}, 0.5f);
  other->gravity_scale = 0.0f;
  step();
  other->apply_impulse({0, 0, -2}, {0, 0, 0});
  EXPECT_EQ(other->get_angular_velocity(), Vector3(0.0f)) << "no offset, no spin";
}

/// A spawned body that sets itself moving in its own _ready, before its first step.
class Launcher : public RigidBody3D {
 public:
  // Must be set before the node enters the tree, because _ready calls it without checking that it
  // holds a function.
  std::function<void(RigidBody3D*)> launch;

 protected:
  void _ready() override { launch(this); }
};

TEST_F(RigidBodyTest, MotionGivenBeforeTheFirstStepTakesEffectAtIt) {
  struct Case {
    const char* name;
    std::function<void(RigidBody3D*)> launch;
    Vector3 linear;
    bool spins;
  };
  // The default mass is 1, so an impulse of -2 gives a velocity of -2. A force acts for the length
  // of one tick: 60 * 1/60 = 1, which is why the last case expects 1 and not 60.
  const Case cases[] = {
      {"central_impulse", [](RigidBody3D* b) { b->apply_central_impulse({0, 0, -2}); }, {0, 0, -2}, false},
      {"impulse_at_an_offset", [](RigidBody3D* b) { b->apply_impulse({0, 0, -2}, {0, 0.5f, 0}); }, {0, 0, -2}, true},
      {"linear_velocity", [](RigidBody3D* b) { b->set_linear_velocity({3, 0, 0}); }, {3, 0, 0}, false},
      {"torque_impulse", [](RigidBody3D* b) { b->apply_torque_impulse({1, 0, 0}); }, {0, 0, 0}, true},
      {"central_force", [](RigidBody3D* b) { b->apply_central_force({60, 0, 0}); }, {1, 0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto body = std::make_unique<Launcher>();
    body->set_name(c.name);
    body->gravity_scale = 0.0f;
    body->launch = c.launch;
    // The shape and the launch function are both in place before add_child, since _ready runs as
    // the body enters the tree and its motion must survive until the first step.
    body->create_child<CollisionShape3D>("Shape")->set_shape(std::make_shared<SphereShape3D>(0.5f));
    auto* ball = static_cast<Launcher*>(scene->add_child(std::move(body)));
    step();
    Vector3 v = ball->get_linear_velocity();
    EXPECT_NEAR(v.x, c.linear.x, 0.02f);
    EXPECT_NEAR(v.z, c.linear.z, 0.02f);
    // Compares two truth values: the case passes when the body spins exactly if the table says so,
    // whatever the axis or speed.
    EXPECT_EQ(glm::length(ball->get_angular_velocity()) > 0.1f, c.spins);
    // Each case starts at the origin, so the previous body has to be gone before the next one
    // appears there.
    ball->free();
  }
}

TEST_F(RigidBodyTest, AnImpulseRightAfterAReparentIsKept) {
  auto* ball = add_ball("Ball", {0, 5, 0});
  ball->gravity_scale = 0.0f;
  auto* holder = scene->create_child<Node3D>("Holder");
  // The body must already be in the world here, so that the reparent moves a live body instead of
  // adding a new one.
  step(2);
  ball->reparent(holder);
  // There is no step between the reparent and the impulse, so moving to a new parent must not
  // throw away motion given before the next tick. One tick at -2 then covers about -0.033, past
  // the limit of -0.02.
  ball->apply_central_impulse({0, 0, -2});
  step();
  EXPECT_NEAR(ball->get_linear_velocity().z, -2.0f, 0.02f);
  EXPECT_LT(ball->get_global_position().z, -0.02f);
}

TEST_F(RigidBodyTest, ProjectDampingKeysReachEveryBody) {
  std::string error;
  auto project = ProjectSettings::parse(
      R"({"physics": {"gravity": 0, "default_linear_damp": 0, "default_angular_damp": 0}})", "project.json", error);
  ASSERT_NE(project, nullptr) << error;
  // The settings are handed over when the tree is built, so this test runs its own stepper and
  // leaves the fixture's tree alone.
  HeadlessStepper undamped({.project = project});
  auto* ball = undamped.tree().get_root()->create_child<RigidBody3D>("Ball");
  ball->create_child<CollisionShape3D>("Shape")->set_shape(std::make_shared<SphereShape3D>(0.5f));
  ball->set_linear_velocity({2, 0, 0});
  undamped.step_frames(30);
  // Thirty ticks with even slight damping would wear the speed down, so the comparison allows
  // float rounding and no more.
  EXPECT_FLOAT_EQ(ball->get_linear_velocity().x, 2.0f) << "no damping at all";
}

class Placer : public RigidBody3D {
 public:
  // A one-shot request: the next integration applies it and clears it, so placed_frame names the
  // single tick in which the body was moved.
  std::optional<Vector3> target;
  int64_t placed_frame = -1;
  int integrations = 0;

 protected:
  void _integrate_forces(PhysicsDirectBodyState3D& state) override {
    // Counted before the early return, so the number is that of callback runs and not of
    // placements.
    ++integrations;
    if (!target) return;
    state.set_transform(Transform3D(*target));
    // Clearing both velocities keeps the body from leaving the new place with the speed it had at
    // the old one.
    state.set_linear_velocity({});
    state.set_angular_velocity({});
    target.reset();
    placed_frame = get_tree()->get_physics_frames();
  }
};

TEST_F(RigidBodyTest, PlacementInIntegrationIsSeenByThatStepsTriggerUpdate) {
  add_floor();
  Area3D* goal = add_box_area("Goal", {10, 1.5f, 0}, {2, 2, 2});
  auto* ball = add<Placer>("Ball", {0, 0.33f, 0}, std::make_shared<SphereShape3D>(0.33f));
  AreaLog log;
  log.attach(goal, world());
  // Lets the ball spend two ticks outside the goal, which spans x from 9 to 11, so the entry can
  // come only from the placement.
  step(2);
  ball->target = Vector3(10, 1.5f, 0);
  step();
  // A hard assertion, because the next line indexes the first frame and needs it to exist.
  ASSERT_EQ(log.events, std::vector<std::string>{"+Ball"});
  EXPECT_EQ(log.frames[0], ball->placed_frame);
  EXPECT_NEAR(ball->get_global_position().x, 10.0f, 1e-4f);
}

TEST_F(RigidBodyTest, IntegrationRunsOnlyForAwakeUnfrozenBodies) {
  auto* ball = add<Placer>("Ball", {0, 5, 0}, std::make_shared<SphereShape3D>(0.33f));
  step(2);
  EXPECT_EQ(ball->integrations, 2);
  // The ball is in free fall with nothing to touch, so the counter stands still here because of
  // the sleep call and below because of the freeze, not because the ball came to rest.
  ball->set_sleeping(true);
  step(2);
  EXPECT_EQ(ball->integrations, 2);
  ball->set_sleeping(false);
  ball->set_freeze_enabled(true);
  step(2);
  EXPECT_EQ(ball->integrations, 2);
  ball->set_freeze_enabled(false);
  step();
  EXPECT_EQ(ball->integrations, 3);
}

TEST_F(RigidBodyTest, RestingBodyFallsAsleepWithOneEventAndWakesOnImpulse) {
  add_floor();
  // Starts 0.01 above its resting height of 0.33, so it settles almost at once.
  auto* ball = add_ball("Ball", {0, 0.34f, 0});
  std::vector<bool> changes;
  ball->sleeping_state_changed.connect(nullptr, [&] { changes.push_back(ball->is_sleeping()); });
  // Stops at the first sleep, with 300 ticks (5 seconds) as a limit so that a body which never
  // sleeps fails the test instead of hanging it.
  for (int i = 0; i < 300 && !ball->is_sleeping(); ++i) step();
  EXPECT_TRUE(ball->is_sleeping());
  EXPECT_EQ(changes, std::vector<bool>{true});
  ball->apply_central_impulse({1, 0, 0});
  // The body counts as awake as soon as the impulse is applied. The list of changes is compared
  // after one more step, by which time the wake event must have been sent once.
  EXPECT_FALSE(ball->is_sleeping());
  step();
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST_F(RigidBodyTest, FreezeHoldsTheBodyAndUnfreezeLetsItFall) {
  auto* ball = add_ball("Ball", {0, 5, 0});
  ball->set_freeze_enabled(true);
  step(30);
  // Compared exactly: a frozen body must not drift at all under gravity.
  EXPECT_EQ(ball->get_global_position(), Vector3(0, 5, 0));
  ball->set_freeze_enabled(false);
  step(30);
  EXPECT_LT(ball->get_global_position().y, 4.0f);
}

TEST_F(RigidBodyTest, SettingTheTransformTeleports) {
  add_floor();
  auto* ball = add_ball("Ball", {0, 2, 0});
  step(10);
  ball->set_global_position({5, 0.33f, 5});
  // Ten ticks of falling have left a downward speed that a teleport need not clear, so it is set
  // to zero to keep the ball at its new height.
  ball->set_linear_velocity({});
  step();
  Vector3 p = ball->get_global_position();
  EXPECT_NEAR(p.x, 5.0f, 1e-3f);
  EXPECT_NEAR(p.z, 5.0f, 1e-3f);
  EXPECT_NEAR(p.y, 0.33f, 0.02f);
}

TEST_F(RigidBodyTest, GravityScaleAndCustomIntegratorControlGravity) {
  auto* normal = add_ball("Normal", {0, 10, 0});
  auto* light = add_ball("Light", {3, 10, 0});
  light->gravity_scale = 0.5f;
  auto* custom = add_ball("Custom", {6, 10, 0});
  custom->custom_integrator = true;
  step(30);
  float fall_normal = 10.0f - normal->get_global_position().y;
  float fall_light = 10.0f - light->get_global_position().y;
  EXPECT_GT(fall_normal, 1.0f);
  // Distance fallen from rest grows in proportion to gravity, so half the scale gives half the
  // fall. The tolerance leaves room for damping.
  EXPECT_NEAR(fall_light / fall_normal, 0.5f, 0.02f);
  // With a custom integrator and no integration code, no gravity is applied and the height stays
  // exactly as placed.
  EXPECT_EQ(custom->get_global_position().y, 10.0f);
}

TEST_F(RigidBodyTest, ContactMonitorReportsTouchingBodies) {
  StaticBody3D* floor = add_floor();
  auto* ball = add_ball("Ball", {0, 1, 0});
  ball->contact_monitor = true;
  // Room for contacts is set along with the monitor flag before the first step, so the landing
  // itself is recorded.
  ball->max_contacts_reported = 2;
  std::vector<Node*> entered;
  ball->body_entered.connect(nullptr, [&](Node* n) { entered.push_back(n); });
  step(60);
  // The ball keeps touching the floor after landing, yet the list holds one entry: the signal
  // marks the start of a contact, not each tick of it.
  EXPECT_EQ(entered, std::vector<Node*>{floor});
  EXPECT_EQ(ball->get_colliding_bodies(), std::vector<Node*>{floor});
  int exits = 0;
  // Connected after the landing, so it counts only what the teleport causes.
  ball->body_exited.connect(nullptr, [&](Node*) { ++exits; });
  ball->set_global_position({0, 5, 0});
  step();
  EXPECT_EQ(exits, 1);
  EXPECT_TRUE(ball->get_colliding_bodies().empty());
}

TEST_F(RigidBodyTest, ContinuousCollisionStopsAFastBallAtAThinWall) {
  // The wall fills x from 4.975 to 5.025. A ball moving 2 per tick stands at 4 and then at 6, so
  // neither position touches it and only a sweep between them can find it.
  add<StaticBody3D>("Wall", {5, 1, 0}, std::make_shared<BoxShape3D>(Vector3(0.05f, 4, 4)));
  auto* fast = add_ball("Fast", {0, 1, 0}, 0.1f);
  auto* tunnel = add_ball("Tunnel", {0, 1, 1}, 0.1f);
  for (RigidBody3D* b : {fast, tunnel}) {
    b->gravity_scale = 0.0f;
    b->set_linear_velocity({120, 0, 0});  // two metres per tick
  }
  fast->continuous_cd = true;
  step(10);
  EXPECT_LT(fast->get_global_position().x, 5.0f);
  EXPECT_GT(tunnel->get_global_position().x, 5.0f) << "without it the ball passes (the wall is thinner than a tick's travel)";
}

TEST_F(RigidBodyTest, BouncesAddUpAndMaterialWinsOverDirectSettings) {
  add_floor();
  auto* plain = add_ball("Plain", {0, 2, 0});
  auto* bouncy = add_ball("Bouncy", {3, 2, 0});
  bouncy->bounce = 0.0f;
  // The material's 0.8 is set against a direct bounce of 0, so a high rebound proves which one
  // counts.
  bouncy->physics_material = std::make_shared<PhysicsMaterial>();
  bouncy->physics_material->bounce = 0.8f;
  float plain_peak = 0.0f, bouncy_peak = 0.0f;
  bool plain_landed = false, bouncy_landed = false;
  for (int i = 0; i < 90; ++i) {
    step();
    float py = plain->get_global_position().y, by = bouncy->get_global_position().y;
    plain_landed = plain_landed || py < 0.4f;
    bouncy_landed = bouncy_landed || by < 0.4f;
    // The peak is tracked from the landing onward; otherwise the drop height of 2 would count as a
    // bounce.
    if (plain_landed) plain_peak = std::max(plain_peak, py);
    if (bouncy_landed) bouncy_peak = std::max(bouncy_peak, by);
  }
  EXPECT_LT(plain_peak, 0.45f);
  // The centre falls 1.67 before touching. A bounce of 0.8 keeps 0.8 * 0.8 = 0.64 of that height,
  // about 1.07, so the peak lies near 1.4.
  EXPECT_GT(bouncy_peak, 1.0f);
}

// A kinematic mover carries its moves between steps as velocity; a teleporting one does not.
TEST_F(RigidBodyTest, AnimatableBodyPushesOnlyWhenSyncedToPhysics) {
  add_floor();
  auto* pusher = add<AnimatableBody3D>("Pusher", {-1, 0.5f, 0}, std::make_shared<BoxShape3D>(Vector3(0.5f, 1, 2)));
  auto* jumper = add<AnimatableBody3D>("Jumper", {-1, 0.5f, 5}, std::make_shared<BoxShape3D>(Vector3(0.5f, 1, 2)));
  jumper->sync_to_physics = false;
  auto* pushed = add_ball("Pushed", {0, 0.33f, 0});
  auto* left = add_ball("Left", {0, 0.33f, 5});
  step(10);
  for (int i = 0; i < 12; ++i) {
    // A move of 0.05 per tick amounts to 3 units per second. The pusher's face starts 0.42 from
    // the ball's surface, so it arrives in the ninth of the twelve moves.
    pusher->translate({0.05f, 0, 0});
    jumper->translate({0.05f, 0, 0});
    step();
  }
  EXPECT_GT(pushed->get_linear_velocity().x, 1.0f);
  EXPECT_GT(pushed->get_global_position().x, 0.2f);
  EXPECT_LT(left->get_linear_velocity().x, pushed->get_linear_velocity().x * 0.5f);
}

// Two bodies collide when either one's mask has the other's layer.
struct LayerCase {
  uint32_t ball_layer, ball_mask, floor_layer, floor_mask;
  bool collide;
};

// GoogleTest uses this to print the parameter; without it a failure would show raw bytes.
std::ostream& operator<<(std::ostream& os, const LayerCase& c) {
  return os << "ball " << c.ball_layer << "/" << c.ball_mask << " floor " << c.floor_layer << "/" << c.floor_mask;
}

// The fixture is already a Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in Test a second time.
class LayerMaskTest : public PhysicsFixture, public ::testing::WithParamInterface<LayerCase> {};

TEST_P(LayerMaskTest, EitherMaskDecides) {
  const LayerCase& c = GetParam();
  StaticBody3D* floor = add_floor();
  floor->set_collision_layer(c.floor_layer);
  floor->set_collision_mask(c.floor_mask);
  auto* ball = add_ball("Ball", {0, 1, 0});
  ball->set_collision_layer(c.ball_layer);
  ball->set_collision_mask(c.ball_mask);
  step(60);
  // A ball held by the floor rests at 0.33 after a second, and one that passed through is far
  // below 0, so 0.2 separates the two outcomes.
  EXPECT_EQ(ball->get_global_position().y > 0.2f, c.collide)
      << c.ball_layer << "/" << c.ball_mask << " vs " << c.floor_layer << "/" << c.floor_mask;
}

// In {4, 2, 1, 2} neither side matches: 2 & 1 and 2 & 4 are both 0, so the ball falls through. In
// {0, 1, 1, 0} the ball has no layer but still lands, because its own mask holds the floor's
// layer.
INSTANTIATE_TEST_SUITE_P(Table, LayerMaskTest,
                         ::testing::Values(LayerCase{4, 1, 1, 0, true}, LayerCase{4, 0, 1, 4, true},
                                           LayerCase{4, 1, 1, 6, true}, LayerCase{4, 0, 1, 0, false},
                                           LayerCase{4, 2, 1, 2, false}, LayerCase{0, 1, 1, 0, true},
                                           LayerCase{0, 0, 1, 6, false}));

TEST_F(RigidBodyTest, LayerChangeAtRunTimeTakesEffect) {
  StaticBody3D* floor = add_floor();
  // With the floor's mask empty, the ball's mask is the sole reason they collide, so clearing it
  // later must let the ball through.
  floor->set_collision_mask(0);
  auto* ball = add_ball("Ball", {0, 0.34f, 0});
  ball->set_collision_mask(1);
  step(20);
  EXPECT_GT(ball->get_global_position().y, 0.2f);
  // Takes a layer number counted from 1, not a bit value: number 1 is the lowest bit, the one set
  // above.
  ball->set_collision_mask_value(1, false);
  EXPECT_FALSE(ball->get_collision_mask_value(1));
  step(30);
  EXPECT_LT(ball->get_global_position().y, 0.0f);
}

}  // namespace
}  // namespace qv::test
