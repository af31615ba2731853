#pragma once
/// Panel styles: what a panel or button draws behind its content, and its content margins.

#include <memory>

#include "engine/core/math.h"
#include "engine/core/resource.h"

namespace qv {

class Canvas;

enum Side { SIDE_LEFT = 0, SIDE_TOP = 1, SIDE_RIGHT = 2, SIDE_BOTTOM = 3 };

/// The base of panel styles: content margins (-1 means the style's own default) and drawing.
class StyleBox : public Resource {
  QV_CLASS(StyleBox, Resource)

 public:
  float content_margin_left = -1.0f;
  float content_margin_top = -1.0f;
  float content_margin_right = -1.0f;
  float content_margin_bottom = -1.0f;

  void set_content_margin(Side side, float value);
  void set_content_margin_all(float value);
  /// The margin content keeps from this side.
  float get_margin(Side side) const;
  /// Left+right and top+bottom margins.
  Vector2 get_minimum_size() const;
  virtual void draw(Canvas& canvas, const Rect2& rect) const = 0;

 protected:
  virtual float _default_margin(Side /*side*/) const { return 0.0f; }
};

/// Draws nothing.
class StyleBoxEmpty : public StyleBox {
  QV_CLASS(StyleBoxEmpty, StyleBox)

 public:
  void draw(Canvas&, const Rect2&) const override {}
};

/// A flat panel: fill, borders, rounded corners and a soft shadow, anti-aliased at its edge.
class StyleBoxFlat : public StyleBox {
  QV_CLASS(StyleBoxFlat, StyleBox)

 public:
  Color bg_color{0.6f, 0.6f, 0.6f, 1.0f};
  bool draw_center = true;
  int border_width_left = 0;
  int border_width_top = 0;
  int border_width_right = 0;
  int border_width_bottom = 0;
  Color border_color{0.8f, 0.8f, 0.8f, 1.0f};
  bool border_blend = false;
  int corner_radius_top_left = 0;
  int corner_radius_top_right = 0;
  int corner_radius_bottom_right = 0;
  int corner_radius_bottom_left = 0;
  int corner_detail = 8;
  float expand_margin_left = 0.0f;
  float expand_margin_top = 0.0f;
  float expand_margin_right = 0.0f;
  float expand_margin_bottom = 0.0f;
  Color shadow_color{0.0f, 0.0f, 0.0f, 0.6f};
  int shadow_size = 0;
  Vector2 shadow_offset{0.0f};
  bool anti_aliasing = true;
  float anti_aliasing_size = 1.0f;

  void set_border_width_all(int width);
  void set_corner_radius_all(int radius);
  void set_expand_margin_all(float margin);
  /// A copy with every setting.
  std::shared_ptr<StyleBoxFlat> duplicate_flat() const;
  void draw(Canvas& canvas, const Rect2& rect) const override;

 protected:
  float _default_margin(Side side) const override;
};

/// The outline of a rectangle with elliptic corners (top-left, top-right, bottom-right,
/// bottom-left; radii as x then y), clockwise, `detail` + 1 points per corner.
std::vector<Vector2> rounded_rect_outline(const Rect2& rect, const float radius_x[4], const float radius_y[4],
                                          int detail);

}  // namespace qv
