/*
 * Shows a HUD button's panel, icon, focus frame and disabled overlay on child nodes, on top of the
 * press feedback of FeedbackButton. Textures live in the public fields and are copied to the nodes
 * by _show_textures(), so they can be set before or after ready.
 */
#include "game/ui/hud_icon_button.h"

#include "engine/core/class_registry.h"
#include "engine/ui/panels.h"

namespace qv {

QV_REGISTER_CLASS(HudIconButton) {
  c.property("panel_texture", &HudIconButton::panel_texture)
      .property("icon_texture", &HudIconButton::icon_texture)
      .property("panel_texture_path", &HudIconButton::panel_texture_path)
      .property("icon_texture_path", &HudIconButton::icon_texture_path)
      .property("focus_frame_path", &HudIconButton::focus_frame_path)
      .property("disabled_overlay_path", &HudIconButton::disabled_overlay_path);
}

// Shrinks a little deeper than the base default of 0.96.
HudIconButton::HudIconButton() { pressed_scale = 0.94f; }

void HudIconButton::_ready() {
  set_text("");
  FeedbackButton::_ready();
}

void HudIconButton::_lookup_nodes() {
  _looked_up = true;
  _panel = get_node_as<TextureRect>(panel_texture_path);
  _icon = get_node_as<TextureRect>(icon_texture_path);
  _focus_frame = get_node_as<CanvasItem>(focus_frame_path);
  _disabled_overlay = get_node_as<CanvasItem>(disabled_overlay_path);
  _show_textures();
}

void HudIconButton::set_hud_textures(std::shared_ptr<Texture2D> new_panel_texture,
                                     std::shared_ptr<Texture2D> new_icon_texture) {
  panel_texture = std::move(new_panel_texture);
  icon_texture = std::move(new_icon_texture);
  // Before ready the nodes are not known yet; _lookup_nodes() ends by showing the textures, so
  // both branches display the new pair.
  if (!_looked_up) _lookup_nodes();
  else _show_textures();
}

void HudIconButton::_show_textures() {
  if (TextureRect* panel = _panel.get()) panel->set_texture(panel_texture);
  if (TextureRect* icon = _icon.get()) icon->set_texture(icon_texture);
}

void HudIconButton::set_hud_disabled(bool value) {
  set_disabled(value);
  mouse_default_cursor_shape = value ? CursorShape::ARROW : CursorShape::POINTING_HAND;
  // Refreshing after set_disabled() matters: a disabled button loses its focus frame and gains the
  // overlay.
  _refresh_visuals();
}

void HudIconButton::_refresh_visuals() {
  if (CanvasItem* frame = _focus_frame.get()) frame->set_visible(_wants_focus_frame());
  if (CanvasItem* overlay = _disabled_overlay.get()) overlay->set_visible(is_disabled());
}

}  // namespace qv
