// Level 17 played as a player would: the goal is a trap; kicking the ball from lane 17's penalty
// spot down the lane knocks its ten pins and completes the level.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/node3d.h"
#include "game/levels/rules/level_17_soccer_bowling_rule.h"
#include "tests/support/level_session.h"

namespace qv {
namespace {

constexpr const char* kScene = "scenes/levels/level_17_soccer_bowling";
constexpr const char* kLanes = "Gameplay/SoccerBowlingPuzzle/BowlingLanes/";

class Level17Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session.booted());
    rule = session.node<Level17SoccerBowlingRule>("Gameplay/Level17SoccerBowlingRule");
    ASSERT_NE(rule, nullptr);
  }
  Vector3 at(const std::string& path) const { return session.node<Node3D>(path)->get_global_position(); }
  /// A point far down a lane, on its centre line.
  Vector3 down_lane(const std::string& lane) const { return at(std::string(kLanes) + lane) + Vector3(12, 0, 0); }
  /// Kicks down `lane` and waits for the ball to come to rest at the lane's end.
  void bowl(const std::string& lane, double charge, Vector3 aim_offset = Vector3(0.0f)) {
    ASSERT_TRUE(session.kick_toward(down_lane(lane) + aim_offset, charge)) << lane;
    session.step_seconds(0.8);
    session.wait_until_ball_rests(10.0);
  }
  bool standing(int pin) const {
    char name[16];
    std::snprintf(name, sizeof name, "TruePin%02d", pin);
    return session.node<Node3D>(std::string(kLanes) + "Lane17/TruePins/" + name + "/BowlingPinTargetVisual")->is_visible();
  }

  test::LevelSession session{kScene};
  Level17SoccerBowlingRule* rule = nullptr;
};

TEST_F(Level17Test, KickDownLane17FromItsSpotKnocksAllTenPinsAndCompletes) {
  ASSERT_TRUE(session.kick_toward(down_lane("Lane17"), 0.55));
  EXPECT_TRUE(rule->is_valid_bowling_kick_armed()) << "the ball left from the lane's penalty spot";
  ASSERT_EQ(session.wait_until_judged(4.0), LevelManager::COMPLETED) << rule->get_hit_pin_count() << " pins";
  EXPECT_TRUE(rule->has_bowling_completed());
  EXPECT_FALSE(standing(1));
  EXPECT_TRUE(session.node<Node3D>(std::string(kLanes) + "Lane17/BowlingCounterPips/CounterPip10")->is_visible());
  EXPECT_NE(session.progress_file_text().find("level_17"), std::string::npos) << session.progress_file_text();
}

TEST_F(Level17Test, ShotAtTheGoalFails) {
  ASSERT_TRUE(session.kick_toward(at("Gameplay/GoalTarget"), 0.85));
  ASSERT_EQ(session.wait_until_judged(4.0), LevelManager::FAILED);
  EXPECT_TRUE(rule->has_front_goal_failed());
  EXPECT_TRUE(session.node<Node3D>("Gameplay/GoalTarget/FrontGoalInvalidFlash")->is_visible());
}

TEST_F(Level17Test, ResetAfterSomePinsStandsThemAllUpAgain) {
  bowl("Lane17", 0.55, Vector3(0, 0, 1.6f));  // a bowl off to one side knocks only some pins
  const int knocked = rule->get_hit_pin_count();
  ASSERT_GT(knocked, 0);
  ASSERT_LT(knocked, 10);
  session.reset_level();
  EXPECT_EQ(rule->get_hit_pin_count(), 0);
  for (int pin = 1; pin <= 10; ++pin) EXPECT_TRUE(standing(pin)) << pin;
  EXPECT_FALSE(rule->is_valid_bowling_kick_armed());

  ASSERT_TRUE(session.kick_toward(down_lane("Lane17"), 0.55));
  EXPECT_EQ(session.wait_until_judged(4.0), LevelManager::COMPLETED);
}

TEST_F(Level17Test, DecoyLanePinsOnlyGiveFeedback) {
  bowl("LaneA", 0.6);
  EXPECT_GT(rule->get_decoy_hit_count(), 0);
  EXPECT_EQ(rule->get_hit_pin_count(), 0);
  EXPECT_EQ(session.state(), LevelManager::PLAYING);
}

TEST(Level17Scene, LightTwinBootsAndCarriesTheRule) {
  test::LevelSession twin{"scenes/levels/level_17_soccer_bowling_minigame"};
  ASSERT_TRUE(twin.booted());
  EXPECT_NE(twin.node<Level17SoccerBowlingRule>("Gameplay/Level17SoccerBowlingRule"), nullptr);
}

}  // namespace
}  // namespace qv
