// Level 6.1 played as a player would: the large goal ahead fails; the door sign beside it that
// reads GOAL completes the level when the ball hits it.
#include <gtest/gtest.h>

#include "game/levels/rules/level06_door_sign_rules.h"
#include "tests/support/level_session.h"

namespace qv::test {
namespace {

// Two targets stand close together ahead of the player, and the aim alone decides between them:
// the sign completes the level and the goal fails it. Besides the verdict, the tests look at the
// rule's flags, the sign's completed look and the trace left by its sound. The reset test starts
// from a completed level, so each of those marks has to be undone before the same shot is tried
// again.
constexpr Vector3 kSign{5.3f, 0.0f, -11.0f};
constexpr Vector3 kLargeGoal{0.0f, 0.0f, -12.0f};

class Level061Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session.booted());
    rule = session.node<Level06ReadTheSignRule>("Gameplay/Level06ReadTheSignRule");
    ASSERT_NE(rule, nullptr);
  }
  // Looks the node up at each call, so the fixture keeps no pointer for something only some tests
  // need.
  Node3D* completed_visual() { return session.node<Node3D>("Gameplay/DoorSigns/TrueDoorSign/SignCompletedVisual"); }

  LevelSession session{"scenes/levels/level_06_1_goal_side_sign"};
  Level06ReadTheSignRule* rule = nullptr;
};

TEST_F(Level061Test, AShotAtTheSignBesideTheGoalCompletes) {
  ASSERT_TRUE(session.kick_toward(kSign, 0.9));
  ASSERT_EQ(session.wait_until_judged(4.0), LevelManager::COMPLETED)
      << "ball at " << session.ball()->get_global_position().x << ", " << session.ball()->get_global_position().z;
  EXPECT_TRUE(rule->has_completed_with_true_sign());
  EXPECT_TRUE(completed_visual()->is_visible());
  EXPECT_TRUE(
      session.node<Node>("Gameplay/FeedbackAudio/DoorSignBonusPlayer")->has_meta("last_feedback_play_time_msec"));
  EXPECT_NE(session.progress_file_text().find("level_06_1"), std::string::npos);
}

TEST_F(Level061Test, TheLargeGoalFails) {
  ASSERT_TRUE(session.kick_toward(kLargeGoal, 0.9));
  ASSERT_EQ(session.wait_until_judged(4.0), LevelManager::FAILED);
  // Names the large goal as the cause, since FAILED by itself does not say what the ball hit.
  EXPECT_TRUE(rule->has_failed_with_large_goal());
}

TEST_F(Level061Test, AResetHidesTheSignsLookAndTheSignCountsAgain) {
  ASSERT_TRUE(session.kick_toward(kSign, 0.9));
  ASSERT_EQ(session.wait_until_judged(4.0), LevelManager::COMPLETED);
  session.reset_level();
  EXPECT_EQ(rule->get_completed_sign_count(), 0);
  EXPECT_FALSE(completed_visual()->is_visible());
  // The reset has to remove the key and not just leave an old time in it, because the tests take
  // its mere presence as proof that the sound played.
  EXPECT_FALSE(
      session.node<Node>("Gameplay/FeedbackAudio/DoorSignBonusPlayer")->has_meta("last_feedback_play_time_msec"));
  ASSERT_TRUE(session.kick_toward(kSign, 0.9));
  EXPECT_EQ(session.wait_until_judged(4.0), LevelManager::COMPLETED);
}

}  // namespace
}  // namespace qv::test
