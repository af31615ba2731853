// Level 10 played as a player would: walking into the trophy opens the goal for ten seconds and
// a shot inside the window scores. A shot before the trophy or after the window fails; a player
// who stays on the trophy past the window must step off and on again; a reset locks the goal.
#include <gtest/gtest.h>

#include <functional>

#include "game/levels/rules/level10_trophy_gate_rule.h"
#include "tests/support/level_session.h"

namespace qv::test {
namespace {

// Plays the level through a LevelSession: walks and kicks move the game on frame by frame, and the
// results are read back from the rule node, the level's state and the visibility of scene nodes.
// Opening the goal through the trophy is the shared first step, and the window it starts runs down
// with every later step of the session, so walking and lining up a kick use part of it. Each test
// gets its own fixture and session, while the rule pointer taken in SetUp stays in use across
// resets within a test.
constexpr Vector3 kTrophyStep{-6.0f, 0.0f, -1.0f};  // inside the trophy volume, beside the pedestal
constexpr Vector3 kOffTrophy{-3.0f, 0.0f, 2.0f};
constexpr Vector3 kGoalCentre{0.0f, 0.0f, -12.0f};

using Rule = Level10TrophyGateRule;

class Level10Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session.booted());
    rule = session.node<Rule>("Gameplay/Level10TrophyGateRule");
    ASSERT_NE(rule, nullptr);
  }
  // The wait on the open goal is the real condition here; a walk that ends short of the trophy
  // shows up as a timeout after one second, with the rule's state in the message.
  void touch_trophy() {
    session.walk_to(kTrophyStep);
    ASSERT_TRUE(session.hold_until([&] { return rule->is_goal_open(); }, 1.0)) << rule->get_trophy_gate_state();
  }
  bool shown(const char* path) { return session.node<Node3D>(path)->is_visible(); }

  LevelSession session{"scenes/levels/level_10_trophy_gate"};
  Rule* rule = nullptr;
};

TEST_F(Level10Test, TheTrophyOpensTheGoalAndAShotInsideTheWindowScores) {
  EXPECT_TRUE(shown("Gameplay/GoalTarget/GoalLockedVisual"));
  touch_trophy();
  EXPECT_TRUE(shown("Gameplay/GoalTarget/GoalOpenBeacon"));
  EXPECT_TRUE(shown("Gameplay/RouteGuides/LoungeToPitchGuide"));
  EXPECT_TRUE(session.node<Node>("Gameplay/FeedbackAudio/TrophyActivatedPlayer")->has_meta("last_feedback_play_time_msec"));

  ASSERT_TRUE(session.kick_toward(kGoalCentre, 0.85));
  ASSERT_EQ(session.wait_until_judged(4.0), LevelManager::COMPLETED);
  // Read after the verdict, so it relies on the remaining time staying readable once the level is
  // completed.
  EXPECT_GT(rule->get_time_remaining(), 0.0) << "scored inside the window";
  EXPECT_NE(session.progress_file_text().find("level_10"), std::string::npos);
}

TEST_F(Level10Test, AShotOutsideTheWindowFails) {
  struct Case {
    const char* when;
    std::function<void()> before;
  } cases[] = {
      {"before the trophy", [] {}},
      {"after the window ran out",
       [this] {
         touch_trophy();
         session.walk_to(kOffTrophy);
         // Walking off has already used some of the window, so ten more seconds are certain to
         // pass its end.
         session.step_seconds(10.0);
         ASSERT_EQ(rule->get_trophy_gate_state(), "EXPIRED");
         ASSERT_EQ(session.state(), LevelManager::PLAYING) << "running out does not fail";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    // The first case leaves the level FAILED, so the second starts with a reset; on the first pass
    // the level is already playing and nothing is reset.
    if (session.state() != LevelManager::PLAYING) session.reset_level();
    c.before();
    ASSERT_TRUE(session.kick_toward(kGoalCentre, 0.85));
    ASSERT_EQ(session.wait_until_judged(4.0), LevelManager::FAILED);
    EXPECT_TRUE(rule->has_closed_goal_failed());
  }
}

TEST_F(Level10Test, StayingOnTheTrophyPastTheWindowNeedsAStepOffAndOn) {
  touch_trophy();
  // Half a second more than the window, with the player still on the trophy.
  session.step_seconds(10.5);
  ASSERT_EQ(rule->get_trophy_gate_state(), "EXPIRED");
  session.step_seconds(2.0);
  EXPECT_EQ(rule->get_trophy_gate_state(), "EXPIRED") << "standing on does not reopen the goal";
  session.walk_to(kOffTrophy);
  touch_trophy();
  // The tolerance accepts 9.4 to 10.6 seconds, so a window that had kept running from the first
  // touch could not pass.
  EXPECT_NEAR(rule->get_time_remaining(), 10.0, 0.6) << "a fresh window, less the steps since the touch";
}

TEST_F(Level10Test, AResetLocksTheGoalAndTheTrophyWorksAgain) {
  touch_trophy();
  session.reset_level();
  EXPECT_EQ(rule->get_trophy_gate_state(), "LOCKED");
  EXPECT_TRUE(shown("Gameplay/GoalTarget/GoalLockedVisual"));
  EXPECT_FALSE(shown("Gameplay/GoalTarget/GoalCountdownVisual"));

  touch_trophy();
  ASSERT_TRUE(session.kick_toward(kGoalCentre, 0.85));
  EXPECT_EQ(session.wait_until_judged(4.0), LevelManager::COMPLETED);
}

}  // namespace
}  // namespace qv::test
