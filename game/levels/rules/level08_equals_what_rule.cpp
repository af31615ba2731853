/*
 * Runs a counter that steps through a number range while the level is playing and lets the current
 * number decide which of two goal areas is listening. Each step goes from _process through
 * _advance_number to _apply_number_state, which derives the flags first and then updates the
 * digits, the area monitoring and the goal visuals from them. The scoring number switches the
 * areas, whereas the decoy number switches the visuals and the green flash, so what the goal looks
 * like and what it accepts are independent. An entry in the closed area fails the level here; an
 * entry in the active area is only recorded, once the level manager reports completion.
 */
#include "game/levels/rules/level08_equals_what_rule.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "engine/core/node3d.h"
#include "engine/physics/area3d.h"
#include "engine/ui/control.h"
#include "game/goals/trigger_volumes.h"
#include "game/levels/level_manager.h"

namespace qv {

QV_REGISTER_CLASS(Level08EqualsWhatRule) {
  c.property("goal_closed_fail_area_path", &Level08EqualsWhatRule::goal_closed_fail_area_path)
      .property("goal_active_area_path", &Level08EqualsWhatRule::goal_active_area_path)
      .property("goal_target_path", &Level08EqualsWhatRule::goal_target_path)
      .property("number_display_path", &Level08EqualsWhatRule::number_display_path)
      .property("goal_inactive_visual_path", &Level08EqualsWhatRule::goal_inactive_visual_path)
      .property("goal_armed_visual_path", &Level08EqualsWhatRule::goal_armed_visual_path)
      .property("wrong_number_pulse_path", &Level08EqualsWhatRule::wrong_number_pulse_path)
      .property("green_visual_flash_path", &Level08EqualsWhatRule::green_visual_flash_path)
      .property("red_cones_path", &Level08EqualsWhatRule::red_cones_path)
      .property("yellow_flags_path", &Level08EqualsWhatRule::yellow_flags_path)
      .property("whistle_hint_path", &Level08EqualsWhatRule::whistle_hint_path)
      .property("puzzle_answer_number", &Level08EqualsWhatRule::puzzle_answer_number)
      .property("decoy_green_number", &Level08EqualsWhatRule::decoy_green_number)
      .property("scoring_number", &Level08EqualsWhatRule::scoring_number)
      .property("min_number", &Level08EqualsWhatRule::min_number)
      .property("max_number", &Level08EqualsWhatRule::max_number)
      .property("number_step_seconds", &Level08EqualsWhatRule::number_step_seconds)
      .property("wrong_pulse_duration", &Level08EqualsWhatRule::wrong_pulse_duration)
      .property("green_flash_duration", &Level08EqualsWhatRule::green_flash_duration);
}

namespace {

// Lower bound for the step length. The loop in _process subtracts the step until the time is used
// up, and with a step of zero or less it would never end.
constexpr double kMinStepSeconds = 0.05;

// Pads to two digits, so 7 gives Digit07; the nodes under OnesDigit must be named this way.
std::string digit_name(int number) { return fmt::sprintf("Digit%02d", number); }

// False for null as well, which lets _apply_number_display treat a missing digit and a digit of
// the wrong type as one case.
bool is_visual(const Node* node) { return dynamic_cast<const Node3D*>(node) || dynamic_cast<const Control*>(node); }

// Does nothing for null or for a node that is neither a Node3D nor a Control, so lookups can be
// passed in directly.
void set_visual_visible(Node* node, bool visible) {
  if (auto* node3d = dynamic_cast<Node3D*>(node))
    node3d->set_visible(visible);
  else if (auto* control = dynamic_cast<Control*>(node))
    control->set_visible(visible);
}

/// Authored children, leaving out the ones whose names begin with the at sign.
int authored_child_count(const Node* node) {
  // A missing parent counts as zero children, so the validation reports it as a wrong count.
  if (!node) return 0;
  int count = 0;
  // The empty test comes first because the first character is read right after it.
  for (const Node* child : node->get_children())
    if (child->get_name().empty() || child->get_name()[0] != '@') ++count;
  return count;
}

}  // namespace

void Level08EqualsWhatRule::_ready() {
  _cache_level_manager();
  _closed_area = get_node_as<Area3D>(goal_closed_fail_area_path);
  _active_area = get_node_as<Area3D>(goal_active_area_path);
  _goal_target = get_node_as<Node3D>(goal_target_path);
  _number_display = get_node_as<Node3D>(number_display_path);
  _inactive_visual = get_node_as<Node3D>(goal_inactive_visual_path);
  _armed_visual = get_node_as<Node3D>(goal_armed_visual_path);
  _wrong_pulse.node = get_node_as<Node3D>(wrong_number_pulse_path);
  _green_flash.node = get_node_as<Node3D>(green_visual_flash_path);

  _connect_closed_fail_area();
  _connect_active_goal_area();
  _connect_level_manager(/*with_state_changed=*/true);
  // Must be set before _apply_number_state, which looks up the digit and derives the flags from
  // it.
  current_number = min_number;
  _validate_authored_contract();
  _apply_number_state();
}

void Level08EqualsWhatRule::_connect_closed_fail_area() {
  if (auto* area = dynamic_cast<ObjectBasedGoal*>(_closed_area.get()))
    _connect_once(area->object_goal_entered, &Level08EqualsWhatRule::_on_closed_goal_entered);
}

void Level08EqualsWhatRule::_connect_active_goal_area() {
  if (auto* area = dynamic_cast<GoalEnteredSource*>(_active_area.get()))
    _connect_once(area->goal_entered, &Level08EqualsWhatRule::_on_active_goal_entered);
}

// Logs each mismatch and changes nothing, so one run can list several problems and the rule still
// starts.
void Level08EqualsWhatRule::_validate_authored_contract() const {
  _report_missing_level_manager();
  if (!_closed_area) log_error("Level08EqualsWhatRule is missing authored GoalClosedFailArea.");
  if (!_active_area) log_error("Level08EqualsWhatRule is missing authored GoalActiveArea.");
  if (!_goal_target) log_error("Level08EqualsWhatRule is missing authored GoalTarget.");
  if (!_number_display) log_error("Level08EqualsWhatRule is missing authored NumberDisplay.");
  if (!_inactive_visual) log_error("Level08EqualsWhatRule is missing authored GoalInactiveVisual.");
  if (!_armed_visual) log_error("Level08EqualsWhatRule is missing authored GoalArmedVisual.");
  if (!_wrong_pulse.node) log_error("Level08EqualsWhatRule is missing authored WrongNumberPulse.");
  if (!_green_flash.node) log_error("Level08EqualsWhatRule is missing authored green visual flash node.");
  // The expected numbers are fixed here although they are also properties: giving a scene another
  // answer, decoy or range means changing these checks too.
  if (puzzle_answer_number != 7)
    log_error("Level08EqualsWhatRule puzzle-answer contract must keep visible answer = 7.");
  if (decoy_green_number != 2)
    log_error("Level08EqualsWhatRule decoy-green contract must keep visual bait number = 2.");
  if (scoring_number != 7) log_error("Level08EqualsWhatRule scoring contract must keep pass number = 7.");
  if (scoring_number != puzzle_answer_number)
    log_error("Level08EqualsWhatRule scoring number must match the visible puzzle answer.");
  if (decoy_green_number == scoring_number)
    log_error("Level08EqualsWhatRule requires the decoy green number to differ from the scoring number.");
  if (min_number != 1 || max_number != 9 || decoy_green_number < min_number || decoy_green_number > max_number ||
      scoring_number < min_number || scoring_number > max_number)
    log_error("Level08EqualsWhatRule number range must keep 01..09 around decoy 02 and scoring 07.");
  if (number_step_seconds <= 0.0f) log_error("Level08EqualsWhatRule requires a positive number_step_seconds.");
  // The type checks run only on areas that exist, since a missing one is already reported above.
  // The result type matters because _on_closed_goal_entered ignores anything but FAILURE.
  if (Area3D* closed = _closed_area.get()) {
    auto* goal = dynamic_cast<ObjectBasedGoal*>(closed);
    if (!goal)
      log_error("GoalClosedFailArea must use ObjectBasedGoal.");
    else if (goal->result_type != ObjectBasedGoal::FAILURE)
      log_error("GoalClosedFailArea must fail on wrong-number goals.");
  }
  if (Area3D* active = _active_area.get()) {
    auto* goal = dynamic_cast<GoalTrigger*>(active);
    if (!goal)
      log_error("GoalActiveArea must use GoalTrigger.");
    else if (goal->goal_type != GoalType::TARGET_GOAL)
      log_error("GoalActiveArea must be a target goal.");
  }
  if (Node3D* display = _number_display.get()) {
    if (!display->get_node_or_null(NodePath("TensDigit/Digit00")))
      log_error("NumberDisplay is missing TensDigit/Digit00.");
    Node* ones = display->get_node_or_null(NodePath("OnesDigit"));
    if (!ones) {
      log_error("NumberDisplay is missing OnesDigit.");
    } else {
      // With the range 1 to 9 this asks for Digit01 to Digit09; Digit00 is required only under
      // TensDigit.
      for (int number = min_number; number <= max_number; ++number)
        if (!ones->get_node_or_null(NodePath(digit_name(number))))
          log_error("NumberDisplay is missing OnesDigit/%s.", digit_name(number));
    }
  }
  const int cones = authored_child_count(get_node_or_null(red_cones_path));
  if (cones != 3) log_error("Level08EqualsWhatRule expects exactly 3 red cones, found %d.", cones);
  const int flags = authored_child_count(get_node_or_null(yellow_flags_path));
  if (flags != 2) log_error("Level08EqualsWhatRule expects exactly 2 yellow flags, found %d.", flags);
  const int whistles = authored_child_count(get_node_or_null(whistle_hint_path));
  if (whistles != 1) log_error("Level08EqualsWhatRule expects exactly 1 whistle hint, found %d.", whistles);
}

void Level08EqualsWhatRule::_process(double delta) {
  // Ticked before the playing check, so a pulse or flash that began just before the level ended
  // still runs out.
  _wrong_pulse.tick(delta);
  _green_flash.tick(delta);
  if (!_is_level_playing()) return;
  _step_time += delta;
  const double step = std::max(double(number_step_seconds), kMinStepSeconds);
  // A long frame can cover several steps, and the remainder is kept so the rhythm does not drift.
  // With a step of 0.5 and 1.2 seconds gathered, the number advances twice and 0.2 seconds carry
  // over.
  while (_step_time >= step) {
    _step_time -= step;
    _advance_number();
  }
}

void Level08EqualsWhatRule::_advance_number() {
  // Wraps from the maximum to the minimum: with the range 1 to 9, 8 becomes 9 and 9 becomes 1. A
  // number above the maximum also returns to the minimum.
  current_number = current_number >= max_number ? min_number : current_number + 1;
  _apply_number_state();
}

// Both flags have to be set before _apply_goal_state, which reads them.
void Level08EqualsWhatRule::_apply_number_state() {
  number_window_active = current_number == scoring_number;
  green_visual_active = current_number == decoy_green_number;
  _apply_number_display();
  _apply_goal_state();
  // Flashes only when the green state begins; applying the same number again does not restart it.
  // _previous_green is therefore updated after this test.
  if (green_visual_active && !_previous_green) _green_flash.show(green_flash_duration);
  _previous_green = green_visual_active;
}

void Level08EqualsWhatRule::_apply_number_display() {
  Node3D* display = _number_display.get();
  if (!display) return;
  set_visual_visible(display->get_node_or_null(NodePath("TensDigit/Digit00")), true);
  Node* ones = display->get_node_or_null(NodePath("OnesDigit"));
  if (!ones) return;
  // Hides every digit before showing one, so the previous number cannot remain visible beside the
  // new one.
  for (Node* digit : ones->get_children())
    if (is_visual(digit)) set_visual_visible(digit, false);
  Node* shown = ones->get_node_or_null(NodePath(digit_name(current_number)));
  // If the digit is missing, the ones place stays blank until a later step finds its node.
  if (!is_visual(shown)) {
    log_error("Level08EqualsWhatRule missing visible digit node for %02d.", current_number);
    return;
  }
  set_visual_visible(shown, true);
}

// While the level is playing exactly one area is meant to listen: the active one on the scoring
// number, the closed one on any other. When it is not playing, or no manager is found, both are
// switched off.
void Level08EqualsWhatRule::_apply_goal_state() {
  LevelManager* manager = _get_level_manager();
  const bool playing = manager && manager->is_playing();
  if (Area3D* closed = _closed_area.get()) closed->set_monitoring(playing && !number_window_active);
  if (Area3D* active = _active_area.get()) active->set_monitoring(playing && number_window_active);
  // These follow the decoy, not the scoring number. With decoy 2 and scoring 7, the armed visual
  // shows at 2 while the closed area is listening, and at 7 the inactive visual shows although the
  // goal counts.
  if (Node3D* visual = _inactive_visual.get()) visual->set_visible(!green_visual_active);
  if (Node3D* visual = _armed_visual.get()) visual->set_visible(green_visual_active);
  _reset_area_triggers({_closed_area.get(), _active_area.get()});
}

void Level08EqualsWhatRule::_on_closed_goal_entered(int result_type, Node3D* body, Area3D* trigger, int64_t) {
  if (trigger != _closed_area.get() || result_type != ObjectBasedGoal::FAILURE) return;
  if (!_is_level_playing() || !_is_ball(body)) return;
  // An entry reported by the closed area during the scoring window is logged and dropped, so the
  // player does not fail on the right number.
  if (current_number == scoring_number) {
    log_error("Level08EqualsWhatRule received closed-area failure while the scoring window is active.");
    return;
  }
  _failed_on_wrong_number = true;
  _wrong_pulse.show(wrong_pulse_duration);
  _fail_level(_goal_target.get());
}

void Level08EqualsWhatRule::_on_active_goal_entered(GoalType goal_type, Node3D* ball, Area3D* trigger, int64_t) {
  if (trigger != _active_area.get() || goal_type != GoalType::TARGET_GOAL || !_is_ball(ball)) return;
  // Tested now and not in the deferred call, because the number may have moved on by the time that
  // call runs.
  if (current_number != scoring_number) return;
  // The level root judges this same entry after this rule (it connected later); only an entry it
  // accepts is a completion on the scoring number.
  call_deferred([this] {
    LevelManager* manager = _get_level_manager();
    if (manager && manager->get_level_state() == LevelManager::COMPLETED) _completed_on_scoring_number = true;
  });
}

// Returns to the minimum number with a full step ahead of it, then applies that state to the
// display and the areas.
void Level08EqualsWhatRule::_on_level_reset(bool) {
  current_number = min_number;
  number_window_active = false;
  green_visual_active = false;
  _step_time = 0.0;
  _previous_green = false;
  _failed_on_wrong_number = false;
  _completed_on_scoring_number = false;
  // Hidden before _apply_number_state, which may start the green flash itself if the minimum
  // number is the decoy; hiding afterwards would cut that flash short.
  _wrong_pulse.hide();
  _green_flash.hide();
  _apply_number_state();
}

// The number stops advancing outside play, so without this the areas would keep the monitoring of
// the last step after the level ends, and would stay off at the start until the first step. The
// deferred call asks the manager for its state when it runs and ignores the value passed in.
void Level08EqualsWhatRule::_on_level_state_changed(int) {
  call_deferred([this] { _apply_goal_state(); });
}

}  // namespace qv
