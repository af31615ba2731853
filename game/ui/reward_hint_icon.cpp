/*
 * Draws one of several vector symbols into the control's own rectangle. Setters store a value and
 * queue a redraw; the draw pass then picks the symbol by kind and leaves shared shapes to the
 * helpers. Positions are fractions of width and height while bulb and ball radii follow the
 * shorter side, so a stretched node spreads the symbol but keeps its circles round. Line widths
 * depend on the stroke scale alone, so whoever resizes the node must scale them too.
 */
#include "game/ui/reward_hint_icon.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/ui/canvas.h"

namespace qv {

QV_REGISTER_CLASS(RewardHintIcon) {
  c.enum_property("icon_kind", &RewardHintIcon::set_icon_kind, &RewardHintIcon::get_icon_kind,
                  {{"HINT_ENTRY", 0}, {"CHECK", 1}, {"CROSS", 2}, {"PLACEHOLDER", 3}, {"PUSH_ENTRY", 4}});
  c.property("disabled", &RewardHintIcon::set_disabled, &RewardHintIcon::is_disabled);
  c.property("stroke_scale", &RewardHintIcon::set_stroke_scale, &RewardHintIcon::get_stroke_scale);
}

// Glyphs sit on buttons: pointer input goes to the button.
RewardHintIcon::RewardHintIcon() { set_mouse_filter(MouseFilter::IGNORE); }

void RewardHintIcon::set_icon_kind(IconKind kind) {
  _icon_kind = kind;
  queue_redraw();
}

void RewardHintIcon::set_disabled(bool disabled) {
  _disabled = disabled;
  queue_redraw();
}

void RewardHintIcon::set_stroke_scale(float scale) {
  // The negated comparison also refuses NaN, which a plain "scale <= 0" test would let through.
  if (!(scale > 0.0f)) {
    log_error("RewardHintIcon stroke_scale must be positive, got %.3f.", scale);
    return;
  }
  _stroke_scale = scale;
  queue_redraw();
}

Vector2 RewardHintIcon::_point(float x, float y) const { return {x * get_size().x, y * get_size().y}; }

void RewardHintIcon::_draw(Canvas& canvas) {
  const Vector2 size = get_size();
  const float s = std::min(size.x, size.y);
  // Used by the two entry symbols only; the check, the cross and the placeholder look the same
  // while disabled.
  const float entry_alpha = _disabled ? DISABLED_OPACITY : 1.0f;
  switch (_icon_kind) {
    case HINT_ENTRY: {
      const Color primary(0.96f, 1.0f, 1.0f, entry_alpha), accent(1.0f, 0.86f, 0.25f, entry_alpha);
      // The second pair is a size, not a corner: the frame ends at 0.66 of the width and 0.6 of
      // the height. On a square node the bulb overlaps that corner, so it is drawn afterwards.
      _draw_framed_triangle(canvas, Rect2(_point(0.12f, 0.18f), _point(0.54f, 0.42f)), primary, accent);
      _draw_bulb(canvas, _point(0.68f, 0.66f), 0.16f * s, accent, primary);
      break;
    }
    case CHECK: {
      const Color color(0.35f, 1.0f, 0.55f, 1.0f);
      canvas.draw_line(_point(0.22f, 0.54f), _point(0.43f, 0.74f), color, _stroke(7));
      canvas.draw_line(_point(0.43f, 0.74f), _point(0.8f, 0.28f), color, _stroke(7));
      break;
    }
    case CROSS: {
      const Color color(1.0f, 0.34f, 0.3f, 1.0f);
      canvas.draw_line(_point(0.28f, 0.28f), _point(0.72f, 0.72f), color, _stroke(7));
      canvas.draw_line(_point(0.72f, 0.28f), _point(0.28f, 0.72f), color, _stroke(7));
      break;
    }
    case PLACEHOLDER: {
      const Color primary(0.96f, 1.0f, 1.0f, 0.92f), accent(1.0f, 0.86f, 0.25f, 0.95f);
      _draw_bulb(canvas, _point(0.5f, 0.42f), 0.16f * s, accent, primary);
      canvas.draw_line(_point(0.26f, 0.7f), _point(0.74f, 0.7f), primary, _stroke(5));
      canvas.draw_line(_point(0.36f, 0.82f), _point(0.64f, 0.82f), primary, _stroke(5));
      break;
    }
    case PUSH_ENTRY: {
      const Color primary(0.96f, 1.0f, 1.0f, entry_alpha), accent(0.3f, 1.0f, 0.48f, entry_alpha);
      _draw_framed_triangle(canvas, Rect2(_point(0.1f, 0.16f), _point(0.42f, 0.34f)), primary, accent);
      _draw_push_ball(canvas, _point(0.66f, 0.64f), 0.16f * s, accent, primary);
      _draw_push_arrow(canvas, _point(0.36f, 0.68f), _point(0.55f, 0.68f), primary);
      break;
    }
  }
}

void RewardHintIcon::_draw_framed_triangle(Canvas& canvas, const Rect2& frame, Color primary, Color accent) const {
  canvas.draw_rect(frame, primary, false, _stroke(4));
  // Takes fractions of the frame, not of the node: with a frame at (12, 18) sized 54 by 42, the
  // tip (0.72, 0.5) lands at (50.88, 39).
  auto corner = [&frame](float x, float y) { return frame.position + frame.size * Vector2(x, y); };
  canvas.draw_colored_polygon({corner(0.42f, 0.28f), corner(0.42f, 0.72f), corner(0.72f, 0.5f)}, accent);
}

void RewardHintIcon::_draw_bulb(Canvas& canvas, Vector2 c, float r, Color accent, Color primary) const {
  canvas.draw_circle(c, r, accent);
  // The base starts 0.7 radii below the centre, still inside the disc, and must follow it to cover
  // its lower edge.
  canvas.draw_rect(Rect2(c + Vector2(-0.36f * r, 0.7f * r), Vector2(0.72f * r, 0.36f * r)), primary, true);
  canvas.draw_line(c + Vector2(-0.34f * r, 1.2f * r), c + Vector2(0.34f * r, 1.2f * r), primary, _stroke(3));
  // Six rays, 60 degrees apart; for a radius of 16 each runs from 21.6 to 27.2 off the centre,
  // clear of the disc.
  for (int k = 0; k < 6; ++k) {
    const float angle = 2.0f * float(M_PI) * float(k) / 6.0f;
    const Vector2 dir(std::cos(angle), std::sin(angle));
    canvas.draw_line(c + dir * (1.35f * r), c + dir * (1.7f * r), accent, _stroke(2));
  }
}

void RewardHintIcon::_draw_push_ball(Canvas& canvas, Vector2 c, float r, Color accent, Color primary) const {
  // Colours swap roles compared with the bulb: primary fills the disc and accent draws the
  // markings.
  canvas.draw_circle(c, r, primary);
  canvas.draw_arc(c, 0.72f * r, 0.0f, 2.0f * float(M_PI), 32, accent, _stroke(3));
  canvas.draw_line(c + Vector2(-0.6f * r, -0.12f * r), c + Vector2(0.56f * r, 0.18f * r), accent, _stroke(3));
  canvas.draw_line(c + Vector2(-0.18f * r, -0.62f * r), c + Vector2(0.18f * r, 0.6f * r), accent, _stroke(3));
}

void RewardHintIcon::_draw_push_arrow(Canvas& canvas, Vector2 from, Vector2 to, Color color) const {
  const Vector2 size = get_size();
  canvas.draw_line(from, to, color, _stroke(4));
  // The head points right whatever the direction of the line, so it suits only a left-to-right
  // arrow. Its tip lies 0.035 of the node's width beyond the line's end.
  canvas.draw_colored_polygon({to + Vector2(-0.07f * size.x, -0.055f * size.y), to + Vector2(0.035f * size.x, 0.0f),
                               to + Vector2(-0.07f * size.x, 0.055f * size.y)},
                              color);
}

}  // namespace qv
