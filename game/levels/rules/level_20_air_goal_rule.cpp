/*
 * Runs a countdown that keeps the high goal visible and settles the level when the ball enters
 * either goal. Both frame callbacks poll the ball's position; being in the reveal region refills
 * the countdown, and _process drains it. _apply_state then turns the countdown and the flags into
 * visibility and area monitoring, so code that changes either has to call it afterwards. The two
 * entry handlers follow one order: filter the body, record the outcome, apply the state, then
 * report the result through the base class.
 */
#include "game/levels/rules/level_20_air_goal_rule.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/node3d.h"
#include "engine/physics/area3d.h"
#include "game/goals/trigger_volumes.h"
#include "game/levels/rules/area_contract_checks.h"

namespace qv {

// Each string is the name a property is known by outside the class, so renaming a C++ field does
// not rename its property.
QV_REGISTER_CLASS(Level20Rule) {
  using R = Level20Rule;
  c.property("disabled_low_goal_area_path", &R::disabled_low_goal_area_path)
      .property("high_air_goal_area_path", &R::high_air_goal_area_path)
      .property("goal_target_path", &R::goal_target_path)
      .property("high_air_goal_target_path", &R::high_air_goal_target_path)
      .property("high_air_goal_visual_path", &R::high_air_goal_visual_path)
      .property("high_air_goal_reveal_pulse_path", &R::high_air_goal_reveal_pulse_path)
      .property("high_air_goal_complete_pulse_path", &R::high_air_goal_complete_pulse_path)
      .property("disabled_low_goal_flash_path", &R::disabled_low_goal_flash_path)
      .property("reveal_height_threshold", &R::reveal_height_threshold)
      .property("score_height_threshold", &R::score_height_threshold)
      .property("reveal_x_tolerance", &R::reveal_x_tolerance)
      .property("reveal_z_tolerance", &R::reveal_z_tolerance)
      .property("reveal_hold_duration", &R::reveal_hold_duration)
      .property("visual_flash_duration", &R::visual_flash_duration)
      .property("complete_pulse_duration", &R::complete_pulse_duration);
}

std::string Level20Rule::get_level20_state() const {
  switch (level_20_state) {
    case PLAYING:
      return "PLAYING";
    case COMPLETED_OR_FAILED:
      return "COMPLETED_OR_FAILED";
  }
  // Reached when the stored value matches neither enumerator; it also gives the function a return
  // on that path.
  return "UNKNOWN";
}

// --- Start-up -------------------------------------------------------------------------------------

void Level20Rule::_cache_rule_nodes() {
  _low_goal_area = get_node_as<Area3D>(disabled_low_goal_area_path);
  _air_goal_area = get_node_as<Area3D>(high_air_goal_area_path);
  _goal_target = get_node_as<Node3D>(goal_target_path);
  _air_goal_target = get_node_as<Node3D>(high_air_goal_target_path);
  _air_goal_visual = get_node_as<Node3D>(high_air_goal_visual_path);
  _reveal_pulse = get_node_as<Node3D>(high_air_goal_reveal_pulse_path);
  _complete_pulse = get_node_as<Node3D>(high_air_goal_complete_pulse_path);
  _low_goal_flash = get_node_as<Node3D>(disabled_low_goal_flash_path);
}

void Level20Rule::_connect_rule_nodes() {
  // The cast gives null both for an empty reference and for an area of another type. Either way
  // the low goal stays unconnected, because object_goal_entered belongs to ObjectBasedGoal.
  auto* low_goal = dynamic_cast<ObjectBasedGoal*>(_low_goal_area.get());
  if (low_goal) _connect_once(low_goal->object_goal_entered, &Level20Rule::_on_object_goal_entered);
  Area3D* air_goal = _air_goal_area.get();
  if (air_goal) _connect_once(air_goal->body_entered, &Level20Rule::_on_air_goal_body_entered);
}

void Level20Rule::_validate_authored_contract() {
  _validate_common_nodes();
  // The result of _require guards the dereference, so a missing area is not passed on to the
  // contract check.
  if (_require(_low_goal_area.get(), "DisabledLowGoalArea"))
    validate_object_area(*_low_goal_area.get(), ObjectBasedGoal::FAILURE, "DisabledLowGoalArea",
                         {std::nullopt, true, true});
  if (_require(_air_goal_area.get(), "HighAirGoalScoreArea"))
    validate_plain_area(*_air_goal_area.get(), "HighAirGoalScoreArea", {4, true});
  _require(_goal_target.get(), "GoalTarget");
  _require(_air_goal_target.get(), "HighAirGoalTarget");
  _require(_air_goal_visual.get(), "HighAirGoalVisual");
  _require_positive(reveal_height_threshold, "reveal_height_threshold");
  _require_positive(score_height_threshold, "score_height_threshold");
  // Equal heights pass. With a score height of 3.2 and a reveal height of 3.0, a ball at 3.1 would
  // reveal the goal and still be counted as a low entry. The check logs and lets the level go on.
  if (score_height_threshold > reveal_height_threshold)
    log_error("%s score_height_threshold must not exceed reveal_height_threshold.", get_rule_name());
  _require_positive(reveal_x_tolerance, "reveal_x_tolerance");
  _require_positive(reveal_z_tolerance, "reveal_z_tolerance");
}

// --- Reset and state ------------------------------------------------------------------------------

void Level20Rule::_reset_local_state() {
  level_20_state = PLAYING;
  _air_goal_revealed = false;
  _reveal_seconds_left = 0.0;
  _air_goal_completed = false;
  _low_goal_failed = false;
  _reveal_count = 0;
  _low_entry_count = 0;
  _ignored_player_targets = 0;
  _last_ball_height = 0.0;
  _clear_timed_visuals();
  // The goal visual is not in the timed list, so it has to be hidden separately.
  _set_visible(_air_goal_visual.get(), false);
}

void Level20Rule::_apply_state() {
  const bool live = _is_live();
  _set_area_monitoring(_low_goal_area.get(), live);
  _set_area_monitoring(_air_goal_area.get(), live);
  // Derived from the countdown and the completion flag, so a completed goal stays visible until
  // the next reset even though its countdown no longer matters.
  _air_goal_revealed = _air_goal_completed || _reveal_seconds_left > 0.0;
  _set_visible(_air_goal_visual.get(), _air_goal_revealed);
  for (Node3D* visual : _get_all_timed_visuals()) _set_visible(visual, _get_visual_time(visual) > 0.0);
}

std::vector<Area3D*> Level20Rule::_get_reset_rearmed_volumes() const { return {_low_goal_area.get()}; }

std::vector<Node3D*> Level20Rule::_get_all_timed_visuals() const {
  return {_reveal_pulse.get(), _complete_pulse.get(), _low_goal_flash.get()};
}

// --- The reveal -----------------------------------------------------------------------------------

void Level20Rule::_physics_process(double /*delta*/) { _poll_reveal(); }

void Level20Rule::_process(double delta) {
  _poll_reveal();
  // Not gated on playing: a reveal that was running when the level ended still fades out.
  if (_reveal_seconds_left > 0.0 && !_air_goal_completed) {
    // The poll above may just have refilled the countdown, so inside the region a 0.016 s frame
    // leaves 0.784 of 0.8. Once the ball leaves, the goal lingers for about 48 frames at 60 a
    // second. max stops the last step at zero.
    _reveal_seconds_left = std::max(0.0, _reveal_seconds_left - delta);
    _apply_state();
  }
  LevelRuleFrame::_process(delta);
}

// Positions are single precision, so the thresholds are compared at that precision too: a ball
// placed at 2.8 must meet a threshold of 2.8.
bool Level20Rule::_in_reveal_region(Vector3 ball_position) const {
  Node3D* anchor = _air_goal_target.get();
  // Height is the world y, not a distance from the anchor, and it has no upper limit. Without an
  // anchor there is no region, so nothing is revealed.
  if (!anchor || ball_position.y < float(reveal_height_threshold)) return false;
  const Vector3 goal = anchor->get_global_position();
  // Each axis is tested alone, which makes the region a box. With tolerances 4.35 and 2.65,
  // offsets of 4 in x and 2 in z are inside, while 4 and 3 are outside.
  return std::abs(ball_position.x - goal.x) <= float(reveal_x_tolerance) &&
         std::abs(ball_position.z - goal.z) <= float(reveal_z_tolerance);
}

void Level20Rule::_poll_reveal() {
  RigidBody3D* ball = _ball();
  // Leaves the countdown untouched when the level is not live, so _process can go on draining it.
  if (!ball || !_is_live()) return;
  const Vector3 position = ball->get_global_position();
  _last_ball_height = position.y;
  if (_in_reveal_region(position)) {
    // Must be tested before the refill below. A zero countdown marks a new reveal; a ball that
    // leaves and returns within the hold time extends the old one, with no second count or pulse.
    if (_reveal_seconds_left <= 0.0 && !_air_goal_completed) {
      ++_reveal_count;
      _show_visual_for(_reveal_pulse.get(), visual_flash_duration);
    }
    _reveal_seconds_left = reveal_hold_duration;
  }
  _apply_state();
}

// --- Goals ----------------------------------------------------------------------------------------

void Level20Rule::_on_object_goal_entered(int result_type, Node3D* body, Area3D* trigger,
                                          int64_t /*event_physics_frame*/) {
  if (!_is_live()) return;
  if (_is_player(body)) {
    ++_ignored_player_targets;
    return;
  }
  if (!_is_ball(body)) return;
  // Accepts a failure result from this rule's own low area and ignores other triggers and result
  // types.
  if (trigger != _low_goal_area.get() || result_type != ObjectBasedGoal::FAILURE) return;
  _low_goal_failed = true;
  // Set before the calls below, so _is_final_state() is already true when they run.
  level_20_state = COMPLETED_OR_FAILED;
  _show_visual_for(_low_goal_flash.get(), visual_flash_duration);
  _apply_state();
  _fail_level(_goal_target.get());
}

void Level20Rule::_on_air_goal_body_entered(Node* body) {
  if (!_is_live()) return;
  if (_is_player(body)) {
    ++_ignored_player_targets;
    return;
  }
  if (!_is_ball(body)) return;
  auto* ball = dynamic_cast<Node3D*>(body);
  if (!ball) return;
  const float height = ball->get_global_position().y;
  _last_ball_height = height;
  // A low entry is counted and play goes on, so the ball can try again. At 2.8 a ball scores and
  // at 2.7 it does not. The cast matters at the edge: 2.8 held as a float is about 2.79999995,
  // which is less than the double 2.8. Whether the goal was revealed is not checked.
  if (height < float(score_height_threshold)) {
    ++_low_entry_count;
    _apply_state();
    return;
  }
  _air_goal_completed = true;
  level_20_state = COMPLETED_OR_FAILED;
  _reveal_seconds_left = reveal_hold_duration;
  // Plays the reveal pulse again without raising _reveal_count, which counts reveals started by
  // the poll.
  _show_visual_for(_reveal_pulse.get(), visual_flash_duration);
  _show_visual_for(_complete_pulse.get(), complete_pulse_duration);
  _apply_state();
  _complete_level(_air_goal_target.get());
}

}  // namespace qv
