#pragma once

#include "engine/ui/button.h"

namespace qv {

/// A plain button that presses when a finger goes down on it: no sound, no animation, no frame.
class TouchButton : public Button {
  QV_CLASS(TouchButton, Button)

 protected:
  void _gui_input(InputEvent& event) override;

 private:
  /// A touch whose press waits for its release because an edge swipe may claim it.
  int _deferred_touch = -1;
};

}  // namespace qv
