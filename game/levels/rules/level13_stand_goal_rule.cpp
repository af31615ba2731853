/*
 * Runs a level in which the front goal loses, and a goal in the stand wins once the player has
 * found the right sign. Cached nodes feed three signal handlers: the section 13 sign moves the
 * state from SEARCHING_STAND to STAND_FOUND, the decoy signs only flash, and ball entries end the
 * level. Handlers change the state, flags and timers first and then call _apply_stand_goal_state,
 * which derives monitoring and visibility from them. The per-frame tick runs the four short
 * visuals down, and a reset returns all of this to the searching state.
 */
#include "game/levels/rules/level13_stand_goal_rule.h"

#include "engine/audio/audio_stream_player.h"
#include "engine/core/class_registry.h"
#include "engine/core/log.h"
#include "engine/core/node3d.h"
#include "engine/physics/area3d.h"
#include "game/goals/trigger_volumes.h"

namespace qv {

// Registers the node paths and durations under their member names. The state, counters and
// remaining times are left out because they are run-time values that a reset rewrites.
QV_REGISTER_CLASS(Level13StandGoalRule) {
  c.property("stand_section_13_trigger_path", &Level13StandGoalRule::stand_section_13_trigger_path)
      .property("stand_section_12_trigger_path", &Level13StandGoalRule::stand_section_12_trigger_path)
      .property("stand_section_14_trigger_path", &Level13StandGoalRule::stand_section_14_trigger_path)
      .property("front_goal_fail_area_path", &Level13StandGoalRule::front_goal_fail_area_path)
      .property("stand_goal_area_path", &Level13StandGoalRule::stand_goal_area_path)
      .property("goal_target_path", &Level13StandGoalRule::goal_target_path)
      .property("stand_target_path", &Level13StandGoalRule::stand_target_path)
      .property("front_goal_blocked_visual_path", &Level13StandGoalRule::front_goal_blocked_visual_path)
      .property("stand_goal_inactive_visual_path", &Level13StandGoalRule::stand_goal_inactive_visual_path)
      .property("stand_goal_active_visual_path", &Level13StandGoalRule::stand_goal_active_visual_path)
      .property("stand_goal_open_beacon_path", &Level13StandGoalRule::stand_goal_open_beacon_path)
      .property("stand_section_13_pulse_path", &Level13StandGoalRule::stand_section_13_pulse_path)
      .property("decoy_section_12_invalid_flash_path", &Level13StandGoalRule::decoy_section_12_invalid_flash_path)
      .property("decoy_section_14_invalid_flash_path", &Level13StandGoalRule::decoy_section_14_invalid_flash_path)
      .property("return_to_ball_guide_path", &Level13StandGoalRule::return_to_ball_guide_path)
      .property("stand_clue_found_audio_path", &Level13StandGoalRule::stand_clue_found_audio_path)
      .property("stand_section_13_pulse_duration", &Level13StandGoalRule::stand_section_13_pulse_duration)
      .property("decoy_invalid_flash_duration", &Level13StandGoalRule::decoy_invalid_flash_duration)
      .property("return_to_ball_guide_duration", &Level13StandGoalRule::return_to_ball_guide_duration);
}

// Results go into weak references, so the rule owns none of these nodes and reads them through
// get() at each use. The default paths start with "../" and so lead from the rule node into
// neighbouring branches.
void Level13StandGoalRule::_cache_rule_nodes() {
  _section_13_trigger = get_node_as<Area3D>(stand_section_13_trigger_path);
  _section_12_trigger = get_node_as<Area3D>(stand_section_12_trigger_path);
  _section_14_trigger = get_node_as<Area3D>(stand_section_14_trigger_path);
  _front_goal_area = get_node_as<Area3D>(front_goal_fail_area_path);
  _stand_goal_area = get_node_as<Area3D>(stand_goal_area_path);
  _goal_target = get_node_as<Node3D>(goal_target_path);
  _stand_target = get_node_as<Node3D>(stand_target_path);
  _front_goal_blocked_visual = get_node_as<Node3D>(front_goal_blocked_visual_path);
  _stand_goal_inactive_visual = get_node_as<Node3D>(stand_goal_inactive_visual_path);
  _stand_goal_active_visual = get_node_as<Node3D>(stand_goal_active_visual_path);
  _stand_goal_open_beacon = get_node_as<Node3D>(stand_goal_open_beacon_path);
  _section_13_pulse = get_node_as<Node3D>(stand_section_13_pulse_path);
  _decoy_12_flash = get_node_as<Node3D>(decoy_section_12_invalid_flash_path);
  _decoy_14_flash = get_node_as<Node3D>(decoy_section_14_invalid_flash_path);
  _return_guide = get_node_as<Node3D>(return_to_ball_guide_path);
  _clue_found_audio = get_node_as<AudioStreamPlayer>(stand_clue_found_audio_path);
}

// A dynamic_cast of a null pointer gives null, so a missing node or one of another class is simply
// not connected here; the validation step reports it. The cast also accepts subclasses, which the
// validation of the signs does not.
void Level13StandGoalRule::_connect_rule_nodes() {
  if (auto* sign = dynamic_cast<SwitchTrigger*>(_section_13_trigger.get()))
    _connect_once(sign->switch_activated, &Level13StandGoalRule::_on_stand_section_13_activated);
  for (Area3D* decoy : {_section_12_trigger.get(), _section_14_trigger.get()})
    if (auto* sign = dynamic_cast<SwitchTrigger*>(decoy))
      _connect_once(sign->switch_activated, &Level13StandGoalRule::_on_decoy_section_activated);
  // body_entered is wired on all three signs beside switch_activated, since the signs accept only
  // the player and ball contacts are counted separately.
  for (Area3D* sign : {_section_13_trigger.get(), _section_12_trigger.get(), _section_14_trigger.get()})
    if (sign) _connect_once(sign->body_entered, &Level13StandGoalRule::_on_sign_body_entered);
  for (Area3D* area : {_front_goal_area.get(), _stand_goal_area.get()})
    if (auto* goal = dynamic_cast<ObjectBasedGoal*>(area))
      _connect_once(goal->object_goal_entered, &Level13StandGoalRule::_on_ball_area_entered);
}

// Checks the scene setup and logs what does not fit. Nothing returns early, so one run can report
// several problems together.
void Level13StandGoalRule::_validate_authored_contract() {
  _validate_common_nodes();
  _require(_section_13_trigger.get(), "StandSection13Trigger");
  _require(_section_12_trigger.get(), "StandSection12Trigger");
  _require(_section_14_trigger.get(), "StandSection14Trigger");
  _require(_front_goal_area.get(), "FrontGoalFailArea");
  _require(_stand_goal_area.get(), "StandGoalArea");
  _require(_goal_target.get(), "GoalTarget");
  _require(_stand_target.get(), "StandTarget");
  _require(_clue_found_audio.get(), "StandClueFoundPlayer");
  // A missing player was already reported by the _require call before, so this looks at the stream
  // only when the player exists.
  if (AudioStreamPlayer* audio = _clue_found_audio.get(); audio && !audio->stream)
    log_error("%s StandClueFoundPlayer requires an authored audio stream.", get_rule_name());
  _require_positive(stand_section_13_pulse_duration, "stand_section_13_pulse_duration");
  _require_positive(decoy_invalid_flash_duration, "decoy_invalid_flash_duration");
  _require_positive(return_to_ball_guide_duration, "return_to_ball_guide_duration");
  // Only section 13 is expected to be one-shot, as its clue is found once per reset. The decoys
  // must stay repeatable so that every step onto them can flash again.
  _validate_switch_trigger(_section_13_trigger.get(), true, "StandSection13Trigger");
  _validate_switch_trigger(_section_12_trigger.get(), false, "StandSection12Trigger");
  _validate_switch_trigger(_section_14_trigger.get(), false, "StandSection14Trigger");
  if (Area3D* front = _front_goal_area.get()) _validate_object_area(front, ObjectBasedGoal::FAILURE, "FrontGoalFailArea");
  if (Area3D* stand = _stand_goal_area.get()) _validate_object_area(stand, ObjectBasedGoal::SUCCESS, "StandGoalArea");
}

// The exact class test and the cast are separate on purpose of coverage: a subclass of
// SwitchTrigger is reported by the first but still has its settings checked, while an unrelated
// class stops at the cast. A null area returns silently because _require has already dealt with
// it.
void Level13StandGoalRule::_validate_switch_trigger(Area3D* area, bool expected_one_shot, const char* label) {
  if (!area) return;
  if (!is_exactly<SwitchTrigger>(area)) log_error("%s must use SwitchTrigger.", label);
  auto* sign = dynamic_cast<SwitchTrigger*>(area);
  if (!sign) return;
  if (sign->accepted_object != SwitchTrigger::PLAYER) log_error("%s must accept only the player.", label);
  if (sign->one_shot != expected_one_shot)
    log_error("%s one_shot mismatch; expected %s.", label, expected_one_shot ? "true" : "false");
}

// Clears the state, timers, flags and counters together. They must agree: a leftover
// _stand_clue_found, for example, would keep the section 13 sign unmonitored and make its handler
// return early although the state says SEARCHING_STAND.
void Level13StandGoalRule::_reset_local_state() {
  stand_goal_state = SEARCHING_STAND;
  _section_13_pulse_left = 0.0;
  _decoy_12_flash_left = 0.0;
  _decoy_14_flash_left = 0.0;
  _return_guide_left = 0.0;
  _stand_clue_found = false;
  _front_goal_failed = false;
  _stand_goal_completed = false;
  _ball_sign_contacts = 0;
  _closed_stand_goal_entries = 0;
  _decoy_activations = 0;
  _last_decoy_name.clear();
  _clear_timed_visuals();
}

// Both conditions are needed, because STAND_FOUND alone would leave the goal open when the level
// is no longer playing. The answer turns false as soon as the state becomes COMPLETED_OR_FAILED.
bool Level13StandGoalRule::is_stand_goal_open() const {
  return stand_goal_state == STAND_FOUND && _is_level_playing();
}

// Recomputes everything from the current state, so it can be called repeatedly, but callers must
// update state, flags and timers beforehand. While live and searching, the front goal and all
// three signs are monitored and the stand goal is not. After the clue, the stand goal switches on
// and section 13 switches off, while the decoys stay on.
void Level13StandGoalRule::_apply_stand_goal_state() {
  const bool playing = _is_live();
  const bool open = is_stand_goal_open();
  _set_area_monitoring(_front_goal_area.get(), playing);
  _set_area_monitoring(_stand_goal_area.get(), open);
  _set_area_monitoring(_section_13_trigger.get(), playing && !_stand_clue_found);
  _set_area_monitoring(_section_12_trigger.get(), playing);
  _set_area_monitoring(_section_14_trigger.get(), playing);

  // The failure flag keeps the blocked visual up after play has ended, so the player still sees
  // which goal lost the level.
  _set_visible(_front_goal_blocked_visual.get(), playing || _front_goal_failed);
  _set_visible(_stand_goal_inactive_visual.get(), !open);
  _set_visible(_stand_goal_active_visual.get(), open || _stand_goal_completed);
  _set_visible(_stand_goal_open_beacon.get(), open);
  _set_visible(_section_13_pulse.get(), _section_13_pulse_left > 0.0);
  _set_visible(_decoy_12_flash.get(), _decoy_12_flash_left > 0.0);
  _set_visible(_decoy_14_flash.get(), _decoy_14_flash_left > 0.0);
  _set_visible(_return_guide.get(), _stand_clue_found && _return_guide_left > 0.0);
}

// Each timer is replaced by the value the tick helper returns, paired with its own visual. With
// the default durations, the 0.85 pulse runs out well before the 2.2 guide that started with it.
void Level13StandGoalRule::_process(double delta) {
  _section_13_pulse_left = _tick_visual_timer(_section_13_pulse_left, delta, _section_13_pulse.get());
  _decoy_12_flash_left = _tick_visual_timer(_decoy_12_flash_left, delta, _decoy_12_flash.get());
  _decoy_14_flash_left = _tick_visual_timer(_decoy_14_flash_left, delta, _decoy_14_flash.get());
  _return_guide_left = _tick_visual_timer(_return_guide_left, delta, _return_guide.get());
}

// Used for the rearm after the clue as well. Entries are raw pointers taken at the time of the
// call, so a node that is gone appears as null in its usual place.
std::vector<Area3D*> Level13StandGoalRule::_get_reset_rearmed_volumes() const {
  return {_front_goal_area.get(), _stand_goal_area.get(), _section_13_trigger.get(), _section_12_trigger.get(),
          _section_14_trigger.get()};
}

std::vector<Node3D*> Level13StandGoalRule::_get_all_timed_visuals() const {
  return {_section_13_pulse.get(), _decoy_12_flash.get(), _decoy_14_flash.get(), _return_guide.get()};
}

// Accepts the player's first step onto the sign and opens the stand goal. Later activations return
// at the guards, so neither the sound nor the timers restart.
void Level13StandGoalRule::_on_stand_section_13_activated(Node3D* body, Area3D*, int64_t) {
  if (!_is_level_playing() || stand_goal_state != SEARCHING_STAND || !_is_player(body)) return;
  if (_stand_clue_found) return;
  stand_goal_state = STAND_FOUND;
  _stand_clue_found = true;
  // Timers are set before the state is applied, because _apply_stand_goal_state hides the pulse
  // and the guide when their remaining time is zero.
  _section_13_pulse_left = stand_section_13_pulse_duration;
  _return_guide_left = return_to_ball_guide_duration;
  // The missing stream is a start-up report; only a missing player is refused here.
  LevelRule::_play_feedback_audio(
      _clue_found_audio.get(),
      fmt::sprintf("%s cannot play StandClueFoundPlayer because the authored audio node is missing.", get_rule_name()));
  _set_visible(_section_13_pulse.get(), true);
  _set_visible(_return_guide.get(), true);
  _apply_stand_goal_state();
  _schedule_rearm(_get_reset_rearmed_volumes());
}

// Leaves the puzzle state alone, so a decoy neither opens nor fails anything. Repeated steps each
// add one to the count and set the flash back to its full duration.
void Level13StandGoalRule::_on_decoy_section_activated(Node3D* body, Area3D* trigger, int64_t) {
  if (!_is_live() || !_is_player(body) || !trigger) return;
  ++_decoy_activations;
  // The name comes from the parent, since the trigger is a child of its sign. With the default
  // path for section 12, the stored name is "StandSection12" and not "StandSection12Trigger".
  Node* sign = trigger->get_parent();
  _last_decoy_name = sign ? sign->get_name() : std::string();
  if (trigger == _section_12_trigger.get()) {
    _decoy_12_flash_left = decoy_invalid_flash_duration;
    _set_visible(_decoy_12_flash.get(), true);
  } else if (trigger == _section_14_trigger.get()) {
    _decoy_14_flash_left = decoy_invalid_flash_duration;
    _set_visible(_decoy_14_flash.get(), true);
  }
}

// Bookkeeping only: a ball touching a sign raises the counter, whatever the state, and never
// counts as finding the clue.
void Level13StandGoalRule::_on_sign_body_entered(Node* body) {
  if (LevelRule::_is_ball(body)) ++_ball_sign_contacts;
}

// Judges an entry by both the area and the result type, so a mismatched pair does nothing. The
// front goal fails the level before and after the clue alike.
void Level13StandGoalRule::_on_ball_area_entered(int result_type, Node3D* body, Area3D* trigger, int64_t) {
  if (!_is_live() || !LevelRule::_is_ball(body) || !trigger) return;
  if (trigger == _front_goal_area.get() && result_type == ObjectBasedGoal::FAILURE) {
    _front_goal_failed = true;
    // State and flag change before the apply call, so the stand goal is already closed when the
    // failure is passed on.
    stand_goal_state = COMPLETED_OR_FAILED;
    _apply_stand_goal_state();
    _fail_level(_goal_target.get());
    return;
  }
  if (trigger == _stand_goal_area.get() && result_type == ObjectBasedGoal::SUCCESS) {
    // The open test has to come before the state changes below, because COMPLETED_OR_FAILED would
    // make it false. An entry while closed is counted and otherwise ignored; it does not fail the
    // level.
    if (!is_stand_goal_open()) {
      ++_closed_stand_goal_entries;
      return;
    }
    // This flag keeps the active visual shown once the goal itself counts as closed.
    _stand_goal_completed = true;
    stand_goal_state = COMPLETED_OR_FAILED;
    _apply_stand_goal_state();
    _complete_level(_stand_target.get());
  }
}

// Without a default branch, a value outside the three enumerators leaves the switch and reaches
// "UNKNOWN".
std::string Level13StandGoalRule::get_stand_goal_state() const {
  switch (stand_goal_state) {
    case SEARCHING_STAND:
      return "SEARCHING_STAND";
    case STAND_FOUND:
      return "STAND_FOUND";
    case COMPLETED_OR_FAILED:
      return "COMPLETED_OR_FAILED";
  }
  return "UNKNOWN";
}

}  // namespace qv
