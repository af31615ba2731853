// The bomb ball rule on a small level: the teammate pass and its passer sequence, the fuse and its
// pips, the safe bin's refusal and acceptance, the failures, and a reset cutting a pass short.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/mesh_instance3d.h"
#include "game/levels/rules/level_23_bomb_ball_rule.h"
#include "tests/game/levels/rules/rule_frame_fixture.h"

namespace qv {
namespace {

// Must match the length of a fixture step, because all waits given in seconds are turned into
// frames with it.
constexpr int kFramesPerSecond = 60;

/// Passers 6 m left, right and behind the receiving zone at the origin; the goal, the bin and
/// the far-miss boundary lie off every pass line. The ball is weightless, so a pass flies straight.
class Level23RuleTest : public test::RuleFixture {
 protected:
  // Builds only the scene. The rule is added by start(), so a test can set its fields first.
  void SetUp() override {
    goal_target = gameplay->create_child<Node3D>("GoalTarget");
    danger = add_result_area("DangerGoalExplosionArea", {0, 0.5f, -20}, ObjectBasedGoal::FAILURE, goal_target);
    goal_flash = visual("GoalExplosionFlash", goal_target);

    auto* puzzle = gameplay->create_child<Node3D>("BombDisposalPuzzle");
    auto* bin_setup = puzzle->create_child<Node3D>("SafeBinSetup");
    safe_bin = bin_setup->create_child<Node3D>("SafeBombBin");
    bin_area = add_result_area("SafeBombBinGoalArea", {-20, 0.5f, 0}, ObjectBasedGoal::SUCCESS, safe_bin);
    reject_flash = visual("SafeBombBinRejectFlash", safe_bin);
    complete_pulse = visual("SafeBombBinCompletePulse", safe_bin);
    auto* boundary = puzzle->create_child<Node3D>("Boundary");
    far_miss = add_volume("FarMissResetArea", {20, 0.5f, 20}, {2, 2, 2}, 4, boundary);

    auto* setup = gameplay->create_child<Node3D>("BombTeammateSetup");
    zone = add_volume("BombReceivingZone", {0, 0.5f, 0}, {2, 2, 2}, 4, setup);
    const char* sides[] = {"Left", "Right", "Back"};
    // Left, right, back: the same order gives the passer index, so entry i of warning_flashes and
    // route_guides belongs to passer i.
    const Vector3 spots[] = {{-6, 0.5f, 0}, {6, 0.5f, 0}, {0, 0.5f, 6}};
    for (int i = 0; i < 3; ++i) {
      // The passer stands a little behind its spawn as seen from the zone: for the left one x is
      // -7.2 against -6.
      setup->create_child<Node3D>(std::string("BombPasser") + sides[i])->set_position(spots[i] * 1.2f);
      setup->create_child<Node3D>(std::string("BombPassSpawn") + sides[i])->set_position(spots[i]);
      warning_flashes.push_back(visual(std::string("PassWarningFlash") + sides[i], setup));
      route_guides.push_back(visual(std::string("PassRouteGuide") + sides[i], setup));
    }
    timer_visual = visual("BombTimerVisual", setup);
    auto* pips_root = timer_visual->create_child<Node3D>("BombCountdownPips");
    // The pips hang below the timer display but are switched one by one, which is why tests check
    // both.
    for (int i = 0; i < 10; ++i) pips.push_back(visual("Pip" + std::to_string(i), pips_root));

    // Children of the ball, so these three travel with it wherever a test puts it.
    bomb_visual = visual("BombBallVisual", ball);
    spark = visual("FuseWarningSpark", ball);
    timeout_flash = visual("BombTimeoutExplosionFlash", ball);
  }

  // Starts hidden, so a visible one proves that the rule showed it.
  Node3D* visual(const std::string& name, Node* parent) {
    auto* mesh = parent->create_child<MeshInstance3D>(name);
    mesh->hide();
    return mesh;
  }
  // Pass a rule whose fields are already set, or nothing for one with defaults. It begins an
  // attempt by a reset, and that first attempt has passer index 0 and pass id 0, so adding the
  // rule uses up no pass.
  Level23Rule* start(Level23Rule* made = nullptr) {
    rule = made ? made : add_rule<Level23Rule>();
    root->commit_reset();
    step();  // the pass warning begins at the end of the reset's frame
    return rule;
  }
  // Rounds to the nearest frame. A product such as 0.3 * 60 may come out just under 18, and plain
  // truncation would then lose a frame.
  void step_seconds(double seconds) { step(int(seconds * kFramesPerSecond + 0.5)); }
  /// Waits out the warning: the pass is in the air.
  void launch() {
    // The warning lasts 0.45 s or 27 frames and this waits 30, so the pass has been under way for
    // a few frames on return. Call it right after start(): a failed ASSERT leaves only this
    // helper, not the test.
    ASSERT_EQ(rule->get_level23_state(), "PASS_WARNING");
    step_seconds(0.5);
    ASSERT_EQ(rule->get_level23_state(), "PASS_IN_FLIGHT");
  }
  // Two steps let the volume at the new place report the ball and the rule react.
  void place_ball(Vector3 p) {
    ball->set_global_position(p);
    step(2);
  }
  // Counts without regard to which pips are lit; tests that care about the order look at single
  // pips as well.
  int lit_pips() const {
    int lit = 0;
    for (Node3D* pip : pips) lit += pip->is_visible() ? 1 : 0;
    return lit;
  }

  Level23Rule* rule = nullptr;
  Node3D* goal_target = nullptr;
  Node3D* safe_bin = nullptr;
  ObjectBasedGoal* danger = nullptr;
  ObjectBasedGoal* bin_area = nullptr;
  Area3D* far_miss = nullptr;
  Area3D* zone = nullptr;
  // The first two are indexed by passer, the last by second of the fuse.
  std::vector<Node3D*> warning_flashes, route_guides, pips;
  Node3D *timer_visual = nullptr, *bomb_visual = nullptr, *spark = nullptr;
  Node3D *timeout_flash = nullptr, *goal_flash = nullptr, *reject_flash = nullptr, *complete_pulse = nullptr;
};

TEST_F(Level23RuleTest, CompleteSceneReportsNothing) {
  // Created before the rule, so it also catches what the rule reports on joining the tree.
  LogCapture log;
  start();
  // The message is evaluated only when the check fails, and then the list has a first entry to
  // read.
  EXPECT_TRUE(log.errors().empty()) << log.errors().front();
}

TEST_F(Level23RuleTest, WarningParksTheBombAtThePasserThenThePassReachesTheZoneAndLightsTheFuse) {
  start();
  EXPECT_EQ(rule->get_active_passer_index(), 0);
  EXPECT_EQ(rule->get_current_pass_id(), 0);
  // Frozen, the parked bomb stays at the marker until the launch.
  EXPECT_TRUE(ball->is_freeze_enabled());
  EXPECT_LT(glm::distance(ball->get_global_position(), Vector3(-6, 0.5f, 0)), 1e-3f);
  EXPECT_TRUE(warning_flashes[0]->is_visible());
  EXPECT_TRUE(route_guides[0]->is_visible());
  EXPECT_FALSE(warning_flashes[1]->is_visible() || route_guides[2]->is_visible());
  // The zone listens only during the flight: closed while the bomb is parked and closed again once
  // the fuse burns.
  EXPECT_FALSE(zone->is_monitoring());
  EXPECT_TRUE(bomb_visual->is_visible());

  // 24 frames, still below the 27 of the warning; the 6 that follow pass it.
  step_seconds(0.4);
  EXPECT_EQ(rule->get_level23_state(), "PASS_WARNING") << "the warning lasts 0.45 s";
  step_seconds(0.1);
  EXPECT_EQ(rule->get_level23_state(), "PASS_IN_FLIGHT");
  EXPECT_FALSE(warning_flashes[0]->is_visible());
  EXPECT_TRUE(route_guides[0]->is_visible()) << "the route stays while the pass flies";
  EXPECT_TRUE(zone->is_monitoring());
  // The push follows the launch a little later, so the speed is read only after two more steps.
  step(2);
  EXPECT_GT(ball->get_linear_velocity().x, 7.0f) << "the pass flies from the left marker toward the zone";
  EXPECT_NEAR(ball->get_linear_velocity().y, 0.65f, 0.05f);

  // At more than 7 m/s the 6 m to the centre of the zone take under 0.86 s, so one second is
  // enough.
  step_seconds(1.0);
  EXPECT_EQ(rule->get_level23_state(), "BOMB_IN_PLAY");
  EXPECT_EQ(rule->get_timer_started_from(), "BombReceivingZone");
  EXPECT_EQ(rule->get_receiving_zone_entry_count(), 1);
  EXPECT_TRUE(rule->is_bomb_timer_active());
  EXPECT_FALSE(route_guides[0]->is_visible());
  EXPECT_TRUE(timer_visual->is_visible());
  EXPECT_FALSE(zone->is_monitoring());
}

TEST_F(Level23RuleTest, EachAttemptTakesTheNextPasserAndTheSequenceGoesOnAcrossResets) {
  start();
  // One entry from start() and three from the resets make four attempts. Pass ids count from 0 and
  // end at 3, while the cursor already points to the next pass and stands at 4.
  std::vector<int> passers = {rule->get_active_passer_index()};
  for (int retry = 0; retry < 3; ++retry) {
    root->commit_reset();
    // The warning, and with it the choice of passer, comes only at the end of the frame of the
    // reset.
    step();
    passers.push_back(rule->get_active_passer_index());
  }
  EXPECT_EQ(passers, (std::vector<int>{0, 2, 1, 0}));
  EXPECT_EQ(rule->get_current_pass_id(), 3);
  EXPECT_EQ(rule->get_pass_sequence_cursor(), 4);
}

TEST_F(Level23RuleTest, KickDuringTheWarningMeansNothingAndKickInFlightLightsTheFuse) {
  start();
  // The rule must ignore this kick altogether: neither the fuse nor the state may change, and the
  // later launch starts from the marker again.
  ball->kick({1, 0, 0}, 3.0f, 0.0f);
  EXPECT_EQ(rule->get_level23_state(), "PASS_WARNING");
  EXPECT_FALSE(rule->is_bomb_timer_active());
  launch();
  EXPECT_LT(glm::distance(ball->get_global_position(), Vector3(-6, 0.5f, 0)), 0.6f) << "the launch puts the ball back";
  ball->kick({0, 0, -1}, 3.0f, 0.0f);
  // Read straight after the kick: the fuse is lit within the call, without waiting for a step.
  EXPECT_EQ(rule->get_level23_state(), "BOMB_IN_PLAY");
  EXPECT_EQ(rule->get_timer_started_from(), "PlayerKick");
  EXPECT_EQ(rule->get_player_kick_started_timer_count(), 1);
  step_seconds(1.2);
  EXPECT_EQ(rule->get_receiving_zone_entry_count(), 0) << "the zone no longer listens";
}

// The number of lit pips is the time left rounded up to whole seconds. One frame in, 9.98 s give
// 10 pips; a second later 8.98 s give 9; after another 8.5 s 0.48 s are left and one pip still
// burns.
TEST_F(Level23RuleTest, FusePipsGoOutOnePerSecondAndTheTimeOutFails) {
  start();
  launch();
  ball->kick({0, 0, 1}, 0.5f, 0.0f);
  step();
  EXPECT_EQ(lit_pips(), 10);
  step_seconds(1.0);
  EXPECT_EQ(lit_pips(), 9) << "9 s left";
  EXPECT_TRUE(pips[8]->is_visible());
  EXPECT_FALSE(pips[9]->is_visible()) << "the last pips go out first";
  step_seconds(8.5);
  EXPECT_EQ(lit_pips(), 1);
  EXPECT_TRUE(root->outcomes.empty());
  // Brings the total to about 10.1 s, just past the end of the fuse.
  step_seconds(0.6);
  EXPECT_EQ(root->outcomes, std::vector<std::string>{"failed:GoalTarget"});
  EXPECT_TRUE(rule->has_timer_expired_failed());
  EXPECT_EQ(rule->get_timer_expired_count(), 1);
  EXPECT_EQ(lit_pips(), 0);
  EXPECT_TRUE(timer_visual->is_visible()) << "the fuse display stays after a time-out";
  EXPECT_TRUE(timeout_flash->is_visible());
  // The bin is checked one step after the failure, when its switch-off has taken effect.
  step();
  EXPECT_FALSE(bin_area->is_monitoring());
}

TEST_F(Level23RuleTest, SafeBinRefusesAnUnlitBombAndAcceptsABurningOne) {
  start();
  launch();
  // Placed there in mid-flight, before anything has lit the fuse.
  place_ball({-20, 0.5f, 0});
  EXPECT_EQ(rule->get_safe_bin_reject_count(), 1);
  EXPECT_TRUE(reject_flash->is_visible());
  EXPECT_EQ(rule->get_level23_state(), "PASS_IN_FLIGHT") << "a refusal neither fails nor lights the fuse";
  step(3);
  EXPECT_EQ(rule->get_safe_bin_reject_count(), 1) << "a ball still inside the re-armed bin is not reported again";

  // Takes the ball out of the bin, so that putting it back counts as a new entry, this time with a
  // burning fuse.
  place_ball({-20, 0.5f, 8});
  ball->kick({1, 0, 0}, 0.5f, 0.0f);
  ASSERT_EQ(rule->get_level23_state(), "BOMB_IN_PLAY");
  place_ball({-20, 0.5f, 0});
  EXPECT_EQ(root->outcomes, std::vector<std::string>{"completed:SafeBombBin"});
  EXPECT_TRUE(rule->has_safe_bin_completed());
  EXPECT_TRUE(complete_pulse->is_visible());
  // Success stops the fuse, so it cannot run out and fail an attempt that is already won.
  EXPECT_FALSE(rule->is_bomb_timer_active());
  EXPECT_EQ(lit_pips(), 0);
}

struct FailureCase {
  const char* name;
  Vector3 where;
  // Lights the fuse by a kick before the ball is placed; the expected failure does not depend on
  // it.
  bool light_first;
  bool goal_explosion;  ///< Otherwise the far miss's time-out failure.
};

// Adds the parameter for these cases only and keeps the scene and helpers of the base.
class Level23FailureTest : public Level23RuleTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(Level23FailureTest, BombInTheGoalOrPastTheBoundaryFailsWithTheGoalTarget) {
  start();
  launch();
  if (GetParam().light_first) ball->kick({0, 0, 1}, 0.5f, 0.0f);
  place_ball(GetParam().where);
  EXPECT_EQ(root->outcomes, std::vector<std::string>{"failed:GoalTarget"});
  EXPECT_EQ(rule->has_goal_explosion_failed(), GetParam().goal_explosion);
  // A far miss raises the same flag as a burnt-out fuse, even where the fuse was never lit; its
  // own counter tells the two apart.
  EXPECT_EQ(rule->has_timer_expired_failed(), !GetParam().goal_explosion);
  EXPECT_EQ(rule->get_far_miss_fail_count(), GetParam().goal_explosion ? 0 : 1);
  EXPECT_EQ(goal_flash->is_visible(), GetParam().goal_explosion);
  EXPECT_EQ(timeout_flash->is_visible(), !GetParam().goal_explosion);
  EXPECT_EQ(timer_visual->is_visible(), !GetParam().goal_explosion) << "a far miss leaves the fuse display up";
}

// Both places are tried with and without a lit fuse. The last column follows from the place alone:
// the goal explodes, the boundary does not.
INSTANTIATE_TEST_SUITE_P(Failures, Level23FailureTest,
                         ::testing::Values(FailureCase{"PassIntoTheGoal", {0, 0.5f, -20}, false, true},
                                           FailureCase{"BurningBombIntoTheGoal", {0, 0.5f, -20}, true, true},
                                           FailureCase{"FarMissBeforeTheFuse", {20, 0.5f, 20}, false, false},
                                           FailureCase{"FarMissWithTheFuse", {20, 0.5f, 20}, true, false}),
                         [](const ::testing::TestParamInfo<FailureCase>& row) { return std::string(row.param.name); });

TEST_F(Level23RuleTest, ResetDuringTheWarningOrTheFlightDropsThePendingStep) {
  start();
  step_seconds(0.2);
  root->commit_reset();  // the old warning's timer is still pending
  step();
  EXPECT_EQ(rule->get_active_passer_index(), 2) << "the new attempt's warning";
  // 0.2 + 0.3 s exceed the 0.45 s of the first warning, so its launch would have come by now,
  // while the new warning has run for only 0.3 s.
  step_seconds(0.3);
  EXPECT_EQ(rule->get_level23_state(), "PASS_WARNING") << "the old timer's launch was dropped";
  // The new warning reaches 0.5 s and launches at its own time.
  step_seconds(0.2);
  EXPECT_EQ(rule->get_level23_state(), "PASS_IN_FLIGHT");

  // A reset starting between the launch and its impulse: the ball is never pushed.
  root->commit_reset();
  // Steps one frame at a time to stop on the very frame of the launch. The launch() helper would
  // run a few frames past it, and the push would already have happened. The limit of 60 keeps a
  // missing launch from looping forever.
  for (int frames = 0; frames < 60 && rule->get_level23_state() != "PASS_IN_FLIGHT"; ++frames) step();
  ASSERT_EQ(rule->get_level23_state(), "PASS_IN_FLIGHT");
  // Stands in for a reset that has begun: the push still waiting must see that play has stopped.
  root->playing = false;
  step(5);
  EXPECT_LT(glm::length(ball->get_linear_velocity()), 1e-3f);
}

TEST_F(Level23RuleTest, ResetWhileTheFuseBurnsStopsItAndHidesTheDisplay) {
  start();
  launch();
  ball->kick({0, 0, 1}, 0.5f, 0.0f);
  step();
  ASSERT_TRUE(timer_visual->is_visible());
  root->commit_reset();
  // These values are read before the next step, so the reset itself clears them.
  EXPECT_FALSE(rule->is_bomb_timer_active());
  EXPECT_FALSE(timer_visual->is_visible());
  EXPECT_EQ(lit_pips(), 0);
  EXPECT_DOUBLE_EQ(rule->get_time_remaining(), 10.0);
  step();
  EXPECT_EQ(rule->get_level23_state(), "PASS_WARNING") << "the next pass begins";
}

TEST_F(Level23RuleTest, SparkBlinksFasterAsTheFuseBurnsDownAndFreezesAfterAnOutcome) {
  auto* made = gameplay->create_child<Level23Rule>("Rule");
  made->pass_warning_seconds = 2.0;  // time to watch the slow blink before the pass
  start(made);
  // Returns the frames until the spark next changes, or -1 if it does not within 59 frames.
  auto frames_to_toggle = [&] {
    const bool before = spark->is_visible();
    for (int frames = 1; frames < 60; ++frames) {
      step();
      if (spark->is_visible() != before) return frames;
    }
    return -1;
  };
  // The first call may start in the middle of a phase, so its result is dropped. It only lines the
  // next call up with a change, and that one measures a whole phase.
  frames_to_toggle();
  EXPECT_NEAR(frames_to_toggle(), 0.42 * kFramesPerSecond, 1.5) << "slow before the fuse";
  for (int frames = 0; frames < 120 && rule->get_level23_state() != "PASS_IN_FLIGHT"; ++frames) step();
  ball->kick({0, 0, 1}, 0.5f, 0.0f);
  // Half of the 10 s fuse. The expected 0.275 s is the midpoint between 0.42 s at the start and
  // 0.13 s at the end, or 16.5 frames.
  step_seconds(5.0);
  frames_to_toggle();
  EXPECT_NEAR(frames_to_toggle(), 0.275 * kFramesPerSecond, 1.5) << "at half fuse";
  step_seconds(4.0);
  frames_to_toggle();
  // 0.13 s are 7.8 frames; the limit of 9 allows for the fuse not being quite burnt down yet.
  EXPECT_LE(frames_to_toggle(), 9) << "close to 0.13 s at the end";
  step_seconds(1.0);
  ASSERT_TRUE(rule->has_timer_expired_failed());
  const bool frozen = spark->is_visible();
  root->playing = true;  // even a root still claiming to play leaves the spark alone now
  step_seconds(1.0);
  EXPECT_EQ(spark->is_visible(), frozen);
}

// An empty sequence leaves no passer to choose. The rule reports each step it cannot take and
// stays in the warning instead of launching from nowhere.
TEST_F(Level23RuleTest, RuntimeGapsAreReportedAndLeaveTheRuleWaiting) {
  auto* made = gameplay->create_child<Level23Rule>("Rule");
  made->pass_sequence = {};
  LogCapture log;
  start(made);
  EXPECT_EQ(log.count("Level23Rule pass_sequence must not be empty."), 1);
  EXPECT_EQ(log.count("Level23Rule cannot park ball because active passer is invalid."), 1);
  // Longer than the warning, so the launch has been tried and refused for want of a spawn.
  step_seconds(0.5);
  EXPECT_EQ(log.count("Level23Rule has no active authored teammate pass spawn."), 1);
  EXPECT_EQ(rule->get_level23_state(), "PASS_WARNING");
  for (Node3D* flash : warning_flashes) EXPECT_FALSE(flash->is_visible());
}

}  // namespace
}  // namespace qv
