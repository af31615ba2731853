// Level 13 played as a player would: the front goal fails; stepping onto the section 13 sign in
// front of the stand opens the stand goal, and a shot into it completes; the decoy signs only flash.
#include <gtest/gtest.h>

#include "engine/physics/area3d.h"
#include "game/levels/rules/level13_stand_goal_rule.h"
#include "tests/support/level_session.h"

namespace qv::test {
namespace {

// Leads the player to the signs and shoots at either goal, then reads the rule's flags, the
// level's state and the stand goal's own area. That area's monitoring is the switch the tests
// follow: it is off at the start, on once the section 13 sign has been stepped on, and off again
// after a reset. A shot at the stand therefore counts only if the sign came first, while the front
// goal needs no preparation to fail the level.
constexpr Vector3 kFrontGoal{0.0f, 0.0f, -12.0f};
constexpr Vector3 kStandGoal{11.0f, 0.0f, -3.0f};
constexpr Vector3 kSign12{6.0f, 0.0f, -9.5f};
constexpr Vector3 kSign13{6.0f, 0.0f, -3.0f};
constexpr Vector3 kSign14{6.0f, 0.0f, 3.5f};
constexpr Vector3 kBesideSign13{2.5f, 0.0f, -3.0f};

class Level13Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session.booted());
    rule = session.node<Level13StandGoalRule>("Gameplay/Level13StandGoalRule");
    // Taken once and used again after resets, so a reset has to keep this node and change only its
    // state.
    stand_area = session.node<Area3D>("Gameplay/StandGoalPuzzle/StandTarget/StandGoalArea");
    ASSERT_NE(rule, nullptr);
    ASSERT_NE(stand_area, nullptr);
  }
  void find_the_stand() {
    // The route goes round the ball so that it is still on its spot for the shot that follows.
    ASSERT_TRUE(session.walk_around_ball_to(kSign13));
    ASSERT_TRUE(rule->has_found_stand_clue());
  }
  LevelSession session{"scenes/levels/level_13_stand_goal"};
  Level13StandGoalRule* rule = nullptr;
  Area3D* stand_area = nullptr;
};

TEST_F(Level13Test, TheSection13SignOpensTheStandGoalAndAShotIntoItCompletes) {
  // The starting state matters: without this check, an area that was always on would pass the rest
  // of the test.
  EXPECT_FALSE(stand_area->is_monitoring());
  find_the_stand();
  EXPECT_TRUE(stand_area->is_monitoring());
  EXPECT_TRUE(session.node<Node3D>("Gameplay/StandGoalPuzzle/StandTarget/StandGoalOpenBeacon")->is_visible());
  EXPECT_TRUE(session.node<Node>("Gameplay/FeedbackAudio/StandClueFoundPlayer")->has_meta("last_feedback_play_time_msec"));

  ASSERT_TRUE(session.kick_toward(kStandGoal, 0.5));
  ASSERT_EQ(session.wait_until_judged(5.0), LevelManager::COMPLETED)
      << "ball at " << to_string(session.ball()->get_global_position());
  EXPECT_TRUE(rule->has_stand_goal_completed());
  EXPECT_NE(session.progress_file_text().find("level_13"), std::string::npos);
}

TEST_F(Level13Test, TheObviousShotIntoTheFrontGoalFails) {
  ASSERT_TRUE(session.kick_toward(kFrontGoal, 0.8));
  ASSERT_EQ(session.wait_until_judged(5.0), LevelManager::FAILED)
      << "ball at " << to_string(session.ball()->get_global_position());
  EXPECT_TRUE(rule->has_front_goal_failed());
}

TEST_F(Level13Test, AShotIntoTheClosedStandGoalIsNotJudged) {
  ASSERT_TRUE(session.kick_toward(kStandGoal, 0.5));
  // The wait gives back the level's state when its time runs out, so PLAYING means four seconds
  // passed without a verdict.
  EXPECT_EQ(session.wait_until_judged(4.0), LevelManager::PLAYING);
  EXPECT_EQ(rule->get_stand_goal_state(), "SEARCHING_STAND");
}

TEST_F(Level13Test, TheDecoySignsFlashAndLeaveTheStandGoalClosed) {
  struct Decoy {
    Vector3 at;
    const char* name;
  } decoys[] = {{kSign12, "StandSection12"}, {kSign14, "StandSection14"}};
  // The expected running total: the first decoy must bring the rule's count to 1 and the second to
  // 2. An extra trigger on the way would break the match.
  int count = 0;
  for (const Decoy& d : decoys) {
    // Round the section 13 sign, which lies between the two decoys.
    ASSERT_TRUE(session.walk_around_ball_to(kBesideSign13));
    ASSERT_TRUE(session.walk_to(d.at));
    // The increment inside the macro is fine because EXPECT_EQ evaluates each argument exactly
    // once.
    EXPECT_EQ(rule->get_decoy_trigger_count(), ++count);
    EXPECT_EQ(rule->get_last_decoy_name(), d.name);
    EXPECT_TRUE(session.node<Node3D>(std::string("Gameplay/StandGoalPuzzle/StandSigns/") + d.name +
                                     "/DecoySectionInvalidFlash")
                    ->is_visible());
  }
  // Checked after both decoys, so neither one nor the pair together may open the goal.
  EXPECT_FALSE(rule->is_stand_goal_open());
  EXPECT_EQ(session.state(), LevelManager::PLAYING);
}

TEST_F(Level13Test, AResetAfterFindingTheStandClosesItUntilTheSignIsFoundAgain) {
  find_the_stand();
  session.reset_level();
  EXPECT_FALSE(rule->has_found_stand_clue());
  // Both the clue flag and the area must go back; an area left on would still accept a shot
  // without the sign.
  EXPECT_FALSE(stand_area->is_monitoring());
  find_the_stand();
  ASSERT_TRUE(session.kick_toward(kStandGoal, 0.5));
  EXPECT_EQ(session.wait_until_judged(5.0), LevelManager::COMPLETED);
}

}  // namespace
}  // namespace qv::test
