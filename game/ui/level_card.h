#pragma once

#include <string>

#include "engine/core/node_path.h"
#include "game/ui/feedback_button.h"
#include "game/ui/level_card_config.h"

namespace qv {

class Label;
class TextureRect;

/// One card of the level-select grid: a level's display id and objective picture (or a short
/// text in its place), a lock overlay while the level is closed; an open card reports its scene.
class LevelCard : public FeedbackButton {
  QV_CLASS(LevelCard, FeedbackButton)

 public:
  // --- Settings ---------------------------------------------------------------------------------
  NodePath level_id_label_path{"Content/LevelIdLabel"};
  NodePath objective_texture_path{"Content/ObjectiveFrame/ObjectiveTexture"};
  NodePath objective_fallback_label_path{"Content/ObjectiveFrame/ObjectiveFallbackLabel"};
  NodePath locked_overlay_path{"LockedOverlay"};
  NodePath focus_frame_path{"FocusFrame"};

  // --- Public state -----------------------------------------------------------------------------
  std::string level_id;
  std::string scene_path;
  bool is_available = false;

  // --- Events -----------------------------------------------------------------------------------
  /// The player chose this card: scene path, level id.
  Signal<std::string, std::string> level_selected;

  /// Applies the record, replacing what an earlier one set. Works before ready.
  void configure(const LevelCardConfig& config);
  /// Emits level_selected when open and with a scene path.
  bool try_select();

 protected:
  void _ready() override;
  void _lookup_nodes() override;
  void _refresh_visuals() override;
  bool _feedback_enabled() const override { return is_available; }
  const char* _component_name() const override { return "LevelCard"; }

 private:
  void _on_pressed();

  WeakRef<Label> _id_label;
  WeakRef<TextureRect> _objective;
  WeakRef<Label> _fallback;
  WeakRef<CanvasItem> _locked_overlay;
  WeakRef<CanvasItem> _focus_frame;
  bool _looked_up = false;
  bool _configured = false;
};

}  // namespace qv
