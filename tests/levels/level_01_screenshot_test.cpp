// Level 01 drawn in a real window: the stadium, the player, the ball and both goals show up where
// the camera says they are, proven by hiding each one and seeing its pixels change.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/app/application.h"
#include "engine/core/scene_tree.h"
#include "engine/core/viewport.h"
#include "engine/render/camera3d.h"
#include "engine/render/gl_render_passes.h"
#include "engine/render/render_module.h"
#include "engine/render/texture.h"
#include "engine/ui/canvas_item.h"
#include "tests/support/frame_compare.h"
#include "tests/support/temp_user_data.h"
#include "tests/support/xvfb_session.h"

namespace qv {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 360;

/// Mean colour of the pixels in [x0, x1) x [y0, y1), clipped to the image.
Color mean_color(const Image& img, int x0, int y0, int x1, int y1) {
  x0 = std::max(x0, 0), y0 = std::max(y0, 0);
  x1 = std::min(x1, img.get_width()), y1 = std::min(y1, img.get_height());
  float r = 0, g = 0, b = 0;
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x, ++n) {
      Color c = img.get_pixel(x, y);
      r += c.r, g += c.g, b += c.b;
    }
  return n ? Color(r / n, g / n, b / n) : Color(0, 0, 0);
}

/// Level 01 in a kWidth x kHeight window, run for `frames` frames.
std::unique_ptr<Application> make_windowed_level_01(int frames) {
  AppOptions options;
  options.headless = false;
  options.frames = frames;
  options.size = {kWidth, kHeight};
  options.data_dir = QUORVEL_SOURCE_DIR;
  options.scene = "scenes/levels/level_01_own_goal";
  return std::make_unique<Application>(options);
}

TEST(Level01ScreenshotTest, StadiumPlayerBallAndBothGoalsAreDrawnWhereTheCameraSeesThem) {
  if (!test::XvfbSession::ensure()) GTEST_SKIP() << "no X server could be started";

  test::TempUserData user_data;
  ASSERT_TRUE(user_data.ok());

  auto app = make_windowed_level_01(10);
  ASSERT_EQ(app->run(), 0);
  SceneTree& tree = *app->tree();
  Node* level = tree.get_current_scene();
  ASSERT_NE(level, nullptr);
  // The 3D objects are checked on their own: the HUD at this small size would cover the goals.
  auto* ui = level->get_node_as<CanvasLayer>(NodePath("UI"));
  ASSERT_NE(ui, nullptr);
  ui->hide();
  auto* renderer = tree.find_extension<RenderServer>();
  ASSERT_TRUE(renderer && renderer->uses_gl());
  auto* camera = dynamic_cast<Camera3D*>(tree.get_root()->get_camera_3d());
  ASSERT_NE(camera, nullptr);

  auto node = [&](const char* path) { return level->get_node_as<Node3D>(NodePath(path)); };
  Node3D* player = node("Gameplay/Player");
  ASSERT_NE(player, nullptr);
  auto frame = [&] {
    tree.iteration(tree.get_physics_step());
    return renderer->capture_frame();
  };

  // Each object is checked from a pose that has it in view: at the spawn the camera looks past
  // the player at the ball and the target goal; the own goal lies behind, so the player turns around.
  struct Pose {
    float yaw_degrees;
  };
  const Pose kDefault{0.0f}, kTurned{180.0f};
  const Vector3 spawn = player->get_position();
  auto pose = [&](Pose p) {
    player->set_position(spawn);
    player->set_rotation_degrees({0, p.yaw_degrees, 0});
    for (int i = 0; i < 5; ++i) tree.iteration(tree.get_physics_step());
  };

  struct Case {
    const char* name;
    const char* hide;  ///< The node whose visual is hidden for the reference frame.
    Vector3 local;     ///< The checked point, in that node's space.
    Pose pose;
    int radius;       ///< Half size of the compared pixel window.
    int min_changed;  ///< Pixels in it that must change when the object is hidden.
  };
  const Case cases[] = {
      {"stadium pitch", "Stadium", {-4.0f, 0.0f, 0.0f}, kDefault, 6, 40},
      {"player chest", "Gameplay/Player/SoccerPlayerVisual", {0.0f, 1.3f, 0.0f}, kDefault, 5, 40},
      {"target goal crossbar", "Gameplay/GoalTarget", {0.0f, 2.2f, 0.0f}, kDefault, 4, 9},
      {"ball centre", "Gameplay/Ball/BallMesh", {0.0f, 0.0f, 0.0f}, kDefault, 4, 30},
      {"own goal crossbar", "Gameplay/GoalOwn", {0.0f, 2.2f, 0.0f}, kTurned, 4, 9},
  };

  pose(kDefault);
  auto view = frame();
  ASSERT_TRUE(view);
  ASSERT_EQ(view->get_width(), kWidth);
  ASSERT_EQ(view->get_height(), kHeight);
  // The horizon runs across the middle: sky along the top rows, pitch along the bottom strip.
  const Color sky = mean_color(*view, 0, 0, kWidth, 12);
  EXPECT_GT(sky.b, sky.r) << "bluish sky along the top " << to_string(sky);
  EXPECT_GT(sky.r + sky.g + sky.b, 1.2f) << "bright sky along the top " << to_string(sky);
  const Color pitch = mean_color(*view, 0, kHeight - 40, kWidth, kHeight);
  EXPECT_GT(pitch.g, pitch.r * 1.2f) << "green pitch along the bottom " << to_string(pitch);
  EXPECT_GT(pitch.g, pitch.b * 1.2f) << "green pitch along the bottom " << to_string(pitch);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Node3D* object = node(c.hide);
    ASSERT_NE(object, nullptr) << c.hide;
    pose(c.pose);
    auto shown = frame();
    ASSERT_TRUE(shown);
    const Vector3 world = object->get_global_transform().xform(c.local);
    ASSERT_FALSE(camera->is_position_behind(world)) << to_string(world);
    const Vector2 at = camera->unproject_position(world);
    ASSERT_TRUE(at.x >= c.radius && at.x < kWidth - c.radius && at.y >= c.radius && at.y < kHeight - c.radius)
        << "off screen at " << to_string(at);

    object->hide();
    auto hidden = frame();
    object->show();
    ASSERT_TRUE(hidden);
    const int changed = test::changed_pixels(*shown, *hidden, at, c.radius);
    EXPECT_GE(changed, c.min_changed) << "too little changes around " << to_string(at) << " when it is hidden";
  }

  // The two goals are told apart by their team colours: the target's frame golden, the own red.
  // A far post is a pixel or two wide, so pixels of its colour are counted around its middle.
  auto golden = [](Color c) { return c.r > 0.5f && c.g > 0.38f && c.g < c.r * 1.1f && c.b < c.r * 0.45f; };
  auto red = [](Color c) { return c.r > 0.2f && c.r > c.g * 2.0f && c.r > c.b * 2.0f; };
  struct Frame {
    const char* goal;
    Pose pose;
  };
  const Frame frames[] = {{"Gameplay/GoalTarget", kDefault}, {"Gameplay/GoalOwn", kTurned}};
  int counts[2][2] = {};  // [goal][golden, red]
  for (int i = 0; i < 2; ++i) {
    pose(frames[i].pose);
    auto shown = frame();
    ASSERT_TRUE(shown);
    for (float x : {-3.0f, 3.0f}) {
      const Vector2 at =
          camera->unproject_position(node(frames[i].goal)->get_global_transform().xform({x, 1.1f, 0.0f}));
      for (int y = int(at.y) - 4; y <= int(at.y) + 4; ++y)
        for (int px = int(at.x) - 3; px <= int(at.x) + 3; ++px) {
          if (px < 0 || y < 0 || px >= kWidth || y >= kHeight) continue;
          counts[i][0] += golden(shown->get_pixel(px, y));
          counts[i][1] += red(shown->get_pixel(px, y));
        }
    }
  }
  EXPECT_GE(counts[0][0], 6) << "the target goal's posts are golden";
  EXPECT_EQ(counts[0][1], 0) << "no red on the target goal's posts";
  EXPECT_GE(counts[1][1], 6) << "the own goal's posts are red";
  EXPECT_EQ(counts[1][0], 0) << "no gold on the own goal's posts";
}

TEST(Level01ScreenshotTest, MultisamplesOnlyWhereTheGpuRasterizes) {
  if (!test::XvfbSession::ensure()) GTEST_SKIP() << "no X server could be started";
  test::TempUserData user_data;
  ASSERT_TRUE(user_data.ok());
  auto app = make_windowed_level_01(2);
  ASSERT_EQ(app->run(), 0);
  auto* renderer = app->tree()->find_extension<RenderServer>();
  ASSERT_TRUE(renderer && renderer->uses_gl());
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  ASSERT_NE(name, nullptr);
  const bool software = gl_render::is_software_renderer(name);
  EXPECT_EQ(renderer->is_software_rasterizer(), software) << name;
  GLint max_samples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
  const int desktop_samples = max_samples > 1 ? std::min(4, int(max_samples)) : 0;
  EXPECT_EQ(renderer->get_stats().msaa_samples, software ? 0 : desktop_samples) << name;
}

}  // namespace
}  // namespace qv
