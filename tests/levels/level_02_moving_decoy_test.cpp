// Level 02 played as a player would: the shot past the patrolling keeper fails; timing a full
// kick at the keeper makes him dodge and the ball scores.
#include <gtest/gtest.h>

#include <cmath>

#include "game/levels/moving_decoy_keeper.h"
#include "game/levels/rules/level02_moving_decoy_rule.h"
#include "tests/support/level_session.h"

namespace qv::test {
namespace {

constexpr Vector3 kGoalCentre{0.0f, 0.0f, -12.0f};
/// Seconds from the release to the toe's contact window, which a player learns to lead by.
constexpr double kLead = 0.3;

class Level02Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session.booted());
    keeper = session.node<MovingDecoyKeeper>("Gameplay/MovingKeeper");
    rule = session.node<Level02MovingDecoyRule>("Gameplay/Level02MovingDecoyRule");
    ASSERT_NE(keeper, nullptr);
    ASSERT_NE(rule, nullptr);
  }

  /// Charges a full kick down the middle and lets go when the keeper is about to cross it.
  void shoot_at_the_keeper() {
    session.turn_toward(kGoalCentre);
    session.approach();
    session.turn_toward(kGoalCentre);
    session.charge_for(0.9);
    float last_x = keeper->get_global_position().x;
    ASSERT_TRUE(session.hold_until(
        [&] {
          const float x = keeper->get_global_position().x;
          const float speed = (x - last_x) / float(LevelSession::kFrame);
          last_x = x;
          return std::abs(x + speed * float(kLead)) < 0.3f && std::abs(speed) > 0.5f;
        },
        4.0));
    ASSERT_TRUE(session.release());
  }

  LevelSession session{"scenes/levels/level_02_moving_decoy"};
  MovingDecoyKeeper* keeper = nullptr;
  Level02MovingDecoyRule* rule = nullptr;
};

TEST_F(Level02Test, AFullKickAtTheKeeperMakesHimDodgeAndScores) {
  shoot_at_the_keeper();
  session.step(20);
  EXPECT_TRUE(rule->was_last_shot_correct());
  EXPECT_EQ(keeper->get_state(), MovingDecoyKeeper::DODGING);
  ASSERT_EQ(session.wait_until_judged(4.0), LevelManager::COMPLETED)
      << "ball at " << session.ball()->get_global_position().x << ", " << session.ball()->get_global_position().z;
  EXPECT_NE(session.progress_file_text().find("level_02"), std::string::npos);
}

TEST_F(Level02Test, TheShotPastTheKeeperFailsShortlyAfterTheKick) {
  // Wait for the keeper to patrol the right half, then shoot into the far left corner.
  session.step_seconds(0.2);
  ASSERT_TRUE(session.hold_until([&] { return keeper->get_global_position().x > 1.0f; }, 4.0));
  session.kick_toward({-2.4f, 0.0f, -12.0f}, 0.9);
  ASSERT_EQ(session.kicks(), 1);
  EXPECT_FALSE(rule->was_last_shot_correct());
  EXPECT_EQ(session.wait_until_judged(1.0), LevelManager::FAILED);
  EXPECT_EQ(session.progress_file_text().find("level_02"), std::string::npos);
}

TEST_F(Level02Test, AResetAfterTheDodgeBringsTheKeeperBackAndTheSolutionWorksAgain) {
  shoot_at_the_keeper();
  session.step(20);
  ASSERT_EQ(keeper->get_state(), MovingDecoyKeeper::DODGING);
  session.reset_level();
  EXPECT_EQ(session.state(), LevelManager::PLAYING);
  EXPECT_EQ(keeper->get_state(), MovingDecoyKeeper::PATROL);
  EXPECT_TRUE(keeper->is_blocker_enabled());
  EXPECT_FALSE(rule->was_last_shot_correct());

  shoot_at_the_keeper();
  EXPECT_EQ(session.wait_until_judged(4.0), LevelManager::COMPLETED);
}

TEST_F(Level02Test, AResetWithinTheFailureDelayCancelsTheFailure) {
  rule->failure_delay = 0.5f;
  session.kick_toward({-2.4f, 0.0f, -12.0f}, 0.5);
  ASSERT_EQ(session.kicks(), 1);
  ASSERT_FALSE(rule->was_last_shot_correct());
  session.reset_level();
  session.step_seconds(1.0);
  EXPECT_EQ(session.state(), LevelManager::PLAYING);
}

}  // namespace
}  // namespace qv::test
