/*
 * Tracks visibility, transforms and recorded drawing for nodes in the canvas tree. Items form
 * chains through direct canvas-item parents, and visibility and transforms are worked out along
 * the chain on request, not cached. Drawing is recorded lazily: queue_redraw sets a flag, and
 * get_draw_list records again only when it is set.
 */
#include "engine/ui/canvas_item.h"

#include "engine/core/class_registry.h"
#include "engine/core/viewport.h"

namespace qv {

QV_REGISTER_CLASS(CanvasItem) {
  c.property("visible", &CanvasItem::set_visible, &CanvasItem::is_visible);
  c.property("modulate", &CanvasItem::set_modulate, &CanvasItem::get_modulate);
  c.property("self_modulate", &CanvasItem::set_self_modulate, &CanvasItem::get_self_modulate);
}

QV_REGISTER_CLASS(CanvasLayer) {
  c.property("layer", &CanvasLayer::set_layer, &CanvasLayer::get_layer);
  c.property("visible", &CanvasLayer::set_visible, &CanvasLayer::is_visible);
}

CanvasItem::CanvasItem() = default;

void CanvasItem::set_visible(bool visible) {
  if (_visible == visible) return;
  _visible = visible;
  _visibility_changed();
  _notification(NOTIFICATION_VISIBILITY_CHANGED);
  visibility_changed.emit();
  if (!visible) hidden.emit();
}

// An item outside the tree is never visible. The layer is looked up from the topmost item of the
// chain, and that search passes over ancestors of other types.
bool CanvasItem::is_visible_in_tree() const {
  if (!is_inside_tree()) return false;
  const CanvasItem* item = this;
  while (true) {
    if (!item->_visible) return false;
    CanvasItem* parent = item->get_parent_item();
    if (!parent) break;
    item = parent;
  }
  CanvasLayer* layer = item->get_canvas_layer();
  return !layer || layer->is_visible();
}

void CanvasItem::set_modulate(Color c) { _modulate = c; }

void CanvasItem::set_self_modulate(Color c) { _self_modulate = c; }

CanvasItem* CanvasItem::get_parent_item() const { return dynamic_cast<CanvasItem*>(get_parent()); }

CanvasLayer* CanvasItem::get_canvas_layer() const {
  for (Node* p = get_parent(); p; p = p->get_parent())
    if (auto* layer = dynamic_cast<CanvasLayer*>(p)) return layer;
  return nullptr;
}

// Recurses up to the first parent that is not a canvas item, applying the outermost transform
// last.
Transform2D CanvasItem::get_global_transform() const {
  CanvasItem* parent = get_parent_item();
  return parent ? parent->get_global_transform() * get_transform() : get_transform();
}

Vector2 CanvasItem::get_global_mouse_position() const {
  Viewport* vp = get_viewport();
  return vp ? vp->get_mouse_position() : Vector2(0.0f);
}

Vector2 CanvasItem::get_local_mouse_position() const {
  return get_global_transform().affine_inverse().xform(get_global_mouse_position());
}

const DrawList& CanvasItem::get_draw_list() {
  if (_dirty) {
    // Cleared before recording, so a queue_redraw made during _draw or a draw handler stays
    // pending for the next call.
    _dirty = false;
    _draw_list.clear();
    Canvas canvas(_draw_list);
    _draw(canvas);
    _notification(NOTIFICATION_DRAW);
    draw.emit();
  }
  return _draw_list;
}

void CanvasLayer::set_visible(bool visible) {
  if (_visible == visible) return;
  _visible = visible;
  visibility_changed.emit();
}

}  // namespace qv
