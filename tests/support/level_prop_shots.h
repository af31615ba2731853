#pragma once
// A level drawn in a real window at level start: each listed prop is where the camera sees it,
// proven by hiding it and seeing the pixels around its point change. The start frame is written to
// QUORVEL_SCREENSHOT_DIR when that is set.

#include <gtest/gtest.h>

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
#include "engine/ui/canvas_item.h"
#include "tests/support/frame_compare.h"
#include "tests/support/temp_user_data.h"
#include "tests/support/xvfb_session.h"

namespace qv::test {

struct LevelProp {
  const char* node;  ///< Below the level root; hidden for the reference frame.
  Vector3 local;     ///< The checked point, in that node's space.
};

struct LevelShot {
  const char* scene;
  std::vector<LevelProp> props;
};

/// The scene's file stem, which names each case.
inline std::string level_shot_name(const ::testing::TestParamInfo<LevelShot>& info) {
  return std::filesystem::path(info.param.scene).filename().string();
}

/// Boots `shot.scene` in a 640x360 window and checks each prop; at least `min_changed` pixels
/// within 4 pixels of its point must change when it is hidden.
inline void expect_props_drawn_at_level_start(const LevelShot& shot, int min_changed) {
  constexpr int kWidth = 640;
  constexpr int kHeight = 360;
  if (!XvfbSession::ensure()) GTEST_SKIP() << "no X server could be started";
  TempUserData user_data;
  ASSERT_TRUE(user_data.ok());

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
  // The props are checked on their own: the HUD at this small size would cover them.
  if (auto* ui = level->get_node_as<CanvasLayer>(NodePath("UI"))) ui->hide();
  auto frame = [&] {
    tree.iteration(tree.get_physics_step());
    return renderer->capture_frame();
  };

  auto start = frame();
  ASSERT_TRUE(start);
  if (const char* dir = std::getenv("QUORVEL_SCREENSHOT_DIR"))
    start->save_png(std::string(dir) + "/" + std::filesystem::path(shot.scene).filename().string() + ".png");

  for (const LevelProp& prop : shot.props) {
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
    ASSERT_TRUE(shown && hidden);
    EXPECT_GE(changed_pixels(*shown, *hidden, at, 4), min_changed) << "too little changes around " << to_string(at);
  }
}

}  // namespace qv::test
