// Level 3.2 played as a player would: stepping on the floor button arms the hidden goal beside
// the start, and the bounce wall then sends the ball into it.
#include <gtest/gtest.h>

#include "game/levels/hidden_goal_activator.h"
#include "game/levels/rules/level03_rebound_rules.h"
#include "tests/support/level_session.h"

namespace qv::test {
namespace {

// Completion needs two things in order: the player standing on the button, then the ball coming
// off the wall. The tests leave out one of them at a time and use the verdict to tell the cases
// apart: a goal that is not armed gives no verdict at all, while an armed goal hit directly gives
// a failure. Resets in the middle of a test check that neither the press nor the armed goal
// survives into the next attempt.
constexpr Vector3 kButton{-3.5f, 0.0f, 0.5f};
constexpr Vector3 kWallFace{-5.8f, 0.0f, -3.0f};
constexpr Vector3 kHiddenGoal{9.0f, 0.0f, 4.0f};
constexpr Vector3 kBigGoal{0.0f, 0.0f, -12.0f};

class Level032Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session.booted());
    rule = session.node<Level03ReverseGoalRule>("Gameplay/Level03ReverseGoalRule");
    ASSERT_NE(rule, nullptr);
  }
  // Returns void because gtest's ASSERT macros need it. The walk is checked first, so a player who
  // never arrives is reported as such and not as a dead button.
  void press_the_button() {
    ASSERT_TRUE(session.walk_to(kButton));
    ASSERT_TRUE(rule->is_button_pressed());
    ASSERT_TRUE(rule->is_hidden_goal_active());
  }
  LevelSession session{"scenes/levels/level_03_reverse_goal"};
  Level03ReverseGoalRule* rule = nullptr;
};

TEST_F(Level032Test, TheButtonThenARebound) {
  press_the_button();
  ASSERT_TRUE(session.kick_toward(kWallFace, 0.6));
  ASSERT_EQ(session.wait_until_judged(5.0), LevelManager::COMPLETED)
      << "ball at " << session.ball()->get_global_position().x << ", " << session.ball()->get_global_position().z;
  EXPECT_NE(session.progress_file_text().find("level_03_2"), std::string::npos);
}

TEST_F(Level032Test, TheBigGoalAheadFails) {
  ASSERT_TRUE(session.kick_toward(kBigGoal, 0.9));
  EXPECT_EQ(session.wait_until_judged(5.0), LevelManager::FAILED);
}

TEST_F(Level032Test, WithoutTheButtonTheWallSendsNothingAndADirectShotFails) {
  ASSERT_TRUE(session.kick_toward(kWallFace, 0.6));
  // PLAYING here means the four seconds ran out without a verdict: a wall shot with no press
  // neither completes nor fails the level.
  EXPECT_EQ(session.wait_until_judged(4.0), LevelManager::PLAYING);
  EXPECT_FALSE(rule->has_ball_bounced(session.ball()));

  // The first attempt ended undecided, so the level is put back by hand before the walk to the
  // button.
  session.reset_level();
  press_the_button();
  ASSERT_TRUE(session.kick_toward(kHiddenGoal, 0.7));
  EXPECT_EQ(session.wait_until_judged(5.0), LevelManager::FAILED) << "armed, but no rebound";
}

TEST_F(Level032Test, AResetReleasesTheButtonAndDisarmsTheGoal) {
  press_the_button();
  session.reset_level();
  EXPECT_FALSE(rule->is_button_pressed());
  EXPECT_FALSE(rule->is_hidden_goal_active());
  // The same aim and charge complete the level after a press, so the missing press is the only
  // difference that can explain the undecided result.
  ASSERT_TRUE(session.kick_toward(kWallFace, 0.6));
  EXPECT_EQ(session.wait_until_judged(4.0), LevelManager::PLAYING) << "the press does not carry over";

  session.reset_level();
  press_the_button();
  ASSERT_TRUE(session.kick_toward(kWallFace, 0.6));
  EXPECT_EQ(session.wait_until_judged(5.0), LevelManager::COMPLETED);
}

}  // namespace
}  // namespace qv::test
