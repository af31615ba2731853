#pragma once
/// The base of every UI control: a rectangle placed by anchors and offsets inside its parent,
/// with a minimum size, pivot, scale, rotation, pointer filter, focus and theme overrides.

#include <map>
#include <memory>
#include <string>

#include "engine/core/signal.h"
#include "engine/ui/canvas_item.h"
#include "engine/ui/font.h"
#include "engine/ui/style_box.h"

namespace qv {

class InputEvent;
class UiServer;

/// A UI rectangle placed by anchors and offsets, with input and focus.
class Control : public CanvasItem {
  QV_CLASS(Control, CanvasItem)

 public:
  enum class MouseFilter { STOP, PASS, IGNORE };
  enum class FocusMode { NONE, CLICK, ALL };
  enum class CursorShape {
    ARROW, IBEAM, POINTING_HAND, CROSS, WAIT, BUSY, DRAG, CAN_DROP, FORBIDDEN, VSIZE, HSIZE, BDIAGSIZE,
    FDIAGSIZE, MOVE, VSPLIT, HSPLIT, HELP
  };
  /// Which way the control grows when its minimum size exceeds the rectangle its offsets give.
  enum class GrowDirection { BEGIN, END, BOTH };
  enum LayoutPreset {
    PRESET_TOP_LEFT, PRESET_TOP_RIGHT, PRESET_BOTTOM_LEFT, PRESET_BOTTOM_RIGHT, PRESET_CENTER_LEFT,
    PRESET_CENTER_TOP, PRESET_CENTER_RIGHT, PRESET_CENTER_BOTTOM, PRESET_CENTER, PRESET_LEFT_WIDE,
    PRESET_TOP_WIDE, PRESET_RIGHT_WIDE, PRESET_BOTTOM_WIDE, PRESET_VCENTER_WIDE, PRESET_HCENTER_WIDE,
    PRESET_FULL_RECT
  };
  /// How containers size a child along one axis (bit flags).
  enum SizeFlags {
    SIZE_SHRINK_BEGIN = 0, SIZE_FILL = 1, SIZE_EXPAND = 2, SIZE_EXPAND_FILL = 3, SIZE_SHRINK_CENTER = 4,
    SIZE_SHRINK_END = 8
  };
  enum {
    NOTIFICATION_RESIZED = 40,
    NOTIFICATION_MOUSE_ENTER = 41,
    NOTIFICATION_MOUSE_EXIT = 42,
    NOTIFICATION_FOCUS_ENTER = 43,
    NOTIFICATION_FOCUS_EXIT = 44,
    NOTIFICATION_THEME_CHANGED = 45,
  };

  // --- Settings -------------------------------------------------------------------------------
  std::string tooltip_text;
  CursorShape mouse_default_cursor_shape = CursorShape::ARROW;

  // --- Events ---------------------------------------------------------------------------------
  /// After the size changed (also sent as NOTIFICATION_RESIZED first).
  Signal<> resized;
  /// Every pointer or key event routed to this control, in its local coordinates, before _gui_input.
  Signal<InputEvent&> gui_input;
  Signal<> mouse_entered;
  Signal<> mouse_exited;
  Signal<> focus_entered;
  Signal<> focus_exited;
  Signal<> minimum_size_changed;

  Control();
  ~Control() override;

  // --- Placement ------------------------------------------------------------------------------
  float get_anchor(Side side) const { return _anchors[side]; }
  /// Sets one anchor; unless `keep_offset`, the offset changes so the control stays in place.
  void set_anchor(Side side, float value, bool keep_offset = false);
  float get_offset(Side side) const { return _offsets[side]; }
  void set_offset(Side side, float value);
  /// Sets the anchors of a preset; unless `keep_offsets`, offsets change so the rectangle stays.
  void set_anchors_preset(LayoutPreset preset, bool keep_offsets = false);
  /// Sets offsets so the control, at its current size (stretched along wide axes), sits at
  /// the preset's place with `margin` pixels from the edges.
  void set_offsets_preset(LayoutPreset preset, int margin = 0);
  /// Both at once: the usual way to place a control ("full rect", "centre", a corner).
  void set_anchors_and_offsets_preset(LayoutPreset preset, int margin = 0);

  /// Top-left corner in the parent's coordinates (before pivot, scale and rotation).
  Vector2 get_position() const { return _position; }
  void set_position(Vector2 position);
  Vector2 get_size() const { return _size; }
  /// Resizes (never below the combined minimum size), keeping the top-left corner.
  void set_size(Vector2 size);
  /// The top-left corner in viewport pixels.
  Vector2 get_global_position() const;
  void set_global_position(Vector2 position);
  /// Position and size in the parent's coordinates.
  Rect2 get_rect() const { return {_position, _size}; }
  /// The rectangle in viewport pixels: global position and size times the global scale.
  /// Always current: placement changes update it at once.
  Rect2 get_global_rect() const;
  /// The parent's rectangle this control's anchors refer to (the viewport's for top-level ones).
  Rect2 get_parent_anchor_rect() const;

  Vector2 get_custom_minimum_size() const { return _custom_minimum_size; }
  void set_custom_minimum_size(Vector2 size);
  /// The control's own minimum size (content, style margins).
  Vector2 get_minimum_size() const { return _get_minimum_size(); }
  /// The larger of the custom and own minimum sizes, per axis.
  Vector2 get_combined_minimum_size() const;
  /// Re-reads the minimum size; the rectangle and the parent container follow when it changed.
  void update_minimum_size();

  Vector2 get_pivot_offset() const { return _pivot_offset; }
  void set_pivot_offset(Vector2 pivot);
  Vector2 get_scale() const { return _scale; }
  void set_scale(Vector2 scale);
  /// Radians, clockwise on screen.
  float get_rotation() const { return _rotation; }
  void set_rotation(float radians);
  float get_rotation_degrees() const { return rad_to_deg(_rotation); }
  void set_rotation_degrees(float degrees) { set_rotation(deg_to_rad(degrees)); }
  Transform2D get_transform() const override;

  /// Children and their input are clipped to this rectangle.
  bool is_clipping_contents() const { return _clip_contents; }
  void set_clip_contents(bool clip) { _clip_contents = clip; }

  // Single-side forms for scene files and tweens (anchors keep their offsets here).
  void set_anchor_left(float v) { set_anchor(SIDE_LEFT, v, true); }
  void set_anchor_top(float v) { set_anchor(SIDE_TOP, v, true); }
  void set_anchor_right(float v) { set_anchor(SIDE_RIGHT, v, true); }
  void set_anchor_bottom(float v) { set_anchor(SIDE_BOTTOM, v, true); }
  float get_anchor_left() const { return _anchors[SIDE_LEFT]; }
  float get_anchor_top() const { return _anchors[SIDE_TOP]; }
  float get_anchor_right() const { return _anchors[SIDE_RIGHT]; }
  float get_anchor_bottom() const { return _anchors[SIDE_BOTTOM]; }
  void set_offset_left(float v) { set_offset(SIDE_LEFT, v); }
  void set_offset_top(float v) { set_offset(SIDE_TOP, v); }
  void set_offset_right(float v) { set_offset(SIDE_RIGHT, v); }
  void set_offset_bottom(float v) { set_offset(SIDE_BOTTOM, v); }
  float get_offset_left() const { return _offsets[SIDE_LEFT]; }
  float get_offset_top() const { return _offsets[SIDE_TOP]; }
  float get_offset_right() const { return _offsets[SIDE_RIGHT]; }
  float get_offset_bottom() const { return _offsets[SIDE_BOTTOM]; }
  /// Scene files: a preset applied with set_anchors_and_offsets_preset.
  void set_layout_preset(LayoutPreset preset) { _preset = preset; set_anchors_and_offsets_preset(preset); }
  LayoutPreset get_layout_preset() const { return _preset; }
  /// Scene files: font size and constant overrides by name.
  void set_theme_override_font_sizes(Dictionary sizes);
  Dictionary get_theme_override_font_sizes() const;
  void set_theme_override_constants(Dictionary constants);
  Dictionary get_theme_override_constants() const;
  /// Scene files: colour overrides by name, as colours or [r, g, b(, a)] lists.
  void set_theme_override_colors(Dictionary colors);
  Dictionary get_theme_override_colors() const;
  /// Scene files: style overrides by name (style box resources).
  void set_theme_override_styles(Dictionary styles);
  Dictionary get_theme_override_styles() const;

  /// How a parent container sizes this control (SizeFlags bits); a change re-sorts the parent.
  int get_h_size_flags() const { return _h_size_flags; }
  void set_h_size_flags(int flags);
  int get_v_size_flags() const { return _v_size_flags; }
  void set_v_size_flags(int flags);
  float get_stretch_ratio() const { return _stretch_ratio; }
  void set_stretch_ratio(float ratio);
  GrowDirection get_h_grow_direction() const { return _grow[0]; }
  void set_h_grow_direction(GrowDirection d);
  GrowDirection get_v_grow_direction() const { return _grow[1]; }
  void set_v_grow_direction(GrowDirection d);

  // --- Input and focus ------------------------------------------------------------------------
  MouseFilter get_mouse_filter() const { return _mouse_filter; }
  void set_mouse_filter(MouseFilter filter) { _mouse_filter = filter; }
  FocusMode get_focus_mode() const { return _focus_mode; }
  void set_focus_mode(FocusMode mode);
  /// Takes keyboard focus (when the focus mode allows it and the control is in a tree).
  void grab_focus();
  void release_focus();
  bool has_focus() const;
  /// Whether the pointer is over this control (the top-most control under it).
  bool is_hovered() const;
  /// Marks the event being routed as handled: it goes no further.
  void accept_event();
  /// Whether a point in local coordinates is inside the control.
  virtual bool has_point(Vector2 local_point) const;
  /// Called when a pointer press this control took is taken over (a scroll drag began):
  /// forget it without acting.
  virtual void _pointer_cancelled() {}

  // --- Theme overrides ------------------------------------------------------------------------
  void add_theme_font_override(const std::string& name, std::shared_ptr<Font> font);
  void add_theme_font_size_override(const std::string& name, int size);
  void add_theme_constant_override(const std::string& name, int value);
  void add_theme_color_override(const std::string& name, Color color);
  void add_theme_stylebox_override(const std::string& name, std::shared_ptr<StyleBox> style);
  void remove_theme_font_size_override(const std::string& name);
  void remove_theme_constant_override(const std::string& name);
  void remove_theme_color_override(const std::string& name);
  void remove_theme_stylebox_override(const std::string& name);
  bool has_theme_color_override(const std::string& name) const { return _colors.count(name) != 0; }
  bool has_theme_stylebox_override(const std::string& name) const { return _styles.count(name) != 0; }

  /// The override if set, else the built-in default for this class.
  std::shared_ptr<Font> get_theme_font(const std::string& name = "font") const;
  int get_theme_font_size(const std::string& name = "font_size") const;
  int get_theme_constant(const std::string& name) const;
  Color get_theme_color(const std::string& name) const;
  std::shared_ptr<StyleBox> get_theme_stylebox(const std::string& name) const;

 protected:
  virtual Vector2 _get_minimum_size() const { return Vector2(0.0f); }
  /// Pointer and key events routed to this control, in local coordinates.
  virtual void _gui_input(InputEvent& /*event*/) {}
  /// After the size changed, before `resized`.
  virtual void _size_changed() {}
  /// After a theme override changed.
  virtual void _theme_changed() {}
  /// A child control's minimum size or visibility changed.
  virtual void _child_layout_changed(Control* /*child*/) {}
  void _visibility_changed() override;
  /// Sets the rectangle in the parent's coordinates (containers place children with it).
  void _set_layout_rect(const Rect2& rect);
  /// Containers place their children themselves; others let children follow their anchors.
  virtual bool _places_children() const { return false; }
  /// Whether the parent is a container that places this control.
  bool _placed_by_parent() const;

 private:
  friend class UiServer;
  friend class Container;

  void _update_from_anchors();
  void _apply_rect(Vector2 position, Vector2 size);
  void _notify_parent_layout();
  void _on_tree_entered();
  void _on_tree_exiting();
  void _on_locale_changed();
  void _notify_theme_changed();
  void _deliver_input(InputEvent& event);
  UiServer* _server() const;

  float _anchors[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float _offsets[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  Vector2 _position{0.0f};
  Vector2 _size{0.0f};
  Vector2 _custom_minimum_size{0.0f};
  Vector2 _last_minimum_size{0.0f};
  Vector2 _pivot_offset{0.0f};
  Vector2 _scale{1.0f};
  float _rotation = 0.0f;
  bool _clip_contents = false;
  MouseFilter _mouse_filter = MouseFilter::STOP;
  FocusMode _focus_mode = FocusMode::NONE;
  int _h_size_flags = SIZE_FILL;
  int _v_size_flags = SIZE_FILL;
  float _stretch_ratio = 1.0f;
  GrowDirection _grow[2] = {GrowDirection::END, GrowDirection::END};
  LayoutPreset _preset = PRESET_TOP_LEFT;

  std::map<std::string, std::shared_ptr<Font>> _fonts;
  std::map<std::string, int> _font_sizes;
  std::map<std::string, int> _constants;
  std::map<std::string, Color> _colors;
  std::map<std::string, std::shared_ptr<StyleBox>> _styles;
  uint64_t _locale_connection = 0;
};

/// The built-in look of every control class, used when a control has no override.
namespace theme_defaults {
bool find_color(const char* class_name, const std::string& name, Color& out);
bool find_constant(const char* class_name, const std::string& name, int& out);
bool find_font_size(const char* class_name, const std::string& name, int& out);
std::shared_ptr<StyleBox> find_stylebox(const char* class_name, const std::string& name);
}  // namespace theme_defaults

}  // namespace qv
