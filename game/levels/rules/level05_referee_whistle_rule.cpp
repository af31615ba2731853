/*
 * Switches the level between a closed and an open goal, with match_started as the single state. A
 * ball on the whistle sets it, a level reset clears it, and _apply_match_state() turns it into
 * monitored areas and visible nodes. While it is false, a ball in the closed area fails the level.
 * Anything new that depends on the state belongs in _apply_match_state(), since startup, whistle
 * and reset all pass through it.
 */
#include "game/levels/rules/level05_referee_whistle_rule.h"

#include "engine/audio/audio_stream_player.h"
#include "engine/core/log.h"
#include "engine/physics/area3d.h"
#include "game/gameplay/goal_interfaces.h"
#include "game/goals/trigger_volumes.h"

namespace qv {

QV_REGISTER_CLASS(Level05RefereeWhistleRule) {
  c.property("whistle_switch_area_path", &Level05RefereeWhistleRule::whistle_switch_area_path)
      .property("goal_closed_fail_area_path", &Level05RefereeWhistleRule::goal_closed_fail_area_path)
      .property("goal_active_area_path", &Level05RefereeWhistleRule::goal_active_area_path)
      .property("feedback_goal_path", &Level05RefereeWhistleRule::feedback_goal_path)
      .property("goal_inactive_visual_path", &Level05RefereeWhistleRule::goal_inactive_visual_path)
      .property("goal_active_visual_path", &Level05RefereeWhistleRule::goal_active_visual_path)
      .property("whistle_flash_path", &Level05RefereeWhistleRule::whistle_flash_path)
      .property("whistle_activated_audio_path", &Level05RefereeWhistleRule::whistle_activated_audio_path)
      .property("whistle_flash_duration", &Level05RefereeWhistleRule::whistle_flash_duration);
}

void Level05RefereeWhistleRule::_ready() {
  _cache_level_manager();
  _whistle_area = get_node_as<Area3D>(whistle_switch_area_path);
  _closed_area = get_node_as<Area3D>(goal_closed_fail_area_path);
  _active_area = get_node_as<Area3D>(goal_active_area_path);
  _feedback_goal = get_node_as<Node3D>(feedback_goal_path);
  _inactive_visual = get_node_as<Node3D>(goal_inactive_visual_path);
  _active_visual = get_node_as<Node3D>(goal_active_visual_path);
  _flash.node = get_node_as<Node3D>(whistle_flash_path);
  _whistle_audio = get_node_as<AudioStreamPlayer>(whistle_activated_audio_path);

  // The connect helpers read the cached areas, so they must follow the lookups above.
  _connect_whistle();
  _connect_closed_goal();
  _connect_level_manager();
  _flash.hide();
  // Brings areas and visuals into the closed state at startup, whatever the scene was saved with.
  _apply_match_state();

  _report_missing_level_manager();
  if (!_whistle_area) log_error("Level05RefereeWhistleRule is missing authored WhistleSwitchArea.");
  if (!_closed_area) log_error("Level05RefereeWhistleRule is missing authored GoalClosedFailArea.");
  if (!_active_area) log_error("Level05RefereeWhistleRule is missing authored GoalActiveArea.");
  if (!_feedback_goal) log_error("Level05RefereeWhistleRule is missing authored feedback GoalTarget.");
  if (!_inactive_visual) log_error("Level05RefereeWhistleRule is missing authored GoalInactiveVisual.");
  if (!_active_visual) log_error("Level05RefereeWhistleRule is missing authored GoalActiveVisual.");
  // The chain reports one audio problem at a time: a player without a stream is not checked for
  // its bus.
  if (AudioStreamPlayer* audio = _whistle_audio.get(); !audio)
    log_error("Level05RefereeWhistleRule is missing authored WhistleActivatedPlayer.");
  else if (!audio->stream)
    log_error("Level05RefereeWhistleRule WhistleActivatedPlayer requires an authored audio stream.");
  else if (audio->bus != "UI")
    log_error("Level05RefereeWhistleRule WhistleActivatedPlayer must play on the UI bus.");
}

void Level05RefereeWhistleRule::_connect_whistle() {
  if (auto* whistle = dynamic_cast<SwitchTrigger*>(_whistle_area.get()))
    _connect_once(whistle->switch_activated, &Level05RefereeWhistleRule::_on_whistle_activated);
}

void Level05RefereeWhistleRule::_connect_closed_goal() {
  if (auto* closed = dynamic_cast<ObjectBasedGoal*>(_closed_area.get()))
    _connect_once(closed->object_goal_entered, &Level05RefereeWhistleRule::_on_closed_goal_entered);
}

void Level05RefereeWhistleRule::_apply_match_state() {
  // The two goal areas are given opposite values: before the whistle the closed one watches and
  // the active one does not, afterwards they swap. The whistle area stops with the closed one.
  // Writing match_started alone changes none of this until this method runs.
  _set_area_monitoring(_closed_area.get(), !match_started);
  _set_area_monitoring(_active_area.get(), match_started);
  _set_area_monitoring(_whistle_area.get(), !match_started);
  if (Node3D* visual = _inactive_visual.get()) visual->set_visible(!match_started);
  if (Node3D* visual = _active_visual.get()) visual->set_visible(match_started);
}

void Level05RefereeWhistleRule::_process(double delta) { _flash.tick(delta); }

void Level05RefereeWhistleRule::_show_whistle_flash() { _flash.show(whistle_flash_duration); }

void Level05RefereeWhistleRule::_on_whistle_activated(Node3D* body, Area3D*, int64_t) {
  // A second hit in the same attempt stops at the first test, so flash and sound do not start
  // again.
  if (match_started || !_is_level_playing() || !_is_ball(body)) return;
  // Must come before _apply_match_state(), which reads it; in the other order the goal would stay
  // closed.
  match_started = true;
  _whistle_activated = true;
  _apply_match_state();
  _show_whistle_flash();
  // Played last, when the goal is already open, so a missing audio node costs only the sound.
  _play_feedback_audio(
      _whistle_audio.get(),
      "Level05RefereeWhistleRule cannot play WhistleActivatedPlayer because the authored audio node is missing.");
}

void Level05RefereeWhistleRule::_on_closed_goal_entered(int result_type, Node3D* body, Area3D* trigger, int64_t) {
  // The state is tested although the closed area stops being monitored at the whistle: an entry
  // that arrives after the switch must not fail the level.
  if (match_started || !_is_level_playing() || result_type != ObjectBasedGoal::FAILURE || !_is_ball(body)) return;
  // Set before the failure goes out, so code reacting to it can already read the cause.
  _failed_before_start = true;
  _fail_level(_resolve_feedback_goal(_feedback_goal.get(), trigger));
}

void Level05RefereeWhistleRule::_on_level_reset(bool) {
  // Cleared before _apply_match_state() for the same reason as it is set early on the whistle. The
  // triggers are reset last, once the areas are back in their starting state.
  match_started = false;
  _whistle_activated = false;
  _failed_before_start = false;
  _flash.hide();
  _apply_match_state();
  _reset_area_triggers({_whistle_area.get(), _closed_area.get(), _active_area.get()});
}

}  // namespace qv
