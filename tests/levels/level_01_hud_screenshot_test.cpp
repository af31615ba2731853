// Level 01's HUD drawn in a real window, in English and in Chinese: the playing HUD with its
// objective banner and charge bar, the completed and the failed results, and an open hint card.
// Each shot is saved under the temp folder (quorvel_hud_shots/) for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/app/application.h"
#include "engine/core/scene_tree.h"
#include "engine/core/translation.h"
#include "engine/render/render_module.h"
#include "engine/render/texture.h"
#include "game/levels/level_manager.h"
#include "game/ui/level_hud.h"
#include "game/ui/reward_hint_panel.h"
#include "tests/support/temp_user_data.h"
#include "tests/support/xvfb_session.h"

namespace qv {
namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

/// Share of pixels in a rectangle that differ clearly between two frames.
float changed_share(const Image& a, const Image& b, const Rect2& r) {
  int changed = 0, total = 0;
  for (int y = int(r.position.y); y < int(r.end().y); ++y)
    for (int x = int(r.position.x); x < int(r.end().x); ++x, ++total) {
      Color p = a.get_pixel(x, y), q = b.get_pixel(x, y);
      if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 0.1f) ++changed;
    }
  return total ? float(changed) / float(total) : 0.0f;
}

/// Share of pixels in a rectangle for which `pick` holds.
template <typename Pick>
float share(const Image& img, const Rect2& r, Pick pick) {
  int hits = 0, total = 0;
  for (int y = int(r.position.y); y < int(r.end().y); ++y)
    for (int x = int(r.position.x); x < int(r.end().x); ++x, ++total)
      if (pick(img.get_pixel(x, y))) ++hits;
  return total ? float(hits) / float(total) : 0.0f;
}

class Level01HudScreenshotTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!test::XvfbSession::ensure()) GTEST_SKIP() << "no X server could be started";
    ASSERT_TRUE(_user_data.ok());
    shots = std::filesystem::temp_directory_path() / "quorvel_hud_shots";
    std::filesystem::create_directories(shots);

    AppOptions options;
    options.headless = false;
    options.frames = 10;
    options.size = {kWidth, kHeight};
    options.data_dir = QUORVEL_SOURCE_DIR;
    options.scene = "scenes/levels/level_01_own_goal";
    app = std::make_unique<Application>(options);
    ASSERT_EQ(app->run(), 0);
    tree = app->tree();
    tree->translation().set_locale(GetParam());
    level = dynamic_cast<LevelManager*>(tree->get_current_scene());
    ASSERT_NE(level, nullptr);
    hud = level->get_node_as<LevelHUD>(NodePath("UI/HUD"));
    ASSERT_NE(hud, nullptr);
    renderer = tree->find_extension<RenderServer>();
    ASSERT_TRUE(renderer && renderer->uses_gl());
  }
  void TearDown() override { app.reset(); }

  std::shared_ptr<Image> frame(int frames = 1) {
    for (int i = 0; i < frames; ++i) tree->iteration(tree->get_physics_step());
    return renderer->capture_frame();
  }
  std::shared_ptr<Image> shot(const std::string& name, int frames = 1) {
    auto image = frame(frames);
    if (image) image->save_png((shots / (name + "_" + GetParam() + ".png")).string());
    return image;
  }
  /// The same frame without the HUD drawn.
  std::shared_ptr<Image> without_hud() {
    hud->hide();
    auto image = frame();
    hud->show();
    return image;
  }
  Rect2 rect_of(const char* path) { return hud->get_node_as<Control>(NodePath(path))->get_global_rect(); }

  std::filesystem::path shots;
  std::unique_ptr<Application> app;
  SceneTree* tree = nullptr;
  LevelManager* level = nullptr;
  LevelHUD* hud = nullptr;
  RenderServer* renderer = nullptr;

 private:
  test::TempUserData _user_data;
};

TEST_P(Level01HudScreenshotTest, PlayingResultsAndHintCardAreDrawn) {
  // Playing: the objective banner at the top and, while charging, the charge bar.
  hud->show_kick_charge(0.6f);
  auto playing = shot("hud_playing");
  ASSERT_TRUE(playing);
  auto bare = without_hud();
  const Rect2 banner = rect_of("TopObjectiveBanner");
  EXPECT_GT(changed_share(*playing, *bare, banner), 0.6f) << "the banner covers its rectangle";
  const Rect2 bar = rect_of("KickChargeBarRoot");
  EXPECT_GT(changed_share(*playing, *bare, bar), 0.6f) << "the charge bar is drawn";
  auto orange = [](Color c) { return c.r > 0.8f && c.g > 0.4f && c.g < 0.8f && c.b < 0.35f; };
  const Rect2 track = rect_of("KickChargeBarRoot/KickChargeBarFrame/KickChargeBarTrack");
  EXPECT_GT(share(*playing, Rect2(track.position, {track.size.x * 0.5f, track.size.y}), orange), 0.5f);
  EXPECT_LT(share(*playing, Rect2(track.position + Vector2(track.size.x * 0.7f, 0), {track.size.x * 0.3f, track.size.y}),
                  orange),
            0.05f)
      << "filled to 60 % only";
  hud->hide_kick_charge();

  // Completed: the green ribbon with the check and both actions.
  ASSERT_TRUE(level->complete_level());
  auto completed = shot("hud_completed", 3);
  ASSERT_TRUE(completed);
  const Rect2 result = rect_of("CenterResultBanner");
  auto green = [](Color c) { return c.g > 0.45f && c.g > c.r * 1.5f && c.g > c.b * 1.5f; };
  auto red = [](Color c) { return c.r > 0.5f && c.r > c.g * 2.0f && c.r > c.b * 2.0f; };
  EXPECT_GT(share(*completed, result, green), 0.15f);
  EXPECT_GT(changed_share(*completed, *without_hud(), rect_of("CompletionActions/NextLevelButton")), 0.5f);

  // Failed, after a reset: the red ribbon with the retry action.
  level->reset_level(true);
  frame(10);
  ASSERT_TRUE(level->is_playing());
  ASSERT_TRUE(level->fail_level());
  auto failed = shot("hud_failed", 3);
  ASSERT_TRUE(failed);
  EXPECT_GT(share(*failed, result, red), 0.15f);
  EXPECT_LT(share(*failed, result, green), 0.02f);
  EXPECT_GT(share(*failed, rect_of("CompletionActions/NextLevelButton"), red), 0.3f) << "the red retry panel";

  // The hint card, open over play.
  level->reset_level(true);
  frame(10);
  auto* panel = hud->get_node_as<RewardHintPanel>(NodePath("RewardHintPanel"));
  ASSERT_NE(panel, nullptr);
  panel->show_hint("level_01");
  ASSERT_TRUE(panel->is_hint_visible());
  auto hint = shot("hud_hint_card", 2);
  ASSERT_TRUE(hint);
  const Rect2 card = panel->get_node_as<Control>(NodePath("HintOverlay/HintCard"))->get_global_rect();
  auto cream = [](Color c) { return c.r > 0.85f && c.g > 0.85f && c.b > 0.75f; };
  auto ink = [](Color c) { return c.r < 0.35f && c.g < 0.35f && c.b < 0.45f; };
  EXPECT_GT(share(*hint, card, cream), 0.5f) << "the card's face";
  const Rect2 text = panel->get_node_as<Control>(NodePath("HintOverlay/HintCard/HintText"))->get_global_rect();
  EXPECT_GT(share(*hint, text, ink), 0.02f) << "the hint is written on it";
}

INSTANTIATE_TEST_SUITE_P(Languages, Level01HudScreenshotTest, ::testing::Values("en", "zh"));

}  // namespace
}  // namespace qv
