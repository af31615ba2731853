#include "game/levels/rules/level11_onside_return_rule.h"

#include <algorithm>

#include "engine/audio/audio_stream_player.h"
#include "engine/core/log.h"
#include "engine/core/node3d.h"
#include "engine/physics/area3d.h"
#include "engine/physics/character_body3d.h"
#include "engine/physics/physics_body3d.h"
#include "game/goals/trigger_volumes.h"

namespace qv {

QV_REGISTER_CLASS(Level11OnsideReturnRule) {
  using R = Level11OnsideReturnRule;
  c.property("player_path", &R::player_path)
      .property("ball_path", &R::ball_path)
      .property("onside_return_trigger_path", &R::onside_return_trigger_path)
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

void set_shown(Node3D* node, bool shown) {
  if (node) node->set_visible(shown);
}

}  // namespace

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

void Level11OnsideReturnRule::_ready() {
  _cache_nodes();
  _connect_triggers();
  _connect_level_manager(/*with_state_changed=*/true);
  _validate_authored_contract();
  _reset_local_state();
  _apply_return_state();
}

void Level11OnsideReturnRule::_cache_nodes() {
  _cache_level_manager();
  _player = get_node_as<CharacterBody3D>(player_path);
  _ball = get_node_as<RigidBody3D>(ball_path);
  _zone = get_node_as<Area3D>(onside_return_trigger_path);
  _closed_area = get_node_as<Area3D>(goal_closed_fail_area_path);
  _open_area = get_node_as<Area3D>(goal_open_score_area_path);
  _goal_target = get_node_as<Node3D>(goal_target_path);
  _locked_visual = get_node_as<Node3D>(goal_locked_visual_path);
  _open_visual = get_node_as<Node3D>(goal_open_visual_path);
  _offside_status = get_node_as<Node3D>(offside_status_visual_path);
  _onside_status = get_node_as<Node3D>(onside_status_visual_path);
  _ready_audio = get_node_as<AudioStreamPlayer>(onside_ready_audio_path);
  _return_line_pulse.node = get_node_as<Node3D>(return_line_player_pulse_path);
  _invalid_flash.node = get_node_as<Node3D>(goal_invalid_flash_path);
  _return_guide.node = get_node_as<Node3D>(return_to_ball_guide_path);
}

void Level11OnsideReturnRule::_connect_triggers() {
  using R = Level11OnsideReturnRule;
  if (Area3D* zone = _zone.get()) {
    _connect_once(zone->body_entered, &R::_on_zone_body_entered);
    _connect_once(zone->body_exited, &R::_on_zone_body_exited);
  }
  for (Area3D* area : {_closed_area.get(), _open_area.get()})
    if (auto* goal = dynamic_cast<ObjectBasedGoal*>(area)) _connect_once(goal->object_goal_entered, &R::_on_goal_area_entered);
}

void Level11OnsideReturnRule::_validate_authored_contract() const {
  _report_missing_level_manager();
  const std::pair<bool, const char*> required[] = {
      {bool(_player), "Player"},
      {bool(_ball), "Ball"},
      {bool(_zone), "OnsideReturnTrigger"},
      {bool(_closed_area), "GoalClosedFailArea"},
      {bool(_open_area), "GoalOpenScoreArea"},
      {bool(_goal_target), "GoalTarget"},
  };
  for (const auto& [present, name] : required)
    if (!present) log_error("%s is missing authored %s.", kRule, name);
  const std::pair<float, const char*> durations[] = {
      {required_onside_return_seconds, "required_onside_return_seconds"},
      {return_line_player_pulse_duration, "return_line_player_pulse_duration"},
      {goal_invalid_flash_duration, "goal_invalid_flash_duration"},
      {return_to_ball_guide_duration, "return_to_ball_guide_duration"},
  };
  for (const auto& [value, setting] : durations)
    if (value <= 0.0f) log_error("%s requires %s > 0.", kRule, setting);
  if (AudioStreamPlayer* audio = _ready_audio.get(); !audio)
    log_error("%s is missing authored OnsideReadyPlayer.", kRule);
  else if (!audio->stream)
    log_error("%s OnsideReadyPlayer requires an authored audio stream.", kRule);
  else if (audio->bus != "UI")
    log_error("%s OnsideReadyPlayer must play on the UI bus.", kRule);
  if (Area3D* zone = _zone.get()) {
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

void Level11OnsideReturnRule::_reset_local_state() {
  onside_return_state = OFFSIDE;
  _hold_seconds = 0.0;
  _player_inside = false;
  for (TimedVisual* visual : {&_return_line_pulse, &_invalid_flash, &_return_guide}) visual->hide();
  _returned_onside = false;
  _closed_goal_failed = false;
  _open_goal_completed = false;
  _ready_cue_failure_reported = false;
  _ignored_ball_return_contacts = 0;
}

void Level11OnsideReturnRule::_apply_return_state() {
  const bool playing = _is_level_playing();
  const bool offside = playing && onside_return_state == OFFSIDE;
  const bool onside = playing && onside_return_state == ONSIDE;
  _set_area_monitoring(_zone.get(), offside);
  _set_area_monitoring(_closed_area.get(), offside);
  _set_area_monitoring(_open_area.get(), onside);
  set_shown(_locked_visual.get(), !onside);
  set_shown(_open_visual.get(), onside);
  set_shown(_offside_status.get(), offside);
  set_shown(_onside_status.get(), onside);
  set_shown(_invalid_flash.node.get(), _invalid_flash.time_left > 0.0);
  set_shown(_return_line_pulse.node.get(), _return_line_pulse.time_left > 0.0);
  set_shown(_return_guide.node.get(), onside && _return_guide.time_left > 0.0);
}

void Level11OnsideReturnRule::_schedule_rearm() {
  call_deferred([this] { _reset_area_triggers({_zone.get(), _closed_area.get(), _open_area.get()}); });
}

void Level11OnsideReturnRule::_process(double delta) {
  for (TimedVisual* visual : {&_return_line_pulse, &_invalid_flash, &_return_guide}) visual->tick(delta);
}

void Level11OnsideReturnRule::_physics_process(double delta) {
  if (!_is_level_playing() || onside_return_state != OFFSIDE || !_player_inside) return;
  _hold_seconds = std::min(_hold_seconds + delta, double(required_onside_return_seconds));
  if (_hold_seconds >= required_onside_return_seconds) _go_onside();
}

bool Level11OnsideReturnRule::_play_ready_cue() {
  AudioStreamPlayer* audio = _ready_audio.get();
  const bool can_start = audio && audio->stream;
  // The start is tried at every step while the player stays; the gap is worth one message.
  if (!can_start && _ready_cue_failure_reported) return false;
  if (!can_start) _ready_cue_failure_reported = true;
  return _play_feedback_audio(
      audio, fmt::sprintf("%s cannot play OnsideReadyPlayer because the authored audio node is missing.", kRule),
      fmt::sprintf("%s cannot play OnsideReadyPlayer because the authored audio stream is missing.", kRule));
}

void Level11OnsideReturnRule::_go_onside() {
  if (!_play_ready_cue()) return;
  onside_return_state = ONSIDE;
  _hold_seconds = required_onside_return_seconds;
  _player_inside = false;
  _returned_onside = true;
  _return_line_pulse.show(return_line_player_pulse_duration);
  _return_guide.show(return_to_ball_guide_duration);
  _apply_return_state();
  _schedule_rearm();
}

void Level11OnsideReturnRule::_on_zone_body_entered(Node* body) {
  if (_is_ball(body)) {
    ++_ignored_ball_return_contacts;
    return;
  }
  if (!_is_level_playing() || onside_return_state != OFFSIDE) return;
  if (!_is_player(body, _player.get())) return;
  _player_inside = true;
  _hold_seconds = 0.0;
}

void Level11OnsideReturnRule::_on_zone_body_exited(Node* body) {
  if (!_is_player(body, _player.get()) || onside_return_state != OFFSIDE) return;
  _player_inside = false;
  _hold_seconds = 0.0;
}

void Level11OnsideReturnRule::_on_goal_area_entered(int result_type, Node3D* body, Area3D* trigger, int64_t) {
  if (!_is_level_playing() || !_is_ball(body)) return;
  if (trigger == _closed_area.get() && result_type == ObjectBasedGoal::FAILURE) {
    if (onside_return_state != OFFSIDE) {
      log_error("%s received a closed-goal failure outside OFFSIDE state.", kRule);
      return;
    }
    _closed_goal_failed = true;
    _invalid_flash.show(goal_invalid_flash_duration);
    onside_return_state = COMPLETED_OR_FAILED;
    _apply_return_state();
    _fail_level(_goal_target.get());
  } else if (trigger == _open_area.get() && result_type == ObjectBasedGoal::SUCCESS) {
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

void Level11OnsideReturnRule::_on_level_reset(bool) {
  _reset_local_state();
  if (AudioStreamPlayer* audio = _ready_audio.get()) audio->stop();
  _apply_return_state();
  _schedule_rearm();
}

void Level11OnsideReturnRule::_on_level_state_changed(int) {
  if (!_is_level_playing() && onside_return_state != COMPLETED_OR_FAILED) onside_return_state = COMPLETED_OR_FAILED;
  call_deferred([this] { _apply_return_state(); });
}

}  // namespace qv
