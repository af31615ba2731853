/*
 * Runs the title screen: it resolves the scene's nodes from configurable paths, wires the buttons,
 * fills in the translated texts and fits the layout to the viewport. The start-up order matters,
 * because wiring, texts and fitting all read the node references that _lookup_nodes stores. A
 * missing node is logged there, and later steps test each reference before using it, so the rest
 * of the menu keeps working. Title and link availability come from PlatformRuntime, while scene
 * changes go through SceneTransition. The exit overlay's visibility is itself the dialog state,
 * with no separate flag to keep in step.
 */
#include "game/ui/main_menu.h"

#include "engine/core/class_registry.h"
#include "engine/core/display_server.h"
#include "engine/core/log.h"
#include "engine/core/os.h"
#include "engine/core/scene_tree.h"
#include "engine/core/viewport.h"
#include "engine/render/texture.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/app/app_links.h"
#include "game/app/audio_service.h"
#include "game/app/scene_transition.h"
#include "game/gameplay/offered_operation.h"
#include "game/platform/platform_runtime.h"
#include "game/ui/design_fit.h"
#include "game/ui/feedback_button.h"
#include "game/ui/menu_button.h"
#include "game/ui/ui_text.h"

namespace qv {

QV_REGISTER_CLASS(MainMenu) {
  c.property("design_size", &MainMenu::design_size)
      .property("full_bleed_background_path", &MainMenu::full_bleed_background_path)
      .property("screen_scale_root_path", &MainMenu::screen_scale_root_path)
      .property("start_button_path", &MainMenu::start_button_path)
      .property("level_select_button_path", &MainMenu::level_select_button_path)
      .property("footer_links_root_path", &MainMenu::footer_links_root_path)
      .property("privacy_policy_button_path", &MainMenu::privacy_policy_button_path)
      .property("support_button_path", &MainMenu::support_button_path)
      .property("story_title_label_path", &MainMenu::story_title_label_path)
      .property("story_body_label_path", &MainMenu::story_body_label_path)
      .property("exit_confirm_overlay_path", &MainMenu::exit_confirm_overlay_path)
      .property("exit_cancel_button_path", &MainMenu::exit_cancel_button_path)
      .property("exit_button_path", &MainMenu::exit_button_path)
      .property("first_level_scene_path", &MainMenu::first_level_scene_path)
      .property("level_select_scene_path", &MainMenu::level_select_scene_path)
      .property("story_language", &MainMenu::story_language)
      .property("game_title_override", &MainMenu::game_title_override)
      .property("start_icon", &MainMenu::start_icon)
      .property("level_select_icon", &MainMenu::level_select_icon);
}

// Built on the first call and shared by reference afterwards. _apply_story reads it with at(),
// which throws on an unknown key, so every key that get_language_key can return needs an entry
// here.
const std::map<std::string, MainMenu::StoryText>& MainMenu::STORY_TEXT() {
  static const std::map<std::string, StoryText> table = {
      {"zh",
       {"Quorvel: Tarnwick",
        "这座体育馆还没装修完，就已经被拿来罚点球。球门会撒谎，点球点会走丢，看台、角旗和空气都可能成为答案。别太相信常规规"
        "则，这里偶尔还会穿模。"}},
      {"en",
       {"Quorvel: Tarnwick",
        "This stadium was put into service before anyone finished building it. Goals lie, penalty spots wander, and the "
        "stands, flags, even empty air can become the answer. Trust the usual rules too much and the world may clip "
        "straight through itself."}},
  };
  return table;
}

// Must cover the same language keys as STORY_TEXT, because both tables are read with at() on the
// same get_language_key result. A language added to one table alone would throw when the other is
// read.
const std::map<std::string, MainMenu::LegalLinkText>& MainMenu::LEGAL_LINK_TEXT() {
  static const std::map<std::string, LegalLinkText> table = {
      {"zh", {"隐私政策", "支持"}},
      {"en", {"Privacy", "Support"}},
  };
  return table;
}

// The first non-empty title wins: distribution, then scene, then localized. With no distribution
// title, a scene title of "Cup" and a localized "Quorvel: Tarnwick", the result is "Cup". Either
// override applies in all languages, since only the last choice depends on the language key.
std::string MainMenu::resolve_game_title(const std::string& distribution_title_override,
                                         const std::string& scene_title_override, const std::string& localized_title) {
  if (!distribution_title_override.empty()) return distribution_title_override;
  if (!scene_title_override.empty()) return scene_title_override;
  return localized_title;
}

// Only the exact values "zh" and "en" force a language. Anything else, such as "EN" or "fr", falls
// through to the tree's language, and a menu outside the tree gets "en", so the tables can be read
// without a tree.
std::string MainMenu::get_language_key() const {
  if (story_language == "zh" || story_language == "en") return story_language;
  return get_tree() ? ui_text::language_key(*get_tree()) : "en";
}

// --- Start-up -----------------------------------------------------------------------------------

void MainMenu::_ready() {
  if (get_tree()->os().has_feature("debug_overlay")) print_line(BUILD_ID);
  _play_menu_music();
  // Has to come before the setup calls below: they skip null references, so running them first
  // would leave the buttons unwired and the texts unset.
  _lookup_nodes();
  _setup_buttons();
  _setup_exit_dialog();
  _apply_story();
  // The first fit is called directly, because the connection made next only covers size changes
  // from then on.
  fit_to_viewport();
  resized.connect_once(this, &MainMenu::fit_to_viewport);
  // The menu shows before the tutorial level's background load is requested.
  call_deferred([this] { _warm_first_level(); });
  // Keyboard players start on Start; on touch screens no frame shows until a button is used.
  if (BaseButton* start = _start.get(); start && FeedbackButton::is_hover_feedback_available(*get_tree()))
    start->grab_focus();
}

// The two strings are the errors for an absent service and for one lacking the method. Without a
// usable service the music is skipped and start-up goes on.
void MainMenu::_play_menu_music() {
  if (auto* audio = find_service_offering<AudioService>(*this, "AudioService",
                                                        "MainMenu requires AudioService for the menu music.",
                                                        "AudioService must expose play_menu_music()."))
    audio->play_menu_music();
}

// Each node is fetched as the type its use needs. The footer is a CanvasItem because only its
// visibility is set, and the story labels are plain Controls because ui_text::set_node_text writes
// them.
void MainMenu::_lookup_nodes() {
  _background = get_node_as<Control>(full_bleed_background_path);
  _scale_root = get_node_as<Control>(screen_scale_root_path);
  _start = get_node_as<BaseButton>(start_button_path);
  _level_select = get_node_as<BaseButton>(level_select_button_path);
  _footer_root = get_node_as<CanvasItem>(footer_links_root_path);
  _privacy = get_node_as<BaseButton>(privacy_policy_button_path);
  _support = get_node_as<BaseButton>(support_button_path);
  _title_label = get_node_as<Control>(story_title_label_path);
  _story_label = get_node_as<Control>(story_body_label_path);
  _exit_overlay = get_node_as<Control>(exit_confirm_overlay_path);
  _exit_cancel = get_node_as<BaseButton>(exit_cancel_button_path);
  _exit = get_node_as<BaseButton>(exit_button_path);

  if (!_background.get()) log_error("MainMenu is missing authored FullBleedBackground.");
  if (!_scale_root.get()) log_error("MainMenu is missing authored ScreenScaleRoot.");
  if (!_start.get() || !_level_select.get()) log_error("MainMenu is missing authored menu navigation button nodes.");
  if (!_footer_root.get()) log_error("MainMenu is missing authored FooterLinksRoot.");
  if (!_privacy.get() || !_support.get()) log_error("MainMenu is missing authored privacy/support link nodes.");
  if (!_title_label.get() || !_story_label.get()) log_error("MainMenu is missing authored story text label nodes.");
  if (!_exit_overlay.get() || !_exit_cancel.get() || !_exit.get())
    log_error("MainMenu is missing authored exit confirmation nodes.");
}

void MainMenu::_setup_buttons() {
  struct Entry {
    BaseButton* button;
    // A reference, not a copy: the table lives only for this call and the icons are members of the
    // menu, so they outlive it.
    const std::shared_ptr<Texture2D>& icon;
    void (MainMenu::*handler)();
  };
  const Entry entries[] = {{_start.get(), start_icon, &MainMenu::_on_start_pressed},
                           {_level_select.get(), level_select_icon, &MainMenu::_on_level_select_pressed}};
  for (const Entry& e : entries) {
    // One missing button must not stop the other from being wired; _lookup_nodes has already
    // logged it.
    if (!e.button) continue;
    // An empty label gives the icon-only buttons.
    if (auto* menu_button = dynamic_cast<MenuButton*>(e.button)) menu_button->configure("", e.icon, false);
    e.button->pressed.connect_once(this, e.handler);
  }
  // Needed here even though _apply_story does it too, because that method returns early when a
  // story label is missing and the links would then keep their authored texts.
  _apply_link_texts();
  // The platform is asked once, at setup. A later change reaches the screen only through another
  // call to apply_external_link_availability.
  apply_external_link_availability(_link_supported("supports_privacy_link"), _link_supported("supports_support_link"));
}

void MainMenu::_setup_exit_dialog() {
  // An overlay left visible in the scene would count as an open dialog, and the first back request
  // would close it instead of asking about exit.
  if (Control* overlay = _exit_overlay.get()) overlay->hide();
  if (BaseButton* cancel = _exit_cancel.get()) cancel->pressed.connect_once(this, &MainMenu::_on_exit_cancel_pressed);
  if (BaseButton* exit = _exit.get()) exit->pressed.connect_once(this, &MainMenu::_on_exit_pressed);
}

void MainMenu::_apply_story() {
  Control* title = _title_label.get();
  Control* story = _story_label.get();
  // Both labels are required; with one missing, neither is written.
  if (!title || !story) return;
  const StoryText& text = STORY_TEXT().at(get_language_key());
  ui_text::set_node_text(title, resolve_game_title(_distribution_title(), game_title_override, text.title));
  ui_text::set_node_text(story, text.body);
  _apply_link_texts();
}

// Hidden links get their texts as well, so a link made available later already reads correctly.
void MainMenu::_apply_link_texts() {
  const LegalLinkText& text = LEGAL_LINK_TEXT().at(get_language_key());
  if (BaseButton* privacy = _privacy.get()) ui_text::set_node_text(privacy, text.privacy);
  if (BaseButton* support = _support.get()) ui_text::set_node_text(support, text.support);
}

std::string MainMenu::_distribution_title() {
  auto* runtime = find_service_offering<PlatformRuntime>(*this, "PlatformRuntime",
                                                         "MainMenu requires PlatformRuntime.get_in_game_title_override().",
                                                         "PlatformRuntime must expose get_in_game_title_override().");
  // With no runtime the empty result makes resolve_game_title move on to the scene's title.
  return runtime ? runtime->get_in_game_title_override() : "";
}

// --- Links --------------------------------------------------------------------------------------

bool MainMenu::_link_supported(const char* query) {
  // The query name serves twice: it completes the error messages and selects the method called
  // below.
  auto* runtime = find_service_offering<PlatformRuntime>(*this, "PlatformRuntime",
                                                         fmt::sprintf("MainMenu requires PlatformRuntime.%s().", query),
                                                         fmt::sprintf("PlatformRuntime must expose %s().", query));
  // Without a runtime the link counts as unsupported, so _apply_link hides it.
  if (!runtime) return false;
  // Compares the text, not the pointers. Any name other than "supports_privacy_link" asks about
  // the support link.
  return std::string(query) == "supports_privacy_link" ? runtime->supports_privacy_link()
                                                       : runtime->supports_support_link();
}

// The buttons are updated before the footer, whose visibility is derived from theirs. With privacy
// available and support not, the privacy button keeps the footer shown; with neither, the footer
// is hidden too.
void MainMenu::apply_external_link_availability(bool privacy_available, bool support_available) {
  _apply_link(_privacy.get(), privacy_available, &MainMenu::_on_privacy_pressed);
  _apply_link(_support.get(), support_available, &MainMenu::_on_support_pressed);
  if (CanvasItem* footer = _footer_root.get()) {
    bool any = (_privacy.get() && _privacy->is_visible()) || (_support.get() && _support->is_visible());
    footer->set_visible(any);
  }
}

// Sets each property for both outcomes, so it can be called again with a different availability
// without leaving old state behind.
void MainMenu::_apply_link(BaseButton* button, bool available, void (MainMenu::*handler)()) {
  if (!button) return;
  button->set_visible(available);
  button->set_disabled(!available);
  button->set_focus_mode(available ? FocusMode::ALL : FocusMode::NONE);
  button->set_mouse_filter(available ? MouseFilter::STOP : MouseFilter::IGNORE);
  button->mouse_default_cursor_shape = available ? CursorShape::POINTING_HAND : CursorShape::ARROW;
  // Dropping the handler means that even a press emitted from code opens nothing while the link is
  // unavailable.
  if (available) button->pressed.connect_once(this, handler);
  else button->pressed.disconnect(this, handler);
}

// The feedback text only completes the error message; the sound is the same for each caller.
void MainMenu::_play_click(const char* feedback) {
  if (auto* audio = find_service_offering<AudioService>(
          *this, "AudioService", fmt::sprintf("MainMenu requires AudioService for the %s click feedback.", feedback),
          "AudioService must expose play_ui_click()."))
    audio->play_ui_click();
}

void MainMenu::_on_privacy_pressed() {
  _play_click("privacy link");
  auto* links = find_service_offering<AppLinks>(*this, "AppLinks", "MainMenu requires AppLinks to open the privacy policy.",
                                                "AppLinks must expose open_privacy_policy().");
  // Logs only when the service exists but reports failure; a null service ends the test first.
  if (links && !links->open_privacy_policy()) log_error("MainMenu could not open privacy policy through AppLinks.");
}

void MainMenu::_on_support_pressed() {
  _play_click("support link");
  auto* links = find_service_offering<AppLinks>(*this, "AppLinks", "MainMenu requires AppLinks to open support.",
                                                "AppLinks must expose open_support().");
  if (links && !links->open_support()) log_error("MainMenu could not open support through AppLinks.");
}

// --- Navigation ---------------------------------------------------------------------------------

void MainMenu::_on_start_pressed() {
  // Checked before the service lookup, so an unset path leaves the menu in place with its own
  // error.
  if (first_level_scene_path.empty()) {
    log_error("MainMenu cannot start because first_level_scene_path is empty.");
    return;
  }
  if (auto* transition = get_tree()->service<SceneTransition>("SceneTransition"))
    transition->change_scene_to_file(first_level_scene_path, "first level");
  else log_error("MainMenu requires SceneTransition to start.");
}

void MainMenu::_on_level_select_pressed() {
  if (level_select_scene_path.empty()) {
    log_error("MainMenu cannot open level select because level_select_scene_path is empty.");
    return;
  }
  if (auto* transition = get_tree()->service<SceneTransition>("SceneTransition"))
    transition->change_scene_to_file(level_select_scene_path, "level select");
  else log_error("MainMenu requires SceneTransition to open level select.");
}

void MainMenu::_warm_first_level() {
  SceneTree* tree = get_tree();
  // Runs deferred, so the menu may have left the tree by now. Headless runs are recognized by
  // either the feature or the display name, and skip the preload.
  if (!tree || tree->os().has_feature("headless") || tree->display().get_name() == "headless") return;
  // Silent here, because _on_start_pressed reports the empty path when it matters.
  if (first_level_scene_path.empty()) return;
  if (auto* transition = tree->service<SceneTransition>("SceneTransition"))
    transition->preload_scene(first_level_scene_path, "first level");
}

bool MainMenu::is_exit_dialog_open() const { return _exit_overlay.get() && _exit_overlay->is_visible(); }

// Works as a toggle: the first back request opens the dialog, and a second one closes it through
// the cancel handler, click sound included. It never quits by itself; only _on_exit_pressed does.
void MainMenu::request_navigation_back() {
  Control* overlay = _exit_overlay.get();
  if (!overlay) {
    log_error("MainMenu cannot confirm exit because ExitConfirmOverlay is missing.");
    return;
  }
  if (overlay->is_visible()) {
    _on_exit_cancel_pressed();
    return;
  }
  overlay->show();
  // Focus goes to cancel rather than exit, so a confirm key pressed at once keeps the game
  // running.
  if (BaseButton* cancel = _exit_cancel.get()) cancel->grab_focus();
}

void MainMenu::_on_exit_cancel_pressed() {
  _play_click("exit dialog");
  _close_exit_dialog();
}

void MainMenu::_close_exit_dialog() {
  if (Control* overlay = _exit_overlay.get()) overlay->hide();
  // Hands focus back to Start under the same condition as in _ready, so touch screens still show
  // no focus frame.
  if (BaseButton* start = _start.get(); start && FeedbackButton::is_hover_feedback_available(*get_tree()))
    start->grab_focus();
}

void MainMenu::_on_exit_pressed() {
  _play_click("exit dialog");
  get_tree()->quit();
}

// --- Fit ----------------------------------------------------------------------------------------

void MainMenu::fit_to_viewport() {
  // Fits three things: the background to the raw viewport, the scale root to the design size, and
  // the dialog panel, found as the cancel button's parent. If that parent is the overlay itself it
  // is not scaled, since the veil has to keep covering the screen.
  Control* root = _scale_root.get();
  Viewport* viewport = get_viewport();
  if (!root || !viewport) return;
  const Vector2 size = viewport->get_visible_rect().size;
  // An empty viewport gives nothing to fit to, so the last layout stays.
  if (size.x <= 0.0f || size.y <= 0.0f) return;
  if (Control* background = _background.get()) {
    // Anchors are reset first, so that the position and size set next are measured from the
    // top-left corner and not from stretched anchors.
    background->set_anchors_preset(PRESET_TOP_LEFT, true);
    background->set_position(Vector2(0.0f));
    background->set_size(size);
  }
  design_fit::fit(*root, design_size, size);
  // The dialog sits on a full-screen veil outside the scale root; it scales with the design.
  if (auto* panel = _exit_cancel.get() ? dynamic_cast<Control*>(_exit_cancel->get_parent()) : nullptr;
      panel && panel != _exit_overlay.get())
    design_fit::scale_dialog(*panel, design_size, size);
}

}  // namespace qv
