#pragma once

#include "engine/core/math.h"

namespace qv {

class Control;

namespace design_fit {

/// Scales `scale_root` uniformly so the `design_size` rectangle fits `viewport_size`, centred
/// with bars on the longer side; false (nothing changed) when the viewport has no area.
bool fit(Control& scale_root, Vector2 design_size, Vector2 viewport_size);
/// The scale fit() gives for these sizes (0 when the viewport has no area).
float scale_for(Vector2 design_size, Vector2 viewport_size);
/// Scales a dialog panel that lives outside the scale root by the same factor, about its centre.
void scale_dialog(Control& panel, Vector2 design_size, Vector2 viewport_size);

}  // namespace design_fit
}  // namespace qv
