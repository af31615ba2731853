#pragma once
/// 2D drawing nodes: CanvasItem (anything drawn in the UI pass) and CanvasLayer (a drawing
/// layer above the 3D scene).

#include "engine/core/node.h"
#include "engine/ui/canvas.h"
#include "engine/ui/transform2d.h"

namespace qv {

class CanvasLayer;

/// A node drawn in the UI pass, after the 3D scene. Items draw in tree order (parents before
/// children, later siblings on top) within their canvas layer; what `_draw` records is kept
/// until queue_redraw is called.
class CanvasItem : public Node {
  QV_CLASS(CanvasItem, Node)

 public:
  enum {
    NOTIFICATION_DRAW = 30,
    NOTIFICATION_VISIBILITY_CHANGED = 31,
  };

  Signal<> draw;                ///< After _draw recorded new commands.
  Signal<> visibility_changed;  ///< After `visible` changed.
  Signal<> hidden;

  CanvasItem();

  bool is_visible() const { return _visible; }
  void set_visible(bool visible);
  void show() { set_visible(true); }
  void hide() { set_visible(false); }
  /// Visible itself, through every canvas-item ancestor, and in a visible canvas layer.
  bool is_visible_in_tree() const;

  /// Colour multiplier for this item and its children (components may exceed 1).
  Color get_modulate() const { return _modulate; }
  void set_modulate(Color c);
  /// Colour multiplier for this item only.
  Color get_self_modulate() const { return _self_modulate; }
  void set_self_modulate(Color c);

  /// Asks for `_draw` to record again before the next frame is drawn.
  void queue_redraw() { _dirty = true; }
  bool is_redraw_queued() const { return _dirty; }

  /// Transform relative to the parent canvas item.
  virtual Transform2D get_transform() const { return {}; }
  /// Transform to viewport pixels (items under a non-canvas parent start from the identity).
  Transform2D get_global_transform() const;
  /// The parent when it is a canvas item.
  CanvasItem* get_parent_item() const;
  /// The nearest enclosing canvas layer, or null for the default layer.
  CanvasLayer* get_canvas_layer() const;
  Vector2 get_global_mouse_position() const;
  Vector2 get_local_mouse_position() const;

  /// The recorded commands in local coordinates, recording them first when queued.
  const DrawList& get_draw_list();

 protected:
  /// Records custom drawing in local coordinates.
  virtual void _draw(Canvas& /*canvas*/) {}
  /// Called after visibility changed (before the signal).
  virtual void _visibility_changed() {}

 private:
  bool _visible = true;
  Color _modulate;
  Color _self_modulate;
  bool _dirty = true;
  DrawList _draw_list;
};

/// A drawing layer: its canvas items draw above the 3D scene, ordered by `layer` (default
/// items are layer 0), ties in tree order.
class CanvasLayer : public Node {
  QV_CLASS(CanvasLayer, Node)

 public:
  Signal<> visibility_changed;

  int get_layer() const { return _layer; }
  void set_layer(int layer) { _layer = layer; }
  bool is_visible() const { return _visible; }
  void set_visible(bool visible);
  void show() { set_visible(true); }
  void hide() { set_visible(false); }

 private:
  int _layer = 1;
  bool _visible = true;
};

}  // namespace qv
