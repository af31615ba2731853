// Level 21 played as a player would: a soft kick that trickles into the target goal nearly
// stopped, or a hard one into the own goal, completes the level; the other two entries fail it.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/node3d.h"
#include "game/levels/rules/level_21_shy_goal_rule.h"
#include "tests/support/level_session.h"

namespace qv {
namespace {

// Rolls the ball at both goals through a LevelSession and checks that the verdict depends on the
// ball's speed as it enters. The stepping helper runs until the level is judged and records, frame
// by frame, how the target goal's look changes. The rule's last resolved goal tells which of the
// four combinations of goal and speed decided the level, so a right outcome for the wrong reason
// still fails. A reset in the middle of a roll must bring back the looks for a ball at rest.
constexpr const char* kScene = "scenes/levels/level_21_shy_goal";

class Level21Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session.booted());
    rule = session.node<Level21Rule>("Gameplay/Level21Rule");
    ASSERT_NE(rule, nullptr);
  }
  Vector3 at(const std::string& path) const { return session.node<Node3D>(path)->get_global_position(); }
  /// Steps until judged, recording the target goal's look on the way (its tint).
  int roll_until_judged(double seconds, bool& saw_moving_tint, bool& saw_stopped_tint) {
    saw_moving_tint = saw_stopped_tint = false;
    const int frames = int(seconds / test::LevelSession::kFrame);
    // Runs for at most `seconds`, cut down to whole frames, and returns PLAYING if no verdict came
    // by then.
    for (int i = 0; i < frames && session.state() == LevelManager::PLAYING; ++i) {
      const std::string look = rule->get_target_goal_visual_state();
      saw_moving_tint = saw_moving_tint || look == "FAILURE_WHEN_MOVING";
      // The goal already looks like SUCCESS_WHEN_STOPPED before the kick, so that look counts only
      // after the moving one has been seen. For the looks stopped, moving, moving, stopped, the
      // first is ignored, the second sets saw_moving_tint and the fourth sets saw_stopped_tint.
      saw_stopped_tint = saw_stopped_tint || (saw_moving_tint && look == "SUCCESS_WHEN_STOPPED");
      session.step(1);
    }
    return session.state();
  }

  test::LevelSession session{kScene};
  Level21Rule* rule = nullptr;
};

TEST_F(Level21Test, ASoftKickTricklesIntoTheTargetGoalAndCompletes) {
  ASSERT_TRUE(session.kick_toward(at("Gameplay/GoalTarget"), 0.15));
  bool moving = false, stopped = false;
  ASSERT_EQ(roll_until_judged(20.0, moving, stopped), LevelManager::COMPLETED);
  EXPECT_EQ(rule->get_last_resolved_goal(), "GoalTargetStoppedSuccess");
  // The helper stopped on the frame that judged the level, so this is the speed around the moment
  // of entry, before the ball can roll on.
  const Vector3 velocity = session.ball()->get_linear_velocity();
  EXPECT_GT(glm::length(velocity), 0.05f) << "still rolling as it entered";
  // Only the horizontal part is limited, so a small bounce does not count as rolling speed.
  EXPECT_LT(glm::length(Vector3(velocity.x, 0, velocity.z)), 1.0f) << "a rolling ball's spin allows about 1 m/s";
  EXPECT_TRUE(moving) << "the target goal warns while the ball runs fast";
  EXPECT_TRUE(stopped) << "and turns green once the rolling ball has slowed enough";
  EXPECT_NE(session.progress_file_text().find("level_21"), std::string::npos) << session.progress_file_text();
}

// One shot with its expected verdict: `outcome` is a LevelManager state and `resolved` the rule's
// name for the entry that decided it.
struct ShotCase {
  const char* name;
  const char* goal;
  double charge_seconds;
  int outcome;
  const char* resolved;
};

class Level21ShotTest : public Level21Test, public ::testing::WithParamInterface<ShotCase> {};

TEST_P(Level21ShotTest, EachGoalJudgesTheRealBallsSpeed) {
  ASSERT_TRUE(session.kick_toward(at(GetParam().goal), GetParam().charge_seconds));
  // The helper needs both flags, but this test does not check them; a hard shot may be judged
  // before the look has time to change back.
  bool moving = false, stopped = false;
  ASSERT_EQ(roll_until_judged(20.0, moving, stopped), GetParam().outcome);
  EXPECT_EQ(rule->get_last_resolved_goal(), GetParam().resolved);
}

INSTANTIATE_TEST_SUITE_P(Shots, Level21ShotTest,
                         ::testing::Values(ShotCase{"HardShotAtTheTargetFails", "Gameplay/GoalTarget", 0.6,
                                                    LevelManager::FAILED, "GoalTargetMovingFailure"},
                                           ShotCase{"HardShotIntoTheOwnGoalCompletes", "Gameplay/GoalOwn", 0.6,
                                                    LevelManager::COMPLETED, "GoalOwnMovingSuccess"},
                                           ShotCase{"SoftRollIntoTheOwnGoalFails", "Gameplay/GoalOwn", 0.05,
                                                    LevelManager::FAILED, "GoalOwnStoppedFailure"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Level21Test, ResetWhileTheBallRollsStartsAgainGreenAndRed) {
  ASSERT_TRUE(session.kick_toward(at("Gameplay/GoalTarget"), 0.15));
  session.step_seconds(1.0);
  // Proves that the reset interrupts a rolling ball; with a ball already at rest the checks on the
  // looks would say little.
  ASSERT_EQ(rule->get_ball_motion_state(), "MOVING");
  session.reset_level();
  EXPECT_EQ(rule->get_level21_state(), "PLAYING");
  EXPECT_EQ(rule->get_target_goal_visual_state(), "SUCCESS_WHEN_STOPPED");
  EXPECT_EQ(rule->get_own_goal_visual_state(), "FAILURE_WHEN_STOPPED");

  // The same soft kick as before the reset must now complete, so neither old motion nor the old
  // look may carry over.
  ASSERT_TRUE(session.kick_toward(at("Gameplay/GoalTarget"), 0.15));
  bool moving = false, stopped = false;
  EXPECT_EQ(roll_until_judged(20.0, moving, stopped), LevelManager::COMPLETED);
}

TEST(Level21Scene, LightTwinBootsAndCarriesTheRule) {
  test::LevelSession twin{"scenes/levels/level_21_shy_goal_minigame"};
  ASSERT_TRUE(twin.booted());
  EXPECT_NE(twin.node<Level21Rule>("Gameplay/Level21Rule"), nullptr);
}

}  // namespace
}  // namespace qv
