/*
 * Switches a menu button between the layout authored in its scene and an icon-only one, depending
 * on whether the label text is blank. The first complete lookup records the authored anchors,
 * offsets and visibility, and the normal layout is restored from that record, so the lookup has to
 * come before any layout change. configure keeps this order itself, then sets text and icon,
 * applies a layout and ends in set_menu_disabled, which refreshes the focus frame and the overlay.
 */
#include "game/ui/menu_button.h"

#include "engine/core/class_registry.h"
#include "engine/ui/label.h"
#include "engine/ui/panels.h"
#include "game/ui/ui_text.h"

namespace qv {

QV_REGISTER_CLASS(MenuButton) {
  c.property("panel_path", &MenuButton::panel_path)
      .property("icon_backdrop_path", &MenuButton::icon_backdrop_path)
      .property("icon_path", &MenuButton::icon_path)
      .property("label_path", &MenuButton::label_path)
      .property("focus_frame_path", &MenuButton::focus_frame_path)
      .property("disabled_overlay_path", &MenuButton::disabled_overlay_path)
      .property("icon_only_backdrop_rect", &MenuButton::icon_only_backdrop_rect)
      .property("hide_panel_in_icon_only", &MenuButton::hide_panel_in_icon_only);
}

void MenuButton::_lookup_nodes() {
  _looked_up = true;
  _panel = get_node_as<Control>(panel_path);
  _icon_backdrop = get_node_as<Control>(icon_backdrop_path);
  _icon = get_node_as<TextureRect>(icon_path);
  _label = get_node_as<Label>(label_path);
  _focus_frame = get_node_as<CanvasItem>(focus_frame_path);
  _disabled_overlay = get_node_as<CanvasItem>(disabled_overlay_path);
  _capture_normal_layout();
}

MenuButton::Placement MenuButton::_capture(const Control& control) {
  Placement p;
  for (int side = 0; side < 4; ++side) {
    p.anchors[side] = control.get_anchor(Side(side));
    p.offsets[side] = control.get_offset(Side(side));
  }
  return p;
}

void MenuButton::_apply(Control& control, const Placement& p) {
  // Offsets are distances from the anchors, so they are written last and end at the stored values
  // whatever moving the anchors did to them.
  for (int side = 0; side < 4; ++side) control.set_anchor(Side(side), p.anchors[side], true);
  for (int side = 0; side < 4; ++side) control.set_offset(Side(side), p.offsets[side]);
}

void MenuButton::_capture_normal_layout() {
  // Captures once: a repeated lookup after the icon-only layout would otherwise record the corner
  // placement as the normal one. The panel may be missing and then counts as visible.
  if (_layout_captured || !_icon_backdrop.get() || !_icon.get() || !_label.get()) return;
  _normal_backdrop = _capture(*_icon_backdrop.get());
  _normal_icon = _capture(*_icon.get());
  _normal_panel_visible = _panel.get() ? _panel->is_visible() : true;
  _normal_label_visible = _label->is_visible();
  _layout_captured = true;
}

void MenuButton::configure(const std::string& label_text, std::shared_ptr<Texture2D> icon_texture, bool is_disabled) {
  if (!_looked_up || !_label.get() || !_icon.get()) _lookup_nodes();
  if (Label* label = _label.get()) label->set_text(label_text);
  if (TextureRect* icon = _icon.get()) icon->set_texture(std::move(icon_texture));
  if (ui_text::trim(label_text).empty()) _apply_icon_only_layout();
  else _apply_normal_layout();
  set_menu_disabled(is_disabled);
}

void MenuButton::_apply_icon_only_layout() {
  _icon_only = true;
  if (Control* panel = _panel.get()) panel->set_visible(_normal_panel_visible && !hide_panel_in_icon_only);
  if (Label* label = _label.get()) label->set_visible(false);
  Control* backdrop = _icon_backdrop.get();
  Control* icon = _icon.get();
  if (!backdrop || !icon) return;
  // With the default rectangle at (20, 8) sized (240, 58) the offsets become 20, 8, 260 and 66,
  // measured from the parent's top-left corner because the anchors stay zero.
  const Rect2& r = icon_only_backdrop_rect;
  Placement corner;
  corner.offsets[SIDE_LEFT] = r.position.x;
  corner.offsets[SIDE_TOP] = r.position.y;
  corner.offsets[SIDE_RIGHT] = r.position.x + r.size.x;
  corner.offsets[SIDE_BOTTOM] = r.position.y + r.size.y;
  _apply(*backdrop, corner);
  Placement fill;
  // Far anchors at 1 with zero offsets stretch the icon over its whole parent.
  fill.anchors[SIDE_RIGHT] = fill.anchors[SIDE_BOTTOM] = 1.0f;
  _apply(*icon, fill);
}

void MenuButton::_apply_normal_layout() {
  _icon_only = false;
  // Visibility defaults to shown when no capture was made; placements need the capture.
  if (Control* panel = _panel.get()) panel->set_visible(_normal_panel_visible);
  if (Label* label = _label.get()) label->set_visible(_normal_label_visible);
  if (!_layout_captured) return;
  if (Control* backdrop = _icon_backdrop.get()) _apply(*backdrop, _normal_backdrop);
  if (Control* icon = _icon.get()) _apply(*icon, _normal_icon);
}

void MenuButton::set_label_text(const std::string& label_text) {
  // The lookup must precede the read of the current texture: without an icon node, configure would
  // be handed a null texture and clear the authored one.
  if (!_looked_up) _lookup_nodes();
  configure(label_text, _icon.get() ? _icon->get_texture() : nullptr, is_disabled());
}

void MenuButton::set_menu_disabled(bool value) {
  set_disabled(value);
  mouse_default_cursor_shape = value ? CursorShape::ARROW : CursorShape::POINTING_HAND;
  // Comes after set_disabled because the overlay follows is_disabled().
  _refresh_visuals();
}

void MenuButton::_refresh_visuals() {
  if (CanvasItem* frame = _focus_frame.get()) frame->set_visible(_wants_focus_frame());
  if (CanvasItem* overlay = _disabled_overlay.get()) overlay->set_visible(is_disabled());
}

}  // namespace qv
