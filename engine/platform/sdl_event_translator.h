#pragma once
/// Turns SDL events into the engine's input events and tree notifications. Kept apart from the
/// window so it can be fed synthetic events without a display.

#include <map>

#include <SDL2/SDL_events.h>

#include "engine/core/math.h"

namespace qv {

class SceneTree;

/// Turns SDL events into input events and notifications.
class SdlEventTranslator {
 public:
  /// The window size in SDL's window coordinates and the viewport size in pixels; positions are
  /// scaled from the first to the second (they differ on high-DPI displays).
  void set_sizes(Vector2i window_size, Vector2i viewport_size);
  Vector2i get_viewport_size() const { return _viewport_size; }

  /// Handles one event: input goes through tree.dispatch_input, SDL_QUIT quits the tree, the
  /// system back key sends the back request. Returns whether the window size changed.
  bool handle(const SDL_Event& event, SceneTree& tree);

  /// Finger indices in use (a finger keeps its index from down to up).
  int active_touch_count() const { return int(_fingers.size()); }

 private:
  Vector2 _to_viewport(float x, float y) const;
  int _finger_index(SDL_FingerID id, bool create);

  Vector2i _window_size{1280, 720};
  Vector2i _viewport_size{1280, 720};
  std::map<SDL_FingerID, int> _fingers;
};

}  // namespace qv
