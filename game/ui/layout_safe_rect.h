#pragma once
/// The usable screen rectangle every in-level overlay lays itself out in, as the touch controls
/// answer it.

#include "engine/core/math.h"

namespace qv {

class Node;

/// A node that answers the usable screen rectangle (the touch controls do).
class LayoutSafeRectSource {
 public:
  virtual ~LayoutSafeRectSource() = default;
  virtual Rect2 get_layout_safe_rect() const = 0;
};

/// Whether `node` offers get_layout_safe_rect; when it does, `out` is its answer.
bool query_layout_safe_rect(const Node* node, Rect2& out);
/// Asks touch controls to show whatever the layout (a forced preview); false when not offered.
bool force_touch_controls_visible(Node* node);

}  // namespace qv
