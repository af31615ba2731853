// The game as a newcomer starts it, headless: the first scene is the main menu; Level select,
// level 01 from its card and the way back all go through the scene cover.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "engine/app/application.h"
#include "engine/core/input_event.h"
#include "engine/core/log.h"
#include "engine/core/project_settings.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/control.h"
#include "game/app/scene_transition.h"
#include "game/levels/level_manager.h"
#include "game/ui/level_card.h"
#include "game/ui/level_select.h"
#include "game/ui/main_menu.h"
#include "tests/support/temp_user_data.h"

namespace qv {
namespace {

class MenuFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(_user_data.ok());
    AppOptions options;
    options.headless = true;
    options.data_dir = QUORVEL_SOURCE_DIR;
    app = std::make_unique<Application>(options);
    ASSERT_TRUE(app->boot());
    tree = app->tree();
    cover = tree->service<SceneTransition>("SceneTransition");
    ASSERT_NE(cover, nullptr);
  }
  void TearDown() override {
    app.reset();
  }

  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) tree->iteration(tree->get_physics_step());
  }
  /// Steps through a transition the last input started; the scene root once the cover is gone.
  template <typename T>
  T* wait_for_scene() {
    EXPECT_TRUE(cover->is_transitioning()) << "the change goes through the cover";
    // Frames spent waiting on the threaded load do not count: a loaded machine may take seconds.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (int i = 0; i < 1200 && cover->is_transitioning() && std::chrono::steady_clock::now() < give_up;) {
      step();
      if (cover->get_phase() == SceneTransition::TransitionPhase::LOADING_SCENE)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      else
        ++i;
    }
    EXPECT_FALSE(cover->is_transitioning());
    return dynamic_cast<T*>(tree->get_current_scene());
  }
  Vector2 centre(Node* scene, const char* path) {
    auto* c = scene->get_node_as<Control>(NodePath(path));
    EXPECT_NE(c, nullptr) << path;
    if (!c) return Vector2(-1.0f);
    Rect2 r = c->get_global_rect();
    return r.position + r.size * 0.5f;
  }
  void click(Vector2 at) {
    for (bool pressed : {true, false}) {
      InputEventMouseButton e;
      e.position = at;
      e.button_index = MouseButton::LEFT;
      e.pressed = pressed;
      tree->dispatch_input(e);
    }
  }
  void touch(Vector2 at, bool pressed) {
    InputEventScreenTouch e;
    e.position = at;
    e.pressed = pressed;
    tree->dispatch_input(e);
  }
  void cancel() {
    for (bool pressed : {true, false}) {
      InputEventKey e;
      e.keycode = ProjectSettings::keycode_from_name("escape");
      e.pressed = pressed;
      tree->dispatch_input(e);
    }
  }

  std::unique_ptr<Application> app;
  SceneTree* tree = nullptr;
  SceneTransition* cover = nullptr;

 private:
  test::TempUserData _user_data;
};

TEST_F(MenuFlowTest, MainMenuToLevelSelectToLevel01AndBack) {
  auto* menu = dynamic_cast<MainMenu*>(tree->get_current_scene());
  ASSERT_NE(menu, nullptr) << "the game opens on the main menu";
  step(3);

  click(centre(menu, "ScreenScaleRoot/TitlePanel/ButtonColumn/LevelSelectButton"));
  auto* select = wait_for_scene<LevelSelect>();
  ASSERT_NE(select, nullptr);
  auto* locked = select->get_node_as<LevelCard>(NodePath("ScreenScaleRoot/LevelGrid/LevelCard02"));
  ASSERT_FALSE(locked->is_available);
  touch(centre(select, "ScreenScaleRoot/LevelGrid/LevelCard02"), true);
  touch(centre(select, "ScreenScaleRoot/LevelGrid/LevelCard02"), false);
  EXPECT_FALSE(cover->is_transitioning()) << "a locked card refuses";

  touch(centre(select, "ScreenScaleRoot/LevelGrid/LevelCard01"), true);
  touch(centre(select, "ScreenScaleRoot/LevelGrid/LevelCard01"), false);
  auto* level = wait_for_scene<LevelManager>();
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->level_key, "level_01");

  // Inside a level nothing answers back navigation: cancel only frees the pointer.
  step(10);
  cancel();
  step(10);
  EXPECT_FALSE(cover->is_transitioning());
  EXPECT_EQ(tree->get_current_scene(), level);

  // The level's own way back, as its level-select action asks for it.
  cover->change_scene_to_file(level->level_select_scene_path, "level select");
  select = wait_for_scene<LevelSelect>();
  ASSERT_NE(select, nullptr);

  cancel();
  ASSERT_NE(wait_for_scene<MainMenu>(), nullptr) << "cancel on level select returns to the main menu";
}

}  // namespace
}  // namespace qv
