/*
 * Computes where the touch controls go, as functions of their arguments with no state kept between
 * calls. usable_rect gives the area to stay within, and is_valid_usable_rect tells whether that
 * area can be used. place runs place_at_scale at full size and checks it with fits; if that fails
 * it searches for a smaller scale that passes, and marks the result when even the smallest does
 * not. knob_position serves the joystick afterwards, turning its vector into a corner position.
 */
#include "game/ui/mobile_controls_layout.h"

#include <algorithm>

namespace qv {

// The enum value indexes the table directly, so the names must stay in TouchControl's order.
const char* touch_control_key(TouchControl control) {
  static constexpr const char* kKeys[TOUCH_CONTROL_COUNT] = {"joystick", "kick",  "jump",         "approach_ball",
                                                             "assist_push", "reset", "level_select", "music"};
  return kKeys[size_t(control)];
}

// The lower bound is tested first, so a value below lo gives lo even if hi is smaller still, a
// case std::clamp leaves undefined. knob_size_for(100) relies on it: 42 against bounds 56 and 48
// gives 56.
float layout_clamp(float v, float lo, float hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

Rect2 MobileControlsLayout::usable_rect(Vector2 viewport_size, bool mobile, Vector2i window_size, Rect2 safe_area) {
  const Rect2 viewport(Vector2(0.0f), viewport_size);
  if (!mobile) return viewport;
  if (window_size.x <= 0 || window_size.y <= 0 || safe_area.size.x <= 0.0f || safe_area.size.y <= 0.0f) return {};
  // Each axis has its own factor. With a 2400x1080 window and a 1600x720 viewport both are 2/3, so
  // a safe area starting at x = 90 starts at 60 in the viewport.
  const Vector2 scale(viewport_size.x / float(window_size.x), viewport_size.y / float(window_size.y));
  const Rect2 mapped(safe_area.position * scale, safe_area.size * scale);
  return mapped.intersection(viewport);
}

bool MobileControlsLayout::is_valid_usable_rect(Vector2 viewport_size, const Rect2& usable) {
  if (viewport_size.x <= 0.0f || viewport_size.y <= 0.0f) return false;
  if (usable.size.x <= 0.0f || usable.size.y <= 0.0f) return false;
  const float tol = SAFE_RECT_TOLERANCE;
  return usable.position.x >= -tol && usable.position.y >= -tol && usable.end().x <= viewport_size.x + tol &&
         usable.end().y <= viewport_size.y + tol;
}

float MobileControlsLayout::knob_size_for(float joystick_size) {
  return layout_clamp(joystick_size * 0.42f, 56.0f, joystick_size * 0.48f);
}

MobileControlsPlacement MobileControlsLayout::place_at_scale(const MobileControlsLayoutSettings& c, Vector2 viewport,
                                                             const Rect2& usable, float f) {
  const float w = viewport.x, h = viewport.y;
  const float s = std::min(w, h);
  // Clamping happens in unscaled pixels and f is applied afterwards, so the minimum sizes shrink
  // along with everything else.
  const float padding = layout_clamp(s * c.edge_padding_short_side_ratio, c.edge_padding_min, c.edge_padding_max) * f;
  const float safe_gap =
      layout_clamp(s * c.safe_area_gap_short_side_ratio, c.safe_area_gap_min, c.safe_area_gap_max) * f;
  const float inset_left = std::max(usable.position.x, 0.0f);
  const float inset_top = std::max(usable.position.y, 0.0f);
  const float inset_right = std::max(w - usable.end().x, 0.0f);
  const float inset_bottom = std::max(h - usable.end().y, 0.0f);
  // The larger of the two demands wins; they are not added. With a short side of 720 and f = 1 the
  // padding is 115.2 and the gap 21.6, so an inset of 60 changes nothing while one of 100 pushes
  // the control to 121.6. Insets are not scaled by f.
  const float pad_left = std::max(padding, inset_left + safe_gap);
  const float pad_right = std::max(padding, inset_right + safe_gap);
  const float pad_bottom = std::max(padding, inset_bottom + safe_gap);

  const float top_pad =
      layout_clamp(s * c.reset_padding_short_side_ratio, c.reset_padding_min, c.reset_padding_max) * f;
  const float top_gap =
      layout_clamp(s * c.top_button_gap_short_side_ratio, c.top_button_gap_min, c.top_button_gap_max) * f;
  const float gap = layout_clamp(s * c.button_gap_short_side_ratio, c.button_gap_min, c.button_gap_max) * f;

  const float joystick =
      layout_clamp(s * c.joystick_short_side_ratio, c.joystick_min_size, c.joystick_max_size) * f;
  // The unscaled kick size is kept because the jump and approach sizes are clamped against pixel
  // limits before f is applied. Deriving them from kick would apply f twice.
  const float kick_raw = layout_clamp(s * c.kick_button_short_side_ratio, c.kick_button_min_size, c.kick_button_max_size);
  const float kick = kick_raw * f;
  const float jump = layout_clamp(kick_raw * c.jump_button_ratio, c.jump_button_min_size, kick_raw * c.jump_button_max_ratio) * f;
  const float approach = layout_clamp(kick_raw * c.approach_ball_button_ratio, c.approach_ball_button_min_size,
                                      kick_raw * c.approach_ball_button_max_ratio) * f;
  const float top = layout_clamp(s * c.reset_button_short_side_ratio, c.reset_button_min_size, c.reset_button_max_size) * f;

  MobileControlsPlacement p;
  p.fit_scale = f;
  auto square = [](float x, float y, float side) { return Rect2(x, y, side, side); };
  p[TouchControl::JOYSTICK] = square(pad_left, h - pad_bottom - joystick, joystick);
  const Rect2 kick_rect = square(w - pad_right - kick, h - pad_bottom - kick, kick);
  p[TouchControl::KICK] = kick_rect;
  // Jump stands left of kick, raised by 18% of the kick size. Approach is stacked above jump on
  // the same left edge.
  const Rect2 jump_rect = square(kick_rect.position.x - gap - jump, h - pad_bottom - jump - kick * 0.18f, jump);
  p[TouchControl::JUMP] = jump_rect;
  p[TouchControl::APPROACH_BALL] = square(jump_rect.position.x, jump_rect.position.y - gap - approach, approach);
  p[TouchControl::ASSIST_PUSH] =
      square(kick_rect.position.x + kick - jump, kick_rect.position.y - gap - jump, jump);
  // The top row hangs from the usable rectangle's top-right corner, so a notch never covers it.
  const float row_right = w - inset_right - top_pad;
  const float row_top = inset_top + top_pad;
  // The row is filled from right to left, each button one size and one gap further in.
  p[TouchControl::RESET] = square(row_right - top, row_top, top);
  p[TouchControl::LEVEL_SELECT] = square(row_right - 2.0f * top - top_gap, row_top, top);
  p[TouchControl::MUSIC] = square(row_right - 3.0f * top - 2.0f * top_gap, row_top, top);
  p.knob_size = knob_size_for(joystick);
  return p;
}

bool MobileControlsLayout::fits(const MobileControlsPlacement& p, const Rect2& usable, bool include_top_row) {
  // Stopping at RESET leaves out the top row only because its three buttons come last in the enum.
  const int count = include_top_row ? TOUCH_CONTROL_COUNT : int(TouchControl::RESET);
  const float tol = SAFE_RECT_TOLERANCE;
  for (int i = 0; i < count; ++i) {
    const Rect2& r = p.rects[size_t(i)];
    if (r.position.x < usable.position.x - tol || r.position.y < usable.position.y - tol ||
        r.end().x > usable.end().x + tol || r.end().y > usable.end().y + tol)
      return false;
    for (int j = i + 1; j < count; ++j)
      if (r.intersects(p.rects[size_t(j)])) return false;
  }
  return true;
}

MobileControlsPlacement MobileControlsLayout::place(const MobileControlsLayoutSettings& settings, Vector2 viewport,
                                                    const Rect2& usable, bool include_top_row) {
  MobileControlsPlacement full = place_at_scale(settings, viewport, usable, 1.0f);
  if (fits(full, usable, include_top_row)) return full;
  MobileControlsPlacement smallest = place_at_scale(settings, viewport, usable, MIN_FIT_SCALE);
  if (!fits(smallest, usable, include_top_row)) {
    // The smallest placement is still returned, so callers have to read this flag to know that it
    // does not fit.
    smallest.fits = false;
    return smallest;
  }
  // Throughout the search legal is a scale that passed and colliding one that failed, starting
  // with 0.625 as the first midpoint. Returning legal gives a tested scale; sixteen halvings
  // narrow the range from 0.75 to about 0.00001.
  float legal = MIN_FIT_SCALE, colliding = 1.0f;
  for (int i = 0; i < FIT_ITERATIONS; ++i) {
    const float mid = (legal + colliding) * 0.5f;
    if (fits(place_at_scale(settings, viewport, usable, mid), usable, include_top_row)) legal = mid;
    else colliding = mid;
  }
  return place_at_scale(settings, viewport, usable, legal);
}

// A base of 288 and a knob of 120 leave a travel of 144 - 60 - 4 = 80, so vector (1, 0) gives
// corner (164, 84) and the zero vector centres the knob at (84, 84). The vector is not limited
// here.
Vector2 MobileControlsLayout::knob_position(Vector2 base_size, Vector2 knob_size, Vector2 v) {
  const float travel = std::max(std::min(base_size.x, base_size.y) * 0.5f - std::min(knob_size.x, knob_size.y) * 0.5f -
                                    KNOB_TRAVEL_MARGIN,
                                0.0f);
  return base_size * 0.5f - knob_size * 0.5f + v * travel;
}

}  // namespace qv
