/*
 * Picks the control that gets the keyboard focus next. handle_key turns a key press into a target,
 * through next for Tab and through neighbor for the arrows, then calls grab_focus on it. Both
 * choose from the list that candidates rebuilds from the scene tree at each call, so nothing is
 * kept between presses and a control hidden, disabled or covered since then drops out.
 */
#include "engine/ui/focus_navigation.h"

#include <SDL2/SDL_keycode.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/input.h"
#include "engine/core/input_event.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/control.h"
#include "engine/ui/ui_server.h"

namespace qv::focus_navigation {

namespace {

Vector2 centre(const Control* c) {
  Rect2 r = c->get_global_rect();
  return r.position + r.size * 0.5f;
}

/// Visible, enabled controls that take keyboard focus and that the pointer could reach at their
/// centre, so controls under a modal overlay are skipped.
std::vector<Control*> candidates(UiServer& ui, SceneTree& tree) {
  std::vector<Control*> out;
  // An explicit stack walks the tree depth first, parents before their children.
  std::vector<Node*> stack{tree.get_root()};
  std::vector<Control*> ordered;
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    if (auto* c = dynamic_cast<Control*>(n); c && c->get_focus_mode() == Control::FocusMode::ALL) ordered.push_back(c);
    std::vector<Node*> children = n->get_children();
    // Pushed in reverse so the first child is popped first: for children A and B, all of A's
    // subtree comes before B, which gives the Tab order.
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  }
  for (Control* c : ordered) {
    if (!c->is_visible_in_tree() || !c->can_process()) continue;
    if (auto* b = dynamic_cast<BaseButton*>(c); b && b->is_disabled()) continue;
    Control* hit = ui.find_control_at(centre(c));
    // A descendant under the centre, such as a label on a button, still counts as reaching c; no
    // hit or an unrelated control drops it.
    if (hit != c && !(hit && c->is_ancestor_of(hit))) continue;
    out.push_back(c);
  }
  return out;
}

}  // namespace

Control* next(UiServer& ui, SceneTree& tree, Control* from, bool backwards) {
  std::vector<Control*> list = candidates(ui, tree);
  if (list.empty()) return nullptr;
  auto it = std::find(list.begin(), list.end(), from);
  if (it == list.end()) return backwards ? list.back() : list.front();
  size_t i = size_t(it - list.begin());
  size_t n = list.size();
  // Adding n before subtracting keeps the unsigned index from wrapping below zero: with n = 3 and
  // i = 0, backwards gives 2.
  return list[backwards ? (i + n - 1) % n : (i + 1) % n];
}

Control* neighbor(UiServer& ui, SceneTree& tree, Control* from, Vector2 direction) {
  if (!from) return nullptr;
  const Vector2 origin = centre(from);
  Control* best = nullptr;
  float best_score = std::numeric_limits<float>::max();
  for (Control* c : candidates(ui, tree)) {
    if (c == from) continue;
    Vector2 d = centre(c) - origin;
    float along = glm::dot(d, direction);
    if (along < 1.0f) continue;
    // Straight ahead wins over nearer controls far off the line.
    float across = std::abs(d.x * direction.y - d.y * direction.x);
    // For direction (1, 0), a control at (100, 0) scores 100 and one at (40, 50) scores 140, so
    // the first wins. Equal scores keep the one earlier in tree order.
    float score = along + across * 2.0f;
    if (score < best_score) best_score = score, best = c;
  }
  return best;
}

bool handle_key(UiServer& ui, SceneTree& tree, const InputEvent& event) {
  auto* key = dynamic_cast<const InputEventKey*>(&event);
  if (!key || !key->pressed) return false;
  Control* focus = ui.get_focus_owner();
  // A hidden owner counts as no focus: Tab starts from an end of the list and the arrows are left
  // unhandled.
  if (focus && !focus->is_visible_in_tree()) focus = nullptr;
  Control* target = nullptr;
  if (key->keycode == SDLK_TAB) {
    bool backwards = tree.input().is_key_pressed(SDLK_LSHIFT) || tree.input().is_key_pressed(SDLK_RSHIFT);
    target = next(ui, tree, focus, backwards);
  } else {
    if (!focus) return false;
    Vector2 dir(0.0f);
    switch (key->keycode) {
      case SDLK_LEFT: dir = {-1, 0}; break;
      case SDLK_RIGHT: dir = {1, 0}; break;
      case SDLK_UP: dir = {0, -1}; break;
      case SDLK_DOWN: dir = {0, 1}; break;
      default: return false;
    }
    target = neighbor(ui, tree, focus, dir);
  }
  if (target) target->grab_focus();
  // The key counts as handled even when no target was found; the focus then stays where it is.
  return true;
}

}  // namespace qv::focus_navigation
