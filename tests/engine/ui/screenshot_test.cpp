/*
 * Draws real frames in a GL window and checks single pixels or pixel counts. GLUiWindow builds the
 * tree and places the UI between two render passes: one clears to black, the other copies the
 * finished picture into `frame`. A test builds its controls under `screen`, calls `draw` once, and
 * then samples `frame` in window coordinates, which are scaled to the real drawable size. Where no
 * GL window can be made, the tree stays null and the test skips itself.
 */
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <filesystem>

#include "engine/core/os.h"
#include "engine/core/scene_tree.h"
#include "engine/render/texture.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/panels.h"
#include "engine/ui/ui_module.h"
#include "engine/ui/ui_server.h"
#include "tests/support/gl_window_tree.h"

namespace qv::test {
namespace {

/// Clears the frame before the UI draws and reads it back after, before it is presented.
struct FrameProbe : TreeExtension {
  explicit FrameProbe(SceneTree&) {}
  int priority = 0;
  // Not owned. ReadPass writes through it without a check, so it must be set before the first
  // frame is rendered.
  std::shared_ptr<Image>* capture = nullptr;
  Vector2i size{0, 0};
};
struct ClearPass : FrameProbe {
  using FrameProbe::FrameProbe;
  // Alpha is cleared to 1 so that untouched pixels compare equal to Color(0, 0, 0, 1).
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
    // Packs rows back to back, as the buffer size assumes; a coarser alignment left in the GL
    // state could pad them.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // GL returns the bottom row first while the image keeps its top row first. At a height of 360,
    // output row 0 is copied from row 359.
    std::vector<uint8_t> flipped(rows.size());
    size_t stride = size_t(size.x) * 4;
    for (int y = 0; y < size.y; ++y)
      std::copy_n(rows.begin() + ptrdiff_t(size_t(size.y - 1 - y) * stride), stride, flipped.begin() + ptrdiff_t(size_t(y) * stride));
    *capture = std::make_shared<Image>(size.x, size.y, std::move(flipped));
  }
  // Higher than the clear pass's 0, so this runs late enough to see what the UI has drawn.
  int render_priority() const override { return 1000; }
};

// Needs three bright channels, so white text counts while the blue panel, a green button or yellow
// shapes do not. Glyph edges blended to 0.8 or darker are left out.
bool is_text_pixel(Color c) { return c.r > 0.8f && c.g > 0.8f && c.b > 0.8f; }

// Bounds are truncated to whole pixels and the end is exclusive. The area is not clipped here, so
// callers pass one that lies inside the image.
int count_text_pixels(const Image& image, Rect2 area) {
  int n = 0;
  for (int y = int(area.position.y); y < int(area.end().y); ++y)
    for (int x = int(area.position.x); x < int(area.end().x); ++x) n += is_text_pixel(image.get_pixel(x, y));
  return n;
}

/// A GL window with the UI installed, a black clear before it and a read-back after it.
class GLUiWindow {
 public:
  // On failure `error` tells why, `tree` is null and the other members keep their defaults, so a
  // test must look at `tree` before it uses anything else.
  explicit GLUiWindow(Vector2i size) {
    tree = make_gl_window_tree(size, error);
    if (!tree) return;
    drawable = tree->display().window_get_size();
    tree->get_root()->set_size(Vector2(drawable));
    tree->extension<ClearPass>().size = drawable;
    install_ui(*tree);
    auto& read = tree->extension<ReadPass>();
    read.size = drawable;
    // The pass keeps the address of this member, so the window object must stay where it was
    // constructed.
    read.capture = &frame;
    // Drawable pixels per requested unit. A 640-wide window with a 1280-wide drawable gives 2, and
    // at(10, 5) then reads pixel (20, 10).
    scale = Vector2(float(drawable.x) / float(size.x), float(drawable.y) / float(size.y));
    tree->set_current_scene(std::make_unique<Control>());
    screen = static_cast<Control*>(tree->get_current_scene());
    screen->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
  }
  /// Draws one frame and keeps what it showed (saved as a PNG in the temp folder).
  void draw(const std::string& name) {
    // One iteration runs the clear, the UI and the read-back, which replaces `frame`. If nothing
    // was rendered, `frame` stays null and no PNG is written, which is why tests assert on it
    // first.
    tree->iteration(1.0 / 60.0);
    png = (std::filesystem::temp_directory_path() / ("quorvel_ui_" + name + ".png")).string();
    if (frame) frame->save_png(png);
  }
  Color at(float x, float y) const { return frame->get_pixel(int(x * scale.x), int(y * scale.y)); }
  Rect2 to_pixels(Rect2 r) const { return Rect2(r.position * scale, r.size * scale); }

  std::string error;
  std::unique_ptr<SceneTree> tree;
  Control* screen = nullptr;
  Vector2i drawable{0, 0};
  Vector2 scale{1.0f};
  std::shared_ptr<Image> frame;
  std::string png;
};

// The tolerance of 0.02 is about five steps of an 8-bit channel, enough for rounding and blending.
// Alpha is not compared.
void expect_color(Color actual, Color expected, const std::string& what) {
  EXPECT_NEAR(actual.r, expected.r, 0.02f) << what;
  EXPECT_NEAR(actual.g, expected.g, 0.02f) << what;
  EXPECT_NEAR(actual.b, expected.b, 0.02f) << what;
}

TEST(UiScreenshotTest, RoundedPanelWithEnglishAndChineseText) {
  GLUiWindow window({640, 360});
  if (!window.tree) GTEST_SKIP() << window.error;
  ASSERT_TRUE(window.tree->extension<UiServer>().uses_gl());
  Control* screen = window.screen;
  auto* panel = screen->create_child<PanelContainer>("Panel");
  auto style = std::make_shared<StyleBoxFlat>();
  style->bg_color = Color(0.1f, 0.4f, 0.8f, 1.0f);
  // The panel spans (40, 40) to (600, 320), so the first corner's circle is centred at (68, 68).
  // The point (42, 42) is about 37 away and outside the radius of 28, while (60, 60) is about 11
  // away and inside.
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

  window.draw("panel");
  ASSERT_NE(window.frame, nullptr);
  ASSERT_EQ(window.frame->get_width(), window.drawable.x);
  expect_color(window.at(560, 290), Color(0.1f, 0.4f, 0.8f), "panel colour inside (" + window.png + ")");
  EXPECT_EQ(window.at(42, 42), Color(0, 0, 0, 1)) << "the rounded corner is clear";
  EXPECT_EQ(window.at(597, 317), Color(0, 0, 0, 1));
  expect_color(window.at(60, 60), Color(0.1f, 0.4f, 0.8f), "inside the corner's curve the panel shows");

  // The areas come from the labels' own rectangles, so the counts do not depend on where the
  // container put them.
  int en = count_text_pixels(*window.frame, window.to_pixels(english->get_global_rect()));
  int zh = count_text_pixels(*window.frame, window.to_pixels(chinese->get_global_rect()));
  EXPECT_GT(en, 200) << "English text drawn";
  EXPECT_GT(zh, 400) << "Chinese text drawn";
  EXPECT_EQ(count_text_pixels(*window.frame, window.to_pixels(Rect2(400, 250, 150, 40))), 0)
      << "no stray text pixels below the labels";
}

/// Custom drawing: a filled circle, an arc and a polygon.
struct Shapes : Control {
  void _draw(Canvas& canvas) override {
    canvas.draw_circle({60, 60}, 40, Color(1, 0, 0, 1));
    // With a width of 6 the ring covers radii 49 to 55 and leaves a gap to the circle's 40. The
    // angles run from 0 to half a turn, through the lower side because y points down.
    canvas.draw_arc({60, 60}, 52, 0.0f, 3.14159f, 24, Color(0, 1, 0, 1), 6.0f);
    // The fourth point cuts a notch into the lower edge, so filling just the outer outline would
    // be wrong.
    canvas.draw_colored_polygon({{140, 20}, {220, 20}, {220, 100}, {180, 60}, {140, 100}}, Color(1, 1, 0, 1));
  }
};

/// A window-wide rectangle at zero alpha under a triangle only one corner of which is visible.
struct FadedShapes : Control {
  void _draw(Canvas& canvas) override {
    canvas.draw_rect(Rect2(0, 0, 640, 360), Color(1, 0, 0, 0));
    // Alpha is interpolated between the corners: (24, 280) takes about 260 / 280 = 0.93 from the
    // opaque corner, and (280, 24) only about 4 / 280 = 0.01.
    canvas.draw_polygon({{20, 20}, {300, 20}, {20, 300}}, {Color(0, 1, 0, 0), Color(0, 1, 0, 0), Color(0, 1, 0, 1)});
  }
};

TEST(UiScreenshotTest, ZeroAlphaDrawingLeavesThePictureWhileAVisibleCornerStillDraws) {
  GLUiWindow window({640, 360});
  if (!window.tree) GTEST_SKIP() << window.error;
  window.screen->create_child<FadedShapes>("Faded")->set_size({640, 360});
  auto* hidden = window.screen->create_child<FadedShapes>("Hidden");
  hidden->set_size({640, 360});
  // The modulate multiplies the opaque corner down to zero as well, so this copy may add nothing.
  hidden->set_modulate(Color(1, 1, 1, 0));
  window.draw("faded");
  ASSERT_NE(window.frame, nullptr);
  EXPECT_EQ(window.at(600, 300), Color(0, 0, 0, 1)) << "the zero-alpha rectangle leaves the clear colour";
  EXPECT_GT(window.at(24, 280).g, 0.5f) << "the triangle shows near its visible corner (" << window.png << ")";
  EXPECT_LT(window.at(280, 24).g, 0.1f) << "and fades out toward the others";
}

TEST(UiScreenshotTest, ButtonsTexturesAndCustomDrawing) {
  GLUiWindow window({640, 360});
  if (!window.tree) GTEST_SKIP() << window.error;
  auto* button = window.screen->create_child<Button>("Play");
  auto normal = std::make_shared<StyleBoxFlat>();
  normal->bg_color = Color(0.1f, 0.6f, 0.2f, 1);
  normal->set_corner_radius_all(8);
  normal->set_content_margin_all(12);
  button->add_theme_stylebox_override("normal", normal);
  button->add_theme_font_size_override("font_size", 32);
  button->add_theme_constant_override("outline_size", 6);
  button->add_theme_color_override("font_color", Color(1, 1, 1, 1));
  button->set_text("Play");
  button->set_position({40, 40});
  button->set_size({240, 80});

  // Rows 0 to 3 are magenta and rows 4 to 7 cyan, so a picture drawn upside down would swap the
  // two colours checked below.
  auto image = Image::create(8, 8, Color(1, 0, 1, 1));
  for (int y = 4; y < 8; ++y)
    for (int x = 0; x < 8; ++x) image->set_pixel(x, y, Color(0, 1, 1, 1));
  auto texture = Texture2D::create_from_image(image);
  // Without filtering the tenfold enlargement keeps a hard edge between the halves.
  texture->filter = false;
  auto* picture = window.screen->create_child<TextureRect>("Picture");
  picture->set_texture(texture);
  picture->set_expand_mode(TextureRect::ExpandMode::IGNORE_SIZE);
  picture->set_position({40, 200});
  picture->set_size({80, 80});
  picture->set_modulate(Color(1, 1, 1, 0.5f));

  auto* shapes = window.screen->create_child<Shapes>("Shapes");
  shapes->set_position({340, 40});
  shapes->set_size({240, 160});

  auto framed = std::make_shared<StyleBoxFlat>();
  framed->bg_color = Color(0.3f, 0.3f, 0.3f, 1);
  framed->set_border_width_all(6);
  framed->border_color = Color(1, 0.5f, 0, 1);
  framed->shadow_color = Color(0, 0, 1, 1);
  framed->shadow_size = 10;
  // The card ends at y = 320. The offset moves the full shadow down to 326 and the size of 10
  // fades it out by 336, so the samples at 323, 331 and 340 hit solid blue, the fade and the clear
  // colour.
  framed->shadow_offset = Vector2(6, 6);
  auto* card = window.screen->create_child<Panel>("Card");
  card->add_theme_stylebox_override("panel", framed);
  card->set_position({360, 240});
  card->set_size({160, 80});

  window.draw("widgets");
  ASSERT_NE(window.frame, nullptr);
  expect_color(window.at(50, 110), Color(0.1f, 0.6f, 0.2f), "button style (" + window.png + ")");
  EXPECT_EQ(window.at(41, 41), Color(0, 0, 0, 1)) << "rounded button corner";
  // Lies within the button, away from its edges, so the area holds just the green fill, the white
  // glyphs and their outline.
  Rect2 text_area = window.to_pixels(Rect2(100, 50, 120, 60));
  int text = count_text_pixels(*window.frame, text_area);
  EXPECT_GT(text, 150) << "button text";
  // Glyph shapes, not their boxes: a stale atlas in a new GL context drew solid quads.
  EXPECT_LT(text, int(text_area.size.x * text_area.size.y * 0.15f)) << "glyph shapes rather than boxes";
  // The fill has a green value of 0.6, so a nearly black pixel in this area can only come from the
  // outline.
  int outline = 0;
  for (int y = int(text_area.position.y); y < int(text_area.end().y); ++y)
    for (int x = int(text_area.position.x); x < int(text_area.end().x); ++x) {
      Color c = window.frame->get_pixel(x, y);
      outline += c.r < 0.05f && c.g < 0.05f && c.b < 0.05f;
    }
  EXPECT_GT(outline, 100) << "a dark outline around the text";
  expect_color(window.at(60, 210), Color(0.5f, 0, 0.5f), "top half of the texture at half opacity");
  expect_color(window.at(60, 270), Color(0, 0.5f, 0.5f), "bottom half");
  expect_color(window.at(400, 100), Color(1, 0, 0), "circle");
  expect_color(window.at(400 + 52, 100), Color(0, 1, 0), "arc at angle 0");
  expect_color(window.at(400, 100 + 52), Color(0, 1, 0), "arc at a quarter turn (clockwise on screen)");
  EXPECT_EQ(window.at(400, 100 - 52), Color(0, 0, 0, 1)) << "the arc covers only half a turn";
  expect_color(window.at(490, 70), Color(1, 1, 0), "polygon");
  // This is (180, 90) in the shape's own coordinates, below the notch's tip at (180, 60).
  EXPECT_EQ(window.at(520, 130), Color(0, 0, 0, 1)) << "the polygon's notch stays empty";
  expect_color(window.at(363, 280), Color(1, 0.5f, 0), "border");
  expect_color(window.at(440, 280), Color(0.3f, 0.3f, 0.3f), "fill inside the border");
  expect_color(window.at(440, 323), Color(0, 0, 1), "shadow under the offset panel");
  Color fading = window.at(440, 331);
  EXPECT_GT(fading.b, 0.1f) << "the shadow fades out";
  EXPECT_LT(fading.b, 0.9f);
  EXPECT_EQ(window.at(440, 340), Color(0, 0, 0, 1)) << "nothing beyond the shadow";
}

}  // namespace
}  // namespace qv::test
