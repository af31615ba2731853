#pragma once
/// Containers: controls that place their visible child controls themselves, at once whenever
/// their size, a child's minimum size or a child's visibility changes.

#include "engine/ui/control.h"

namespace qv {

/// The base of containers: re-sorts children and derives its minimum size from theirs.
class Container : public Control {
  QV_CLASS(Container, Control)

 public:
  Signal<> sort_children;  ///< After the children were placed.

  Container();
  /// Places the children now.
  void queue_sort();
  /// Places `child` inside `rect` honouring its size flags (fill or shrink per axis).
  void fit_child_in_rect(Control* child, const Rect2& rect);
  /// Child controls that take part in layout: visible, not leaving the tree.
  std::vector<Control*> get_layout_children() const;

 protected:
  virtual void _sort() {}
  bool _places_children() const override { return true; }
  /// Sets a child's rectangle as is (no size flags).
  static void _place_child(Control* child, const Rect2& rect) { child->_set_layout_rect(rect); }
  void _size_changed() override { queue_sort(); }
  void _child_layout_changed(Control* child) override;
  void _theme_changed() override { queue_sort(); }

 private:
  void _on_child_exiting(Node* child);
  bool _sorting = false;
  bool _resort_pending = false;
  Node* _exiting_child = nullptr;
};

/// A row or column of children separated by the "separation" constant.
class BoxContainer : public Container {
  QV_CLASS(BoxContainer, Container)

 public:
  enum class AlignmentMode { BEGIN, CENTER, END };

  BoxContainer(bool vertical = false) : _vertical(vertical) {}
  AlignmentMode get_alignment() const { return _alignment; }
  void set_alignment(AlignmentMode mode);
  bool is_vertical() const { return _vertical; }
  void set_vertical(bool vertical);

 protected:
  Vector2 _get_minimum_size() const override;
  void _sort() override;

 private:
  bool _vertical;
  AlignmentMode _alignment = AlignmentMode::BEGIN;
};

/// Lays out its children in a row.
class HBoxContainer : public BoxContainer {
  QV_CLASS(HBoxContainer, BoxContainer)

 public:
  HBoxContainer() : BoxContainer(false) {}
};

/// Lays out its children in a column.
class VBoxContainer : public BoxContainer {
  QV_CLASS(VBoxContainer, BoxContainer)

 public:
  VBoxContainer() : BoxContainer(true) {}
};

/// Children fill it inside the "margin_left/top/right/bottom" constants.
class MarginContainer : public Container {
  QV_CLASS(MarginContainer, Container)

 protected:
  Vector2 _get_minimum_size() const override;
  void _sort() override;
};

/// Children at their minimum size in the centre (or at the top-left with use_top_left).
class CenterContainer : public Container {
  QV_CLASS(CenterContainer, Container)

 public:
  bool get_use_top_left() const { return _use_top_left; }
  void set_use_top_left(bool v);

 protected:
  Vector2 _get_minimum_size() const override;
  void _sort() override;

 private:
  bool _use_top_left = false;
};

/// Children in rows of `columns` cells; columns and rows take their widest and tallest child,
/// expanding ones share the rest. "h_separation" and "v_separation" separate cells.
class GridContainer : public Container {
  QV_CLASS(GridContainer, Container)

 public:
  int get_columns() const { return _columns; }
  void set_columns(int columns);

 protected:
  Vector2 _get_minimum_size() const override;
  void _sort() override;

 private:
  void _measure(std::vector<float>& widths, std::vector<float>& heights) const;
  int _columns = 1;
};

/// Children fill it inside its "panel" style's content margins; draws the style.
class PanelContainer : public Container {
  QV_CLASS(PanelContainer, Container)

 public:
  PanelContainer() { set_mouse_filter(MouseFilter::STOP); }

 protected:
  Vector2 _get_minimum_size() const override;
  void _sort() override;
  void _draw(Canvas& canvas) override;
};

/// Shows part of its child: vertical scrolling by mouse wheel and by dragging (mouse or
/// finger; a drag beyond `scroll_deadzone` pixels takes over from the control pressed).
class ScrollContainer : public Container {
  QV_CLASS(ScrollContainer, Container)

 public:
  enum class ScrollMode { DISABLED, AUTO };

  int scroll_deadzone = 8;
  float wheel_step = 40.0f;
  ScrollMode horizontal_scroll_mode = ScrollMode::DISABLED;
  ScrollMode vertical_scroll_mode = ScrollMode::AUTO;

  ScrollContainer();
  float get_v_scroll() const { return _v_scroll; }
  /// Scrolls to `value`, clamped to 0..get_v_scroll_max().
  void set_v_scroll(float value);
  float get_v_scroll_max() const;
  bool can_scroll_vertically() const { return vertical_scroll_mode != ScrollMode::DISABLED && get_v_scroll_max() > 0.0f; }

  /// A drag that the UI handed over: following motion scrolls.
  void begin_drag() { _dragging = true; }
  /// Wheel steps (negative: up); true when it can scroll, so it takes the wheel.
  bool scroll_by_wheel(int steps);

 protected:
  Vector2 _get_minimum_size() const override;
  void _sort() override;
  void _gui_input(InputEvent& event) override;

 private:
  float _content_height() const;
  float _v_scroll = 0.0f;
  bool _dragging = false;
};

}  // namespace qv
