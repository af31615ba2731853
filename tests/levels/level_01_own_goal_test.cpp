// Level 01 played as a player would: approach the ball, charge and release a kick, and see the level
// judged by its two goals, reset and the out-of-bounds watch.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/app/application.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/physics_body3d.h"
#include "game/app/level_progress_store.h"
#include "game/levels/level_manager.h"

namespace qv {
namespace {

constexpr double kFrame = 1.0 / 60.0;

// The whole game booted headless on level 01, saving into a throw-away user data folder.
class Level01Test : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvel_level01_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    _home = pattern;
    if (const char* old = std::getenv("XDG_DATA_HOME")) _old_home = old, _had_home = true;
    setenv("XDG_DATA_HOME", _home.c_str(), 1);

    AppOptions options;
    options.headless = true;
    options.data_dir = QUORVEL_SOURCE_DIR;
    options.scene = "scenes/levels/level_01_own_goal";
    app = std::make_unique<Application>(options);
    ASSERT_TRUE(app->boot());
    tree = app->tree();
    level = dynamic_cast<LevelManager*>(tree->get_current_scene());
    ASSERT_NE(level, nullptr);
    ball = level->get_node_as<RigidBody3D>(NodePath("Gameplay/Ball"));
    player = level->get_node_as<Node3D>(NodePath("Gameplay/Player"));
    ASSERT_NE(ball, nullptr);
    ASSERT_NE(player, nullptr);
    step(30);  // the ball settles on the pitch
  }
  void TearDown() override {
    app.reset();
    if (_had_home)
      setenv("XDG_DATA_HOME", _old_home.c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
    std::error_code ec;
    std::filesystem::remove_all(_home, ec);
  }

  void step(int frames) {
    for (int i = 0; i < frames; ++i) tree->iteration(kFrame);
  }
  /// Steps until the level leaves PLAYING or `seconds` pass.
  int play_until_judged(double seconds) {
    for (int i = 0; i < int(seconds / kFrame) && level->get_level_state() == LevelManager::PLAYING; ++i) step(1);
    return level->get_level_state();
  }
  void tap(const std::string& action) {
    tree->input().action_press(action);
    step(2);
    tree->input().action_release(action);
    step(2);
  }
  /// Walks up to the ball, faces along `yaw_degrees` (0: towards the target goal), charges a kick
  /// for `hold_seconds` and releases it.
  void kick_towards(float yaw_degrees, double hold_seconds) {
    player->set_rotation_degrees({0, yaw_degrees, 0});
    step(1);
    tap("approach_ball");
    tree->input().action_press("kick");
    step(int(hold_seconds / kFrame));
    tree->input().action_release("kick");
  }
  std::string progress_file_text() const {
    std::ifstream in(_home + "/quorvel/level_progress.json");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::unique_ptr<Application> app;
  SceneTree* tree = nullptr;
  LevelManager* level = nullptr;
  RigidBody3D* ball = nullptr;
  Node3D* player = nullptr;

 private:
  std::string _home;
  std::string _old_home;
  bool _had_home = false;
};

TEST_F(Level01Test, KickIntoTheTargetGoalCompletesAndSavesProgress) {
  EXPECT_EQ(level->get_level_state(), LevelManager::PLAYING);
  EXPECT_NEAR(ball->get_global_position().y, 0.33f, 0.05f) << "the ball rests on the baked pitch collision";
  kick_towards(0.0f, 0.9);
  ASSERT_EQ(play_until_judged(4.0), LevelManager::COMPLETED) << "ball at " << ball->get_global_position().z;

  auto* progress = tree->service<LevelProgressStore>();
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(progress->get_highest_unlocked_level(), 2);
  const std::string saved = progress_file_text();
  EXPECT_NE(saved.find("level_01"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\"highest_unlocked_level\": 2"), std::string::npos) << saved;
}

// The weakest charge that still scores and the strongest that stops short, so any change of the
// ball, the kick or the pitch shows here. A weak kick rolls for many seconds before it is judged.
TEST_F(Level01Test, TheWeakestScoringChargeAndTheStrongestShortOneArePinned) {
  struct Case {
    double hold_seconds;
    int state;
  };
  const Case cases[] = {{0.3, LevelManager::COMPLETED}, {0.2, LevelManager::PLAYING}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hold_seconds);
    tap("reset_level");
    step(10);
    ASSERT_EQ(level->get_level_state(), LevelManager::PLAYING);
    kick_towards(0.0f, c.hold_seconds);
    EXPECT_EQ(play_until_judged(15.0), c.state) << "ball at " << ball->get_global_position().z;
  }
}

TEST_F(Level01Test, KickIntoTheOwnGoalFailsAndResetReturnsToPlay) {
  kick_towards(180.0f, 0.9);
  ASSERT_EQ(play_until_judged(4.0), LevelManager::FAILED) << "ball at " << ball->get_global_position().z;

  tap("reset_level");
  step(10);
  EXPECT_EQ(level->get_level_state(), LevelManager::PLAYING);
  const Vector3 spawn = level->get_node_as<Node3D>(NodePath("Gameplay/BallSpawn"))->get_global_position();
  EXPECT_LT(glm::length(ball->get_global_position() - spawn), 0.1f);
  EXPECT_LT(glm::length(ball->get_linear_velocity()), 0.5f);
}

TEST_F(Level01Test, BallSentOutOfBoundsComesBack) {
  level->out_of_bounds_x = 100.0f;
  ball->set_global_position({40.0f, 3.0f, 0.0f});
  step(5);
  ASSERT_GT(ball->get_global_position().x, 39.0f) << "inside the widened bounds the ball stays where it was sent";
  level->out_of_bounds_x = 36.0f;
  step(5);
  const Vector3 spawn = level->get_node_as<Node3D>(NodePath("Gameplay/BallSpawn"))->get_global_position();
  EXPECT_LT(glm::length(ball->get_global_position() - spawn), 0.1f);
  EXPECT_EQ(level->get_level_state(), LevelManager::PLAYING);
}

}  // namespace
}  // namespace qv
