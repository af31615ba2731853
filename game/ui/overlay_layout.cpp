/*
 * Pins a control to its parent's top-left corner with a fixed rectangle; anchors come first
 * because size and position are then set against them.
 */
#include "game/ui/overlay_layout.h"

#include "engine/ui/control.h"

namespace qv {

void place_top_left(Control* control, Vector2 position, Vector2 size) {
  for (Side side : {SIDE_LEFT, SIDE_TOP, SIDE_RIGHT, SIDE_BOTTOM}) control->set_anchor(side, 0.0f, true);
  control->set_h_grow_direction(Control::GrowDirection::END);
  control->set_v_grow_direction(Control::GrowDirection::END);
  control->set_custom_minimum_size(size);
  control->set_size(size);
  control->set_position(position);
}

}  // namespace qv
