// The air goal rule on a small level: the score height at the entry, the reveal region and its
// hold, the disabled low goal, ignored players and the reset.
#include "game/levels/rules/level_20_air_goal_rule.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "tests/game/levels/rules/rule_frame_fixture.h"

namespace qv {
namespace {

// Two heights decide these tests: an entry into the score volume counts from 2.8 up, and the
// hidden goal is revealed from 3.0 up within a box around its anchor. The constructor builds the
// level and adds the rule last, so a test body starts with a running rule and just moves the ball.
// Scoring is judged at the moment of entry, while the reveal is polled as the ball hovers. That is
// why enter_score_area_at() first sends the ball away, whereas reveal tests may place it directly.
constexpr Vector3 kAirGoal{0, 0, -10};
constexpr Vector3 kFarAway{0, 0.5f, 30};

class Level20RuleTest : public test::RuleFixture {
 protected:
  Level20RuleTest() {
    goal_target = gameplay->create_child<Node3D>("GoalTarget");
    goal_target->set_position({0, 0, -20});
    // The offset is local to the goal's anchor, which puts the area's centre at (0, 1, -20) in the
    // world.
    low_area = add_result_area("DisabledLowGoalArea", {0, 1, 0}, ObjectBasedGoal::FAILURE, goal_target, {4, 2, 2});
    low_flash = goal_target->create_child<Node3D>("DisabledLowGoalFlash");
    auto* puzzle = gameplay->create_child<Node3D>("AirGoalPuzzle");
    air_target = puzzle->create_child<Node3D>("HighAirGoalTarget");
    air_target->set_position(kAirGoal);
    // The score volume spans y 1.5 to 4.5 so that a test can place a ball at any height in it.
    score_area = add_volume<Area3D>("HighAirGoalScoreArea", {0, 3, 0}, {2, 3, 2}, 4, air_target);
    air_visual = air_target->create_child<Node3D>("HighAirGoalVisual");
    reveal_pulse = air_target->create_child<Node3D>("HighAirGoalRevealPulse");
    complete_pulse = air_target->create_child<Node3D>("HighAirGoalCompletePulse");
    // Everything the rule may show starts hidden, so a visible node is proof that the rule acted.
    for (Node3D* visual : {low_flash, air_visual, reveal_pulse, complete_pulse}) visual->hide();
    rule = add_rule<Level20Rule>();
    step(2);
  }
  void ball_at(Vector3 p, int frames = 2) {
    ball->set_global_position(p);
    step(frames);
  }
  /// A fresh entry into the score volume with the ball's centre at height `y`.
  void enter_score_area_at(float y) {
    // The detour makes the area see the ball leave. Moving it within the volume would raise no new
    // entry and so no new verdict.
    ball_at(kFarAway);
    ball_at(kAirGoal + Vector3(0, y, 0));
  }

  Node3D* goal_target = nullptr;
  ObjectBasedGoal* low_area = nullptr;
  Node3D* low_flash = nullptr;
  Node3D* air_target = nullptr;
  Area3D* score_area = nullptr;
  Node3D* air_visual = nullptr;
  Node3D* reveal_pulse = nullptr;
  Node3D* complete_pulse = nullptr;
  Level20Rule* rule = nullptr;
};

TEST_F(Level20RuleTest, EntryHeightDecidesTheScore) {
  // 2.79 is just under the limit, so the entry is counted as low and play goes on; 2.8 further
  // down scores, so the limit itself is included.
  enter_score_area_at(2.79f);
  EXPECT_EQ(rule->get_low_height_air_goal_entry_count(), 1);
  EXPECT_EQ(rule->get_level20_state(), "PLAYING");
  EXPECT_TRUE(root->outcomes.empty());

  // Rising inside the volume is no new entry.
  ball_at(kAirGoal + Vector3(0, 3.5f, 0));
  EXPECT_TRUE(root->outcomes.empty());

  enter_score_area_at(2.8f);
  EXPECT_EQ(root->outcomes, std::vector<std::string>{"completed:HighAirGoalTarget"});
  EXPECT_TRUE(rule->has_true_air_goal_completed());
  EXPECT_EQ(rule->get_level20_state(), "COMPLETED_OR_FAILED");
  EXPECT_FLOAT_EQ(float(rule->get_last_ball_height()), 2.8f);
  EXPECT_TRUE(complete_pulse->is_visible());
  step(10);
  // After the result both areas stop watching, so a ball still lying in one cannot bring a second
  // outcome.
  EXPECT_FALSE(score_area->is_monitoring());
  EXPECT_FALSE(low_area->is_monitoring());
  // 120 steps are 2 s, far beyond the 0.8 s hold. The ball entered at 2.8, below the reveal
  // height, so completion is what keeps the goal shown.
  step(120);
  EXPECT_TRUE(air_visual->is_visible()) << "the completed air goal stays shown through the result";
}

TEST_F(Level20RuleTest, ScoringNeedsNoRevealFirst) {
  // 2.9 lies between the two heights: enough to score, too low to reveal.
  enter_score_area_at(2.9f);
  EXPECT_EQ(rule->get_high_air_goal_reveal_count(), 0) << "below the reveal height";
  EXPECT_EQ(root->outcomes, std::vector<std::string>{"completed:HighAirGoalTarget"});
}

struct RegionCase {
  const char* name;
  Vector3 offset;  ///< From the air goal's anchor; y is the ball's height.
  bool revealed;
};

class Level20RevealRegionTest : public Level20RuleTest, public ::testing::WithParamInterface<RegionCase> {};

TEST_P(Level20RevealRegionTest, RegionBoundsAreInclusive) {
  // Far to the side of the score volume, the ball only meets the region's bounds.
  ball_at(kAirGoal + GetParam().offset);
  EXPECT_EQ(rule->is_air_goal_revealed(), GetParam().revealed);
  EXPECT_EQ(air_visual->is_visible(), GetParam().revealed);
  EXPECT_EQ(rule->get_high_air_goal_reveal_count(), GetParam().revealed ? 1 : 0);
}

// Each failing row breaks one bound and keeps the others: 4.36 against 4.35 in x, 2.66 against
// 2.65 in z, 2.99 against 3.0 in height. The second corner uses negative offsets, so a check that
// forgot the absolute distance in either axis would not be noticed by the first row alone but is
// covered from both sides.
INSTANTIATE_TEST_SUITE_P(Bounds, Level20RevealRegionTest,
                         ::testing::Values(RegionCase{"Corner", {4.35f, 3.0f, 2.65f}, true},
                                           RegionCase{"OtherCorner", {-4.35f, 3.0f, -2.65f}, true},
                                           RegionCase{"PastX", {4.36f, 3.0f, 2.0f}, false},
                                           RegionCase{"PastZ", {4.0f, 3.0f, 2.66f}, false},
                                           RegionCase{"TooLow", {4.0f, 2.99f, 2.0f}, false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Level20RuleTest, RevealHoldsWhileHoveringAndFadesAfterLeaving) {
  const Vector3 high_beside{3.5f, 4.0f, 0};  // in the region, clear of the score volume
  ball_at(kAirGoal + high_beside);
  ASSERT_TRUE(air_visual->is_visible());
  EXPECT_TRUE(reveal_pulse->is_visible());
  // 90 steps are 1.5 s, longer than the hold, so hovering must keep renewing it. The count staying
  // at 1 shows that a renewal is not a new reveal.
  step(90);
  EXPECT_TRUE(air_visual->is_visible());
  EXPECT_EQ(rule->get_high_air_goal_reveal_count(), 1) << "one pulse for one hover";

  ball_at(kFarAway, 1);
  step(42);  // 0.72 s of the 0.8 s hold
  EXPECT_TRUE(air_visual->is_visible());
  // With the 43 steps before, this makes 51 steps or 0.85 s, just past the hold.
  step(8);
  EXPECT_FALSE(air_visual->is_visible());
  EXPECT_FALSE(rule->is_air_goal_revealed());

  // Once the goal has faded, coming back is a new reveal with its own pulse and count.
  ball_at(kAirGoal + high_beside);
  EXPECT_EQ(rule->get_high_air_goal_reveal_count(), 2);
  EXPECT_TRUE(reveal_pulse->is_visible());
}

TEST_F(Level20RuleTest, LowGoalFailsAndARunningRevealStillFades) {
  ball_at(kAirGoal + Vector3(3.5f, 4.0f, 0));
  ASSERT_TRUE(air_visual->is_visible());
  // The reveal is still within its hold when the level fails. The goal must fade afterwards all
  // the same, unlike after a completion, where it stays.
  ball_at(goal_target->get_global_position() + Vector3(0, 1, 0));
  EXPECT_EQ(root->outcomes, std::vector<std::string>{"failed:GoalTarget"});
  EXPECT_TRUE(rule->has_disabled_low_goal_failed());
  EXPECT_TRUE(low_flash->is_visible());
  step(60);
  EXPECT_FALSE(air_visual->is_visible());
  EXPECT_FALSE(low_flash->is_visible());
}

TEST_F(Level20RuleTest, PlayersInEitherGoalAreOnlyCounted) {
  // With no collision mask the player is not pushed by anything, so it stays where the test puts
  // it.
  player->set_collision_mask(0);  // walks through the test's floorless world unhindered
  // The wider mask lets the area notice the player as well as the ball; the rule itself must then
  // tell them apart.
  score_area->set_collision_mask(6);
  player->set_global_position(kAirGoal + Vector3(0, 3, 0));
  step(2);
  EXPECT_EQ(rule->get_ignored_player_target_count(), 1);
  EXPECT_TRUE(root->outcomes.empty());
}

TEST_F(Level20RuleTest, ResetHidesTheGoalAndClearsTheCounters) {
  // This low entry and the reveal after it make both counters non-zero, so the zeros after the
  // reset mean something.
  enter_score_area_at(2.5f);
  ball_at(kAirGoal + Vector3(3.5f, 4.0f, 0));
  ASSERT_EQ(rule->get_high_air_goal_reveal_count(), 1);
  // The ball still hovers in the reveal region, so the checks come before another step could
  // reveal the goal again.
  root->commit_reset();
  EXPECT_FALSE(air_visual->is_visible());
  EXPECT_FALSE(reveal_pulse->is_visible());
  EXPECT_EQ(rule->get_high_air_goal_reveal_count(), 0);
  EXPECT_EQ(rule->get_low_height_air_goal_entry_count(), 0);
  EXPECT_EQ(rule->get_level20_state(), "PLAYING");
}

TEST_F(Level20RuleTest, NothingIsPolledWhileTheLevelIsNotPlaying) {
  root->playing = false;
  ball_at(kAirGoal + Vector3(3.5f, 4.0f, 0));
  EXPECT_FALSE(air_visual->is_visible());
  // At 3.0 this entry would score during play; here it must leave the outcomes empty.
  enter_score_area_at(3.0f);
  EXPECT_TRUE(root->outcomes.empty());
}

// A fixture without the level's nodes, because the other one has already added a rule with its
// default tuning.
class Level20RuleSettingsTest : public test::RuleFixture {};

TEST_F(Level20RuleSettingsTest, OutOfRangeTuningIsReported) {
  LogCapture log;
  auto made = std::make_unique<Level20Rule>();
  made->set_name("Rule");
  // 3.2 is above the reveal height of 3.0 but still positive, so the order of the two heights is
  // reported and the check for a positive value stays silent. The tolerances cover zero and a
  // negative number, both refused.
  made->score_height_threshold = 3.2;
  made->reveal_x_tolerance = 0.0;
  made->reveal_z_tolerance = -1.0;
  gameplay->add_child(std::move(made));
  EXPECT_EQ(log.count("Level20Rule score_height_threshold must not exceed reveal_height_threshold."), 1);
  EXPECT_EQ(log.count("Level20Rule requires reveal_x_tolerance > 0."), 1);
  EXPECT_EQ(log.count("Level20Rule requires reveal_z_tolerance > 0."), 1);
  EXPECT_EQ(log.count("Level20Rule requires score_height_threshold > 0."), 0);
}

}  // namespace
}  // namespace qv
