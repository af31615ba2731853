// Whether a kick is aimed at the decoy keeper: the ray from the ball to the keeper's line.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.h"
#include "game/levels/kick_direction_checker.h"
#include "game/levels/moving_decoy_keeper.h"
#include "tests/support/gameplay_fixture.h"

namespace qv::test {
namespace {

class CheckerTest : public GameplayFixture {
 protected:
  CheckerTest() {
    gameplay = scene->create_child<Node3D>("Gameplay");
    ball = gameplay->create_child<Node3D>("Ball");
  }
  /// The keeper stands still (no markers) at `at`.
  void add_keeper(Vector3 at) {
    LogCapture quiet;
    auto node = std::make_unique<MovingDecoyKeeper>();
    node->set_name("MovingKeeper");
    node->set_position(at);
    gameplay->add_child(std::move(node));
  }
  KickDirectionChecker* add_checker() { return gameplay->create_child<KickDirectionChecker>("KickDirectionChecker"); }

  Node3D* gameplay = nullptr;
  Node3D* ball = nullptr;
};

TEST_F(CheckerTest, ShotsAgainstTheKeeperLine) {
  add_keeper({1.0f, 0, -11.0f});
  KickDirectionChecker* checker = add_checker();
  struct Case {
    Vector3 ball;
    Vector3 kick;
    bool valid;
    bool aimed;
    float impact_x;
  } cases[] = {
      {{0, 0, 0}, {0.1f, 0, -1}, true, true, 1.1f},     // 0.1 from the keeper
      {{0, 0, 0}, {0, 0, -1}, true, false, 0.0f},       // 1.0 from him
      {{0.1f, 0, 0}, {0, 0.5f, -1}, true, true, 0.1f},  // a miss by exactly 0.9 counts; lift ignored
      {{0, 0, 0}, {1, 0, 0}, false, false, 0},          // along the goal line
      {{0, 0, 0}, {0, 0, 1}, false, false, 0},          // away from the keeper
      {{0, 0, -9.5f}, {0, 0, -1}, false, false, 0},     // line closer than 2.0
      {{1, 0, 30}, {0, 0, -1}, false, false, 0},        // farther than 36.0
      {{0, 0, 0}, {0, 1, 0}, false, false, 0},          // no flat part
  };
  for (const Case& c : cases) {
    ball->set_position(c.ball);
    KickDirectionChecker::ShotSample s = checker->get_shot_sample(ball, c.kick);
    EXPECT_EQ(s.valid, c.valid) << to_string(c.ball) << " " << to_string(c.kick);
    EXPECT_EQ(checker->is_shot_aimed_at_keeper(ball, c.kick), c.aimed) << to_string(c.ball) << " " << to_string(c.kick);
    if (!c.valid) continue;
    EXPECT_NEAR(s.impact_x, c.impact_x, 1e-4f);
    EXPECT_FLOAT_EQ(s.keeper_x, 1.0f);
    EXPECT_FLOAT_EQ(s.keeper_z, -11.0f);
  }
  ball->set_position({0, 0, 0});
  EXPECT_NEAR(checker->get_shot_sample(ball, {0.1f, 0, -1}).distance, 11.0 * std::sqrt(1.01), 1e-4);
  EXPECT_FALSE(checker->get_shot_sample(nullptr, {0, 0, -1}).valid);
}

TEST_F(CheckerTest, MissingKeeperIsReportedAndNothingIsAimed) {
  LogCapture log;
  KickDirectionChecker* checker = add_checker();
  EXPECT_EQ(log.errors(), std::vector<std::string>{"KickDirectionChecker is missing its authored keeper node."});
  EXPECT_FALSE(checker->get_shot_sample(ball, {0, 0, -1}).valid);
  EXPECT_FALSE(checker->is_shot_aimed_at_keeper(ball, {0, 0, -1}));
  // Any 3D node serves as keeper; its own position is the aim point.
  auto* plain = gameplay->create_child<Node3D>("MovingKeeper");
  plain->set_position({0.5f, 0, -8});
  EXPECT_TRUE(checker->is_shot_aimed_at_keeper(ball, {0, 0, -1}));
  EXPECT_FLOAT_EQ(checker->get_shot_sample(ball, {0, 0, -1}).distance, 8.0f);
}

}  // namespace
}  // namespace qv::test
