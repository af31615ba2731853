#include <gtest/gtest.h>

#include <dlfcn.h>
#include <epoxy/gl.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "engine/core/os.h"
#include "engine/core/scene_tree.h"
#include "engine/platform/sdl_display_server.h"
#include "engine/render/texture.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/panels.h"
#include "engine/ui/ui_module.h"
#include "engine/ui/ui_server.h"
#include "tests/engine/platform/xvfb_session.h"

namespace qv::test {
namespace {

/// Clears the frame before the UI draws and reads it back after, before it is presented.
struct FrameProbe : TreeExtension {
  explicit FrameProbe(SceneTree&) {}
  int priority = 0;
  std::shared_ptr<Image>* capture = nullptr;
  Vector2i size{0, 0};
};
struct ClearPass : FrameProbe {
  using FrameProbe::FrameProbe;
  void render() override {
    glViewport(0, 0, size.x, size.y);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  int render_priority() const override { return 0; }
};
struct ReadPass : FrameProbe {
  using FrameProbe::FrameProbe;
  void render() override {
    std::vector<uint8_t> rows(size_t(size.x) * size_t(size.y) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    std::vector<uint8_t> flipped(rows.size());
    size_t stride = size_t(size.x) * 4;
    for (int y = 0; y < size.y; ++y)
      std::copy_n(rows.begin() + ptrdiff_t(size_t(size.y - 1 - y) * stride), stride, flipped.begin() + ptrdiff_t(size_t(y) * stride));
    *capture = std::make_shared<Image>(size.x, size.y, std::move(flipped));
  }
  int render_priority() const override { return 1000; }
};

// The GL driver frees some memory only when unloaded; keeping it mapped lets leak reports name it.
void pin_gl_driver() {
  std::ifstream maps("/proc/self/maps");
  std::set<std::string> libs;
  for (std::string line; std::getline(maps, line);) {
    auto slash = line.find('/');
    if (slash == std::string::npos) continue;
    std::string path = line.substr(slash);
    if (path.find("/dri/") != std::string::npos || path.find("libLLVM") != std::string::npos ||
        path.find("libGLX_mesa") != std::string::npos || path.find("libgallium") != std::string::npos)
      libs.insert(path);
  }
  for (const std::string& lib : libs) dlopen(lib.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

bool is_text_pixel(Color c) { return c.r > 0.8f && c.g > 0.8f && c.b > 0.8f; }

int count_text_pixels(const Image& image, Rect2 area) {
  int n = 0;
  for (int y = int(area.position.y); y < int(area.end().y); ++y)
    for (int x = int(area.position.x); x < int(area.end().x); ++x) n += is_text_pixel(image.get_pixel(x, y));
  return n;
}

TEST(UiScreenshotTest, RoundedPanelWithEnglishAndChineseText) {
  if (!XvfbSession::ensure()) GTEST_SKIP() << "no X server could be started";
  const Vector2i size{640, 360};
  SdlDisplayOptions options;
  options.size = size;
  options.vsync = false;
  options.resizable = false;
  auto display = std::make_unique<SdlDisplayServer>(options);
  if (!display->ok()) GTEST_SKIP() << "no GL window: " << display->error();
  pin_gl_driver();
  SceneTreeOptions tree_options;
  tree_options.display = std::move(display);
  SceneTree tree(std::move(tree_options));
  Vector2i drawable = tree.display().window_get_size();
  tree.get_root()->set_size(Vector2(drawable));
  std::shared_ptr<Image> frame;
  tree.extension<ClearPass>().size = drawable;
  install_ui(tree);
  ASSERT_TRUE(tree.extension<UiServer>().uses_gl());
  auto& read = tree.extension<ReadPass>();
  read.size = drawable;
  read.capture = &frame;

  auto root = std::make_unique<Control>();
  Control* screen = tree.set_current_scene(std::move(root)) ? static_cast<Control*>(tree.get_current_scene()) : nullptr;
  screen->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
  auto* panel = screen->create_child<PanelContainer>("Panel");
  auto style = std::make_shared<StyleBoxFlat>();
  style->bg_color = Color(0.1f, 0.4f, 0.8f, 1.0f);
  style->set_corner_radius_all(28);
  style->set_content_margin_all(24);
  panel->add_theme_stylebox_override("panel", style);
  panel->set_position({40, 40});
  panel->set_size({560, 280});
  auto* rows = panel->create_child<VBoxContainer>("Rows");
  auto* english = rows->create_child<Label>("English");
  english->set_text("Kick the ball");
  english->add_theme_font_size_override("font_size", 40);
  auto* chinese = rows->create_child<Label>("Chinese");
  chinese->set_text("把球踢进球门");
  chinese->add_theme_font_size_override("font_size", 40);

  tree.iteration(1.0 / 60.0);
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(frame->get_width(), drawable.x);
  std::string png = (std::filesystem::temp_directory_path() / "quorvel_ui_screenshot.png").string();
  frame->save_png(png);

  Vector2 scale(float(drawable.x) / float(size.x), float(drawable.y) / float(size.y));
  auto at = [&](float x, float y) { return frame->get_pixel(int(x * scale.x), int(y * scale.y)); };
  Color inside = at(560, 290);
  EXPECT_NEAR(inside.r, 0.1f, 0.02f) << "panel colour inside (" << png << ")";
  EXPECT_NEAR(inside.g, 0.4f, 0.02f);
  EXPECT_NEAR(inside.b, 0.8f, 0.02f);
  EXPECT_EQ(at(42, 42), Color(0, 0, 0, 1)) << "the rounded corner is clear";
  EXPECT_EQ(at(597, 317), Color(0, 0, 0, 1));
  EXPECT_NEAR(at(60, 60).b, 0.8f, 0.02f) << "inside the corner's curve the panel shows";

  auto global = [&](Label* l) {
    Rect2 r = l->get_global_rect();
    return Rect2(r.position * scale, r.size * scale);
  };
  int en = count_text_pixels(*frame, global(english));
  int zh = count_text_pixels(*frame, global(chinese));
  EXPECT_GT(en, 200) << "English text drawn";
  EXPECT_GT(zh, 400) << "Chinese text drawn";
  EXPECT_EQ(count_text_pixels(*frame, Rect2(Vector2(400, 250) * scale, Vector2(150, 40) * scale)), 0)
      << "no stray text pixels below the labels";
}

}  // namespace
}  // namespace qv::test
