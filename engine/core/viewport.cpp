/*
 * Announces viewport size changes and forwards the input-handled state to the scene tree; outside
 * a tree, input counts as not handled.
 */
#include "engine/core/viewport.h"

#include "engine/core/scene_tree.h"

namespace qv {

QV_REGISTER_CLASS(Viewport) {}

void Viewport::set_size(Vector2 size) {
  if (size == _size) return;
  // Stored before either notice goes out, so listeners calling get_size() see the new size.
  _size = size;
  size_changed.emit();
  if (SceneTree* tree = get_tree()) tree->propagate_notification(NOTIFICATION_WM_SIZE_CHANGED);
}

void Viewport::set_input_as_handled() {
  if (SceneTree* tree = get_tree()) tree->set_input_as_handled();
}

bool Viewport::is_input_handled() const {
  SceneTree* tree = get_tree();
  return tree && tree->is_input_handled();
}

}  // namespace qv
