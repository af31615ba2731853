// Level 18 played as a player would: hold the reverse penalty spot until the own goal is
// authorised, then score an own goal; the opponent's goal with its trophy dot fails the level.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/node3d.h"
#include "game/levels/rules/level_18_own_goal_master_rule.h"
#include "tests/support/level_session.h"

namespace qv {
namespace {

// Plays the level through a LevelSession and checks how the hold on the reverse spot gates the own
// goal. The fixture offers two moves, standing on the spot for a given time and shooting at a
// named goal, and the tests combine them with resets. An own goal completes the level only if the
// hold came first; without it the rule counts the entry and play goes on. The rule's state string
// and the locked and authorised visuals are read as two separate witnesses of the same change.
constexpr const char* kScene = "scenes/levels/level_18_own_goal_master";
constexpr const char* kSpot = "Gameplay/OwnGoalMasterPuzzle/ReversePenaltySpot";

class Level18Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session.booted());
    rule = session.node<Level18OwnGoalMasterRule>("Gameplay/Level18OwnGoalMasterRule");
    ASSERT_NE(rule, nullptr);
  }
  Vector3 at(const std::string& path) const { return session.node<Node3D>(path)->get_global_position(); }
  bool shown(const std::string& path) const { return session.node<Node3D>(path)->is_visible(); }
  // The time counts from the end of the walk, so a hold is at least `seconds` long. In these tests
  // 1.4 is enough to authorise, while 0.8 is used to stop part of the way through.
  void stand_on_reverse_spot(double seconds) {
    ASSERT_TRUE(session.walk_around_ball_to(at(kSpot)));
    session.step_seconds(seconds);
  }
  void shoot_at(const std::string& goal, double charge = 0.9) {
    ASSERT_TRUE(session.kick_toward(at(goal), charge)) << goal;
  }

  test::LevelSession session{kScene};
  Level18OwnGoalMasterRule* rule = nullptr;
};

TEST_F(Level18Test, HoldingTheReverseSpotAuthorisesTheOwnGoalThatThenCompletes) {
  stand_on_reverse_spot(1.4);
  ASSERT_TRUE(rule->is_own_goal_authorized());
  EXPECT_EQ(rule->get_level18_state(), "AUTHORIZED");
  EXPECT_TRUE(shown("Gameplay/GoalOwn/OwnGoalAuthorizedVisual"));
  EXPECT_FALSE(shown("Gameplay/GoalOwn/OwnGoalLockedVisual"));
  EXPECT_FALSE(rule->is_opponent_goal_trophy_dot_visible()) << "the decoy's dot stops blinking";
  EXPECT_TRUE(shown("Gameplay/RouteGuides/OwnGoalDirectionGuide"));

  // The shot must come after the hold, because the same shot from the locked state does not
  // complete the level.
  shoot_at("Gameplay/GoalOwn");
  ASSERT_EQ(session.wait_until_judged(4.0), LevelManager::COMPLETED);
  EXPECT_TRUE(rule->has_own_goal_completed());
  EXPECT_TRUE(shown("Gameplay/GoalOwn/OwnGoalAuthorizedVisual")) << "the authorised look stays after the completion";
  EXPECT_NE(session.progress_file_text().find("level_18"), std::string::npos) << session.progress_file_text();
}

TEST_F(Level18Test, ShotAtTheTrophyGoalFails) {
  shoot_at("Gameplay/GoalTarget");
  ASSERT_EQ(session.wait_until_judged(4.0), LevelManager::FAILED);
  EXPECT_TRUE(rule->has_opponent_goal_failed());
  EXPECT_TRUE(shown("Gameplay/GoalTarget/OpponentGoalFailFlash"));
}

TEST_F(Level18Test, OwnGoalWhileLockedOnlyFlashesAndTheLevelGoesOn) {
  shoot_at("Gameplay/GoalOwn");
  // Steps a fixed time instead of waiting for a verdict, since the expected result is that none
  // comes. The count of exactly 1 below then proves that the ball did reach the goal and was
  // counted once.
  session.step_seconds(3.0);
  EXPECT_EQ(session.state(), LevelManager::PLAYING);
  EXPECT_EQ(rule->get_unauthorized_own_goal_count(), 1);
  EXPECT_EQ(rule->get_level18_state(), "UNAUTHORIZED");
}

TEST_F(Level18Test, ResetMidHoldAndAfterAuthorisingStartsLockedAgain) {
  stand_on_reverse_spot(0.8);
  // Makes sure there is progress to lose; otherwise the zero after the reset would prove nothing.
  ASSERT_GT(rule->get_reverse_spot_hold_progress(), 0.5);
  session.reset_level();
  EXPECT_EQ(rule->get_reverse_spot_hold_progress(), 0.0);
  stand_on_reverse_spot(1.4);
  ASSERT_TRUE(rule->is_own_goal_authorized());
  session.reset_level();
  EXPECT_EQ(rule->get_level18_state(), "UNAUTHORIZED");
  EXPECT_TRUE(shown("Gameplay/GoalOwn/OwnGoalLockedVisual"));
  // Repeats the shot that would have completed the level before the reset, so an authorisation
  // kept by mistake would show up as COMPLETED.
  shoot_at("Gameplay/GoalOwn");
  session.step_seconds(3.0);
  EXPECT_EQ(session.state(), LevelManager::PLAYING) << "the authorisation does not survive a reset";

  // The ball has just been shot into the own goal, so another reset brings back the starting
  // layout before the full solution is played.
  session.reset_level();
  stand_on_reverse_spot(1.4);
  shoot_at("Gameplay/GoalOwn");
  EXPECT_EQ(session.wait_until_judged(4.0), LevelManager::COMPLETED);
}

TEST_F(Level18Test, TheTrophyDotBlinksWhileTheOwnGoalIsLocked) {
  EXPECT_TRUE(rule->is_opponent_goal_trophy_dot_visible()) << "shown for the first interval";
  // The samples fall at 0.85 s and 1.65 s. With a blink interval of 0.8 s the dot would switch at
  // 0.8 and 1.6, so each sample lands just after a switch; a changed interval needs new times
  // here.
  session.step_seconds(0.85);
  EXPECT_FALSE(rule->is_opponent_goal_trophy_dot_visible()) << "hidden for the next";
  session.step_seconds(0.8);
  EXPECT_TRUE(rule->is_opponent_goal_trophy_dot_visible());
}

TEST(Level18Scene, LightTwinBootsAndCarriesTheRule) {
  test::LevelSession twin{"scenes/levels/level_18_own_goal_master_minigame"};
  ASSERT_TRUE(twin.booted());
  EXPECT_NE(twin.node<Level18OwnGoalMasterRule>("Gameplay/Level18OwnGoalMasterRule"), nullptr);
}

}  // namespace
}  // namespace qv
