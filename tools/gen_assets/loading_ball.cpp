// The scene cover's spinner: a soccer ball seen from the front (a black pentagon in the middle, five
// cut pentagons at the rim, seams between them), antialiased on a transparent square.

#include <cmath>
#include <cstdio>
#include <vector>


#include "tools/gen_assets/assets.h"
#include "tools/gen_assets/rgba_canvas.h"

namespace gen {
namespace {

constexpr float kPi = 3.14159265f;

/// Whether (x, y) lies inside the regular pentagon of circumradius r centred at (cx, cy) whose first
/// corner points at angle a0.
bool in_pentagon(float x, float y, float cx, float cy, float r, float a0) {
  const float apothem = r * std::cos(kPi / 5);
  for (int k = 0; k < 5; ++k) {
    const float edge_angle = a0 + kPi / 5 + float(k) * 2 * kPi / 5;  // the outward normal of edge k
    if ((x - cx) * std::cos(edge_angle) + (y - cy) * std::sin(edge_angle) > apothem) return false;
  }
  return true;
}

/// Coverage of one sample: 0 outside the ball, else 1 with its shade in `value`.
float sample(float x, float y, float& value) {
  const float radius = 0.47f, outline = 0.035f;
  const float d = std::hypot(x, y);
  if (d > radius) return 0.0f;
  if (d > radius - outline) {
    value = 0.1f;
    return 1.0f;
  }
  const float top = -kPi / 2;
  const float centre_r = 0.15f;
  bool dark = in_pentagon(x, y, 0, 0, centre_r, top);
  for (int k = 0; k < 5 && !dark; ++k) {
    // The outer pentagons sit beyond the centre one's edges, cut by the rim.
    const float a = top + kPi / 5 + float(k) * 2 * kPi / 5;
    const float dist = 0.39f;
    dark = in_pentagon(x, y, dist * std::cos(a), dist * std::sin(a), 0.13f, a + kPi);
  }
  if (dark) {
    value = 0.12f;
    return 1.0f;
  }
  // Seams from each corner of the centre pentagon out to the rim.
  for (int k = 0; k < 5; ++k) {
    const float a = top + float(k) * 2 * kPi / 5;
    const float ux = std::cos(a), uy = std::sin(a);
    const float along = x * ux + y * uy, across = std::fabs(-x * uy + y * ux);
    if (along > centre_r && across < 0.012f) {
      value = 0.35f;
      return 1.0f;
    }
  }
  // A soft light from the top left.
  value = 0.97f - 0.22f * std::max(0.0f, (x + y) / radius);
  return 1.0f;
}

}  // namespace

bool write_loading_ball(const std::string& out_root) {
  const int size = 128, samples = 4;
  std::vector<unsigned char> rgba(size_t(size * size * 4), 0);
  for (int py = 0; py < size; ++py)
    for (int px = 0; px < size; ++px) {
      float coverage = 0.0f, shade = 0.0f;
      for (int sy = 0; sy < samples; ++sy)
        for (int sx = 0; sx < samples; ++sx) {
          const float x = (float(px) + (float(sx) + 0.5f) / samples) / size - 0.5f;
          const float y = (float(py) + (float(sy) + 0.5f) / samples) / size - 0.5f;
          float value = 0.0f;
          const float c = sample(x, y, value);
          coverage += c;
          shade += c * value;
        }
      unsigned char* p = &rgba[size_t((py * size + px) * 4)];
      const float n = float(samples * samples);
      const float v = coverage > 0 ? shade / coverage : 0.0f;
      p[0] = p[1] = p[2] = (unsigned char)std::lround(v * 255.0f);
      p[3] = (unsigned char)std::lround(coverage / n * 255.0f);
    }
  const std::string path = out_root + "/assets/ui/loading_ball.png";
  return write_png_file(path, size, size, 4, rgba.data());
}

}  // namespace gen
