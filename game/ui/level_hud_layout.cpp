// LevelHUD's layout side: the objective banner, the top action row (standard and WeChat) and the
// result layout with its bottom reserve.

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/os.h"
#include "engine/core/scene_tree.h"
#include "engine/core/viewport.h"
#include "engine/ui/button.h"
#include "game/ui/entry_button_placement.h"
#include "game/ui/layout_safe_rect.h"
#include "game/ui/level_hud.h"
#include "game/ui/minigame_top_action_rail_contract.h"
#include "game/ui/overlay_layout.h"

namespace qv {

namespace {

// Edges count as inside, and each side may overshoot by 0.01, so float rounding in a centred
// position does not reject a rectangle that exactly fills the outer one. An inner left edge at
// 19.995 against an outer one at 20 still passes.
bool contains_rect(const Rect2& outer, const Rect2& inner) {
  constexpr float kTolerance = 0.01f;
  return inner.position.x >= outer.position.x - kTolerance && inner.position.y >= outer.position.y - kTolerance &&
         inner.end().x <= outer.end().x + kTolerance && inner.end().y <= outer.end().y + kTolerance;
}

// Names for the error text only. Nothing is looked up by these strings; the check itself is a cast
// to MinigameTopActionRailContract.
const char* const kRailOperations[] = {"get_button_count",   "get_preferred_button_size", "get_minimum_button_size",
                                       "get_button_gap",     "get_button_rects",          "resolve_capsule_rect",
                                       "apply_global_layout"};

}  // namespace

// --- Contract check ---------------------------------------------------------------------------

bool LevelHUD::_check_top_layout_contract() {
  // No check returns early, so one run logs every broken setting or node and the result is false
  // if at least one failed. The layout code below relies on the ranges tested here, for example
  // when it divides by the base size.
  bool valid = true;
  auto fail = [&valid](const std::string& message) {
    // The message is already formatted, so it goes through "%s"; a percent sign inside a node path
    // must not be read as a placeholder.
    log_error("%s", message);
    valid = false;
  };
  // An empty path means the HUD has no scaled content root, which is allowed. Only a path that is
  // set but did not resolve is an error.
  if (!top_objective_content_root_path.is_empty() && !_top_objective_content_root)
    fail(fmt::sprintf("LevelHUD is missing the authored top objective content root: %s",
                      top_objective_content_root_path.to_string()));
  if (top_objective_base_size.x <= 1.0f || top_objective_base_size.y <= 1.0f)
    fail(fmt::sprintf("LevelHUD top objective base size must be positive, got %s.", to_string(top_objective_base_size)));
  if (top_objective_short_side_height_ratio <= 0.0f)
    fail("LevelHUD top objective short-side height ratio must be positive.");
  if (top_objective_min_height <= 1.0f || top_objective_max_height < top_objective_min_height)
    fail(fmt::sprintf("LevelHUD top objective height bounds are invalid: minimum=%.1f maximum=%.1f.",
                      top_objective_min_height, top_objective_max_height));
  if (top_objective_top_margin_short_side_ratio < 0.0f || top_objective_top_margin_min < 0.0f ||
      top_objective_top_margin_max < top_objective_top_margin_min)
    fail(fmt::sprintf("LevelHUD top objective margin contract is invalid: ratio=%.3f minimum=%.1f maximum=%.1f.",
                      top_objective_top_margin_short_side_ratio, top_objective_top_margin_min,
                      top_objective_top_margin_max));
  // Only the success of the query matters here; the rectangle is read afresh on every layout run.
  Rect2 ignored;
  if (!query_layout_safe_rect(_mobile_controls.get(), ignored))
    fail("LevelHUD requires MobileControls.get_layout_safe_rect() for top action layout.");
  // The reward hint panel is mandatory: a null pointer also fails the cast. The assist push panel
  // below is optional and is checked only when present.
  if (!dynamic_cast<EntryButtonPlacement*>(_reward_hint_panel.get()))
    fail("LevelHUD requires RewardHintPanel to expose the top action entry-button layout contract.");
  if (_assist_push_reward_panel && !dynamic_cast<EntryButtonPlacement*>(_assist_push_reward_panel.get()))
    fail("LevelHUD requires AssistPushRewardPanel to expose the top action entry-button layout contract.");
  if (top_action_button_size < top_action_min_button_size || top_action_min_button_size < 1.0f)
    fail(fmt::sprintf("LevelHUD top action button sizes are invalid: preferred=%.1f minimum=%.1f.",
                      top_action_button_size, top_action_min_button_size));
  if (top_action_button_gap < 0.0f || top_action_banner_gap < 0.0f || top_action_safe_margin < 0.0f)
    fail("LevelHUD top action gaps and safe margin must be non-negative.");
  if (minigame_capsule_gap < 0.0f) fail("LevelHUD minigame capsule gap must be non-negative.");
  if (!minigame_top_action_rail_path.is_empty()) {
    if (!_minigame_top_action_rail) {
      fail(fmt::sprintf("LevelHUD is missing the authored MinigameTopActionRail: %s",
                        minigame_top_action_rail_path.to_string()));
    } else if (!dynamic_cast<MinigameTopActionRailContract*>(_minigame_top_action_rail.get())) {
      // The cast covers the whole interface at once and cannot tell which operation is absent, so
      // a failed cast reports all of them.
      for (const char* operation : kRailOperations)
        fail(fmt::sprintf("LevelHUD requires MinigameTopActionRail.%s().", operation));
    }
  }
  return valid;
}

// --- Top layout -------------------------------------------------------------------------------

void LevelHUD::_run_top_layout() {
  // The banner goes first because both row layouts read its global rectangle to place the buttons
  // beside it. If it cannot be placed, the row step is skipped and the buttons keep their previous
  // rectangles.
  if (!_layout_objective_banner()) return;
  if (_minigame_top_action_rail)
    _layout_minigame_row();
  else
    _layout_standard_row();
}

void LevelHUD::refresh_minigame_top_layout_for_qa() {
  if (!get_tree() || !get_tree()->os().is_debug_build()) {
    log_error("LevelHUD QA layout refresh requires a debug build.");
    return;
  }
  // Before set-up, or after a failed contract check, the call does nothing and logs nothing.
  if (_set_up && _top_layout_contract_valid) _run_top_layout();
}

// Yields the part of the mobile controls' safe rectangle that is on screen. The failure message is
// used as a format string and must contain exactly one %s, which receives the rejected rectangle.
// The out parameter is written even when the result is false, so callers must test the return
// value first.
bool LevelHUD::_usable_rect(const char* failure_message, Rect2& out) const {
  Rect2 safe;
  query_layout_safe_rect(_mobile_controls.get(), safe);
  const Rect2 viewport = _viewport_rect();
  // A rectangle that lies wholly outside the viewport intersects to nothing.
  out = safe.intersection(viewport);
  if (out.size.x <= 1.0f || out.size.y <= 1.0f) {
    log_error(failure_message, to_string(out));
    return false;
  }
  return true;
}

// Sizes the banner from the shorter viewport side, so rotating the screen keeps its size, and
// derives the width from the base aspect ratio. With the defaults, a 1920x1080 viewport gives
// height 205.2, width 718.2 and top gap 21.6. A short side of 720 would give 136.8 and 14.4, which
// are raised to 160 and 18.
bool LevelHUD::_layout_objective_banner() {
  Rect2 usable;
  if (!_usable_rect("LevelHUD requires a valid safe rect for top objective layout, got %s.", usable)) return false;
  const Vector2 viewport = _viewport_rect().size;
  const float short_side = std::min(viewport.x, viewport.y);
  const float height =
      clamp_lower_first(short_side * top_objective_short_side_height_ratio, top_objective_min_height,
                        top_objective_max_height);
  const float width = height * top_objective_base_size.x / top_objective_base_size.y;
  const float top_gap = clamp_lower_first(short_side * top_objective_top_margin_short_side_ratio,
                                          top_objective_top_margin_min, top_objective_top_margin_max);
  const Rect2 banner_rect(usable.center().x - width * 0.5f, usable.position.y + top_gap, width, height);
  // Tested before anything moves, so a banner that does not fit stays where it was.
  if (!contains_rect(usable, banner_rect)) {
    log_error("LevelHUD cannot fit responsive TopObjectiveBanner inside safe rect: banner=%s safe=%s.",
              to_string(banner_rect), to_string(usable));
    return false;
  }
  Control* banner = _top_objective_banner.get();
  // The rectangle is in global coordinates while the banner is placed relative to the HUD, hence
  // the subtraction of the HUD's own position.
  place_top_left(banner, banner_rect.position - get_global_position(), banner_rect.size);
  banner->set_pivot_offset(banner_rect.size * 0.5f);
  if (Control* content = _top_objective_content_root.get()) {
    // The content keeps its base size and is scaled as a whole to fill the banner: height 205.2
    // over base height 160 gives 1.2825. Both axes should agree because the width was derived from
    // the same ratio; the check allows a relative difference of 0.1 percent.
    const Vector2 scale = banner_rect.size / top_objective_base_size;
    if (std::abs(scale.x - scale.y) > 0.001f * std::max(scale.x, scale.y)) {
      log_error("LevelHUD responsive top objective content must scale uniformly, got %s.", to_string(scale));
      return false;
    }
    place_top_left(content, Vector2(0.0f), top_objective_base_size);
    // With the pivot at the top left corner, scaling leaves that corner on the banner's corner
    // instead of spreading outwards from the middle.
    content->set_pivot_offset(Vector2(0.0f));
    content->set_scale(Vector2(scale.x));
  }
  return true;
}

Rect2 LevelHUD::_viewport_rect() const {
  Viewport* viewport = get_viewport();
  return viewport ? viewport->get_visible_rect() : Rect2();
}

// The count also fixes the valid indices for _place_entry_button: 0 is the reward hint, 1 the
// assist push panel. It never drops below 1, so dividing by it is safe.
int LevelHUD::_entry_panel_count() const { return _assist_push_reward_panel ? 2 : 1; }

void LevelHUD::_place_entry_button(int index, const Rect2& rect) {
  Control* panel = index == 0 ? _reward_hint_panel.get() : _assist_push_reward_panel.get();
  if (auto* placement = dynamic_cast<EntryButtonPlacement*>(panel)) placement->set_entry_button_global_rect(rect);
}

// Packs the entry buttons against the left side of the banner, shrinking them when space is short.
// For a banner starting at x 600.9 and a safe area starting at 0, the row ends at 580.9 and has
// 560.9 available; two buttons keep the preferred 104 and start at 360.9.
void LevelHUD::_layout_standard_row() {
  Rect2 usable;
  if (!_usable_rect("LevelHUD requires a valid safe rect for top action layout, got %s.", usable)) return;
  const Rect2 banner = _top_objective_banner->get_global_rect();
  if (!banner.is_present()) {
    log_error("LevelHUD requires a positive TopObjectiveBanner rect for top action layout.");
    return;
  }
  const int count = _entry_panel_count();
  const float right_end = banner.position.x - top_action_banner_gap;
  const float left_limit = usable.position.x + top_action_safe_margin;
  const float available = right_end - left_limit;
  const float gaps = top_action_button_gap * float(count - 1);
  // Rounding down to whole units keeps the row within the available width. With 150 available and
  // two buttons, (150 - 12) / 2 gives 69; with 139 it gives 63, below the default minimum of 64,
  // and the row is refused.
  const float side = std::min(top_action_button_size, std::floor((available - gaps) / float(count)));
  if (side < top_action_min_button_size) {
    log_error("LevelHUD cannot fit %d top action buttons left of TopObjectiveBanner: available=%.1f minimum_button=%.1f.",
              count, available, top_action_min_button_size);
    return;
  }
  const float row_left = right_end - (side * float(count) + gaps);
  const float lowest = usable.position.y + top_action_safe_margin;
  // The largest top coordinate at which a button of this side still ends above the bottom margin.
  const float highest = usable.end().y - top_action_safe_margin - side;
  if (highest < lowest) {
    log_error("LevelHUD cannot fit top action buttons vertically inside safe rect %s.", to_string(usable));
    return;
  }
  const float y = clamp_lower_first(banner.center().y - side * 0.5f, lowest, highest);
  for (int i = 0; i < count; ++i)
    _place_entry_button(i, Rect2(row_left + float(i) * (side + top_action_button_gap), y, side, side));
}

// Lays out entry buttons, banner and rail as one group left of the menu capsule. The banner stays
// centred while there is room, otherwise the whole group slides left. All buttons share one side
// length, so the rail and the entry panels must both accept it.
void LevelHUD::_layout_minigame_row() {
  auto* rail = dynamic_cast<MinigameTopActionRailContract*>(_minigame_top_action_rail.get());
  if (!rail) return;
  Rect2 usable;
  if (!_usable_rect("LevelHUD requires a valid safe rect for minigame top-row layout, got %s.", usable)) return;
  Control* banner_node = _top_objective_banner.get();
  // This copy is taken before the banner moves. Its size and vertical centre stay valid afterwards
  // because only the horizontal position changes; its x must not be used after the move.
  const Rect2 banner = banner_node->get_global_rect();
  if (!banner.is_present()) {
    log_error("LevelHUD requires a positive TopObjectiveBanner rect for minigame top-row layout.");
    return;
  }
  const CapsuleRectAnswer capsule_answer = rail->resolve_capsule_rect(_viewport_rect().size);
  if (!capsule_answer.error.empty()) {
    log_error("LevelHUD could not resolve the WeChat menu capsule: %s.", capsule_answer.error);
    return;
  }
  const Rect2 capsule = capsule_answer.rect;
  const float left_limit = usable.position.x + top_action_safe_margin;
  float right_limit = usable.end().x - top_action_safe_margin;
  // A capsule without a real area reserves nothing, and the row may then run up to the safe
  // margin. Otherwise the nearer of the two limits wins.
  if (capsule.size.x > 1.0f && capsule.size.y > 1.0f)
    right_limit = std::min(right_limit, capsule.position.x - minigame_capsule_gap);
  if (right_limit <= left_limit) {
    log_error("LevelHUD has no horizontal space before the WeChat menu capsule: safe=%s capsule=%s.",
              to_string(usable), to_string(capsule));
    return;
  }
  const int left_count = _entry_panel_count();
  const int rail_count = rail->get_button_count();
  if (rail_count <= 0) {
    log_error("LevelHUD requires MinigameTopActionRail to contain at least one button.");
    return;
  }
  const float rail_gap = rail->get_button_gap();
  // The side must satisfy both the HUD and the rail, so the smaller preferred size and the larger
  // minimum apply.
  const float preferred_side = std::min(top_action_button_size, rail->get_preferred_button_size());
  const float least_side = std::max(top_action_min_button_size, rail->get_minimum_button_size());
  // Everything in the row that does not shrink: the banner, the gap on each side of it, and the
  // gaps between buttons. Two entry buttons and three rail buttons with 12 gaps and a 718.2 banner
  // give 718.2 + 32 + 44 = 794.2.
  const float fixed_width = banner.size.x + (top_action_banner_gap + top_action_button_gap * float(left_count - 1)) +
                            (top_action_banner_gap + rail_gap * float(rail_count - 1));
  const float available = right_limit - left_limit;
  const float side =
      std::min(preferred_side, std::floor((available - fixed_width) / float(left_count + rail_count)));
  if (side < least_side) {
    log_error("LevelHUD cannot fit minigame top row before WeChat capsule: available=%.1f banner=%.1f buttons=%d "
              "required_minimum=%.1f capsule=%s.",
              available, banner.size.x, left_count + rail_count, least_side, to_string(capsule));
    return;
  }
  const float left_width = side * float(left_count) + top_action_button_gap * float(left_count - 1);
  const float rail_width = side * float(rail_count) + rail_gap * float(rail_count - 1);
  const float group_width = left_width + top_action_banner_gap + banner.size.x + top_action_banner_gap + rail_width;
  // The group start that would leave the banner centred in the usable area.
  const float ideal_left = (usable.center().x - banner.size.x * 0.5f) - left_width - top_action_banner_gap;
  // The upper bound cannot fall below the lower one, since the side was chosen so that the group
  // fits the available width. For a group 1314.2 wide with an ideal left of 360.9, a right limit
  // of 1680 allows 365.8 and the banner stays centred; a limit of 1580 allows 265.8, so everything
  // shifts left by 95.1.
  const float group_left = clamp_lower_first(ideal_left, left_limit, right_limit - group_width);
  const float banner_left = group_left + left_width + top_action_banner_gap;
  // Only x changes; y stays as _layout_objective_banner set it. That method recentres the banner
  // on each run, so shifts do not add up.
  banner_node->set_position({banner_left - get_global_position().x, banner_node->get_position().y});

  const float lowest = usable.position.y + top_action_safe_margin;
  const float highest = usable.end().y - top_action_safe_margin - side;
  if (highest < lowest) {
    log_error("LevelHUD cannot fit minigame top row vertically inside safe rect %s.", to_string(usable));
    return;
  }
  const float y = clamp_lower_first(banner.center().y - side * 0.5f, lowest, highest);
  for (int i = 0; i < left_count; ++i)
    _place_entry_button(i, Rect2(group_left + float(i) * (side + top_action_button_gap), y, side, side));

  const Rect2 rail_rect(banner_left + banner.size.x + top_action_banner_gap, y, rail_width, side);
  // A last check on the final rectangle, with half a unit of slack for rounding, before the rail
  // is touched.
  if (capsule.size.x > 1.0f && rail_rect.end().x + minigame_capsule_gap > capsule.position.x + 0.5f) {
    log_error("LevelHUD minigame top rail intersects the WeChat capsule exclusion: rail=%s capsule=%s.",
              to_string(rail_rect), to_string(capsule));
    return;
  }
  if (!rail->apply_global_layout(rail_rect, side))
    log_error("LevelHUD could not apply the authored MinigameTopActionRail layout: %s.", to_string(rail_rect));
}

// Reports what the nodes hold now and computes no layout. An absent panel or banner leaves its
// rectangle at the default, and has_minigame tells a missing rail from one with an empty button
// list.
LevelHUD::TopActionLayoutRects LevelHUD::get_top_action_layout_rects() const {
  TopActionLayoutRects rects;
  if (auto* hint = dynamic_cast<const EntryButtonPlacement*>(_reward_hint_panel.get()))
    rects.hint = hint->get_entry_button_global_rect();
  if (auto* assist = dynamic_cast<const EntryButtonPlacement*>(_assist_push_reward_panel.get()))
    rects.assist_push = assist->get_entry_button_global_rect();
  if (const Control* banner = _top_objective_banner.get()) rects.objective = banner->get_global_rect();
  if (auto* rail = dynamic_cast<const MinigameTopActionRailContract*>(_minigame_top_action_rail.get())) {
    rects.has_minigame = true;
    rects.minigame = rail->get_button_rects();
  }
  return rects;
}

// --- Result layout ----------------------------------------------------------------------------

void LevelHUD::_configure_bottom_reserve() {
  Control* reserve = _result_bottom_reserve.get();
  if (!reserve) return;
  reserve->set_mouse_filter(MouseFilter::IGNORE);
  reserve->set_anchor(SIDE_LEFT, 0.0f, true);
  reserve->set_anchor(SIDE_TOP, 1.0f, true);
  reserve->set_anchor(SIDE_RIGHT, 1.0f, true);
  reserve->set_anchor(SIDE_BOTTOM, 1.0f, true);
  reserve->set_custom_minimum_size({0.0f, result_bottom_reserve_height});
  reserve->set_offset(SIDE_LEFT, 0.0f);
  reserve->set_offset(SIDE_TOP, -result_bottom_reserve_height);
  reserve->set_offset(SIDE_RIGHT, 0.0f);
  reserve->set_offset(SIDE_BOTTOM, 0.0f);
  reserve->hide();
}

void LevelHUD::_restore_result_layout() {
  // The authored positions start at zero, so applying them before set-up would throw both nodes to
  // the origin.
  if (!_set_up) return;
  _center_result_banner->set_position(_authored_center_result_banner_position);
  _completion_actions->set_position(_authored_completion_actions_position);
}

// Lifts the result banner and its buttons just enough to clear the bottom strip. With the strip's
// top at 1000 and a gap of 18 the limit is 982; buttons ending at 1010 overflow by 28, and both
// nodes move up by 28, which preserves the spacing between them.
void LevelHUD::_apply_result_layout() {
  if (!_set_up) return;
  // Measuring must start from the authored positions. Without this, a repeated call would measure
  // nodes already lifted and could not bring them back down when more room appears.
  _restore_result_layout();
  _configure_bottom_reserve();
  Control* reserve = _result_bottom_reserve.get();
  reserve->show();
  const float limit = reserve->get_global_rect().position.y - result_bottom_reserve_gap;
  const float overflow = _completion_actions->get_global_rect().end().y - limit;
  // Zero or negative overflow means the buttons already clear the strip, and the authored layout
  // stands.
  if (overflow <= 0.0f) return;
  _center_result_banner->set_position(_center_result_banner->get_position() - Vector2(0.0f, overflow));
  _completion_actions->set_position(_completion_actions->get_position() - Vector2(0.0f, overflow));
}

}  // namespace qv
