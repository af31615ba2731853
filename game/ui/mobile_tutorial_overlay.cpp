/*
 * Extends TutorialReviewView with a step-by-step tour of cards, a button that advances it and a
 * callout for the completed stage. Three pieces of state steer it: _step_index picks the card,
 * _completed_display covers the presentation mode, and _tour_finished decides where to return when
 * completion is undone. The display methods set that state first, then _finish_display_switch
 * derives visibility from it and lays out. The longest part finds a spot for the step button that
 * is clear of the card and the other controls, shrinking the button in mobile landscape if it
 * must.
 */
#include "game/ui/mobile_tutorial_overlay.h"

#include <algorithm>
#include <cmath>

#include <fmt/printf.h>

#include "engine/core/log.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/ui/mobile_controls.h"
#include "game/ui/mobile_controls_layout.h"

namespace qv {

// Each ratio, min and max trio is resolved against the viewport's short side with layout_clamp.
// The separate minimum_width and minimum_height limit how far the button may shrink when space is
// tight.
QV_REGISTER_CLASS(MobileTutorialOverlay) {
  c.property("top_hint_label_path", &MobileTutorialOverlay::top_hint_label_path);
  c.property("callout_panel_path", &MobileTutorialOverlay::callout_panel_path);
  c.property("callout_title_path", &MobileTutorialOverlay::callout_title_path);
  c.property("callout_body_path", &MobileTutorialOverlay::callout_body_path);
  c.property("next_step_button_path", &MobileTutorialOverlay::next_step_button_path);
  c.property("mobile_step_button_width_short_side_ratio", &MobileTutorialOverlay::mobile_step_button_width_short_side_ratio);
  c.property("mobile_step_button_width_min", &MobileTutorialOverlay::mobile_step_button_width_min);
  c.property("mobile_step_button_width_max", &MobileTutorialOverlay::mobile_step_button_width_max);
  c.property("mobile_step_button_height_short_side_ratio", &MobileTutorialOverlay::mobile_step_button_height_short_side_ratio);
  c.property("mobile_step_button_height_min", &MobileTutorialOverlay::mobile_step_button_height_min);
  c.property("mobile_step_button_height_max", &MobileTutorialOverlay::mobile_step_button_height_max);
  c.property("mobile_step_button_bottom_margin_short_side_ratio",
             &MobileTutorialOverlay::mobile_step_button_bottom_margin_short_side_ratio);
  c.property("mobile_step_button_bottom_margin_min", &MobileTutorialOverlay::mobile_step_button_bottom_margin_min);
  c.property("mobile_step_button_bottom_margin_max", &MobileTutorialOverlay::mobile_step_button_bottom_margin_max);
  c.property("mobile_step_button_minimum_width", &MobileTutorialOverlay::mobile_step_button_minimum_width);
  c.property("mobile_step_button_minimum_height", &MobileTutorialOverlay::mobile_step_button_minimum_height);
}

namespace {

// Translation keys for one tutorial stage, with a pair for each input mode.
struct StageKeys {
  const char* mobile_title;
  const char* mobile_body;
  const char* desktop_title;
  const char* desktop_body;
};
// _stage indexes this table directly, so the rows must follow the stage numbers. The last row uses
// the same keys for both modes.
constexpr StageKeys kStageKeys[] = {
    {"TUTORIAL_MOBILE_STAGE_MOVE_TITLE", "TUTORIAL_MOBILE_STAGE_MOVE_BODY", "TUTORIAL_DESKTOP_STAGE_MOVE_TITLE",
     "TUTORIAL_DESKTOP_STAGE_MOVE_BODY"},
    {"TUTORIAL_MOBILE_STAGE_APPROACH_TITLE", "TUTORIAL_MOBILE_STAGE_APPROACH_BODY",
     "TUTORIAL_DESKTOP_STAGE_APPROACH_TITLE", "TUTORIAL_DESKTOP_STAGE_APPROACH_BODY"},
    {"TUTORIAL_MOBILE_STAGE_KICK_TITLE", "TUTORIAL_MOBILE_STAGE_KICK_BODY", "TUTORIAL_DESKTOP_STAGE_KICK_TITLE",
     "TUTORIAL_DESKTOP_STAGE_KICK_BODY"},
    {"TUTORIAL_MOBILE_STAGE_DONE_TITLE", "TUTORIAL_MOBILE_STAGE_DONE_BODY", "TUTORIAL_MOBILE_STAGE_DONE_TITLE",
     "TUTORIAL_MOBILE_STAGE_DONE_BODY"},
};

std::string rect_text(const Rect2& r) { return debug_vector_text(r.position) + " " + debug_vector_text(r.size); }

// The bottom edge and the horizontal centre stay put whatever the size, so a smaller button lies
// wholly inside a larger one. In bounds of 1600x720 with margin 20, a 400x100 button lands at
// (600, 600).
Rect2 bottom_centred(const Rect2& bounds, float margin, Vector2 size) {
  return {Vector2(bounds.center().x - size.x * 0.5f, bounds.end().y - margin - size.y), size};
}

}  // namespace

// --- Start --------------------------------------------------------------------------------------

void MobileTutorialOverlay::_ready() {
  TutorialReviewView::_ready();
  // Without a valid contract the start ends here, before anything is shown or laid out.
  if (!_contract_valid) return;
  set_visible(true);
  _hide_desktop_objective_icons();
  _sync_presentation();
  _apply_layout(true);
  _step_index = 0;
  _show_step_display();
}

void MobileTutorialOverlay::_cache_extension_nodes() {
  _top_hint_label = get_node_as<Label>(top_hint_label_path);
  _callout_panel = get_node_as<Control>(callout_panel_path);
  _callout_title = get_node_as<Label>(callout_title_path);
  _callout_body = get_node_as<Label>(callout_body_path);
  _next_step_button = get_node_as<Button>(next_step_button_path);
}

// The incoming verdict can only be turned to false, never back to true. The loop goes on after a
// missing node so that one run reports them all.
bool MobileTutorialOverlay::_validate_extension_contract(bool valid) {
  const std::pair<bool, const char*> nodes[] = {{bool(_top_hint_label), "TopHintLabel"},
                                                {bool(_callout_panel), "CalloutPanel"},
                                                {bool(_callout_title), "CalloutPanel/TitleLabel"},
                                                {bool(_callout_body), "CalloutPanel/BodyLabel"},
                                                {bool(_next_step_button), "NextStepButton"}};
  for (const auto& [present, name] : nodes) {
    if (present) continue;
    log_error("MobileTutorialOverlay is missing authored node: %s", name);
    valid = false;
  }
  return valid;
}

// Both nodes only display text, so they are set to ignore the mouse and leave input to what lies
// beneath them.
void MobileTutorialOverlay::_configure_extension_nodes() {
  if (Label* hint = _top_hint_label.get()) hint->set_mouse_filter(MouseFilter::IGNORE);
  if (Control* callout = _callout_panel.get()) callout->set_mouse_filter(MouseFilter::IGNORE);
}

void MobileTutorialOverlay::_connect_extension_buttons() {
  Button* button = _next_step_button.get();
  // A second connection would make one press advance two steps, so the method can be run again
  // without harm to the tour.
  if (button && !button->pressed.is_connected(this, &MobileTutorialOverlay::advance_step))
    button->pressed.connect(this, &MobileTutorialOverlay::advance_step);
}

// --- Displays -----------------------------------------------------------------------------------

void MobileTutorialOverlay::_finish_display_switch() {
  _sync_extension_visuals();
  _apply_layout(true);
}

void MobileTutorialOverlay::_show_step_display() {
  _completed_display = false;
  const auto keys = _active_step_card_keys();
  // After the tour the index equals the number of cards, so it is tested before use. The flag
  // above is cleared first because the visibility pass reads it.
  if (_step_index >= 0 && _step_index < int(keys.size())) show_step(keys[size_t(_step_index)]);
  _set_step_button_text();
  _finish_display_switch();
}

void MobileTutorialOverlay::_show_normal_display() {
  _completed_display = false;
  show_normal();
  _finish_display_switch();
}

// Completion uses the same base mode as the normal display; the flag alone brings up the callout
// and hides the step button.
void MobileTutorialOverlay::_show_completed_display() {
  _completed_display = true;
  show_normal();
  _finish_display_switch();
}

// With three cards, two presses move the index from 0 to 2 and the third makes it 3, which ends
// the tour. The index then stays past the end, so there is no current card key.
void MobileTutorialOverlay::advance_step() {
  if (_presentation_mode != PRESENTATION_STEP || _completed_display) return;
  ++_step_index;
  const auto keys = _active_step_card_keys();
  if (_step_index >= int(keys.size())) {
    _tour_finished = true;
    _show_normal_display();
    return;
  }
  _set_step_button_text();
  show_step(keys[size_t(_step_index)]);
}

void MobileTutorialOverlay::set_tutorial_stage(int stage) {
  if (stage < STAGE_MOVE || stage > STAGE_COMPLETED) {
    log_error("Level00TutorialOverlay received invalid tutorial stage: %d", stage);
    return;
  }
  // Repeating a stage does nothing, except that completion is displayed if it is not on screen
  // yet.
  if (stage == _stage) {
    if (stage == STAGE_COMPLETED && !_completed_display) _show_completed_display();
    return;
  }
  // _sync_extension_text picks its row by _stage, so the new stage has to be stored before texts
  // are refreshed.
  _stage = stage;
  if (_contract_valid) _sync_text();
  if (stage == STAGE_COMPLETED) {
    _show_completed_display();
  } else if (_completed_display) {
    // Leaving completion returns to the normal display if the tour had ended, otherwise to the
    // card at the remembered step index.
    if (_tour_finished) _show_normal_display();
    else _show_step_display();
  } else {
    _finish_display_switch();
  }
}

// The completed display runs in the base's normal mode, so the flag is tested first to tell the
// two apart.
std::string MobileTutorialOverlay::get_tutorial_display_mode() const {
  return _completed_display ? "completed" : get_presentation_mode();
}

std::string MobileTutorialOverlay::get_current_step_card_key() const {
  const auto keys = _active_step_card_keys();
  return _step_index >= 0 && _step_index < int(keys.size()) ? keys[size_t(_step_index)] : "";
}

// Once the stage is completed the request is refused without reaching the base class, which leaves
// the callout in place. close_review follows the same rule.
bool MobileTutorialOverlay::open_review() {
  if (_stage == STAGE_COMPLETED) return false;
  return TutorialReviewView::open_review();
}

bool MobileTutorialOverlay::close_review() {
  if (_stage == STAGE_COMPLETED) return false;
  return TutorialReviewView::close_review();
}

std::string MobileTutorialOverlay::get_callout_text() const {
  Label* title = _callout_title.get();
  Label* body = _callout_body.get();
  if (!title || !body) return "";
  return fmt::sprintf("%s\n%s", title->get_text(), body->get_text());
}

// --- Texts and visuals --------------------------------------------------------------------------

void MobileTutorialOverlay::_set_step_button_text() {
  Button* button = _next_step_button.get();
  if (!button || !_contract_valid) return;
  // With three cards, index 2 is the last and gets the done text; any other index gets the next
  // text.
  const bool last = _step_index == int(_active_step_card_keys().size()) - 1;
  button->set_text(_tr_required(last ? "TUTORIAL_DONE_STEP_BUTTON" : "TUTORIAL_NEXT_STEP_BUTTON"));
}

// Title and body depend on the stage and the input mode, while the hint has one key for both
// modes. The button text is set here as well, so one call refreshes all of them.
void MobileTutorialOverlay::_sync_extension_text() {
  const StageKeys& keys = kStageKeys[_stage];
  const bool mobile = _uses_mobile_tutorial_mode();
  if (Label* title = _callout_title.get()) title->set_text(_tr_required(mobile ? keys.mobile_title : keys.desktop_title));
  if (Label* body = _callout_body.get()) body->set_text(_tr_required(mobile ? keys.mobile_body : keys.desktop_body));
  if (Label* hint = _top_hint_label.get()) hint->set_text(_tr_required("TUTORIAL_MOBILE_OBJECTIVE_HINT"));
  _set_step_button_text();
}

// Button and callout exclude each other, since one needs _completed_display false and the other
// needs it true. The hint label is kept hidden even though it still receives text and a rectangle.
void MobileTutorialOverlay::_sync_extension_visuals() {
  _set_control_visible(_next_step_button.get(), _presentation_mode == PRESENTATION_STEP && !_completed_display);
  _set_control_visible(_callout_panel.get(), _completed_display);
  _set_control_visible(_top_hint_label.get(), false);
}

// The card is carried over by key, because the two modes may list cards differently. From A, B, C
// at index 2 to A, C, the index becomes 1. If the key is absent, the old index is clamped into the
// new list instead, which must hold at least one card.
void MobileTutorialOverlay::_on_input_mode_changed(bool previous_mobile_mode, bool current_mobile_mode) {
  const auto previous = _step_card_keys_for_mode(previous_mobile_mode);
  const auto current = _step_card_keys_for_mode(current_mobile_mode);
  const std::string key =
      _step_index >= 0 && _step_index < int(previous.size()) ? previous[size_t(_step_index)] : std::string();
  auto it = std::find(current.begin(), current.end(), key);
  if (!key.empty() && it != current.end()) _step_index = int(it - current.begin());
  else _step_index = std::clamp(_step_index, 0, int(current.size()) - 1);
  _set_step_button_text();
  if (_presentation_mode == PRESENTATION_STEP) show_step(current[size_t(_step_index)]);
}

// --- Layout -------------------------------------------------------------------------------------

void MobileTutorialOverlay::_layout_extension(Vector2 v) {
  const float W = v.x, H = v.y;
  if (Control* banner = _top_objective_banner.get(); banner && _top_hint_label) {
    const Rect2 b = _screen_rect(banner);
    // The hint keeps 28 px free on both sides of the banner, 48 px above and 26 px below.
    _set_control_rect(_top_hint_label.get(), Rect2(b.position + Vector2(28.0f, 48.0f),
                                                   Vector2(std::max(b.size.x - 56.0f, 1.0f), std::max(b.size.y - 74.0f, 1.0f))));
  }
  if (_callout_panel && _callout_title && _callout_body) {
    const bool landscape = W >= H;
    // The viewport limit is applied last, so on a narrow screen it beats the 360 px minimum. A
    // 1600x720 viewport gives 42% or 672 px, a 720x1600 one 74% or 532.8 px.
    const float width = std::min(W - 48.0f, std::max(360.0f, W * (landscape ? 0.42f : 0.74f)));
    const float height = landscape ? 138.0f : 164.0f;
    _set_control_rect(_callout_panel.get(), Rect2(24.0f, landscape ? std::max(108.0f, H * 0.16f) : 194.0f, width, height));
    // Title and body are placed relative to the panel, hence the small fixed offsets. The body
    // starts 48 px down and is 62 px shorter than the panel, leaving 14 px beneath it.
    _set_control_rect(_callout_title.get(), Rect2(18.0f, 12.0f, width - 36.0f, 30.0f));
    _set_control_rect(_callout_body.get(), Rect2(18.0f, 48.0f, width - 36.0f, height - 62.0f));
  }
  _layout_step_button(v);
}

// An empty result means the sizes or bounds are unusable. A button that cannot be cleared of
// obstacles is a different case: it is logged but returned at its smallest size, so a non-empty
// result may still overlap.
Rect2 MobileTutorialOverlay::place_bottom_step_button(const Rect2& bounds, const std::vector<Rect2>& forbidden,
                                                      Vector2 preferred, float s) const {
  const float margin = layout_clamp(s * mobile_step_button_bottom_margin_short_side_ratio,
                                    mobile_step_button_bottom_margin_min, mobile_step_button_bottom_margin_max);
  const Vector2 minimum(mobile_step_button_minimum_width, mobile_step_button_minimum_height);
  if (preferred.x <= 0.0f || preferred.y <= 0.0f) {
    log_error("MobileTutorialOverlay received an invalid bottom button layout contract: bounds=%s preferred_size=%s",
              rect_text(bounds), debug_vector_text(preferred));
    return {};
  }
  if (minimum.x <= 0.0f || minimum.y <= 0.0f || minimum.x > preferred.x || minimum.y > preferred.y) {
    log_error("MobileTutorialOverlay received an invalid NextStepButton minimum size: preferred=%s minimum=%s",
              debug_vector_text(preferred), debug_vector_text(minimum));
    return {};
  }
  if (bounds.size.x < minimum.x || bounds.size.y < minimum.y + margin) {
    log_error("MobileTutorialOverlay safe area is too small for the minimum NextStepButton: bounds=%s minimum=%s bottom_margin=%.2f",
              rect_text(bounds), debug_vector_text(minimum), margin);
    return {};
  }
  const Rect2 full = bottom_centred(bounds, margin, preferred);
  if (!_rect_overlaps_any(full, forbidden)) return full;
  // Taking the larger ratio keeps both sides at or above their minimum while preserving the shape.
  // Preferred 400x100 with minimum 200x80 gives max(0.5, 0.8) = 0.8, so the smallest button is
  // 320x80. The checks above guarantee positive divisors and a scale of at most 1.
  const float min_scale = std::max(minimum.x / preferred.x, minimum.y / preferred.y);
  const Rect2 smallest = bottom_centred(bounds, margin, preferred * min_scale);
  if (_rect_overlaps_any(smallest, forbidden)) {
    std::string blocking;
    // Each rectangle is tested on its own so that the message names just those in the way.
    for (const Rect2& r : forbidden)
      if (_has_rect(r) && _rect_overlaps_any(smallest, {r})) blocking += (blocking.empty() ? "" : ", ") + rect_text(r);
    log_error("MobileTutorialOverlay cannot keep NextStepButton clear at its minimum tap size: button=%s forbidden=%s",
              rect_text(smallest), blocking);
    return smallest;
  }
  // legal is known to be clear and colliding to overlap. Bisection works because smaller buttons
  // lie inside larger ones: once a size is clear, every smaller one is too.
  float legal = min_scale, colliding = 1.0f;
  for (int i = 0; i < NEXT_STEP_BUTTON_SHRINK_ITERATIONS; ++i) {
    const float c = (legal + colliding) * 0.5f;
    if (_rect_overlaps_any(bottom_centred(bounds, margin, preferred * c), forbidden)) colliding = c;
    else legal = c;
  }
  return bottom_centred(bounds, margin, preferred * legal);
}

void MobileTutorialOverlay::_layout_step_button(Vector2 v) {
  Button* button = _next_step_button.get();
  if (!button) return;
  const float W = v.x, H = v.y, s = std::min(W, H);
  const float p = layout_clamp(s * top_padding_short_side_ratio, top_padding_min, top_padding_max);
  const float q = layout_clamp(s * top_button_gap_short_side_ratio, top_button_gap_min, top_button_gap_max);
  const Vector2 preferred(layout_clamp(s * mobile_step_button_width_short_side_ratio, mobile_step_button_width_min,
                                       mobile_step_button_width_max),
                          layout_clamp(s * mobile_step_button_height_short_side_ratio, mobile_step_button_height_min,
                                       mobile_step_button_height_max));
  auto set_font = [&](float height) {
    // The font shrinks with the button but not below 22. With a short side of 720 the base is
    // 25.92, set as 26 at full height; at 80% height it would be 20.7, so 22 is used.
    const float k = std::min(height / std::max(preferred.y, 1.0f), 1.0f);
    button->add_theme_font_size_override("font_size",
                                         int(std::lround(std::max(22.0f, layout_clamp(s * 0.036f, 24.0f, 30.0f) * k))));
  };
  // Default spot in the top-left corner. It holds outside step mode, where the button is hidden,
  // and when the second branch below has no visible card to stand beside.
  Rect2 rect(Vector2(p), preferred);
  if (_presentation_mode != PRESENTATION_STEP) {
    _set_control_rect(button, rect);
    set_font(rect.size.y);
    return;
  }
  const std::string key = get_current_step_card_key();
  Control* card = key.empty() ? nullptr : _overview_panels[key];
  const Rect2 card_rect = _screen_rect(card);
  const bool card_shown = card && card->is_visible() && _has_rect(card_rect);

  if (_uses_mobile_tutorial_mode() && W >= H) {
    auto* controls = dynamic_cast<MobileControls*>(_mobile_controls.get());
    // Without a MobileControls the bounds are empty, which ends the layout with an error and
    // leaves the button's rectangle as it was.
    const Rect2 bounds = controls ? controls->get_layout_safe_rect().intersection(Rect2(Vector2(0.0f), v)) : Rect2();
    if (!_has_rect(bounds)) {
      log_error("MobileTutorialOverlay cannot place NextStepButton without a valid mobile safe area.");
      return;
    }
    const auto metrics = _get_mobile_layout_metrics(v);
    if (!metrics) return;
    std::vector<Rect2> forbidden = _layout_mobile_forbidden_rects(*metrics);
    // Growing the card by q keeps that gap between it and the button.
    if (card_shown) forbidden.push_back(card_rect.grow(q));
    rect = place_bottom_step_button(bounds, forbidden, preferred, s);
    // Collapsing the button to an empty rectangle keeps a failed placement from leaving it at an
    // outdated spot.
    if (!_has_rect(rect)) {
      _set_control_rect(button, Rect2());
      button->add_theme_font_size_override("font_size", 22);
      return;
    }
  } else if (card_shown) {
    // The card itself is not listed, because the first six candidates already stand outside it by
    // q.
    std::vector<Rect2> forbidden;
    if (BaseButton* help = _help_button.get(); help && help->is_visible()) forbidden.push_back(get_help_button_rect().grow(q));
    if (Control* banner = _top_objective_banner.get(); banner && banner->is_visible())
      forbidden.push_back(_screen_rect(banner).grow(q));
    if (auto* controls = dynamic_cast<MobileControls*>(_mobile_controls.get()); controls && controls->is_visible())
      for (const auto& [name, r] : controls->get_control_rects())
        if (_has_rect(r)) forbidden.push_back(r.grow(q));
    const Rect2& c = card_rect;
    const float w0 = preferred.x, h0 = preferred.y;
    // Tried in order: below the card, above it, then beside it, and finally the corner. A card at
    // (100, 200) of 500x300 with a 300x80 button and q = 12 is first tried at (300, 512), right
    // edges aligned.
    const Vector2 candidates[] = {{c.end().x - w0, c.end().y + q},
                                  {c.position.x, c.end().y + q},
                                  {c.end().x - w0, c.position.y - h0 - q},
                                  {c.position.x, c.position.y - h0 - q},
                                  {c.end().x + q, c.position.y + (c.size.y - h0) * 0.5f},
                                  {c.position.x - w0 - q, c.position.y + (c.size.y - h0) * 0.5f},
                                  {p, p}};
    // The whole button has to stay p away from the viewport's edges.
    const Rect2 inset = Rect2(Vector2(0.0f), v).grow(-p);
    bool found = false;
    for (const Vector2& at : candidates) {
      const Rect2 r(at, preferred);
      const bool inside = r.position.x >= inset.position.x && r.position.y >= inset.position.y &&
                          r.end().x <= inset.end().x && r.end().y <= inset.end().y;
      if (inside && !_rect_overlaps_any(r, forbidden)) {
        rect = r;
        found = true;
        break;
      }
    }
    if (!found) {
      // If no candidate is free, the first one is moved inside the padding, even if it then covers
      // something. The inner max keeps the upper bound from dropping below p: with W = 300, p = 20
      // and a 300 px button, x becomes 20.
      rect = Rect2(candidates[0], preferred);
      rect.position.x = layout_clamp(rect.position.x, p, std::max(p, W - p - w0));
      rect.position.y = layout_clamp(rect.position.y, p, std::max(p, H - p - h0));
    }
  }
  _set_control_rect(button, rect);
  // The font follows the final height, which differs from the preferred one only after a mobile
  // landscape placement.
  set_font(rect.size.y);
}

}  // namespace qv
