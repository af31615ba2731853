// The main menu and the level-select screen drawn in a real window, in Chinese and in English:
// their texts are drawn (ink in every text label), differ between the languages, and the
// screens keep their art. The frames are written to the build tree for a person to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "engine/app/application.h"
#include "engine/core/scene_tree.h"
#include "engine/core/translation.h"
#include "engine/render/render_module.h"
#include "engine/render/render_server.h"
#include "engine/render/texture.h"
#include "engine/ui/label.h"
#include "tests/support/xvfb_session.h"

namespace qv {
namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

/// How many pixels of a rectangle differ clearly from the rectangle's mean colour: the ink of
/// drawn text (a flat panel without text has next to none).
int ink_pixels(const Image& img, const Rect2& r) {
  int x0 = std::max(0, int(r.position.x)), y0 = std::max(0, int(r.position.y));
  int x1 = std::min(img.get_width(), int(r.position.x + r.size.x)), y1 = std::min(img.get_height(), int(r.position.y + r.size.y));
  float mr = 0, mg = 0, mb = 0;
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x, ++n) {
      Color c = img.get_pixel(x, y);
      mr += c.r, mg += c.g, mb += c.b;
    }
  if (!n) return 0;
  mr /= float(n), mg /= float(n), mb /= float(n);
  int ink = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      Color c = img.get_pixel(x, y);
      if (std::abs(c.r - mr) + std::abs(c.g - mg) + std::abs(c.b - mb) > 0.45f) ++ink;
    }
  return ink;
}

int differing_pixels(const Image& a, const Image& b, const Rect2& r) {
  int changed = 0;
  for (int y = int(r.position.y); y < int(r.position.y + r.size.y); ++y)
    for (int x = int(r.position.x); x < int(r.position.x + r.size.x); ++x) {
      Color p = a.get_pixel(x, y), q = b.get_pixel(x, y);
      if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 0.3f) ++changed;
    }
  return changed;
}

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : _name(name) {
    if (const char* old = std::getenv(name)) _old = old, _had = true;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (_had) setenv(_name, _old.c_str(), 1);
    else unsetenv(_name);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* _name;
  std::string _old;
  bool _had = false;
};

struct Shot {
  std::shared_ptr<Image> image;
  std::map<std::string, Rect2> labels;  ///< Text labels by path, in window pixels.
};

/// Opens `scene` in the running game with the locale set, draws a few frames and captures one.
Shot shoot(SceneTree& tree, const std::string& scene, const std::string& locale) {
  Shot shot;
  tree.translation().set_locale(locale);
  std::unique_ptr<Node> root = tree.resources().instantiate_scene(scene);
  if (!root) return shot;
  tree.set_current_scene(std::move(root));
  for (int i = 0; i < 10; ++i) tree.iteration(tree.get_physics_step());
  auto* renderer = tree.find_extension<RenderServer>();
  if (!renderer || !renderer->uses_gl()) return shot;
  shot.image = renderer->capture_frame();
  std::vector<Node*> stack{tree.get_current_scene()};
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    if (auto* label = dynamic_cast<Label*>(n); label && label->is_visible_in_tree() && !label->get_text().empty())
      shot.labels[tree.get_current_scene()->get_path_to(label).to_string()] = label->get_global_rect();
    for (Node* c : n->get_children()) stack.push_back(c);
  }
  return shot;
}

TEST(MenuScreenshotTest, BothScreensShowLegibleChineseAndEnglishText) {
  if (!test::XvfbSession::ensure()) GTEST_SKIP() << "no X server could be started";
  const std::string out_dir = std::string(QUORVEL_GENERATED_DIR) + "/../screenshots";
  std::filesystem::create_directories(out_dir);
  const std::string user_dir = (std::filesystem::temp_directory_path() / "quorvel_menu_shots").string();
  std::filesystem::create_directories(user_dir);
  ScopedEnv home("XDG_DATA_HOME", user_dir);
  AppOptions options;
  options.headless = false;
  options.frames = 2;
  options.size = {kWidth, kHeight};
  options.data_dir = QUORVEL_SOURCE_DIR;
  options.scene = "scenes/ui/main_menu";
  auto app = std::make_unique<Application>(options);
  ASSERT_EQ(app->run(), 0);
  SceneTree& tree = *app->tree();

  struct Screen {
    const char* scene;
    const char* stem;
    std::vector<std::string> texts;  ///< Labels that must carry ink in both languages.
    const char* differs;             ///< A label whose text differs between the languages.
  };
  const Screen screens[] = {
      {"scenes/ui/main_menu", "main_menu",
       {"ScreenScaleRoot/StoryBlock/StoryTitleLabel", "ScreenScaleRoot/StoryBlock/StoryBodyLabel"},
       "ScreenScaleRoot/StoryBlock/StoryBodyLabel"},
      {"scenes/ui/level_select", "level_select",
       {"ScreenScaleRoot/TopBar/HeaderLabel", "ScreenScaleRoot/TopBar/ProgressLabel",
        "ScreenScaleRoot/LevelGrid/LevelCard00/Content/ObjectiveFrame/ObjectiveFallbackLabel",
        "ScreenScaleRoot/LevelGrid/LevelCard01/Content/LevelIdLabel"},
       "ScreenScaleRoot/TopBar/HeaderLabel"},
  };
  for (const Screen& screen : screens) {
    SCOPED_TRACE(screen.stem);
    Shot en = shoot(tree, screen.scene, "en_US");
    Shot zh = shoot(tree, screen.scene, "zh_CN");
    ASSERT_TRUE(en.image && zh.image) << "no frame was drawn";
    ASSERT_EQ(en.image->get_width(), kWidth);
    en.image->save_png(out_dir + "/" + screen.stem + "_en.png");
    zh.image->save_png(out_dir + "/" + screen.stem + "_zh.png");
    for (const std::string& path : screen.texts) {
      SCOPED_TRACE(path);
      ASSERT_TRUE(en.labels.count(path) && zh.labels.count(path)) << "label not shown";
      const Rect2 r = en.labels[path];
      const int min_ink = std::max(20, int(r.size.x * r.size.y * 0.01f));
      EXPECT_GE(ink_pixels(*en.image, r), min_ink) << "English text is drawn";
      EXPECT_GE(ink_pixels(*zh.image, zh.labels[path]), min_ink) << "Chinese text is drawn";
    }
    const Rect2 r = en.labels[screen.differs];
    EXPECT_GT(differing_pixels(*en.image, *zh.image, r), int(r.size.x * r.size.y * 0.02f))
        << "the two languages show different text";
  }
  app.reset();
  std::error_code ec;
  std::filesystem::remove_all(user_dir, ec);
}

}  // namespace
}  // namespace qv
