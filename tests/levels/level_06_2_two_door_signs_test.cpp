// Level 6.2 played as a player would: both door signs, in either order, complete the level; one
// sign alone does not, and the large goal fails it.
#include <gtest/gtest.h>

#include "game/levels/rules/level06_door_sign_rules.h"
#include "tests/support/level_session.h"

namespace qv::test {
namespace {

// The signs mirror each other across the middle of the pitch, and the ball is played at them one
// after the other without a reset in between. Progress is followed through the rule's count of
// completed signs, which has to reach two before the level manager gives its verdict. Resets fall
// after one sign and after both, to show that the count starts from nothing each time.
constexpr Vector3 kFirstSign{-7.6f, 0.0f, -9.2f};
constexpr Vector3 kSecondSign{7.6f, 0.0f, -9.2f};
constexpr Vector3 kLargeGoal{0.0f, 0.0f, -12.0f};

class Level062Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session.booted());
    rule = session.node<Level06TwoDoorSignsRule>("Gameplay/Level06TwoDoorSignsRule");
    ASSERT_NE(rule, nullptr);
  }
  /// Kicks at `sign` and lets the ball come back to rest.
  void hit(Vector3 sign) {
    // Comparing with the count from before the kick lets the helper serve either hit: the first
    // takes it from 0 to 1, the second from 1 to 2.
    const int before = rule->get_completed_sign_count();
    ASSERT_TRUE(session.kick_toward(sign, 0.9));
    ASSERT_TRUE(session.hold_until([&] { return rule->get_completed_sign_count() > before; }, 3.0));
    // The next kick is played from wherever the ball ends up, so it must have stopped before the
    // caller goes on.
    session.wait_until_ball_rests(20.0);
  }
  LevelSession session{"scenes/levels/level_06_2_two_door_signs"};
  Level06TwoDoorSignsRule* rule = nullptr;
};

TEST_F(Level062Test, BothSignsInEitherOrderComplete) {
  for (bool first_sign_first : {true, false}) {
    // Both orders run in one session. Without the reset the second pass would begin with both
    // signs already counted, and a further hit could not raise the count as hit() expects.
    if (!first_sign_first) session.reset_level();
    hit(first_sign_first ? kFirstSign : kSecondSign);
    EXPECT_EQ(session.state(), LevelManager::PLAYING) << "one sign is not enough";
    hit(first_sign_first ? kSecondSign : kFirstSign);
    // One second is enough because hit() has already waited for the second sign to count and for
    // the ball to settle.
    EXPECT_EQ(session.wait_until_judged(1.0), LevelManager::COMPLETED) << first_sign_first;
    EXPECT_TRUE(rule->has_hit_first_sign());
    EXPECT_TRUE(rule->has_hit_second_sign());
  }
  EXPECT_NE(session.progress_file_text().find("level_06_2"), std::string::npos);
}

TEST_F(Level062Test, TheLargeGoalFailsEvenAfterASign) {
  hit(kFirstSign);
  ASSERT_TRUE(session.kick_toward(kLargeGoal, 0.9));
  EXPECT_EQ(session.wait_until_judged(4.0), LevelManager::FAILED);
  EXPECT_TRUE(rule->has_failed_with_large_goal());
}

TEST_F(Level062Test, AResetAfterOneSignStartsTheCountAgain) {
  hit(kFirstSign);
  session.reset_level();
  EXPECT_EQ(rule->get_completed_sign_count(), 0);
  EXPECT_FALSE(session.node<Node3D>("Gameplay/DoorSigns/DoorSignCompletedFlash")->is_visible());
  // Starts with the sign that was not hit before the reset. Had the first hit survived, this one
  // would make two and complete the level; hitting the first sign again would not show that.
  hit(kSecondSign);
  EXPECT_EQ(session.state(), LevelManager::PLAYING) << "the first sign's hit did not carry over";
  hit(kFirstSign);
  EXPECT_EQ(session.wait_until_judged(1.0), LevelManager::COMPLETED);
}

}  // namespace
}  // namespace qv::test
