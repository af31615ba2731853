/*
 * Runs a HUD entry button whose press shows a status toast once the ability is unlocked. Ready
 * resolves the child nodes into weak handles, and every later step tests its handle, so a missing
 * child costs only its own part of the panel. The unlocked flag drives the overlay and decides
 * whether a press shows the toast. The toast's place is derived from the button's rectangle,
 * either on a size change or when the owner hands in a new rectangle. A separate contract check
 * reports whether level, ability, nodes and texts fit together.
 */
#include "game/ui/assist_push_reward_panel.h"

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/viewport.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/app/level_catalog.h"
#include "game/ui/interface_click.h"
#include "game/ui/overlay_layout.h"
#include "game/ui/reward_hint_icon.h"
#include "game/ui/translation_lookup.h"
#include "game/ui/ui_text.h"

namespace qv {

QV_REGISTER_CLASS(AssistPushRewardPanel) {
  c.property("level_key", &AssistPushRewardPanel::level_key)
      .property("ability_key", &AssistPushRewardPanel::ability_key)
      .property("assist_button_path", &AssistPushRewardPanel::assist_button_path)
      .property("button_glyph_path", &AssistPushRewardPanel::button_glyph_path)
      .property("unlocked_overlay_path", &AssistPushRewardPanel::unlocked_overlay_path)
      .property("status_label_path", &AssistPushRewardPanel::status_label_path)
      .property("compact_viewport_width", &AssistPushRewardPanel::compact_viewport_width);
}

AssistPushRewardPanel::AssistPushRewardPanel() = default;
AssistPushRewardPanel::~AssistPushRewardPanel() = default;

void AssistPushRewardPanel::_ready() {
  set_mouse_filter(MouseFilter::IGNORE);
  _lookup_nodes();
  _wire_button();
  // Set only after the handles are filled: size and translation notifications that arrive earlier
  // are ignored, and the three calls below do their work once instead.
  _ready_done = true;
  _refresh_texts();
  _layout();
  _sync_visuals();
}

void AssistPushRewardPanel::_size_changed() {
  if (_ready_done) _layout();
}

void AssistPushRewardPanel::_notification(int what) {
  if (what == NOTIFICATION_TRANSLATION_CHANGED && _ready_done) _refresh_texts();
}

void AssistPushRewardPanel::_lookup_nodes() {
  _assist_button = get_node_as<BaseButton>(assist_button_path);
  _button_glyph = get_node_as<Control>(button_glyph_path);
  _unlocked_overlay = get_node_as<Control>(unlocked_overlay_path);
  _status_toast = get_node_as<Label>(status_label_path);
  if (!_assist_button) log_error("AssistPushRewardPanel is missing AssistButton.");
  if (!_button_glyph) log_error("AssistPushRewardPanel is missing AssistButton/ButtonGlyph.");
  if (!_unlocked_overlay) log_error("AssistPushRewardPanel is missing AssistButton/UnlockedOverlay.");
  if (!_status_toast) log_error("AssistPushRewardPanel is missing StatusToast.");
}

void AssistPushRewardPanel::_wire_button() {
  if (BaseButton* button = _assist_button.get())
    button->pressed.connect_once(this, &AssistPushRewardPanel::_on_assist_button_pressed);
}

// Clears `out` before looking at the status, so a failed lookup never leaves the caller's previous
// text in it. Callers that ignore the result, such as the tooltip and the toast, then show an
// empty string.
bool AssistPushRewardPanel::_lookup_text(const std::string& key, std::string& out) {
  const TranslationLookup lookup = look_up_translation(this, key);
  out.clear();
  if (lookup.status == TranslationLookup::EMPTY) {
    log_error("AssistPushRewardPanel resolved an empty translation for %s.", key);
    return false;
  }
  if (lookup.status == TranslationLookup::MISSING) {
    log_error("AssistPushRewardPanel is missing translation %s for locale %s.", key, lookup.locale);
    return false;
  }
  out = lookup.text;
  return true;
}

void AssistPushRewardPanel::_refresh_texts() {
  std::string title;
  _lookup_text(TITLE_KEY, title);
  if (BaseButton* button = _assist_button.get()) button->tooltip_text = title;
}

// The button stays visible, enabled and focusable in both states; only the overlay follows the
// unlocked flag. A locked button can therefore still be pressed, and the press handler has to test
// the flag itself.
void AssistPushRewardPanel::_sync_visuals() {
  if (BaseButton* button = _assist_button.get()) {
    button->show();
    button->set_disabled(false);
    button->set_focus_mode(FocusMode::ALL);
    button->mouse_default_cursor_shape = CursorShape::POINTING_HAND;
  }
  if (auto* glyph = dynamic_cast<RewardHintIcon*>(_button_glyph.get())) glyph->set_disabled(false);
  if (Control* overlay = _unlocked_overlay.get()) overlay->set_visible(_unlocked);
}

// May be called before ready: the flag is kept, the empty handles are skipped, and the sync at the
// end of ready applies it.
void AssistPushRewardPanel::set_unlocked(bool value) {
  _unlocked = value;
  _sync_visuals();
}

void AssistPushRewardPanel::_on_assist_button_pressed() {
  // Played before the unlocked test, so a locked press still gets its click although no toast
  // follows.
  play_interface_click(this, "AssistPushRewardPanel");
  if (!_unlocked) return;
  Label* toast = _status_toast.get();
  if (!toast) return;
  // Looked up at each press, so the toast uses the language active at that moment.
  std::string text;
  _lookup_text(UNLOCKED_KEY, text);
  toast->set_text(text);
  toast->show();
}

std::string AssistPushRewardPanel::get_status_text() const {
  const Label* toast = _status_toast.get();
  return toast ? toast->get_text() : std::string();
}

// --- Layout -----------------------------------------------------------------------------------

void AssistPushRewardPanel::_layout() {
  const Viewport* viewport = get_viewport();
  const Vector2 size = viewport ? viewport->get_size() : Vector2(0.0f);
  // Written as a negated "greater than" so that a NaN size is refused along with zero and negative
  // ones.
  if (!(size.x > 0.0f && size.y > 0.0f)) {
    log_error("AssistPushRewardPanel requires a positive viewport for responsive layout, got %s.", to_string(size));
    return;
  }
  BaseButton* button = _assist_button.get();
  if (!button) return;
  button->set_pivot_offset(button->get_size() * 0.5f);
  // The button itself is not moved here; the toast is hung from wherever it currently stands.
  _place_toast(button->get_position(), button->get_size());
}

void AssistPushRewardPanel::_place_toast(Vector2 button_position, Vector2 button_size) {
  Label* toast = _status_toast.get();
  if (!toast) return;
  const Viewport* viewport = get_viewport();
  const float width = viewport ? viewport->get_size().x : 0.0f;
  // The limit is exclusive: with the default 760, a 759 wide viewport gets the 230 by 38 toast and
  // a 760 wide one gets 270 by 42. An unknown width of 0 counts as regular.
  const bool compact = width > 0.0f && width < compact_viewport_width;
  // Both positions are local to the panel. A button at (100, 20) that is 48 high puts the toast at
  // (100, 76), which is 20 + 48 + 8.
  place_top_left(toast, button_position + Vector2(0.0f, button_size.y + TOAST_GAP),
                 compact ? COMPACT_TOAST_SIZE : TOAST_SIZE);
}

void AssistPushRewardPanel::set_entry_button_global_rect(const Rect2& rect) {
  // Sides must exceed one pixel, so a rectangle that has not been laid out yet cannot collapse the
  // button; the previous placement stays.
  if (!(rect.size.x > 1.0f && rect.size.y > 1.0f)) {
    log_error("AssistPushRewardPanel requires a positive entry button rect, got %s.", to_string(rect));
    return;
  }
  BaseButton* button = _assist_button.get();
  if (!button) {
    log_error("AssistPushRewardPanel cannot place its entry button before AssistButton is authored.");
    return;
  }
  // Turns the global corner into the panel's local space: with the panel at (20, 10), a corner at
  // (120, 30) becomes (100, 20).
  const Vector2 position = rect.position - get_global_position();
  place_top_left(button, position, rect.size);
  // The pivot and the toast use the requested size rather than reading the button's size back, so
  // both match the rectangle that was asked for.
  button->set_pivot_offset(rect.size * 0.5f);
  _place_toast(position, rect.size);
}

Rect2 AssistPushRewardPanel::get_entry_button_global_rect() const {
  const BaseButton* button = _assist_button.get();
  return button ? button->get_global_rect() : Rect2();
}

// --- Contract ---------------------------------------------------------------------------------

bool AssistPushRewardPanel::is_supported_level_key(const std::string& key) {
  // A key with surrounding blanks is refused rather than trimmed, so only the exact spelling in
  // the level table passes.
  if (key.empty() || ui_text::trim(key) != key || !LevelCatalog::has_level_key(key)) return false;
  const int first = LevelCatalog::get_order_for_key(FIRST_ASSIST_PUSH_LEVEL_KEY);
  // The first test covers a table without the starting level: its order would then be no valid
  // one, and comparing against it could let every level through. The second includes the starting
  // level itself.
  return first >= LevelCatalog::FIRST_LEVEL_ORDER && LevelCatalog::get_order_for_key(key) >= first;
}

bool AssistPushRewardPanel::validate_authored_contract(const std::string& requested_level_key,
                                                       const std::string& requested_ability_key) {
  bool valid = true;
  // Resolves the nodes again, so the check does not depend on ready having run; missing ones are
  // logged there, which is why the handle test below adds no message.
  _lookup_nodes();
  if (!is_supported_level_key(requested_level_key)) {
    log_error("AssistPushRewardPanel must only be used by level_05 or later; got %s.", requested_level_key);
    valid = false;
  }
  if (requested_ability_key != ABILITY_KEY) {
    log_error("AssistPushRewardPanel ability key must be %s; got %s.", ABILITY_KEY, requested_ability_key);
    valid = false;
  }
  if (!_assist_button || !_button_glyph || !_unlocked_overlay || !_status_toast) valid = false;
  std::string text;
  // Failures are collected instead of returned at the first one, so a single run logs every
  // problem, including both texts.
  if (!_lookup_text(TITLE_KEY, text)) valid = false;
  if (!_lookup_text(UNLOCKED_KEY, text)) valid = false;
  return valid;
}

}  // namespace qv
