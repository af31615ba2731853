#pragma once
/// Per-tree state of an engine module (the physics world, the render scene, the UI root, the
/// mixer), called by the main loop at its fixed steps. Modules create theirs on first use with
/// SceneTree::extension<T>(); hooks run in creation order.

#include <cstdint>

namespace qv {

class InputEvent;
class SceneTree;

/// An engine module's per-tree state, with the main loop's hooks.
class TreeExtension {
 public:
  virtual ~TreeExtension() = default;

  /// Step 1: between the raw input stage and unhandled input; mark the event handled to stop it.
  virtual void gui_input(InputEvent& /*event*/) {}
  /// Step 2.4: advance the simulation by one fixed tick.
  virtual void physics_step(double /*step*/) {}
  /// Step 2.5: deliver this tick's trigger events, stamped with `physics_frame`.
  virtual void physics_events(int64_t /*physics_frame*/) {}
  /// After a removal from the tree has finished: the removed nodes are out of the tree and
  /// still valid (a freed node is invalidated right after).
  virtual void nodes_left_tree() {}
  /// Step 3, after nodes' frame updates and timers: tweens, animation, audio listener.
  virtual void process(double /*delta*/) {}
  /// Step 5: draw the frame (skipped headless by the null backends). Lower priorities draw first:
  /// the 3D scene (0), then the UI (100), then overlays such as screenshots (1000).
  virtual void render() {}
  virtual int render_priority() const { return 0; }
};

}  // namespace qv
