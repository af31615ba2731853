#pragma once
/// Keyboard focus movement: Tab and Shift+Tab step through focusable controls in tree order,
/// the arrow keys move to the nearest one in their direction.

#include "engine/core/math.h"

namespace qv {

class Control;
class InputEvent;
class SceneTree;
class UiServer;

namespace focus_navigation {

/// Moves the focus for a Tab or arrow key press that no control took; true when it handled the
/// key. Without a focused control only Tab starts the focus (arrow keys may steer the game).
bool handle_key(UiServer& ui, SceneTree& tree, const InputEvent& event);
/// The control after (or before) `from` among the keyboard-focusable ones, wrapping; null when
/// none. `from` may be null.
Control* next(UiServer& ui, SceneTree& tree, Control* from, bool backwards);
/// The nearest keyboard-focusable control whose centre lies in `direction` from `from`'s.
Control* neighbor(UiServer& ui, SceneTree& tree, Control* from, Vector2 direction);

}  // namespace focus_navigation
}  // namespace qv
