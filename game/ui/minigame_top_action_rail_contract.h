#pragma once
/// What the HUD's WeChat top row asks of the mini-game rail of further top-row buttons, which
/// knows the host's menu capsule.

#include <string>

#include "engine/core/math.h"
#include "engine/core/variant.h"

namespace qv {

/// The rail's answer about the host's menu capsule: an empty `error` on success.
struct CapsuleRectAnswer {
  std::string error;
  Rect2 rect;
};

class MinigameTopActionRailContract {
 public:
  virtual ~MinigameTopActionRailContract() = default;
  virtual int get_button_count() const = 0;
  virtual float get_preferred_button_size() const = 0;
  virtual float get_minimum_button_size() const = 0;
  virtual float get_button_gap() const = 0;
  /// Handed on unchanged by the HUD's get_top_action_layout_rects.
  virtual Array get_button_rects() const = 0;
  virtual CapsuleRectAnswer resolve_capsule_rect(Vector2 viewport_size) = 0;
  /// Places the rail's buttons inside `rect` at `button_side`; true when done.
  virtual bool apply_global_layout(const Rect2& rect, float button_side) = 0;
};

}  // namespace qv
