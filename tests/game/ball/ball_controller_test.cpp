// Kicks and assist pushes: impulses, the contact offset cap, feedback by strength, decoys; the
// immediate and physics-synchronised resets and how they supersede each other.
#include <gtest/gtest.h>

#include <vector>

#include "engine/audio/audio_stream_player.h"
#include "engine/render/cpu_particles3d.h"
#include "game/ball/ball_controller.h"
#include "tests/support/gameplay_fixture.h"

namespace qv::test {
namespace {

// Kicks, pushes and resets a ball in a stepped physics scene and compares its velocity, visible
// and audible feedback, and emitted signals. The BallTest fixture gives the ball a flash, a trail
// and two sound players and records each signal in a list. A kick changes the velocity within the
// call, whereas unfreezing after a reset, applying a requested reset and hiding the flash need
// step(), so the place of each step() call is part of what is tested.
struct KickRecord {
  Vector3 direction, impulse, contact;
};

class BallTest : public GameplayFixture {
 protected:
  BallTest() {
    ball = add_ball("Ball", {0, 1, 0});
    flash = ball->create_child<Node3D>("KickFlash");
    // Flash and trail start switched off, so finding them on later can only be the work of a kick
    // or push.
    flash->hide();
    trail = ball->create_child<CPUParticles3D>("KickTrail");
    trail->set_emitting(false);
    auto* audio = ball->create_child<Node>("FeedbackAudio");
    light = audio->create_child<AudioStreamPlayer>("KickContactLightPlayer");
    strong = audio->create_child<AudioStreamPlayer>("KickContactStrongPlayer");
    // The handler also checks that the ball reports itself, then stores the arguments in the order
    // the kicks were made.
    ball->kicked.connect(nullptr, [this](Node3D* b, Vector3 d, Vector3 i, Vector3 c) {
      EXPECT_EQ(b, ball);
      kicks.push_back({d, i, c});
    });
    ball->assist_pushed.connect(nullptr, [this](Node3D* b, Vector3 d, Vector3 i, Vector3 c) {
      EXPECT_EQ(b, ball);
      pushes.push_back({d, i, c});
    });
    ball->reset_applied.connect(nullptr, [this](int n) { applied.push_back(n); });
    step();
  }

  // Reads the time stamp left on the player, not whether sound is running. The stamp stays until
  // it is removed, so a test that expects a fresh sound or silence on a used player has to remove
  // it first.
  static bool played(const AudioStreamPlayer* p) { return p->has_meta("last_feedback_play_time_msec"); }

  BallController* ball = nullptr;
  Node3D* flash = nullptr;
  CPUParticles3D* trail = nullptr;
  AudioStreamPlayer* light = nullptr;
  AudioStreamPlayer* strong = nullptr;
  std::vector<KickRecord> kicks, pushes;
  // Sequence numbers of confirmed resets, in the order they were confirmed.
  std::vector<int> applied;
};

void expect_near(Vector3 a, Vector3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST_F(BallTest, JoinsIdentityGroupsOnceAtReady) {
  EXPECT_TRUE(ball->is_in_group("ball"));
  EXPECT_TRUE(ball->is_in_group("real_ball"));
  EXPECT_FALSE(ball->is_in_group("fake_ball"));
  // Built outside the tree so that real_ball can be set before the node becomes ready, which is
  // when the groups are chosen.
  auto decoy = make<BallController>("Decoy", {3, 1, 0}, std::make_shared<SphereShape3D>(0.33f));
  decoy->real_ball = false;
  // A wrong group given beforehand has to be taken away again when the decoy becomes ready.
  decoy->add_to_group("real_ball");
  auto* d = static_cast<BallController*>(scene->add_child(std::move(decoy)));
  EXPECT_TRUE(d->is_in_group("ball"));
  EXPECT_TRUE(d->is_in_group("fake_ball"));
  EXPECT_FALSE(d->is_in_group("real_ball"));
  d->real_ball = true;  // later changes alter the feedback, not the groups
  step();
  EXPECT_TRUE(d->is_in_group("fake_ball"));
  EXPECT_EQ(ball->get_contact_radius(), 0.33f);
}

TEST_F(BallTest, KickWithoutHorizontalDirectionOrImpulseDoesNothing) {
  ball->kick({0, 1, 0}, 10.0f, 0.0f);
  ball->kick({0, 0, 0}, 10.0f, 0.0f);
  // The direction here is horizontal but only about 0.014 long, too short to count as a direction.
  ball->kick_from_contact({0, 1, 0.3f}, {0.01f, 0, 0.01f}, 10.0f, 0.0f);
  // A good direction is not enough when both the force and the lift are zero.
  ball->kick({1, 0, 0}, 0.0f, 0.0f);
  ball->assist_push_from_contact({0, 1, 0.3f}, {0, -1, 0}, 5.0f);
  EXPECT_TRUE(kicks.empty());
  EXPECT_TRUE(pushes.empty());
  EXPECT_EQ(ball->get_linear_velocity(), Vector3(0.0f));
  EXPECT_FALSE(flash->is_visible());
  EXPECT_FALSE(trail->is_emitting());
  EXPECT_FALSE(played(light) || played(strong));
  // A kick that does nothing must not move the time stamp either.
  EXPECT_EQ(ball->last_kick_time, -999.0);
}

TEST_F(BallTest, KickImpulseAndEventArguments) {
  // Lift alone along a valid direction: impulse straight up, flat direction zero.
  ball->kick({0, 0, -1}, 0.0f, 1.0f);
  ASSERT_EQ(kicks.size(), 1u);
  expect_near(kicks[0].impulse, {0, 1, 0});
  EXPECT_EQ(kicks[0].direction, Vector3(0.0f));
  expect_near(kicks[0].contact, {0, 1, 0});
  expect_near(ball->get_linear_velocity(), {0, 1, 0});

  // The direction is flattened and normalised; the event reports the flat unit direction.
  ball->set_linear_velocity({0, 0, 0});
  // The height 5 is dropped, leaving (3, 0, 4) of length 5, so the unit direction is (0.6, 0,
  // 0.8). Times force 10 this is (6, 0, 8), and the lift puts 2 on the y axis.
  ball->kick({3, 5, 4}, 10.0f, 2.0f);
  ASSERT_EQ(kicks.size(), 2u);
  expect_near(kicks[1].impulse, {6, 2, 8});
  expect_near(kicks[1].direction, {0.6f, 0, 0.8f});
  expect_near(ball->get_linear_velocity(), {6, 2, 8});
  // The stepper counts milliseconds while the ball keeps its kick time in seconds.
  EXPECT_DOUBLE_EQ(ball->last_kick_time, double(stepper.now_msec()) / 1000.0);
}

TEST_F(BallTest, KickUnfreezesAndWakesTheBall) {
  // An immediate reset is the way to get a frozen, sleeping ball, the state from which the kick
  // has to free it.
  ball->reset_to_transform(Transform3D(Vector3(0, 1, 0)));
  ASSERT_TRUE(ball->is_freeze_enabled());
  ball->kick({0, 0, -1}, 6.0f, 0.0f);
  EXPECT_FALSE(ball->is_freeze_enabled());
  EXPECT_FALSE(ball->is_sleeping());
  step();
  // At speed 6 a tick of 1/60 s covers 0.1, so half of that proves movement and leaves room for
  // damping.
  EXPECT_LT(ball->get_global_position().z, -0.05f);
}

TEST_F(BallTest, ContactOffsetIsCappedAtOneAndThreeQuarterRadii) {
  // The spin an off-centre impulse gives grows with the offset: compare against an uncapped one.
  auto spin_for = [&](float distance) {
    // Both velocities are cleared, so the spin read below comes from a single kick and not from
    // the sum of several.
    ball->set_linear_velocity({0, 0, 0});
    ball->set_angular_velocity({0, 0, 0});
    ball->kick_from_contact(ball->get_global_position() + Vector3(0, distance, 0), {0, 0, -1}, 5.0f, 0.0f);
    return glm::length(ball->get_angular_velocity());
  };
  // An offset of 0.3 lies below the cap and gives the spin per unit of offset. Dividing a later
  // spin by it gives the offset that was really used.
  float per_unit = spin_for(0.3f) / 0.3f;
  ASSERT_GT(per_unit, 0.0f);
  // The cap is 1.75 * 0.33 = 0.5775, so an offset of 2.0 is shortened to that, while 0.5 passes
  // unchanged.
  EXPECT_NEAR(spin_for(2.0f) / per_unit, 0.5775f, 1e-3f);
  EXPECT_NEAR(spin_for(0.5f) / per_unit, 0.5f, 1e-3f);
  // The event keeps the caller's point, not the shortened one.
  expect_near(kicks[1].contact, ball->get_global_position() + Vector3(0, 2.0f, 0));
  // A set radius replaces the one used so far: the cap rises to 1.75, and an offset of 1.5 is no
  // longer shortened.
  ball->contact_radius = 1.0f;
  EXPECT_NEAR(spin_for(1.5f) / per_unit, 1.5f, 1e-3f);
}

TEST_F(BallTest, ReverseKickDirectionFlipsKicksButNotPushes) {
  ball->reverse_kick_direction = true;
  ball->kick({0, 0, 1}, 6.0f, 0.0f);
  ASSERT_EQ(kicks.size(), 1u);
  // The event reports the direction after the flip, so listeners see where the ball really goes.
  expect_near(kicks[0].direction, {0, 0, -1});
  EXPECT_LT(ball->get_linear_velocity().z, -5.9f);
  ball->set_linear_velocity({0, 0, 0});
  ball->assist_push_from_contact(ball->get_global_position(), {0, 0, 1}, 3.0f);
  ASSERT_EQ(pushes.size(), 1u);
  expect_near(pushes[0].direction, {0, 0, 1});
  EXPECT_GT(ball->get_linear_velocity().z, 2.9f);
}

// One row of kick force and the feedback expected for it. All values but the choice of sound
// follow from the strength, which runs from 0 to 1.
struct FeedbackCase {
  float force;
  float strength;
  int frames_visible;  // whole frames at 60 Hz the flash stays up
  float scale;
  int particles;
  float lifetime;
  bool strong;
  float pitch;
  float volume_db;
};

class BallFeedbackTest : public BallTest, public ::testing::WithParamInterface<FeedbackCase> {};

TEST_P(BallFeedbackTest, KickFeedbackFollowsImpulseStrength) {
  const FeedbackCase& c = GetParam();
  ball->kick({0, 0, -1}, c.force, 0.0f);
  EXPECT_NEAR(ball->last_kick_feedback_strength, c.strength, 1e-4f);
  EXPECT_TRUE(flash->is_visible());
  EXPECT_NEAR(flash->get_scale().x, c.scale, 1e-4f);
  EXPECT_EQ(trail->get_amount(), c.particles);
  EXPECT_NEAR(trail->lifetime, c.lifetime, 1e-4f);
  EXPECT_TRUE(trail->is_emitting());
  AudioStreamPlayer* picked = c.strong ? strong : light;
  AudioStreamPlayer* other = c.strong ? light : strong;
  EXPECT_TRUE(played(picked)) << "force " << c.force;
  EXPECT_FALSE(played(other)) << "force " << c.force;
  EXPECT_EQ(picked->get_meta("last_feedback_play_time_msec").as_int(), int64_t(stepper.now_msec()));
  EXPECT_NEAR(picked->pitch_scale, c.pitch, 1e-4f);
  EXPECT_NEAR(picked->volume_db, c.volume_db, 1e-4f);
  // The flash must still be up after this many whole frames and gone one frame later. At strength
  // 0 it lasts 0.12 s, or 7.2 frames, so 7 are seen.
  step(c.frames_visible);
  EXPECT_TRUE(flash->is_visible());
  step();
  EXPECT_FALSE(flash->is_visible());
  EXPECT_TRUE(trail->is_emitting()) << "the trail keeps emitting until a reset";
}

// Strength is (force - 5.5) / 10.5, held between 0 and 1. Force 11 gives 5.5 / 10.5 = 0.52381,
// hence scale 0.8 + 0.65 * 0.52381 = 1.14048 and 14 + 20 * 0.52381 = 24.5, which makes 24
// particles. The rows 10.99 and 11 stand on either side of the change to the strong sound, and 30
// shows the upper limit.
INSTANTIATE_TEST_SUITE_P(
    Strengths, BallFeedbackTest,
    ::testing::Values(FeedbackCase{3.0f, 0.0f, 7, 0.8f, 14, 0.22f, false, 0.92f, -1.5f},
                      FeedbackCase{5.5f, 0.0f, 7, 0.8f, 14, 0.22f, false, 0.92f, -1.5f},
                      FeedbackCase{10.99f, 0.52286f, 10, 1.13986f, 24, 0.32457f, false, 1.00366f, 0.33f},
                      FeedbackCase{11.0f, 0.52381f, 10, 1.14048f, 24, 0.32476f, true, 1.00381f, 0.33333f},
                      FeedbackCase{16.0f, 1.0f, 14, 1.45f, 34, 0.42f, true, 1.08f, 2.0f},
                      FeedbackCase{30.0f, 1.0f, 14, 1.45f, 34, 0.42f, true, 1.08f, 2.0f}));

// Push strength stays between 0.12 and 0.35. Force 10 would be 0.428571 for a kick, and 0.55 of
// that is the 0.235714 expected here. Particle counts are rounded: 14 + 20 * 0.235714 = 18.7 gives
// 19.
TEST_F(BallTest, AssistPushFeedbackStaysInItsRangeAndPlaysTheLightSound) {
  struct Case {
    float force;
    float strength;
    int particles;
  } cases[] = {{1.0f, 0.12f, 16}, {10.0f, 0.235714f, 19}, {40.0f, 0.35f, 21}};
  for (const Case& c : cases) {
    // Removed in each round, so the check below proves that this push played the sound and not an
    // earlier one.
    light->remove_meta("last_feedback_play_time_msec");
    // Unusual values that the kick feedback would not produce, so any overwriting of pitch or
    // volume shows.
    light->pitch_scale = 1.23f;
    light->volume_db = -7.0f;
    Vector3 contact = ball->get_global_position() + Vector3(0, 0, 0.33f);
    ball->assist_push_from_contact(contact, {0, 0, -1}, c.force);
    EXPECT_NEAR(ball->last_kick_feedback_strength, c.strength, 1e-3f) << c.force;
    EXPECT_EQ(trail->get_amount(), c.particles) << c.force;
    EXPECT_TRUE(played(light)) << c.force;
    EXPECT_FALSE(played(strong)) << c.force;
    EXPECT_EQ(light->pitch_scale, 1.23f) << "pitch is left as it was";
    EXPECT_EQ(light->volume_db, -7.0f) << "volume is left as it was";
    expect_near(ball->last_assist_push_impulse, {0, 0, -c.force});
    expect_near(ball->last_assist_push_contact_point, contact);
  }
  EXPECT_EQ(pushes.size(), 3u);
  EXPECT_TRUE(kicks.empty());
  // Strength 0.12 keeps the flash up for 0.1344 s: eight frames, hidden on the ninth.
  ball->assist_push_from_contact(ball->get_global_position(), {0, 0, -1}, 1.0f);
  step(8);
  EXPECT_TRUE(flash->is_visible());
  step();
  EXPECT_FALSE(flash->is_visible());
}

TEST_F(BallTest, DecoyMovesAndAnnouncesButShowsNothing) {
  ball->kick({0, 0, -1}, 16.0f, 0.0f);  // earlier feedback of this ball
  ASSERT_TRUE(flash->is_visible());
  // The kick at 16 stamped the strong player; without this the silence checked below could not be
  // seen.
  strong->remove_meta("last_feedback_play_time_msec");
  // The flag is read when the ball is hit, so changing it now silences the next kick although the
  // groups stay as they were.
  ball->real_ball = false;
  ball->kick({1, 0, 0}, 16.0f, 0.0f);
  EXPECT_EQ(kicks.size(), 2u);
  EXPECT_GT(ball->get_linear_velocity().x, 15.0f);
  // The earlier flash still had time to run, so the decoy kick must have hidden it.
  EXPECT_FALSE(flash->is_visible());
  EXPECT_FALSE(trail->is_emitting());
  EXPECT_FALSE(played(light) || played(strong));
  EXPECT_EQ(ball->last_kick_feedback_strength, 0.0f);
  ball->assist_push_from_contact(ball->get_global_position(), {1, 0, 0}, 8.0f);
  EXPECT_EQ(pushes.size(), 1u);
  EXPECT_FALSE(played(light));
}

TEST_F(BallTest, ImmediateResetFreezesUntilTheNextPhysicsTick) {
  ball->kick({1, 0, 0}, 16.0f, 0.0f);
  step(3);
  Transform3D target(Vector3(2, 1.5f, -4));
  ball->reset_to_transform(target);
  EXPECT_TRUE(ball->is_freeze_enabled());
  EXPECT_TRUE(ball->is_sleeping());
  // Compared without a step in between, because an immediate reset places the ball within the
  // call.
  EXPECT_EQ(ball->get_global_position(), target.origin);
  EXPECT_EQ(ball->get_linear_velocity(), Vector3(0.0f));
  EXPECT_FALSE(flash->is_visible());
  EXPECT_FALSE(trail->is_emitting());
  EXPECT_EQ(ball->last_kick_feedback_strength, 0.0f);
  EXPECT_FALSE(ball->is_reset_pending());

  // The unfreeze comes at the start of the next tick, before nodes' physics updates.
  struct Probe : Node {
    BallController* ball = nullptr;
    // Starts as true, so a probe whose update never ran would fail the check too.
    bool frozen_seen = true;
    void _physics_process(double) override { frozen_seen = ball->is_freeze_enabled(); }
  };
  auto* probe = scene->create_child<Probe>("Probe");
  probe->ball = ball;
  step();
  EXPECT_FALSE(probe->frozen_seen);
  EXPECT_FALSE(ball->is_freeze_enabled());
  EXPECT_FALSE(ball->is_sleeping());
  expect_near(ball->get_global_position(), target.origin);
  step(3);
  // Immediate resets are not confirmed through reset_applied, even several ticks later.
  EXPECT_TRUE(applied.empty());
}

TEST_F(BallTest, PhysicsResetIsAppliedInTheStepAndConfirmedOnce) {
  ball->kick({1, 0, 0}, 16.0f, 0.0f);
  step(2);
  Transform3D target(Vector3(-3, 1, 5));
  int n = ball->request_physics_reset_to_transform(target);
  EXPECT_GE(n, 1);
  EXPECT_TRUE(ball->is_reset_pending());
  // A request leaves the ball unfrozen, unlike the immediate reset, but switches its feedback off
  // at once.
  EXPECT_FALSE(ball->is_freeze_enabled());
  EXPECT_FALSE(trail->is_emitting());
  // A kick before the step is wiped out by the placement, though it was announced.
  ball->kick({0, 0, -1}, 16.0f, 0.0f);
  EXPECT_EQ(kicks.size(), 2u);
  step();
  EXPECT_FALSE(ball->is_reset_pending());
  EXPECT_EQ(applied, std::vector<int>{n});
  expect_near(ball->get_global_position(), target.origin);
  expect_near(ball->get_linear_velocity(), {0, 0, 0});
  // Further ticks must not confirm the same request again.
  step(3);
  EXPECT_EQ(applied, std::vector<int>{n});
  EXPECT_EQ(ball->request_physics_reset_to_transform(target), n + 1) << "one counter, never lowered";
}

// The later of two resets wins; both kinds share one sequence counter.
TEST_F(BallTest, LaterResetWins) {
  const Transform3D first(Vector3(4, 1, 0)), second(Vector3(-4, 1, 2));
  struct Row {
    bool first_physics, second_physics;
  } rows[] = {{true, false}, {false, true}, {true, true}, {false, false}};
  for (const Row& r : rows) {
    applied.clear();
    // An immediate reset returns no number, so the comma expression runs it and then yields -1 in
    // its place.
    int a = r.first_physics ? ball->request_physics_reset_to_transform(first) : (ball->reset_to_transform(first), -1);
    int b = r.second_physics ? ball->request_physics_reset_to_transform(second) : (ball->reset_to_transform(second), -1);
    if (!r.second_physics) {
      EXPECT_TRUE(ball->is_freeze_enabled()) << "placed and frozen at once";
      expect_near(ball->get_global_position(), second.origin);
    } else {
      EXPECT_FALSE(ball->is_freeze_enabled()) << "the request woke and unfroze the ball";
    }
    step();
    SCOPED_TRACE(testing::Message() << "first physics " << r.first_physics << ", second physics " << r.second_physics);
    expect_near(ball->get_global_position(), second.origin);
    EXPECT_FALSE(ball->is_freeze_enabled());
    EXPECT_FALSE(ball->is_sleeping());
    // Two more ticks would reveal a superseded reset that was applied late.
    step(2);
    expect_near(ball->get_global_position(), second.origin);
    // When both resets are requests, only the second number is confirmed; the first is dropped
    // without a signal. An immediate second reset also cancels the confirmation of a pending
    // request.
    if (r.second_physics)
      EXPECT_EQ(applied, std::vector<int>{b});
    else
      EXPECT_TRUE(applied.empty());
    (void)a;
  }
}

TEST_F(BallTest, ConfirmationAlreadyDeferredIsStillEmittedWhenAnotherResetFollows) {
  // A volume around the first target sees the placement in the same tick, before the deferred
  // confirmation runs; its listener starts the next reset from there.
  Area3D* zone = add_volume("Zone", {5, 1, 0}, {1, 1, 1}, 4);
  // Lets the volume take part in a tick while the ball is still elsewhere, so that its arrival
  // counts as entering.
  step();
  int first = 0, second = 0;
  zone->body_entered.connect(nullptr, [&](Node*) {
    // Runs inside the tick that placed the ball, and the empty list shows that the confirmation
    // has not gone out yet.
    EXPECT_TRUE(applied.empty());
    second = ball->request_physics_reset_to_transform(Transform3D(Vector3(-5, 1, 0)));
  });
  first = ball->request_physics_reset_to_transform(Transform3D(Vector3(5, 1, 0)));
  step();
  // The first number arrives although a second request was made before it was emitted. The second
  // placement then takes a tick of its own.
  EXPECT_EQ(applied, std::vector<int>{first});
  step();
  EXPECT_EQ(applied, (std::vector<int>{first, second}));
  expect_near(ball->get_global_position(), {-5, 1, 0});
}

}  // namespace
}  // namespace qv::test
