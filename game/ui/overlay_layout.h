#pragma once
/// Placement helpers shared by the HUD's layout passes.

#include "engine/core/math.h"

namespace qv {

class Control;

/// Lower bound first: a value below `lo` becomes `lo`, else one above `hi` becomes `hi`, even
/// when `hi` is the smaller.
inline float clamp_lower_first(float value, float lo, float hi) { return value < lo ? lo : (value > hi ? hi : value); }

/// Anchors `control` at its parent's top-left corner, growing right and down, at `position`
/// (parent coordinates) with `size` as its size and least size.
void place_top_left(Control* control, Vector2 position, Vector2 size);

}  // namespace qv
