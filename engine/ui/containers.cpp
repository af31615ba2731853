/*
 * Places child controls inside their parent by size flags, stretch ratios, margins, grid cells or
 * a scroll offset. A change of size, child or theme leads to queue_sort, which runs the subclass's
 * _sort at once; that takes the children from get_layout_children and gives them rectangles,
 * mostly through fit_child_in_rect. Minimum sizes travel the other way, from the children up
 * through _get_minimum_size. Both directions read the same child list and theme constants, so a
 * change to one usually needs a matching change to the other. Requests that arrive during a sort
 * are only noted and answered by another pass.
 */
#include "engine/ui/containers.h"

#include <algorithm>
#include <cmath>

#include "engine/core/class_registry.h"
#include "engine/core/input_event.h"

namespace qv {

QV_REGISTER_CLASS(Container) {}
QV_REGISTER_CLASS(BoxContainer) {
  c.enum_property("alignment", &BoxContainer::set_alignment, &BoxContainer::get_alignment,
                  {{"BEGIN", 0}, {"CENTER", 1}, {"END", 2}});
  c.property("vertical", &BoxContainer::set_vertical, &BoxContainer::is_vertical);
}
QV_REGISTER_CLASS(HBoxContainer) {}
QV_REGISTER_CLASS(VBoxContainer) {}
QV_REGISTER_CLASS(MarginContainer) {}
QV_REGISTER_CLASS(CenterContainer) {
  c.property("use_top_left", &CenterContainer::set_use_top_left, &CenterContainer::get_use_top_left);
}
QV_REGISTER_CLASS(GridContainer) { c.property("columns", &GridContainer::set_columns, &GridContainer::get_columns); }
QV_REGISTER_CLASS(PanelContainer) {}
QV_REGISTER_CLASS(ScrollContainer) {
  c.property("scroll_vertical", &ScrollContainer::set_v_scroll, &ScrollContainer::get_v_scroll);
  c.property("scroll_deadzone", &ScrollContainer::scroll_deadzone);
  c.property("wheel_step", &ScrollContainer::wheel_step);
  // The modes are bound straight to the fields, so assigning one does not sort by itself; _sort
  // and _get_minimum_size read it when they next run.
  c.enum_property("horizontal_scroll_mode", &ScrollContainer::horizontal_scroll_mode, {{"DISABLED", 0}, {"AUTO", 1}});
  c.enum_property("vertical_scroll_mode", &ScrollContainer::vertical_scroll_mode, {{"DISABLED", 0}, {"AUTO", 1}});
}

// --- Container ----------------------------------------------------------------------------------

Container::Container() {
  set_mouse_filter(MouseFilter::PASS);
  child_exiting_tree.connect(this, &Container::_on_child_exiting);
  tree_entered.connect(this, [this] { queue_sort(); });
}

// Keeps child order, which decides the place in a box and the cell in a grid. Children that are
// not controls are skipped, so they take neither space nor a separation.
std::vector<Control*> Container::get_layout_children() const {
  std::vector<Control*> out;
  for (Node* n : get_children()) {
    auto* c = dynamic_cast<Control*>(n);
    if (c && c != _exiting_child && c->is_visible() && !c->is_queued_for_deletion()) out.push_back(c);
  }
  return out;
}

// Sorts immediately despite the name. A call made while a sort is running only sets
// _resort_pending, which keeps a child's layout change from recursing into _sort.
void Container::queue_sort() {
  if (_sorting) {
    _resort_pending = true;
    return;
  }
  _sorting = true;
  // A child whose minimum size follows its width (wrapped text) asks again while being placed.
  bool resorted = false;
  // Stops at the first pass that raises no new request; the limit of four ends layouts that never
  // settle.
  for (int pass = 0; pass < 4; ++pass) {
    _resort_pending = false;
    _sort();
    if (!_resort_pending) break;
    resorted = true;
  }
  // Cleared before update_minimum_size, because that call can resize this container and so reach
  // queue_sort again, which must then really sort. The minimum is refreshed here since
  // _child_layout_changed skipped it during the passes.
  _sorting = false;
  if (resorted) update_minimum_size();
  queue_redraw();
  sort_children.emit();
}

void Container::_child_layout_changed(Control*) {
  if (_sorting) {
    _resort_pending = true;
    return;
  }
  // The minimum goes first: it may enlarge this container, and the sort should see the final size.
  update_minimum_size();
  queue_sort();
}

void Container::_on_child_exiting(Node* child) {
  if (!dynamic_cast<Control*>(child)) return;
  // Set only for the two calls below, so that both the minimum size and the sort leave out the
  // child that is on its way out.
  _exiting_child = child;
  update_minimum_size();
  queue_sort();
  _exiting_child = nullptr;
}

// Per axis, SIZE_FILL wins over the shrink flags and takes the whole extent. Otherwise the child
// gets its minimum, cut to the rectangle: with 100 available and a minimum of 30, the centre flag
// puts it at 35, the end flag at 70, and no flag at the start. If the minimum exceeds the
// rectangle, _set_layout_rect still grows the child to it, so it can stick out.
void Container::fit_child_in_rect(Control* child, const Rect2& rect) {
  Vector2 min = child->get_combined_minimum_size();
  Rect2 r = rect;
  const int flags[2] = {child->get_h_size_flags(), child->get_v_size_flags()};
  for (int axis = 0; axis < 2; ++axis) {
    if (flags[axis] & SIZE_FILL) continue;
    float s = std::min(min[axis], rect.size[axis]);
    if (flags[axis] & SIZE_SHRINK_CENTER) r.position[axis] += std::floor((rect.size[axis] - s) * 0.5f);
    else if (flags[axis] & SIZE_SHRINK_END) r.position[axis] += rect.size[axis] - s;
    r.size[axis] = s;
  }
  child->_set_layout_rect(r);
}

// --- BoxContainer -------------------------------------------------------------------------------

void BoxContainer::set_alignment(AlignmentMode mode) {
  _alignment = mode;
  // Alignment moves children without changing how much room they need, so no minimum size update.
  queue_sort();
}

void BoxContainer::set_vertical(bool vertical) {
  _vertical = vertical;
  update_minimum_size();
  queue_sort();
}

// Sums along the main axis and takes the largest across it. Three children of 20, 30 and 10 with
// separation 4 need 60 + 8 = 68.
Vector2 BoxContainer::_get_minimum_size() const {
  int axis = _vertical ? 1 : 0;
  Vector2 m(0.0f);
  int n = 0;
  for (Control* c : get_layout_children()) {
    Vector2 cm = c->get_combined_minimum_size();
    m[axis] += cm[axis];
    m[1 - axis] = std::max(m[1 - axis], cm[1 - axis]);
    ++n;
  }
  if (n > 1) m[axis] += float(get_theme_constant("separation") * (n - 1));
  return m;
}

// Each child starts from its minimum, and expanding ones split the rest by stretch ratio. In 200
// pixels, minimums 40 and 60 with separation 4 leave 96; ratios 1 and 3 add 24 and 72, giving 64
// and 132 with the second child starting at 68.
void BoxContainer::_sort() {
  std::vector<Control*> children = get_layout_children();
  if (children.empty()) return;
  int axis = _vertical ? 1 : 0, cross = 1 - axis;
  float sep = float(get_theme_constant("separation"));
  float total_min = sep * float(children.size() - 1);
  float ratio_sum = 0.0f;
  for (Control* c : children) {
    total_min += c->get_combined_minimum_size()[axis];
    int flags = _vertical ? c->get_v_size_flags() : c->get_h_size_flags();
    if (flags & SIZE_EXPAND) ratio_sum += std::max(c->get_stretch_ratio(), 0.0f);
  }
  // When the minimums do not fit, nothing is shrunk and the last children run past the edge.
  float extra = std::max(0.0f, get_size()[axis] - total_min);
  float offset = 0.0f;
  // Alignment counts only if no child takes up the extra space; expanding children whose ratios
  // are all zero or less count as not expanding.
  if (ratio_sum <= 0.0f) {
    if (_alignment == AlignmentMode::CENTER) offset = std::floor(extra * 0.5f);
    else if (_alignment == AlignmentMode::END) offset = extra;
  }
  for (Control* c : children) {
    float s = c->get_combined_minimum_size()[axis];
    int flags = _vertical ? c->get_v_size_flags() : c->get_h_size_flags();
    if ((flags & SIZE_EXPAND) && ratio_sum > 0.0f) s += extra * std::max(c->get_stretch_ratio(), 0.0f) / ratio_sum;
    // Rounds both edges rather than the size, while offset stays fractional, so errors do not add
    // up. Three cells of 33.33 without separation get the edges 0, 33, 67 and 100.
    float start = std::round(offset), end = std::round(offset + s);
    Rect2 cell;
    cell.position[axis] = start;
    cell.size[axis] = end - start;
    cell.position[cross] = 0.0f;
    cell.size[cross] = get_size()[cross];
    fit_child_in_rect(c, cell);
    offset += s + sep;
  }
}

// --- MarginContainer ----------------------------------------------------------------------------

Vector2 MarginContainer::_get_minimum_size() const {
  Vector2 m(0.0f);
  for (Control* c : get_layout_children()) m = glm::max(m, c->get_combined_minimum_size());
  return m + Vector2(float(get_theme_constant("margin_left") + get_theme_constant("margin_right")),
                     float(get_theme_constant("margin_top") + get_theme_constant("margin_bottom")));
}

void MarginContainer::_sort() {
  float l = float(get_theme_constant("margin_left")), t = float(get_theme_constant("margin_top"));
  float r = float(get_theme_constant("margin_right")), b = float(get_theme_constant("margin_bottom"));
  // Margins larger than the container leave an empty rectangle, not a negative one.
  Rect2 inner(l, t, std::max(0.0f, get_size().x - l - r), std::max(0.0f, get_size().y - t - b));
  for (Control* c : get_layout_children()) fit_child_in_rect(c, inner);
}

// --- CenterContainer ----------------------------------------------------------------------------

void CenterContainer::set_use_top_left(bool v) {
  _use_top_left = v;
  update_minimum_size();
  queue_sort();
}

Vector2 CenterContainer::_get_minimum_size() const {
  // In this mode children are centred on the container's origin and reach outside it, so they
  // claim no room.
  if (_use_top_left) return Vector2(0.0f);
  Vector2 m(0.0f);
  for (Control* c : get_layout_children()) m = glm::max(m, c->get_combined_minimum_size());
  return m;
}

void CenterContainer::_sort() {
  for (Control* c : get_layout_children()) {
    Vector2 s = c->get_combined_minimum_size();
    // A 50 by 20 child lands at (-25, -10) with use_top_left, or at (25, 40) in a 100 by 100
    // container without it. A child larger than the container gets a negative position and
    // overflows both sides.
    Vector2 pos = _use_top_left ? -glm::floor(s * 0.5f) : glm::floor((get_size() - s) * 0.5f);
    _place_child(c, Rect2(pos, s));
  }
}

// --- GridContainer ------------------------------------------------------------------------------

void GridContainer::set_columns(int columns) {
  // At least one column.
  _columns = std::max(columns, 1);
  update_minimum_size();
  queue_sort();
}

void GridContainer::_measure(std::vector<float>& widths, std::vector<float>& heights) const {
  std::vector<Control*> children = get_layout_children();
  // Columns that no child reaches are dropped, so they add no separation. Rows round up: 7
  // children in 3 columns make (7 + 2) / 3 = 3 rows. Without children both lists are empty and the
  // loop with its modulo never runs.
  int cols = std::min<int>(_columns, int(children.size()));
  int rows = cols > 0 ? (int(children.size()) + cols - 1) / cols : 0;
  widths.assign(size_t(cols), 0.0f);
  heights.assign(size_t(rows), 0.0f);
  for (size_t i = 0; i < children.size(); ++i) {
    Vector2 m = children[i]->get_combined_minimum_size();
    size_t col = i % size_t(cols), row = i / size_t(cols);
    widths[col] = std::max(widths[col], m.x);
    heights[row] = std::max(heights[row], m.y);
  }
}

Vector2 GridContainer::_get_minimum_size() const {
  std::vector<float> w, h;
  _measure(w, h);
  Vector2 m(0.0f);
  for (float v : w) m.x += v;
  for (float v : h) m.y += v;
  if (w.size() > 1) m.x += float(get_theme_constant("h_separation")) * float(w.size() - 1);
  if (h.size() > 1) m.y += float(get_theme_constant("v_separation")) * float(h.size() - 1);
  return m;
}

void GridContainer::_sort() {
  std::vector<Control*> children = get_layout_children();
  if (children.empty()) return;
  std::vector<float> w, h;
  _measure(w, h);
  size_t cols = w.size();
  std::vector<bool> expand_col(cols, false), expand_row(h.size(), false);
  for (size_t i = 0; i < children.size(); ++i) {
    // One expanding child makes its whole column or row expand.
    if (children[i]->get_h_size_flags() & SIZE_EXPAND) expand_col[i % cols] = true;
    if (children[i]->get_v_size_flags() & SIZE_EXPAND) expand_row[i / cols] = true;
  }
  float hs = float(get_theme_constant("h_separation")), vs = float(get_theme_constant("v_separation"));
  // Splits the spare room equally, ignoring stretch ratios. Sizes 50 and 70 with separation 4 in
  // 300 leave 176, so two expanding columns become 138 and 158.
  auto distribute = [](std::vector<float>& sizes, const std::vector<bool>& expand, float available, float sep) {
    float used = sep * float(sizes.empty() ? 0 : sizes.size() - 1);
    int n = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
      used += sizes[i];
      if (expand[i]) ++n;
    }
    float extra = available - used;
    if (n == 0 || extra <= 0.0f) return;
    for (size_t i = 0; i < sizes.size(); ++i)
      if (expand[i]) sizes[i] += extra / float(n);
  };
  distribute(w, expand_col, get_size().x, hs);
  distribute(h, expand_row, get_size().y, vs);
  std::vector<float> xs(cols, 0.0f), ys(h.size(), 0.0f);
  for (size_t i = 1; i < cols; ++i) xs[i] = xs[i - 1] + w[i - 1] + hs;
  for (size_t i = 1; i < h.size(); ++i) ys[i] = ys[i - 1] + h[i - 1] + vs;
  for (size_t i = 0; i < children.size(); ++i) {
    size_t col = i % cols, row = i / cols;
    // Edges are rounded separately, as in BoxContainer, to keep neighbouring cells in step.
    Rect2 cell(std::round(xs[col]), std::round(ys[row]), std::round(xs[col] + w[col]) - std::round(xs[col]),
               std::round(ys[row] + h[row]) - std::round(ys[row]));
    fit_child_in_rect(children[i], cell);
  }
}

// --- PanelContainer -----------------------------------------------------------------------------

Vector2 PanelContainer::_get_minimum_size() const {
  Vector2 m(0.0f);
  for (Control* c : get_layout_children()) m = glm::max(m, c->get_combined_minimum_size());
  if (auto style = get_theme_stylebox("panel")) m += style->get_minimum_size();
  return m;
}

void PanelContainer::_sort() {
  Rect2 inner(Vector2(0.0f), get_size());
  if (auto style = get_theme_stylebox("panel")) {
    inner.position = Vector2(style->get_margin(SIDE_LEFT), style->get_margin(SIDE_TOP));
    // The style's minimum size is subtracted here and added in _get_minimum_size; the two must
    // agree for the children to get the room they asked for.
    inner.size = glm::max(get_size() - style->get_minimum_size(), Vector2(0.0f));
  }
  for (Control* c : get_layout_children()) fit_child_in_rect(c, inner);
}

void PanelContainer::_draw(Canvas& canvas) { canvas.draw_style_box(get_theme_stylebox("panel"), Rect2(Vector2(0.0f), get_size())); }

// --- ScrollContainer ----------------------------------------------------------------------------

ScrollContainer::ScrollContainer() {
  // Replaces the PASS filter set by the Container constructor.
  set_mouse_filter(MouseFilter::STOP);
  set_clip_contents(true);
}

float ScrollContainer::_content_height() const {
  float h = 0.0f;
  // Children share one rectangle instead of stacking, so the tallest sets the height.
  for (Control* c : get_layout_children()) h = std::max(h, c->get_combined_minimum_size().y);
  return h;
}

float ScrollContainer::get_v_scroll_max() const { return std::max(0.0f, _content_height() - get_size().y); }

void ScrollContainer::set_v_scroll(float value) {
  // With 500 of content in a height of 200 the maximum is 300, so 350 becomes 300. When nothing
  // overflows, any value becomes 0.
  float v = clamp(value, 0.0f, get_v_scroll_max());
  if (v == _v_scroll) return;
  _v_scroll = v;
  queue_sort();
}

bool ScrollContainer::scroll_by_wheel(int steps) {
  // True is returned even at either end of the range, so the wheel stays with this control as long
  // as its content overflows.
  if (!can_scroll_vertically()) return false;
  set_v_scroll(_v_scroll + float(steps) * wheel_step);
  return true;
}

Vector2 ScrollContainer::_get_minimum_size() const {
  Vector2 m(0.0f);
  for (Control* c : get_layout_children()) m = glm::max(m, c->get_combined_minimum_size());
  // A scrolling axis asks for nothing, which lets the container be smaller than its content; a
  // disabled axis still demands the children's full minimum.
  if (vertical_scroll_mode != ScrollMode::DISABLED) m.y = 0.0f;
  if (horizontal_scroll_mode != ScrollMode::DISABLED) m.x = 0.0f;
  return m;
}

void ScrollContainer::_sort() {
  // Content or size may have shrunk since the last scroll. The field is written directly because
  // set_v_scroll would request another pass from inside this one.
  _v_scroll = clamp(_v_scroll, 0.0f, get_v_scroll_max());
  for (Control* c : get_layout_children()) {
    Vector2 m = c->get_combined_minimum_size();
    Vector2 size(horizontal_scroll_mode == ScrollMode::DISABLED ? get_size().x : std::max(m.x, get_size().x),
                 std::max(m.y, get_size().y));
    fit_child_in_rect(c, Rect2(Vector2(0.0f, -_v_scroll), size));
  }
}

void ScrollContainer::_gui_input(InputEvent& event) {
  if (auto* b = dynamic_cast<InputEventMouseButton*>(&event)) {
    if (b->button_index == MouseButton::LEFT) _dragging = b->pressed && can_scroll_vertically();
  } else if (auto* m = dynamic_cast<InputEventMouseMotion*>(&event)) {
    if (_dragging) {
      // Subtracting makes the content follow the pointer: moving up by 10 gives relative.y of -10
      // and scrolls 10 further down.
      set_v_scroll(_v_scroll - m->relative.y);
      accept_event();
    }
  } else if (auto* t = dynamic_cast<InputEventScreenTouch*>(&event)) {
    _dragging = t->pressed && can_scroll_vertically();
  } else if (auto* d = dynamic_cast<InputEventScreenDrag*>(&event)) {
    if (_dragging) {
      set_v_scroll(_v_scroll - d->relative.y);
      accept_event();
    }
  }
}

}  // namespace qv
