// Stand-in art of the level HUD: result button panels and icons, the objective banner, the
// result pictures, the guidance arrow and one objective picture per catalogued level. Shapes are
// drawn by signed distance so their edges come out anti-aliased.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tools/gen_assets/assets.h"
#include "tools/gen_assets/rgba_canvas.h"

namespace gen {
namespace {

// Paints each HUD picture as a stack of shapes and saves it to a file. The shape functions return
// callables that map a pixel position to a signed distance, and the two paint methods of the
// canvas turn that distance into coverage and blend the colour in. Later shapes cover earlier
// ones, so each writer paints from back to front: shadow, body, then highlights or symbols. The
// last function runs the writers and combines their results.
float length2(float x, float y) { return std::sqrt(x * x + y * y); }

/// Shapes given by signed distance (pixels, negative inside), so their edges come out anti-aliased.
class Image : public RgbaCanvas {
 public:
  using RgbaCanvas::RgbaCanvas;
  int width() const { return w; }
  int height() const { return h; }

  /// Paints `color` wherever the signed distance says so.
  void paint(const std::function<float(float, float)>& distance, Rgba color) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Sampling at the pixel centre gives a ramp one pixel wide: distance 0 yields 0.5, -0.5 or
        // less yields 1, and 0.5 or more yields 0. This holds only while distances are measured in
        // pixels.
        float coverage = std::clamp(0.5f - distance(float(x) + 0.5f, float(y) + 0.5f), 0.0f, 1.0f);
        if (coverage > 0.0f) blend(x, y, color, coverage);
      }
  }
  /// A vertical gradient inside a shape.
  void paint_gradient(const std::function<float(float, float)>& distance, Rgba top, Rgba bottom) {
    for (int y = 0; y < h; ++y) {
      // The gradient spans the whole image, not the shape. On the 132-row panel the face ends at
      // row 109, where t is about 0.83, so it stops short of the full bottom colour. The max keeps
      // a one-row image from dividing by zero.
      float t = float(y) / float(std::max(1, h - 1));
      Rgba c{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t, top.b + (bottom.b - top.b) * t,
             top.a + (bottom.a - top.a) * t};
      for (int x = 0; x < w; ++x) {
        float coverage = std::clamp(0.5f - distance(float(x) + 0.5f, float(y) + 0.5f), 0.0f, 1.0f);
        if (coverage > 0.0f) blend(x, y, c, coverage);
      }
    }
  }
};

// --- Signed distances -------------------------------------------------------------------------

auto rounded_rect(float x, float y, float w, float h, float radius) {
  return [=](float px, float py) {
    float cx = x + w * 0.5f, cy = y + h * 0.5f;
    // Measures from the inner rectangle left after shrinking each side by the radius, which must
    // not exceed half the shorter side. For (4, 4, 124, 106, 26) the centre is (66, 57); at the
    // right edge, px = 128, qx is 62 - 36 = 26 and qy is negative, so the result is 26 - 26 = 0.
    float qx = std::abs(px - cx) - (w * 0.5f - radius), qy = std::abs(py - cy) - (h * 0.5f - radius);
    return length2(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - radius;
  };
}

auto circle(float cx, float cy, float radius) {
  return [=](float px, float py) { return length2(px - cx, py - cy) - radius; };
}

auto ring(float cx, float cy, float radius, float half_width) {
  // The band reaches half_width to both sides of the radius: radius 26 with half_width 6 covers
  // radii 20 to 32.
  return [=](float px, float py) { return std::abs(length2(px - cx, py - cy) - radius) - half_width; };
}

auto segment(float ax, float ay, float bx, float by, float half_width) {
  return [=](float px, float py) {
    float vx = bx - ax, vy = by - ay, wx = px - ax, wy = py - ay;
    // Clamping t to the ends gives round caps that reach half_width past both points. The floor on
    // the divisor turns a segment of zero length into a disc instead of dividing by zero.
    float t = std::clamp((wx * vx + wy * vy) / std::max(vx * vx + vy * vy, 1e-6f), 0.0f, 1.0f);
    return length2(wx - vx * t, wy - vy * t) - half_width;
  };
}

/// A convex polygon, its corners in either winding.
auto polygon(std::vector<std::array<float, 2>> points) {
  float area = 0.0f;
  for (size_t i = 0; i < points.size(); ++i) {
    auto a = points[i], b = points[(i + 1) % points.size()];
    area += a[0] * b[1] - b[0] * a[1];
  }
  // The sum is twice the signed area, so its sign tells the winding and flips the edge normals to
  // point outward. The corners (50, 8), (76, 24), (50, 40) sum to 832, which gives 1.
  const float outward = area > 0.0f ? 1.0f : -1.0f;  // y runs down the image
  return [points, outward](float px, float py) {
    float inside = -1e9f;
    for (size_t i = 0; i < points.size(); ++i) {
      auto a = points[i], b = points[(i + 1) % points.size()];
      float ex = b[0] - a[0], ey = b[1] - a[1];
      float len = std::max(length2(ex, ey), 1e-6f);
      float nx = ey / len * outward, ny = -ex / len * outward;
      // Keeps the largest distance to any edge line, so a point counts as inside only when it is
      // behind all of them.
      inside = std::max(inside, (px - a[0]) * nx + (py - a[1]) * ny);
    }
    return inside;
  };
}

constexpr Rgba kWhite{0.97f, 0.98f, 1.0f, 1.0f};
constexpr Rgba kGold{1.0f, 0.82f, 0.28f, 1.0f};
constexpr Rgba kShadow{0.0f, 0.0f, 0.0f, 0.35f};

// --- Button panels and icons ------------------------------------------------------------------

/// A rounded square with a darker lower lip, the look of a pressable tile.
bool write_depth_panel(const std::string& path, Rgba face, Rgba lip) {
  Image img(132, 132);
  img.paint(rounded_rect(4, 10, 124, 118, 26), kShadow);
  // The lip ends at y = 122 and the face painted over it at y = 110, which leaves 12 pixels of lip
  // visible, with 6 of shadow below.
  img.paint(rounded_rect(4, 4, 124, 118, 26), lip);
  img.paint_gradient(rounded_rect(4, 4, 124, 106, 26), face,
                     Rgba{face.r * 0.82f, face.g * 0.82f, face.b * 0.82f, 1.0f});
  img.paint(rounded_rect(14, 10, 104, 20, 10), Rgba{1, 1, 1, 0.16f});
  return img.save(path);
}

bool write_icon_return(const std::string& path) {
  Image img(96, 96);
  // Three quarters of a ring, opening at the top right, with an arrow head at its end.
  img.paint(
      [](float x, float y) {
        float d = ring(48, 50, 26, 6)(x, y);
        float angle = std::atan2(y - 50.0f, x - 48.0f);
        // Inside the gap the distance is raised to at least 6, which means zero coverage. Angles
        // are negative above the centre because y runs down. The arrow head's base at x = 50
        // covers the upper cut.
        return (angle > -1.45f && angle < 0.0f) ? std::max(d, 6.0f) : d;
      },
      kWhite);
  img.paint(polygon({{50, 8}, {76, 24}, {50, 40}}), kWhite);
  return img.save(path);
}

bool write_icon_next(const std::string& path) {
  Image img(96, 96);
  img.paint(segment(20, 48, 62, 48, 7), kWhite);
  img.paint(polygon({{52, 22}, {80, 48}, {52, 74}}), kWhite);
  return img.save(path);
}

bool write_icon_level_select(const std::string& path) {
  Image img(96, 96);
  // Tiles of 16 pixels at a pitch of 22 span 18 to 78, leaving equal margins in the 96-pixel
  // image.
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col)
      img.paint(rounded_rect(18.0f + float(col) * 22.0f, 18.0f + float(row) * 22.0f, 16, 16, 4), kWhite);
  return img.save(path);
}

// --- Banners ----------------------------------------------------------------------------------

bool write_objective_banner(const std::string& path) {
  Image img(560, 160);
  img.paint(rounded_rect(6, 12, 548, 144, 30), kShadow);
  img.paint(rounded_rect(6, 6, 548, 144, 30), kGold);
  // Inset by 6 pixels on each side, so the gold beneath remains as a border.
  img.paint_gradient(rounded_rect(12, 12, 536, 132, 25), Rgba{0.09f, 0.22f, 0.42f, 0.96f},
                     Rgba{0.05f, 0.12f, 0.26f, 0.96f});
  img.paint(rounded_rect(26, 18, 508, 18, 9), Rgba{1, 1, 1, 0.08f});
  return img.save(path);
}

/// A ribbon banner with a round badge that carries the result's symbol.
bool write_result_banner(const std::string& path, Rgba face, Rgba dark, bool success) {
  Image img(600, 260);
  img.paint(polygon({{20, 120}, {80, 120}, {80, 200}, {20, 200}, {44, 160}}), dark);
  img.paint(polygon({{520, 120}, {580, 120}, {556, 160}, {580, 200}, {520, 200}}), dark);
  // Painted after the ribbon tails, so the body hides their inner 30 pixels and they seem to pass
  // behind it.
  img.paint(rounded_rect(50, 100, 500, 110, 18), kShadow);
  img.paint_gradient(rounded_rect(50, 94, 500, 110, 18), face, dark);
  img.paint(circle(300, 82, 70), kShadow);
  img.paint(circle(300, 76, 70), kGold);
  img.paint(circle(300, 76, 60), face);
  if (success) {
    // Both strokes share the point (292, 102), where their round caps form a smooth joint.
    img.paint(segment(268, 78, 292, 102, 9), kWhite);
    img.paint(segment(292, 102, 334, 52, 9), kWhite);
  } else {
    img.paint(segment(272, 48, 328, 104, 9), kWhite);
    img.paint(segment(328, 48, 272, 104, 9), kWhite);
  }
  return img.save(path);
}

bool write_guidance_arrow(const std::string& path) {
  Image img(66, 66);
  img.paint(segment(8, 33, 38, 33, 7), Rgba{0, 0, 0, 0.35f});
  img.paint(polygon({{32, 12}, {60, 33}, {32, 54}}), Rgba{0, 0, 0, 0.35f});
  // The gold arrow sits up and to the left of its shadow and covers the area where the shadow's
  // shaft and head overlap, so no doubly darkened patch shows.
  img.paint(segment(6, 31, 36, 31, 6), kGold);
  img.paint(polygon({{32, 12}, {58, 31}, {32, 50}}), kGold);
  return img.save(path);
}

// --- Level objective pictures -----------------------------------------------------------------

}  // namespace

bool write_hud_art(const std::string& out_root) {
  const std::string hud = out_root + "/assets/UI/HUD/";
  bool ok = true;
  // Using &= rather than && lets the remaining pictures be written after one fails, while the
  // result still becomes false.
  ok &= write_depth_panel(hud + "shared/panels/panel_red_depth_flat.png", Rgba{0.92f, 0.26f, 0.22f, 1},
                          Rgba{0.55f, 0.1f, 0.08f, 1});
  ok &= write_depth_panel(hud + "shared/panels/panel_green_depth_flat.png", Rgba{0.28f, 0.8f, 0.36f, 1},
                          Rgba{0.1f, 0.45f, 0.16f, 1});
  ok &= write_depth_panel(hud + "shared/panels/panel_blue_depth_flat.png", Rgba{0.24f, 0.5f, 0.92f, 1},
                          Rgba{0.1f, 0.24f, 0.55f, 1});
  ok &= write_icon_return(hud + "shared/icons/icon_return.png");
  ok &= write_icon_next(hud + "shared/icons/icon_next.png");
  ok &= write_icon_level_select(hud + "shared/icons/icon_level_select.png");
  ok &= write_objective_banner(hud + "shared/banners/objective_banner.png");
  ok &= write_result_banner(hud + "shared/banners/result_completed.png", Rgba{0.2f, 0.72f, 0.32f, 1},
                            Rgba{0.08f, 0.38f, 0.14f, 1}, true);
  ok &= write_result_banner(hud + "shared/banners/result_failed.png", Rgba{0.86f, 0.24f, 0.2f, 1},
                            Rgba{0.45f, 0.08f, 0.06f, 1}, false);
  ok &= write_guidance_arrow(hud + "shared/guidance/guidance_arrow.png");
  // The per-level objective pictures come with the menu art.
  return ok;
}

}  // namespace gen
