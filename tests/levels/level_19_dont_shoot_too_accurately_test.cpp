// Level 19 played as a player would: the goal's centre is a trap; each of the review frame's three
// targets is hit by its own kick from the penalty spot, and after each hit the player brings the
// ball back to the spot by walking up to it and kicking it there.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/core/node3d.h"
#include "game/levels/rules/level_19_dont_shoot_too_accurately_rule.h"
#include "tests/support/level_session.h"

namespace qv {
namespace {

constexpr const char* kScene = "scenes/levels/level_19_dont_shoot_too_accurately";
constexpr const char* kTargets = "Gameplay/OffTargetVarPuzzle/VarFrames/TrueOffTargetTarget/VarHitTargets/";
constexpr const char* kSpot = "Gameplay/OffTargetVarPuzzle/PenaltyKickSetup";

class Level19Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session.booted());
    rule = session.node<Level19Rule>("Gameplay/Level19Rule");
    ASSERT_NE(rule, nullptr);
  }
  Vector3 at(const std::string& path) const { return session.node<Node3D>(path)->get_global_position(); }
  bool shown(const std::string& path) const { return session.node<Node3D>(path)->is_visible(); }
  /// A firmer kick for a longer way, as a player judges it by eye.
  bool kick_to(Vector3 target) {
    const float distance = glm::distance(session.ball()->get_global_position(), target);
    return session.kick_toward(target, std::clamp(-0.05 + 0.065 * double(distance), 0.1, 0.9));
  }
  float ball_off_spot() const {
    Vector3 off = session.ball()->get_global_position() - at(kSpot);
    off.y = 0.0f;
    return std::max(std::abs(off.x), std::abs(off.z));
  }
  /// Walks up to the ball wherever it stopped and brings it back onto the spot: kicked while far
  /// off, then pushed along with the body, softer than any kick, for the last metres.
  void bring_ball_back() {
    for (int touch = 0; touch < 10 && ball_off_spot() > 0.9f; ++touch) {
      const Vector3 ball = session.ball()->get_global_position();
      Vector3 toward = at(kSpot) - ball;
      toward.y = 0.0f;
      const float distance = glm::length(toward);
      toward /= distance;
      session.walk_around_ball_to(ball - toward * 1.0f, 12.0);
      if (distance > 12.0f) {
        ASSERT_TRUE(kick_to(at(kSpot))) << "touch " << touch;
      } else {
        session.walk_to(ball + toward * std::max(distance - 1.2f, 0.3f), 8.0, 0.3f);
      }
      session.step_seconds(0.5);
      session.wait_until_ball_rests(8.0);
    }
    ASSERT_LE(ball_off_spot(), 0.9f) << "the ball is back in the kick zone";
  }
  void hit_target(const std::string& name) {
    ASSERT_TRUE(kick_to(at(kTargets + name)));
    session.step_seconds(0.5);
    session.wait_until_ball_rests(8.0);
  }

  test::LevelSession session{kScene};
  Level19Rule* rule = nullptr;
};

TEST_F(Level19Test, ThreeTargetsEachByItsOwnKickFromTheSpotComplete) {
  hit_target("UpperCornerDisc");
  ASSERT_TRUE(rule->is_var_hit_target_completed(0)) << rule->get_invalid_kick_origin_count();
  EXPECT_TRUE(shown("Gameplay/OffTargetVarPuzzle/VarFrames/TrueOffTargetTarget/TrueOffTargetVarFrame/HudMatchCornerAGreen"));
  bring_ball_back();
  EXPECT_GT(rule->get_invalid_kick_origin_count(), 0) << "the kicks bringing the ball back were not valid ones";
  hit_target("LowerCornerDisc");
  ASSERT_TRUE(rule->is_var_hit_target_completed(1));
  bring_ball_back();
  hit_target("TopBeaconDisc");
  ASSERT_EQ(session.wait_until_judged(2.0), LevelManager::COMPLETED) << rule->get_completed_var_hit_target_count();
  EXPECT_TRUE(rule->has_true_target_completed());
  EXPECT_NE(session.progress_file_text().find("level_19"), std::string::npos) << session.progress_file_text();
}

TEST_F(Level19Test, ShotIntoTheGoalsCentreFails) {
  ASSERT_TRUE(session.kick_toward(at("Gameplay/GoalTarget"), 0.8));
  ASSERT_EQ(session.wait_until_judged(4.0), LevelManager::FAILED);
  EXPECT_TRUE(rule->has_center_goal_failed());
  EXPECT_TRUE(shown("Gameplay/GoalTarget/CenterGoalFailFlash"));
}

TEST_F(Level19Test, HitFromOutsideTheSpotDoesNotCount) {
  hit_target("UpperCornerDisc");
  ASSERT_TRUE(rule->is_var_hit_target_completed(0));
  hit_target("LowerCornerDisc");  // kicked from where the ball stopped, not from the spot
  EXPECT_FALSE(rule->is_var_hit_target_completed(1));
  EXPECT_EQ(session.state(), LevelManager::PLAYING);
}

TEST_F(Level19Test, ResetAfterOneHitTurnsEveryTargetYellowAgain) {
  hit_target("UpperCornerDisc");
  ASSERT_TRUE(rule->is_var_hit_target_completed(0));
  session.reset_level();
  EXPECT_EQ(rule->get_completed_var_hit_target_count(), 0);
  EXPECT_TRUE(shown("Gameplay/OffTargetVarPuzzle/VarFrames/TrueOffTargetTarget/TrueOffTargetVarFrame/HudMatchCornerA"));
  hit_target("UpperCornerDisc");
  EXPECT_TRUE(rule->is_var_hit_target_completed(0)) << "the reset put the ball back on the spot";
}

TEST(Level19Scene, LightTwinBootsAndCarriesTheRule) {
  test::LevelSession twin{"scenes/levels/level_19_dont_shoot_too_accurately_minigame"};
  ASSERT_TRUE(twin.booted());
  EXPECT_NE(twin.node<Level19Rule>("Gameplay/Level19Rule"), nullptr);
}

}  // namespace
}  // namespace qv
