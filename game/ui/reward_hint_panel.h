#pragma once
/// A level's hint: the square entry button HintButton in the HUD's top row and the hint card it
/// opens in the middle of the usable screen. In CATALOGUED mode a press asks the level root for
/// the level's hint (hint_replay_requested) and the root answers with show_hint; in DIRECT mode
/// a press shows the text of the panel's own translation key.

#include <string>

#include "engine/core/math.h"
#include "engine/core/node_path.h"
#include "engine/ui/control.h"
#include "game/gameplay/hud_views.h"
#include "game/ui/entry_button_placement.h"

namespace qv {

class BaseButton;
class Button;
class Label;
class Panel;

class RewardHintPanel : public Control,
                        public RewardHintPanelView,
                        public HintAccessModeSource,
                        public HintCardView,
                        public EntryButtonPlacement {
  QV_CLASS(RewardHintPanel, Control)

 public:
  enum HintAccessModeKind { CATALOGUED = 0, DIRECT = 1 };

  static inline const Vector2 HINT_CARD_BASE_SIZE{600.0f, 270.0f};
  static inline const Rect2 HINT_TEXT_BASE_RECT{34.0f, 28.0f, 532.0f, 146.0f};
  static inline const Rect2 HINT_CLOSE_BUTTON_BASE_RECT{254.0f, 188.0f, 92.0f, 64.0f};
  static inline const Rect2 HINT_CLOSE_GLYPH_BASE_RECT{18.0f, 10.0f, 56.0f, 44.0f};
  static constexpr float MOBILE_MODAL_TARGET_SCALE = 2.0f;
  static constexpr float MOBILE_MODAL_MIN_SCALE = 1.0f;
  static constexpr float MOBILE_SAFE_MARGIN_SHORT_SIDE_RATIO = 0.02f;
  static constexpr float MOBILE_SAFE_MARGIN_MIN = 16.0f;
  static constexpr float MOBILE_SAFE_MARGIN_MAX = 32.0f;
  static constexpr const char* MOBILE_PREVIEW_ENV = "QUORVEL_MOBILE_PREVIEW";

  // --- Settings ---------------------------------------------------------------------------------
  std::string level_key;
  HintAccessModeKind hint_access_mode = CATALOGUED;
  std::string direct_hint_translation_key;
  NodePath hint_button_path{"HintButton"};
  NodePath button_glyph_path{"HintButton/ButtonGlyph"};
  NodePath unlocked_overlay_path{"HintButton/UnlockedOverlay"};
  NodePath hint_overlay_path{"HintOverlay"};
  NodePath hint_card_path{"HintOverlay/HintCard"};
  NodePath hint_text_path{"HintOverlay/HintCard/HintText"};
  NodePath hint_close_button_path{"HintOverlay/HintCard/CloseButton"};
  NodePath hint_close_glyph_path{"HintOverlay/HintCard/CloseButton/CloseGlyph"};
  NodePath mobile_controls_path{"../MobileControls"};

  RewardHintPanel();
  ~RewardHintPanel() override;

  // --- Operations -------------------------------------------------------------------------------
  bool validate_authored_contract(const std::string& requested_level_key = "") override;
  void set_level_key(const std::string& value) override { level_key = value; }
  void set_unlocked(bool value) override;
  bool is_direct_hint_mode() const override { return hint_access_mode == DIRECT; }
  void show_hint(const std::string& requested_level_key = "") override;
  void hide_hint();
  void set_entry_button_global_rect(const Rect2& rect) override;
  Rect2 get_entry_button_global_rect() const override;

  // --- Queries for tests ------------------------------------------------------------------------
  bool is_hint_visible() const;
  std::string get_current_hint_text() const;
  float get_hint_card_scale() const { return _card_scale; }
  bool is_hint_card_layout_valid() const { return _card_layout_valid; }
  std::string get_hint_translation_key(const std::string& requested_level_key = "");
  bool is_hint_unlocked() const { return is_direct_hint_mode() || _unlocked; }

 protected:
  void _ready() override;
  void _size_changed() override;

 private:
  void _lookup_nodes();
  void _wire_buttons();
  void _sync_visuals();
  void _play_click();
  void _on_hint_button_pressed();
  void _on_close_pressed();
  /// The trimmed level key to show, or empty (with its messages unless `silent`).
  std::string _resolve_level(const std::string& requested, bool silent);
  /// The trimmed translation of `key`; false with its message when empty or missing.
  bool _lookup_text(const std::string& key, std::string& out);
  void _show_direct_hint();
  void _layout_card();
  bool _touch_layout() const;
  bool _usable_rect(Rect2& out) const;
  bool _scale_styles(float scale);

  WeakRef<BaseButton> _hint_button;
  WeakRef<Control> _button_glyph;
  WeakRef<Control> _unlocked_overlay;
  WeakRef<Control> _hint_overlay;
  WeakRef<Panel> _hint_card;
  WeakRef<Label> _hint_text;
  WeakRef<Button> _close_button;
  WeakRef<Control> _close_glyph;
  bool _unlocked = false;
  float _card_scale = 1.0f;
  bool _card_layout_valid = false;
  bool _ready_done = false;
};

}  // namespace qv
