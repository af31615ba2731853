// Level 09 played as a player would: the pass to the teammate switches the true stamp on and the
// ball comes back to its spot; kicking it into the stamp's rebound zone sends it through the
// goal's side entry. The straight shot and the decoy stamp fail; a hit on the stamp before the
// pass only pulses; a reset during the relay leaves nothing of it behind.
#include <gtest/gtest.h>

#include "game/levels/rules/level09_relay_rebound_rule.h"
#include "tests/support/level_session.h"

namespace qv::test {
namespace {

constexpr Vector3 kTeammate{10.0f, 0.0f, -4.0f};
constexpr Vector3 kReturnSpot{6.5f, 0.33f, -6.0f};
constexpr Vector3 kReboundZone{6.5f, 0.0f, -13.2f};
constexpr Vector3 kTrueStamp{6.5f, 0.0f, -14.6f};
constexpr Vector3 kDecoyStamp{-6.5f, 0.0f, -14.4f};
constexpr Vector3 kGoalCentre{0.0f, 0.0f, -12.0f};
constexpr Vector3 kBallSpawn{0.0f, 0.33f, 3.0f};

using Rule = Level09RelayReboundRule;

class Level09Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session.booted());
    rule = session.node<Rule>("Gameplay/Level09RelayReboundRule");
    ASSERT_NE(rule, nullptr);
  }
  bool shown(const char* path) { return session.node<Node3D>(path)->is_visible(); }
  /// The pass, the teammate's kick at the stamp and the ball back on its spot.
  void relay() {
    ASSERT_TRUE(session.kick_toward(kTeammate, 0.45));
    ASSERT_TRUE(session.hold_until([&] { return rule->is_wall_stamp_active(); }, 5.0)) << rule->get_relay_state();
    session.wait_until_ball_rests(3.0);
    ASSERT_LT(glm::length(session.ball()->get_global_position() - kReturnSpot), 0.3f);
  }
  void expect_first_state() {
    EXPECT_EQ(rule->relay_state, Rule::WAITING_FOR_TEAMMATE_PASS);
    EXPECT_FALSE(rule->is_wall_stamp_active());
    EXPECT_TRUE(shown("Gameplay/WallStamps/TrueWallStamp/TrueWallStampVisualInactive"));
    EXPECT_FALSE(shown("Gameplay/WallStamps/TrueWallStamp/TrueWallStampVisualActive"));
    EXPECT_FALSE(shown("Gameplay/RelayRoute/ReturnBallSpotVisual"));
    EXPECT_FALSE(shown("Gameplay/GoalTarget/SideEntryGuide"));
  }

  LevelSession session{"scenes/levels/level_09_relay_rebound"};
  Rule* rule = nullptr;
};

TEST_F(Level09Test, ThePassAndTheReboundScoreThroughTheSideEntry) {
  expect_first_state();
  relay();
  EXPECT_TRUE(shown("Gameplay/RelayRoute/ReturnBallSpotVisual"));
  EXPECT_TRUE(shown("Gameplay/GoalTarget/SideEntryGuide"));
  EXPECT_TRUE(session.node<Node>("Gameplay/Teammate/FeedbackAudio/TeammateReceivePlayer")
                  ->has_meta("last_feedback_play_time_msec"));

  ASSERT_TRUE(session.kick_toward(kReboundZone, 0.45));
  ASSERT_EQ(session.wait_until_judged(4.0), LevelManager::COMPLETED)
      << "ball at " << to_string(session.ball()->get_global_position());
  EXPECT_TRUE(rule->has_player_rebounded());
  EXPECT_TRUE(rule->has_completed_from_side_entry());
  EXPECT_NE(session.progress_file_text().find("level_09"), std::string::npos);
}

TEST_F(Level09Test, TheStraightShotAndTheDecoyStampFail) {
  struct Case {
    Vector3 target;
    bool decoy;
  };
  for (const Case& c : {Case{kGoalCentre, false}, Case{kDecoyStamp, true}}) {
    SCOPED_TRACE(c.decoy ? "decoy stamp" : "straight at the goal");
    if (session.state() != LevelManager::PLAYING) session.reset_level();
    ASSERT_TRUE(session.kick_toward(c.target, 0.9));
    ASSERT_EQ(session.wait_until_judged(4.0), LevelManager::FAILED);
    EXPECT_EQ(rule->has_decoy_wall_failed(), c.decoy);
    EXPECT_EQ(rule->has_front_goal_failed(), !c.decoy);
    EXPECT_EQ(shown("Gameplay/WallStamps/DecoyWallStamp/DecoyErrorPulse"), c.decoy);
  }
}

TEST_F(Level09Test, AShotAtTheStampBeforeThePassOnlyPulses) {
  ASSERT_TRUE(session.kick_toward(kTrueStamp, 0.9));
  ASSERT_TRUE(session.hold_until([&] { return rule->get_direct_true_wall_hits() == 1; }, 4.0));
  EXPECT_TRUE(shown("Gameplay/WallStamps/TrueWallStamp/DirectInactivePulse"));
  session.wait_until_ball_rests(6.0);
  EXPECT_EQ(session.state(), LevelManager::PLAYING);
  expect_first_state();
}

TEST_F(Level09Test, AResetDuringTheRelayCancelsItAndTheRelayWorksAgain) {
  ASSERT_TRUE(session.kick_toward(kTeammate, 0.45));
  ASSERT_TRUE(session.hold_until([&] { return rule->relay_state == Rule::TEAMMATE_KICKING; }, 4.0));
  session.reset_level();
  session.step(90);
  EXPECT_LT(glm::length(session.ball()->get_global_position() - kBallSpawn), 0.1f)
      << "the teammate's kick never comes: " << to_string(session.ball()->get_global_position());
  expect_first_state();

  relay();
  session.reset_level();
  expect_first_state();
  relay();
  ASSERT_TRUE(session.kick_toward(kReboundZone, 0.5));
  EXPECT_EQ(session.wait_until_judged(4.0), LevelManager::COMPLETED);
}

}  // namespace
}  // namespace qv::test
