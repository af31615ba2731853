#pragma once
/// The assist-push entry of a level from level_05 on: the square AssistButton in the HUD's top
/// row, right of the hint button, and the status toast under it. It never pushes the ball (the
/// assist_push action does); a press tells the player the push is at hand.

#include <string>

#include "engine/core/math.h"
#include "engine/core/node_path.h"
#include "engine/ui/control.h"
#include "game/gameplay/hud_views.h"
#include "game/ui/entry_button_placement.h"

namespace qv {

class BaseButton;
class Label;

class AssistPushRewardPanel : public Control, public AssistPushRewardPanelView, public EntryButtonPlacement {
  QV_CLASS(AssistPushRewardPanel, Control)

 public:
  static constexpr const char* ABILITY_KEY = "assist_push";
  static constexpr const char* FIRST_ASSIST_PUSH_LEVEL_KEY = "level_05";
  static constexpr const char* TITLE_KEY = "REWARD_ABILITY_PUSH_TITLE";
  static constexpr const char* UNLOCKED_KEY = "REWARD_ABILITY_PUSH_UNLOCKED";
  static constexpr float TOAST_GAP = 8.0f;
  static inline const Vector2 TOAST_SIZE{270.0f, 42.0f};
  static inline const Vector2 COMPACT_TOAST_SIZE{230.0f, 38.0f};

  // --- Settings ---------------------------------------------------------------------------------
  std::string level_key;
  std::string ability_key{ABILITY_KEY};
  NodePath assist_button_path{"AssistButton"};
  NodePath button_glyph_path{"AssistButton/ButtonGlyph"};
  NodePath unlocked_overlay_path{"AssistButton/UnlockedOverlay"};
  NodePath status_label_path{"StatusToast"};
  float compact_viewport_width = 760.0f;

  AssistPushRewardPanel();
  ~AssistPushRewardPanel() override;

  // --- Operations -------------------------------------------------------------------------------
  bool validate_authored_contract(const std::string& requested_level_key = "",
                                  const std::string& requested_ability_key = ABILITY_KEY) override;
  void set_level_key(const std::string& value) override { level_key = value; }
  void set_ability_key(const std::string& value) override { ability_key = value; }
  void set_unlocked(bool value) override;
  void set_entry_button_global_rect(const Rect2& rect) override;
  Rect2 get_entry_button_global_rect() const override;

  // --- Queries for tests ------------------------------------------------------------------------
  bool is_unlocked() const { return _unlocked; }
  std::string get_status_text() const;
  /// Whether `key` is a level-table key at or after level_05.
  static bool is_supported_level_key(const std::string& key);

 protected:
  void _ready() override;
  void _size_changed() override;
  void _notification(int what) override;

 private:
  void _lookup_nodes();
  void _wire_button();
  void _refresh_texts();
  void _layout();
  void _place_toast(Vector2 button_position, Vector2 button_size);
  void _sync_visuals();
  void _on_assist_button_pressed();
  /// The trimmed translation, or empty with its message.
  bool _lookup_text(const std::string& key, std::string& out);

  WeakRef<BaseButton> _assist_button;
  WeakRef<Control> _button_glyph;
  WeakRef<Control> _unlocked_overlay;
  WeakRef<Label> _status_toast;
  bool _unlocked = false;
  bool _ready_done = false;
};

}  // namespace qv
