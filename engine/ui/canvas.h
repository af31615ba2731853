#pragma once
/// Recorded 2D drawing: triangles in batches by texture and clip, and the Canvas that custom
/// drawing (CanvasItem::_draw) records into.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/ui/font.h"
#include "engine/ui/transform2d.h"

namespace qv {

class StyleBox;
class Texture2D;

/// One vertex of recorded 2D drawing.
struct DrawVertex {
  Vector2 position{0.0f};
  Vector2 uv{0.0f};
  Color color;
};

/// A run of triangles sharing what they sample and their clip rectangle.
struct DrawBatch {
  enum class Kind { SOLID, TEXTURE, GLYPHS };
  Kind kind = Kind::SOLID;
  std::shared_ptr<Texture2D> texture;  ///< TEXTURE
  std::shared_ptr<Font> font;          ///< GLYPHS: the font whose atlas page is sampled
  int page = 0;
  bool clipped = false;
  Rect2 clip;  ///< Viewport pixels, when clipped.
  uint32_t first_index = 0;
  uint32_t index_count = 0;

  bool same_source(const DrawBatch& o) const {
    return kind == o.kind && texture == o.texture && font == o.font && page == o.page;
  }
};

/// Indexed triangles with their batches, in draw order.
struct DrawList {
  std::vector<DrawVertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<DrawBatch> batches;

  void clear();
  bool empty() const { return indices.empty(); }
  /// Appends another list transformed by `xform`, its colours multiplied by `modulate` and
  /// clipped to `clip` when `clipped`; adjacent compatible batches merge.
  void append(const DrawList& other, const Transform2D& xform, Color modulate, bool clipped, const Rect2& clip);
  /// Starts or extends the batch that the next triangles go to.
  void use_batch(const DrawBatch& source);
};

/// The drawing commands of a canvas item, in its local coordinates (y down, pixels).
class Canvas {
 public:
  explicit Canvas(DrawList& target) : _list(target) {}

  /// Transform applied to the following commands (relative to the item).
  void draw_set_transform(Vector2 position, float rotation = 0.0f, Vector2 scale = Vector2(1.0f));
  void draw_set_transform_matrix(const Transform2D& xform) { _xform = xform; }

  void draw_line(Vector2 from, Vector2 to, Color color, float width = 1.0f);
  /// Connected segments through the points (closed when the last equals the first).
  void draw_polyline(const std::vector<Vector2>& points, Color color, float width = 1.0f);
  void draw_rect(const Rect2& rect, Color color, bool filled = true, float width = 1.0f);
  void draw_circle(Vector2 center, float radius, Color color);
  /// An arc from `start_angle` to `end_angle` (radians, clockwise on screen) as a line.
  void draw_arc(Vector2 center, float radius, float start_angle, float end_angle, int point_count, Color color,
                float width = 1.0f);
  /// A filled ring sector between two radii.
  void draw_ring(Vector2 center, float inner_radius, float outer_radius, float start_angle, float end_angle,
                 int point_count, Color color);
  /// A filled simple polygon (convex or not).
  void draw_colored_polygon(const std::vector<Vector2>& points, Color color);
  /// A filled polygon with a colour per point.
  void draw_polygon(const std::vector<Vector2>& points, const std::vector<Color>& colors);
  /// The texture over `rect`; with `tile` it repeats at its own size (the texture needs `repeat`).
  void draw_texture_rect(const std::shared_ptr<Texture2D>& texture, const Rect2& rect, bool tile = false,
                         Color modulate = Color(), bool flip_h = false, bool flip_v = false);
  /// Part of a texture (`source` in texture pixels) stretched over `rect`.
  void draw_texture_rect_region(const std::shared_ptr<Texture2D>& texture, const Rect2& rect, const Rect2& source,
                                Color modulate = Color());
  /// One line or more of text; `position` is the left end of the first baseline. With `width`
  /// > 0 lines are aligned within it (lines are not wrapped here).
  void draw_string(const std::shared_ptr<Font>& font, Vector2 position, std::string_view text,
                   HorizontalAlignment alignment = HorizontalAlignment::LEFT, float width = -1.0f, int font_size = 16,
                   Color color = Color());
  /// The text's outline of `outline_size` pixels, drawn under the fill.
  void draw_string_outline(const std::shared_ptr<Font>& font, Vector2 position, std::string_view text,
                           HorizontalAlignment alignment, float width, int font_size, int outline_size, Color color);
  /// Laid-out code points on one baseline (used by labels and buttons).
  void draw_text_line(const std::shared_ptr<Font>& font, Vector2 baseline, std::u32string_view text, int font_size,
                      Color color);
  void draw_style_box(const std::shared_ptr<StyleBox>& style, const Rect2& rect);

  // --- Low level ------------------------------------------------------------------------------
  /// Appends a vertex to the current batch (after `begin`) and returns its index.
  void begin(const DrawBatch& source) { _list.use_batch(source); }
  uint32_t vertex(Vector2 p, Color c, Vector2 uv = Vector2(0.0f));
  void triangle(uint32_t a, uint32_t b, uint32_t c);
  /// A filled convex fan or a strip between two equally long outlines with colours per outline.
  void fill_convex(const std::vector<Vector2>& points, Color color);
  void fill_strip(const std::vector<Vector2>& outer, Color outer_color, const std::vector<Vector2>& inner,
                  Color inner_color, bool closed);

 private:
  void _quad(Vector2 a, Vector2 b, Vector2 c, Vector2 d, Color color);
  /// A textured rectangle with texture coordinates u0 at its top-left and u1 at its bottom-right.
  void _textured_rect(const std::shared_ptr<Texture2D>& texture, const Rect2& rect, Vector2 u0, Vector2 u1,
                      Color modulate);

  DrawList& _list;
  Transform2D _xform;
};

/// Triangle indices of a simple polygon by ear clipping (empty when degenerate).
std::vector<uint32_t> triangulate_polygon(const std::vector<Vector2>& points);

}  // namespace qv
