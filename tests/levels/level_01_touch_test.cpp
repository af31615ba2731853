// Level 01 played by touch alone: the stick walks towards the ball, the approach button lines the
// player up, the kick button charges while its finger drags the aim, and the lift scores.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/app/application.h"
#include "engine/core/input.h"
#include "engine/core/input_event.h"
#include "engine/core/log.h"
#include "engine/core/os.h"
#include "engine/core/resource.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/physics_body3d.h"
#include "engine/ui/canvas_item.h"
#include "game/levels/level_manager.h"
#include "game/ui/mobile_controls.h"

namespace qv {
namespace {

constexpr double kFrame = 1.0 / 60.0;

class Level01TouchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvel_level01_touch_XXXXXX").string();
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
    // The phone preview: a desktop without a touch screen shows the controls only when asked.
    tree->os().set_environment_override(MobileControls::MOBILE_PREVIEW_ENV, "1");
    level = dynamic_cast<LevelManager*>(tree->get_current_scene());
    ASSERT_NE(level, nullptr);
    controls = level->get_node_as<MobileControls>(NodePath("UI/HUD/MobileControls"));
    if (!controls) {
      // Until the level's HUD carries the controls, they join the level the way the HUD would.
      Node* ui = level->get_node_or_null(NodePath("UI"));
      if (!ui) ui = level->create_child<CanvasLayer>("UI");
      Node* hud = ui->get_node_or_null(NodePath("HUD"));
      if (!hud) {
        auto* made = ui->create_child<Control>("HUD");
        made->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
        made->set_mouse_filter(Control::MouseFilter::IGNORE);
        hud = made;
      }
      controls = static_cast<MobileControls*>(hud->add_child(tree->resources().instantiate_scene("scenes/ui/mobile_controls")));
    }
    ASSERT_NE(controls, nullptr);
    step(30);
    ASSERT_TRUE(controls->is_visible());
  }
  void TearDown() override {
    app.reset();
    if (_had_home) setenv("XDG_DATA_HOME", _old_home.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
    std::error_code ec;
    std::filesystem::remove_all(_home, ec);
  }

  void step(int frames) {
    for (int i = 0; i < frames; ++i) tree->iteration(kFrame);
  }
  Vector2 centre(TouchControl c) { return controls->get_control_rects()[touch_control_key(c)].center(); }
  void touch(int index, Vector2 at, bool down) {
    InputEventScreenTouch e;
    e.index = index;
    e.position = at;
    e.pressed = down;
    tree->dispatch_input(e);
  }
  void drag(int index, Vector2 at, Vector2 relative) {
    InputEventScreenDrag e;
    e.index = index;
    e.position = at;
    e.relative = relative;
    tree->dispatch_input(e);
  }

  std::unique_ptr<Application> app;
  SceneTree* tree = nullptr;
  LevelManager* level = nullptr;
  MobileControls* controls = nullptr;

 private:
  std::string _home;
  std::string _old_home;
  bool _had_home = false;
};

TEST_F(Level01TouchTest, StickApproachAndKickButtonScoreInTheTargetGoal) {
  auto* player = level->get_node_as<Node3D>(NodePath("Gameplay/Player"));
  auto* ball = level->get_node_as<RigidBody3D>(NodePath("Gameplay/Ball"));
  ASSERT_NE(player, nullptr);
  ASSERT_NE(ball, nullptr);
  const float start_z = player->get_global_position().z;

  // Push the stick up for a third of a second: the player walks towards the ball.
  const Rect2 stick = controls->get_control_rects()["joystick"];
  touch(0, stick.center(), true);
  drag(0, stick.center() + Vector2(0, -stick.size.y * 0.45f), {0, -stick.size.y * 0.45f});
  step(20);
  touch(0, stick.center(), false);
  step(20);
  EXPECT_LT(player->get_global_position().z, start_z - 0.3f) << "the stick walked the player forward";

  // The approach button lines the player up behind the ball.
  touch(1, centre(TouchControl::APPROACH_BALL), true);
  step(2);
  touch(1, centre(TouchControl::APPROACH_BALL), false);
  step(2);

  // Hold the kick button, sway the aim with the same finger and come back, then let go.
  const Vector2 kick = centre(TouchControl::KICK);
  touch(2, kick, true);
  for (int i = 0; i < 54; ++i) {
    if (i == 10) drag(2, kick + Vector2(12, 0), {12, 0});
    if (i == 20) drag(2, kick, {-12, 0});
    step(1);
  }
  touch(2, kick, false);
  for (int i = 0; i < 240 && level->get_level_state() == LevelManager::PLAYING; ++i) step(1);
  EXPECT_EQ(level->get_level_state(), LevelManager::COMPLETED) << "ball at " << ball->get_global_position().z;
  step(2);
  EXPECT_FALSE(controls->is_visible()) << "the controls hide once the level is completed";
}

}  // namespace
}  // namespace qv
