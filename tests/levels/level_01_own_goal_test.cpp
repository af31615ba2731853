// Level 01 played as a player would: approach the ball, charge and release a kick, and see the level
// judged by its two goals, reset and the out-of-bounds watch.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/app/application.h"
#include "engine/core/input.h"
#include "engine/core/input_event.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/physics_body3d.h"
#include "game/app/level_progress_store.h"
#include "game/levels/level_manager.h"
#include "game/ui/hud_icon_button.h"
#include "game/ui/level_hud.h"
#include "game/ui/level_start_guidance_overlay.h"
#include "tests/support/temp_user_data.h"

namespace qv {
namespace {

// Simulated seconds per step. Durations become whole steps through int(seconds / kFrame), so holds
// of 0.9, 0.3 and 0.2 seconds make 54, 18 and 12 steps.
constexpr double kFrame = 1.0 / 60.0;

// The whole game booted headless on level 01, saving into a throw-away user data folder.
class Level01Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(_user_data.ok());
    // Set before the application is built, so the variable is in place throughout the boot. It
    // belongs to the whole process, so TearDown removes it again.
    if (touch_layout()) setenv("QUORVEL_MOBILE_PREVIEW", "1", 1);

    AppOptions options;
    options.headless = true;
    options.data_dir = QUORVEL_SOURCE_DIR;
    options.scene = "scenes/levels/level_01_own_goal";
    app = std::make_unique<Application>(options);
    // boot() leaves the frames to the test: from here on the tests advance the game through
    // step().
    ASSERT_TRUE(app->boot());
    tree = app->tree();
    level = dynamic_cast<LevelManager*>(tree->get_current_scene());
    ASSERT_NE(level, nullptr);
    ball = level->get_node_as<RigidBody3D>(NodePath("Gameplay/Ball"));
    player = level->get_node_as<Node3D>(NodePath("Gameplay/Player"));
    hud = level->get_node_as<LevelHUD>(NodePath("UI/HUD"));
    ASSERT_NE(ball, nullptr);
    ASSERT_NE(player, nullptr);
    ASSERT_NE(hud, nullptr);
    step(30);  // the ball settles on the pitch
  }
  void TearDown() override {
    // _user_data is declared after app, so member destruction alone would remove it first.
    // Resetting here ends the application while its user data object still exists. The raw
    // pointers below dangle from this point on.
    app.reset();
    unsetenv("QUORVEL_MOBILE_PREVIEW");
  }

  /// The phone preview on a desktop: touch controls and the level-start guidance.
  virtual bool touch_layout() const { return false; }

  void step(int frames) {
    for (int i = 0; i < frames; ++i) tree->iteration(kFrame);
  }
  /// Steps until the level leaves PLAYING or `seconds` pass.
  int play_until_judged(double seconds) {
    // The state is read before each step, so stepping stops at the first frame that shows a
    // verdict. When time runs out the result is PLAYING: 4.0 seconds allow at most 240 steps.
    for (int i = 0; i < int(seconds / kFrame) && level->get_level_state() == LevelManager::PLAYING; ++i) step(1);
    return level->get_level_state();
  }
  // Two steps with the action down and two with it up let the game see both edges, and leave the
  // action released for the next tap. A tap therefore costs four frames of game time.
  void tap(const std::string& action) {
    tree->input().action_press(action);
    step(2);
    tree->input().action_release(action);
    step(2);
  }
  /// Walks up to the ball, faces along `yaw_degrees` (0: towards the target goal), charges a kick
  /// for `hold_seconds` and releases it.
  void kick_towards(float yaw_degrees, double hold_seconds) {
    // The yaw is written straight to the node and gets one step to take effect before the approach
    // and the charge begin.
    player->set_rotation_degrees({0, yaw_degrees, 0});
    step(1);
    tap("approach_ball");
    tree->input().action_press("kick");
    step(int(hold_seconds / kFrame));
    // The charge bar shows the charge while the kick is held.
    EXPECT_TRUE(hud_node("KickChargeBarRoot")->is_visible());
    // The right anchor of the fill clip is the charge as a fraction of the track, full after one
    // second. A 0.9 second hold must read between 0.85 and 0.95; the tolerance equals three frames
    // of charging.
    EXPECT_NEAR(hud_node("KickChargeBarRoot/KickChargeBarFrame/KickChargeBarTrack/KickChargeBarFillClip")
                    ->get_anchor(SIDE_RIGHT),
                std::min(1.0, hold_seconds), 0.05);
    tree->input().action_release("kick");
    step(1);
    EXPECT_FALSE(hud_node("KickChargeBarRoot")->is_visible()) << "released: the bar hides";
  }
  // Callers dereference the result unchecked, so the path must name a Control below the HUD.
  Control* hud_node(const std::string& path) const { return hud->get_node_as<Control>(NodePath(path)); }
  /// Presses a result action as a mouse player does.
  void click(const std::string& path) {
    // The position comes from the current layout, so the target must already be shown where it
    // will be clicked. Press and release are dispatched with no step between them; callers step
    // afterwards to let the action play out.
    const Vector2 at = hud_node(path)->get_global_rect().center();
    for (bool pressed : {true, false}) {
      InputEventMouseButton e;
      e.position = at;
      e.button_index = MouseButton::LEFT;
      e.pressed = pressed;
      tree->dispatch_input(e);
    }
  }
  // Reads the file afresh on each call. A file that can't be opened gives an empty string, so the
  // searches on it fail as ordinary expectations.
  std::string progress_file_text() const {
    std::ifstream in(_user_data.progress_file());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Owns the tree and, through it, the nodes that the raw pointers below borrow.
  std::unique_ptr<Application> app;
  SceneTree* tree = nullptr;
  LevelManager* level = nullptr;
  LevelHUD* hud = nullptr;
  RigidBody3D* ball = nullptr;
  Node3D* player = nullptr;

 private:
  test::TempUserData _user_data;
};

TEST_F(Level01Test, KickIntoTheTargetGoalCompletesAndSavesProgress) {
  EXPECT_EQ(level->get_level_state(), LevelManager::PLAYING);
  EXPECT_TRUE(hud_node("TopObjectiveBanner")->is_visible_in_tree()) << "the objective banner opens the level";
  EXPECT_FALSE(hud_node("CompletionActions")->is_visible());
  EXPECT_NEAR(ball->get_global_position().y, 0.33f, 0.05f) << "the ball rests on the baked pitch collision";
  kick_towards(0.0f, 0.9);
  ASSERT_EQ(play_until_judged(4.0), LevelManager::COMPLETED) << "ball at " << ball->get_global_position().z;

  auto* progress = tree->service<LevelProgressStore>();
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(progress->get_highest_unlocked_level(), 2);
  // The store above is the state in memory; this checks what reached the disk. The search below
  // matches the exact spacing after the colon, so a change of the JSON layout fails it too.
  const std::string saved = progress_file_text();
  EXPECT_NE(saved.find("level_01"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\"highest_unlocked_level\": 2"), std::string::npos) << saved;

  EXPECT_TRUE(hud_node("CenterResultBanner/CompletedResultTexture")->is_visible_in_tree());
  auto* next = hud->get_node_as<HudIconButton>(NodePath("CompletionActions/NextLevelButton"));
  EXPECT_TRUE(next->is_visible_in_tree()) << "level 01 has a next level";
  EXPECT_FALSE(next->is_disabled());
  // One button serves both Next and Retry, so its being visible doesn't tell which action it would
  // run.
  EXPECT_FALSE(hud->is_retry_action_active());
}

TEST_F(Level01Test, KickIntoTheOwnGoalFailsAndRetryResetsTheLevel) {
  kick_towards(180.0f, 0.9);
  ASSERT_EQ(play_until_judged(4.0), LevelManager::FAILED) << "ball at " << ball->get_global_position().z;
  EXPECT_TRUE(hud_node("CenterResultBanner/FailedResultTexture")->is_visible_in_tree());
  EXPECT_TRUE(hud->is_retry_action_active()) << "the next-level button offers Retry";
  EXPECT_FALSE(hud_node("TopObjectiveBanner")->is_visible());

  click("CompletionActions/NextLevelButton");
  step(10);
  EXPECT_EQ(level->get_level_state(), LevelManager::PLAYING);
  EXPECT_TRUE(hud_node("TopObjectiveBanner")->is_visible());
  EXPECT_FALSE(hud_node("CompletionActions")->is_visible());
  const Vector3 spawn = level->get_node_as<Node3D>(NodePath("Gameplay/BallSpawn"))->get_global_position();
  EXPECT_LT(glm::length(ball->get_global_position() - spawn), 0.1f);
}

// The weakest charge that still scores and the strongest that stops short, so any change of the
// ball, the kick or the pitch shows here. A weak kick rolls for many seconds before it is judged.
TEST_F(Level01Test, TheWeakestScoringChargeAndTheStrongestShortOneArePinned) {
  struct Case {
    double hold_seconds;
    int state;
  };
  // Expecting PLAYING means that all 900 steps of the 15 seconds pass without a verdict. Both
  // cases share one booted level, hence the reset before each kick.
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

  // Resets through the input action, where the retry test goes through the button.
  tap("reset_level");
  step(10);
  EXPECT_EQ(level->get_level_state(), LevelManager::PLAYING);
  const Vector3 spawn = level->get_node_as<Node3D>(NodePath("Gameplay/BallSpawn"))->get_global_position();
  EXPECT_LT(glm::length(ball->get_global_position() - spawn), 0.1f);
  // Being back at the spawn isn't enough: a ball that kept the speed of its kick would roll away
  // again.
  EXPECT_LT(glm::length(ball->get_linear_velocity()), 0.5f);
}

TEST_F(Level01Test, BallSentOutOfBoundsComesBack) {
  // Widened first, so that x = 40 is within bounds and the ball can be seen to stay. Narrowing the
  // limit to 36 then puts the same ball outside, which shows that the bounds watch brings it back
  // and not the move itself.
  level->out_of_bounds_x = 100.0f;
  ball->set_global_position({40.0f, 3.0f, 0.0f});
  step(5);
  ASSERT_GT(ball->get_global_position().x, 39.0f) << "inside the widened bounds the ball stays where it was sent";
  level->out_of_bounds_x = 36.0f;
  step(5);
  const Vector3 spawn = level->get_node_as<Node3D>(NodePath("Gameplay/BallSpawn"))->get_global_position();
  EXPECT_LT(glm::length(ball->get_global_position() - spawn), 0.1f);
  // Leaving the bounds returns the ball without counting as a failure.
  EXPECT_EQ(level->get_level_state(), LevelManager::PLAYING);
}

class Level01TouchLayoutTest : public Level01Test {
 protected:
  // SetUp runs after construction, so its call reaches this override and the preview is switched
  // on before the boot.
  bool touch_layout() const override { return true; }
};

TEST_F(Level01TouchLayoutTest, TheGuidanceToursTheScreenAtStartAndAgainAfterAFailure) {
  auto* guidance = hud->get_node_as<LevelStartGuidanceOverlay>(NodePath("LevelStartGuidanceOverlay"));
  ASSERT_NE(guidance, nullptr);
  ASSERT_TRUE(guidance->is_contract_valid());
  ASSERT_TRUE(guidance->is_running()) << "the tour opens the level on a touch layout";
  EXPECT_EQ(guidance->get_guidance_sequence_keys(), (std::vector<std::string>{"objective", "hint", "reset", "kick"}));
  EXPECT_EQ(guidance->get_active_guidance_key(), "objective");
  // With the 30 settling steps of SetUp this makes 330 frames, or 5.5 seconds: past the first
  // callout and well inside the second.
  step(int(5.0 / kFrame));
  EXPECT_EQ(guidance->get_active_guidance_key(), "hint") << "each callout lives five seconds";

  kick_towards(180.0f, 0.9);
  ASSERT_EQ(play_until_judged(4.0), LevelManager::FAILED);
  // Four callouts of five seconds would last 20 seconds, and the failure comes after about 10.5 at
  // the latest, so the tour can't have simply run out by now.
  EXPECT_FALSE(guidance->is_running()) << "the failure hides the tour";
  click("CompletionActions/NextLevelButton");
  step(10);
  ASSERT_EQ(level->get_level_state(), LevelManager::PLAYING);
  EXPECT_TRUE(guidance->is_running()) << "Retry brings the tour back";
  // The tour starts over from its first callout and doesn't resume at the one the failure cut off.
  EXPECT_EQ(guidance->get_active_guidance_key(), "objective");
}

}  // namespace
}  // namespace qv
