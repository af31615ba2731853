// Level 23 played as a player would: a teammate passes the bomb, its fuse is lit as it reaches
// the receiving zone, and kicking it into the safe bin before the fuse runs out completes the
// level. The goal is the trap; a fuse left to burn out fails the level.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/core/node3d.h"
#include "game/levels/rules/level_23_bomb_ball_rule.h"
#include "tests/support/level_session.h"

namespace qv {
namespace {

constexpr const char* kScene = "scenes/levels/level_23_bomb_ball";
constexpr const char* kBin = "Gameplay/BombDisposalPuzzle/SafeBinSetup/SafeBombBin";

class Level23Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session.booted());
    rule = session.node<Level23Rule>("Gameplay/Level23Rule");
    ASSERT_NE(rule, nullptr);
  }
  Vector3 at(const std::string& path) const { return session.node<Node3D>(path)->get_global_position(); }
  bool shown(const std::string& path) const { return session.node<Node3D>(path)->is_visible(); }
  /// The bin's mouth, a little in front of it along its opening.
  Vector3 bin_mouth() const {
    const Transform3D bin = session.node<Node3D>(kBin)->get_global_transform();
    return bin.xform(Vector3(0, 0.33f, 0.6f));
  }
  /// A firmer kick for a longer way, as a player judges it by eye.
  double charge_to_bin() const {
    const float distance = glm::distance(session.ball()->get_global_position(), bin_mouth());
    return std::clamp(0.15 + 0.065 * double(distance), 0.3, 0.85);
  }
  /// Waits for the pass to cross the receiving zone and roll out until it is slow enough to
  /// line up a kick, the fuse burning.
  void receive_the_pass() {
    session.step_seconds(1.0);
    for (int frame = 0; frame < 360 && glm::length(session.ball()->get_linear_velocity()) > 0.3f; ++frame) session.step();
    ASSERT_LE(glm::length(session.ball()->get_linear_velocity()), 0.3f) << "the heavy bomb slows down";
    ASSERT_EQ(rule->get_level23_state(), "BOMB_IN_PLAY");
  }

  test::LevelSession session{kScene};
  Level23Rule* rule = nullptr;
};

TEST_F(Level23Test, ReceivedBombKickedIntoTheSafeBinInTimeCompletes) {
  EXPECT_EQ(rule->get_active_passer_index(), 0) << "a fresh visit starts with the left teammate";
  EXPECT_TRUE(shown("Gameplay/BombTeammateSetup/PassRouteGuideLeft"));
  receive_the_pass();
  EXPECT_EQ(rule->get_timer_started_from(), "BombReceivingZone");
  EXPECT_TRUE(shown("Gameplay/BombTeammateSetup/BombTimerVisual"));

  ASSERT_TRUE(session.kick_toward(bin_mouth(), charge_to_bin()));
  ASSERT_EQ(session.wait_until_judged(4.0), LevelManager::COMPLETED) << rule->get_level23_state();
  EXPECT_TRUE(rule->has_safe_bin_completed());
  EXPECT_GT(rule->get_time_remaining(), 0.0);
  EXPECT_TRUE(shown(std::string(kBin) + "/SafeBombBinCompletePulse"));
  EXPECT_NE(session.progress_file_text().find("level_23"), std::string::npos) << session.progress_file_text();
}

TEST_F(Level23Test, BombKickedIntoTheGoalExplodes) {
  receive_the_pass();
  ASSERT_TRUE(session.kick_toward(at("Gameplay/GoalTarget"), 0.7));
  ASSERT_EQ(session.wait_until_judged(5.0), LevelManager::FAILED);
  EXPECT_TRUE(rule->has_goal_explosion_failed());
  EXPECT_TRUE(shown("Gameplay/GoalTarget/GoalExplosionFlash"));
}

TEST_F(Level23Test, FuseLeftToBurnOutFails) {
  receive_the_pass();
  const double left = rule->get_time_remaining();
  session.step_seconds(left - 0.5);
  EXPECT_EQ(session.state(), LevelManager::PLAYING);
  ASSERT_EQ(session.wait_until_judged(1.0), LevelManager::FAILED);
  EXPECT_TRUE(rule->has_timer_expired_failed());
  EXPECT_TRUE(shown("Gameplay/Ball/BombTimeoutExplosionFlash"));
  EXPECT_TRUE(shown("Gameplay/BombTeammateSetup/BombTimerVisual"));
}

TEST_F(Level23Test, ResetWithTheFuseBurningBringsTheNextPasserAndTheBinStillWorks) {
  receive_the_pass();
  session.reset_level();
  EXPECT_FALSE(rule->is_bomb_timer_active()) << "the reset put the fuse out";
  EXPECT_FALSE(shown("Gameplay/BombTeammateSetup/BombTimerVisual"));
  EXPECT_EQ(rule->get_active_passer_index(), 2) << "the back teammate passes next";
  receive_the_pass();
  EXPECT_EQ(rule->get_receiving_zone_entry_count(), 1) << "a fresh fuse, lit anew by this pass";

  ASSERT_TRUE(session.kick_toward(bin_mouth(), charge_to_bin()));
  EXPECT_EQ(session.wait_until_judged(4.0), LevelManager::COMPLETED);
}

TEST(Level23Scene, LightTwinBootsAndCarriesTheRule) {
  test::LevelSession twin{"scenes/levels/level_23_bomb_ball_minigame"};
  ASSERT_TRUE(twin.booted());
  EXPECT_NE(twin.node<Level23Rule>("Gameplay/Level23Rule"), nullptr);
}

}  // namespace
}  // namespace qv
