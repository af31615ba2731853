// Level 08 played as a player would: the display on the goal counts 01 to 09; a shot that arrives
// while it shows 07 scores, any other number (the green bait at 02 included) fails.
#include <gtest/gtest.h>

#include <memory>

#include "engine/physics/area3d.h"
#include "game/levels/rules/level08_equals_what_rule.h"
#include "tests/support/level_session.h"

namespace qv::test {
namespace {

// Timing decides this level, so the tests release the kick by the number on display and allow for
// the ball's flight. The goal has a closed and an active area, and only one of them monitors while
// play is on: the closed one at the start and at the bait, the active one at seven. After a
// verdict both are off and the number stands still. The session sits behind a pointer so that a
// test can replace it and try several timings, each from a fresh count.
constexpr Vector3 kGoalCentre{0.0f, 0.0f, -12.0f};

class Level08Test : public ::testing::Test {
 protected:
  // Setup goes through boot() so that a test can run the same steps again for each of its cases.
  void SetUp() override { boot(); }
  /// A fresh start of the level.
  void boot() {
    // The new session is built before the old one is destroyed. The raw pointers below still refer
    // to the old level at that moment, so they must all be fetched again here.
    session = std::make_unique<LevelSession>("scenes/levels/level_08_equals_what");
    ASSERT_TRUE(session->booted());
    rule = session->node<Level08EqualsWhatRule>("Gameplay/Level08EqualsWhatRule");
    closed_area = session->node<Area3D>("Gameplay/GoalTarget/GoalClosedFailArea");
    active_area = session->node<Area3D>("Gameplay/GoalTarget/GoalActiveArea");
    ASSERT_TRUE(rule && closed_area && active_area);
  }
  Node3D* ones_digit(int number) {
    // Works for single digits only, because the zero is part of the name: 2 gives "Digit02".
    return session->node<Node3D>("Gameplay/GoalTarget/NumberDisplay/OnesDigit/Digit0" + std::to_string(number));
  }
  /// Charges a full kick at the goal and lets go once the display has shown `number` for
  /// `into_number` seconds: the ball then needs about a second and a half to arrive.
  void shoot_when_showing(int number, double into_number) {
    session->turn_toward(kGoalCentre);
    session->approach();
    // The approach moves the player, so the aim is set again from the new position.
    session->turn_toward(kGoalCentre);
    // The charge is built up before the wait, so that nothing but the release is left to do when
    // the number appears.
    session->charge_for(0.9);
    ASSERT_TRUE(session->hold_until([&] { return rule->get_current_number() == number; }, 10.0));
    session->step_seconds(into_number);
    ASSERT_TRUE(session->release());
  }
  std::unique_ptr<LevelSession> session;
  Level08EqualsWhatRule* rule = nullptr;
  Area3D* closed_area = nullptr;
  Area3D* active_area = nullptr;
};

TEST_F(Level08Test, AShotTimedToArriveAtSevenScores) {
  // The release comes at 5, two numbers ahead of the target, because the display goes on counting
  // while the ball is on its way.
  shoot_when_showing(5, 0.5);
  ASSERT_EQ(session->wait_until_judged(4.0), LevelManager::COMPLETED) << "arrived at " << rule->get_current_number();
  session->step(2);
  EXPECT_TRUE(rule->has_completed_on_scoring_number());
  EXPECT_NE(session->progress_file_text().find("level_08"), std::string::npos);
  // Time enough for the display to move on if it were still counting, which gives the next check
  // its meaning.
  session->step_seconds(1.5);
  EXPECT_EQ(rule->get_current_number(), 7) << "the number freezes once play ends";
  EXPECT_FALSE(closed_area->is_monitoring());
  EXPECT_FALSE(active_area->is_monitoring());
}

TEST_F(Level08Test, TheGreenBaitAndOtherNumbersFail) {
  struct Case {
    // A release as 1 appears sends the ball off ahead of the bait at 2; one half a second into 8
    // comes when 7 has already gone by. The exact number on arrival is left open, and the loop
    // only requires that it is not 7.
    int release_at;
    double into_number;
  } cases[] = {{1, 0.0}, {8, 0.5}};
  for (const Case& c : cases) {
    boot();
    shoot_when_showing(c.release_at, c.into_number);
    ASSERT_EQ(session->wait_until_judged(4.0), LevelManager::FAILED) << "released at " << c.release_at;
    EXPECT_TRUE(rule->has_failed_on_wrong_number());
    EXPECT_NE(rule->get_current_number(), 7);
    EXPECT_TRUE(session->node<Node3D>("Gameplay/GoalTarget/WrongNumberPulse")->is_visible());
  }
}

TEST_F(Level08Test, TheBaitNumberDressesTheGoalAndFlashesOnce) {
  ASSERT_TRUE(session->hold_until([&] { return rule->get_current_number() == 2; }, 3.0));
  EXPECT_TRUE(session->node<Node3D>("Gameplay/GoalTarget/GoalArmedVisual")->is_visible());
  EXPECT_FALSE(session->node<Node3D>("Gameplay/GoalTarget/GoalInactiveVisual")->is_visible());
  EXPECT_TRUE(session->node<Node3D>("Gameplay/GoalTarget/CorrectWindowFlash")->is_visible());
  EXPECT_TRUE(closed_area->is_monitoring()) << "the bait is still closed";
  // After 0.6 seconds the flash must be over while the digit still reads 2: the flash marks the
  // start of the number and does not last as long as it does.
  session->step_seconds(0.6);
  EXPECT_FALSE(session->node<Node3D>("Gameplay/GoalTarget/CorrectWindowFlash")->is_visible());
  EXPECT_TRUE(ones_digit(2)->is_visible());
  EXPECT_FALSE(ones_digit(1)->is_visible());
}

TEST_F(Level08Test, AResetAtSevenStartsTheCountAgainClosed) {
  // The reset is made at the one number that opens the goal, so the areas have a swapped state to
  // return from.
  ASSERT_TRUE(session->hold_until([&] { return rule->get_current_number() == 7; }, 8.0));
  EXPECT_TRUE(active_area->is_monitoring());
  EXPECT_FALSE(closed_area->is_monitoring());
  session->reset_level();
  EXPECT_EQ(rule->get_current_number(), 1);
  EXPECT_TRUE(ones_digit(1)->is_visible());
  EXPECT_FALSE(active_area->is_monitoring());
  EXPECT_TRUE(closed_area->is_monitoring());
  // The timing of the first test is used again: it only works if the count after a reset runs as
  // it does after a boot.
  shoot_when_showing(5, 0.5);
  EXPECT_EQ(session->wait_until_judged(4.0), LevelManager::COMPLETED);
}

}  // namespace
}  // namespace qv::test
