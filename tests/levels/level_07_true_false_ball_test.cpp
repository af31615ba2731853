// Level 07 played as a player would: of three look-alike balls only the one that flashes when
// kicked is real; it scores, a decoy in the goal fails, and stray balls come back.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "game/goals/trigger_volumes.h"
#include "game/levels/rules/level07_true_false_ball_rule.h"
#include "tests/support/level_session.h"

namespace qv::test {
namespace {

// The rule counts kicks on real and fake balls apart, and the goal holds two volumes, one for the
// real ball and one for the decoys. The tests follow a kick through both: the count rises first,
// then the matching volume decides the verdict while the other stays untriggered. The later tests
// move balls by hand instead of kicking them, to see when the rule returns a stray one to its
// spawn and what it logs when that spawn does not exist.
constexpr Vector3 kGoalCentre{0.0f, 0.0f, -12.0f};

class Level07Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session.booted());
    rule = session.node<Level07TrueFalseBallRule>("Gameplay/Level07TrueFalseBallRule");
    real = session.node<RigidBody3D>("Gameplay/Balls/RealBall");
    middle = session.node<RigidBody3D>("Gameplay/Balls/DecoyBallMiddle");
    true_area = session.node<ObjectBasedGoal>("Gameplay/VisibleGoal/TrueBallGoalArea");
    fake_area = session.node<ObjectBasedGoal>("Gameplay/VisibleGoal/FakeBallFailArea");
    // One check covers all five lookups, so a missing node ends the setup before a test can use a
    // null pointer.
    ASSERT_TRUE(rule && real && middle && true_area && fake_area);
  }
  // Builds the marker's path from the ball's node name: "RealBall" gives
  // "Gameplay/BallSpawns/RealBallSpawn".
  Vector3 spawn_of(const std::string& name) {
    return session.node<Node3D>("Gameplay/BallSpawns/" + name + "Spawn")->get_global_position();
  }
  LevelSession session{"scenes/levels/level_07_true_false_ball"};
  Level07TrueFalseBallRule* rule = nullptr;
  RigidBody3D* real = nullptr;
  RigidBody3D* middle = nullptr;
  ObjectBasedGoal* true_area = nullptr;
  ObjectBasedGoal* fake_area = nullptr;
};

TEST_F(Level07Test, TheRealBallScores) {
  // The real ball has to be named. The plain kick_toward() in the next test plays the session's
  // own ball, which here is a decoy, as the fake kick count shows.
  ASSERT_TRUE(session.kick_ball_toward(real, kGoalCentre, 0.9));
  EXPECT_EQ(rule->get_real_kick_count(), 1);
  ASSERT_EQ(session.wait_until_judged(4.0), LevelManager::COMPLETED)
      << "ball at " << real->get_global_position().x << ", " << real->get_global_position().z;
  EXPECT_TRUE(rule->has_completed_with_real_ball());
  EXPECT_FALSE(fake_area->has_triggered()) << "the real ball does not spend the decoys' volume";
  EXPECT_NE(session.progress_file_text().find("level_07"), std::string::npos);
}

TEST_F(Level07Test, TheBallInFrontIsADecoyAndFails) {
  ASSERT_TRUE(session.kick_toward(kGoalCentre, 0.9));
  EXPECT_EQ(rule->get_fake_kick_count(), 1);
  ASSERT_EQ(session.wait_until_judged(4.0), LevelManager::FAILED);
  EXPECT_TRUE(rule->has_failed_with_fake_ball());
  EXPECT_FALSE(true_area->has_triggered()) << "the decoy does not spend the real ball's volume";
}

TEST_F(Level07Test, AResetReturnsEveryBallAndClearsTheCounts) {
  ASSERT_TRUE(session.kick_ball_toward(real, kGoalCentre, 0.9));
  // Ten steps let the ball leave its spawn, so the distance check after the reset is not met by a
  // ball that never moved.
  session.step(10);
  session.reset_level();
  EXPECT_EQ(rule->get_real_kick_count(), 0);
  EXPECT_LT(glm::length(real->get_global_position() - spawn_of("RealBall")), 0.1f);
  EXPECT_LT(glm::length(middle->get_global_position() - spawn_of("DecoyBallMiddle")), 0.1f);
  ASSERT_TRUE(session.kick_ball_toward(real, kGoalCentre, 0.9));
  EXPECT_EQ(session.wait_until_judged(4.0), LevelManager::COMPLETED);
}

TEST_F(Level07Test, BallsPastTheBoundsReturnToTheirOwnSpawns) {
  // Four rows put the ball past one limit each. The last is the counterexample: without it, a rule
  // that sent the ball home at every step would pass as well.
  struct Case {
    const char* name;
    Vector3 where;
    bool returns;
  } cases[] = {
      {"below the pitch", {0, -6, 0}, true},
      {"beyond x", {37, 1, 0}, true},
      {"beyond -x", {-37, 1, 0}, true},
      {"past the front", {0, 1, 53}, true},
      {"deep behind the goal", {0, 1, -100}, false},  // the rule's own back bound is -140
  };
  for (const Case& c : cases) {
    session.reset_level();
    middle->set_global_position(c.where);
    // With no speed left over, the ball stays about where it was put, and any return to the spawn
    // is the rule's doing.
    middle->set_linear_velocity(Vector3(0.0f));
    session.step(2);
    const bool returned = glm::length(middle->get_global_position() - spawn_of("DecoyBallMiddle")) < 0.1f;
    EXPECT_EQ(returned, c.returns) << c.name;
  }
}

TEST(Level07MissingSpawnTest, AStrayBallWithoutASpawnIsReportedOncePerAttempt) {
  // The level with DecoyBallLeft's spawn marker left out.
  LogCapture log;
  // The capture is declared before the session so that it already listens while the level boots,
  // which is when the first messages are logged.
  LevelSession session("tests/fixtures/scenes/level_07_without_a_ball_spawn");
  ASSERT_TRUE(session.booted());
  const std::string report = "Level07TrueFalseBallRule cannot reset ball without authored spawn: DecoyBallLeft.";
  // Two different messages are expected: this one for the missing marker, and `report` for a ball
  // that could not be put back.
  EXPECT_EQ(log.count("Level07TrueFalseBallRule is missing authored spawn for DecoyBallLeft."), 1);
  auto* stray = session.node<RigidBody3D>("Gameplay/Balls/DecoyBallLeft");
  ASSERT_NE(stray, nullptr);
  EXPECT_EQ(log.count(report), 1) << "the opening reset could not place it";

  stray->set_freeze_enabled(true);  // stays out of bounds, step after step
  stray->set_global_position({0, -6, 0});
  session.step(30);
  EXPECT_EQ(log.count(report), 1) << "once for the attempt, not at every physics step";
  EXPECT_EQ(session.state(), LevelManager::PLAYING);

  session.reset_level();
  session.step(30);
  // The capture is not cleared between attempts, so the count adds up: one from the first attempt
  // and one from the second.
  EXPECT_EQ(log.count(report), 2) << "a new attempt reports it once more";
}

}  // namespace
}  // namespace qv::test
