/*
 * Computes one uniform scale from design and viewport sizes and applies it either to a whole root,
 * centred by position, or to a single dialog, centred by pivot.
 */
#include "game/ui/design_fit.h"

#include <algorithm>

#include "engine/ui/control.h"

namespace qv::design_fit {

float scale_for(Vector2 design_size, Vector2 viewport_size) {
  if (viewport_size.x <= 0.0f || viewport_size.y <= 0.0f || design_size.x <= 0.0f || design_size.y <= 0.0f)
    return 0.0f;
  // The smaller ratio wins so neither side overflows: 1280x720 in 1920x1200 gives min(1.5, 1.67) =
  // 1.5, and fit() then places the root at (0, 60).
  return std::min(viewport_size.x / design_size.x, viewport_size.y / design_size.y);
}

void scale_dialog(Control& panel, Vector2 design_size, Vector2 viewport_size) {
  const float s = scale_for(design_size, viewport_size);
  if (s <= 0.0f) return;
  panel.set_pivot_offset(panel.get_size() * 0.5f);
  panel.set_scale(Vector2(s, s));
}

bool fit(Control& scale_root, Vector2 design_size, Vector2 viewport_size) {
  const float s = scale_for(design_size, viewport_size);
  if (s <= 0.0f) return false;
  scale_root.set_scale(Vector2(s, s));
  scale_root.set_position((viewport_size - design_size * s) * 0.5f);
  return true;
}

}  // namespace qv::design_fit
