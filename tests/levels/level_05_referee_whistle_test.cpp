// Level 05 played as a player would: a ball into the closed goal fails; kicking the ball at the
// referee's whistle opens the goal, and the next shot scores.
#include <gtest/gtest.h>

#include "engine/physics/area3d.h"
#include "engine/physics/physics_body3d.h"
#include "game/levels/rules/level05_referee_whistle_rule.h"
#include "tests/support/level_session.h"

namespace qv::test {
namespace {

// A session goes through two phases: the ball is first kicked at the referee, which starts the
// match, and is then kicked again at the goal. The goal is a pair of areas and a pair of visuals
// that swap roles when the match starts, and the tests check both sides of that swap. The helpers
// cover the opening kick and the closed state, so the first attempt and the one after a reset are
// held to the same conditions.
constexpr Vector3 kReferee{-6.0f, 0.0f, -2.0f};
constexpr Vector3 kGoalCentre{0.0f, 0.0f, -12.0f};

class Level05Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session.booted());
    rule = session.node<Level05RefereeWhistleRule>("Gameplay/Level05RefereeWhistleRule");
    closed_area = session.node<Area3D>("Gameplay/GoalTarget/GoalClosedFailArea");
    active_area = session.node<Area3D>("Gameplay/GoalTarget/GoalActiveArea");
    ASSERT_NE(rule, nullptr);
    ASSERT_NE(closed_area, nullptr);
    ASSERT_NE(active_area, nullptr);
  }
  void blow_the_whistle() {
    // About half the charge of the shots at the goal (0.45 against 0.85 and 0.9).
    ASSERT_TRUE(session.kick_toward(kReferee, 0.45));
    ASSERT_TRUE(session.hold_until([&] { return rule->is_match_started(); }, 3.0));
    // The match starts while the ball is still moving. Callers kick again straight after this
    // helper, so it lets the ball settle first, for up to twenty seconds.
    session.wait_until_ball_rests(20.0);
  }
  // Checks both areas and both visuals, because a goal that is half switched could still pass a
  // test of one side alone.
  void expect_goal_closed() {
    EXPECT_FALSE(rule->is_match_started());
    EXPECT_TRUE(closed_area->is_monitoring());
    EXPECT_FALSE(active_area->is_monitoring());
    EXPECT_TRUE(session.node<Node3D>("Gameplay/GoalTarget/GoalInactiveVisual")->is_visible());
    EXPECT_FALSE(session.node<Node3D>("Gameplay/GoalTarget/GoalActiveVisual")->is_visible());
  }
  LevelSession session{"scenes/levels/level_05_referee_whistle"};
  Level05RefereeWhistleRule* rule = nullptr;
  Area3D* closed_area = nullptr;
  Area3D* active_area = nullptr;
};

TEST_F(Level05Test, TheWhistleOpensTheGoalAndTheNextShotScores) {
  expect_goal_closed();
  blow_the_whistle();
  EXPECT_FALSE(closed_area->is_monitoring());
  EXPECT_TRUE(active_area->is_monitoring());
  EXPECT_TRUE(session.node<Node3D>("Gameplay/GoalTarget/GoalActiveVisual")->is_visible());
  // The metadata key serves as the trace of the sound having been played; only its presence is
  // checked, not the time it holds.
  EXPECT_TRUE(
      session.node<Node>("Gameplay/FeedbackAudio/WhistleActivatedPlayer")->has_meta("last_feedback_play_time_msec"));

  ASSERT_TRUE(session.kick_toward(kGoalCentre, 0.85));
  ASSERT_EQ(session.wait_until_judged(4.0), LevelManager::COMPLETED)
      << "ball at " << session.ball()->get_global_position().x << ", " << session.ball()->get_global_position().z;
  EXPECT_NE(session.progress_file_text().find("level_05"), std::string::npos);
}

TEST_F(Level05Test, AShotIntoTheClosedGoalFails) {
  ASSERT_TRUE(session.kick_toward(kGoalCentre, 0.9));
  ASSERT_EQ(session.wait_until_judged(4.0), LevelManager::FAILED);
  // Ties the failure to the goal still being closed, which the FAILED state alone would not show.
  EXPECT_TRUE(rule->has_failed_before_start());
}

TEST_F(Level05Test, AResetAfterTheWhistleClosesTheGoalAgain) {
  blow_the_whistle();
  session.reset_level();
  expect_goal_closed();
  // The flash sits on the referee and not on the goal, so expect_goal_closed() does not cover it.
  EXPECT_FALSE(session.node<Node3D>("Gameplay/Referee/WhistleActivatedFlash")->is_visible());

  blow_the_whistle();
  ASSERT_TRUE(session.kick_toward(kGoalCentre, 0.85));
  EXPECT_EQ(session.wait_until_judged(4.0), LevelManager::COMPLETED);
}

TEST_F(Level05Test, ThePlayerWalkingIntoTheWhistleDoesNotStartTheMatch) {
  // The target is (-5.1, 0, -1.4), about 1.08 units from the referee's own position. Arrival is
  // asserted, so the check below cannot pass merely because the player stopped short.
  ASSERT_TRUE(session.walk_to(kReferee + Vector3(0.9f, 0.0f, 0.6f)));
  EXPECT_FALSE(rule->is_match_started());
}

}  // namespace
}  // namespace qv::test
