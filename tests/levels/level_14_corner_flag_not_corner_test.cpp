// Level 14 played as a player would: the front goal fails; walking past all four corner flags
// unlocks the true flag, and a shot into it completes; before that the true flag does not judge.
#include <gtest/gtest.h>

#include <vector>

#include "engine/physics/area3d.h"
#include "game/levels/rules/level14_corner_flag_not_corner_rule.h"
#include "tests/support/level_session.h"

namespace qv::test {
namespace {

// Walks the player from flag to flag and checks after each one that the rule's count has gone up,
// then kicks at the true flag or the front goal. The true flag judges a shot only once all four
// corners have been visited, in whatever order the tests use, and a reset sets the count back to
// zero. The front goal fails the level without any visit.
constexpr Vector3 kFrontGoal{0.0f, 0.0f, -12.0f};
constexpr Vector3 kTrueFlag{9.0f, 0.0f, -2.0f};
constexpr Vector3 kNorthWest{-8.0f, 0.0f, -8.0f};
constexpr Vector3 kNorthEast{8.0f, 0.0f, -8.0f};
constexpr Vector3 kSouthEast{8.0f, 0.0f, 10.0f};
constexpr Vector3 kSouthWest{-8.0f, 0.0f, 10.0f};

class Level14Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session.booted());
    rule = session.node<Level14CornerFlagNotCornerRule>("Gameplay/Level14CornerFlagNotCornerRule");
    ASSERT_NE(rule, nullptr);
  }
  // Each walk must raise the count by exactly one, measured from the value just before it. After
  // two flags, before is 2 and the third must give 3. A flag visited twice, or another one touched
  // on the way, fails here with the position in the message.
  void visit(const std::vector<Vector3>& flags) {
    for (Vector3 flag : flags) {
      const int before = rule->get_activated_flag_count();
      ASSERT_TRUE(session.walk_around_ball_to(flag));
      ASSERT_EQ(rule->get_activated_flag_count(), before + 1) << "at " << to_string(flag);
    }
  }
  Node3D* lit(const char* flag) const {
    return session.node<Node3D>(std::string("Gameplay/CornerFlagPuzzle/DecoyCornerFlags/") + flag +
                                "/FlagCheckpointActivatedVisual");
  }
  LevelSession session{"scenes/levels/level_14_corner_flag_not_corner"};
  Level14CornerFlagNotCornerRule* rule = nullptr;
};

TEST_F(Level14Test, VisitingAllFourFlagsUnlocksTheTrueFlagAndAShotIntoItCompletes) {
  visit({kNorthWest, kNorthEast, kSouthEast, kSouthWest});
  ASSERT_TRUE(rule->is_true_flag_goal_open());
  EXPECT_TRUE(session.node<Node3D>("Gameplay/CornerFlagPuzzle/TrueFlagTarget/TrueFlagUnlockedBeacon")->is_visible());
  EXPECT_TRUE(lit("NorthWestDecoyFlag")->is_visible());
  // Tied to the order of the list above: the south-west corner is visited last.
  EXPECT_EQ(rule->get_last_activated_flag_name(), "SouthWestDecoyFlag");

  ASSERT_TRUE(session.kick_toward(kTrueFlag, 0.45));
  ASSERT_EQ(session.wait_until_judged(5.0), LevelManager::COMPLETED)
      << "ball at " << to_string(session.ball()->get_global_position());
  EXPECT_TRUE(rule->has_true_flag_completed());
  EXPECT_NE(session.progress_file_text().find("level_14"), std::string::npos);
}

TEST_F(Level14Test, TheObviousShotIntoTheFrontGoalFails) {
  ASSERT_TRUE(session.kick_toward(kFrontGoal, 0.8));
  ASSERT_EQ(session.wait_until_judged(5.0), LevelManager::FAILED)
      << "ball at " << to_string(session.ball()->get_global_position());
  EXPECT_TRUE(rule->has_front_goal_failed());
}

TEST_F(Level14Test, BeforeTheLastFlagTheTrueFlagDoesNotJudge) {
  // The south-east corner is left out, so the count stops one short of unlocking.
  visit({kNorthWest, kNorthEast, kSouthWest});
  ASSERT_TRUE(session.kick_toward(kTrueFlag, 0.45));
  // Still PLAYING after the full wait: the shot at the locked flag neither completes nor fails the
  // level.
  EXPECT_EQ(session.wait_until_judged(4.0), LevelManager::PLAYING);
  EXPECT_EQ(rule->get_activated_flag_count(), 3);
}

TEST_F(Level14Test, AResetMidWayClearsTheVisitedFlags) {
  visit({kNorthWest, kNorthEast});
  session.reset_level();
  EXPECT_EQ(rule->get_activated_flag_count(), 0);
  EXPECT_FALSE(lit("NorthWestDecoyFlag")->is_visible());
  // Includes the two corners visited before the reset, which must count afresh, and takes the four
  // in a different order from the first test.
  visit({kSouthWest, kNorthWest, kNorthEast, kSouthEast});
  ASSERT_TRUE(session.kick_toward(kTrueFlag, 0.45));
  EXPECT_EQ(session.wait_until_judged(5.0), LevelManager::COMPLETED);
}

}  // namespace
}  // namespace qv::test
