#pragma once
/// The UI module's entry point for the application runner.

namespace qv {

class SceneTree;

/// Creates the tree's UI extension (input routing, tweens, drawing at render priority 100).
/// It draws with GL when the display has a window, and only lays out headless. Safe to call
/// twice.
void install_ui(SceneTree& tree);

}  // namespace qv
