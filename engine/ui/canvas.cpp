/*
 * Turns shape, texture and text calls into indexed triangles grouped by what they sample, ready to
 * be drawn in order. The Canvas drawing calls end in the same three steps: begin picks a batch
 * through use_batch, vertex stores a point already moved by the current transform, and triangle
 * adds three indices to the last batch. Canvas owns no geometry and writes into the DrawList it
 * was given. Lists recorded in local coordinates are later combined by append, which applies
 * placement, colour and clipping. Order matters throughout, since later triangles blend over
 * earlier ones.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/render/texture.h"
#include "engine/ui/style_box.h"

namespace qv {

namespace {
constexpr float kPi = 3.14159265358979f;
// Default batch: solid kind, no texture or font, unclipped. Canvas itself never sets a clip;
// clipping enters when append copies a list.
const DrawBatch kSolid{};

// Larger circles get more sides, within 12 to 96: radius 5 gives 3 + 8 = 11, raised to 12; radius
// 50 gives 30 + 8 = 38.
int circle_segments(float radius) { return std::clamp(int(radius * 0.6f) + 8, 12, 96); }
}  // namespace

// --- DrawList -----------------------------------------------------------------------------------

void DrawList::clear() {
  vertices.clear();
  indices.clear();
  batches.clear();
}

// Afterwards batches.back() is the batch to fill, which triangle and append rely on. Only the last
// batch is compared: reusing an earlier one would change the draw order.
void DrawList::use_batch(const DrawBatch& source) {
  if (!batches.empty()) {
    DrawBatch& last = batches.back();
    // The clip rectangles are compared only when both batches are clipped, as an unclipped batch
    // ignores its rectangle.
    if (last.same_source(source) && last.clipped == source.clipped && (!source.clipped || last.clip == source.clip))
      return;
    // An empty last batch is retargeted instead of leaving a zero-length entry behind. Its
    // first_index still holds, because no index was added since it was started.
    if (last.index_count == 0) {
      uint32_t first = last.first_index;
      last = source;
      last.first_index = first;
      last.index_count = 0;
      return;
    }
  }
  DrawBatch b = source;
  b.first_index = uint32_t(indices.size());
  b.index_count = 0;
  batches.push_back(std::move(b));
}

// The other list must not be this one, as the loops read it while this list grows.
void DrawList::append(const DrawList& other, const Transform2D& xform, Color modulate, bool clipped,
                      const Rect2& clip) {
  // Indices in the other list count from its own first vertex, so they are shifted by base: with
  // 100 vertices already here, its index 3 becomes 103. All its vertices are copied, even those of
  // dropped triangles, to keep that shift uniform.
  uint32_t base = uint32_t(vertices.size());
  vertices.reserve(vertices.size() + other.vertices.size());
  for (const DrawVertex& v : other.vertices) vertices.push_back({xform.xform(v.position), v.uv, v.color * modulate});
  for (const DrawBatch& b : other.batches) {
    if (b.index_count == 0) continue;
    DrawBatch src = b;
    src.clipped = clipped || b.clipped;
    // With two clips, only the overlap stays visible. The batch's own clip is not passed through
    // xform, so it must already be in the target's coordinates.
    src.clip = clipped ? (b.clipped ? clip.intersection(b.clip) : clip) : b.clip;
    use_batch(src);
    // A triangle with no corner above zero alpha blends to what was under it: left out, as a
    // faded-out overlay over the whole window would otherwise cost a full-window blend.
    const size_t before = indices.size();
    // The alpha test below reads the copied vertices, so a modulate with zero alpha drops the
    // triangles too.
    for (uint32_t i = b.first_index; i + 2 < b.first_index + b.index_count; i += 3) {
      const uint32_t t[3] = {base + other.indices[i], base + other.indices[i + 1], base + other.indices[i + 2]};
      if (vertices[t[0]].color.a > 0.0f || vertices[t[1]].color.a > 0.0f || vertices[t[2]].color.a > 0.0f)
        indices.insert(indices.end(), t, t + 3);
    }
    // Counts only the indices kept. If all triangles were dropped, the batch stays as it was, and
    // if empty it can be retargeted by the next use_batch.
    batches.back().index_count += uint32_t(indices.size() - before);
  }
}

// --- Canvas -------------------------------------------------------------------------------------

uint32_t Canvas::vertex(Vector2 p, Color c, Vector2 uv) {
  // The transform is baked in here, so changing it later affects only vertices added afterwards.
  _list.vertices.push_back({_xform.xform(p), uv, c});
  return uint32_t(_list.vertices.size() - 1);
}

// Needs an earlier begin, since it extends batches.back(). Indices are absolute positions in the
// list's vertices, as returned by vertex.
void Canvas::triangle(uint32_t a, uint32_t b, uint32_t c) {
  _list.indices.insert(_list.indices.end(), {a, b, c});
  _list.batches.back().index_count += 3;
}

// Replaces the previous transform rather than adding to it. The origin is set last, so position is
// neither rotated nor scaled.
void Canvas::draw_set_transform(Vector2 position, float rotation, Vector2 scale) {
  _xform = Transform2D::rotation_scale(rotation, scale);
  _xform.origin = position;
}

// Corners must follow the outline in order, as the quad is split along the diagonal from a to c.
void Canvas::_quad(Vector2 a, Vector2 b, Vector2 c, Vector2 d, Color color) {
  begin(kSolid);
  uint32_t i0 = vertex(a, color), i1 = vertex(b, color), i2 = vertex(c, color), i3 = vertex(d, color);
  triangle(i0, i1, i2);
  triangle(i0, i2, i3);
}

void Canvas::draw_line(Vector2 from, Vector2 to, Color color, float width) {
  Vector2 d = to - from;
  float len = glm::length(d);
  // A zero-length line has no direction, and dividing by len below would fail.
  if (len <= 0.0f) return;
  // Half the width along the normal: from (0,0) to (10,0) with width 2, n is (0,1) and the quad
  // spans y from -1 to 1. Widths under 0.5 are drawn as 0.5.
  Vector2 n = Vector2(-d.y, d.x) / len * (std::max(width, 0.5f) * 0.5f);
  _quad(from + n, to + n, to - n, from - n, color);
}

void Canvas::draw_polyline(const std::vector<Vector2>& points, Color color, float width) {
  for (size_t i = 1; i < points.size(); ++i) draw_line(points[i - 1], points[i], color, width);
  // Round the joints so thick lines show no notches.
  if (width > 2.0f)
    for (size_t i = 1; i + 1 < points.size(); ++i) draw_circle(points[i], width * 0.5f, color);
}

void Canvas::draw_rect(const Rect2& rect, Color color, bool filled, float width) {
  Vector2 a = rect.position, b = rect.end();
  if (filled) {
    _quad(a, {b.x, a.y}, b, {a.x, b.y}, color);
    return;
  }
  // The border is centred on the edge. For a rectangle from 0 to 100 with width 4, h is 2: the top
  // bar covers y from -2 to 2 and x from -2 to 102, and the sides run from y 2 to 98. The sides
  // stop at the bars so that a translucent colour is not blended twice in the corners.
  float w = std::max(width, 1.0f), h = w * 0.5f;
  _quad({a.x - h, a.y - h}, {b.x + h, a.y - h}, {b.x + h, a.y + h}, {a.x - h, a.y + h}, color);
  _quad({a.x - h, b.y - h}, {b.x + h, b.y - h}, {b.x + h, b.y + h}, {a.x - h, b.y + h}, color);
  _quad({a.x - h, a.y + h}, {a.x + h, a.y + h}, {a.x + h, b.y - h}, {a.x - h, b.y - h}, color);
  _quad({b.x - h, a.y + h}, {b.x + h, a.y + h}, {b.x + h, b.y - h}, {b.x - h, b.y - h}, color);
}

void Canvas::draw_circle(Vector2 center, float radius, Color color) {
  int n = circle_segments(radius);
  std::vector<Vector2> pts;
  pts.reserve(size_t(n));
  // Stops before the full turn, since the fan closes back to the first point by itself.
  for (int i = 0; i < n; ++i) {
    float a = 2.0f * kPi * float(i) / float(n);
    pts.push_back(center + Vector2(std::cos(a), std::sin(a)) * radius);
  }
  fill_convex(pts, color);
}

void Canvas::draw_arc(Vector2 center, float radius, float start_angle, float end_angle, int point_count, Color color,
                      float width) {
  // At least two points, since the step divides by point_count - 1. Both end angles are included:
  // 5 points over half a turn are a quarter of pi apart.
  point_count = std::max(point_count, 2);
  std::vector<Vector2> pts;
  for (int i = 0; i < point_count; ++i) {
    float a = start_angle + (end_angle - start_angle) * float(i) / float(point_count - 1);
    pts.push_back(center + Vector2(std::cos(a), std::sin(a)) * radius);
  }
  if (width <= 1.0f) {
    draw_polyline(pts, color, width);
    return;
  }
  // Thick arcs become one strip centred on the radius, so radius 20 with width 6 fills from 17 to
  // 23. The ring computes its own points.
  draw_ring(center, radius - width * 0.5f, radius + width * 0.5f, start_angle, end_angle, point_count, color);
}

void Canvas::draw_ring(Vector2 center, float inner_radius, float outer_radius, float start_angle, float end_angle,
                       int point_count, Color color) {
  point_count = std::max(point_count, 2);
  std::vector<Vector2> outer, inner;
  for (int i = 0; i < point_count; ++i) {
    float a = start_angle + (end_angle - start_angle) * float(i) / float(point_count - 1);
    Vector2 d(std::cos(a), std::sin(a));
    outer.push_back(center + d * outer_radius);
    // A negative inner radius is clamped to zero, which collapses the inner edge to the centre and
    // gives a pie slice.
    inner.push_back(center + d * std::max(inner_radius, 0.0f));
  }
  // Left open even for a full turn, where the last pair of points already lands on the first.
  fill_strip(outer, color, inner, color, false);
}

// Fans out from the first point, so five points give three triangles. A concave outline would be
// filled outside its shape; draw_polygon handles those.
void Canvas::fill_convex(const std::vector<Vector2>& points, Color color) {
  if (points.size() < 3) return;
  begin(kSolid);
  uint32_t first = vertex(points[0], color);
  uint32_t prev = vertex(points[1], color);
  for (size_t i = 2; i < points.size(); ++i) {
    uint32_t cur = vertex(points[i], color);
    triangle(first, prev, cur);
    prev = cur;
  }
}

void Canvas::fill_strip(const std::vector<Vector2>& outer, Color outer_color, const std::vector<Vector2>& inner,
                        Color inner_color, bool closed) {
  size_t n = std::min(outer.size(), inner.size());
  if (n < 2) return;
  begin(kSolid);
  // Vertices alternate: outer point i sits at base + 2i and its inner partner right after it.
  // Different outer and inner colours blend into a gradient across the strip.
  uint32_t base = uint32_t(_list.vertices.size());
  for (size_t i = 0; i < n; ++i) {
    vertex(outer[i], outer_color);
    vertex(inner[i], inner_color);
  }
  // A closed strip has one more segment, whose end wraps to the first pair through the modulo
  // below.
  size_t segments = closed ? n : n - 1;
  for (size_t i = 0; i < segments; ++i) {
    uint32_t o0 = base + uint32_t(2 * i), i0 = o0 + 1;
    uint32_t o1 = base + uint32_t(2 * ((i + 1) % n)), i1 = o1 + 1;
    triangle(o0, o1, i1);
    triangle(o0, i1, i0);
  }
}

// Repeatedly cuts off a convex corner that contains no other remaining point. A full result has n
// - 2 triangles: the square (0,0), (1,0), (1,1), (0,1) yields 3,0,1 and then the remaining 1,2,3.
std::vector<uint32_t> triangulate_polygon(const std::vector<Vector2>& points) {
  std::vector<uint32_t> out;
  size_t n = points.size();
  if (n < 3) return out;
  double area = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const Vector2& a = points[i];
    const Vector2& b = points[(i + 1) % n];
    area += double(a.x) * b.y - double(b.x) * a.y;
  }
  if (std::abs(area) < 1e-9) return out;
  // The sum above is twice the signed area. Its sign multiplies each cross product below, so both
  // winding directions work.
  float sign = area > 0.0 ? 1.0f : -1.0f;
  std::vector<uint32_t> idx(n);
  for (size_t i = 0; i < n; ++i) idx[i] = uint32_t(i);
  auto cross = [](Vector2 o, Vector2 a, Vector2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
  size_t guard = 0;
  while (idx.size() > 3 && guard++ < n * n) {
    bool clipped = false;
    for (size_t i = 0; i < idx.size(); ++i) {
      uint32_t ia = idx[(i + idx.size() - 1) % idx.size()], ib = idx[i], ic = idx[(i + 1) % idx.size()];
      Vector2 a = points[ia], b = points[ib], c = points[ic];
      if (cross(a, b, c) * sign <= 0.0f) continue;  // reflex corner
      bool inside = false;
      for (uint32_t j : idx) {
        if (j == ia || j == ib || j == ic) continue;
        Vector2 p = points[j];
        // Points on the triangle's edge count as inside, so an ear touching another corner is not
        // cut.
        if (cross(a, b, p) * sign >= 0.0f && cross(b, c, p) * sign >= 0.0f && cross(c, a, p) * sign >= 0.0f) {
          inside = true;
          break;
        }
      }
      if (inside) continue;
      out.insert(out.end(), {ia, ib, ic});
      idx.erase(idx.begin() + ptrdiff_t(i));
      clipped = true;
      break;
    }
    if (!clipped) break;  // self-intersecting: give up on the rest
  }
  if (idx.size() == 3) out.insert(out.end(), {idx[0], idx[1], idx[2]});
  return out;
}

void Canvas::draw_colored_polygon(const std::vector<Vector2>& points, Color color) {
  draw_polygon(points, std::vector<Color>(points.size(), color));
}

void Canvas::draw_polygon(const std::vector<Vector2>& points, const std::vector<Color>& colors) {
  // The returned indices are positions in points, so every point is added in order below, used or
  // not. Points beyond the end of colors get a default Color.
  std::vector<uint32_t> tris = triangulate_polygon(points);
  if (tris.empty()) return;
  begin(kSolid);
  uint32_t base = uint32_t(_list.vertices.size());
  for (size_t i = 0; i < points.size(); ++i) vertex(points[i], i < colors.size() ? colors[i] : Color());
  for (size_t i = 0; i + 2 < tris.size(); i += 3) triangle(base + tris[i], base + tris[i + 1], base + tris[i + 2]);
}

void Canvas::draw_texture_rect(const std::shared_ptr<Texture2D>& texture, const Rect2& rect, bool tile, Color modulate,
                               bool flip_h, bool flip_v) {
  // The width check also keeps an empty texture out of the division by its size.
  if (!texture || texture->get_width() <= 0) return;
  Vector2 uv1(1.0f);
  // Coordinates above 1 repeat the texture: a 200 pixel wide rectangle with a 64 pixel texture
  // ends at 3.125.
  if (tile) uv1 = rect.size / texture->get_size();
  Vector2 u0(0.0f), u1 = uv1;
  if (flip_h) std::swap(u0.x, u1.x);
  if (flip_v) std::swap(u0.y, u1.y);
  _textured_rect(texture, rect, u0, u1, modulate);
}

void Canvas::draw_texture_rect_region(const std::shared_ptr<Texture2D>& texture, const Rect2& rect, const Rect2& source,
                                      Color modulate) {
  if (!texture || texture->get_width() <= 0) return;
  Vector2 ts = texture->get_size();
  // Pixels to texture coordinates: a source from 32 to 64 in a 64 pixel texture becomes 0.5 to 1.
  Vector2 u0 = source.position / ts, u1 = source.end() / ts;
  _textured_rect(texture, rect, u0, u1, modulate);
}

void Canvas::_textured_rect(const std::shared_ptr<Texture2D>& texture, const Rect2& rect, Vector2 u0, Vector2 u1,
                            Color modulate) {
  DrawBatch b;
  b.kind = DrawBatch::Kind::TEXTURE;
  b.texture = texture;
  begin(b);
  Vector2 a = rect.position, e = rect.end();
  uint32_t i0 = vertex(a, modulate, u0), i1 = vertex({e.x, a.y}, modulate, {u1.x, u0.y});
  uint32_t i2 = vertex(e, modulate, u1), i3 = vertex({a.x, e.y}, modulate, {u0.x, u1.y});
  triangle(i0, i1, i2);
  triangle(i0, i2, i3);
}

void Canvas::draw_text_line(const std::shared_ptr<Font>& font, Vector2 baseline, std::u32string_view text,
                            int font_size, Color color) {
  if (!font) return;
  float pen = baseline.x;
  char32_t prev = 0;
  for (char32_t c : text) {
    uint32_t gi = font->get_glyph_index(c);
    // Kerning depends on the pair, so it is added before placing the second glyph; zero in prev
    // marks the start of the line.
    if (prev) pen += font->get_kerning(font->get_glyph_index(prev), gi, font_size);
    const Font::Glyph& g = font->get_glyph(gi, font_size);
    // A glyph with a negative page draws nothing but still advances the pen.
    if (g.page >= 0) {
      DrawBatch b;
      b.kind = DrawBatch::Kind::GLYPHS;
      b.font = font;
      b.page = g.page;
      begin(b);
      // Only the drawn position is rounded. The pen keeps its fraction, so rounding errors do not
      // build up along the line.
      Vector2 p0(std::round(pen) + g.offset.x, std::round(baseline.y) + g.offset.y);
      Vector2 p1 = p0 + g.size;
      Vector2 u0 = g.uv.position, u1 = g.uv.end();
      uint32_t i0 = vertex(p0, color, u0), i1 = vertex({p1.x, p0.y}, color, {u1.x, u0.y});
      uint32_t i2 = vertex(p1, color, u1), i3 = vertex({p0.x, p1.y}, color, {u0.x, u1.y});
      triangle(i0, i1, i2);
      triangle(i0, i2, i3);
    }
    pen += g.advance;
    prev = c;
  }
}

namespace {
float aligned_x(HorizontalAlignment alignment, float width, float line_width) {
  if (width <= 0.0f) return 0.0f;
  switch (alignment) {
    // A line of 33 in a width of 100 starts at 33, rounded down from 33.5. A line wider than the
    // width gets a negative offset and overhangs both sides.
    case HorizontalAlignment::CENTER: return std::floor((width - line_width) * 0.5f);
    case HorizontalAlignment::RIGHT: return width - line_width;
    default: return 0.0f;
  }
}
}  // namespace

void Canvas::draw_string(const std::shared_ptr<Font>& font, Vector2 position, std::string_view text,
                         HorizontalAlignment alignment, float width, int font_size, Color color) {
  if (!font) return;
  float line_h = font->get_height(font_size);
  float y = position.y;
  for (const TextLine& line : font->break_lines(utf8_decode(text), font_size, -1.0f)) {
    draw_text_line(font, {position.x + aligned_x(alignment, width, line.width), y}, line.text, font_size, color);
    y += line_h;
  }
}

// Draws only the offset copies. The fill is a separate draw_string call, which must come
// afterwards to cover their middle.
void Canvas::draw_string_outline(const std::shared_ptr<Font>& font, Vector2 position, std::string_view text,
                                 HorizontalAlignment alignment, float width, int font_size, int outline_size,
                                 Color color) {
  if (!font || outline_size <= 0) return;
  // The fill drawn at offsets around a circle approximates a stroked outline.
  float r = float(outline_size) * 0.5f;
  // More copies for thicker outlines: size 4 gives r = 2 and 8 copies, size 10 gives r = 5 and 20.
  int steps = std::clamp(int(r * 4.0f), 8, 24);
  for (int i = 0; i < steps; ++i) {
    float a = 2.0f * kPi * float(i) / float(steps);
    draw_string(font, position + Vector2(std::cos(a), std::sin(a)) * r, text, alignment, width, font_size, color);
  }
}

void Canvas::draw_style_box(const std::shared_ptr<StyleBox>& style, const Rect2& rect) {
  if (style) style->draw(*this, rect);
}

}  // namespace qv
