#pragma once
/// The entry-button contract shared by the hint panel and the assist-push panel: the HUD places
/// each panel's square entry button in its top row through it, and reads the rectangle back.

#include "engine/core/math.h"

namespace qv {

class EntryButtonPlacement {
 public:
  virtual ~EntryButtonPlacement() = default;
  /// Places the entry button at `rect` (screen coordinates); refused unless wider and taller than 1.
  virtual void set_entry_button_global_rect(const Rect2& rect) = 0;
  /// The entry button's screen rectangle, or an empty one without the button.
  virtual Rect2 get_entry_button_global_rect() const = 0;
};

}  // namespace qv
