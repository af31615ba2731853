// Level 3.1 played as a player would: only a ball sent by the bounce wall scores in the hidden
// goal; the big goal ahead and a direct shot at the hidden goal both fail.
#include <gtest/gtest.h>

#include "game/levels/rules/level03_rebound_rules.h"
#include "tests/support/level_session.h"

namespace qv::test {
namespace {

// Each test aims a charged kick at one of three points on the pitch and then waits for the level
// manager's verdict. The wall and reset tests share the fixture's session, while the test of
// missed shots boots its own session for each shot. The rule is asked separately whether it has
// recorded a bounce, so a test can check the cause as well as the verdict.
constexpr Vector3 kWallFace{-5.8f, 0.0f, -6.0f};
constexpr Vector3 kHiddenGoal{10.0f, 0.0f, -8.0f};
constexpr Vector3 kBigGoal{0.0f, 0.0f, -12.0f};

class Level031Test : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can use the session
    // and `rule` without checking them again.
    ASSERT_TRUE(session.booted());
    rule = session.node<Level031ReboundIntroRule>("Gameplay/Level031ReboundIntroRule");
    ASSERT_NE(rule, nullptr);
  }
  LevelSession session{"scenes/levels/level_03_1_rebound_intro"};
  Level031ReboundIntroRule* rule = nullptr;
};

TEST_F(Level031Test, AKickIntoTheBounceWallReboundsIntoTheHiddenGoalAndCompletes) {
  ASSERT_TRUE(session.kick_toward(kWallFace, 0.6));
  ASSERT_EQ(session.wait_until_judged(5.0), LevelManager::COMPLETED)
      << "ball at " << session.ball()->get_global_position().x << ", " << session.ball()->get_global_position().z;
  EXPECT_TRUE(rule->has_ball_bounced(session.ball()));
  EXPECT_NE(session.progress_file_text().find("level_03_1"), std::string::npos);
}

TEST_F(Level031Test, ShotsThatMissTheWallFail) {
  struct Case {
    const char* name;
    Vector3 aim;
    double charge;
  } cases[] = {{"the big goal ahead", kBigGoal, 0.9}, {"straight at the hidden goal", kHiddenGoal, 0.8}};
  for (const Case& c : cases) {
    // A session per shot means the second kick starts from the authored layout and not from where
    // the first attempt ended.
    LevelSession fresh("scenes/levels/level_03_1_rebound_intro");
    ASSERT_TRUE(fresh.kick_toward(c.aim, c.charge)) << c.name;
    EXPECT_EQ(fresh.wait_until_judged(5.0), LevelManager::FAILED) << c.name;
    EXPECT_EQ(fresh.progress_file_text().find("level_03_1"), std::string::npos) << c.name;
  }
}

TEST_F(Level031Test, AResetAfterTheReboundForgetsIt) {
  ASSERT_TRUE(session.kick_toward(kWallFace, 0.6));
  // Stops at the bounce and not at a verdict, so the reset has a recorded bounce to clear. Without
  // this wait the check after the reset could pass on a bounce that had never happened.
  ASSERT_TRUE(session.hold_until([&] { return rule->has_ball_bounced(session.ball()); }, 3.0));
  session.reset_level();
  EXPECT_FALSE(rule->has_ball_bounced(session.ball()));

  ASSERT_TRUE(session.kick_toward(kHiddenGoal, 0.8));
  EXPECT_EQ(session.wait_until_judged(5.0), LevelManager::FAILED) << "last attempt's rebound does not count";
  session.reset_level();
  ASSERT_TRUE(session.kick_toward(kWallFace, 0.6));
  EXPECT_EQ(session.wait_until_judged(5.0), LevelManager::COMPLETED) << "the wall sends the ball again after a reset";
}

}  // namespace
}  // namespace qv::test
