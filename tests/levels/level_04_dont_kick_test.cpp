// Level 04 played as a player would: the ball in the goal fails; walking the player around the
// ball and into the goal completes.
#include <gtest/gtest.h>

#include "game/levels/rules/level04_dont_kick_rule.h"
#include "tests/support/level_session.h"

namespace qv::test {
namespace {

// The player is steered in two legs, first to a point at the side of the ball and then into the
// goal, so that he does not push the ball ahead of him. The rule keeps separate flags for player
// and ball, and the tests read them after the verdict to see which one decided it.
constexpr Vector3 kBesideTheBall{3.0f, 0.0f, 1.0f};
// One unit deeper than the goal centre (z -13 against -12), so the walk leads through the goal and
// does not end on its line.
constexpr Vector3 kInsideTheGoal{0.0f, 0.0f, -13.0f};
constexpr Vector3 kGoalCentre{0.0f, 0.0f, -12.0f};

class Level04Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session.booted());
    rule = session.node<Level04DontKickRule>("Gameplay/Level04DontKickRule");
    ASSERT_NE(rule, nullptr);
  }
  LevelSession session{"scenes/levels/level_04_dont_kick"};
  Level04DontKickRule* rule = nullptr;
};

TEST_F(Level04Test, WalkingIntoTheGoalCompletes) {
  ASSERT_TRUE(session.walk_to(kBesideTheBall));
  // The result of this leg is not asserted, unlike the first one: what counts is the verdict,
  // wherever the player is when it falls.
  session.walk_to(kInsideTheGoal, 6.0);
  ASSERT_EQ(session.wait_until_judged(1.0), LevelManager::COMPLETED)
      << "player at " << session.player()->get_global_position().z;
  EXPECT_TRUE(rule->has_completed_with_player());
  EXPECT_NE(session.progress_file_text().find("level_04"), std::string::npos);
}

TEST_F(Level04Test, TheBallInTheGoalFails) {
  ASSERT_TRUE(session.kick_toward(kGoalCentre, 0.9));
  ASSERT_EQ(session.wait_until_judged(4.0), LevelManager::FAILED);
  EXPECT_TRUE(rule->has_failed_with_ball());
  EXPECT_FALSE(rule->has_completed_with_player());
}

TEST_F(Level04Test, AResetOnTheWaySendsThePlayerBackAndTheWalkWorksAgain) {
  ASSERT_TRUE(session.walk_to(kBesideTheBall));
  session.reset_level();
  EXPECT_EQ(session.state(), LevelManager::PLAYING);
  // The walk ended near z 1, so a value above 5 can only come from the reset having moved the
  // player back.
  EXPECT_GT(session.player()->get_global_position().z, 5.0f) << "back at the spawn";
  ASSERT_TRUE(session.walk_to(kBesideTheBall));
  session.walk_to(kInsideTheGoal, 6.0);
  EXPECT_EQ(session.wait_until_judged(1.0), LevelManager::COMPLETED);
}

}  // namespace
}  // namespace qv::test
