#pragma once

#include <memory>

#include "engine/core/node_path.h"
#include "game/ui/feedback_button.h"

namespace qv {

class TextureRect;

/// A textured button of the level HUD: a panel texture and an icon texture that can be swapped
/// at run time.
class HudIconButton : public FeedbackButton {
  QV_CLASS(HudIconButton, FeedbackButton)

 public:
  // --- Settings ---------------------------------------------------------------------------------
  std::shared_ptr<Texture2D> panel_texture;
  std::shared_ptr<Texture2D> icon_texture;
  NodePath panel_texture_path{"PanelTexture"};
  NodePath icon_texture_path{"IconTexture"};
  NodePath focus_frame_path{"FocusFrame"};
  NodePath disabled_overlay_path{"DisabledOverlay"};

  HudIconButton();

  /// Stores both textures and shows them at once (either may be null, which clears it).
  void set_hud_textures(std::shared_ptr<Texture2D> new_panel_texture, std::shared_ptr<Texture2D> new_icon_texture);
  /// Disabled state, cursor, focus frame and overlay.
  void set_hud_disabled(bool value);

 protected:
  void _ready() override;
  void _lookup_nodes() override;
  void _refresh_visuals() override;
  const char* _component_name() const override { return "HudIconButton"; }

 private:
  void _show_textures();

  WeakRef<TextureRect> _panel;
  WeakRef<TextureRect> _icon;
  WeakRef<CanvasItem> _focus_frame;
  WeakRef<CanvasItem> _disabled_overlay;
  bool _looked_up = false;
};

}  // namespace qv
