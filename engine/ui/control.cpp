/*
 * Turns anchors and offsets into a control's rectangle, keeps it at least as large as its minimum
 * size, and looks up its theme values. Placement setters write _anchors or _offsets and then run
 * _update_from_anchors, which passes the result to _apply_rect, from where a size change spreads
 * down to the children. Changes of minimum size go up instead, through the parent's
 * _child_layout_changed, and a parent that places its children answers with _set_layout_rect.
 * Theme lookups try the control's own override, then the built-in tables along the class chain,
 * then a fixed fallback. Focus, hover and event acceptance are kept in the tree's UiServer, not
 * here.
 */
#include "engine/ui/control.h"

#include <algorithm>
#include <cmath>

#include "engine/core/class_registry.h"
#include "engine/core/input_event.h"
#include "engine/core/scene_tree.h"
#include "engine/core/translation.h"
#include "engine/ui/ui_server.h"

namespace qv {

QV_REGISTER_CLASS(Control) {
  c.property("anchor_left", &Control::set_anchor_left, &Control::get_anchor_left);
  c.property("anchor_top", &Control::set_anchor_top, &Control::get_anchor_top);
  c.property("anchor_right", &Control::set_anchor_right, &Control::get_anchor_right);
  c.property("anchor_bottom", &Control::set_anchor_bottom, &Control::get_anchor_bottom);
  c.property("offset_left", &Control::set_offset_left, &Control::get_offset_left);
  c.property("offset_top", &Control::set_offset_top, &Control::get_offset_top);
  c.property("offset_right", &Control::set_offset_right, &Control::get_offset_right);
  c.property("offset_bottom", &Control::set_offset_bottom, &Control::get_offset_bottom);
  // The numbers are also the row indices of the table in preset_anchors, so both lists must keep
  // the same order.
  c.enum_property("anchors_preset", &Control::set_layout_preset, &Control::get_layout_preset,
                  {{"TOP_LEFT", 0}, {"TOP_RIGHT", 1}, {"BOTTOM_LEFT", 2}, {"BOTTOM_RIGHT", 3}, {"CENTER_LEFT", 4},
                   {"CENTER_TOP", 5}, {"CENTER_RIGHT", 6}, {"CENTER_BOTTOM", 7}, {"CENTER", 8}, {"LEFT_WIDE", 9},
                   {"TOP_WIDE", 10}, {"RIGHT_WIDE", 11}, {"BOTTOM_WIDE", 12}, {"VCENTER_WIDE", 13},
                   {"HCENTER_WIDE", 14}, {"FULL_RECT", 15}});
  c.property("position", &Control::set_position, &Control::get_position);
  c.property("global_position", &Control::set_global_position, &Control::get_global_position);
  c.property("size", &Control::set_size, &Control::get_size);
  c.property("custom_minimum_size", &Control::set_custom_minimum_size, &Control::get_custom_minimum_size);
  c.property("pivot_offset", &Control::set_pivot_offset, &Control::get_pivot_offset);
  c.property("scale", &Control::set_scale, &Control::get_scale);
  c.property("rotation", &Control::set_rotation, &Control::get_rotation);
  c.property("rotation_degrees", &Control::set_rotation_degrees, &Control::get_rotation_degrees);
  c.property("clip_contents", &Control::set_clip_contents, &Control::is_clipping_contents);
  c.enum_property("mouse_filter", &Control::set_mouse_filter, &Control::get_mouse_filter,
                  {{"STOP", 0}, {"PASS", 1}, {"IGNORE", 2}});
  c.enum_property("focus_mode", &Control::set_focus_mode, &Control::get_focus_mode,
                  {{"NONE", 0}, {"CLICK", 1}, {"ALL", 2}});
  c.property("tooltip_text", &Control::tooltip_text);
  c.enum_property("mouse_default_cursor_shape", &Control::mouse_default_cursor_shape,
                  {{"ARROW", 0}, {"IBEAM", 1}, {"POINTING_HAND", 2}, {"CROSS", 3}, {"WAIT", 4}, {"BUSY", 5},
                   {"DRAG", 6}, {"CAN_DROP", 7}, {"FORBIDDEN", 8}, {"VSIZE", 9}, {"HSIZE", 10}, {"BDIAGSIZE", 11},
                   {"FDIAGSIZE", 12}, {"MOVE", 13}, {"VSPLIT", 14}, {"HSPLIT", 15}, {"HELP", 16}});
  // Size flags are bit masks that can be combined, hence plain integers rather than an enum
  // property.
  c.property("size_flags_horizontal", &Control::set_h_size_flags, &Control::get_h_size_flags);
  c.property("size_flags_vertical", &Control::set_v_size_flags, &Control::get_v_size_flags);
  c.property("size_flags_stretch_ratio", &Control::set_stretch_ratio, &Control::get_stretch_ratio);
  c.enum_property("grow_horizontal", &Control::set_h_grow_direction, &Control::get_h_grow_direction,
                  {{"BEGIN", 0}, {"END", 1}, {"BOTH", 2}});
  c.enum_property("grow_vertical", &Control::set_v_grow_direction, &Control::get_v_grow_direction,
                  {{"BEGIN", 0}, {"END", 1}, {"BOTH", 2}});
  c.property("theme_override_font_sizes", &Control::set_theme_override_font_sizes,
             &Control::get_theme_override_font_sizes);
  c.property("theme_override_constants", &Control::set_theme_override_constants,
             &Control::get_theme_override_constants);
  c.property("theme_override_colors", &Control::set_theme_override_colors, &Control::get_theme_override_colors);
  c.property("theme_override_styles", &Control::set_theme_override_styles, &Control::get_theme_override_styles);
}

Control::Control() {
  tree_entered.connect(this, &Control::_on_tree_entered);
  tree_exiting.connect(this, &Control::_on_tree_exiting);
}

Control::~Control() = default;

// Null outside a tree, so callers check the result or test is_inside_tree first.
UiServer* Control::_server() const {
  SceneTree* tree = get_tree();
  return tree ? &tree->extension<UiServer>() : nullptr;
}

// --- Tree ---------------------------------------------------------------------------------------

void Control::_on_tree_entered() {
  // The connection is kept so that _on_tree_exiting can drop it; without that, a control moved out
  // of the tree would still react to its locale changes.
  _locale_connection = get_tree()->translation().locale_changed.connect(this, [this] { _on_locale_changed(); });
  // Outside a tree texts are not translated: sizes measured then used the untranslated keys.
  _theme_changed();
  // A parent that places its children sets the rectangle itself in answer to the call below, so
  // anchors are applied here only for the others. Either way the theme hook has already run, so
  // sizes are measured with the current texts.
  if (!_placed_by_parent()) _update_from_anchors();
  if (Control* parent = dynamic_cast<Control*>(get_parent())) parent->_child_layout_changed(this);
}

void Control::_on_tree_exiting() {
  get_tree()->translation().locale_changed.disconnect(_locale_connection);
  // Uses the lookup that can return null, so leaving a tree without a UiServer is fine.
  if (UiServer* server = get_tree()->find_extension<UiServer>()) server->_release_focus(this);
}

void Control::_on_locale_changed() {
  // Text controls re-translate through the theme hook; sizes may change with the text.
  _theme_changed();
  // Must follow the theme hook, since the measurement depends on the newly translated text.
  update_minimum_size();
  queue_redraw();
}

// --- Placement ----------------------------------------------------------------------------------

bool Control::_placed_by_parent() const {
  // Only the direct parent counts; a node between the two that is not a control makes this false
  // and leaves the control to its anchors.
  auto* parent = dynamic_cast<Control*>(get_parent());
  return parent && parent->_places_children();
}

// The origin is zero under a parent control because positions are relative to it. With neither
// parent control nor viewport the rectangle is empty, so anchors contribute nothing and offsets
// alone decide the placement.
Rect2 Control::get_parent_anchor_rect() const {
  if (auto* parent = dynamic_cast<Control*>(get_parent())) return {Vector2(0.0f), parent->get_size()};
  if (Viewport* vp = get_viewport()) return vp->get_visible_rect();
  return {};
}

// Each edge is the parent's extent times the anchor plus the offset. In a parent 400 wide, anchors
// of 0.5 with offsets -50 and 50 give 150 to 250.
void Control::_update_from_anchors() {
  Vector2 ps = get_parent_anchor_rect().size;
  Vector2 p0(ps.x * _anchors[SIDE_LEFT] + _offsets[SIDE_LEFT], ps.y * _anchors[SIDE_TOP] + _offsets[SIDE_TOP]);
  Vector2 p1(ps.x * _anchors[SIDE_RIGHT] + _offsets[SIDE_RIGHT], ps.y * _anchors[SIDE_BOTTOM] + _offsets[SIDE_BOTTOM]);
  Vector2 pos = p0, size = p1 - p0;
  Vector2 min = get_combined_minimum_size();
  const GrowDirection* grow = _grow;
  for (int axis = 0; axis < 2; ++axis) {
    if (size[axis] >= min[axis]) continue;
    // Continuing that example, a minimum of 140 is 40 short: BEGIN moves the left edge to 110,
    // BOTH to 130, and END leaves it at 150 and grows to the right. The offsets are not changed,
    // so the control returns to 100 wide once its minimum allows it.
    float missing = min[axis] - size[axis];
    if (grow[axis] == GrowDirection::BEGIN) pos[axis] -= missing;
    else if (grow[axis] == GrowDirection::BOTH) pos[axis] -= missing * 0.5f;
    size[axis] = min[axis];
  }
  _apply_rect(pos, size);
}

void Control::_apply_rect(Vector2 position, Vector2 size) {
  bool size_changed = size != _size;
  // Stored before any callback, because _size_changed and the children's updates read the new
  // size.
  _position = position;
  _size = size;
  // A pure move ends here without a signal; children are placed relative to this control and need
  // no update.
  if (!size_changed) return;
  queue_redraw();
  _size_changed();
  _notification(NOTIFICATION_RESIZED);
  resized.emit();
  // A placing parent has already handled its children in _size_changed; applying their anchors as
  // well would compete with that layout.
  if (_places_children()) return;
  for (Node* child : get_children())
    if (auto* c = dynamic_cast<Control*>(child)) c->_update_from_anchors();
}

// Solves the anchor formula for the offsets, so that _update_from_anchors reproduces the rectangle
// whatever the anchors are. In a parent 400 wide, a right edge at 110 with anchor 1 gets the
// offset -290, and 400 - 290 is 110 again. Taking this route also applies the minimum size.
void Control::_set_layout_rect(const Rect2& rect) {
  Vector2 ps = get_parent_anchor_rect().size;
  _offsets[SIDE_LEFT] = rect.position.x - _anchors[SIDE_LEFT] * ps.x;
  _offsets[SIDE_TOP] = rect.position.y - _anchors[SIDE_TOP] * ps.y;
  _offsets[SIDE_RIGHT] = rect.position.x + rect.size.x - _anchors[SIDE_RIGHT] * ps.x;
  _offsets[SIDE_BOTTOM] = rect.position.y + rect.size.y - _anchors[SIDE_BOTTOM] * ps.y;
  _update_from_anchors();
}

void Control::set_anchor(Side side, float value, bool keep_offset) {
  // Without keep_offset the edge stays where it is and only its future behaviour changes: in a
  // parent 200 wide, a right edge at 150 moved to anchor 1 gets the offset -50.
  if (!keep_offset) {
    Vector2 ps = get_parent_anchor_rect().size;
    float extent = (side == SIDE_LEFT || side == SIDE_RIGHT) ? ps.x : ps.y;
    float edge = side == SIDE_LEFT ? _position.x
                 : side == SIDE_TOP ? _position.y
                 : side == SIDE_RIGHT ? _position.x + _size.x
                                      : _position.y + _size.y;
    _offsets[side] = edge - value * extent;
  }
  _anchors[side] = value;
  _update_from_anchors();
}

void Control::set_offset(Side side, float value) {
  _offsets[side] = value;
  _update_from_anchors();
}

namespace {
struct PresetAnchors {
  float l, t, r, b;
};
PresetAnchors preset_anchors(Control::LayoutPreset p) {
  static const PresetAnchors table[] = {
      {0, 0, 0, 0},     {1, 0, 1, 0},     {0, 1, 0, 1},       {1, 1, 1, 1},     {0, .5f, 0, .5f}, {.5f, 0, .5f, 0},
      {1, .5f, 1, .5f}, {.5f, 1, .5f, 1}, {.5f, .5f, .5f, .5f}, {0, 0, 0, 1},   {0, 0, 1, 0},     {1, 0, 1, 1},
      {0, 1, 1, 1},     {0, .5f, 1, .5f}, {.5f, 0, .5f, 1},   {0, 0, 1, 1}};
  // A value outside the table falls back to the first row, the top-left preset.
  return table[int(p) >= 0 && int(p) < 16 ? int(p) : 0];
}
}  // namespace

void Control::set_anchors_preset(LayoutPreset preset, bool keep_offsets) {
  PresetAnchors a = preset_anchors(preset);
  _preset = preset;
  // Offsets are kept or re-derived per side; the rectangle is updated once at the end.
  Rect2 before = get_rect();
  Vector2 ps = get_parent_anchor_rect().size;
  const float values[4] = {a.l, a.t, a.r, a.b};
  for (int s = 0; s < 4; ++s) {
    // Re-derived offsets hold the current rectangle in place under the new anchors. With
    // keep_offsets the old distances now count from the new anchors, so the control usually moves.
    if (!keep_offsets) {
      float extent = (s == SIDE_LEFT || s == SIDE_RIGHT) ? ps.x : ps.y;
      float edge = s == SIDE_LEFT ? before.position.x
                   : s == SIDE_TOP ? before.position.y
                   : s == SIDE_RIGHT ? before.end().x
                                     : before.end().y;
      _offsets[s] = edge - values[s] * extent;
    }
    _anchors[s] = values[s];
  }
  _update_from_anchors();
}

// Sets offsets only and expects the anchors to match the same preset already, as
// set_anchors_and_offsets_preset arranges.
void Control::set_offsets_preset(LayoutPreset preset, int margin) {
  PresetAnchors a = preset_anchors(preset);
  // The size may lag behind the minimum, and offsets computed from too small a size would misplace
  // end-aligned and centred controls.
  Vector2 size = glm::max(_size, get_combined_minimum_size());
  auto axis = [&](float a0, float a1, float s, float& o0, float& o1) {
    float m = float(margin);
    // With margin 10 and size 100, the four cases give 10 and -10 for a stretched axis, 10 and 110
    // at the start, -110 and -10 at the end, and -50 and 50 in the middle, where the margin plays
    // no part. The exact float comparisons work because the table holds only 0, 0.5 and 1.
    if (a0 != a1) {
      o0 = m;
      o1 = -m;
    } else if (a0 == 0.0f) {
      o0 = m;
      o1 = m + s;
    } else if (a0 == 1.0f) {
      o0 = -m - s;
      o1 = -m;
    } else {
      // Floored to keep whole pixels for odd sizes: 25 gives -12 and 13.
      o0 = -std::floor(s * 0.5f);
      o1 = o0 + s;
    }
  };
  axis(a.l, a.r, size.x, _offsets[SIDE_LEFT], _offsets[SIDE_RIGHT]);
  axis(a.t, a.b, size.y, _offsets[SIDE_TOP], _offsets[SIDE_BOTTOM]);
  _update_from_anchors();
}

void Control::set_anchors_and_offsets_preset(LayoutPreset preset, int margin) {
  // The old offsets can be kept, since the next call overwrites all four.
  set_anchors_preset(preset, true);
  set_offsets_preset(preset, margin);
}

// Moves all four offsets so that the size is preserved. Under a parent that places its children
// this lasts only until the next sort, which rewrites the offsets; the same goes for set_size.
void Control::set_position(Vector2 position) {
  Vector2 ps = get_parent_anchor_rect().size;
  _offsets[SIDE_LEFT] = position.x - _anchors[SIDE_LEFT] * ps.x;
  _offsets[SIDE_TOP] = position.y - _anchors[SIDE_TOP] * ps.y;
  _offsets[SIDE_RIGHT] = position.x + _size.x - _anchors[SIDE_RIGHT] * ps.x;
  _offsets[SIDE_BOTTOM] = position.y + _size.y - _anchors[SIDE_BOTTOM] * ps.y;
  _update_from_anchors();
}

void Control::set_size(Vector2 size) {
  // Raised first, so that the stored offsets describe the size really used and the grow direction
  // does not shift the control.
  size = glm::max(size, get_combined_minimum_size());
  Vector2 ps = get_parent_anchor_rect().size;
  _offsets[SIDE_LEFT] = _position.x - _anchors[SIDE_LEFT] * ps.x;
  _offsets[SIDE_TOP] = _position.y - _anchors[SIDE_TOP] * ps.y;
  _offsets[SIDE_RIGHT] = _position.x + size.x - _anchors[SIDE_RIGHT] * ps.x;
  _offsets[SIDE_BOTTOM] = _position.y + size.y - _anchors[SIDE_BOTTOM] * ps.y;
  _update_from_anchors();
}

Vector2 Control::get_global_position() const { return get_global_transform().origin; }

void Control::set_global_position(Vector2 position) {
  CanvasItem* parent = get_parent_item();
  // Brings the point into the parent's space; without a parent item, global and local are the
  // same.
  Vector2 local = parent ? parent->get_global_transform().affine_inverse().xform(position) : position;
  // The transform's origin includes the pivot's effect; remove it to get the layout position.
  Vector2 pivot_shift = get_transform().origin - _position;
  // With pivot (50, 50), scale 2 and position (0, 0) the transform's origin is (-50, -50). Asking
  // for that global position subtracts the shift and yields (0, 0) again.
  set_position(local - pivot_shift);
}

Rect2 Control::get_global_rect() const {
  Transform2D g = get_global_transform();
  // The absolute value keeps the size positive when a negative scale mirrors the control.
  return {g.origin, _size * glm::abs(g.get_scale())};
}

Transform2D Control::get_transform() const {
  Transform2D rs = Transform2D::rotation_scale(_rotation, _scale);
  // Chosen so that the pivot maps to _position + _pivot_offset under any rotation and scale, which
  // makes it the fixed point of both.
  rs.origin = _position + _pivot_offset - rs.basis_xform(_pivot_offset);
  return rs;
}

void Control::set_custom_minimum_size(Vector2 size) {
  if (size == _custom_minimum_size) return;
  _custom_minimum_size = size;
  update_minimum_size();
}

// The larger value wins on each axis separately. Nothing is cached: a container asks its children
// in turn, so a call near the root can walk the whole subtree.
Vector2 Control::get_combined_minimum_size() const { return glm::max(_custom_minimum_size, _get_minimum_size()); }

void Control::update_minimum_size() {
  Vector2 m = get_combined_minimum_size();
  // An unchanged minimum is not enough to stop; the control must also be large enough already, or
  // it would stay below its minimum.
  if (m == _last_minimum_size && _size.x >= m.x && _size.y >= m.y) return;
  bool changed = m != _last_minimum_size;
  // Recorded before the signal and the parent call, so that a nested update_minimum_size compares
  // against the new value.
  _last_minimum_size = m;
  if (changed) minimum_size_changed.emit();
  // A placing parent is told even when the minimum is unchanged, because only it can give the
  // missing room. Other parents hear of real changes only, and the control resizes itself from its
  // anchors.
  if (_placed_by_parent()) {
    static_cast<Control*>(get_parent())->_child_layout_changed(this);
  } else {
    if (changed)
      if (auto* parent = dynamic_cast<Control*>(get_parent())) parent->_child_layout_changed(this);
    _update_from_anchors();
  }
}

void Control::_notify_parent_layout() {
  if (auto* parent = dynamic_cast<Control*>(get_parent())) parent->_child_layout_changed(this);
}

void Control::set_h_size_flags(int flags) {
  // Flags and stretch ratio mean something only to a parent that places its children, so the
  // parent is notified and the control's own rectangle is left alone.
  _h_size_flags = flags;
  _notify_parent_layout();
}
void Control::set_v_size_flags(int flags) {
  _v_size_flags = flags;
  _notify_parent_layout();
}
void Control::set_stretch_ratio(float ratio) {
  _stretch_ratio = ratio;
  _notify_parent_layout();
}
void Control::set_h_grow_direction(GrowDirection d) {
  _grow[0] = d;
  // When placed by a parent, the new direction waits for the next placement, which runs through
  // _update_from_anchors too.
  if (!_placed_by_parent()) _update_from_anchors();
}
void Control::set_v_grow_direction(GrowDirection d) {
  _grow[1] = d;
  if (!_placed_by_parent()) _update_from_anchors();
}

// Pivot, scale and rotation affect the transform but not the layout: get_transform reads them on
// each call, while anchors and minimum sizes work with the unscaled rectangle.
void Control::set_pivot_offset(Vector2 pivot) { _pivot_offset = pivot; }
void Control::set_scale(Vector2 scale) { _scale = scale; }
void Control::set_rotation(float radians) { _rotation = radians; }

void Control::_visibility_changed() {
  queue_redraw();
  // Hidden children do not count in get_layout_children, so showing or hiding one changes both the
  // parent's minimum size and its arrangement.
  if (auto* parent = dynamic_cast<Control*>(get_parent())) parent->_child_layout_changed(this);
}

// Takes a point in the control's own space, with (0, 0) at its top-left corner.
bool Control::has_point(Vector2 p) const { return Rect2(Vector2(0.0f), _size).has_point(p); }

// --- Input and focus ----------------------------------------------------------------------------

void Control::set_focus_mode(FocusMode mode) {
  _focus_mode = mode;
  // A control that can no longer take focus must not go on holding it.
  if (mode == FocusMode::NONE && has_focus()) release_focus();
}

void Control::grab_focus() {
  // The tree check also guarantees that _server() below is not null.
  if (_focus_mode == FocusMode::NONE || !is_inside_tree()) return;
  _server()->_set_focus(this);
}

void Control::release_focus() {
  if (UiServer* s = _server()) s->_release_focus(this);
}

bool Control::has_focus() const {
  UiServer* s = _server();
  return s && s->get_focus_owner() == this;
}

bool Control::is_hovered() const {
  UiServer* s = _server();
  return s && s->get_hovered_control() == this;
}

void Control::accept_event() {
  if (UiServer* s = _server()) s->_accepted = true;
}

void Control::_deliver_input(InputEvent& event) {
  // A handler of the signal may delete this control; the weak reference notices that, and the
  // virtual call is then skipped.
  WeakRef<Control> self(this);
  gui_input.emit(event);
  if (self.get()) _gui_input(event);
}

// --- Theme --------------------------------------------------------------------------------------

void Control::_notify_theme_changed() {
  // The order matters: subclasses refresh what they derive from the theme before the minimum size
  // is measured, and the redraw comes last.
  _theme_changed();
  _notification(NOTIFICATION_THEME_CHANGED);
  update_minimum_size();
  queue_redraw();
}

void Control::add_theme_font_override(const std::string& name, std::shared_ptr<Font> font) {
  // A null font is stored but has no effect, as get_theme_font then uses the default font.
  _fonts[name] = std::move(font);
  _notify_theme_changed();
}
void Control::add_theme_font_size_override(const std::string& name, int size) {
  _font_sizes[name] = size;
  _notify_theme_changed();
}
void Control::add_theme_constant_override(const std::string& name, int value) {
  _constants[name] = value;
  _notify_theme_changed();
}
void Control::add_theme_color_override(const std::string& name, Color color) {
  _colors[name] = color;
  _notify_theme_changed();
}
void Control::add_theme_stylebox_override(const std::string& name, std::shared_ptr<StyleBox> style) {
  _styles[name] = std::move(style);
  _notify_theme_changed();
}
void Control::remove_theme_font_size_override(const std::string& name) {
  // Erasing a name that has no override does nothing; the lookup then returns to the built-in
  // tables.
  _font_sizes.erase(name);
  _notify_theme_changed();
}
void Control::remove_theme_constant_override(const std::string& name) {
  _constants.erase(name);
  _notify_theme_changed();
}
void Control::remove_theme_color_override(const std::string& name) {
  _colors.erase(name);
  _notify_theme_changed();
}
void Control::remove_theme_stylebox_override(const std::string& name) {
  _styles.erase(name);
  _notify_theme_changed();
}

// Merges into the existing overrides: names missing from the dictionary keep their value, entries
// that are not numbers are skipped, and fractions are cut off, so 18.7 becomes 18. The theme
// notification is sent once, after all entries.
void Control::set_theme_override_font_sizes(Dictionary sizes) {
  for (const auto& [name, v] : sizes)
    if (v.is_number()) _font_sizes[name] = int(v.as_float());
  _notify_theme_changed();
}
Dictionary Control::get_theme_override_font_sizes() const {
  Dictionary d;
  for (const auto& [name, v] : _font_sizes) d[name] = int64_t(v);
  return d;
}
void Control::set_theme_override_constants(Dictionary constants) {
  for (const auto& [name, v] : constants)
    if (v.is_number()) _constants[name] = int(v.as_float());
  _notify_theme_changed();
}
Dictionary Control::get_theme_override_constants() const {
  Dictionary d;
  for (const auto& [name, v] : _constants) d[name] = int64_t(v);
  return d;
}

void Control::set_theme_override_colors(Dictionary colors) {
  for (const auto& [name, v] : colors) {
    if (v.type() == Variant::Type::COLOR) {
      _colors[name] = v.as_color();
    } else if (v.type() == Variant::Type::ARRAY) {
      const Array& a = v.as_array();
      // The length is tested first, so the indexing below stays in range. Three numbers mean an
      // opaque colour: [1, 0.5, 0] gets alpha 1. Entries of another shape are ignored.
      bool numbers = (a.size() == 3 || a.size() == 4) && std::all_of(a.begin(), a.end(), [](const Variant& x) { return x.is_number(); });
      if (numbers)
        _colors[name] = Color(float(a[0].as_float()), float(a[1].as_float()), float(a[2].as_float()),
                              a.size() == 4 ? float(a[3].as_float()) : 1.0f);
    }
  }
  _notify_theme_changed();
}
Dictionary Control::get_theme_override_colors() const {
  Dictionary d;
  for (const auto& [name, v] : _colors) d[name] = v;
  return d;
}
void Control::set_theme_override_styles(Dictionary styles) {
  for (const auto& [name, v] : styles)
    if (auto style = std::dynamic_pointer_cast<StyleBox>(v.as_resource())) _styles[name] = style;
  _notify_theme_changed();
}
Dictionary Control::get_theme_override_styles() const {
  Dictionary d;
  // Stored as a Resource, the form that the setter reads back with as_resource.
  for (const auto& [name, v] : _styles) d[name] = std::static_pointer_cast<Resource>(v);
  return d;
}

std::shared_ptr<Font> Control::get_theme_font(const std::string& name) const {
  auto it = _fonts.find(name);
  if (it != _fonts.end() && it->second) return it->second;
  return Font::get_default();
}

int Control::get_theme_font_size(const std::string& name) const {
  auto it = _font_sizes.find(name);
  if (it != _font_sizes.end()) return it->second;
  // Used only if no class in the chain defines the name; the lookup leaves v untouched when it
  // fails. The constant and colour getters work the same way, with 0 and opaque white.
  int v = 16;
  theme_defaults::find_font_size(get_class(), name, v);
  return v;
}

int Control::get_theme_constant(const std::string& name) const {
  auto it = _constants.find(name);
  if (it != _constants.end()) return it->second;
  int v = 0;
  theme_defaults::find_constant(get_class(), name, v);
  return v;
}

Color Control::get_theme_color(const std::string& name) const {
  auto it = _colors.find(name);
  if (it != _colors.end()) return it->second;
  Color v(1, 1, 1, 1);
  theme_defaults::find_color(get_class(), name, v);
  return v;
}

std::shared_ptr<StyleBox> Control::get_theme_stylebox(const std::string& name) const {
  auto it = _styles.find(name);
  // Unlike with fonts, a null override is returned as it is, so it can switch off a built-in
  // style. Callers must therefore expect null.
  if (it != _styles.end()) return it->second;
  return theme_defaults::find_stylebox(get_class(), name);
}

// --- Built-in look ------------------------------------------------------------------------------

namespace theme_defaults {
namespace {

// Keyed by class name first, then by item name.
struct Tables {
  std::map<std::string, std::map<std::string, Color>> colors;
  std::map<std::string, std::map<std::string, int>> constants;
  std::map<std::string, std::map<std::string, int>> font_sizes;
  std::map<std::string, std::map<std::string, std::shared_ptr<StyleBox>>> styles;
};

// One radius for all four corners, margin_x for left and right, margin_y for top and bottom.
std::shared_ptr<StyleBoxFlat> flat(Color bg, int radius, float margin_x, float margin_y) {
  auto s = std::make_shared<StyleBoxFlat>();
  s->bg_color = bg;
  s->set_corner_radius_all(radius);
  s->content_margin_left = s->content_margin_right = margin_x;
  s->content_margin_top = s->content_margin_bottom = margin_y;
  return s;
}

const Tables& tables() {
  // Built once, on first use, and shared by all controls from then on. The style boxes are shared
  // pointers, so altering one obtained from a lookup changes it for each control that uses it; a
  // single control should get an override instead.
  static const Tables t = [] {
    Tables d;
    const Color text(0.875f, 0.875f, 0.875f, 1.0f);
    d.colors["Label"] = {{"font_color", Color(1, 1, 1, 1)}, {"font_outline_color", Color(0, 0, 0, 1)}};
    d.colors["Button"] = {{"font_color", text},
                          {"font_hover_color", Color(0.95f, 0.95f, 0.95f, 1)},
                          {"font_pressed_color", Color(1, 1, 1, 1)},
                          {"font_focus_color", Color(0.95f, 0.95f, 0.95f, 1)},
                          {"font_disabled_color", Color(0.875f, 0.875f, 0.875f, 0.5f)},
                          {"font_outline_color", Color(0, 0, 0, 1)},
                          {"icon_normal_color", Color(1, 1, 1, 1)},
                          {"icon_disabled_color", Color(1, 1, 1, 0.4f)}};
    d.colors["TooltipLabel"] = {{"font_color", text}};
    d.constants["Label"] = {{"outline_size", 0}, {"line_spacing", 3}};
    d.constants["Button"] = {{"outline_size", 0}, {"h_separation", 4}};
    d.constants["BoxContainer"] = {{"separation", 4}};
    d.constants["GridContainer"] = {{"h_separation", 4}, {"v_separation", 4}};
    d.constants["MarginContainer"] = {{"margin_left", 0}, {"margin_top", 0}, {"margin_right", 0}, {"margin_bottom", 0}};
    // Placed on the base class, so each control class without a nearer entry finds it at the end
    // of its chain.
    d.font_sizes["Control"] = {{"font_size", 16}};
    auto panel = flat(Color(0.1f, 0.1f, 0.1f, 0.6f), 0, 0, 0);
    d.styles["Panel"] = {{"panel", panel}};
    d.styles["PanelContainer"] = {{"panel", panel}};
    auto focus = flat(Color(1, 1, 1, 0.75f), 3, 2, 2);
    // With the centre off only the border is drawn, so the focus style can lie over another style
    // without covering it.
    focus->draw_center = false;
    focus->set_border_width_all(2);
    focus->border_color = Color(1, 1, 1, 0.75f);
    d.styles["Button"] = {{"normal", flat(Color(0.1f, 0.1f, 0.1f, 0.6f), 3, 8, 4)},
                          {"hover", flat(Color(0.225f, 0.225f, 0.225f, 0.6f), 3, 8, 4)},
                          {"pressed", flat(Color(0.0f, 0.0f, 0.0f, 0.6f), 3, 8, 4)},
                          {"disabled", flat(Color(0.1f, 0.1f, 0.1f, 0.3f), 3, 8, 4)},
                          {"focus", focus}};
    d.styles["TooltipPanel"] = {{"panel", flat(Color(0.11f, 0.11f, 0.13f, 0.95f), 3, 8, 4)}};
    return d;
  }();
  return t;
}

// Climbs from the class to its ancestors and stops at the first one that defines the name, so a
// subclass entry hides its parent's. HBoxContainer has no row of its own and finds the separation
// of 4 at BoxContainer. On failure out keeps the caller's value.
template <typename M, typename V>
bool walk(const M& table, const char* class_name, const std::string& name, V& out) {
  std::string cls = class_name ? class_name : "";
  // The guard ends the climb after 32 classes even if the registered parents form a loop.
  for (int guard = 0; !cls.empty() && guard < 32; ++guard) {
    auto it = table.find(cls);
    if (it != table.end()) {
      auto jt = it->second.find(name);
      if (jt != it->second.end()) {
        out = jt->second;
        return true;
      }
    }
    const ClassInfo* info = ClassRegistry::find(cls);
    // A class missing from the registry gives an empty name, which ends the loop like reaching the
    // root.
    cls = info ? info->parent : "";
  }
  return false;
}

}  // namespace

bool find_color(const char* class_name, const std::string& name, Color& out) {
  return walk(tables().colors, class_name, name, out);
}
bool find_constant(const char* class_name, const std::string& name, int& out) {
  return walk(tables().constants, class_name, name, out);
}
bool find_font_size(const char* class_name, const std::string& name, int& out) {
  return walk(tables().font_sizes, class_name, name, out);
}
std::shared_ptr<StyleBox> find_stylebox(const char* class_name, const std::string& name) {
  // Stays null when no class in the chain has the style.
  std::shared_ptr<StyleBox> out;
  walk(tables().styles, class_name, name, out);
  return out;
}

}  // namespace theme_defaults

}  // namespace qv
