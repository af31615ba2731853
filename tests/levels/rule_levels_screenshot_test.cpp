// The rule levels and the tutorial drawn in a real window at level start: each level's props are
// where the camera sees them, proven by hiding each one and seeing its pixels change. The frames
// are written to QUORVEL_SCREENSHOT_DIR when that is set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/application.h"
#include "engine/core/scene_tree.h"
#include "engine/core/viewport.h"
#include "engine/render/camera3d.h"
#include "engine/render/render_module.h"
#include "engine/render/texture.h"
#include "tests/support/frame_compare.h"
#include "tests/support/xvfb_session.h"

namespace qv {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 360;

struct Prop {
  const char* node;  ///< Hidden for the reference frame.
  Vector3 local;     ///< The checked point, in that node's space.
};

struct LevelShot {
  const char* scene;
  std::vector<Prop> props;
};

class RuleLevelsScreenshotTest : public ::testing::TestWithParam<LevelShot> {};

TEST_P(RuleLevelsScreenshotTest, PropsAreDrawnWhereTheCameraSeesThemAtLevelStart) {
  if (!test::XvfbSession::ensure()) GTEST_SKIP() << "no X server could be started";
  const LevelShot& shot = GetParam();
  std::string home = (std::filesystem::temp_directory_path() / "quorvel_rule_shot_XXXXXX").string();
  ASSERT_NE(mkdtemp(home.data()), nullptr);
  setenv("XDG_DATA_HOME", home.c_str(), 1);

  AppOptions options;
  options.headless = false;
  options.frames = 10;
  options.size = {kWidth, kHeight};
  options.data_dir = QUORVEL_SOURCE_DIR;
  options.scene = shot.scene;
  auto app = std::make_unique<Application>(options);
  ASSERT_EQ(app->run(), 0);
  SceneTree& tree = *app->tree();
  Node* level = tree.get_current_scene();
  ASSERT_NE(level, nullptr);
  auto* renderer = tree.find_extension<RenderServer>();
  ASSERT_TRUE(renderer && renderer->uses_gl());
  auto* camera = dynamic_cast<Camera3D*>(tree.get_root()->get_camera_3d());
  ASSERT_NE(camera, nullptr);
  auto frame = [&] {
    tree.iteration(tree.get_physics_step());
    return renderer->capture_frame();
  };

  auto start = frame();
  ASSERT_TRUE(start);
  if (const char* dir = std::getenv("QUORVEL_SCREENSHOT_DIR"))
    start->save_png(std::string(dir) + "/" + std::filesystem::path(shot.scene).filename().string() + ".png");

  for (const Prop& prop : shot.props) {
    SCOPED_TRACE(prop.node);
    auto* object = level->get_node_as<Node3D>(NodePath(prop.node));
    ASSERT_NE(object, nullptr);
    auto shown = frame();
    const Vector3 world = object->get_global_transform().xform(prop.local);
    ASSERT_FALSE(camera->is_position_behind(world)) << to_string(world);
    const Vector2 at = camera->unproject_position(world);
    ASSERT_TRUE(at.x >= 4 && at.x < kWidth - 4 && at.y >= 4 && at.y < kHeight - 4) << "off screen at " << to_string(at);
    object->hide();
    auto hidden = frame();
    object->show();
    EXPECT_GE(test::changed_pixels(*shown, *hidden, at, 4), 9) << "too little changes around " << to_string(at);
  }
  app.reset();
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, RuleLevelsScreenshotTest,
    ::testing::Values(
        LevelShot{"scenes/levels/level_00_tutorial",
                  {{"Gameplay/TutorialGuides/MoveGuide", {0, 0.05f, 1.0f}}}},
        LevelShot{"scenes/levels/level_02_moving_decoy", {{"Gameplay/MovingKeeper/KeeperVisual", {0, 1.25f, 0}}}},
        LevelShot{"scenes/levels/level_03_1_rebound_intro",
                  {{"Environment/BounceWalls/LeftBounceWall", {0.1f, 1.0f, 0}},
                   {"Gameplay/HiddenScoreGoal/HiddenGoalVisual", {0, 3.0f, 0}}}},
        LevelShot{"scenes/levels/level_03_reverse_goal",
                  {{"Environment/BounceWalls/LeftBounceWall", {0.1f, 1.0f, 0}},
                   {"Gameplay/PressureButton", {0, 0.1f, 0}}}},
        LevelShot{"scenes/levels/level_04_dont_kick", {{"Gameplay/GoalTarget", {0, 2.2f, 0}}}},
        LevelShot{"scenes/levels/level_05_referee_whistle",
                  {{"Gameplay/Referee/RefereeFigure", {0, 1.25f, 0}},
                   {"Gameplay/GoalTarget/GoalInactiveVisual", {0, 1.6f, 0.1f}}}},
        LevelShot{"scenes/levels/level_06_1_goal_side_sign", {{"Gameplay/DoorSigns/TrueDoorSign/SignModel", {0, 2.6f, 0.1f}}}},
        LevelShot{"scenes/levels/level_06_2_two_door_signs",
                  {{"Gameplay/DoorSigns/TrueDoorSign/SignModel", {0, 2.6f, 0.1f}},
                   {"Gameplay/DoorSigns/SecondDoorSign/SignModel", {0, 2.6f, 0.1f}}}},
        LevelShot{"scenes/levels/level_06_read_the_sign",
                  {{"Gameplay/DoorSigns/TrueDoorSign/SignModel", {0, 2.6f, 0.1f}},
                   {"Gameplay/DoorSigns/SideDoorSignLeft/SignModel", {0, 2.6f, 0.1f}}}},
        LevelShot{"scenes/levels/level_07_true_false_ball",
                  {{"Gameplay/Balls/DecoyBallLeft", {0, 0, 0}}, {"Gameplay/Balls/RealBall", {0, 0, 0}}}},
        LevelShot{"scenes/levels/level_08_equals_what",
                  {{"Gameplay/GoalTarget/NumberDisplay", {0.35f, 0.5f, 0}},
                   {"Gameplay/EquationProps/RedCones", {-5.4f, 0.25f, -2}}}}),
    [](const ::testing::TestParamInfo<LevelShot>& param) {
      return std::filesystem::path(param.param.scene).filename().string();
    });

}  // namespace
}  // namespace qv
