// Level 6.3 played as a player would: of three doors only the one whose sign reads GOAL counts;
// the others do nothing and the large goal fails.
#include <gtest/gtest.h>

#include "game/levels/rules/level06_door_sign_rules.h"
#include "tests/support/level_session.h"

namespace qv::test {
namespace {

// The true door and the side door used here mirror each other at x 8.6 and -8.6, so a shot at
// either covers the same distance and only the door differs. The level uses the same rule class as
// level 6.1, here with doors that give no verdict at all. The tests therefore tell three results
// apart: completed, failed and still playing.
constexpr Vector3 kTrueSign{8.6f, 0.0f, -6.4f};
constexpr Vector3 kSideSign{-8.6f, 0.0f, -6.4f};
constexpr Vector3 kLargeGoal{0.0f, 0.0f, -12.0f};

class Level063Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session.booted());
    rule = session.node<Level06ReadTheSignRule>("Gameplay/Level06ReadTheSignRule");
    ASSERT_NE(rule, nullptr);
  }
  LevelSession session{"scenes/levels/level_06_read_the_sign"};
  Level06ReadTheSignRule* rule = nullptr;
};

TEST_F(Level063Test, TheDoorThatReadsGoalCompletes) {
  EXPECT_EQ(rule->get_required_sign_count(), 1) << "the true door's area is in the sign list";
  ASSERT_TRUE(session.kick_toward(kTrueSign, 0.9));
  ASSERT_EQ(session.wait_until_judged(4.0), LevelManager::COMPLETED)
      << "ball at " << session.ball()->get_global_position().x << ", " << session.ball()->get_global_position().z;
  EXPECT_TRUE(rule->has_completed_with_true_sign());
  EXPECT_NE(session.progress_file_text().find("level_06_3"), std::string::npos);
}

TEST_F(Level063Test, TheLargeGoalFailsAndTheOtherDoorsDoNothing) {
  ASSERT_TRUE(session.kick_toward(kSideSign, 0.9));
  // Waits for the ball to rest and not for a verdict, since none is due. The shot at the large
  // goal is then taken from there without a reset, which shows that the attempt is still live
  // after a wrong door.
  session.wait_until_ball_rests(20.0);
  EXPECT_EQ(session.state(), LevelManager::PLAYING);
  ASSERT_TRUE(session.kick_toward(kLargeGoal, 0.9));
  EXPECT_EQ(session.wait_until_judged(4.0), LevelManager::FAILED);
}

TEST_F(Level063Test, AResetBeforeTheShotArrivesLeavesNothingBehind) {
  ASSERT_TRUE(session.kick_toward(kTrueSign, 0.9));
  // Resets straight after the kick, before any verdict is awaited. The two seconds that follow
  // give a late hit from the old shot time to show up as a verdict or a counted sign.
  session.reset_level();
  session.step_seconds(2.0);
  EXPECT_EQ(session.state(), LevelManager::PLAYING);
  EXPECT_EQ(rule->get_completed_sign_count(), 0);
  ASSERT_TRUE(session.kick_toward(kTrueSign, 0.9));
  EXPECT_EQ(session.wait_until_judged(4.0), LevelManager::COMPLETED);
}

}  // namespace
}  // namespace qv::test
