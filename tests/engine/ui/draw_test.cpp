/*
 * Builds small control trees or bare canvases and inspects the vertices, indices and batches they
 * record, with no window or GPU involved. In the tree tests, controls record their own drawing,
 * and build_draw_list then joins those recordings in drawing order, applying transforms, colours
 * and clipping. The canvas and style tests skip the tree and draw straight into a DrawList. Many
 * checks rely on how a rectangle is laid out: four vertices with 0 and 2 at opposite corners, and
 * six indices.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/translation.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/panels.h"
#include "engine/ui/style_box.h"
#include "tests/engine/ui/ui_test_util.h"

namespace qv::test {
namespace {

/// Counts its recordings and draws one rectangle.
struct Sketch : Control {
  // Rises once for each recording, not for each draw list built, which lets a test tell a reused
  // recording from a new one.
  int draws = 0;
  void _draw(Canvas& canvas) override {
    ++draws;
    canvas.draw_rect(Rect2(0, 0, 10, 10), Color(1, 0, 0, 1));
  }
};

class UiDrawTest : public UiFixture {
 protected:
  // The first vertex colour of each batch's first triangle, in draw order.
  std::vector<Color> batch_colors(const DrawList& list) {
    std::vector<Color> out;
    for (const DrawBatch& b : list.batches) out.push_back(list.vertices[list.indices[b.first_index]].color);
    return out;
  }
  // Children are appended, so the order of calls to this helper is the tree order that the drawing
  // tests depend on.
  ColorRect* rect(Node* parent, Color c, Rect2 r = Rect2(0, 0, 10, 10)) {
    auto* cr = parent->create_child<ColorRect>("Rect");
    cr->set_position(r.position);
    cr->set_size(r.size);
    cr->set_color(c);
    return cr;
  }
};

TEST_F(UiDrawTest, LayersThenTreeOrderDecideWhatDrawsOnTop) {
  // The top layer is made first and the bottom one second, so creation order alone would give the
  // wrong result.
  auto* high = tree().get_root()->create_child<CanvasLayer>("High");
  high->set_layer(3);
  auto* low = tree().get_root()->create_child<CanvasLayer>("Low");
  low->set_layer(-2);
  rect(high, Color(0, 0, 1, 1));
  rect(scene, Color(0, 1, 0, 1));
  auto* later = rect(scene, Color(1, 0, 0, 1));
  rect(later, Color(1, 1, 0, 1));
  rect(low, Color(0, 0, 0, 1));
  const DrawList& list = ui().build_draw_list();
  std::vector<Color> vertex_colors;
  // A filled rectangle is two triangles, six indices, so every sixth index starts the next
  // rectangle and its colour identifies it.
  for (size_t i = 0; i < list.indices.size(); i += 6) vertex_colors.push_back(list.vertices[list.indices[i]].color);
  EXPECT_EQ(vertex_colors, (std::vector<Color>{Color(0, 0, 0, 1), Color(0, 1, 0, 1), Color(1, 0, 0, 1),
                                               Color(1, 1, 0, 1), Color(0, 0, 1, 1)}));
  EXPECT_EQ(list.batches.size(), 1u) << "solid fills share one batch";
}

TEST_F(UiDrawTest, ModulateMultipliesDownTheTreeAndSelfModulateOnlyTheItem) {
  auto* parent = rect(scene, Color(1, 1, 1, 1));
  parent->set_modulate(Color(2, 1, 0.5f, 1));
  parent->set_self_modulate(Color(1, 1, 1, 0.5f));
  rect(parent, Color(0.25f, 1, 1, 1));
  const DrawList& list = ui().build_draw_list();
  // White times the modulate (2, 1, 0.5, 1), with alpha halved by the self modulate; the 2 shows
  // that colours are not clamped to 1.
  EXPECT_EQ(list.vertices[list.indices[0]].color, Color(2, 1, 0.5f, 0.5f));
  // Index 6 starts the child's rectangle: its red is 0.25 x 2 = 0.5 and its alpha stays 1.
  EXPECT_EQ(list.vertices[list.indices[6]].color, Color(0.5f, 1, 0.5f, 1)) << "children skip the self modulate";
  // Hiding the parent takes its child out of the list too.
  parent->hide();
  EXPECT_TRUE(ui().build_draw_list().empty());
}

TEST_F(UiDrawTest, TransformsAndClippingApplyToRecordedVertices) {
  auto* clip = add<Control>(scene, {100, 50, 40, 40});
  clip->set_clip_contents(true);
  auto* inside = rect(clip, Color(1, 1, 1, 1), {10, 0, 100, 10});
  inside->set_scale({2, 1});
  const DrawList& list = ui().build_draw_list();
  ASSERT_EQ(list.batches.size(), 1u);
  EXPECT_TRUE(list.batches[0].clipped);
  // The clip travels with the batch in screen coordinates. The vertices themselves are not cut:
  // the one checked next lies at x 310, far past the clip's right edge at 140.
  EXPECT_EQ(list.batches[0].clip, Rect2(100, 50, 40, 40));
  EXPECT_EQ(list.vertices[list.indices[2]].position, Vector2(310, 60)) << "(100,10) scaled by 2, moved by 110,50";
}

TEST_F(UiDrawTest, RecordingsAreKeptUntilARedrawIsQueued) {
  auto* sketch = scene->create_child<Sketch>("Sketch");
  ui().build_draw_list();
  ui().build_draw_list();
  // The position is applied when the list is put together, so the recorded local vertices stay
  // valid.
  sketch->set_position({50, 50});
  ui().build_draw_list();
  EXPECT_EQ(sketch->draws, 1) << "moving needs no new recording";
  sketch->queue_redraw();
  ui().build_draw_list();
  EXPECT_EQ(sketch->draws, 2);
  sketch->set_size({30, 30});
  ui().build_draw_list();
  EXPECT_EQ(sketch->draws, 3) << "a resize redraws";
}

TEST_F(UiDrawTest, LabelsRetranslateWhenTheLocaleChanges) {
  tree().translation().add_message("en", "HINT_TITLE", "Hint");
  tree().translation().add_message("zh", "HINT_TITLE", "提示说明");
  auto* label = add<Label>(scene);
  label->set_text("HINT_TITLE");
  EXPECT_EQ(label->get_displayed_text(), "Hint");
  // Taken before the locale changes, as the label resizes itself at that moment.
  float en_width = label->get_size().x;
  // Recording here uses up the redraw queued by the label's setup, so the flag checked below comes
  // from the change of locale.
  ui().build_draw_list();
  tree().translation().set_locale("zh");
  EXPECT_EQ(label->get_displayed_text(), "提示说明");
  EXPECT_GT(label->get_size().x, en_width) << "the minimum size follows the new text at once";
  EXPECT_TRUE(label->is_redraw_queued());
  // Without translation the label shows its raw key, although the current locale has a message for
  // it.
  label->set_auto_translate(false);
  EXPECT_EQ(label->get_displayed_text(), "HINT_TITLE");
}

TEST_F(UiDrawTest, LabelAlignmentPlacesTheLines) {
  auto* label = add<Label>(scene, {0, 0, 400, 200});
  label->set_text("Goal");
  // Records the label afresh and returns the box around its glyph vertices, in the label's own
  // coordinates.
  auto glyph_bounds = [&] {
    label->queue_redraw();
    const DrawList& list = label->get_draw_list();
    // The corners start inside out, so the first vertex replaces both of them.
    Vector2 lo(1e9f), hi(-1e9f);
    for (const DrawVertex& v : list.vertices) {
      lo = glm::min(lo, v.position);
      hi = glm::max(hi, v.position);
    }
    return Rect2(lo, hi - lo);
  };
  // No alignment has been set yet, so this measures the default, left and top.
  Rect2 left = glyph_bounds();
  EXPECT_LT(left.position.x, 4.0f);
  EXPECT_LT(left.position.y, 20.0f);
  label->set_horizontal_alignment(HorizontalAlignment::CENTER);
  label->set_vertical_alignment(VerticalAlignment::CENTER);
  Rect2 centred = glyph_bounds();
  // Glyphs do not fill their line box exactly, so the checks allow a few pixels, and more of them
  // vertically than horizontally.
  EXPECT_NEAR(centred.center().x, 200.0f, 4.0f);
  EXPECT_NEAR(centred.center().y, 100.0f, 8.0f);
  label->set_horizontal_alignment(HorizontalAlignment::RIGHT);
  label->set_vertical_alignment(VerticalAlignment::BOTTOM);
  Rect2 corner = glyph_bounds();
  EXPECT_NEAR(corner.end().x, 400.0f, 4.0f);
  EXPECT_GT(corner.position.y, 160.0f);
}

TEST(UiCanvasTest, TextureStretchModesPlaceTheImage) {
  auto texture = Texture2D::create_from_image(Image::create(40, 20, Color(1, 1, 1, 1)));
  // The image is 40 x 20. KEEP_ASPECT takes the smaller ratio, 100 / 40 = 2.5, giving 100 x 50,
  // and centring that leaves 25 above. KEEP_ASPECT_COVERED takes the larger, 100 / 20 = 5, giving
  // 200 x 100, so only the middle half of the width shows: u from 0.25, 0.5 wide. TILE repeats the
  // image 100 / 40 = 2.5 times across and 100 / 20 = 5 times down.
  struct Case {
    StretchMode mode;
    Rect2 rect;    // where the image lands in a 100 x 100 control
    Rect2 uv;      // which part of it
  } cases[] = {
      {StretchMode::SCALE, {0, 0, 100, 100}, {0, 0, 1, 1}},
      {StretchMode::KEEP, {0, 0, 40, 20}, {0, 0, 1, 1}},
      {StretchMode::KEEP_CENTERED, {30, 40, 40, 20}, {0, 0, 1, 1}},
      {StretchMode::KEEP_ASPECT, {0, 0, 100, 50}, {0, 0, 1, 1}},
      {StretchMode::KEEP_ASPECT_CENTERED, {0, 25, 100, 50}, {0, 0, 1, 1}},
      {StretchMode::KEEP_ASPECT_COVERED, {0, 0, 100, 100}, {0.25f, 0, 0.5f, 1}},
      {StretchMode::TILE, {0, 0, 100, 100}, {0, 0, 2.5f, 5}},
  };
  for (const Case& c : cases) {
    // A new list for each case, so that its quad starts at vertex 0.
    DrawList list;
    Canvas canvas(list);
    draw_texture_stretched(canvas, texture, {100, 100}, c.mode, false, false);
    // One quad in every mode: tiling is done by texture coordinates beyond 1, not by more quads.
    ASSERT_EQ(list.vertices.size(), 4u);
    EXPECT_EQ(Rect2(list.vertices[0].position, list.vertices[2].position - list.vertices[0].position), c.rect)
        << int(c.mode);
    EXPECT_EQ(Rect2(list.vertices[0].uv, list.vertices[2].uv - list.vertices[0].uv), c.uv) << int(c.mode);
  }
}

TEST_F(UiDrawTest, NinePatchKeepsCornersAndStretchesTheRest) {
  auto* patch = add<NinePatchRect>(scene, {0, 0, 100, 60});
  patch->set_texture(Texture2D::create_from_image(Image::create(30, 30, Color(1, 1, 1, 1))));
  for (Side s : {SIDE_LEFT, SIDE_TOP, SIDE_RIGHT, SIDE_BOTTOM}) patch->set_patch_margin(s, 10);
  // The two margins on each axis, 10 + 10, are the least that keeps the corners from overlapping.
  EXPECT_EQ(patch->get_combined_minimum_size(), Vector2(20, 20));
  const DrawList& list = patch->get_draw_list();
  ASSERT_EQ(list.vertices.size(), 9u * 4u);
  // Returns the position and texture rectangles of quad i. The quads run row by row from the top
  // left, so 0 is the first corner, 4 the centre and 8 the last corner.
  auto quad = [&](int i) {
    const DrawVertex& a = list.vertices[size_t(i) * 4];
    const DrawVertex& c = list.vertices[size_t(i) * 4 + 2];
    return std::pair{Rect2(a.position, c.position - a.position), Rect2(a.uv, c.uv - a.uv)};
  };
  EXPECT_EQ(quad(0).first, Rect2(0, 0, 10, 10)) << "top-left corner keeps its size";
  EXPECT_EQ(quad(4).first, Rect2(10, 10, 80, 40)) << "the centre stretches";
  EXPECT_EQ(quad(8).first, Rect2(90, 50, 10, 10));
  // The centre samples the 10 texels between the margins of a 30 texel image.
  EXPECT_NEAR(quad(4).second.size.x, 1.0f / 3.0f, 1e-6f);
  patch->draw_center = false;
  // draw_center is a plain field, so assigning it queues nothing; without this call the old
  // recording of nine quads would be kept.
  patch->queue_redraw();
  EXPECT_EQ(patch->get_draw_list().vertices.size(), 8u * 4u);
}

TEST(UiCanvasTest, PolygonsTriangulateToTheirArea) {
  // An L shape: concave, area 3.
  std::vector<Vector2> l = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  std::vector<uint32_t> tris = triangulate_polygon(l);
  // A simple polygon of n corners splits into n - 2 triangles: 6 corners, 4 triangles, 12 indices.
  ASSERT_EQ(tris.size(), 12u);
  double area = 0.0;
  for (size_t i = 0; i < tris.size(); i += 3) {
    Vector2 a = l[tris[i]], b = l[tris[i + 1]], c = l[tris[i + 2]];
    // Half the cross product of two edges. The absolute value makes the winding irrelevant, and a
    // triangle reaching across the notch would push the sum above 3.
    area += std::abs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) * 0.5;
  }
  EXPECT_NEAR(area, 3.0, 1e-6);
  EXPECT_TRUE(triangulate_polygon({{0, 0}, {1, 1}, {2, 2}}).empty()) << "degenerate";

  DrawList list;
  Canvas canvas(list);
  canvas.draw_circle({0, 0}, 10, Color());
  canvas.draw_arc({0, 0}, 10, 0.0f, 3.14159f, 16, Color(), 4.0f);
  canvas.draw_line({0, 0}, {10, 0}, Color(), 2.0f);
  canvas.draw_rect(Rect2(0, 0, 5, 5), Color(), false, 1.0f);
  // The arc reaches furthest: radius 10 plus half its width of 4 is 12, which leaves 0.5 for soft
  // edges.
  for (const DrawVertex& v : list.vertices) EXPECT_LE(glm::length(v.position), 12.5f);
  EXPECT_EQ(list.indices.size() % 3, 0u);
}

TEST(UiStyleBoxTest, FlatStyleCopiesAndRoundedOutline) {
  auto style = std::make_shared<StyleBoxFlat>();
  style->bg_color = Color(0.2f, 0.3f, 0.4f, 1);
  style->set_corner_radius_all(12);
  style->set_border_width_all(3);
  // Only the left margin is set, so the copy's top margin has to fall back to the border width of
  // 3.
  style->content_margin_left = 20;
  auto copy = style->duplicate_flat();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->bg_color, style->bg_color);
  EXPECT_EQ(copy->corner_radius_bottom_left, 12);
  EXPECT_FLOAT_EQ(copy->get_margin(SIDE_LEFT), 20.0f);
  EXPECT_FLOAT_EQ(copy->get_margin(SIDE_TOP), 3.0f) << "unset margins follow the border";
  copy->corner_radius_top_left = 0;
  EXPECT_EQ(style->corner_radius_top_left, 12) << "copies are independent";

  DrawList list;
  Canvas canvas(list);
  style->draw(canvas, Rect2(0, 0, 100, 50));
  ASSERT_FALSE(list.empty());
  // No vertex reaches into the rounded corner beyond the anti-aliasing fringe.
  for (const DrawVertex& v : list.vertices) {
    // The centre of the top-left corner's arc. Only vertices in the 12 x 12 square before it are
    // tested, since elsewhere the outline is straight or belongs to another corner.
    Vector2 c(12, 12);
    if (v.position.x < 12 && v.position.y < 12) {
      EXPECT_LE(glm::length(v.position - c), 12.0f + 1.01f);
    }
  }
}

}  // namespace
}  // namespace qv::test
