/*
 * Recognises a back request from the system notification, the ui_cancel action or an edge swipe,
 * and passes it to a NavigationBackTarget. A touch-down inside an edge band records finger, side
 * and start point; the matching touch-up judges the gesture from these and clears them. Because
 * touch-downs are left unconsumed, buttons ask is_touch_tracked() through the scene tree group
 * whether a finger may still become a swipe.
 */
#include "game/ui/edge_swipe_back.h"

#include <algorithm>
#include <cmath>

#include "engine/core/class_registry.h"
#include "engine/core/input.h"
#include "engine/core/input_event.h"
#include "engine/core/scene_tree.h"
#include "engine/core/viewport.h"
#include "game/ui/navigation_back_target.h"

namespace qv {

QV_REGISTER_CLASS(EdgeSwipeBack) {
  c.property("edge_width", &EdgeSwipeBack::edge_width)
      .property("min_swipe_distance", &EdgeSwipeBack::min_swipe_distance)
      .property("max_vertical_drift", &EdgeSwipeBack::max_vertical_drift);
}

EdgeSwipeBack::EdgeSwipeBack() {
  // Back navigation works while a screen pauses the game.
  set_process_mode(ProcessMode::ALWAYS);
}

// The stored setting keeps its value and the clamp applies on reading: edge_width 10 acts as 24,
// and 500 acts as 160.
float EdgeSwipeBack::_edge() const { return std::clamp(edge_width, 24.0f, 160.0f); }
float EdgeSwipeBack::_distance() const { return std::clamp(min_swipe_distance, 48.0f, 360.0f); }
float EdgeSwipeBack::_drift() const { return std::clamp(max_vertical_drift, 24.0f, 240.0f); }

void EdgeSwipeBack::_enter_tree() {
  if (!is_in_group(GROUP)) add_to_group(GROUP);
}

bool EdgeSwipeBack::is_touch_tracked(SceneTree& tree, int touch_index) {
  for (Node* n : tree.get_nodes_in_group(GROUP)) {
    auto* swipe = dynamic_cast<EdgeSwipeBack*>(n);
    // The side test matters because an idle instance holds index -1, which a query for -1 would
    // otherwise match.
    if (swipe && swipe->_tracked_index == touch_index && swipe->_tracked_side != 0) return true;
  }
  return false;
}

bool EdgeSwipeBack::dispatch_back_request(Node* target) {
  Node* receiver = target ? target : (get_tree() ? get_tree()->get_current_scene() : nullptr);
  auto* screen = dynamic_cast<NavigationBackTarget*>(receiver);
  if (!screen) return false;
  screen->request_navigation_back();
  return true;
}

void EdgeSwipeBack::_notification(int what) {
  if (what == NOTIFICATION_WM_GO_BACK_REQUEST) dispatch_back_request();
}

void EdgeSwipeBack::_input(InputEvent& event) {
  if (handle_input_event(event)) get_tree()->set_input_as_handled();
}

bool EdgeSwipeBack::handle_input_event(const InputEvent& event, Node* target) {
  if (!get_tree()) return false;
  if (event.is_action_pressed(get_tree()->input().map(), "ui_cancel")) return dispatch_back_request(target);
  if (auto* touch = dynamic_cast<const InputEventScreenTouch*>(&event)) {
    if (touch->pressed) return _on_touch_down(touch->index, touch->position);
    return _on_touch_up(touch->index, touch->position, target);
  }
  // Drags leave the state alone: only where the finger went down and lifted decides.
  return false;
}

bool EdgeSwipeBack::_on_touch_down(int index, Vector2 position) {
  Viewport* viewport = get_viewport();
  const float width = viewport ? viewport->get_visible_rect().size.x : 0.0f;
  if (width <= 0.0f) return false;
  int side = 0;
  // With width 1000 and the default edge of 96, x up to 96 is the left band and x from 904 the
  // right. If the bands overlap on a narrow viewport, left wins.
  if (position.x <= _edge()) side = -1;
  else if (position.x >= width - _edge()) side = 1;
  if (side == 0) {
    // A second finger landing between the bands abandons the swipe in progress; one landing in a
    // band replaces the tracked finger.
    _clear();
    return false;
  }
  _tracked_index = index;
  _tracked_side = side;
  _start_position = position;
  // Never consumed: a button under the finger still sees the touch.
  return false;
}

bool EdgeSwipeBack::_on_touch_up(int index, Vector2 position, Node* target) {
  if (index != _tracked_index) return false;
  // Inward travel is positive for both sides: from the right edge, 950 to 800 gives 150, which
  // passes the default 140.
  const float travel = _tracked_side < 0 ? position.x - _start_position.x : _start_position.x - position.x;
  const bool complete =
      _tracked_side != 0 && std::abs(position.y - _start_position.y) <= _drift() && travel >= _distance();
  // Tracking ends before the dispatch, and also when the swipe fell short, so the receiver finds
  // no finger still tracked.
  _clear();
  return complete && dispatch_back_request(target);
}

void EdgeSwipeBack::_clear() {
  _tracked_index = -1;
  _tracked_side = 0;
  _start_position = Vector2(0.0f);
}

}  // namespace qv
