/*
 * Runs the offside/onside goal as a three-state machine whose single source of truth is
 * `onside_return_state`. Zone signals set or clear `_player_inside`, the physics step turns that
 * flag into hold time, and a full hold leads through the ready cue to ONSIDE. Goal contacts are
 * checked against the state and end the level. Each transition changes the state first and then
 * calls `_apply_return_state`, which derives monitoring and visibility from it, so a new
 * transition must keep that order.
 */
#include "game/levels/rules/level11_onside_return_rule.h"

#include <algorithm>

#include "engine/audio/audio_stream_player.h"
#include "engine/core/log.h"
#include "engine/core/node3d.h"
#include "engine/physics/area3d.h"
#include "game/goals/trigger_volumes.h"
#include "game/levels/rules/ui_cue_player_check.h"

namespace qv {

QV_REGISTER_CLASS(Level11OnsideReturnRule) {
  using R = Level11OnsideReturnRule;
  c.property("onside_return_trigger_path", &R::onside_return_trigger_path)
      .property("goal_closed_fail_area_path", &R::goal_closed_fail_area_path)
      .property("goal_open_score_area_path", &R::goal_open_score_area_path)
      .property("goal_target_path", &R::goal_target_path)
      .property("goal_locked_visual_path", &R::goal_locked_visual_path)
      .property("goal_open_visual_path", &R::goal_open_visual_path)
      .property("goal_invalid_flash_path", &R::goal_invalid_flash_path)
      .property("offside_status_visual_path", &R::offside_status_visual_path)
      .property("onside_status_visual_path", &R::onside_status_visual_path)
      .property("return_line_player_pulse_path", &R::return_line_player_pulse_path)
      .property("return_to_ball_guide_path", &R::return_to_ball_guide_path)
      .property("onside_ready_audio_path", &R::onside_ready_audio_path)
      .property("required_onside_return_seconds", &R::required_onside_return_seconds)
      .property("return_line_player_pulse_duration", &R::return_line_player_pulse_duration)
      .property("goal_invalid_flash_duration", &R::goal_invalid_flash_duration)
      .property("return_to_ball_guide_duration", &R::return_to_ball_guide_duration);
}

namespace {

constexpr const char* kRule = "Level11OnsideReturnRule";

}  // namespace

// The final return is reached when the field holds a number outside the enum, since the switch has
// no default.
std::string Level11OnsideReturnRule::get_onside_return_state() const {
  switch (onside_return_state) {
    case OFFSIDE:
      return "OFFSIDE";
    case ONSIDE:
      return "ONSIDE";
    case COMPLETED_OR_FAILED:
      return "COMPLETED_OR_FAILED";
  }
  return "UNKNOWN";
}

void Level11OnsideReturnRule::_cache_rule_nodes() {
  _zone = get_node_as<Area3D>(onside_return_trigger_path);
  _closed_area = get_node_as<Area3D>(goal_closed_fail_area_path);
  _open_area = get_node_as<Area3D>(goal_open_score_area_path);
  _goal_target = get_node_as<Node3D>(goal_target_path);
  _locked_visual = get_node_as<Node3D>(goal_locked_visual_path);
  _open_visual = get_node_as<Node3D>(goal_open_visual_path);
  _offside_status = get_node_as<Node3D>(offside_status_visual_path);
  _onside_status = get_node_as<Node3D>(onside_status_visual_path);
  _ready_audio = get_node_as<AudioStreamPlayer>(onside_ready_audio_path);
  _return_line_pulse = get_node_as<Node3D>(return_line_player_pulse_path);
  _invalid_flash = get_node_as<Node3D>(goal_invalid_flash_path);
  _return_guide = get_node_as<Node3D>(return_to_ball_guide_path);
}

// The zone is wired through its plain enter and exit signals because the hold needs to know when
// the player leaves, which a single activation event would not tell.
void Level11OnsideReturnRule::_connect_rule_nodes() {
  using R = Level11OnsideReturnRule;
  if (Area3D* zone = _zone.get()) {
    _connect_once(zone->body_entered, &R::_on_zone_body_entered);
    _connect_once(zone->body_exited, &R::_on_zone_body_exited);
  }
  // An area that is missing or is not an ObjectBasedGoal casts to null and is left unconnected;
  // validation is where a missing one is named.
  for (Area3D* area : {_closed_area.get(), _open_area.get()})
    if (auto* goal = dynamic_cast<ObjectBasedGoal*>(area)) _connect_once(goal->object_goal_entered, &R::_on_goal_area_entered);
}

// No check returns early, so one run can report several mistakes in the scene.
void Level11OnsideReturnRule::_validate_authored_contract() {
  _validate_common_nodes();
  _require(_zone.get(), "OnsideReturnTrigger");
  _require(_closed_area.get(), "GoalClosedFailArea");
  _require(_open_area.get(), "GoalOpenScoreArea");
  _require(_goal_target.get(), "GoalTarget");
  _require_positive(required_onside_return_seconds, "required_onside_return_seconds");
  _require_positive(return_line_player_pulse_duration, "return_line_player_pulse_duration");
  _require_positive(goal_invalid_flash_duration, "goal_invalid_flash_duration");
  _require_positive(return_to_ball_guide_duration, "return_to_ball_guide_duration");
  validate_ui_cue_player(kRule, _ready_audio.get(), "OnsideReadyPlayer");
  if (Area3D* zone = _zone.get()) {
    // The exact type test also reports subclasses of SwitchTrigger, while the cast below accepts
    // them, so their settings are still examined.
    if (!is_exactly<SwitchTrigger>(zone)) log_error("OnsideReturnTrigger must use SwitchTrigger.");
    if (auto* trigger = dynamic_cast<SwitchTrigger*>(zone)) {
      if (trigger->accepted_object != SwitchTrigger::PLAYER) log_error("OnsideReturnTrigger must accept only the player.");
      if (trigger->one_shot)
        log_error("OnsideReturnTrigger must not be one-shot because level 11 requires continuous hold timing.");
    }
  }
  _validate_object_area(_closed_area.get(), ObjectBasedGoal::FAILURE, "GoalClosedFailArea");
  _validate_object_area(_open_area.get(), ObjectBasedGoal::SUCCESS, "GoalOpenScoreArea");
}

// Clearing `_ready_cue_failure_reported` here is what lets a cue that still cannot start be
// reported again after a reset; leaving and re-entering the zone does not clear it.
void Level11OnsideReturnRule::_reset_local_state() {
  onside_return_state = OFFSIDE;
  _hold_seconds = 0.0;
  _player_inside = false;
  _clear_timed_visuals();
  _returned_onside = false;
  _closed_goal_failed = false;
  _open_goal_completed = false;
  _ready_cue_failure_reported = false;
  _ignored_ball_return_contacts = 0;
}

void Level11OnsideReturnRule::_before_level_reset() {
  if (AudioStreamPlayer* audio = _ready_audio.get()) audio->stop();
}

std::vector<Area3D*> Level11OnsideReturnRule::_get_reset_rearmed_volumes() const {
  return {_zone.get(), _closed_area.get(), _open_area.get()};
}

std::vector<Node3D*> Level11OnsideReturnRule::_get_all_timed_visuals() const {
  return {_return_line_pulse.get(), _invalid_flash.get(), _return_guide.get()};
}

// Can be called repeatedly, as it recomputes everything from the state, the playing check and the
// remaining visual times. Outside play both flags are false, so the zone and both goal areas stop
// monitoring. During play at most one goal area listens: the closed one while OFFSIDE, the open
// one while ONSIDE.
void Level11OnsideReturnRule::_apply_return_state() {
  const bool playing = _is_level_playing();
  const bool offside = playing && onside_return_state == OFFSIDE;
  const bool onside = playing && onside_return_state == ONSIDE;
  _set_area_monitoring(_zone.get(), offside);
  _set_area_monitoring(_closed_area.get(), offside);
  _set_area_monitoring(_open_area.get(), onside);
  _set_visible(_locked_visual.get(), !onside);
  _set_visible(_open_visual.get(), onside);
  _set_visible(_offside_status.get(), offside);
  _set_visible(_onside_status.get(), onside);
  // The flash and the pulse depend on remaining time alone, so the invalid flash can still show
  // after a closed-goal hit has moved the state to COMPLETED_OR_FAILED.
  _set_visible(_invalid_flash.get(), _get_visual_time(_invalid_flash.get()) > 0.0);
  _set_visible(_return_line_pulse.get(), _get_visual_time(_return_line_pulse.get()) > 0.0);
  // The guide also needs ONSIDE, so scoring hides it even if part of its time is left.
  _set_visible(_return_guide.get(), onside && _get_visual_time(_return_guide.get()) > 0.0);
}

void Level11OnsideReturnRule::_physics_process(double delta) {
  if (!_is_level_playing() || onside_return_state != OFFSIDE || !_player_inside) return;
  // The cap matters when the cue fails: with a 5 second requirement, a hold of 4.99 plus a 0.02
  // step becomes 5.0 rather than 5.01 and stays there, so the test below passes again on the next
  // step and the cue is retried.
  _hold_seconds = std::min(_hold_seconds + delta, double(required_onside_return_seconds));
  if (_hold_seconds >= required_onside_return_seconds) _go_onside();
}

bool Level11OnsideReturnRule::_play_ready_cue() {
  AudioStreamPlayer* audio = _ready_audio.get();
  const bool can_start = audio && audio->stream;
  // The start is tried at every step while the player stays; the gap is worth one message.
  if (!can_start && _ready_cue_failure_reported) return false;
  // Set before the call below, so the first failure still gets its message and later steps leave
  // through the silent return above.
  if (!can_start) _ready_cue_failure_reported = true;
  return LevelRule::_play_feedback_audio(
      audio, fmt::sprintf("%s cannot play OnsideReadyPlayer because the authored audio node is missing.", kRule),
      fmt::sprintf("%s cannot play OnsideReadyPlayer because the authored audio stream is missing.", kRule));
}

// The cue comes first because its failure must leave everything untouched: the state remains
// OFFSIDE, the player still counts as inside, and the next physics step tries again.
void Level11OnsideReturnRule::_go_onside() {
  if (!_play_ready_cue()) return;
  onside_return_state = ONSIDE;
  _hold_seconds = required_onside_return_seconds;
  // Cleared by hand because the exit handler ignores the player once the state is no longer
  // OFFSIDE; otherwise the flag would stay true after the player walks away.
  _player_inside = false;
  _returned_onside = true;
  // Both visual times are started before `_apply_return_state`, which would hide the pulse and the
  // guide if it found no time left.
  _show_visual_for(_return_line_pulse.get(), return_line_player_pulse_duration);
  _show_visual_for(_return_guide.get(), return_to_ball_guide_duration);
  _apply_return_state();
  _schedule_rearm(_get_reset_rearmed_volumes());
}

// Balls are counted before the state checks, so contacts outside play or after the return are
// included. A player entry starts the hold from zero; it does not resume an earlier one.
void Level11OnsideReturnRule::_on_zone_body_entered(Node* body) {
  if (_is_ball(body)) {
    ++_ignored_ball_return_contacts;
    return;
  }
  if (!_is_level_playing() || onside_return_state != OFFSIDE) return;
  if (!_is_player(body)) return;
  _player_inside = true;
  _hold_seconds = 0.0;
}

// Does not ask whether the level is playing, so a player who leaves while play is stopped is not
// remembered as inside. Leaving after 4.9 of 5 seconds loses the whole hold.
void Level11OnsideReturnRule::_on_zone_body_exited(Node* body) {
  if (!_is_player(body) || onside_return_state != OFFSIDE) return;
  _player_inside = false;
  _hold_seconds = 0.0;
}

// A contact counts when the area and its result type agree; a mismatched pair is ignored without a
// message. In both branches the final state is set before the level is told, so another contact
// arriving afterwards fails the state test and cannot end the level twice.
void Level11OnsideReturnRule::_on_goal_area_entered(int result_type, Node3D* body, Area3D* trigger, int64_t) {
  if (!_is_level_playing() || !_is_ball(body)) return;
  if (trigger == _closed_area.get() && result_type == ObjectBasedGoal::FAILURE) {
    if (onside_return_state != OFFSIDE) {
      log_error("%s received a closed-goal failure outside OFFSIDE state.", kRule);
      return;
    }
    _closed_goal_failed = true;
    _show_visual_for(_invalid_flash.get(), goal_invalid_flash_duration);
    onside_return_state = COMPLETED_OR_FAILED;
    _apply_return_state();
    _fail_level(_goal_target.get());
  } else if (trigger == _open_area.get() && result_type == ObjectBasedGoal::SUCCESS) {
    // The open area is monitored only while ONSIDE, so a score in another state means the signal
    // and the state disagree; it is logged and not counted.
    if (onside_return_state != ONSIDE) {
      log_error("%s received an open-goal score before the player returned onside.", kRule);
      return;
    }
    _open_goal_completed = true;
    onside_return_state = COMPLETED_OR_FAILED;
    _apply_return_state();
    _complete_level(_goal_target.get());
  }
}

}  // namespace qv
