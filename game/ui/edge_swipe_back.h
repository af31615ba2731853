#pragma once

#include "engine/core/math.h"
#include "engine/core/node.h"

namespace qv {

class SceneTree;

/// Turns the system back request, a fresh `ui_cancel` press and an inward one-finger swipe from
/// the left or right screen edge into one `request_navigation_back()` on the current scene's root.
class EdgeSwipeBack : public Node {
  QV_CLASS(EdgeSwipeBack, Node)

 public:
  static constexpr const char* GROUP = "edge_swipe_back";

  // --- Settings (viewport pixels) ----------------------------------------------------------------
  float edge_width = 96.0f;
  float min_swipe_distance = 140.0f;
  float max_vertical_drift = 96.0f;

  EdgeSwipeBack();

  /// Calls request_navigation_back() on `target` (null: the current scene's root); false when
  /// there is no receiver or it does not offer the operation.
  bool dispatch_back_request(Node* target = nullptr);
  /// True when the event delivered a back request (then it should go no further).
  bool handle_input_event(const InputEvent& event, Node* target = nullptr);

  /// Whether a live instance in `tree` is tracking this finger as a possible edge swipe.
  static bool is_touch_tracked(SceneTree& tree, int touch_index);
  int get_tracked_touch_index() const { return _tracked_index; }

 protected:
  void _enter_tree() override;
  void _input(InputEvent& event) override;
  void _notification(int what) override;

 private:
  bool _on_touch_down(int index, Vector2 position);
  bool _on_touch_up(int index, Vector2 position, Node* target);
  void _clear();
  /// Settings outside their allowed ranges are brought inside them.
  float _edge() const;
  float _distance() const;
  float _drift() const;

  int _tracked_index = -1;
  int _tracked_side = 0;
  Vector2 _start_position{0.0f};
};

}  // namespace qv
