// Geometry of the controls views: the help button, the REVIEW header, the cards in the desktop
// landscape, portrait and touch landscape layouts, the highlight rings and the arrows.

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/panels.h"
#include "game/ui/mobile_controls.h"
#include "game/ui/mobile_controls_layout.h"
#include "game/ui/tutorial_review_catalog.h"
#include "game/ui/tutorial_review_view.h"

namespace qv {

namespace {

int round_int(float v) { return int(std::lround(v)); }

std::string rect_text(const Rect2& r) {
  return debug_vector_text(r.position) + " " + debug_vector_text(r.size);
}

/// The card's target, side and offset (times the short side) in the touch landscape STEP.
struct StepPlacement {
  const char* card;
  // One of the MOBILE_TARGET names understood by `_target_rect`. Another string gives an empty
  // rectangle and sends the card to the fallback positions.
  const char* target;
  const char* side;
  // Added after the side placement and before clamping. With a short side of 1080, the board's
  // {-0.3, -0.04} moves its card 324 left and 43.2 up.
  Vector2 offset;
};
// Each row is a starting position, not a final one, since the result is clamped into the safe
// rectangle. The "pitch" card is tied to the kick control, and `_layout_arrows` uses the same
// pairing.
const StepPlacement MOBILE_STEP_CARD_PLACEMENTS[] = {
    {"look", TutorialReviewView::MOBILE_TARGET_LOOK, "above", {-0.16f, 0.03f}},
    {"aim", TutorialReviewView::MOBILE_TARGET_JOYSTICK, "right", {0.1f, 0.0f}},
    {"pitch", TutorialReviewView::MOBILE_TARGET_KICK, "above", {0.0f, -0.08f}},
    {"jump", TutorialReviewView::MOBILE_TARGET_JUMP, "left", {0.0f, -0.25f}},
    {"board", TutorialReviewView::MOBILE_TARGET_BOARD, "below_left", {-0.3f, -0.04f}},
    {"hint_button", TutorialReviewView::MOBILE_TARGET_HINT_BUTTON, "below", {0.03f, 0.0f}},
    {"reset_button", TutorialReviewView::MOBILE_TARGET_RESET_BUTTON, "below", {-0.08f, 0.08f}},
    {"help", TutorialReviewView::MOBILE_TARGET_HELP, "below", {0.1f, 0.1f}},
};

// Returns null for a card without a row, and the caller then leaves that card where it is.
const StepPlacement* step_placement(const std::string& card) {
  for (const StepPlacement& p : MOBILE_STEP_CARD_PLACEMENTS)
    if (card == p.card) return &p;
  return nullptr;
}

}  // namespace

// --- Shared helpers -----------------------------------------------------------------------------

std::shared_ptr<StyleBoxFlat> TutorialReviewView::_own_flat_style(Control* node, const std::string& name) {
  // A missing style or one that is not flat yields null, so callers have to test the result before
  // changing corners or borders.
  auto flat = std::dynamic_pointer_cast<StyleBoxFlat>(node->get_theme_stylebox(name));
  if (!flat) return nullptr;
  // A style shared with other nodes (or the theme) is copied before the view changes it.
  auto key = std::make_pair(static_cast<const Control*>(node), name);
  auto it = _own_styles.find(key);
  // The style in effect is already this view's copy, so repeated layout passes reuse it. If
  // another style has been set since, the pointers differ and the new one is copied and replaces
  // the stored entry.
  if (it != _own_styles.end() && it->second == flat) return flat;
  auto copy = flat->duplicate_flat();
  node->add_theme_stylebox_override(name, copy);
  _own_styles[key] = copy;
  return copy;
}

// Applies a rectangle in the parent's coordinates and tolerates a null node, so callers can pass
// the result of a weak reference directly.
void TutorialReviewView::_set_control_rect(Control* node, const Rect2& rect) {
  if (!node) return;
  node->set_anchors_preset(PRESET_TOP_LEFT, true);
  // The minimum from the previous pass is cleared before the new size is set. Otherwise a larger
  // old minimum could keep the node from shrinking.
  node->set_custom_minimum_size(Vector2(0.0f));
  node->set_position(rect.position);
  node->set_size(rect.size);
  node->set_custom_minimum_size(rect.size);
  // A centred pivot makes rotation turn the node in place, which the arrows rely on when they are
  // rotated after being positioned.
  node->set_pivot_offset(rect.size * 0.5f);
}

bool TutorialReviewView::_rect_overlaps_any(const Rect2& rect, const std::vector<Rect2>& rects) {
  // Touching edges count as overlapping here.
  for (const Rect2& r : rects) {
    // Empty entries stand for something absent and must not block a position.
    if (!_has_rect(r)) continue;
    // The comparisons are strict: a rectangle ending at x = 100 is not apart from one starting at
    // x = 100.
    const bool apart = rect.end().x < r.position.x || r.end().x < rect.position.x || rect.end().y < r.position.y ||
                       r.end().y < rect.position.y;
    if (!apart) return true;
  }
  return false;
}

// Moves the rectangle without resizing it. One that is larger than the bounds is pinned to their
// top left and sticks out at the other end.
Rect2 TutorialReviewView::_clamp_rect_into(const Rect2& rect, const Rect2& bounds) {
  Rect2 r = rect;
  // The inner max keeps the upper limit from falling below the lower one. With bounds from 100 to
  // 400 and a width of 500, the limit would be -100; it becomes 100, and x settles at 100.
  r.position.x = layout_clamp(r.position.x, bounds.position.x, std::max(bounds.position.x, bounds.end().x - r.size.x));
  r.position.y = layout_clamp(r.position.y, bounds.position.y, std::max(bounds.position.y, bounds.end().y - r.size.y));
  return r;
}

// Picks the first candidate that passes, so callers list them by preference. Candidates are
// clamped first, which means the tests see the positions that would really be used.
Rect2 TutorialReviewView::_choose_available_rect(const std::vector<Rect2>& candidates, const Rect2& safe,
                                                 const std::vector<Rect2>& forbidden,
                                                 const std::vector<Rect2>& placed) {
  if (candidates.empty()) return {safe.position, Vector2(0.0f)};
  std::vector<Rect2> clamped;
  for (const Rect2& c : candidates) clamped.push_back(_clamp_rect_into(c, safe));
  // First choice: clear of both the HUD and the cards already placed.
  for (const Rect2& c : clamped)
    if (!_rect_overlaps_any(c, forbidden) && !_rect_overlaps_any(c, placed)) return c;
  // Next, covering a HUD element is accepted before covering another card, since overlapping cards
  // would hide each other's text.
  for (const Rect2& c : clamped)
    if (!_rect_overlaps_any(c, placed)) return c;
  for (const Rect2& c : clamped)
    if (!_rect_overlaps_any(c, forbidden)) return c;
  // When each candidate collides with something in both lists, the preferred one is used anyway,
  // so a card still gets a position.
  return clamped.front();
}

std::optional<TutorialReviewView::TouchLayoutMetrics> TutorialReviewView::_get_mobile_layout_metrics(
    Vector2 viewport) const {
  TouchLayoutMetrics m;
  m.viewport_size = viewport;
  m.short_side = std::min(viewport.x, viewport.y);
  const float s = m.short_side;
  // With a short side of 1080 the margin is 34.56 and the gap 23.76. The clamps keep both usable
  // on very small and very large screens.
  m.margin = layout_clamp(s * 0.032f, 18.0f, 42.0f);
  m.gap = layout_clamp(s * 0.022f, 14.0f, 30.0f);
  // Growing by a negative amount shrinks the rectangle on each side, so cards clamped into it keep
  // the margin from the screen's usable edge.
  const Rect2 safe = _get_layout_safe_rect().grow(-m.margin);
  if (!_has_rect(safe)) {
    log_error("TutorialReviewView cannot lay out cards inside the current safe area: %s", rect_text(safe));
    return std::nullopt;
  }
  m.safe_rect = safe;
  m.step_mode = _presentation_mode == PRESENTATION_STEP;
  m.width_scale =
      layout_clamp(m.step_mode ? mobile_step_card_width_scale : mobile_review_card_width_scale, 0.9f, 1.05f);
  // A short side of 1080 gives 36.72, cut to 34 by the default maximum.
  const int step_font = round_int(
      layout_clamp(s * mobile_step_font_short_side_ratio, float(mobile_step_font_min_size), float(mobile_step_font_max_size)));
  m.body_font_size = m.step_mode ? step_font
                                 : round_int(layout_clamp(s * mobile_review_font_short_side_ratio,
                                                          float(mobile_review_font_min_size),
                                                          float(mobile_review_font_max_size)));
  // In STEP the tip is as large as the card text. Otherwise 1080 gives 22.68, rounded to 23,
  // against 26 for the body.
  m.minor_font_size = m.step_mode ? step_font
                                  : round_int(layout_clamp(s * mobile_review_minor_font_short_side_ratio,
                                                           float(mobile_review_minor_font_min_size),
                                                           float(mobile_review_minor_font_max_size)));
  return m;
}

// Collects the visible HUD areas that freely placed cards should avoid, each widened by a part of
// the gap so that a card does not sit right against it. Hidden nodes and empty rectangles are left
// out and block nothing.
std::vector<Rect2> TutorialReviewView::_layout_mobile_forbidden_rects(const TouchLayoutMetrics& m) const {
  std::vector<Rect2> rects;
  if (Control* banner = _top_objective_banner.get(); banner && banner->is_visible()) {
    const Rect2 r = _screen_rect(banner);
    if (_has_rect(r)) rects.push_back(r.grow(m.gap * 0.35f));
  }
  if (BaseButton* help = _help_button.get(); help && help->is_visible()) {
    const Rect2 r = get_help_button_rect();
    if (_has_rect(r)) rects.push_back(r.grow(m.gap * 0.45f));
  }
  // Visibility is checked through the whole tree because the button sits inside a panel, and a
  // hidden parent hides it too.
  if (Control* hint = _reward_hint_button.get(); hint && hint->is_visible_in_tree()) {
    const Rect2 r = get_hint_button_rect();
    if (_has_rect(r)) rects.push_back(r.grow(m.gap * 0.45f));
  }
  auto* controls = dynamic_cast<MobileControls*>(_mobile_controls.get());
  if (controls && controls->is_visible()) {
    const auto control_rects = controls->get_control_rects();
    for (int i = 0; i < TOUCH_CONTROL_COUNT; ++i) {
      Control* node = controls->get_control(TouchControl(i));
      if (!node || !node->is_visible_in_tree()) continue;
      // `at` throws for an absent key, so the rectangle map must hold an entry for each control
      // that is visible here.
      const Rect2 r = control_rects.at(touch_control_key(TouchControl(i)));
      if (_has_rect(r)) rects.push_back(r.grow(m.gap * 0.45f));
    }
  }
  return rects;
}

// Space between card edge and text on each side. Height measurement and label placement both read
// it, so the measured width matches the real one.
Vector2 TutorialReviewView::_card_label_inset(const std::string& key) {
  return key == TutorialReviewCatalog::CARD_BOTTOM ? Vector2(18.0f, 5.0f) : Vector2(16.0f, 8.0f);
}

// Sets panel, label and font together so they cannot drift apart. The label's rectangle is
// relative to the panel, so it starts at the inset and not at the card's screen position.
void TutorialReviewView::_set_card_rect(const std::string& key, const Rect2& rect, int font_size) {
  Panel* panel = _overview_panels[key];
  Label* label = _overview_labels[key];
  if (!panel || !label) return;
  _set_control_rect(panel, rect);
  const Vector2 inset = _card_label_inset(key);
  // A 300 by 70 card leaves 268 by 54 for its text with the usual inset. The floor of 1 keeps a
  // tiny card from giving the label a negative size.
  _set_control_rect(label, Rect2(inset, Vector2(std::max(rect.size.x - 2.0f * inset.x, 1.0f),
                                                std::max(rect.size.y - 2.0f * inset.y, 1.0f))));
  label->add_theme_font_size_override("font_size", font_size);
  label->set_horizontal_alignment(key == TutorialReviewCatalog::CARD_BOTTOM ? HorizontalAlignment::CENTER
                                                                             : HorizontalAlignment::LEFT);
}

// Finds the height a card needs for its current text at a given width. It grows beyond the base
// when the text wraps onto more lines, up to the ceiling.
float TutorialReviewView::_mobile_card_height_for_text(const std::string& key, float width, float base_height,
                                                       int font_size, float ceiling) const {
  auto it = _overview_labels.find(key);
  Label* label = it == _overview_labels.end() ? nullptr : it->second;
  if (!label) return base_height;
  const Vector2 inset = _card_label_inset(key);
  // At least six font sizes of width are assumed, so a very narrow card does not report an
  // enormous height from wrapping at almost each letter.
  const float usable = std::max(width - 2.0f * inset.x, float(font_size) * 6.0f);
  // The measurement depends on the label's font, so it is set first, even in this const method.
  // `_set_card_rect` must later use the same size or the height no longer fits.
  label->add_theme_font_size_override("font_size", font_size);
  float text = label->get_wrapped_text_height(usable) + 2.0f * inset.y;
  // One spare line for wrapped text. Measured text of 200 plus insets of 16 and a line of 34 gives
  // 250.
  if (label->get_autowrap_mode() != Label::AutowrapMode::OFF) text += label->get_line_height();
  // The base wins over a smaller ceiling: base 160 with ceiling 120 gives 160, while a need of 250
  // with ceiling 200 gives 200.
  return layout_clamp(std::max(base_height, text), base_height, std::max(base_height, ceiling));
}

Rect2 TutorialReviewView::_look_zone(Vector2 v) const {
  const Vector2 size(std::max(v.x * 0.24f, 260.0f), std::max(v.y * 0.18f, 130.0f));
  return {Vector2(v.x * 0.5f, v.y * 0.42f) - size * 0.5f, size};
}

// Yields an empty rectangle for an unknown name or an absent control. Callers check it with
// `_has_rect` before aiming at it.
Rect2 TutorialReviewView::_target_rect(const std::string& target, Vector2 viewport) const {
  const auto controls = _get_mobile_control_rects();
  auto control = [&](const char* key) {
    auto it = controls.find(key);
    return it == controls.end() ? Rect2() : it->second;
  };
  if (target == MOBILE_TARGET_LOOK) return _look_zone(viewport);
  if (target == MOBILE_TARGET_JOYSTICK) return control("joystick");
  if (target == MOBILE_TARGET_KICK) return control("kick");
  if (target == MOBILE_TARGET_JUMP) return control("jump");
  if (target == MOBILE_TARGET_BOARD) return _screen_rect(_top_objective_banner.get());
  if (target == MOBILE_TARGET_HINT_BUTTON) return get_hint_button_rect();
  if (target == MOBILE_TARGET_RESET_BUTTON) return control("reset");
  if (target == MOBILE_TARGET_HELP) return get_help_button_rect();
  return {};
}

// Puts a card beside its target, centred along the shared edge. For a target at (100, 100) sized
// 50 by 50, a 200 by 80 card and a gap of 20, "above" gives (25, 0). The result may leave the
// screen, so the caller clamps it.
Rect2 TutorialReviewView::_mobile_card_rect_for_side(const std::string& side, Vector2 size, const Rect2& target,
                                                     float gap) {
  const Vector2 t = target.center();
  if (side == "above") return {Vector2(t.x - size.x * 0.5f, target.position.y - size.y - gap), size};
  if (side == "below") return {Vector2(t.x - size.x * 0.5f, target.end().y + gap), size};
  // Lines up the left edges instead of the centres.
  if (side == "below_left") return {Vector2(target.position.x, target.end().y + gap), size};
  if (side == "left") return {Vector2(target.position.x - size.x - gap, t.y - size.y * 0.5f), size};
  if (side == "right") return {Vector2(target.end().x + gap, t.y - size.y * 0.5f), size};
  // An unrecognised side centres the card on top of the target.
  return {t - size * 0.5f, size};
}

// --- Help button --------------------------------------------------------------------------------

void TutorialReviewView::_layout_help_button(Vector2 viewport) {
  BaseButton* help = _help_button.get();
  if (!help || external_help_button_layout) return;
  const float s = std::min(viewport.x, viewport.y);
  const float padding = layout_clamp(s * top_padding_short_side_ratio, top_padding_min, top_padding_max);
  const float gap = layout_clamp(s * top_button_gap_short_side_ratio, top_button_gap_min, top_button_gap_max);
  // At 1080 the padding is 48.6, the gap 19.44 and the side 96 after the cut from 97.2.
  const float side = layout_clamp(s * top_button_short_side_ratio, top_button_min_size, top_button_max_size);
  const Rect2 safe = _get_layout_safe_rect();
  // Without a usable area the button keeps its previous place.
  if (!_has_rect(safe)) return;
  Vector2 corner;
  if (!_uses_mobile_tutorial_mode()) {
    // At 1920 by 1080 with the whole screen usable, this gives (1775.4, 48.6).
    corner = {safe.end().x - padding - side, safe.position.y + padding};
  } else {
    const auto rects = _get_mobile_control_rects();
    std::optional<Rect2> chosen;
    // The button joins the top row to the left of its leftmost member. Controls without a
    // rectangle are skipped, so the row may lack some of the three.
    for (const char* key : {"music", "level_select", "reset"}) {
      auto it = rects.find(key);
      if (it == rects.end() || !_has_rect(it->second)) continue;
      if (!chosen || it->second.position.x < chosen->position.x) chosen = it->second;
    }
    if (!chosen) {
      log_error("TutorialReviewView cannot place HelpButton without authored mobile top-control rects.");
      return;
    }
    // A leftmost control at x = 1500 with a gap of 19.44 and a side of 96 puts the button at x =
    // 1384.56, level with that control's top.
    corner = {chosen->position.x - gap - side, chosen->position.y};
  }
  // A crowded row could push the button past the left edge, so it is brought back into the safe
  // area.
  corner.x = layout_clamp(corner.x, safe.position.x, safe.end().x - side);
  corner.y = layout_clamp(corner.y, safe.position.y, safe.end().y - side);
  _set_control_rect(help, Rect2(corner, Vector2(side)));
  // Each state has its own style, so all four need the same shape or the button would change
  // outline on hover or press.
  for (const char* state : {"normal", "hover", "pressed", "focus"}) {
    auto flat = _own_flat_style(help, state);
    if (!flat) {
      log_error("TutorialReviewView HelpButton is missing %s style.", state);
      continue;
    }
    // Half the side as radius turns the square into a circle, 48 for a side of 96.
    flat->set_corner_radius_all(round_int(side * 0.5f));
    flat->set_border_width_all(2);
  }
  help->add_theme_font_size_override("font_size", round_int(layout_clamp(side * 0.54f, 30.0f, 44.0f)));
  help->queue_redraw();
}

// --- Header and cards ---------------------------------------------------------------------------

void TutorialReviewView::_layout_overview(Vector2 v) {
  // Places the header and then picks one of three card layouts. The header goes first because the
  // REVIEW layouts read its screen rectangle to keep cards off it.
  const float w = v.x, h = v.y, s = std::min(w, h);
  // A square viewport counts as landscape.
  const bool landscape = w >= h;
  const bool mobile = _uses_mobile_tutorial_mode();
  const float margin = layout_clamp(s * 0.03f, 16.0f, 34.0f);
  // At a width of 1920 the wanted 883.2 is cut to 760 on touch screens and to 590 on desktop.
  const float header_w = layout_clamp(landscape ? w * 0.46f : w * 0.82f, 360.0f, landscape && mobile ? 760.0f : 590.0f);
  const float header_h = landscape ? (mobile ? 72.0f : 46.0f) : 54.0f;
  float header_y = margin * 0.5f;
  if (!landscape) {
    // Portrait keeps the header below the top inset (a notch or status bar).
    const Rect2 safe = _get_layout_safe_rect();
    if (_has_rect(safe)) header_y = std::max(header_y, safe.position.y + margin * 0.5f);
  }
  _set_control_rect(_overview_header_panel.get(), Rect2((w - header_w) * 0.5f, header_y, header_w, header_h));
  if (Label* title = _overview_title.get()) {
    // Relative to the header panel: 14 is left free at each side, 5 above and below.
    _set_control_rect(title, Rect2(14.0f, 5.0f, header_w - 28.0f, header_h - 10.0f));
    const int size = landscape ? (mobile ? round_int(layout_clamp(s * 0.028f, 32.0f, 40.0f)) : 27) : 22;
    title->add_theme_font_size_override("font_size", size);
  }
  // Portrait ignores the input mode when choosing the layout, but its card list still depends on
  // it.
  if (landscape && mobile) _layout_overview_mobile_landscape(v);
  else if (landscape) _layout_overview_desktop_landscape(v, margin);
  else _layout_overview_portrait(v, margin, header_y + header_h);
}

void TutorialReviewView::_layout_overview_desktop_landscape(Vector2 v, float margin) {
  const float w = v.x, h = v.y, s = std::min(w, h);
  // At 1920 by 1080 these are cut to 410 and 92, so a shared card measures 512.5 by 115.
  const float L = layout_clamp(w * 0.23f, 300.0f, 410.0f), H = layout_clamp(s * 0.12f, 78.0f, 92.0f);
  const Vector2 card(L * 1.25f, H * 1.25f);
  const Rect2 hint = get_hint_button_rect(), help = get_help_button_rect();

  const Vector2 hint_size(layout_clamp(w * 0.25f, 320.0f, 440.0f), layout_clamp(s * 0.14f, 116.0f, 168.0f));
  // A fallback position for when the hint button has no rectangle. Otherwise the card hangs below
  // the button, clamped to stay inside the margins.
  Rect2 hint_card(Vector2(margin, margin + 170.0f), hint_size);
  if (_has_rect(hint))
    hint_card.position = {layout_clamp(hint.position.x, margin, w - hint_size.x - margin),
                          layout_clamp(hint.end().y + margin, margin, h - hint_size.y - margin)};
  const Vector2 help_size(layout_clamp(w * 0.27f, 310.0f, 420.0f), layout_clamp(s * 0.105f, 66.0f, 82.0f) + 42.0f);
  // Starts at the right edge and follows the help button if there is one. For a button at (1775.4,
  // 48.6) with side 96 on a 1920 by 1080 screen, x is 1544.4 cut to 1467.6 and y is 152.7.
  Rect2 help_card(Vector2(w - help_size.x - margin, margin + 82.0f), help_size);
  if (_has_rect(help))
    help_card.position = {layout_clamp(help.position.x - help_size.x * 0.55f, w * 0.58f, w - help_size.x - margin),
                          layout_clamp(help.end().y + margin * 0.25f, margin + 58.0f, h * 0.26f)};
  _set_card_rect(TutorialReviewCatalog::CARD_HINT_BUTTON, hint_card, 30);
  _set_card_rect(TutorialReviewCatalog::CARD_HELP, help_card, 21);

  const Rect2 shared(Vector2(w * 0.2f, h * 0.5f), card);
  const Rect2 board(Vector2(w * 0.55f, h * 0.1f), card);
  const std::vector<std::string> shared_keys = {TutorialReviewCatalog::CARD_LOOK, TutorialReviewCatalog::CARD_AIM,
                                                TutorialReviewCatalog::CARD_PITCH, TutorialReviewCatalog::CARD_JUMP};
  if (_presentation_mode != PRESENTATION_REVIEW) {
    // One card shows at a time: the shared rectangle is the card's place.
    for (const std::string& key : shared_keys) _set_card_rect(key, shared, 36);
    for (const char* key : {CARD_KICK, TutorialReviewCatalog::CARD_BOTTOM}) _set_card_rect(key, shared, 36);
    _set_card_rect(TutorialReviewCatalog::CARD_BOARD, board, 36);
  } else {
    // Every card shows at once: each gets a rectangle of its own, clear of the others and of the
    // look arrows in the middle of the screen.
    const Rect2 bounds = Rect2(Vector2(0.0f), v).grow(-margin);
    // Starts with what is already fixed, so settled cards avoid the hint and help cards and the
    // header as well as each other.
    std::vector<Rect2> placed = {hint_card, help_card, _screen_rect(_overview_header_panel.get())};
    auto settle = [&](const Rect2& wanted) {
      // The wanted place comes first and wins if free. After it comes a grid over the whole
      // screen, row by row from the top left, spaced by card size plus margin.
      std::vector<Rect2> candidates = {wanted};
      for (float y = bounds.position.y; y + wanted.size.y <= bounds.end().y; y += wanted.size.y + margin)
        for (float x = bounds.position.x; x + wanted.size.x <= bounds.end().x; x += wanted.size.x + margin)
          candidates.emplace_back(Vector2(x, y), wanted.size);
      const Rect2 r = _choose_available_rect(candidates, bounds, {}, placed);
      // Each result is recorded before the next card is settled, so the order of calls decides who
      // gets a contested place.
      placed.push_back(r);
      return r;
    };
    _set_card_rect(TutorialReviewCatalog::CARD_BOARD, settle(board), 36);
    const float arrow = _tutorial_arrow_size(s);
    // The grid begins one margin below the look arrows, which are centred on half the height. At
    // 1080 an arrow of 108 ends at 594, so the cards start at 626.4.
    const Vector2 grid(w * 0.2f, h * 0.5f + arrow * 0.5f + margin);
    for (size_t i = 0; i < shared_keys.size(); ++i) {
      // Fills two columns row by row: look and aim on top, pitch and jump below.
      const Vector2 cell(float(i % 2) * (card.x + margin), float(i / 2) * (card.y + margin));
      _set_card_rect(shared_keys[i], settle(Rect2(grid + cell, card)), 36);
    }
    for (const char* key : {CARD_KICK, TutorialReviewCatalog::CARD_BOTTOM}) _set_card_rect(key, shared, 36);
  }
  // Empty rectangles leave the three touch rings untouched, so only the help ring moves on
  // desktop.
  _layout_highlights({}, {}, {}, help);
}

// Stacks the active cards in one full-width column under the header, with the bottom tip fixed at
// the lower edge.
void TutorialReviewView::_layout_overview_portrait(Vector2 v, float margin, float header_bottom) {
  // The cards stay inside the usable rectangle (the whole viewport when none is known).
  Rect2 area = _get_layout_safe_rect();
  if (!_has_rect(area)) area = Rect2(Vector2(0.0f), v);
  const float left = area.position.x + margin;
  const float width = area.size.x - 2.0f * margin;
  float y = header_bottom + margin * 0.5f + 18.0f;
  for (const std::string& key : _active_step_card_keys()) {
    // The help card gets more height than the others.
    const float height = key == TutorialReviewCatalog::CARD_HELP ? 112.0f : 70.0f;
    _set_card_rect(key, Rect2(left, y, width, height), 18);
    y += height + 8.0f;
    // Stops while there is still room for the tip. A 70-high card starting at the limit ends 60
    // above the area's lower edge, and the tip begins at 58.
    if (y > area.end().y - 130.0f) break;
  }
  _set_card_rect(TutorialReviewCatalog::CARD_BOTTOM, Rect2(left, area.end().y - 58.0f, width, 44.0f), 15);
  const auto rects = _get_mobile_control_rects();
  auto control = [&](const char* key) {
    auto it = rects.find(key);
    return it == rects.end() ? Rect2() : it->second;
  };
  _layout_highlights(control("joystick"), control("jump"), control("kick"), get_help_button_rect());
}

// Chooses width and base height by card, then lets the text raise the height. At 1920 by 1080 in
// STEP, the look card's width is 806.4 cut to 720, then scaled by 1.05 to 756.
Vector2 TutorialReviewView::_mobile_card_size(const std::string& key, const TouchLayoutMetrics& m) const {
  const float w = m.viewport_size.x, s = m.short_side;
  float width = 0.0f, base = 0.0f;
  if (key == TutorialReviewCatalog::CARD_LOOK) {
    width = layout_clamp(w * 0.42f, 460.0f, 720.0f);
    base = layout_clamp(s * 0.17f, 160.0f, 228.0f);
  } else if (key == TutorialReviewCatalog::CARD_HELP) {
    width = layout_clamp(w * 0.34f, 420.0f, 620.0f);
    base = layout_clamp(s * 0.18f, 168.0f, 244.0f);
  } else if (key == TutorialReviewCatalog::CARD_BOARD) {
    width = layout_clamp(w * 0.18f, 300.0f, 420.0f);
    base = layout_clamp(s * 0.12f, 128.0f, 176.0f);
  } else {
    width = layout_clamp(w * 0.27f, 340.0f, 520.0f);
    base = layout_clamp(s * 0.15f, 160.0f, 202.0f);
  }
  // No card takes more than 56 percent of the safe width, which matters where the clamp minimums
  // are large for the screen.
  width = std::min(width * m.width_scale, m.safe_rect.size.x * 0.56f);
  // `_layout_mobile_overview_card` repeats this choice of font. The two must stay equal, because
  // the height is measured here and the text is drawn there.
  const int font = key == TutorialReviewCatalog::CARD_LOOK && m.step_mode
                       ? round_int(layout_clamp(s * 0.042f, 38.0f, 56.0f))
                       : m.body_font_size;
  return {width, _mobile_card_height_for_text(key, width, base, font, m.safe_rect.size.y * 0.4f)};
}

// Places one STEP card next to what it explains. `forbidden` and `placed` are consulted only when
// the target has no rectangle.
void TutorialReviewView::_layout_mobile_overview_card(const std::string& key, const TouchLayoutMetrics& m,
                                                      const std::vector<Rect2>& forbidden,
                                                      const std::vector<Rect2>& placed) {
  const StepPlacement* entry = step_placement(key);
  if (!entry) return;
  const float s = m.short_side;
  const int font = key == TutorialReviewCatalog::CARD_LOOK && m.step_mode
                       ? round_int(layout_clamp(s * 0.042f, 38.0f, 56.0f))
                       : m.body_font_size;
  const Vector2 size = _mobile_card_size(key, m);
  const Rect2 target = _target_rect(entry->target, m.viewport_size);
  const Rect2& safe = m.safe_rect;
  Rect2 rect;
  if (_has_rect(target)) {
    rect = _mobile_card_rect_for_side(entry->side, size, target, m.gap);
    // The clamp comes after the offset, so an offset cannot push the card off the safe area.
    rect.position += entry->offset * s;
    rect = _clamp_rect_into(rect, safe);
  } else {
    std::vector<Rect2> candidates;
    // Tried before the general positions, so this card prefers a place just right of the middle.
    if (key == TutorialReviewCatalog::CARD_PITCH)
      candidates.emplace_back(Vector2(m.viewport_size.x * 0.52f, safe.position.y + safe.size.y * 0.24f), size);
    const float cx = safe.position.x + (safe.size.x - size.x) * 0.5f;
    const float cy = safe.position.y + (safe.size.y - size.y) * 0.5f;
    const float right = safe.end().x - size.x, bottom = safe.end().y - size.y;
    // Nine positions, row by row: top, middle and bottom, each from left to right. The lower
    // corners are moved inward by the gap.
    for (Vector2 p : {Vector2(safe.position.x, safe.position.y), Vector2(cx, safe.position.y),
                      Vector2(right, safe.position.y), Vector2(safe.position.x, cy), Vector2(cx, cy), Vector2(right, cy),
                      Vector2(safe.position.x + m.gap, bottom), Vector2(cx, bottom), Vector2(right - m.gap, bottom)})
      candidates.emplace_back(p, size);
    rect = _choose_available_rect(candidates, safe, forbidden, placed);
  }
  _set_card_rect(key, rect, font);
}

// Lays out the full set of cards in columns and returns their slightly widened rectangles, which
// the bottom tip then avoids. Heights are measured before placement because a column's total
// decides where it starts.
std::vector<Rect2> TutorialReviewView::_layout_mobile_review_cards(const TouchLayoutMetrics& m) {
  const float w = m.viewport_size.x, s = m.short_side;
  const Rect2& safe = m.safe_rect;
  const float row_gap = std::max(m.gap * 0.7f, 12.0f);
  std::map<std::string, Vector2> sizes;
  for (const std::string& key : TutorialReviewCatalog::MOBILE_TUTORIAL_STEP_CARD_KEYS) {
    const float width = std::min(layout_clamp(w * 0.21f, 280.0f, 360.0f) * m.width_scale, safe.size.x * 0.36f);
    const float base = layout_clamp(s * 0.14f, 136.0f, 164.0f);
    sizes[key] = {width, _mobile_card_height_for_text(key, width, base, m.body_font_size, safe.size.y * 0.42f)};
  }
  float header_bottom = safe.position.y;
  if (Panel* header = _overview_header_panel.get(); header && header->is_visible())
    header_bottom = std::max(header_bottom, _screen_rect(header).end().y);
  // Cards start below the header and, if visible, below the objective banner, whichever reaches
  // further down.
  float base_top = header_bottom + m.gap;
  if (Control* banner = _top_objective_banner.get(); banner && banner->is_visible())
    base_top = std::max(base_top, _screen_rect(banner).end().y + m.gap);

  using Column = std::vector<std::string>;
  // Up to a width of 1250 there are three columns, above that four. Each key listed here must also
  // be in the catalogue's touch step list, since sizes are computed only for those.
  const std::vector<Column> columns =
      w <= 1250.0f ? std::vector<Column>{{"hint_button", "look", "board"}, {"aim", "pitch"}, {"help", "reset_button", "jump"}}
                   : std::vector<Column>{{"hint_button", "look"}, {"board", "aim"}, {"pitch", "jump"}, {"help", "reset_button"}};
  // At 1920 with a safe width of 1850.88, four columns are 462.72 wide, and a 378-wide card gets
  // 42.36 of space on each side.
  const float column_width = safe.size.x / float(columns.size());
  const Rect2 hint = get_hint_button_rect(), help = get_help_button_rect();
  std::vector<Rect2> placed;
  for (size_t c = 0; c < columns.size(); ++c) {
    const Column& column = columns[c];
    float top = base_top;
    auto holds = [&](const char* key) { return std::find(column.begin(), column.end(), key) != column.end(); };
    // Only the column that holds the matching card is pushed below the hint or help button; the
    // other columns keep the higher start.
    if (holds("hint_button") && _has_rect(hint)) top = std::max(top, hint.end().y + m.gap);
    if (holds("help") && _has_rect(help)) top = std::max(top, help.end().y + m.gap);
    float height = row_gap * float(column.size() - 1);
    for (const std::string& key : column) height += sizes[key].y;
    // A column that would run off the bottom is moved up until it ends at the safe edge, but not
    // above the safe top. With top 300, height 800 and a safe end of 1045, it starts at 245.
    if (top + height > safe.end().y) top = std::max(safe.position.y, safe.end().y - height);
    const float column_left = safe.position.x + column_width * float(c);
    float y = top;
    for (const std::string& key : column) {
      const Vector2 size = sizes[key];
      const float x = layout_clamp(column_left + (column_width - size.x) * 0.5f, safe.position.x, safe.end().x - size.x);
      const Rect2 rect(Vector2(x, y), size);
      _set_card_rect(key, rect, m.body_font_size);
      placed.push_back(rect.grow(m.gap * 0.2f));
      y += size.y + row_gap;
    }
  }
  return placed;
}

// Keeps the tip on the bottom edge and varies only its horizontal place: centre, then left, then
// right. It runs after the cards so that it can avoid them.
void TutorialReviewView::_layout_mobile_bottom_tip(const TouchLayoutMetrics& m, const std::vector<Rect2>& placed) {
  const std::string key = TutorialReviewCatalog::CARD_BOTTOM;
  const Rect2& safe = m.safe_rect;
  const float width = std::min(layout_clamp(m.viewport_size.x * 0.4f, 360.0f, 620.0f), safe.size.x * 0.62f);
  const float base = layout_clamp(m.short_side * 0.082f, 58.0f, 112.0f);
  const float height = _mobile_card_height_for_text(key, width, base, m.minor_font_size, safe.size.y * 0.18f);
  const float y = safe.end().y - height;
  const std::vector<Rect2> candidates = {{Vector2(safe.position.x + (safe.size.x - width) * 0.5f, y), {width, height}},
                                         {Vector2(safe.position.x, y), {width, height}},
                                         {Vector2(safe.end().x - width, y), {width, height}}};
  _set_card_rect(key, _choose_available_rect(candidates, safe, _layout_mobile_forbidden_rects(m), placed),
                 m.minor_font_size);
}

// Runs the touch landscape layout in order: obstacles, cards, tip, rings. If there are no metrics
// it changes nothing, the rings included.
void TutorialReviewView::_layout_overview_mobile_landscape(Vector2 v) {
  const auto metrics = _get_mobile_layout_metrics(v);
  if (!metrics) return;
  const TouchLayoutMetrics& m = *metrics;
  const std::vector<Rect2> forbidden = _layout_mobile_forbidden_rects(m);
  std::vector<Rect2> placed;
  if (_presentation_mode == PRESENTATION_STEP) {
    for (const std::string& key : TutorialReviewCatalog::MOBILE_TUTORIAL_STEP_CARD_KEYS) {
      _layout_mobile_overview_card(key, m, forbidden, placed);
      // Only the current card is recorded as an obstacle. The other step cards are laid out too
      // but do not block the tip.
      if (key == _presentation_card_key) placed.push_back(_card_rect(key).grow(m.gap * 0.35f));
    }
  } else {
    placed = _layout_mobile_review_cards(m);
  }
  _layout_mobile_bottom_tip(m, placed);
  const auto rects = _get_mobile_control_rects();
  auto control = [&](const char* key) {
    auto it = rects.find(key);
    return it == rects.end() ? Rect2() : it->second;
  };
  _layout_highlights(control("joystick"), control("jump"), control("kick"), get_help_button_rect());
}

// Puts a ring around each control. An empty source leaves its ring where it was, so hiding unused
// rings is not done here.
void TutorialReviewView::_layout_highlights(const Rect2& joystick, const Rect2& jump, const Rect2& kick,
                                            const Rect2& help) {
  const float s = std::min(_last_viewport_size.x, _last_viewport_size.y);
  // 1080 gives 12.96, cut to 12, and the help ring uses 70 percent of that, 8.4.
  const float growth = layout_clamp(s * 0.012f, 7.0f, 12.0f);
  auto place = [&](Panel* ring, const Rect2& source, float by) {
    if (!ring || !_has_rect(source)) return;
    const Rect2 r = source.grow(by);
    _set_control_rect(ring, r);
    if (auto flat = _own_flat_style(ring, "panel")) {
      // Half the shorter side gives round ends. A 96 button grown by 8.4 on each side is 112.8
      // wide and gets a radius of 56.
      flat->set_corner_radius_all(round_int(std::min(r.size.x, r.size.y) * 0.5f));
      ring->queue_redraw();
    }
  };
  place(_joystick_highlight.get(), joystick, growth);
  place(_jump_highlight.get(), jump, growth);
  place(_kick_highlight.get(), kick, growth);
  place(_help_highlight.get(), help, growth * 0.7f);
}

// --- Arrows -------------------------------------------------------------------------------------

float TutorialReviewView::_tutorial_arrow_size(float s) const {
  // Desktop arrows use fixed factors and ignore the touch settings: 1080 gives 108.
  if (!_uses_mobile_tutorial_mode()) return layout_clamp(s * 0.1f, 72.0f, 110.0f);
  if (_presentation_mode == PRESENTATION_STEP || _presentation_mode == PRESENTATION_REVIEW)
    return layout_clamp(s * mobile_step_arrow_short_side_ratio, mobile_step_arrow_min_size, mobile_step_arrow_max_size);
  return layout_clamp(s * mobile_review_arrow_short_side_ratio, mobile_review_arrow_min_size,
                      mobile_review_arrow_max_size);
}

// Centres an arrow on the line from card to target and turns it towards the target. `base_angle`
// is the direction the unrotated picture is taken to point, measured with y downwards, so half pi
// means down and minus half pi means up.
void TutorialReviewView::_set_arrow_between(TextureRect* arrow, const Rect2& card, const Rect2& target, float a,
                                            const Rect2& bounds, float base_angle) {
  if (!arrow) return;
  // With nothing to connect, the arrow is parked unrotated in the top left of the bounds instead
  // of keeping an outdated direction.
  if (!_has_rect(card) || !_has_rect(target)) {
    _set_control_rect(arrow, _clamp_rect_into(Rect2(bounds.position, Vector2(a)), bounds));
    arrow->set_rotation(0.0f);
    return;
  }
  const Vector2 c = card.center(), t = target.center();
  const Vector2 d = t - c;
  // A little past halfway, nearer to the target. From a card centre at (500, 600) to a target at
  // (500, 200), the arrow is centred on (500, 368).
  const Vector2 centre = c + d * 0.58f;
  _set_control_rect(arrow, _clamp_rect_into(Rect2(centre - Vector2(a * 0.5f), Vector2(a)), bounds));
  // Centres within a tenth of a pixel give no usable direction, so the rotation stays 0. In the
  // example above the angle is minus half pi, and a base angle of minus half pi leaves an upward
  // picture unturned.
  arrow->set_rotation(glm::dot(d, d) <= 0.01f ? 0.0f : std::atan2(d.y, d.x) - base_angle);
}

// Has to run after the cards are placed, since most arrows start from a card's rectangle. An arrow
// whose target is absent is skipped and keeps its last place.
void TutorialReviewView::_layout_arrows(Vector2 v) {
  const float w = v.x, h = v.y, s = std::min(w, h);
  const float a = _tutorial_arrow_size(s);
  const Rect2 banner = _screen_rect(_top_objective_banner.get());
  const Rect2 hint = get_hint_button_rect(), help = get_help_button_rect();
  auto square = [&](TextureRect* arrow, Vector2 corner, float rotation) {
    if (!arrow) return;
    _set_control_rect(arrow, Rect2(corner, Vector2(a)));
    arrow->set_rotation(rotation);
  };
  if (!_uses_mobile_tutorial_mode()) {
    // The pair leaves the middle free: at 1920 with a size of 108, the left arrow ends at 806.4
    // and the right one starts at 979.2.
    square(get_arrow("LookArrowLeft"), {w * 0.42f - a, h * 0.5f - a * 0.5f}, 0.0f);
    square(get_arrow("LookArrowRight"), {w * 0.51f, h * 0.5f - a * 0.5f}, 0.0f);
    // Overlaps the banner's lower edge by 12 percent of the arrow's size so that the two look
    // connected.
    if (_top_objective_banner)
      square(get_arrow("HudArrow"), {banner.position.x + banner.size.x * 0.5f - a * 0.5f, banner.end().y - a * 0.12f}, 0.0f);
    if (_has_rect(help))
      square(get_arrow("HelpArrowRight"), {help.position.x - a * 0.88f, help.position.y + help.size.y * 0.35f},
             deg_to_rad(-18.0f));
    if (_has_rect(hint))
      _set_arrow_between(get_arrow("HintButtonArrow"), _card_rect(TutorialReviewCatalog::CARD_HINT_BUTTON), hint, a,
                         Rect2(Vector2(0.0f), v), 0.0f);
    // Desktop ends here, so the jump, kick, aim and reset arrows are left as they are.
    return;
  }
  const auto metrics = _get_mobile_layout_metrics(v);
  if (!metrics) return;
  const Rect2& bounds = metrics->safe_rect;
  const Rect2 zone = _look_zone(v);
  if (TextureRect* left = get_arrow("LookArrowLeft")) {
    // The offsets mirror each other around the look zone's centre: this arrow ends 0.42 of its
    // size left of it, and the other starts 0.42 to the right.
    _set_control_rect(left, _clamp_rect_into(Rect2(zone.center() - Vector2(a * 1.42f, a * 0.5f), Vector2(a)), bounds));
    left->set_rotation(0.0f);
  }
  if (TextureRect* right = get_arrow("LookArrowRight")) {
    _set_control_rect(right, _clamp_rect_into(Rect2(zone.center() + Vector2(a * 0.42f, -a * 0.5f), Vector2(a)), bounds));
    right->set_rotation(0.0f);
  }
  const auto rects = _get_mobile_control_rects();
  auto control = [&](const char* key) {
    auto it = rects.find(key);
    return it == rects.end() ? Rect2() : it->second;
  };
  const float half_pi = float(M_PI) * 0.5f;
  // The base angles differ because the pictures do: the banner's arrow is treated as pointing up,
  // jump and kick as pointing down, the rest as pointing right.
  if (_top_objective_banner)
    _set_arrow_between(get_arrow("HudArrow"), _card_rect("board"), banner, a, bounds, -half_pi);
  if (_has_rect(hint)) _set_arrow_between(get_arrow("HintButtonArrow"), _card_rect("hint_button"), hint, a, bounds, 0.0f);
  if (_has_rect(control("reset")))
    _set_arrow_between(get_arrow("ResetButtonArrow"), _card_rect("reset_button"), control("reset"), a, bounds, 0.0f);
  if (_has_rect(control("joystick")))
    _set_arrow_between(get_arrow("AimArrowRight"), _card_rect("aim"), control("joystick"), a, bounds, 0.0f);
  if (_has_rect(control("jump")))
    _set_arrow_between(get_arrow("JumpArrow"), _card_rect("jump"), control("jump"), a, bounds, half_pi);
  // The kick arrow starts at the "pitch" card, which is the card placed next to the kick control.
  if (_has_rect(control("kick")))
    _set_arrow_between(get_arrow("KickArrow"), _card_rect("pitch"), control("kick"), a, bounds, half_pi);
  if (_has_rect(help)) _set_arrow_between(get_arrow("HelpArrowRight"), _card_rect("help"), help, a, bounds, 0.0f);
}

}  // namespace qv
