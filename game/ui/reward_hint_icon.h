#pragma once
/// The small vector symbols of the hint and assist-push panels, drawn into the node's own
/// rectangle: the two entry symbols (faded while disabled), a check, a cross and a placeholder.

#include "engine/ui/control.h"

namespace qv {

class RewardHintIcon : public Control {
  QV_CLASS(RewardHintIcon, Control)

 public:
  enum IconKind { HINT_ENTRY = 0, CHECK = 1, CROSS = 2, PLACEHOLDER = 3, PUSH_ENTRY = 4 };
  static constexpr float DISABLED_OPACITY = 0.45f;

  RewardHintIcon();

  IconKind get_icon_kind() const { return _icon_kind; }
  void set_icon_kind(IconKind kind);
  bool is_disabled() const { return _disabled; }
  void set_disabled(bool disabled);
  float get_stroke_scale() const { return _stroke_scale; }
  /// Refused (logged, old value kept, no redraw) at or below 0.
  void set_stroke_scale(float scale);

 protected:
  void _draw(Canvas& canvas) override;
  void _size_changed() override { queue_redraw(); }

 private:
  void _draw_framed_triangle(Canvas& canvas, const Rect2& frame, Color primary, Color accent) const;
  void _draw_bulb(Canvas& canvas, Vector2 centre, float radius, Color accent, Color primary) const;
  void _draw_push_ball(Canvas& canvas, Vector2 centre, float radius, Color accent, Color primary) const;
  void _draw_push_arrow(Canvas& canvas, Vector2 from, Vector2 to, Color color) const;
  Vector2 _point(float x, float y) const;
  float _stroke(float base) const { return base * _stroke_scale; }

  IconKind _icon_kind = HINT_ENTRY;
  bool _disabled = false;
  float _stroke_scale = 1.0f;
};

}  // namespace qv
