#pragma once
// Comparing captured frames in window tests.

#include <algorithm>
#include <cmath>

#include "engine/core/math.h"
#include "engine/render/texture.h"

namespace qv::test {

/// How many pixels in a square of `radius` around `centre` differ clearly between two frames
/// (channel differences summing above 0.06): a far crossbar covers only a row or two, and its
/// white can be close to the stands behind it.
inline int changed_pixels(const Image& a, const Image& b, Vector2 centre, int radius) {
  const int cx = int(centre.x), cy = int(centre.y);
  int changed = 0;
  for (int y = std::max(cy - radius, 0); y <= std::min(cy + radius, a.get_height() - 1); ++y)
    for (int x = std::max(cx - radius, 0); x <= std::min(cx + radius, a.get_width() - 1); ++x) {
      Color p = a.get_pixel(x, y), q = b.get_pixel(x, y);
      if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 0.06f) ++changed;
    }
  return changed;
}

}  // namespace qv::test
