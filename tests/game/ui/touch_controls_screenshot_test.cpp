// The touch controls and the open controls review drawn in a real window: landscape and portrait
// controls, and the review in English and Chinese. Each control and card is proven drawn by
// comparing its pixels with a frame where it is hidden; the frames are kept as PNGs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/app/application.h"
#include "engine/core/os.h"
#include "engine/core/scene_tree.h"
#include "engine/core/translation.h"
#include "engine/render/render_server.h"
#include "engine/render/texture.h"
#include "engine/ui/panels.h"
#include "game/ui/gameplay_tutorial_review_overlay.h"
#include "game/ui/mobile_controls.h"
#include "tests/support/xvfb_session.h"

namespace qv {
namespace {

/// Pixels in `r` (clipped) whose colour differs clearly between two frames.
int changed_pixels(const Image& a, const Image& b, const Rect2& r) {
  int changed = 0;
  // The start is clipped to 0 and the end to the size of the first image, so a rectangle partly
  // outside the frame is counted only where it overlaps. Both images must have the same size, as
  // the bounds come from the first alone.
  for (int y = std::max(int(r.position.y), 0); y < std::min(int(r.end().y), a.get_height()); ++y)
    for (int x = std::max(int(r.position.x), 0); x < std::min(int(r.end().x), a.get_width()); ++x) {
      const Color p = a.get_pixel(x, y), q = b.get_pixel(x, y);
      // Sums the differences of red, green and blue and leaves alpha out. A change of 0.03 in each
      // gives 0.09 and counts, while 0.02 in each gives 0.06 and does not.
      if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 0.08f) ++changed;
    }
  return changed;
}

std::string shot_path(const std::string& name) {
  const std::string dir = std::string(QUORVEL_GENERATED_DIR) + "/../screenshots";
  // Does nothing when the directory is already there, so every shot can call it.
  std::filesystem::create_directories(dir);
  return dir + "/" + name + ".png";
}

class TouchScreenshotTest : public ::testing::Test {
 protected:
  // Must stay a void function, as the ASSERT macros leave it with a plain return.
  void boot(Vector2i size) {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvel_touch_shot_XXXXXX").string();
    // Writes the chosen name over the X characters in place, so the string must be a mutable copy.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    _home = pattern;
    // Set before the application is built, so that data placed under this variable goes to the
    // temporary directory.
    setenv("XDG_DATA_HOME", _home.c_str(), 1);
    AppOptions options;
    options.headless = false;
    // The run ends after two frames, which hands control back to the test. Later frames are
    // stepped one by one through frame().
    options.frames = 2;
    options.size = size;
    options.data_dir = QUORVEL_SOURCE_DIR;
    options.scene = "scenes/levels/level_01_own_goal";
    app = std::make_unique<Application>(options);
    ASSERT_EQ(app->run(), 0);
    tree = app->tree();
    tree->os().set_environment_override(MobileControls::MOBILE_PREVIEW_ENV, "1");
    renderer = tree->find_extension<RenderServer>();
    ASSERT_TRUE(renderer && renderer->uses_gl());
    Node* level = tree->get_current_scene();
    controls = level->get_node_as<MobileControls>(NodePath("UI/HUD/MobileControls"));
    review = level->get_node_as<GameplayTutorialReviewOverlay>(NodePath("UI/HUD/GameplayTutorialReviewOverlay"));
    ASSERT_NE(controls, nullptr) << "the level's HUD carries the touch controls";
    ASSERT_NE(review, nullptr) << "and the controls review";
    // Two frames pass after the mobile preview override is set, before a test looks at the
    // controls.
    frame();
    frame();
  }
  void TearDown() override {
    // The application goes first: it must be finished with its data directory before that is
    // removed.
    app.reset();
    unsetenv("XDG_DATA_HOME");
    std::error_code ec;
    // Also runs after a skipped test, where no directory was made and the name is still empty.
    if (!_home.empty()) std::filesystem::remove_all(_home, ec);
  }
  std::shared_ptr<Image> frame() {
    // Advances by exactly one physics step and then captures, so a change made before the call is
    // seen after one tick.
    tree->iteration(tree->get_physics_step());
    return renderer->capture_frame();
  }
  /// Every control is drawn where its rectangle says: hiding the controls changes its pixels.
  void expect_controls_drawn(const std::string& name) {
    ASSERT_TRUE(controls->is_visible());
    auto shown = frame();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->save_png(shot_path(name)));
    controls->hide();
    auto hidden = frame();
    for (const auto& [key, r] : controls->get_control_rects()) {
      if (key == "assist_push") continue;  // locked before level 05
      // At least 15 percent of the rectangle must change: a 100 x 100 control needs more than 1500
      // pixels. The share is low because a control need not fill its rectangle.
      EXPECT_GT(changed_pixels(*shown, *hidden, r), int(r.size.x * r.size.y * 0.15f)) << name << " " << key;
    }
    controls->show();
    frame();
  }

  // Owns everything the raw pointers below refer to, so they are valid only between boot and
  // TearDown.
  std::unique_ptr<Application> app;
  SceneTree* tree = nullptr;
  RenderServer* renderer = nullptr;
  MobileControls* controls = nullptr;
  GameplayTutorialReviewOverlay* review = nullptr;

 private:
  std::string _home;
};

TEST_F(TouchScreenshotTest, ControlsAtLandscapeHd) {
  // Comes before boot because the application opens a real window and needs a display to do so.
  if (!test::XvfbSession::ensure()) GTEST_SKIP() << "no X server could be started";
  boot({1280, 720});
  expect_controls_drawn("touch_controls_1280x720");
}

TEST_F(TouchScreenshotTest, ControlsAtPortrait) {
  if (!test::XvfbSession::ensure()) GTEST_SKIP() << "no X server could be started";
  boot({720, 1280});
  // The safe area is the whole portrait window here, so the controls are laid out without insets.
  ASSERT_EQ(controls->get_layout_safe_rect(), Rect2(0, 0, 720, 1280));
  expect_controls_drawn("touch_controls_720x1280");
}

TEST_F(TouchScreenshotTest, OpenReviewInBothLanguages) {
  if (!test::XvfbSession::ensure()) GTEST_SKIP() << "no X server could be started";
  boot({1280, 720});
  for (const char* locale : {"en", "zh"}) {
    tree->translation().set_locale(locale);
    // Lets one frame pass in the new language first, so that the closed frame differs from the
    // open one by the review and not by texts still changing.
    frame();
    auto closed = frame();
    ASSERT_TRUE(review->open_review()) << locale;
    frame();
    auto open = frame();
    ASSERT_TRUE(open);
    EXPECT_TRUE(open->save_png(shot_path(std::string("controls_review_") + locale)));
    // Cards must change twice the share asked of the controls: over 30 percent of their area.
    for (const auto& [key, r] : review->get_review_card_rects())
      EXPECT_GT(changed_pixels(*open, *closed, r), int(r.size.x * r.size.y * 0.3f)) << locale << " " << key;
    // An untranslated text would show its key, which holds this prefix.
    EXPECT_EQ(review->get_overview_text().find("TUTORIAL_"), std::string::npos) << "every text is translated";
    // Closed again so that the next language starts with a frame without the review to compare
    // against.
    review->close_review();
  }
}

}  // namespace
}  // namespace qv
