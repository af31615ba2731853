/*
 * Turns the level catalogue and the saved progress into a grid of cards, and hands a chosen card's
 * scene path to SceneTransition. Start-up resolves the nodes into weak references first; the later
 * steps test them and skip what is absent. _build_cards fills _records, which the coming-soon rule
 * and the first focus read afterwards. The announcement has its own small cycle: the coming-soon
 * card opens it, and Back closes it before leaving the screen. _discord_available decides its
 * wording, its buttons and where focus lands.
 */
#include "game/ui/level_select.h"

#include <algorithm>
#include <set>

#include "engine/core/class_registry.h"
#include "engine/core/log.h"
#include "engine/core/os.h"
#include "engine/core/resource.h"
#include "engine/core/scene_tree.h"
#include "engine/core/viewport.h"
#include "engine/render/texture.h"
#include "engine/ui/button.h"
#include "game/app/app_links.h"
#include "game/app/audio_service.h"
#include "game/app/level_progress_store.h"
#include "game/app/minigame_asset_profile.h"
#include "game/app/scene_transition.h"
#include "game/gameplay/offered_operation.h"
#include "game/platform/platform_runtime.h"
#include "game/ui/design_fit.h"
#include "game/ui/feedback_button.h"
#include "game/ui/level_card.h"
#include "game/ui/ui_text.h"

namespace qv {

// Registers the settings under string names. The key macro further down adds one
// "<key>_scene_path" property per entry of QV_LEVEL_SELECT_KEYS, so a key added to that list is
// registered without an edit here.
QV_REGISTER_CLASS(LevelSelect) {
  c.property("design_size", &LevelSelect::design_size)
      .property("screen_scale_root_path", &LevelSelect::screen_scale_root_path)
      .property("level_grid_path", &LevelSelect::level_grid_path)
      .property("back_button_path", &LevelSelect::back_button_path)
      .property("header_label_path", &LevelSelect::header_label_path)
      .property("progress_label_path", &LevelSelect::progress_label_path)
      .property("coming_soon_card_path", &LevelSelect::coming_soon_card_path)
      .property("persistent_discord_button_enabled", &LevelSelect::persistent_discord_button_enabled)
      .property("discord_icon_button_path", &LevelSelect::discord_icon_button_path)
      .property("announcement_overlay_path", &LevelSelect::announcement_overlay_path)
      .property("announcement_title_label_path", &LevelSelect::announcement_title_label_path)
      .property("announcement_body_label_path", &LevelSelect::announcement_body_label_path)
      .property("announcement_close_button_path", &LevelSelect::announcement_close_button_path)
      .property("announcement_discord_button_path", &LevelSelect::announcement_discord_button_path)
      .property("main_menu_scene_path", &LevelSelect::main_menu_scene_path)
      .property("level_00_scene_path", &LevelSelect::level_00_scene_path);
#define QV_REGISTER_LEVEL_SCENE_PATH(key) c.property(#key "_scene_path", &LevelSelect::key##_scene_path);
  QV_LEVEL_SELECT_KEYS(QV_REGISTER_LEVEL_SCENE_PATH)
#undef QV_REGISTER_LEVEL_SCENE_PATH
  c.property("included_level_keys", &LevelSelect::included_level_keys)
      .property("show_coming_soon_card", &LevelSelect::show_coming_soon_card);
}

namespace {

// Fills the first "%d" with the count; a second one would stay, and a text without one comes back
// unchanged. With 12, "all %d tarnwick" becomes "all 12 tarnwick".
std::string replace_count(std::string text, int count) {
  size_t at = text.find("%d");
  if (at != std::string::npos) text.replace(at, 2, std::to_string(count));
  return text;
}

void set_pointer_visible(Control* control, bool shown) {
  control->set_visible(shown);
  control->set_mouse_filter(shown ? Control::MouseFilter::STOP : Control::MouseFilter::IGNORE);
}

}  // namespace

// The table is built on the first call and lives until the program ends, so the reference stays
// valid. Lookups use at(), which throws for a language key without a row, so a new language needs
// a row in each of these four tables.
const std::map<std::string, std::string>& LevelSelect::HEADER_TEXT() {
  static const std::map<std::string, std::string> table = {{"zh", "关卡选择"}, {"en", "Levels"}};
  return table;
}

const std::map<std::string, std::string>& LevelSelect::TUTORIAL_CARD_TEXT() {
  static const std::map<std::string, std::string> table = {{"zh", "教程"}, {"en", "Tutorial"}};
  return table;
}

// Rows fill AnnouncementText by position: title, body, close. The body needs its "%d", which
// _configure_announcement replaces through replace_count.
const std::map<std::string, LevelSelect::AnnouncementText>& LevelSelect::ANNOUNCEMENT_TEXT() {
  static const std::map<std::string, AnnouncementText> table = {
      {"zh",
       {"全部通关",
        "恭喜你完成当前 %d 个Tarnwick。后续关卡正在开发中，可以来 Discord 反馈问题、讨论解法，或者催更下一批关卡。",
        "关闭"}},
      {"en",
       {"All Clear",
        "You cleared all %d tarnwick in this version. More levels are in development. Join Discord to report issues, "
        "discuss solutions, or nudge me for the next update.",
        "Close"}},
  };
  return table;
}

const std::map<std::string, LevelSelect::AnnouncementText>& LevelSelect::ANNOUNCEMENT_TEXT_NO_DISCORD() {
  static const std::map<std::string, AnnouncementText> table = {
      {"zh", {"全部通关", "恭喜你完成当前 %d 个Tarnwick。后续关卡正在开发中，敬请期待下一批关卡。", "关闭"}},
      {"en", {"All Clear", "You cleared all %d tarnwick in this version. More levels are in development.", "Close"}},
  };
  return table;
}

// Gives each keyed path setting the catalogue's scene path. This happens at construction, so a
// value assigned to the property later replaces it.
LevelSelect::LevelSelect() {
#define QV_DEFAULT_LEVEL_SCENE_PATH(key) key##_scene_path = LevelCatalog::get_level_by_key(#key).scene_path;
  QV_LEVEL_SELECT_KEYS(QV_DEFAULT_LEVEL_SCENE_PATH)
#undef QV_DEFAULT_LEVEL_SCENE_PATH
}

// Expands to one comparison per key in the list. level_00 is not in that list, so _build_cards
// reads level_00_scene_path directly. _record_config takes an empty result as a sign to use the
// catalogue's path.
std::string LevelSelect::get_level_scene_path(const std::string& level_key) const {
#define QV_LEVEL_SCENE_PATH_FOR(key) \
  if (level_key == #key) return key##_scene_path;
  QV_LEVEL_SELECT_KEYS(QV_LEVEL_SCENE_PATH_FOR)
#undef QV_LEVEL_SCENE_PATH_FOR
  return "";
}

std::string LevelSelect::get_language_key() const { return get_tree() ? ui_text::language_key(*get_tree()) : "en"; }

// --- Start-up -----------------------------------------------------------------------------------

void LevelSelect::_ready() {
  _play_menu_music();
  _lookup_nodes();
  // Has to follow _lookup_nodes: with empty references the buttons would keep their authored
  // state.
  apply_discord_availability(_discord_supported());
  if (BaseButton* back = _back.get()) back->pressed.connect_once(this, &LevelSelect::_on_back_pressed);
  if (Control* header = _header.get()) ui_text::set_node_text(header, HEADER_TEXT().at(get_language_key()));
  _configure_announcement();
  _build_cards();
  fit_to_viewport();
  resized.connect_once(this, &LevelSelect::fit_to_viewport);
  // Comes last because it reads the availability that _build_cards sets, and because closing an
  // announcement that was authored visible may already have moved focus to the coming-soon card.
  _focus_first_card();
}

void LevelSelect::_play_menu_music() {
  if (auto* audio = find_service_offering<AudioService>(*this, "AudioService",
                                                        "LevelSelect requires AudioService for the menu music.",
                                                        "AudioService must expose play_menu_music()."))
    audio->play_menu_music();
}

void LevelSelect::_lookup_nodes() {
  _scale_root = get_node_as<Control>(screen_scale_root_path);
  _grid = get_node_as<Control>(level_grid_path);
  _back = get_node_as<BaseButton>(back_button_path);
  _header = get_node_as<Control>(header_label_path);
  _progress = get_node_as<Control>(progress_label_path);
  _coming_soon = get_node_as<LevelCard>(coming_soon_card_path);
  if (!discord_icon_button_path.is_empty()) _discord_icon = get_node_as<BaseButton>(discord_icon_button_path);
  _announcement = get_node_as<Control>(announcement_overlay_path);
  _announcement_title = get_node_as<Control>(announcement_title_label_path);
  _announcement_body = get_node_as<Control>(announcement_body_label_path);
  _announcement_close = get_node_as<BaseButton>(announcement_close_button_path);
  _announcement_discord = get_node_as<BaseButton>(announcement_discord_button_path);

  if (!_scale_root.get()) log_error("LevelSelect is missing authored ScreenScaleRoot.");
  if (!_grid.get()) log_error("LevelSelect is missing authored LevelGrid.");
  if (!_back.get()) log_error("LevelSelect is missing authored BackButton.");
  if (!_header.get()) log_error("LevelSelect is missing authored HeaderLabel.");
  if (!_progress.get()) log_error("LevelSelect is missing authored ProgressLabel.");
  if (!_coming_soon.get()) log_error("LevelSelect is missing authored LevelCardComingSoon.");
  if (persistent_discord_button_enabled && !_discord_icon.get())
    log_error("LevelSelect persistent Discord button is enabled but missing authored DiscordIconButton.");
  if (!_announcement.get() || !_announcement_close.get() || !_announcement_discord.get())
    log_error("LevelSelect is missing authored announcement overlay nodes.");
}

// --- Community chat and the announcement ---------------------------------------------------------

bool LevelSelect::_discord_supported() {
  auto* runtime = find_service_offering<PlatformRuntime>(*this, "PlatformRuntime",
                                                         "LevelSelect requires PlatformRuntime for the Discord policy.",
                                                         "PlatformRuntime must expose supports_discord().");
  return runtime && runtime->supports_discord();
}

// Switches both Discord buttons, then has _configure_announcement redo the texts. The flag is
// stored first because that call chooses the text table and connects the handlers by it. Turning
// support off disconnects the handlers here; turning it on leaves connecting to that call, so
// true, false, true still ends with at most one connection per button.
void LevelSelect::apply_discord_availability(bool supported) {
  _discord_available = supported;
  if (BaseButton* icon = _discord_icon.get()) {
    if (!supported) icon->pressed.disconnect(this, &LevelSelect::_on_discord_pressed);
    icon->set_visible(supported && persistent_discord_button_enabled);
    icon->set_disabled(!supported);
    icon->set_focus_mode(supported ? FocusMode::ALL : FocusMode::NONE);
  }
  if (BaseButton* button = _announcement_discord.get()) {
    if (!supported) button->pressed.disconnect(this, &LevelSelect::_on_discord_pressed);
    button->set_visible(supported);
    button->set_disabled(!supported);
    button->set_focus_mode(supported ? FocusMode::ALL : FocusMode::NONE);
  }
  _configure_announcement();
}

// Rewrites the dialog for the current language and Discord state, closing it first so that its
// wording does not change in view. It may run repeatedly, as _ready and apply_discord_availability
// both cause it to, because connect_once does not add a second handler.
void LevelSelect::_configure_announcement() {
  const auto& table = _discord_available ? ANNOUNCEMENT_TEXT() : ANNOUNCEMENT_TEXT_NO_DISCORD();
  const AnnouncementText& text = table.at(get_language_key());
  _close_announcement();
  if (Control* title = _announcement_title.get()) ui_text::set_node_text(title, text.title);
  // The number is the catalogue's count. When _ready gets here _build_cards has not run yet, so
  // _player_total is still 0.
  if (Control* body = _announcement_body.get())
    ui_text::set_node_text(body, replace_count(text.body, LevelCatalog::get_player_level_count()));
  if (BaseButton* close = _announcement_close.get()) {
    ui_text::set_node_text(close, text.close);
    close->pressed.connect_once(this, &LevelSelect::_close_announcement);
  }
  if (!_discord_available) return;
  if (BaseButton* button = _announcement_discord.get())
    button->pressed.connect_once(this, &LevelSelect::_on_discord_pressed);
  if (BaseButton* icon = _discord_icon.get(); icon && persistent_discord_button_enabled)
    icon->pressed.connect_once(this, &LevelSelect::_on_discord_pressed);
}

void LevelSelect::_on_discord_pressed() {
  if (!_discord_available) {
    log_error("LevelSelect refused Discord because the active distribution disables it.");
    return;
  }
  auto* links = find_service_offering<AppLinks>(*this, "AppLinks", "LevelSelect requires AppLinks to open Discord.",
                                                "AppLinks must expose open_discord().");
  if (links && !links->open_discord()) log_error("LevelSelect could not open Discord through AppLinks.");
}

bool LevelSelect::is_announcement_open() const { return _announcement.get() && _announcement->is_visible(); }

// Focus moves into the dialog once it is shown, to the Discord button when that is in use and
// otherwise to Close, so a keyboard player does not stay on the card behind it.
void LevelSelect::_open_announcement() {
  Control* overlay = _announcement.get();
  if (!overlay) {
    log_error("LevelSelect cannot show announcement because AnnouncementOverlay is missing.");
    return;
  }
  overlay->show();
  BaseButton* discord = _announcement_discord.get();
  if (_discord_available && discord) discord->grab_focus();
  else if (BaseButton* close = _announcement_close.get()) close->grab_focus();
}

// Does nothing when the overlay is missing or already hidden, so _configure_announcement can call
// it without disturbing the focus. After a real close, focus returns to the coming-soon card that
// opened the dialog, provided hover feedback is available.
void LevelSelect::_close_announcement() {
  Control* overlay = _announcement.get();
  if (!overlay || !overlay->is_visible()) return;
  overlay->hide();
  if (LevelCard* card = _coming_soon.get(); card && FeedbackButton::is_hover_feedback_available(*get_tree()))
    card->grab_focus();
}

// --- Cards and the progress count ---------------------------------------------------------------

std::vector<LevelRecord> LevelSelect::_narrow(const std::vector<LevelRecord>& levels) const {
  // An empty list means no filter. Otherwise the result follows the order of included_level_keys,
  // not the catalogue's: {level_05, level_02} puts level_05 first. An unknown or repeated key, or
  // a catalogue entry without a key, gives an empty result; _build_cards then hides the level
  // cards and, having no groups, shows "0 / 0".
  if (included_level_keys.empty()) return levels;
  std::map<std::string, const LevelRecord*> by_key;
  for (const LevelRecord& r : levels) {
    if (r.key.empty()) {
      log_error("LevelSelect cannot filter a catalog entry without level_key.");
      return {};
    }
    by_key[r.key] = &r;
  }
  std::vector<LevelRecord> taken;
  std::set<std::string> seen;
  for (const std::string& key : included_level_keys) {
    if (!seen.insert(key).second) {
      log_error("LevelSelect included_level_keys contains duplicate key: %s", key);
      return {};
    }
    auto it = by_key.find(key);
    if (it == by_key.end()) {
      log_error("LevelSelect included_level_keys contains unknown key: %s", key);
      return {};
    }
    taken.push_back(*it->second);
  }
  return taken;
}

LevelCardConfig LevelSelect::_record_config(const LevelRecord& record, bool open) const {
  LevelCardConfig config;
  config.node = record.card_node;
  config.level_key = record.key;
  config.level_order = record.order;
  config.level_id = record.display_id;
  std::string path = get_level_scene_path(record.key);
  config.scene_path = path.empty() ? record.scene_path : path;
  std::string error;
  auto picture = get_tree()->resources().load(record.hud_path, error);
  // A failed load and a resource that is not a Texture2D both end as null here. The card is still
  // configured, just without an objective picture.
  config.objective_texture = std::dynamic_pointer_cast<Texture2D>(picture);
  if (!config.objective_texture) log_error("LevelSelect could not load catalog HUD texture: %s", record.hud_path);
  config.is_available = open;
  return config;
}

// Finds the card by node name under the grid, shows it and passes the data on. A control that is
// not a LevelCard is shown without being configured.
void LevelSelect::_configure_card(const LevelCardConfig& config) {
  Control* grid = _grid.get();
  const std::string name = config.node.value_or("");
  auto* card = grid ? grid->get_node_as<Control>(NodePath(name)) : nullptr;
  if (!card) {
    log_error("LevelSelect is missing authored card node: %s", name);
    return;
  }
  // Its pointer setting stays as the visibility pass chose.
  card->set_visible(true);
  if (auto* level_card = dynamic_cast<LevelCard*>(card)) {
    level_card->configure(config);
    level_card->level_selected.connect_once(this, &LevelSelect::_on_level_selected);
  }
}

// Configures the tutorial card, then the level cards while counting their progress, then the
// coming-soon card and the progress text. _records is emptied before the grid test, so without a
// grid get_shown_records() is empty too.
void LevelSelect::_build_cards() {
  _records.clear();
  Control* grid = _grid.get();
  if (!grid) return;
  _records = _narrow(LevelCatalog::get_levels());

  Node* store_node = get_tree()->get_service("LevelProgressStore");
  auto* store = dynamic_cast<LevelProgressStore*>(store_node);
  // The screen still opens without the store: the tutorial and the first level are available,
  // nothing counts as completed and the coming-soon card is locked.
  if (!store) log_error("LevelSelect requires LevelProgressStore for level progress.");
  const int shown = int(_records.size());
  int player_levels = LevelCatalog::get_player_level_count();
  const bool qa_unlock = get_tree()->os().has_feature(QA_UNLOCK_LEVELS_FEATURE);

  LevelCardConfig tutorial;
  tutorial.node = TUTORIAL_CARD_NODE;
  tutorial.level_id = TUTORIAL_LEVEL_ID;
  tutorial.scene_path = level_00_scene_path;
  tutorial.fallback_text = TUTORIAL_CARD_TEXT().at(get_language_key());
  tutorial.is_available = true;
  _configure_card(tutorial);

  // Exactly the taken records' cards show, so a list that is not a prefix of the table (only
  // level_05, say) never leaves an unconfigured card on screen.
  std::set<std::string> shown_nodes;
  for (const LevelRecord& r : _records) shown_nodes.insert(r.card_node);
  // The pass covers the catalogue's whole order range, not just _records, so a card left out by
  // the filter is hidden whatever its authored state. It also sets the mouse filter, which
  // _configure_card leaves alone.
  for (int order = LevelCatalog::FIRST_LEVEL_ORDER; order <= LevelCatalog::get_real_level_count(); ++order) {
    const LevelRecord record = LevelCatalog::get_level_by_order(order);
    if (auto* card = grid->get_node_as<Control>(NodePath(record.card_node)))
      set_pointer_visible(card, shown_nodes.count(record.card_node) != 0);
  }

  // Levels that share a group id count as one player level, finished when each of its shown
  // entries is. With two entries and one completed, 1 == 2 is false and the group adds nothing to
  // _completed_count.
  struct Group {
    int entries = 0;
    int completed = 0;
  };
  std::map<std::string, Group> groups;
  for (const LevelRecord& r : _records) {
    bool open = r.order == LevelCatalog::FIRST_LEVEL_ORDER;
    bool completed = false;
    if (store) {
      open = store->is_level_unlocked(r.order);
      completed = store->is_level_completed(r.order);
    }
    // QA unlocking opens cards but leaves completed alone, so the count and the coming-soon rule
    // still follow the saved progress.
    if (qa_unlock) open = true;
    const std::string group = LevelCatalog::get_player_level_group_id_for_level_key(r.key);
    // A level without a group is left out of the count but still gets its card.
    if (group.empty()) {
      log_error("LevelSelect cannot count player progress for level key: %s", r.key);
    } else {
      Group& g = groups[group];
      ++g.entries;
      if (completed) ++g.completed;
    }
    _configure_card(_record_config(r, open));
  }
  // With a filter the total is the number of groups shown, so a list covering three groups can
  // reach "3 / 3". Otherwise it stays the catalogue's count.
  if (!included_level_keys.empty()) player_levels = int(groups.size());
  // Each group came into being through an increment, so entries is at least 1 and an empty group
  // cannot pass as complete.
  _completed_count = int(std::count_if(groups.begin(), groups.end(),
                                       [](const auto& g) { return g.second.completed == g.second.entries; }));
  _player_total = player_levels;
  _configure_coming_soon(shown, player_levels, store);
  if (Control* progress = _progress.get())
    ui_text::set_node_text(progress, std::to_string(_completed_count) + " / " + std::to_string(player_levels));
}

// Works on the _coming_soon reference directly, so config.node stays unset. The scene path it
// hands over is the marker that _on_level_selected recognises, not a scene to load.
void LevelSelect::_configure_coming_soon(int shown, int player_levels, LevelProgressStore* store) {
  LevelCard* card = _coming_soon.get();
  if (!card) return;
  if (!show_coming_soon_card) {
    set_pointer_visible(card, false);
    return;
  }
  set_pointer_visible(card, true);
  // It opens once the last shown level is behind the player: with a prefix of the table that is
  // the shown count, with any other list the highest shown order.
  int last_order = 0;
  // Records of orders 3 and 7 give 7, although shown is 2. With no records the maximum stays 0,
  // and so is shown.
  for (const LevelRecord& r : _records) last_order = std::max(last_order, r.order);
  if (last_order == 0) last_order = shown;
  LevelCardConfig config;
  config.level_id = LevelCatalog::get_coming_soon_display_id_for_player_level_count(player_levels);
  config.scene_path = COMING_SOON_SCENE_PATH;
  config.is_available = store ? store->is_coming_soon_unlocked(last_order) : false;
  config.allow_blank = true;
  card->configure(config);
  card->level_selected.connect_once(this, &LevelSelect::_on_level_selected);
}

void LevelSelect::_focus_first_card() {
  if (!FeedbackButton::is_hover_feedback_available(*get_tree())) return;
  // Keyboard players start on the furthest open level: the one they most likely play next.
  LevelCard* best = nullptr;
  if (Control* grid = _grid.get()) {
    best = grid->get_node_as<LevelCard>(NodePath(TUTORIAL_CARD_NODE));
    // Each open, visible card overwrites best, so the last one in _records wins. With three cards
    // open and the fourth locked, best ends on the third; with none open it stays on the tutorial
    // card.
    for (const LevelRecord& r : _records) {
      auto* card = grid->get_node_as<LevelCard>(NodePath(r.card_node));
      if (card && card->is_available && card->is_visible()) best = card;
    }
  }
  if (best && best->is_available) best->grab_focus();
  else if (BaseButton* back = _back.get()) back->grab_focus();
}

// --- Selection and navigation -------------------------------------------------------------------

std::string LevelSelect::_resolve_light_asset_scene(const std::string& scene_path) const {
  SceneTree* tree = get_tree();
  // The replacement is optional at each step: without minigame assets, a catalogue match, a listed
  // scene or an existing resource, the original path is returned. The last case is logged, because
  // there the catalogue names a scene that cannot be found.
  if (!MinigameAssetProfileLoader::should_use_minigame_assets(*tree)) return scene_path;
  const LevelRecord record = LevelCatalog::get_level_by_scene_path(scene_path);
  if (record.is_empty() || record.minigame_scene_path.empty()) return scene_path;
  if (tree->resources().exists(record.minigame_scene_path)) return record.minigame_scene_path;
  log_warning("LevelSelect found no light-asset scene %s for %s; opening %s.", record.minigame_scene_path, record.key,
              scene_path);
  return scene_path;
}

void LevelSelect::_on_level_selected(std::string scene_path, std::string level_id) {
  // Has to come before the transition, since the marker path names no scene. The id is tested as
  // well, so either value is enough to open the announcement.
  if (scene_path == COMING_SOON_SCENE_PATH || level_id == LevelCatalog::get_coming_soon_display_id()) {
    _open_announcement();
    return;
  }
  if (scene_path.empty()) {
    log_error("LevelSelect cannot open level because the selected scene path is empty.");
    return;
  }
  if (auto* transition = get_tree()->service<SceneTransition>("SceneTransition"))
    transition->change_scene_to_file(_resolve_light_asset_scene(scene_path), "selected level");
  else log_error("LevelSelect requires SceneTransition to open a level.");
}

void LevelSelect::_on_back_pressed() { request_navigation_back(); }

// Closing an open announcement uses up the request, so leaving from there takes two presses. The
// Back button comes through here too.
void LevelSelect::request_navigation_back() {
  if (is_announcement_open()) {
    _close_announcement();
    return;
  }
  if (main_menu_scene_path.empty()) {
    log_error("LevelSelect cannot return because main_menu_scene_path is empty.");
    return;
  }
  if (auto* transition = get_tree()->service<SceneTransition>("SceneTransition"))
    transition->change_scene_to_file(main_menu_scene_path, "main menu");
  else log_error("LevelSelect requires SceneTransition to return to the main menu.");
}

// --- Fit ----------------------------------------------------------------------------------------

void LevelSelect::fit_to_viewport() {
  // Runs at start-up and on each resize. The dialog panel is found as the parent of the Close
  // button; if that parent is the overlay itself it is left alone, so the veil is not scaled.
  Control* root = _scale_root.get();
  Viewport* viewport = get_viewport();
  if (!root || !viewport) return;
  const Vector2 size = viewport->get_visible_rect().size;
  design_fit::fit(*root, design_size, size);
  // The dialog sits on a full-screen veil outside the scale root; it scales with the design.
  if (auto* panel = _announcement_close.get() ? dynamic_cast<Control*>(_announcement_close->get_parent()) : nullptr;
      panel && panel != _announcement.get())
    design_fit::scale_dialog(*panel, design_size, size);
}

}  // namespace qv
