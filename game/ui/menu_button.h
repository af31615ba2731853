#pragma once

#include <memory>
#include <string>

#include "engine/core/node_path.h"
#include "game/ui/feedback_button.h"

namespace qv {

class Label;
class TextureRect;

/// A button of the menu screens: an icon on a backdrop and a text label, with an icon-only
/// layout when configured without text.
class MenuButton : public FeedbackButton {
  QV_CLASS(MenuButton, FeedbackButton)

 public:
  // --- Settings ---------------------------------------------------------------------------------
  NodePath panel_path{"Panel"};
  NodePath icon_backdrop_path{"Content/IconBackdrop"};
  NodePath icon_path{"Content/IconBackdrop/IconTexture"};
  NodePath label_path{"Content/Label"};
  NodePath focus_frame_path{"FocusFrame"};
  NodePath disabled_overlay_path{"DisabledOverlay"};
  Rect2 icon_only_backdrop_rect{Vector2(20.0f, 8.0f), Vector2(240.0f, 58.0f)};
  bool hide_panel_in_icon_only = false;

  /// Sets the label and icon; a blank label gives the icon-only layout. Works before ready.
  void configure(const std::string& label_text, std::shared_ptr<Texture2D> icon_texture, bool is_disabled = false);
  /// Disabled state, cursor, focus frame and overlay.
  void set_menu_disabled(bool value);
  bool is_icon_only() const { return _icon_only; }
  /// configure() with a new label text, keeping the icon and the disabled state.
  void set_label_text(const std::string& label_text);

 protected:
  void _lookup_nodes() override;
  void _refresh_visuals() override;
  const char* _component_name() const override { return "MenuButton"; }

 private:
  struct Placement {
    float anchors[4] = {0, 0, 0, 0};
    float offsets[4] = {0, 0, 0, 0};
  };
  static Placement _capture(const Control& control);
  static void _apply(Control& control, const Placement& placement);
  void _capture_normal_layout();
  void _apply_icon_only_layout();
  void _apply_normal_layout();

  WeakRef<Control> _panel;
  WeakRef<Control> _icon_backdrop;
  WeakRef<TextureRect> _icon;
  WeakRef<Label> _label;
  WeakRef<CanvasItem> _focus_frame;
  WeakRef<CanvasItem> _disabled_overlay;
  bool _looked_up = false;

  bool _layout_captured = false;
  Placement _normal_backdrop;
  Placement _normal_icon;
  bool _normal_panel_visible = true;
  bool _normal_label_visible = true;
  bool _icon_only = false;
};

}  // namespace qv
