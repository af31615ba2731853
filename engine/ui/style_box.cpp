/*
 * Computes the content margins of style boxes and paints the flat style: shadow, fill, border and
 * soft edge. Painting works on rings of points from rounded_rect_outline: a fill takes one ring,
 * while borders and fades are strips between two. Both rings of a strip are built with the same
 * detail, so their points correspond one to one. Layers are painted back to front, so the order of
 * calls in draw decides what covers what.
 */
#include "engine/ui/style_box.h"

#include <algorithm>
#include <cmath>

#include "engine/core/class_registry.h"
#include "engine/ui/canvas.h"

namespace qv {

QV_REGISTER_CLASS(StyleBox) {
  c.property("content_margin_left", &StyleBox::content_margin_left);
  c.property("content_margin_top", &StyleBox::content_margin_top);
  c.property("content_margin_right", &StyleBox::content_margin_right);
  c.property("content_margin_bottom", &StyleBox::content_margin_bottom);
}

QV_REGISTER_CLASS(StyleBoxEmpty) {}

QV_REGISTER_CLASS(StyleBoxFlat) {
  c.property("bg_color", &StyleBoxFlat::bg_color);
  c.property("draw_center", &StyleBoxFlat::draw_center);
  c.property("border_width_left", &StyleBoxFlat::border_width_left);
  c.property("border_width_top", &StyleBoxFlat::border_width_top);
  c.property("border_width_right", &StyleBoxFlat::border_width_right);
  c.property("border_width_bottom", &StyleBoxFlat::border_width_bottom);
  c.property("border_color", &StyleBoxFlat::border_color);
  c.property("border_blend", &StyleBoxFlat::border_blend);
  c.property("corner_radius_top_left", &StyleBoxFlat::corner_radius_top_left);
  c.property("corner_radius_top_right", &StyleBoxFlat::corner_radius_top_right);
  c.property("corner_radius_bottom_right", &StyleBoxFlat::corner_radius_bottom_right);
  c.property("corner_radius_bottom_left", &StyleBoxFlat::corner_radius_bottom_left);
  c.property("corner_detail", &StyleBoxFlat::corner_detail);
  c.property("expand_margin_left", &StyleBoxFlat::expand_margin_left);
  c.property("expand_margin_top", &StyleBoxFlat::expand_margin_top);
  c.property("expand_margin_right", &StyleBoxFlat::expand_margin_right);
  c.property("expand_margin_bottom", &StyleBoxFlat::expand_margin_bottom);
  c.property("shadow_color", &StyleBoxFlat::shadow_color);
  c.property("shadow_size", &StyleBoxFlat::shadow_size);
  c.property("shadow_offset", &StyleBoxFlat::shadow_offset);
  c.property("anti_aliasing", &StyleBoxFlat::anti_aliasing);
  c.property("anti_aliasing_size", &StyleBoxFlat::anti_aliasing_size);
}

void StyleBox::set_content_margin(Side side, float value) {
  float* m[4] = {&content_margin_left, &content_margin_top, &content_margin_right, &content_margin_bottom};
  *m[side] = value;
}

void StyleBox::set_content_margin_all(float value) {
  for (Side s : {SIDE_LEFT, SIDE_TOP, SIDE_RIGHT, SIDE_BOTTOM}) set_content_margin(s, value);
}

float StyleBox::get_margin(Side side) const {
  const float m[4] = {content_margin_left, content_margin_top, content_margin_right, content_margin_bottom};
  // A negative margin means unset and falls back to the type's default, while 0 is a real value.
  // On a flat box with a left border of 2, -1 gives 2 and 0 gives 0.
  return m[side] >= 0.0f ? m[side] : _default_margin(side);
}

Vector2 StyleBox::get_minimum_size() const {
  return {get_margin(SIDE_LEFT) + get_margin(SIDE_RIGHT), get_margin(SIDE_TOP) + get_margin(SIDE_BOTTOM)};
}

void StyleBoxFlat::set_border_width_all(int width) {
  border_width_left = border_width_top = border_width_right = border_width_bottom = width;
}

void StyleBoxFlat::set_corner_radius_all(int radius) {
  corner_radius_top_left = corner_radius_top_right = corner_radius_bottom_right = corner_radius_bottom_left = radius;
}

void StyleBoxFlat::set_expand_margin_all(float margin) {
  expand_margin_left = expand_margin_top = expand_margin_right = expand_margin_bottom = margin;
}

std::shared_ptr<StyleBoxFlat> StyleBoxFlat::duplicate_flat() const {
  // The result shares ownership of the copy, and is null if the copy is not a StyleBoxFlat.
  return std::dynamic_pointer_cast<StyleBoxFlat>(duplicate());
}

// Unset margins equal the border widths, which keeps content off the border.
float StyleBoxFlat::_default_margin(Side side) const {
  const int b[4] = {border_width_left, border_width_top, border_width_right, border_width_bottom};
  return float(b[side]);
}

// Returns the points clockwise on screen (y down), always 4 * (detail + 1) of them: 36 for a
// detail of 8. A radius of 0 repeats the corner point instead of dropping points, so outlines of
// equal detail can be paired point by point.
std::vector<Vector2> rounded_rect_outline(const Rect2& rect, const float radius_x[4], const float radius_y[4],
                                          int detail) {
  constexpr float kHalfPi = 1.57079632679f;
  // Guards the division by detail below; a detail of 1 cuts each corner with one straight line.
  detail = std::max(detail, 1);
  Vector2 a = rect.position, e = rect.end();
  const Vector2 centers[4] = {{a.x + radius_x[0], a.y + radius_y[0]},
                              {e.x - radius_x[1], a.y + radius_y[1]},
                              {e.x - radius_x[2], e.y - radius_y[2]},
                              {a.x + radius_x[3], e.y - radius_y[3]}};
  // Corners run top-left, top-right, bottom-right, bottom-left, like the radius arrays. For a rect
  // at (0, 0) with radius 10, the top-left arc goes from angle pi at (0, 10) to 1.5 pi at (10, 0).
  const float start[4] = {2.0f * kHalfPi, 3.0f * kHalfPi, 0.0f, kHalfPi};
  std::vector<Vector2> pts;
  pts.reserve(size_t(4 * (detail + 1)));
  for (int c = 0; c < 4; ++c) {
    for (int i = 0; i <= detail; ++i) {
      float ang = start[c] + kHalfPi * float(i) / float(detail);
      pts.push_back(centers[c] + Vector2(std::cos(ang) * radius_x[c], std::sin(ang) * radius_y[c]));
    }
  }
  return pts;
}

void StyleBoxFlat::draw(Canvas& canvas, const Rect2& in_rect) const {
  Rect2 rect(in_rect.position - Vector2(expand_margin_left, expand_margin_top),
             in_rect.size + Vector2(expand_margin_left + expand_margin_right, expand_margin_top + expand_margin_bottom));
  if (rect.size.x <= 0.0f || rect.size.y <= 0.0f) return;
  // Radii shrink together when adjacent corners would overlap.
  float r[4] = {float(corner_radius_top_left), float(corner_radius_top_right), float(corner_radius_bottom_right),
                float(corner_radius_bottom_left)};
  float fit = 1.0f;
  auto limit = [&](float sum, float side) {
    // One common factor keeps the proportions between corners: radii of 15 on a box 100 by 20 add
    // up to 30 on the short side, so fit = 20 / 30 and each radius becomes 10.
    if (sum > side && sum > 0.0f) fit = std::min(fit, side / sum);
  };
  limit(r[0] + r[1], rect.size.x);
  limit(r[3] + r[2], rect.size.x);
  limit(r[0] + r[3], rect.size.y);
  limit(r[1] + r[2], rect.size.y);
  for (float& v : r) v = std::max(0.0f, v * fit);
  int detail = std::max(1, corner_detail);
  float aa = anti_aliasing ? std::max(anti_aliasing_size, 0.0f) : 0.0f;

  auto outline = [&](const Rect2& box, float grow_by) {
    Rect2 g(box.position - Vector2(grow_by), box.size + Vector2(2.0f * grow_by));
    float rx[4], ry[4];
    // Growing the radius with the box keeps the arcs concentric; square corners stay square.
    for (int i = 0; i < 4; ++i) rx[i] = ry[i] = r[i] > 0.0f ? std::max(0.0f, r[i] + grow_by) : 0.0f;
    return rounded_rect_outline(g, rx, ry, detail);
  };
  auto transparent = [](Color c) { return Color(c.r, c.g, c.b, 0.0f); };

  if (shadow_size > 0 && shadow_color.a > 0.0f) {
    Rect2 sr(rect.position + shadow_offset, rect.size);
    std::vector<Vector2> base = outline(sr, 0.0f);
    // Painted first, beneath the box: solid in the box's own shape, then fading out over
    // shadow_size around it.
    canvas.fill_convex(base, shadow_color);
    canvas.fill_strip(outline(sr, float(shadow_size)), transparent(shadow_color), base, shadow_color, true);
  }

  bool has_border = border_width_left > 0 || border_width_top > 0 || border_width_right > 0 || border_width_bottom > 0;
  std::vector<Vector2> outer = outline(rect, 0.0f);
  // The soft edge at the end has to continue the colour that lies at the rim.
  Color edge = has_border ? border_color : bg_color;
  if (has_border) {
    Rect2 inner_rect(rect.position + Vector2(float(border_width_left), float(border_width_top)),
                     rect.size - Vector2(float(border_width_left + border_width_right),
                                         float(border_width_top + border_width_bottom)));
    inner_rect.size = glm::max(inner_rect.size, Vector2(0.0f));
    // Border thickness beside each corner, in the corner order of r. Inner arcs can be elliptical:
    // radius 10 with a left border of 4 and a top border of 2 gives 6 by 8. A border wider than
    // the radius leaves a square inner corner.
    const float bx[4] = {float(border_width_left), float(border_width_right), float(border_width_right),
                         float(border_width_left)};
    const float by[4] = {float(border_width_top), float(border_width_top), float(border_width_bottom),
                         float(border_width_bottom)};
    float irx[4], iry[4];
    for (int i = 0; i < 4; ++i) {
      irx[i] = std::max(0.0f, r[i] - bx[i]);
      iry[i] = std::max(0.0f, r[i] - by[i]);
    }
    std::vector<Vector2> inner = rounded_rect_outline(inner_rect, irx, iry, detail);
    if (draw_center) canvas.fill_convex(inner, bg_color);
    canvas.fill_strip(outer, border_color, inner, border_blend ? bg_color : border_color, true);
  } else if (draw_center) {
    canvas.fill_convex(outer, bg_color);
  }
  // The fade lies outside rect, so the painted area grows by aa on each side. It is skipped when
  // neither fill nor border was drawn.
  if (aa > 0.0f && (draw_center || has_border)) canvas.fill_strip(outline(rect, aa), transparent(edge), outer, edge, true);
}

}  // namespace qv
