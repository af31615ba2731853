#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/core/node_path.h"
#include "engine/ui/control.h"
#include "game/app/level_catalog.h"
#include "game/ui/level_card_config.h"
#include "game/ui/navigation_back_target.h"

namespace qv {

class BaseButton;
class LevelCard;
class LevelProgressStore;

// Every catalogued level's key, in table order; each has a `<key>_scene_path` setting.
#define QV_LEVEL_SELECT_KEYS(X)                                                                                   \
  X(level_01) X(level_02) X(level_03_1) X(level_03_2) X(level_04) X(level_05) X(level_06_1) X(level_06_2)         \
  X(level_06_3) X(level_07) X(level_08) X(level_09) X(level_10) X(level_11) X(level_12) X(level_13) X(level_14) \
  X(level_15) X(level_16) X(level_17) X(level_18) X(level_19) X(level_20) X(level_21) X(level_22) X(level_23)   \
  X(level_24)

/// The level-select screen: Back, the header and the progress count, the tutorial card, one card
/// per catalogued level (open or locked by the saved progress) and a coming-soon card that opens
/// the all-clear announcement.
class LevelSelect : public Control, public NavigationBackTarget {
  QV_CLASS(LevelSelect, Control)

 public:
  static constexpr const char* COMING_SOON_SCENE_PATH = "app://coming-soon";
  static constexpr const char* TUTORIAL_CARD_NODE = "LevelCard00";
  static constexpr const char* TUTORIAL_LEVEL_ID = "00";
  static constexpr const char* QA_UNLOCK_LEVELS_FEATURE = "qa_unlock_levels";

  struct AnnouncementText {
    std::string title;
    std::string body;  ///< %d: the number of player levels.
    std::string close;
  };
  /// Built-in texts by language key ("zh", "en").
  static const std::map<std::string, std::string>& HEADER_TEXT();
  static const std::map<std::string, std::string>& TUTORIAL_CARD_TEXT();
  static const std::map<std::string, AnnouncementText>& ANNOUNCEMENT_TEXT();
  static const std::map<std::string, AnnouncementText>& ANNOUNCEMENT_TEXT_NO_DISCORD();

  // --- Settings ---------------------------------------------------------------------------------
  Vector2 design_size{1920.0f, 1080.0f};
  NodePath screen_scale_root_path{"ScreenScaleRoot"};
  NodePath level_grid_path{"ScreenScaleRoot/LevelGrid"};
  NodePath back_button_path{"ScreenScaleRoot/TopBar/BackButton"};
  NodePath header_label_path{"ScreenScaleRoot/TopBar/HeaderLabel"};
  NodePath progress_label_path{"ScreenScaleRoot/TopBar/ProgressLabel"};
  NodePath coming_soon_card_path{"ScreenScaleRoot/LevelGrid/LevelCardComingSoon"};
  bool persistent_discord_button_enabled = false;
  NodePath discord_icon_button_path{"ScreenScaleRoot/DiscordIconButton"};
  NodePath announcement_overlay_path{"AnnouncementOverlay"};
  NodePath announcement_title_label_path{"AnnouncementOverlay/DialogPanel/TitleLabel"};
  NodePath announcement_body_label_path{"AnnouncementOverlay/DialogPanel/BodyLabel"};
  NodePath announcement_close_button_path{"AnnouncementOverlay/DialogPanel/CloseButton"};
  NodePath announcement_discord_button_path{"AnnouncementOverlay/DialogPanel/DiscordButton"};
  std::string main_menu_scene_path = "scenes/ui/main_menu";
  std::string level_00_scene_path = "scenes/levels/level_00_tutorial";
#define QV_LEVEL_SCENE_PATH_MEMBER(key) std::string key##_scene_path;
  QV_LEVEL_SELECT_KEYS(QV_LEVEL_SCENE_PATH_MEMBER)
#undef QV_LEVEL_SCENE_PATH_MEMBER
  std::vector<std::string> included_level_keys;
  bool show_coming_soon_card = true;

  LevelSelect();

  // --- Operations -------------------------------------------------------------------------------
  /// Closes the announcement when open, otherwise returns to the main menu.
  void request_navigation_back() override;
  /// Shows or hides the community-chat buttons and picks the announcement texts (closing it).
  void apply_discord_availability(bool supported);
  /// The scene-path setting of a level key (empty for a key without one).
  std::string get_level_scene_path(const std::string& level_key) const;
  /// "zh" or "en" from the current locale.
  std::string get_language_key() const;
  bool is_announcement_open() const;
  /// The records the cards were built from (after narrowing), in order.
  const std::vector<LevelRecord>& get_shown_records() const { return _records; }
  int get_completed_player_level_count() const { return _completed_count; }
  int get_player_level_total() const { return _player_total; }
  void fit_to_viewport();

 protected:
  void _ready() override;

 private:
  void _play_menu_music();
  void _lookup_nodes();
  bool _discord_supported();
  void _configure_announcement();
  void _build_cards();
  std::vector<LevelRecord> _narrow(const std::vector<LevelRecord>& levels) const;
  LevelCardConfig _record_config(const LevelRecord& record, bool open) const;
  void _configure_card(const LevelCardConfig& config);
  void _configure_coming_soon(int shown, int player_levels, LevelProgressStore* store);
  void _focus_first_card();
  void _open_announcement();
  void _close_announcement();
  std::string _resolve_light_asset_scene(const std::string& scene_path) const;

  void _on_level_selected(std::string scene_path, std::string level_id);
  void _on_back_pressed();
  void _on_discord_pressed();

  WeakRef<Control> _scale_root;
  WeakRef<Control> _grid;
  WeakRef<BaseButton> _back;
  WeakRef<Control> _header;
  WeakRef<Control> _progress;
  WeakRef<LevelCard> _coming_soon;
  WeakRef<BaseButton> _discord_icon;
  WeakRef<Control> _announcement;
  WeakRef<Control> _announcement_title;
  WeakRef<Control> _announcement_body;
  WeakRef<BaseButton> _announcement_close;
  WeakRef<BaseButton> _announcement_discord;

  bool _discord_available = true;
  std::vector<LevelRecord> _records;
  int _completed_count = 0;
  int _player_total = 0;
};

}  // namespace qv
