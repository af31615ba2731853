/*
 * Shows a hint in a modal card behind an entry button and scales that card to the usable part of
 * the screen. In catalogued mode an unlocked press emits a replay request with the level key, and
 * the card opens through show_hint; in direct mode the press itself opens the card with one fixed
 * translation. Both ways refresh the node references, resolve the text, lay out the card and show
 * the overlay only if that layout pass ended valid. Problems are logged, and a refused request
 * leaves the overlay as it was.
 */
#include "game/ui/reward_hint_panel.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/os.h"
#include "engine/core/scene_tree.h"
#include "engine/core/viewport.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/panels.h"
#include "engine/ui/style_box.h"
#include "game/app/level_catalog.h"
#include "game/ui/interface_click.h"
#include "game/ui/layout_safe_rect.h"
#include "game/ui/overlay_layout.h"
#include "game/ui/reward_hint_icon.h"
#include "game/ui/translation_lookup.h"
#include "game/ui/ui_text.h"

namespace qv {

QV_REGISTER_CLASS(RewardHintPanel) {
  c.property("level_key", &RewardHintPanel::level_key)
      .enum_property("hint_access_mode", &RewardHintPanel::hint_access_mode, {{"CATALOGUED", 0}, {"DIRECT", 1}})
      .property("direct_hint_translation_key", &RewardHintPanel::direct_hint_translation_key)
      .property("hint_button_path", &RewardHintPanel::hint_button_path)
      .property("button_glyph_path", &RewardHintPanel::button_glyph_path)
      .property("unlocked_overlay_path", &RewardHintPanel::unlocked_overlay_path)
      .property("hint_overlay_path", &RewardHintPanel::hint_overlay_path)
      .property("hint_card_path", &RewardHintPanel::hint_card_path)
      .property("hint_text_path", &RewardHintPanel::hint_text_path)
      .property("hint_close_button_path", &RewardHintPanel::hint_close_button_path)
      .property("hint_close_glyph_path", &RewardHintPanel::hint_close_glyph_path)
      .property("mobile_controls_path", &RewardHintPanel::mobile_controls_path);
}

namespace {

/// Halves away from zero, at least 1.
int scaled_whole(float base, float scale) { return std::max(1, int(std::lround(base * scale))); }

}  // namespace

RewardHintPanel::RewardHintPanel() = default;
RewardHintPanel::~RewardHintPanel() = default;

// Nodes are looked up first because wiring and layout both work on the stored references. The
// panel itself ignores the pointer, so presses are left to its buttons.
void RewardHintPanel::_ready() {
  set_mouse_filter(MouseFilter::IGNORE);
  _lookup_nodes();
  _wire_buttons();
  _ready_done = true;
  _layout_card();
  _sync_visuals();
}

void RewardHintPanel::_size_changed() {
  // Before _ready no node has been looked up, so a layout pass would only log them as missing and
  // set the card scale to 0.
  if (_ready_done) _layout_card();
}

// --- Nodes ------------------------------------------------------------------------------------

void RewardHintPanel::_lookup_nodes() {
  // Runs again before a hint is shown and in the contract check, so nodes replaced since _ready
  // are picked up. A missing node is logged without ending the lookup, so one run reports them
  // all.
  _hint_button = get_node_as<BaseButton>(hint_button_path);
  _button_glyph = get_node_as<Control>(button_glyph_path);
  _unlocked_overlay = get_node_as<Control>(unlocked_overlay_path);
  _hint_overlay = get_node_as<Control>(hint_overlay_path);
  _hint_card = get_node_as<Panel>(hint_card_path);
  _hint_text = get_node_as<Label>(hint_text_path);
  _close_button = get_node_as<Button>(hint_close_button_path);
  _close_glyph = get_node_as<Control>(hint_close_glyph_path);
  if (!_hint_button) log_error("RewardHintPanel is missing HintButton.");
  if (!_button_glyph) log_error("RewardHintPanel is missing HintButton/ButtonGlyph.");
  if (!_unlocked_overlay) log_error("RewardHintPanel is missing HintButton/UnlockedOverlay.");
  if (!_hint_overlay) log_error("RewardHintPanel is missing HintOverlay.");
  if (!_hint_card) log_error("RewardHintPanel is missing HintOverlay/HintCard.");
  if (!_hint_text) log_error("RewardHintPanel is missing HintOverlay/HintCard/HintText.");
  if (!_close_button) log_error("RewardHintPanel is missing HintOverlay/HintCard/CloseButton.");
  if (!_close_glyph) log_error("RewardHintPanel is missing HintOverlay/HintCard/CloseButton/CloseGlyph.");
}

void RewardHintPanel::_wire_buttons() {
  // Runs from _ready and again on each set_unlocked call, hence connect_once: stacked connections
  // would run the handler several times for one press.
  if (BaseButton* button = _hint_button.get())
    button->pressed.connect_once(this, &RewardHintPanel::_on_hint_button_pressed);
  if (Button* close = _close_button.get())
    close->pressed.connect_once(this, &RewardHintPanel::_on_close_pressed);
}

// The entry button stays visible and enabled even while the hint is locked. The locked state shows
// only in the overlay, and the press handler is what enforces it.
void RewardHintPanel::_sync_visuals() {
  if (BaseButton* button = _hint_button.get()) {
    button->show();
    button->set_disabled(false);
    button->set_focus_mode(FocusMode::ALL);
    button->mouse_default_cursor_shape = CursorShape::POINTING_HAND;
  }
  // The glyph is stored as a plain Control; one of another class is left alone without a report.
  if (auto* glyph = dynamic_cast<RewardHintIcon*>(_button_glyph.get())) glyph->set_disabled(false);
  if (Control* overlay = _unlocked_overlay.get()) overlay->set_visible(is_hint_unlocked());
}

// Gates the button press in catalogued mode but neither opens nor closes the card. A call before
// _ready is harmless to the nodes, since both helpers test their references, and _ready syncs the
// stored value later.
void RewardHintPanel::set_unlocked(bool value) {
  _unlocked = value;
  _wire_buttons();
  _sync_visuals();
}

// --- Presses ----------------------------------------------------------------------------------

void RewardHintPanel::_play_click() { play_interface_click(this, "RewardHintPanel"); }

// The click sounds even when the press is then ignored. Direct mode is tested before the lock, so
// the lock does not hold it back.
void RewardHintPanel::_on_hint_button_pressed() {
  _play_click();
  if (is_direct_hint_mode()) {
    _show_direct_hint();
    return;
  }
  if (!_unlocked) return;
  if (level_key.empty()) {
    log_error("RewardHintPanel cannot replay a hint without level_key.");
    return;
  }
  // The card is not opened here. The key goes out as stored, with any surrounding spaces;
  // _resolve_level trims it if it comes back through show_hint.
  hint_replay_requested.emit(level_key);
}

void RewardHintPanel::_on_close_pressed() {
  _play_click();
  hide_hint();
}

void RewardHintPanel::hide_hint() {
  // Only the overlay is hidden: the label keeps its text, so get_current_hint_text still returns
  // the last hint after closing.
  if (Control* overlay = _hint_overlay.get()) overlay->hide();
}

// --- Texts ------------------------------------------------------------------------------------

std::string RewardHintPanel::_resolve_level(const std::string& requested, bool silent) {
  // A blank request falls back to the panel's own level_key. A request that names an unknown level
  // does not: it gives an empty string, which callers must treat as "no level". The silent flag
  // drops the logs but changes no result.
  std::string key = ui_text::trim(requested);
  if (key.empty()) key = ui_text::trim(level_key);
  if (key.empty()) {
    if (!silent) log_error("RewardHintPanel requires a level_key before it can show hint text.");
    return {};
  }
  if (!LevelCatalog::has_level_key(key)) {
    if (!silent) log_error("RewardHintPanel received an invalid level key: %s", key);
    return {};
  }
  return key;
}

bool RewardHintPanel::_lookup_text(const std::string& key, std::string& out) {
  // An empty translation fails just like a missing one, so a blank card is not shown. The output
  // is written only on success, and callers must not use it after a false return.
  const TranslationLookup lookup = look_up_translation(this, key);
  if (lookup.status == TranslationLookup::EMPTY) {
    log_error("RewardHintPanel resolved an empty reward hint translation for %s.", key);
    return false;
  }
  if (lookup.status == TranslationLookup::MISSING) {
    log_error("RewardHintPanel is missing reward hint translation %s for locale %s.", key, lookup.locale);
    return false;
  }
  out = lookup.text;
  return true;
}

std::string RewardHintPanel::get_hint_translation_key(const std::string& requested_level_key) {
  // Direct mode ignores the requested level. The result can be empty in either mode, when no key
  // is configured or the level cannot be resolved.
  if (is_direct_hint_mode()) return ui_text::trim(direct_hint_translation_key);
  const std::string key = _resolve_level(requested_level_key, false);
  if (key.empty()) return {};
  return LevelCatalog::get_hint_translation_key_for_key(key);
}

// --- Showing ----------------------------------------------------------------------------------

void RewardHintPanel::show_hint(const std::string& requested_level_key) {
  if (is_direct_hint_mode()) {
    _show_direct_hint();
    return;
  }
  const std::string key = _resolve_level(requested_level_key, false);
  if (key.empty()) return;
  _lookup_nodes();
  Label* text_node = _hint_text.get();
  if (!text_node) {
    log_error("RewardHintPanel cannot show hint because HintText is missing.");
    return;
  }
  std::string translation_key;
  if (LevelCatalog::has_level_key(key)) {
    translation_key = LevelCatalog::get_hint_translation_key_for_key(key);
  } else {
    log_error("RewardHintPanel cannot create a translation key for invalid level key: %s", key);
  }
  if (translation_key.empty()) {
    log_error("RewardHintPanel cannot map %s to a reward hint translation key.", key);
    return;
  }
  std::string text;
  if (!_lookup_text(translation_key, text)) return;
  text_node->set_text(text);
  // Layout comes after the text is set and before the overlay is shown, so the card does not
  // appear with a stale size. The pass rewrites _card_layout_valid, which must therefore be read
  // after it.
  _layout_card();
  if (!_card_layout_valid) {
    log_error("RewardHintPanel refused to show the hint because the hint card layout is invalid.");
    return;
  }
  if (Control* overlay = _hint_overlay.get()) overlay->show();
  _sync_visuals();
}

// Keeps the order of show_hint but takes its translation key straight from the property, with no
// level involved. Each test returns before the overlay is touched, so after a failure an open card
// stays open and a closed one stays closed.
void RewardHintPanel::_show_direct_hint() {
  _lookup_nodes();
  const std::string key = ui_text::trim(direct_hint_translation_key);
  if (key.empty()) {
    log_error("RewardHintPanel direct mode requires direct_hint_translation_key.");
    return;
  }
  Label* text_node = _hint_text.get();
  if (!text_node) {
    log_error("RewardHintPanel cannot show direct hint because HintText is missing.");
    return;
  }
  std::string text;
  if (!_lookup_text(key, text)) return;
  text_node->set_text(text);
  _layout_card();
  if (!_card_layout_valid) {
    log_error("RewardHintPanel refused to show the direct hint because the hint card layout is invalid.");
    return;
  }
  Control* overlay = _hint_overlay.get();
  if (!overlay) {
    log_error("RewardHintPanel cannot show direct hint because HintOverlay is missing.");
    return;
  }
  overlay->show();
  _sync_visuals();
}

bool RewardHintPanel::is_hint_visible() const {
  const Control* overlay = _hint_overlay.get();
  return overlay && overlay->is_visible();
}

std::string RewardHintPanel::get_current_hint_text() const {
  const Label* text = _hint_text.get();
  return text ? text->get_text() : std::string();
}

// --- Entry button -----------------------------------------------------------------------------

void RewardHintPanel::set_entry_button_global_rect(const Rect2& rect) {
  // Both sides must exceed 1, so a collapsed rectangle is refused, and so is one with a NaN side.
  if (!(rect.size.x > 1.0f && rect.size.y > 1.0f)) {
    log_error("RewardHintPanel requires a positive entry button rect, got %s.", to_string(rect));
    return;
  }
  BaseButton* button = _hint_button.get();
  if (!button) {
    log_error("RewardHintPanel cannot place its entry button before HintButton is authored.");
    return;
  }
  // The rectangle is global but the helper wants parent coordinates: a rectangle at (300, 40) with
  // the panel at (100, 0) puts the button at (200, 40). This relies on the button being a direct
  // child of an unscaled panel.
  place_top_left(button, rect.position - get_global_position(), rect.size);
  // The pivot has to follow the new size, or scaling the button would no longer be centred.
  button->set_pivot_offset(rect.size * 0.5f);
}

Rect2 RewardHintPanel::get_entry_button_global_rect() const {
  const BaseButton* button = _hint_button.get();
  return button ? button->get_global_rect() : Rect2();
}

// --- Card layout ------------------------------------------------------------------------------

bool RewardHintPanel::_touch_layout() const {
  // Outside the tree this is false without a report. The environment variable gives the touch
  // layout on a desktop, but _usable_rect tests the mobile feature itself, so a preview still uses
  // the whole viewport.
  const SceneTree* tree = get_tree();
  if (!tree) return false;
  if (tree->os().has_feature("mobile")) return true;
  return ui_text::trim(tree->os().get_environment(MOBILE_PREVIEW_ENV)) == "1";
}

bool RewardHintPanel::_usable_rect(Rect2& out) const {
  // Trouble is signalled by an empty output rectangle, not by the return value, which is true on
  // every path. _layout_card then rejects the empty rectangle.
  const Viewport* viewport = get_viewport();
  const Rect2 whole = viewport ? viewport->get_visible_rect() : Rect2();
  out = whole;
  // A true _touch_layout implies a tree, so get_tree() can be used here without a test of its own;
  // swapping the two conditions would lose that.
  if (!_touch_layout() || !get_tree()->os().has_feature("mobile")) return true;
  const Node* controls = get_node_or_null(mobile_controls_path);
  if (!controls) {
    log_error("RewardHintPanel mobile modals require the authored MobileControls node at %s.",
              mobile_controls_path.to_string());
    out = Rect2();
    return true;
  }
  if (!query_layout_safe_rect(controls, out)) {
    log_error("RewardHintPanel mobile modals require MobileControls.get_layout_safe_rect().");
    out = Rect2();
  }
  return true;
}

void RewardHintPanel::_layout_card() {
  // Cleared first and set again only on the last line, so each early return leaves the card marked
  // as not fit to show.
  _card_layout_valid = false;
  const Viewport* viewport = get_viewport();
  const Vector2 size = viewport ? viewport->get_size() : Vector2(0.0f);
  if (!(size.x > 0.0f && size.y > 0.0f)) {
    log_error("RewardHintPanel requires a positive viewport for responsive layout, got %s.", to_string(size));
    return;
  }
  const bool touch = _touch_layout();
  Rect2 usable;
  _usable_rect(usable);
  // Half a pixel outside the viewport is tolerated for rounding: in a viewport 1280 wide, a right
  // edge at 1280.4 passes and one at 1281 is refused.
  if (!(usable.size.x > 0.0f && usable.size.y > 0.0f) || usable.position.x < -0.5f || usable.position.y < -0.5f ||
      usable.end().x > size.x + 0.5f || usable.end().y > size.y + 0.5f) {
    log_error("RewardHintPanel received an invalid mobile modal safe area: viewport=%s safe_rect=%s", to_string(size),
              to_string(usable));
    return;
  }
  if (BaseButton* button = _hint_button.get()) button->set_pivot_offset(button->get_size() * 0.5f);
  Panel* card = _hint_card.get();
  Label* text = _hint_text.get();
  Button* close = _close_button.get();
  Control* close_glyph = _close_glyph.get();
  if (!card || !text || !close || !close_glyph) {
    _card_scale = 0.0f;
    log_error("RewardHintPanel cannot lay out the authored hint card because a required node is missing.");
    return;
  }
  // The card always fits the usable rectangle with its margin: touch layouts grow it up to the
  // target scale, and any screen too small for the base size shrinks it rather than clipping it.
  const float margin = std::clamp(MOBILE_SAFE_MARGIN_SHORT_SIDE_RATIO * std::min(size.x, size.y),
                                  MOBILE_SAFE_MARGIN_MIN, MOBILE_SAFE_MARGIN_MAX);
  // The margin comes off both sides: a usable area of 800 by 400 with a margin of 20 leaves 760 by
  // 360.
  const Vector2 room = usable.size - Vector2(2.0f * margin);
  if (!(room.x > 0.0f && room.y > 0.0f)) {
    _card_scale = 0.0f;
    log_error("RewardHintPanel %s has no usable mobile safe area after margin %.2f: %s", "hint card", margin,
              to_string(usable));
    return;
  }
  // The tighter direction decides, which keeps the card's proportions. With room for 1.2 times the
  // base width but 0.9 times its height, the fit is 0.9, and the card shrinks to that on a desktop
  // too.
  const float fit = std::min(room.x / HINT_CARD_BASE_SIZE.x, room.y / HINT_CARD_BASE_SIZE.y);
  const float scale = std::min(touch ? MOBILE_MODAL_TARGET_SCALE : 1.0f, fit);
  _card_scale = scale;

  const Vector2 card_size = HINT_CARD_BASE_SIZE * scale;
  // Centred in the usable rectangle rather than the viewport, so uneven insets shift the card: a
  // usable area from x 40, 800 wide, puts a card 500 wide at x 190. The overlay has to start at
  // the viewport's origin for this to hold.
  const Vector2 card_position = usable.position + (usable.size - card_size) * 0.5f;
  place_top_left(card, card_position, card_size);
  // Base rectangles are relative to each node's own parent, so position and size both scale: an
  // offset of (20, 10) becomes (30, 15) at scale 1.5.
  auto place_scaled = [scale](Control* node, const Rect2& base) {
    place_top_left(node, base.position * scale, base.size * scale);
  };
  place_scaled(text, HINT_TEXT_BASE_RECT);
  place_scaled(close, HINT_CLOSE_BUTTON_BASE_RECT);
  place_scaled(close_glyph, HINT_CLOSE_GLYPH_BASE_RECT);
  // Rounded to whole units: at scale 1.25 the font size is 38, from 37.5, and the outline is 10.
  text->add_theme_font_size_override("font_size", int(std::lround(30.0f * scale)));
  text->add_theme_constant_override("outline_size", scaled_whole(8.0f, scale));
  // The rectangles are already placed by now, but a style that cannot be scaled leaves the layout
  // invalid, so neither way of showing a hint opens the card.
  if (!_scale_styles(scale)) return;
  // The icon's line widths do not follow its node's size, so the cross would look too thin or too
  // thick without this.
  if (auto* glyph = dynamic_cast<RewardHintIcon*>(close_glyph)) glyph->set_stroke_scale(scale);
  _card_layout_valid = true;
}

bool RewardHintPanel::_scale_styles(float scale) {
  struct Target {
    Control* node;
    const char* style;
    float border;
    float radius;
  };
  // Both nodes must exist, which _layout_card has checked, since the loop uses them untested.
  // Sizes start from these base values and not from the current style, so repeated passes do not
  // add up: a border of 3 becomes 5 at scale 1.5 (4.5 rounded up) and returns to 3 at scale 1.
  const Target targets[] = {{_hint_card.get(), "panel", 3.0f, 16.0f},
                            {_close_button.get(), "normal", 3.0f, 14.0f},
                            {_close_button.get(), "pressed", 3.0f, 14.0f},
                            {_close_button.get(), "hover", 3.0f, 14.0f},
                            {_close_button.get(), "focus", 3.0f, 14.0f}};
  bool ok = true;
  for (const Target& target : targets) {
    auto flat = std::dynamic_pointer_cast<StyleBoxFlat>(target.node->get_theme_stylebox(target.style));
    if (!flat) {
      log_error("RewardHintPanel requires a flat %s style on %s.", target.style, get_path_to(target.node).to_string());
      ok = false;
      // Going on to the next target lets one pass report each unsuitable style, though a single
      // one fails the whole pass.
      continue;
    }
    // A fresh copy per pass, set on this node alone: shared styles stay untouched.
    std::shared_ptr<StyleBoxFlat> copy = flat->duplicate_flat();
    // The lower bound of 1 keeps the border at small scales: 3 at scale 0.1 rounds to 0 and is
    // raised to 1.
    copy->set_border_width_all(scaled_whole(target.border, scale));
    copy->set_corner_radius_all(scaled_whole(target.radius, scale));
    target.node->add_theme_stylebox_override(target.style, copy);
  }
  if (!ok) log_error("RewardHintPanel failed to scale the authored hint card style.");
  return ok;
}

// --- Contract ---------------------------------------------------------------------------------

bool RewardHintPanel::validate_authored_contract(const std::string& requested_level_key) {
  // Checks nodes and text without changing the label or showing the overlay. Missing nodes do not
  // end the check, so text problems are logged in the same run.
  _lookup_nodes();
  bool valid = _hint_button && _button_glyph && _unlocked_overlay && _hint_overlay && _hint_card && _hint_text &&
               _close_button && _close_glyph;
  if (!_hint_overlay) log_error("RewardHintPanel is missing HintOverlay.");
  if (!_hint_card) log_error("RewardHintPanel is missing HintOverlay/HintCard.");
  if (!_hint_text) log_error("RewardHintPanel is missing HintOverlay/HintCard/HintText.");
  if (!_close_button) log_error("RewardHintPanel is missing HintOverlay/HintCard/CloseButton.");
  if (!_close_glyph) log_error("RewardHintPanel is missing HintOverlay/HintCard/CloseButton/CloseGlyph.");
  std::string text;
  if (is_direct_hint_mode()) {
    const std::string key = ui_text::trim(direct_hint_translation_key);
    if (key.empty()) {
      log_error("RewardHintPanel direct mode requires direct_hint_translation_key.");
      return false;
    }
    // The lookup stands before "valid" on purpose: the other way round, a missing node would skip
    // it and its log.
    return _lookup_text(key, text) && valid;
  }
  const std::string key = _resolve_level(requested_level_key, true);
  // A level that cannot be resolved does not fail the check and is not logged; only the nodes
  // count then.
  if (key.empty()) return valid;
  const std::string translation_key = LevelCatalog::get_hint_translation_key_for_key(key);
  if (translation_key.empty() || !_lookup_text(translation_key, text)) valid = false;
  return valid;
}

}  // namespace qv
