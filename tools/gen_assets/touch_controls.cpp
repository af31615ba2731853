// The touch controls' and controls review's glyphs: white shapes on transparent squares, tinted
// by the interface (button icons, the music on and off states, the joystick ring, review arrows).

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>


#include "tools/gen_assets/assets.h"
#include "tools/gen_assets/rgba_canvas.h"

namespace gen {
namespace {

// The shapes below give their coordinates in pixels of this square, centred on (64, 64), so
// changing the size alone would not scale the drawings.
constexpr int kSize = 128;
constexpr int kSamples = 4;  // per axis, for anti-aliased edges

// A point in pixels from the top left corner, with y growing downwards.
struct P {
  float x, y;
};
using Shape = std::function<bool(P)>;

float dist(P a, P b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The lambdas capture by value, so a shape stays usable after the arguments it was built from are
// gone.
Shape disc(P c, float r) {
  return [=](P p) { return dist(p, c) <= r; };
}
Shape ring(P c, float r0, float r1) {
  return [=](P p) {
    float d = dist(p, c);
    return d >= r0 && d <= r1;
  };
}
Shape box(float x0, float y0, float x1, float y1) {
  return [=](P p) { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; };
}
/// A thick segment from a to b.
Shape stroke(P a, P b, float half_width) {
  return [=](P p) {
    float vx = b.x - a.x, vy = b.y - a.y;
    // t is how far along the segment the nearest point lies. For the stroke (16, 16) to (112,
    // 112), the point (64, 64) gives 9216 / 18432 = 0.5. Clamping it to 0..1 on the next line
    // makes the ends round.
    float t = ((p.x - a.x) * vx + (p.y - a.y) * vy) / (vx * vx + vy * vy);
    t = std::fmax(0.0f, std::fmin(1.0f, t));
    return dist(p, {a.x + vx * t, a.y + vy * t}) <= half_width;
  };
}
/// A convex polygon (points in either winding).
Shape polygon(std::vector<P> pts) {
  return [=](P p) {
    // A point is inside when it lies on the same side of every edge. The first non-zero sign sets
    // the side, so the winding does not matter, and a point exactly on an edge's line counts for
    // neither side.
    int sign = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
      P a = pts[i], b = pts[(i + 1) % pts.size()];
      float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
      int s = cross > 0 ? 1 : (cross < 0 ? -1 : 0);
      if (s == 0) continue;
      if (sign == 0) sign = s;
      else if (s != sign) return false;
    }
    return true;
  };
}
Shape any_of(std::vector<Shape> shapes) {
  return [=](P p) {
    for (const Shape& s : shapes)
      if (s(p)) return true;
    return false;
  };
}
// The music-off icon cuts a 24-pixel band out of the note this way and draws a 12-pixel slash in
// it, which leaves 6 clear pixels on each side.
Shape minus(Shape a, Shape b) {
  return [=](P p) { return a(p) && !b(p); };
}
/// An arc band between angles (radians, clockwise on screen from +x).
Shape arc(P c, float r0, float r1, float from, float to) {
  return [=](P p) {
    float d = dist(p, c);
    if (d < r0 || d > r1) return false;
    // atan2 gives -pi to pi, so the angle is raised by whole turns until it reaches from. With
    // from at -0.13 turn and to at 0.75, a point at -0.2 turn becomes 0.8 and falls in the gap.
    // Angles are only raised, so from should not be below -pi.
    float a = std::atan2(p.y - c.y, p.x - c.x);
    while (a < from) a += 2.0f * float(M_PI);
    return a <= to;
  };
}

bool write_glyph(const std::string& path, const Shape& shape) {
  std::vector<unsigned char> rgba(size_t(kSize) * kSize * 4);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      int hits = 0;
      // The samples sit at the centres of a 4 by 4 grid, at offsets 0.125, 0.375, 0.625 and 0.875
      // within the pixel.
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx)
          hits += shape({float(x) + (float(sx) + 0.5f) / kSamples, float(y) + (float(sy) + 0.5f) / kSamples}) ? 1 : 0;
      unsigned char* px = &rgba[(size_t(y) * kSize + size_t(x)) * 4];
      // Colour stays white even where alpha is 0, so tinting or smooth scaling brings no dark
      // fringe into the edges.
      px[0] = px[1] = px[2] = 255;
      // Coverage becomes alpha, rounded down: 8 of 16 hits give 127, and all 16 give 255.
      px[3] = (unsigned char)(255 * hits / (kSamples * kSamples));
    }
  }
  return write_png_file(path, kSize, kSize, 4, rgba.data());
}

// The shaft runs 8 pixels into the head so that no seam shows between them. The other three
// directions are turned copies of this one.
Shape arrow_right() {
  return any_of({box(14, 52, 78, 76), polygon({{70, 26}, {116, 64}, {70, 102}})});
}

/// Turns a shape by quarter turns about the square's centre.
Shape turned(Shape s, int quarter_turns) {
  // The sample point is moved back into the unturned shape instead of moving the shape. With one
  // turn, (64, 116) maps to (116, 64), the tip of the right arrow, so each turn is clockwise on
  // screen.
  return [=](P p) {
    P q = p;
    for (int i = 0; i < quarter_turns; ++i) q = {q.y, float(kSize) - q.x};
    return s(q);
  };
}

Shape music_note() {
  return any_of({disc({46, 92}, 17), box(56, 22, 66, 92), polygon({{56, 20}, {96, 36}, {96, 52}, {56, 38}})});
}

}  // namespace

bool write_touch_controls(const std::string& out_root) {
  const std::string dir = out_root + "/assets/UI/touch/";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // Only the error code is tested, because create_directories also returns false when the folder
  // already exists.
  if (ec) {
    std::fprintf(stderr, "gen_assets: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
    return false;
  }
  const P c{64, 64};
  const float turn = 2.0f * float(M_PI);
  // One output file: the name is appended to the folder path, and the shape is sampled when the
  // file is written.
  struct Glyph {
    const char* name;
    Shape shape;
  };
  const Glyph glyphs[] = {
      // A ball with its centre patch: the kick.
      {"icon_kick.png", any_of({ring(c, 42, 52), polygon({{64, 42}, {85, 57}, {77, 82}, {51, 82}, {43, 57}})})},
      {"icon_jump.png", any_of({polygon({{64, 14}, {108, 60}, {20, 60}}), box(50, 58, 78, 112)})},
      // A ball inside a target ring: walk up to the ball.
      {"icon_approach_ball.png", any_of({ring(c, 44, 54), disc(c, 22)})},
      {"icon_assist_push.png", any_of({polygon({{24, 24}, {64, 64}, {24, 104}, {24, 84}, {44, 64}, {24, 44}}),
                                       polygon({{64, 24}, {104, 64}, {64, 104}, {64, 84}, {84, 64}, {64, 44}})})},
      {"icon_reset.png", any_of({arc(c, 34, 46, -0.25f * turn + 0.12f * turn, 0.75f * turn),
                                 polygon({{66, 4}, {66, 42}, {42, 23}})})},
      {"icon_level_select.png", any_of({box(20, 20, 58, 58), box(70, 20, 108, 58), box(20, 70, 58, 108),
                                        box(70, 70, 108, 108)})},
      {"icon_music_on.png", music_note()},
      {"icon_music_off.png", any_of({minus(music_note(), stroke({16, 16}, {112, 112}, 12)),
                                     stroke({18, 18}, {110, 110}, 6)})},
      // Four direction marks around the stick's base.
      {"joystick_ring.png", any_of({ring(c, 58, 62), polygon({{64, 6}, {76, 20}, {52, 20}}),
                                    polygon({{64, 122}, {52, 108}, {76, 108}}), polygon({{6, 64}, {20, 52}, {20, 76}}),
                                    polygon({{122, 64}, {108, 76}, {108, 52}})})},
      {"arrow_right.png", arrow_right()},
      {"arrow_down.png", turned(arrow_right(), 1)},
      {"arrow_left.png", turned(arrow_right(), 2)},
      {"arrow_up.png", turned(arrow_right(), 3)},
  };
  // The first failure stops the run, and glyphs written before it stay on disk.
  for (const Glyph& g : glyphs)
    if (!write_glyph(dir + g.name, g.shape)) return false;
  return true;
}

}  // namespace gen
