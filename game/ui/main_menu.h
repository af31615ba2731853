#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/core/node_path.h"
#include "engine/ui/control.h"
#include "game/ui/navigation_back_target.h"

namespace qv {

class BaseButton;
class Texture2D;

/// The first screen: the title and story text, Start (the tutorial level) and Level select,
/// the privacy and support links where the distribution allows them, and the exit dialog that
/// back navigation opens. Warms the tutorial level in the background after its first frame.
class MainMenu : public Control, public NavigationBackTarget {
  QV_CLASS(MainMenu, Control)

 public:
  static constexpr const char* BUILD_ID = "QUORVEL_BUILD_ID mobile-playtest-performance-20260627-01";

  struct StoryText {
    std::string title;
    std::string body;
  };
  struct LegalLinkText {
    std::string privacy;
    std::string support;
  };
  /// Built-in texts by language key ("zh", "en").
  static const std::map<std::string, StoryText>& STORY_TEXT();
  static const std::map<std::string, LegalLinkText>& LEGAL_LINK_TEXT();

  // --- Settings ---------------------------------------------------------------------------------
  Vector2 design_size{1920.0f, 1080.0f};
  NodePath full_bleed_background_path{"FullBleedBackground"};
  NodePath screen_scale_root_path{"ScreenScaleRoot"};
  NodePath start_button_path{"ScreenScaleRoot/TitlePanel/ButtonColumn/StartButton"};
  NodePath level_select_button_path{"ScreenScaleRoot/TitlePanel/ButtonColumn/LevelSelectButton"};
  NodePath footer_links_root_path{"ScreenScaleRoot/FooterLinksRoot"};
  NodePath privacy_policy_button_path{"ScreenScaleRoot/FooterLinksRoot/FooterLinks/PrivacyPolicyButton"};
  NodePath support_button_path{"ScreenScaleRoot/FooterLinksRoot/FooterLinks/SupportButton"};
  NodePath story_title_label_path{"ScreenScaleRoot/StoryBlock/StoryTitleLabel"};
  NodePath story_body_label_path{"ScreenScaleRoot/StoryBlock/StoryBodyLabel"};
  NodePath exit_confirm_overlay_path{"ExitConfirmOverlay"};
  NodePath exit_cancel_button_path{"ExitConfirmOverlay/DialogPanel/CancelButton"};
  NodePath exit_button_path{"ExitConfirmOverlay/DialogPanel/ExitButton"};
  std::string first_level_scene_path = "scenes/levels/level_00_tutorial";
  std::string level_select_scene_path = "scenes/ui/level_select";
  std::string story_language = "auto";
  std::string game_title_override;
  std::shared_ptr<Texture2D> start_icon;
  std::shared_ptr<Texture2D> level_select_icon;

  // --- Operations -------------------------------------------------------------------------------
  /// Closes the exit dialog when open, otherwise opens it with Cancel focused.
  void request_navigation_back() override;
  /// The first non-empty of the three, in this order.
  static std::string resolve_game_title(const std::string& distribution_title_override,
                                        const std::string& scene_title_override, const std::string& localized_title);
  /// Shows and enables, or hides and disables, each link; the footer shows while one link does.
  void apply_external_link_availability(bool privacy_available, bool support_available);
  /// "zh" or "en": `story_language` when set, else the current locale.
  std::string get_language_key() const;
  bool is_exit_dialog_open() const;
  /// Fits the scale root and the background to the viewport.
  void fit_to_viewport();

 protected:
  void _ready() override;

 private:
  void _play_menu_music();
  void _lookup_nodes();
  void _setup_buttons();
  void _setup_exit_dialog();
  void _apply_story();
  void _apply_link_texts();
  void _apply_link(BaseButton* button, bool available, void (MainMenu::*handler)());
  bool _link_supported(const char* query);
  std::string _distribution_title();
  void _warm_first_level();
  void _play_click(const char* feedback);
  void _close_exit_dialog();

  void _on_start_pressed();
  void _on_level_select_pressed();
  void _on_privacy_pressed();
  void _on_support_pressed();
  void _on_exit_cancel_pressed();
  void _on_exit_pressed();

  WeakRef<Control> _background;
  WeakRef<Control> _scale_root;
  WeakRef<BaseButton> _start;
  WeakRef<BaseButton> _level_select;
  WeakRef<CanvasItem> _footer_root;
  WeakRef<BaseButton> _privacy;
  WeakRef<BaseButton> _support;
  WeakRef<Control> _title_label;
  WeakRef<Control> _story_label;
  WeakRef<Control> _exit_overlay;
  WeakRef<BaseButton> _exit_cancel;
  WeakRef<BaseButton> _exit;
};

}  // namespace qv
