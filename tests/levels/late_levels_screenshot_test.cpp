// The late levels drawn in a real window at level start: each level's props show up where the
// camera sees them, proven by hiding each one and seeing its pixels change. The start frames are
// kept as PNG files in the temporary folder's quorvel_late_level_shots for a look by eye.
#include <gtest/gtest.h>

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
#include "tests/support/xvfb_session.h"

namespace qv {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 360;

int changed_pixels(const Image& a, const Image& b, Vector2 centre, int radius) {
  const int cx = int(centre.x), cy = int(centre.y);
  int changed = 0;
  for (int y = std::max(cy - radius, 0); y <= std::min(cy + radius, a.get_height() - 1); ++y)
    for (int x = std::max(cx - radius, 0); x <= std::min(cx + radius, a.get_width() - 1); ++x) {
      Color p = a.get_pixel(x, y), q = b.get_pixel(x, y);
      if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 0.06f) ++changed;
    }
  return changed;
}

struct Prop {
  const char* path;  ///< Below the level root; hidden for the reference frame.
  Vector3 local;     ///< The checked point in its space.
};

struct LevelShot {
  const char* scene;
  std::vector<Prop> props;
};

class LateLevelScreenshotTest : public ::testing::TestWithParam<LevelShot> {};

TEST_P(LateLevelScreenshotTest, PropsAreDrawnWhereTheCameraSeesThemAtLevelStart) {
  if (!test::XvfbSession::ensure()) GTEST_SKIP() << "no X server could be started";
  const std::string home = (std::filesystem::temp_directory_path() / "quorvel_late_shot").string();
  std::filesystem::create_directories(home);
  setenv("XDG_DATA_HOME", home.c_str(), 1);

  AppOptions options;
  options.headless = false;
  options.frames = 10;
  options.size = {kWidth, kHeight};
  options.data_dir = QUORVEL_SOURCE_DIR;
  options.scene = GetParam().scene;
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
  const std::string stem = std::filesystem::path(GetParam().scene).filename().string();
  const std::filesystem::path shots = std::filesystem::temp_directory_path() / "quorvel_late_level_shots";
  std::filesystem::create_directories(shots);
  start->save_png((shots / (stem + "_start.png")).string());

  for (const Prop& prop : GetParam().props) {
    SCOPED_TRACE(prop.path);
    auto* node = level->get_node_as<Node3D>(NodePath(prop.path));
    ASSERT_NE(node, nullptr);
    const Vector3 world = node->get_global_transform().xform(prop.local);
    ASSERT_FALSE(camera->is_position_behind(world));
    const Vector2 at = camera->unproject_position(world);
    ASSERT_TRUE(at.x >= 4 && at.x < kWidth - 4 && at.y >= 4 && at.y < kHeight - 4) << "off screen at " << to_string(at);
    auto shown = frame();
    node->hide();
    auto hidden = frame();
    node->show();
    ASSERT_TRUE(shown && hidden);
    EXPECT_GE(changed_pixels(*shown, *hidden, at, 4), 6) << "nothing drawn around " << to_string(at);
  }
  app.reset();
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, LateLevelScreenshotTest,
    ::testing::Values(
        LevelShot{"scenes/levels/level_15_missing_penalty_spot",
                  {{"Gameplay/MissingPenaltySpotPuzzle/PenaltySpotCandidates/CandidateA/SpotMarker", {0, 0, 0}},
                   {"Gameplay/MissingPenaltySpotPuzzle/PenaltySpotCandidates/RealPenaltySpot/SpotMarker", {0, 0, 0}},
                   {"Gameplay/MissingPenaltySpotPuzzle/PenaltySpotCandidates/CandidateC/SpotMarker", {0, 0, 0}},
                   {"Gameplay/GoalTarget/GoalLockedVisual", {0, 0.9f, 0.3f}}}},
        LevelShot{"scenes/levels/level_17_soccer_bowling",
                  {{"Gameplay/SoccerBowlingPuzzle/BowlingLanes/Lane17/LaneBoard", {0, 0, -4}},
                   {"Gameplay/SoccerBowlingPuzzle/BowlingLanes/Lane17/TruePins/TruePin01/BowlingPinTargetVisual",
                    {0, 0.5f, 0}},
                   {"Gameplay/SoccerBowlingPuzzle/BowlingLanes/Lane17/LaneNumber", {0, 0.5f, 0}}}}),
    [](const ::testing::TestParamInfo<LevelShot>& param_info) {
      return std::filesystem::path(param_info.param.scene).filename().string().substr(0, 8);
    });

}  // namespace
}  // namespace qv
