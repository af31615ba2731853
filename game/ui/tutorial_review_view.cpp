/*
 * Shows the controls-explanation cards over the HUD in three modes: normal shows none, step one
 * card, review the whole active step list with its header. Becoming ready caches the nodes,
 * validates them, and only then wires the help button and draws; if validation fails, the view
 * hides and refuses to open. A mode change stores the mode, sets visibilities from the rule tables
 * and lays out, at once and again deferred. Each frame polls the locale, the input mode and the
 * rectangles the layout depends on, and redoes the work a change calls for.
 */
#include "game/ui/tutorial_review_view.h"

#include <algorithm>
#include <cmath>

#include "engine/core/display_server.h"
#include "engine/core/input.h"
#include "engine/core/input_event.h"
#include "engine/core/log.h"
#include "engine/core/os.h"
#include "engine/core/scene_tree.h"
#include "engine/core/translation.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/panels.h"
#include "game/ui/mobile_controls.h"
#include "game/ui/tutorial_review_catalog.h"

namespace qv {

QV_REGISTER_CLASS(TutorialReviewView) {
  c.property("mobile_controls_path", &TutorialReviewView::mobile_controls_path);
  c.property("reward_hint_button_path", &TutorialReviewView::reward_hint_button_path);
  c.property("top_objective_banner_path", &TutorialReviewView::top_objective_banner_path);
  c.property("objective_icons_path", &TutorialReviewView::objective_icons_path);
  c.property("overview_layer_path", &TutorialReviewView::overview_layer_path);
  c.property("overview_header_panel_path", &TutorialReviewView::overview_header_panel_path);
  c.property("overview_title_path", &TutorialReviewView::overview_title_path);
  c.property("highlight_layer_path", &TutorialReviewView::highlight_layer_path);
  c.property("joystick_highlight_path", &TutorialReviewView::joystick_highlight_path);
  c.property("jump_highlight_path", &TutorialReviewView::jump_highlight_path);
  c.property("kick_highlight_path", &TutorialReviewView::kick_highlight_path);
  c.property("help_highlight_path", &TutorialReviewView::help_highlight_path);
  c.property("arrow_layer_path", &TutorialReviewView::arrow_layer_path);
  c.property("look_arrow_left_path", &TutorialReviewView::look_arrow_left_path);
  c.property("look_arrow_right_path", &TutorialReviewView::look_arrow_right_path);
  c.property("hud_arrow_path", &TutorialReviewView::hud_arrow_path);
  c.property("jump_arrow_path", &TutorialReviewView::jump_arrow_path);
  c.property("kick_arrow_path", &TutorialReviewView::kick_arrow_path);
  c.property("vertical_arrow_up_path", &TutorialReviewView::vertical_arrow_up_path);
  c.property("vertical_arrow_down_path", &TutorialReviewView::vertical_arrow_down_path);
  c.property("aim_arrow_right_path", &TutorialReviewView::aim_arrow_right_path);
  c.property("help_arrow_right_path", &TutorialReviewView::help_arrow_right_path);
  c.property("hint_button_arrow_path", &TutorialReviewView::hint_button_arrow_path);
  c.property("reset_button_arrow_path", &TutorialReviewView::reset_button_arrow_path);
  c.property("help_button_path", &TutorialReviewView::help_button_path);
  c.property("external_help_button_layout", &TutorialReviewView::external_help_button_layout);
  c.property("top_button_short_side_ratio", &TutorialReviewView::top_button_short_side_ratio);
  c.property("top_button_min_size", &TutorialReviewView::top_button_min_size);
  c.property("top_button_max_size", &TutorialReviewView::top_button_max_size);
  c.property("top_button_gap_short_side_ratio", &TutorialReviewView::top_button_gap_short_side_ratio);
  c.property("top_button_gap_min", &TutorialReviewView::top_button_gap_min);
  c.property("top_button_gap_max", &TutorialReviewView::top_button_gap_max);
  c.property("top_padding_short_side_ratio", &TutorialReviewView::top_padding_short_side_ratio);
  c.property("top_padding_min", &TutorialReviewView::top_padding_min);
  c.property("top_padding_max", &TutorialReviewView::top_padding_max);
  c.property("mobile_step_font_short_side_ratio", &TutorialReviewView::mobile_step_font_short_side_ratio);
  c.property("mobile_step_font_min_size", &TutorialReviewView::mobile_step_font_min_size);
  c.property("mobile_step_font_max_size", &TutorialReviewView::mobile_step_font_max_size);
  c.property("mobile_review_font_short_side_ratio", &TutorialReviewView::mobile_review_font_short_side_ratio);
  c.property("mobile_review_font_min_size", &TutorialReviewView::mobile_review_font_min_size);
  c.property("mobile_review_font_max_size", &TutorialReviewView::mobile_review_font_max_size);
  c.property("mobile_review_minor_font_short_side_ratio", &TutorialReviewView::mobile_review_minor_font_short_side_ratio);
  c.property("mobile_review_minor_font_min_size", &TutorialReviewView::mobile_review_minor_font_min_size);
  c.property("mobile_review_minor_font_max_size", &TutorialReviewView::mobile_review_minor_font_max_size);
  c.property("mobile_step_card_width_scale", &TutorialReviewView::mobile_step_card_width_scale);
  c.property("mobile_review_card_width_scale", &TutorialReviewView::mobile_review_card_width_scale);
  c.property("mobile_step_arrow_short_side_ratio", &TutorialReviewView::mobile_step_arrow_short_side_ratio);
  c.property("mobile_step_arrow_min_size", &TutorialReviewView::mobile_step_arrow_min_size);
  c.property("mobile_step_arrow_max_size", &TutorialReviewView::mobile_step_arrow_max_size);
  c.property("mobile_review_arrow_short_side_ratio", &TutorialReviewView::mobile_review_arrow_short_side_ratio);
  c.property("mobile_review_arrow_min_size", &TutorialReviewView::mobile_review_arrow_min_size);
  c.property("mobile_review_arrow_max_size", &TutorialReviewView::mobile_review_arrow_max_size);
}

// Pairs each card key with its panel's path. These paths are fixed, unlike the registered ones
// above, and each panel must hold a child named BodyLabel. A new card needs an entry here, or
// _sync_presentation leaves it out.
const std::vector<std::pair<std::string, std::string>> TutorialReviewView::OVERVIEW_PANEL_PATHS = {
    {TutorialReviewCatalog::CARD_LOOK, "OverviewLayer/LookCard"},
    {TutorialReviewCatalog::CARD_AIM, "OverviewLayer/AimCard"},
    {TutorialReviewCatalog::CARD_PITCH, "OverviewLayer/PitchCard"},
    {TutorialReviewCatalog::CARD_JUMP, "OverviewLayer/JumpCard"},
    {TutorialReviewCatalog::CARD_BOARD, "OverviewLayer/BoardCard"},
    {CARD_KICK, "OverviewLayer/KickCard"},
    {TutorialReviewCatalog::CARD_HINT_BUTTON, "OverviewLayer/HintButtonCard"},
    {TutorialReviewCatalog::CARD_RESET_BUTTON, "OverviewLayer/ResetButtonCard"},
    {TutorialReviewCatalog::CARD_HELP, "OverviewLayer/HelpCard"},
    {TutorialReviewCatalog::CARD_BOTTOM, "OverviewLayer/BottomTipCard"},
};

namespace {

enum class NodeKind { CONTROL, PANEL, LABEL, TEXTURE, BUTTON };

// One node the view can't run without. The pointer to member lets the check follow the path as
// configured, while default_path is only the text for the error message.
struct RequiredNode {
  NodePath TutorialReviewView::*path;
  const char* default_path;
  NodeKind kind;
};

// objective_icons_path is not listed, so the icons are optional and their users test for null. A
// node added here makes validation fail when it is missing, which hides the whole view.
const RequiredNode kRequiredNodes[] = {
    {&TutorialReviewView::mobile_controls_path, "../MobileControls", NodeKind::CONTROL},
    {&TutorialReviewView::reward_hint_button_path, "../RewardHintPanel/HintButton", NodeKind::BUTTON},
    {&TutorialReviewView::top_objective_banner_path, "../TopObjectiveBanner", NodeKind::CONTROL},
    {&TutorialReviewView::overview_layer_path, "OverviewLayer", NodeKind::CONTROL},
    {&TutorialReviewView::overview_header_panel_path, "OverviewLayer/HeaderPanel", NodeKind::PANEL},
    {&TutorialReviewView::overview_title_path, "OverviewLayer/HeaderPanel/TitleLabel", NodeKind::LABEL},
    {&TutorialReviewView::highlight_layer_path, "HighlightLayer", NodeKind::CONTROL},
    {&TutorialReviewView::joystick_highlight_path, "HighlightLayer/JoystickHighlight", NodeKind::PANEL},
    {&TutorialReviewView::jump_highlight_path, "HighlightLayer/JumpHighlight", NodeKind::PANEL},
    {&TutorialReviewView::kick_highlight_path, "HighlightLayer/KickHighlight", NodeKind::PANEL},
    {&TutorialReviewView::help_highlight_path, "HighlightLayer/HelpHighlight", NodeKind::PANEL},
    {&TutorialReviewView::arrow_layer_path, "ArrowLayer", NodeKind::CONTROL},
    {&TutorialReviewView::look_arrow_left_path, "ArrowLayer/LookArrowLeft", NodeKind::TEXTURE},
    {&TutorialReviewView::look_arrow_right_path, "ArrowLayer/LookArrowRight", NodeKind::TEXTURE},
    {&TutorialReviewView::hud_arrow_path, "ArrowLayer/HudArrow", NodeKind::TEXTURE},
    {&TutorialReviewView::jump_arrow_path, "ArrowLayer/JumpArrow", NodeKind::TEXTURE},
    {&TutorialReviewView::kick_arrow_path, "ArrowLayer/KickArrow", NodeKind::TEXTURE},
    {&TutorialReviewView::vertical_arrow_up_path, "ArrowLayer/VerticalArrowUp", NodeKind::TEXTURE},
    {&TutorialReviewView::vertical_arrow_down_path, "ArrowLayer/VerticalArrowDown", NodeKind::TEXTURE},
    {&TutorialReviewView::aim_arrow_right_path, "ArrowLayer/AimArrowRight", NodeKind::TEXTURE},
    {&TutorialReviewView::help_arrow_right_path, "ArrowLayer/HelpArrowRight", NodeKind::TEXTURE},
    {&TutorialReviewView::hint_button_arrow_path, "ArrowLayer/HintButtonArrow", NodeKind::TEXTURE},
    {&TutorialReviewView::reset_button_arrow_path, "ArrowLayer/ResetButtonArrow", NodeKind::TEXTURE},
    {&TutorialReviewView::help_button_path, "HelpButton", NodeKind::BUTTON},
};

// A null node fails the cast, so a missing node and one of the wrong class both come back false.
// Subclasses pass: BUTTON accepts anything derived from BaseButton.
bool is_kind(Node* node, NodeKind kind) {
  switch (kind) {
    case NodeKind::CONTROL: return dynamic_cast<Control*>(node) != nullptr;
    case NodeKind::PANEL: return dynamic_cast<Panel*>(node) != nullptr;
    case NodeKind::LABEL: return dynamic_cast<Label*>(node) != nullptr;
    case NodeKind::TEXTURE: return dynamic_cast<TextureRect*>(node) != nullptr;
    case NodeKind::BUTTON: return dynamic_cast<BaseButton*>(node) != nullptr;
  }
  return false;
}

bool contains(const std::vector<std::string>& list, const std::string& key) {
  return std::find(list.begin(), list.end(), key) != list.end();
}

/// Which STEP card shows a highlight or arrow, and whether only in touch mode.
struct OverlayRule {
  // A key of the highlight map in _sync_presentation, or an arrow slot's name. An unknown
  // highlight name makes at() throw there, whereas an unknown arrow name is skipped silently.
  const char* node;
  const char* card;  ///< Empty: never shown.
  bool touch_only;
};
// The cards are matched by text, so these must equal the catalogue's keys. The kick highlight
// belongs to the "pitch" card, and so does the kick arrow below.
const OverlayRule kHighlightRules[] = {{"JoystickHighlight", "aim", true},
                                       {"JumpHighlight", "jump", true},
                                       {"KickHighlight", "pitch", true},
                                       {"HelpHighlight", "help", false}};
// In touch mode the step "aim" shows AimArrowRight and the joystick highlight; on desktop it shows
// neither, as both rules are touch_only. The empty card keeps the two vertical arrows hidden even
// in review.
const OverlayRule kArrowRules[] = {{"LookArrowLeft", "look", false},      {"LookArrowRight", "look", false},
                                   {"HudArrow", "board", false},          {"HintButtonArrow", "hint_button", false},
                                   {"ResetButtonArrow", "reset_button", true}, {"JumpArrow", "jump", true},
                                   {"KickArrow", "pitch", true},          {"AimArrowRight", "aim", true},
                                   {"HelpArrowRight", "help", false},     {"VerticalArrowUp", "", false},
                                   {"VerticalArrowDown", "", false}};

}  // namespace

// Built at the first call and shared by the later ones. It ties an arrow's name to its path and
// pulse colour; _cache_nodes fills _arrows from it, so get_arrow finds only the names listed here.
const std::vector<TutorialReviewView::ArrowSlot>& TutorialReviewView::_arrow_slots() {
  static const std::vector<ArrowSlot> slots = {
      {"LookArrowLeft", &TutorialReviewView::look_arrow_left_path, CAMERA_ARROW_COLOR},
      {"LookArrowRight", &TutorialReviewView::look_arrow_right_path, CAMERA_ARROW_COLOR},
      {"HudArrow", &TutorialReviewView::hud_arrow_path, ACTION_ARROW_COLOR},
      {"JumpArrow", &TutorialReviewView::jump_arrow_path, CAMERA_ARROW_COLOR},
      {"KickArrow", &TutorialReviewView::kick_arrow_path, ACTION_ARROW_COLOR},
      {"VerticalArrowUp", &TutorialReviewView::vertical_arrow_up_path, CAMERA_ARROW_COLOR},
      {"VerticalArrowDown", &TutorialReviewView::vertical_arrow_down_path, CAMERA_ARROW_COLOR},
      {"AimArrowRight", &TutorialReviewView::aim_arrow_right_path, ACTION_ARROW_COLOR},
      {"HelpArrowRight", &TutorialReviewView::help_arrow_right_path, HELP_ARROW_COLOR},
      {"HintButtonArrow", &TutorialReviewView::hint_button_arrow_path, ACTION_ARROW_COLOR},
      {"ResetButtonArrow", &TutorialReviewView::reset_button_arrow_path, ACTION_ARROW_COLOR},
  };
  return slots;
}

TutorialReviewView::TutorialReviewView() = default;
TutorialReviewView::~TutorialReviewView() = default;

// --- Becoming ready -----------------------------------------------------------------------------

void TutorialReviewView::_ready() {
  // Ignoring the mouse here and on the layers, panels and labels below lets clicks pass through to
  // the controls underneath.
  set_mouse_filter(MouseFilter::IGNORE);
  set_process_input(true);
  _cache_nodes();
  // Validation reads the maps that _cache_nodes fills, so it has to come second. The result stays
  // in _contract_valid, which the input, layout and opening methods test before doing anything
  // else.
  _contract_valid = _validate();
  if (!_contract_valid) {
    set_visible(false);
    set_process(false);
    return;
  }
  for (Control* layer : {_overview_layer.get(), _highlight_layer.get(), _arrow_layer.get()})
    if (layer) layer->set_mouse_filter(MouseFilter::IGNORE);
  for (auto& [key, panel] : _overview_panels)
    if (panel) panel->set_mouse_filter(MouseFilter::IGNORE);
  for (auto& [key, label] : _overview_labels)
    if (label) label->set_mouse_filter(MouseFilter::IGNORE);
  _configure_extension_nodes();
  // Kept so that the icons can return to the visibility they had here, not simply to visible.
  if (Control* icons = _objective_icons.get()) _objective_icons_initial_visible = icons->is_visible();
  // With a second connection one press would toggle twice, opening the review and closing it at
  // once.
  if (BaseButton* help = _help_button.get(); help && !help->pressed.is_connected(this, &TutorialReviewView::_toggle_review))
    help->pressed.connect(this, &TutorialReviewView::_toggle_review);
  _connect_extension_buttons();
  // Starting values for the comparisons in _process; without them the first frame could take the
  // current locale or input mode for a change.
  _last_locale = get_tree()->translation().get_locale();
  _last_uses_mobile_mode = _uses_mobile_tutorial_mode();
  _sync_text();
  _sync_presentation();
  _apply_layout(true);
}

void TutorialReviewView::_cache_nodes() {
  _mobile_controls = get_node_as<Control>(mobile_controls_path);
  _reward_hint_button = get_node_as<BaseButton>(reward_hint_button_path);
  _top_objective_banner = get_node_as<Control>(top_objective_banner_path);
  _objective_icons = get_node_as<Control>(objective_icons_path);
  _overview_layer = get_node_as<Control>(overview_layer_path);
  _overview_header_panel = get_node_as<Panel>(overview_header_panel_path);
  _overview_title = get_node_as<Label>(overview_title_path);
  _highlight_layer = get_node_as<Control>(highlight_layer_path);
  _joystick_highlight = get_node_as<Panel>(joystick_highlight_path);
  _jump_highlight = get_node_as<Panel>(jump_highlight_path);
  _kick_highlight = get_node_as<Panel>(kick_highlight_path);
  _help_highlight = get_node_as<Panel>(help_highlight_path);
  _arrow_layer = get_node_as<Control>(arrow_layer_path);
  for (const ArrowSlot& slot : _arrow_slots()) _arrows[slot.name] = get_node_as<TextureRect>(this->*slot.path);
  _help_button = get_node_as<BaseButton>(help_button_path);
  _overview_panels.clear();
  _overview_labels.clear();
  for (const auto& [key, path] : OVERVIEW_PANEL_PATHS) {
    _overview_panels[key] = get_node_as<Panel>(NodePath(path));
    _overview_labels[key] = get_node_as<Label>(NodePath(path + "/BodyLabel"));
  }
  _cache_extension_nodes();
}

// Goes on after a failure so that one run logs each missing node. The outcome so far is handed to
// the extension check, whose answer is the final one.
bool TutorialReviewView::_validate() {
  bool valid = true;
  for (const RequiredNode& r : kRequiredNodes) {
    if (is_kind(get_node_or_null(this->*r.path), r.kind)) continue;
    log_error("TutorialReviewView is missing authored node: %s", r.default_path);
    valid = false;
  }
  for (const auto& [key, path] : OVERVIEW_PANEL_PATHS) {
    if (_overview_panels[key] && _overview_labels[key]) continue;
    log_error("TutorialReviewView is missing authored card nodes for %s.", key);
    valid = false;
  }
  // A missing node was already reported by the loop above, so this catches only a control of
  // another class. Both methods are named because the layout calls both.
  if (_mobile_controls && !dynamic_cast<MobileControls*>(_mobile_controls.get())) {
    log_error("TutorialReviewView requires MobileControls.%s().", "get_control_rects");
    log_error("TutorialReviewView requires MobileControls.%s().", "get_layout_safe_rect");
    valid = false;
  }
  return _validate_extension_contract(valid);
}

// Puts the icons back when the view leaves the tree, so they don't stay hidden after it has gone.
void TutorialReviewView::_exit_tree() { _restore_desktop_objective_icons(); }

// --- Modes --------------------------------------------------------------------------------------

void TutorialReviewView::_set_presentation_mode(int mode) {
  // The range test relies on normal being the lowest mode value and review the highest. A refused
  // mode leaves the current one in place.
  if (mode < PRESENTATION_NORMAL || mode > PRESENTATION_REVIEW) {
    log_error("TutorialReviewView received invalid presentation mode: %d", mode);
    return;
  }
  // Stored first, because _sync_presentation decides from it what is shown. The forced layout
  // skips the comparison in _apply_layout, which might see no moved rectangle after a pure mode
  // change.
  _presentation_mode = mode;
  _sync_presentation();
  _apply_layout(true);
  // Sizes and positions that nodes take only after the change are picked up at the end of the frame.
  call_deferred([this] { _apply_layout(true); });
}

// The key must be in the step list of the current input mode, so a card that only touch mode lists
// is refused on desktop. A refusal leaves the shown mode and card unchanged.
bool TutorialReviewView::show_step(const std::string& card_key) {
  if (!_contract_valid) return false;
  if (!contains(_active_step_card_keys(), card_key)) {
    log_error("TutorialReviewView cannot show an unknown step card: %s", card_key);
    return false;
  }
  // Set before the mode, since the mode change picks the visible card by this key.
  _presentation_card_key = card_key;
  _set_presentation_mode(PRESENTATION_STEP);
  return true;
}

// Works after a failed validation as well: it then resets the state and hides the layers, but
// skips the layout.
void TutorialReviewView::show_normal() {
  _presentation_card_key.clear();
  if (!_contract_valid) {
    _presentation_mode = PRESENTATION_NORMAL;
    _sync_presentation();
    return;
  }
  _set_presentation_mode(PRESENTATION_NORMAL);
}

// Returns false when nothing was opened, and emits no signal then. The check for an open review
// also protects _presentation_before_review, which a second call would overwrite with the review
// mode.
bool TutorialReviewView::open_review() {
  if (!_contract_valid || is_review_open()) return false;
  _presentation_before_review = _presentation_mode;
  _set_presentation_mode(PRESENTATION_REVIEW);
  // Emitted last, so that listeners already find get_presentation_mode() answering "review".
  review_opened.emit();
  return true;
}

// Returns to the mode the review was opened from. Opened during the step "jump", it comes back to
// that card, as opening and closing leave _presentation_card_key alone.
bool TutorialReviewView::close_review() {
  if (!is_review_open()) return false;
  // Falls back to normal, so that closing can't lead into the review again.
  const int back = _presentation_before_review == PRESENTATION_REVIEW ? PRESENTATION_NORMAL : _presentation_before_review;
  _set_presentation_mode(back);
  review_closed.emit();
  return true;
}

void TutorialReviewView::_toggle_review() {
  if (is_review_open()) close_review();
  else open_review();
}

// --- Queries ------------------------------------------------------------------------------------

std::string TutorialReviewView::get_presentation_mode() const {
  switch (_presentation_mode) {
    case PRESENTATION_NORMAL: return "normal";
    case PRESENTATION_STEP: return "step";
    case PRESENTATION_REVIEW: return "review";
    default:
      log_error("TutorialReviewView has invalid presentation mode: %d", _presentation_mode);
      return "normal";
  }
}

std::vector<std::string> TutorialReviewView::_step_card_keys_for_mode(bool uses_mobile_mode) {
  return uses_mobile_mode ? TutorialReviewCatalog::MOBILE_TUTORIAL_STEP_CARD_KEYS
                          : TutorialReviewCatalog::DESKTOP_TUTORIAL_STEP_CARD_KEYS;
}

std::vector<std::string> TutorialReviewView::get_tutorial_step_card_keys_for_mode(bool uses_mobile_mode) const {
  return _step_card_keys_for_mode(uses_mobile_mode);
}

// Cards outside the active step list are left out even if visible, and the order is that of the
// list.
std::vector<std::string> TutorialReviewView::get_visible_overview_card_keys() const {
  std::vector<std::string> keys;
  for (const std::string& key : _active_step_card_keys()) {
    auto it = _overview_panels.find(key);
    if (it != _overview_panels.end() && it->second && it->second->is_visible()) keys.push_back(key);
  }
  return keys;
}

// Includes cards that are hidden at the moment; a card without a panel gets an empty rectangle.
std::map<std::string, Rect2> TutorialReviewView::get_review_card_rects() const {
  std::map<std::string, Rect2> rects;
  for (const std::string& key : _active_step_card_keys()) rects[key] = _card_rect(key);
  return rects;
}

std::string TutorialReviewView::get_overview_text() const {
  std::vector<std::string> parts;
  if (Label* title = _overview_title.get()) parts.push_back(title->get_text());
  for (const std::string& key : _active_step_card_keys()) {
    auto it = _overview_labels.find(key);
    if (it != _overview_labels.end() && it->second) parts.push_back(it->second->get_text());
  }
  std::string text;
  // The line break goes in only once there is text, so an empty title adds no blank first line:
  // the parts "", "A" and "B" give two lines, not three.
  for (const std::string& p : parts) text += (text.empty() ? "" : "\n") + p;
  return text;
}

// Null gives an empty rectangle. With the parent at (100, 50) and the node placed at (20, 10) the
// result starts at (120, 60); a parent that isn't a Control counts as (0, 0).
Rect2 TutorialReviewView::_screen_rect(const Control* node) const {
  if (!node) return {};
  // The placed rectangle, unaffected by scale about the pivot (press feedback, arrow pulse).
  Vector2 origin(0.0f);
  if (auto* parent = dynamic_cast<const Control*>(node->get_parent())) origin = parent->get_global_position();
  return {origin + node->get_position(), node->get_size()};
}

Rect2 TutorialReviewView::_card_rect(const std::string& key) const {
  auto it = _overview_panels.find(key);
  return it == _overview_panels.end() ? Rect2() : _screen_rect(it->second);
}

Rect2 TutorialReviewView::get_help_button_rect() const { return _screen_rect(_help_button.get()); }
Rect2 TutorialReviewView::get_hint_button_rect() const { return _screen_rect(_reward_hint_button.get()); }

// The reset button belongs to MobileControls, so its rectangle comes from there under the key
// "reset"; it is empty when that key isn't reported.
Rect2 TutorialReviewView::get_reset_button_rect() const {
  const auto rects = _get_mobile_control_rects();
  auto it = rects.find("reset");
  return it == rects.end() ? Rect2() : it->second;
}

std::map<std::string, Rect2> TutorialReviewView::get_top_control_rects() const {
  auto rects = _get_mobile_control_rects();
  rects["review"] = get_help_button_rect();
  return rects;
}

// Null for a name without a slot, so callers have to test the result.
TextureRect* TutorialReviewView::get_arrow(const std::string& name) const {
  auto it = _arrows.find(name);
  return it == _arrows.end() ? nullptr : it->second.get();
}

std::map<std::string, Rect2> TutorialReviewView::_get_mobile_control_rects() const {
  auto* controls = dynamic_cast<MobileControls*>(_mobile_controls.get());
  return controls ? controls->get_control_rects() : std::map<std::string, Rect2>{};
}

// An empty rectangle means there is no usable safe area. The flag limits the message to one per
// bad spell: as this runs each frame through _apply_layout, it would otherwise flood the log. A
// valid rectangle clears it, so a later failure is reported again.
Rect2 TutorialReviewView::_get_layout_safe_rect() const {
  auto* controls = dynamic_cast<MobileControls*>(_mobile_controls.get());
  if (!controls) return {};
  const Rect2 safe = controls->get_layout_safe_rect();
  if (!_has_rect(safe)) {
    if (!_safe_area_error_reported) log_error("TutorialReviewView requires a valid mobile layout safe rect.");
    _safe_area_error_reported = true;
    return {};
  }
  _safe_area_error_reported = false;
  return safe;
}

// Visible on-screen controls decide first, which makes touch mode work on a desktop system too.
// After them come the platform features, and last a touchscreen, so a desktop machine with one
// also counts as mobile. Without a tree or visible controls the answer is false.
bool TutorialReviewView::_uses_mobile_tutorial_mode() const {
  if (Control* controls = _mobile_controls.get(); controls && controls->is_visible()) return true;
  SceneTree* tree = get_tree();
  if (!tree) return false;
  const OS& os = tree->os();
  if (os.has_feature("mobile") || os.has_feature("android") || os.has_feature("ios")) return true;
  return tree->display().is_touchscreen_available();
}

// --- Per frame, input, resize -------------------------------------------------------------------

void TutorialReviewView::_process(double delta) {
  if (!_contract_valid || !is_visible()) return;
  const std::string locale = get_tree()->translation().get_locale();
  // The comparison in _apply_layout looks at rectangles and not at texts, so after a change of
  // language the layout has to be forced.
  if (locale != _last_locale) {
    _last_locale = locale;
    _sync_text();
    _apply_layout(true);
  }
  const bool mobile = _uses_mobile_tutorial_mode();
  if (mobile != _last_uses_mobile_mode) {
    // The old value is saved because the hook receives both, and the new one is stored before the
    // call so that the change is handled once. Visibility is synced as well, since the step list
    // and the touch-only overlays depend on the mode.
    const bool previous = _last_uses_mobile_mode;
    _last_uses_mobile_mode = mobile;
    _on_input_mode_changed(previous, mobile);
    _sync_text();
    _sync_presentation();
    _apply_layout(true);
  }
  // The cheap check for the frames in between: it lays out only if the viewport or a dependency
  // rectangle differs from last time.
  _apply_layout(false);
  _update_arrow_pulse(delta);
}

void TutorialReviewView::_input(InputEvent& event) {
  // Only an open review takes the cancel action; otherwise the event is left for other handlers.
  if (!_contract_valid || !is_visible() || !is_review_open()) return;
  if (!event.is_action_pressed(get_tree()->input().map(), "ui_cancel")) return;
  close_review();
  get_viewport()->set_input_as_handled();
}

void TutorialReviewView::_size_changed() {
  // A resize can arrive before _ready has cached the nodes; _ready does its own layout afterwards.
  if (is_node_ready()) _apply_layout(true);
}

// --- Texts --------------------------------------------------------------------------------------

std::string TutorialReviewView::_tr_required(const std::string& key) const {
  // A missing key comes back as itself, so the gap is logged and the raw key appears on screen.
  const std::string text = get_tree()->translation().translate(key);
  if (text == key) log_error("TutorialReviewView is missing translation key: %s", key);
  return text;
}

void TutorialReviewView::_sync_text() {
  const bool mobile = _uses_mobile_tutorial_mode();
  if (BaseButton* help = _help_button.get()) help->tooltip_text = _tr_required(mobile ? KEY_HELP_TOOLTIP : KEY_DESKTOP_HELP_TOOLTIP);
  if (Label* title = _overview_title.get()) title->set_text(_tr_required(mobile ? KEY_OVERVIEW_TITLE : KEY_DESKTOP_OVERVIEW_TITLE));
  // The translation is fetched before the label is tested, so a missing key is logged even for a
  // card without a label. Cards outside this table get no text here.
  for (const auto& [card, key] : TutorialReviewCatalog::translation_keys(mobile)) {
    const std::string text = _tr_required(key);
    if (Label* label = _overview_labels[card]) label->set_text(text);
  }
  _sync_extension_text();
}

// --- Presentation -------------------------------------------------------------------------------

void TutorialReviewView::_set_control_visible(CanvasItem* node, bool visible) {
  if (node) node->set_visible(visible);
}

void TutorialReviewView::_sync_presentation() {
  const bool overview = _presentation_mode == PRESENTATION_STEP || _presentation_mode == PRESENTATION_REVIEW;
  const bool review = _presentation_mode == PRESENTATION_REVIEW;
  const bool mobile = _uses_mobile_tutorial_mode();
  _set_control_visible(_overview_layer.get(), overview);
  _set_control_visible(_highlight_layer.get(), overview);
  _set_control_visible(_arrow_layer.get(), overview);
  _set_control_visible(_overview_header_panel.get(), review);
  _set_control_visible(_overview_title.get(), review);
  const std::vector<std::string> steps = _active_step_card_keys();
  for (const auto& [key, path] : OVERVIEW_PANEL_PATHS) {
    // A step card must also be in the active list, which is checked again here because the input
    // mode can change while the step is showing.
    const bool shown = contains(steps, key) &&
                       (review || (_presentation_mode == PRESENTATION_STEP && key == _presentation_card_key));
    _set_control_visible(_overview_panels[key], shown);
    _set_control_visible(_overview_labels[key], shown);
  }
  // In review each rule with a card applies, subject to touch_only; in a step the rule's card must
  // also be the current one. The step "look" thus gives both look arrows and no highlight.
  auto overlay_shown = [&](const OverlayRule& rule) {
    if (!overview || rule.card[0] == '\0') return false;
    if (rule.touch_only && !mobile) return false;
    return review || _presentation_card_key == rule.card;
  };
  const std::map<std::string, Panel*> highlights = {{"JoystickHighlight", _joystick_highlight.get()},
                                                    {"JumpHighlight", _jump_highlight.get()},
                                                    {"KickHighlight", _kick_highlight.get()},
                                                    {"HelpHighlight", _help_highlight.get()}};
  for (const OverlayRule& rule : kHighlightRules) _set_control_visible(highlights.at(rule.node), overlay_shown(rule));
  for (const OverlayRule& rule : kArrowRules) _set_control_visible(get_arrow(rule.node), overlay_shown(rule));
  _sync_extension_visuals();
}

void TutorialReviewView::_update_arrow_pulse(double delta) {
  _pulse_seconds += delta;
  // s swings between -1 and 1, 1.4 times a second, so the scale runs from 0.94 to 1.06 and the
  // alpha from 0.68 to 0.96. After about 0.18 seconds s is 1 and both reach their peak.
  const float s = float(std::sin(_pulse_seconds * 2.0 * M_PI * 1.4));
  const float scale = 1.0f + s * 0.06f;
  const float alpha = 0.82f + s * 0.14f;
  for (const ArrowSlot& slot : _arrow_slots()) {
    TextureRect* arrow = get_arrow(slot.name);
    if (!arrow) continue;
    if (arrow->is_visible()) {
      arrow->set_scale(Vector2(scale));
      arrow->set_modulate(Color(slot.color.r, slot.color.g, slot.color.b, alpha));
    } else {
      // Hidden arrows go back to neutral, so nothing of the pulse is left in them.
      arrow->set_scale(Vector2(1.0f));
      arrow->set_modulate(Color(1, 1, 1, 1));
    }
  }
}

void TutorialReviewView::_hide_desktop_objective_icons() {
  if (Control* icons = _objective_icons.get()) icons->set_visible(false);
}

// Sets the saved visibility, so icons that were hidden at the start stay hidden.
void TutorialReviewView::_restore_desktop_objective_icons() {
  if (Control* icons = _objective_icons.get()) icons->set_visible(_objective_icons_initial_visible);
}

// --- Relayout -----------------------------------------------------------------------------------

void TutorialReviewView::_apply_layout(bool force) {
  if (!_contract_valid || !get_tree()) return;
  const Vector2 viewport = get_viewport()->get_size();
  // Returns before anything is stored, so the next call with a real size still sees a change.
  if (viewport.x <= 0.0f || viewport.y <= 0.0f) return;
  const auto controls = _get_mobile_control_rects();
  // A control that isn't reported counts as an empty rectangle, so its appearing or vanishing also
  // triggers a layout.
  auto control = [&](const char* key) {
    auto it = controls.find(key);
    return it == controls.end() ? Rect2() : it->second;
  };
  // What the layout is compared by. An input missing from this list wouldn't cause a new layout
  // when it moves; if, for instance, only "jump" shifts by ten pixels, the lists differ and the
  // next frame lays out again.
  std::vector<Rect2> dependencies = {_get_layout_safe_rect(), _screen_rect(_top_objective_banner.get()),
                                     get_hint_button_rect(), control("joystick"), control("kick"), control("jump"),
                                     control("reset"), control("level_select"), control("music")};
  if (!force && viewport == _last_viewport_size && dependencies == _last_layout_dependency_rects) return;
  _last_viewport_size = viewport;
  _last_layout_dependency_rects = std::move(dependencies);
  _layout_help_button(viewport);
  _layout_overview(viewport);
  _layout_extension(viewport);
  _layout_arrows(viewport);
}

}  // namespace qv
