/*
 * Lets overlays ask a plain Node for touch-control features, finding out by cast whether it offers
 * them.
 */
#include "game/ui/layout_safe_rect.h"

#include "engine/core/node.h"
#include "game/ui/mobile_controls.h"

namespace qv {

bool query_layout_safe_rect(const Node* node, Rect2& out) {
  if (auto* controls = dynamic_cast<const MobileControls*>(node)) {
    out = controls->get_layout_safe_rect();
    return true;
  }
  // Nodes other than MobileControls must implement LayoutSafeRectSource. On false `out` is
  // untouched, so a caller's preset value survives.
  auto* source = dynamic_cast<const LayoutSafeRectSource*>(node);
  if (!source) return false;
  out = source->get_layout_safe_rect();
  return true;
}

bool force_touch_controls_visible(Node* node) {
  auto* controls = dynamic_cast<MobileControls*>(node);
  if (!controls) return false;
  controls->set_force_visible(true);
  return true;
}

}  // namespace qv
