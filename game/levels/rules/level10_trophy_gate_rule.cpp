/*
 * Runs a goal that opens for a limited time after the player touches the trophy. The touch arms
 * the gate and starts the clock, _physics_process counts it down, and at zero the gate expires and
 * can be armed again. _apply_gate_state turns the current state into area monitoring and visuals,
 * so handlers set the state and the time before calling it. A ball in the closed area fails the
 * level and one in the open area completes it, provided the event agrees with the gate at that
 * moment.
 */
#include "game/levels/rules/level10_trophy_gate_rule.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_stream_player.h"
#include "engine/core/log.h"
#include "engine/core/node3d.h"
#include "engine/physics/area3d.h"
#include "game/goals/trigger_volumes.h"
#include "game/levels/rules/ui_cue_player_check.h"

namespace qv {

QV_REGISTER_CLASS(Level10TrophyGateRule) {
  using R = Level10TrophyGateRule;
  c.property("trophy_player_trigger_path", &R::trophy_player_trigger_path)
      .property("goal_closed_fail_area_path", &R::goal_closed_fail_area_path)
      .property("goal_open_score_area_path", &R::goal_open_score_area_path)
      .property("goal_target_path", &R::goal_target_path)
      .property("goal_locked_visual_path", &R::goal_locked_visual_path)
      .property("goal_armed_visual_path", &R::goal_armed_visual_path)
      .property("goal_countdown_visual_path", &R::goal_countdown_visual_path)
      .property("goal_expired_flash_path", &R::goal_expired_flash_path)
      .property("goal_open_beacon_path", &R::goal_open_beacon_path)
      .property("trophy_armed_flash_path", &R::trophy_armed_flash_path)
      .property("trophy_inactive_visual_path", &R::trophy_inactive_visual_path)
      .property("return_route_guide_path", &R::return_route_guide_path)
      .property("trophy_activated_audio_path", &R::trophy_activated_audio_path)
      .property("trophy_window_seconds", &R::trophy_window_seconds)
      .property("countdown_segment_count", &R::countdown_segment_count)
      .property("trophy_armed_flash_duration", &R::trophy_armed_flash_duration)
      .property("goal_expired_flash_duration", &R::goal_expired_flash_duration)
      .property("return_route_guide_duration", &R::return_route_guide_duration);
}

namespace {

constexpr const char* kRule = "Level10TrophyGateRule";

}  // namespace

// Returns the enumerator's own name, with UNKNOWN for a value outside the enum.
std::string Level10TrophyGateRule::get_trophy_gate_state() const {
  switch (trophy_gate_state) {
    case LOCKED:
      return "LOCKED";
    case ARMED:
      return "ARMED";
    case EXPIRED:
      return "EXPIRED";
    case COMPLETED_OR_FAILED:
      return "COMPLETED_OR_FAILED";
  }
  return "UNKNOWN";
}

void Level10TrophyGateRule::_cache_rule_nodes() {
  _trophy_trigger = get_node_as<Area3D>(trophy_player_trigger_path);
  _closed_area = get_node_as<Area3D>(goal_closed_fail_area_path);
  _open_area = get_node_as<Area3D>(goal_open_score_area_path);
  _goal_target = get_node_as<Node3D>(goal_target_path);
  _locked_visual = get_node_as<Node3D>(goal_locked_visual_path);
  _armed_visual = get_node_as<Node3D>(goal_armed_visual_path);
  _countdown_visual = get_node_as<Node3D>(goal_countdown_visual_path);
  _open_beacon = get_node_as<Node3D>(goal_open_beacon_path);
  _trophy_inactive_visual = get_node_as<Node3D>(trophy_inactive_visual_path);
  _activated_audio = get_node_as<AudioStreamPlayer>(trophy_activated_audio_path);
  _trophy_armed_flash = get_node_as<Node3D>(trophy_armed_flash_path);
  _expired_flash = get_node_as<Node3D>(goal_expired_flash_path);
  _route_guide = get_node_as<Node3D>(return_route_guide_path);
  // Cleared first so that caching a second time does not add the same segments twice.
  _segments.clear();
  // Looks up CountdownSegment01, CountdownSegment02 and so on below the countdown visual. A
  // missing number is skipped, which leaves the list shorter than countdown_segment_count;
  // validation compares the two.
  if (Node3D* countdown = _countdown_visual.get())
    for (int number = 1; number <= countdown_segment_count; ++number)
      if (auto* segment = countdown->get_node_as<Node3D>(NodePath(fmt::sprintf("CountdownSegment%02d", number))))
        _segments.emplace_back(segment);
}

void Level10TrophyGateRule::_connect_rule_nodes() {
  using R = Level10TrophyGateRule;
  // The trophy is heard through two signals: switch_activated arms the gate, while body_entered
  // only serves to count ball contacts.
  if (Area3D* trophy = _trophy_trigger.get()) {
    if (auto* trigger = dynamic_cast<SwitchTrigger*>(trophy))
      _connect_once(trigger->switch_activated, &R::_on_trophy_activated);
    _connect_once(trophy->body_entered, &R::_on_trophy_body_entered);
  }
  for (Area3D* area : {_closed_area.get(), _open_area.get()})
    if (auto* goal = dynamic_cast<ObjectBasedGoal*>(area)) _connect_once(goal->object_goal_entered, &R::_on_goal_area_entered);
}

void Level10TrophyGateRule::_validate_authored_contract() {
  _validate_common_nodes();
  _require(_trophy_trigger.get(), "TrophyPlayerTrigger");
  _require(_closed_area.get(), "GoalClosedFailArea");
  _require(_open_area.get(), "GoalOpenScoreArea");
  _require(_goal_target.get(), "GoalTarget");
  // Validation only reports a bad window; _on_trophy_activated checks it again and refuses to arm.
  _require_positive(trophy_window_seconds, "trophy_window_seconds");
  if (countdown_segment_count <= 0)
    log_error("%s requires authored countdown segments.", kRule);
  else if (int(_segments.size()) != countdown_segment_count)
    log_error("GoalCountdownVisual must contain exactly %d authored CountdownSegment nodes; found %d.",
              countdown_segment_count, int(_segments.size()));
  validate_ui_cue_player(kRule, _activated_audio.get(), "TrophyActivatedPlayer");
  if (Area3D* trophy = _trophy_trigger.get()) {
    // A class derived from SwitchTrigger is reported here but still passes the cast below, so its
    // accepted object is checked as well.
    if (!is_exactly<SwitchTrigger>(trophy)) log_error("TrophyPlayerTrigger must use SwitchTrigger.");
    auto* trigger = dynamic_cast<SwitchTrigger*>(trophy);
    if (trigger && trigger->accepted_object != SwitchTrigger::PLAYER)
      log_error("TrophyPlayerTrigger must accept only the player.");
  }
  _validate_object_area(_closed_area.get(), ObjectBasedGoal::FAILURE, "GoalClosedFailArea");
  _validate_object_area(_open_area.get(), ObjectBasedGoal::SUCCESS, "GoalOpenScoreArea");
}

// Resets the fields only. Monitoring and visuals change when _apply_gate_state next runs.
void Level10TrophyGateRule::_reset_local_state() {
  trophy_gate_state = LOCKED;
  time_remaining = 0.0;
  _clear_timed_visuals();
  _trophy_triggered = false;
  _expired_once = false;
  _closed_goal_failed = false;
  _open_goal_completed = false;
  _ignored_ball_trophy_contacts = 0;
}

void Level10TrophyGateRule::_enter_final_state() {
  trophy_gate_state = COMPLETED_OR_FAILED;
  time_remaining = 0.0;
}

// The trophy is in the list along with the goal areas because _expire_window uses the same list to
// re-arm it for another window.
std::vector<Area3D*> Level10TrophyGateRule::_get_reset_rearmed_volumes() const {
  return {_closed_area.get(), _open_area.get(), _trophy_trigger.get()};
}

// Holds each node that this rule passes to _show_visual_for; a new timed visual has to be added
// here too.
std::vector<Node3D*> Level10TrophyGateRule::_get_all_timed_visuals() const {
  return {_trophy_armed_flash.get(), _expired_flash.get(), _route_guide.get()};
}

void Level10TrophyGateRule::_apply_gate_state() {
  const bool playing = _is_level_playing();
  const bool open = playing && is_goal_open();
  // Covers both LOCKED and EXPIRED, so after a missed window the trophy can be touched again and
  // the closed goal fails shots again. It excludes `open`, so the closed and open areas are never
  // both switched on by this method.
  const bool locked = playing && !open && trophy_gate_state != COMPLETED_OR_FAILED;
  _set_area_monitoring(_closed_area.get(), locked);
  _set_area_monitoring(_trophy_trigger.get(), locked);
  _set_area_monitoring(_open_area.get(), open);
  // Uses !open rather than `locked`, so the locked look also returns when the level is over and
  // all three areas are off.
  _set_visible(_locked_visual.get(), !open);
  _set_visible(_trophy_inactive_visual.get(), !open);
  _set_visible(_armed_visual.get(), open);
  _set_visible(_countdown_visual.get(), open);
  _set_visible(_open_beacon.get(), open);
  // Shown only while the goal is open and the guide's own timer is running, whichever ends first.
  _set_visible(_route_guide.get(), open && _get_visual_time(_route_guide.get()) > 0.0);
  _update_countdown_segments();
}

void Level10TrophyGateRule::_update_countdown_segments() {
  if (_segments.empty()) return;
  const bool armed = trophy_gate_state == ARMED;
  double ratio = 0.0;
  // The test for a positive window prevents a division by zero, and the clamp keeps the lit count
  // between none and all of the segments.
  if (armed && trophy_window_seconds > 0.0f) ratio = std::clamp(time_remaining / trophy_window_seconds, 0.0, 1.0);
  // Rounds up so that the last segment stays lit until the time is really gone. With 5 segments
  // and a 10 s window, 4.1 s left gives 0.41 * 5 = 2.05, so 3 are lit.
  const int lit = int(std::ceil(ratio * double(_segments.size())));
  for (size_t i = 0; i < _segments.size(); ++i) _set_visible(_segments[i].get(), armed && int(i) < lit);
}

// The clock runs only while the gate is armed and the level is playing; otherwise the remaining
// time is kept as it is.
void Level10TrophyGateRule::_physics_process(double delta) {
  if (trophy_gate_state != ARMED || !_is_level_playing()) return;
  // Stops at zero: with 0.01 s left and a step of 0.016 s the result is 0, not -0.006, and the
  // window expires in the same step.
  time_remaining = std::max(0.0, time_remaining - delta);
  _update_countdown_segments();
  if (time_remaining <= 0.0) _expire_window();
}

// Moves an armed gate to EXPIRED, which is not final: the level goes on and the trophy may open a
// new window.
void Level10TrophyGateRule::_expire_window() {
  if (trophy_gate_state != ARMED) return;
  trophy_gate_state = EXPIRED;
  time_remaining = 0.0;
  _expired_once = true;
  _show_visual_for(_expired_flash.get(), goal_expired_flash_duration);
  _apply_gate_state();
  // Queued after the monitoring switch, so the re-arm sees a player still inside the trophy and
  // counts them as already reported: a new window takes stepping out and back in.
  _schedule_rearm(_get_reset_rearmed_volumes());
}

void Level10TrophyGateRule::_on_trophy_activated(Node3D* body, Area3D*, int64_t) {
  if (!_is_level_playing()) return;
  // LOCKED and EXPIRED both pass this line. A touch while the gate is already armed does not
  // extend the window.
  if (trophy_gate_state == ARMED || trophy_gate_state == COMPLETED_OR_FAILED) return;
  if (!_is_player(body)) return;
  // Tested before any state changes, because a window of zero or less would expire on the next
  // physics step.
  if (trophy_window_seconds <= 0.0f) {
    log_error("%s requires a positive trophy_window_seconds value.", kRule);
    return;
  }
  // State and time are both set before _apply_gate_state, which lights the countdown segments from
  // them.
  trophy_gate_state = ARMED;
  time_remaining = trophy_window_seconds;
  _trophy_triggered = true;
  _show_visual_for(_trophy_armed_flash.get(), trophy_armed_flash_duration);
  // The timer starts before _apply_gate_state, which would otherwise find no time left for the
  // guide.
  _show_visual_for(_route_guide.get(), return_route_guide_duration);
  LevelRule::_play_feedback_audio(_activated_audio.get(),
                       fmt::sprintf("%s cannot play TrophyActivatedPlayer because the authored audio node is missing.", kRule));
  _apply_gate_state();
}

// Counts ball contacts for the current attempt without touching the gate, since only the player
// can arm it.
void Level10TrophyGateRule::_on_trophy_body_entered(Node* body) {
  if (_is_ball(body)) ++_ignored_ball_trophy_contacts;
}

void Level10TrophyGateRule::_on_goal_area_entered(int result_type, Node3D* body, Area3D* trigger, int64_t) {
  if (!_is_level_playing() || !_is_ball(body)) return;
  if (trigger == _closed_area.get() && result_type == ObjectBasedGoal::FAILURE) {
    // An event that contradicts the gate's present state is logged and ignored, so it cannot end
    // the level. The open-goal branch below applies the same rule the other way round.
    if (is_goal_open()) {
      log_error("%s received a closed-goal failure while the gate was open.", kRule);
      return;
    }
    _closed_goal_failed = true;
    // The final state is applied before _fail_level, so the trophy and both goal areas are off by
    // the time the level root reacts. The segments go dark too, as they need ARMED.
    trophy_gate_state = COMPLETED_OR_FAILED;
    _apply_gate_state();
    _fail_level(_goal_target.get());
  } else if (trigger == _open_area.get() && result_type == ObjectBasedGoal::SUCCESS) {
    if (!is_goal_open()) {
      log_error("%s received an open-goal score while the gate was closed or expired.", kRule);
      return;
    }
    _open_goal_completed = true;
    trophy_gate_state = COMPLETED_OR_FAILED;
    _apply_gate_state();
    _complete_level(_goal_target.get());
  }
}

}  // namespace qv
