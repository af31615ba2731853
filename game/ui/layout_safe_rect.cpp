#include "game/ui/layout_safe_rect.h"

#include "engine/core/node.h"

namespace qv {

bool query_layout_safe_rect(const Node* node, Rect2& out) {
  auto* source = dynamic_cast<const LayoutSafeRectSource*>(node);
  if (!source) return false;
  out = source->get_layout_safe_rect();
  return true;
}

bool force_touch_controls_visible(Node* /*node*/) { return false; }

}  // namespace qv
