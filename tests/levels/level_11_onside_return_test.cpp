// Level 11 played as a player would: standing five seconds in the onside return zone sounds the
// ready cue and opens the goal, and the shot then scores. A shot while offside fails, also after
// a hold cut short; leaving the zone restarts the hold; a reset puts the player offside again.
#include <gtest/gtest.h>

#include "game/levels/rules/level11_onside_return_rule.h"
#include "tests/support/level_session.h"

namespace qv::test {
namespace {

// Walks the player in and out of the zone, counts the time spent there in session frames, and
// checks the rule's hold time, its state and the matching visuals. The hold builds up only as the
// session steps, so the tests control it exactly by how long they step between entering and
// leaving. A kick at the goal then settles the level: completed if the goal has opened, failed if
// not. Every test starts from its own booted session.
constexpr Vector3 kZone{5.0f, 0.0f, 4.0f};
constexpr Vector3 kOutside{2.0f, 0.0f, 6.5f};
constexpr Vector3 kGoalCentre{0.0f, 0.0f, -12.0f};

using Rule = Level11OnsideReturnRule;

class Level11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session.booted());
    rule = session.node<Rule>("Gameplay/Level11OnsideReturnRule");
    ASSERT_NE(rule, nullptr);
  }
  void enter_zone() {
    session.walk_to(kZone);
    // There is no waiting here: the rule must already see the player inside when the walk returns.
    ASSERT_TRUE(rule->is_player_inside_onside_return_trigger());
  }
  /// Stands in the zone until the goal opens; the seconds from the entry.
  double hold_until_onside() {
    enter_zone();
    // The hold starts while the walk is still finishing, so the time already gathered is read
    // first and added to the frames counted below. With 0.2 s on arrival and 288 frames of 1/60 s,
    // the result is 0.2 + 4.8 = 5.0.
    const double held_on_arrival = rule->get_onside_return_hold_seconds();
    int frames = 0;
    // The limit of 480 frames ends the loop if the goal stays shut, so callers check is_goal_open
    // themselves.
    while (!rule->is_goal_open() && frames < 8 * 60) {
      session.step(1);
      ++frames;
    }
    return held_on_arrival + frames * LevelSession::kFrame;
  }
  bool shown(const char* path) { return session.node<Node3D>(path)->is_visible(); }

  LevelSession session{"scenes/levels/level_11_onside_return"};
  Rule* rule = nullptr;
};

TEST_F(Level11Test, AFullHoldInTheZoneOpensTheGoalAndTheShotScores) {
  EXPECT_TRUE(shown("Gameplay/OnsideReturn/OffsideStatusVisual"));
  const double held = hold_until_onside();
  ASSERT_TRUE(rule->is_goal_open());
  // The 0.05 s below five seconds leaves room for frame rounding in the sum.
  EXPECT_GE(held, 4.95);
  EXPECT_TRUE(shown("Gameplay/OnsideReturn/OnsideStatusVisual"));
  EXPECT_TRUE(shown("Gameplay/GoalTarget/GoalOpenVisual"));
  EXPECT_TRUE(shown("Gameplay/RouteGuides/ReturnToBallGuide"));
  EXPECT_TRUE(session.node<Node>("Gameplay/FeedbackAudio/OnsideReadyPlayer")->has_meta("last_feedback_play_time_msec"));

  ASSERT_TRUE(session.kick_toward(kGoalCentre, 0.85));
  ASSERT_EQ(session.wait_until_judged(4.0), LevelManager::COMPLETED);
  EXPECT_NE(session.progress_file_text().find("level_11"), std::string::npos);
}

TEST_F(Level11Test, AShotWhileOffsideFails) {
  struct Case {
    const char* when;
    double seconds_in_zone;
  };
  // A time of 0.0 skips the zone altogether. The 4.0 leaves under a second for what was gathered
  // on arrival, and the assertion below confirms that the goal is still shut before the kick.
  for (const Case& c : {Case{"straight away", 0.0}, Case{"after a hold cut short", 4.0}}) {
    SCOPED_TRACE(c.when);
    if (session.state() != LevelManager::PLAYING) session.reset_level();
    if (c.seconds_in_zone > 0.0) {
      enter_zone();
      session.step_seconds(c.seconds_in_zone);
      ASSERT_FALSE(rule->is_goal_open());
    }
    ASSERT_TRUE(session.kick_toward(kGoalCentre, 0.85));
    ASSERT_EQ(session.wait_until_judged(4.0), LevelManager::FAILED);
    EXPECT_TRUE(rule->has_closed_goal_failed());
    EXPECT_TRUE(shown("Gameplay/GoalTarget/GoalInvalidFlash"));
  }
}

TEST_F(Level11Test, LeavingTheZoneRestartsTheHold) {
  enter_zone();
  session.step_seconds(3.5);
  session.walk_to(kOutside);
  ASSERT_FALSE(rule->is_goal_open());
  // Compared exactly: leaving must set the hold back to zero, not just pause it or let it run
  // down.
  EXPECT_EQ(rule->get_onside_return_hold_seconds(), 0.0);
  EXPECT_GE(hold_until_onside(), 4.95) << "a full hold again, not the rest of the first";
}

TEST_F(Level11Test, AResetPutsThePlayerOffsideAgain) {
  // The returned time is not needed here, only the open goal, which the next line checks because
  // the wait can also end on its frame limit.
  hold_until_onside();
  ASSERT_TRUE(rule->is_goal_open());
  session.reset_level();
  EXPECT_EQ(rule->get_onside_return_state(), "OFFSIDE");
  EXPECT_EQ(rule->get_onside_return_hold_seconds(), 0.0);
  EXPECT_TRUE(shown("Gameplay/OnsideReturn/OffsideStatusVisual"));
  EXPECT_TRUE(shown("Gameplay/GoalTarget/GoalLockedVisual"));

  hold_until_onside();
  ASSERT_TRUE(session.kick_toward(kGoalCentre, 0.85));
  EXPECT_EQ(session.wait_until_judged(4.0), LevelManager::COMPLETED);
}

}  // namespace
}  // namespace qv::test
