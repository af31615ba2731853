/*
 * Completes a level once its door signs have all been hit by a ball, and fails it when a ball
 * enters the large goal. DoorSignRule does the judging: it gets the signs from _sign_areas(),
 * keeps the ids of those hit and calls subclass hooks for the flash position, the sound and the
 * completion node. The index given to the hooks is the place in the _sign_areas() list, so that
 * order must stay the same during an attempt. One subclass has two fixed doors, the other reads
 * lists of paths; each fills the shared fields in its own _ready().
 */
#include "game/levels/rules/level06_door_sign_rules.h"

#include <cmath>

#include "engine/audio/audio_stream.h"
#include "engine/audio/audio_stream_player.h"
#include "engine/core/log.h"
#include "engine/physics/area3d.h"
#include "game/gameplay/goal_interfaces.h"
#include "game/goals/trigger_volumes.h"

namespace qv {

QV_REGISTER_CLASS(DoorSignRule) {
  c.property("large_goal_fail_area_path", &DoorSignRule::large_goal_fail_area_path)
      .property("large_goal_feedback_path", &DoorSignRule::large_goal_feedback_path)
      .property("completed_flash_path", &DoorSignRule::completed_flash_path)
      .property("completed_flash_duration", &DoorSignRule::completed_flash_duration);
}
QV_REGISTER_CLASS(Level06TwoDoorSignsRule) {
  c.property("first_door_goal_area_path", &Level06TwoDoorSignsRule::first_door_goal_area_path)
      .property("second_door_goal_area_path", &Level06TwoDoorSignsRule::second_door_goal_area_path)
      .property("completion_feedback_path", &Level06TwoDoorSignsRule::completion_feedback_path)
      .property("first_door_bonus_audio_path", &Level06TwoDoorSignsRule::first_door_bonus_audio_path)
      .property("second_door_bonus_audio_path", &Level06TwoDoorSignsRule::second_door_bonus_audio_path)
      .property("completed_flash_offset", &Level06TwoDoorSignsRule::completed_flash_offset);
}
QV_REGISTER_CLASS(Level06ReadTheSignRule) {
  c.property("true_door_goal_area_path", &Level06ReadTheSignRule::true_door_goal_area_path)
      .property("true_door_feedback_path", &Level06ReadTheSignRule::true_door_feedback_path)
      .property("required_sign_goal_area_paths", &Level06ReadTheSignRule::required_sign_goal_area_paths)
      .property("required_sign_feedback_paths", &Level06ReadTheSignRule::required_sign_feedback_paths)
      .property("completed_sign_visual_paths", &Level06ReadTheSignRule::completed_sign_visual_paths)
      .property("sign_bonus_audio_path", &Level06ReadTheSignRule::sign_bonus_audio_path)
      .property("completion_feedback_path", &Level06ReadTheSignRule::completion_feedback_path)
      .property("completed_flash_offset", &Level06ReadTheSignRule::completed_flash_offset);
}

namespace {

// Slack for comparing authored audio values: against 20, a value of 20.005 passes and 20.02 is
// reported.
constexpr float kTolerance = 0.01f;

bool off(float value, float expected) { return std::abs(value - expected) > kTolerance; }

}  // namespace

// --- DoorSignRule ----------------------------------------------------------------------------------

void DoorSignRule::_connect_goal_area(Area3D* area) {
  // Signs and the large goal share one handler, which tells them apart by the trigger.
  if (auto* goal = dynamic_cast<ObjectBasedGoal*>(area))
    _connect_once(goal->object_goal_entered, &DoorSignRule::_on_object_goal_entered);
}

bool DoorSignRule::_has_hit(const Area3D* sign) const { return sign && _hit_signs.count(sign->get_instance_id()) != 0; }

bool DoorSignRule::has_completed_all_signs() const {
  const std::vector<Area3D*> signs = _sign_areas();
  // Without this an empty list would pass the loop below and count as completed with no hit at
  // all.
  if (signs.empty()) return false;
  // Null entries do not block completion: with the list {first, null}, hitting the first door is
  // enough.
  for (Area3D* sign : signs)
    if (sign && !_has_hit(sign)) return false;
  return true;
}

void DoorSignRule::_on_object_goal_entered(int result_type, Node3D* body, Area3D* trigger, int64_t) {
  // A null trigger must stop here, because a missing sign is a null entry in the list and would
  // match it below.
  if (!_is_level_playing() || !_is_ball(body) || !trigger) return;
  const std::vector<Area3D*> signs = _sign_areas();
  for (int index = 0; index < int(signs.size()); ++index) {
    if (signs[index] != trigger) continue;
    // Leaves the handler instead of searching on: a repeated hit neither replays flash and sound
    // nor completes the level a second time.
    if (result_type != ObjectBasedGoal::SUCCESS || _has_hit(trigger)) return;
    // Recorded before the completion test below, which has to count this hit. With two signs, the
    // first hit leaves one open and the test is false; the second hit fills the set and completes
    // the level.
    _hit_signs.insert(trigger->get_instance_id());
    if (Node3D* flash = _flash.node.get()) flash->set_global_position(_flash_position(trigger, index));
    _flash.show(completed_flash_duration);
    // Runs before completion, so the subclass has its flags and visuals up to date when the level
    // ends.
    _on_sign_hit(trigger, index);
    if (has_completed_all_signs()) _complete_level(_completion_feedback());
    return;
  }
  // Reached only by triggers that are not signs; an area used as both would be judged as a sign.
  if (trigger == _large_goal_area.get() && result_type == ObjectBasedGoal::FAILURE) {
    _failed_with_large_goal = true;
    _fail_level(_large_goal_feedback.get());
  }
}

// A subclass that overrides _process() must call this one, or the flash no longer receives its
// time.
void DoorSignRule::_process(double delta) { _flash.tick(delta); }

void DoorSignRule::_on_level_reset(bool) {
  _hit_signs.clear();
  _failed_with_large_goal = false;
  _flash.hide();
  // The number of signs is known only at run time, while the helper is given a braced list, so
  // they are passed one by one.
  for (Area3D* sign : _sign_areas()) _reset_area_triggers({sign});
  _reset_area_triggers({_large_goal_area.get()});
}

// --- Level06TwoDoorSignsRule -------------------------------------------------------------------------

void Level06TwoDoorSignsRule::_ready() {
  _cache_level_manager();
  _first_area = get_node_as<Area3D>(first_door_goal_area_path);
  _second_area = get_node_as<Area3D>(second_door_goal_area_path);
  _large_goal_area = get_node_as<Area3D>(large_goal_fail_area_path);
  _large_goal_feedback = get_node_as<Node3D>(large_goal_feedback_path);
  _completion = get_node_as<Node3D>(completion_feedback_path);
  _flash.node = get_node_as<Node3D>(completed_flash_path);
  _first_chime = get_node_as<AudioStreamPlayer3D>(first_door_bonus_audio_path);
  _second_chime = get_node_as<AudioStreamPlayer3D>(second_door_bonus_audio_path);

  // The connections use the areas cached above. A missing area fails the cast in
  // _connect_goal_area() and is reported further down.
  _connect_goal_area(_first_area.get());
  _connect_goal_area(_second_area.get());
  _connect_goal_area(_large_goal_area.get());
  _connect_level_manager();
  _flash.hide();

  _report_missing_level_manager();
  if (!_first_area) log_error("Level06TwoDoorSignsRule is missing authored first door goal area.");
  if (!_second_area) log_error("Level06TwoDoorSignsRule is missing authored second door goal area.");
  if (!_large_goal_area) log_error("Level06TwoDoorSignsRule is missing authored LargeGoalFailArea.");
  if (!_large_goal_feedback) log_error("Level06TwoDoorSignsRule is missing authored large goal feedback node.");
  if (!_completion) log_error("Level06TwoDoorSignsRule is missing authored completion feedback node.");
  if (!_flash.node) log_error("Level06TwoDoorSignsRule is missing authored DoorSignCompletedFlash.");
  if (!_first_chime) log_error("Level06TwoDoorSignsRule is missing authored first DoorSignBonusPlayer.");
  if (!_second_chime) log_error("Level06TwoDoorSignsRule is missing authored second DoorSignBonusPlayer.");
  // A null player returns at once, so a chime already reported as missing brings no further
  // messages.
  _validate_chime(_first_chime.get(), "first DoorSignBonusPlayer");
  _validate_chime(_second_chime.get(), "second DoorSignBonusPlayer");
}

// Only reports and changes nothing on the player. Stream and path form one chain, since a path
// cannot be read without a stream; bus, volume, unit size and distance are checked separately, so
// one player can bring several messages.
void Level06TwoDoorSignsRule::_validate_chime(AudioStreamPlayer3D* player, const std::string& label) const {
  if (!player) return;
  if (!player->stream)
    log_error("Level06TwoDoorSignsRule %s requires an authored audio stream.", label);
  else if (player->stream->get_path() != BONUS_STREAM_PATH)
    log_error("Level06TwoDoorSignsRule %s must use %s.", label, BONUS_STREAM_PATH);
  if (player->bus != "SFX") log_error("Level06TwoDoorSignsRule %s must play on the SFX bus.", label);
  if (off(player->volume_db, 20.0f))
    log_error("Level06TwoDoorSignsRule %s must use boosted volume_db %.1f.", label, 20.0);
  if (off(player->unit_size, 18.0f)) log_error("Level06TwoDoorSignsRule %s must use unit_size %.1f.", label, 18.0);
  if (off(player->max_distance, 42.0f))
    log_error("Level06TwoDoorSignsRule %s must use max_distance %.1f.", label, 42.0);
}

// The order gives the doors their indices 0 and 1, which _on_sign_hit() uses to choose the chime.
// A missing door stays in the list as null, so the second door keeps index 1 even without the
// first.
std::vector<Area3D*> Level06TwoDoorSignsRule::_sign_areas() const { return {_first_area.get(), _second_area.get()}; }

Vector3 Level06TwoDoorSignsRule::_flash_position(Area3D* sign, int) const {
  // Both doors use the same offset, so the index is not needed; `sign` is the matched trigger and
  // therefore not null.
  return sign->get_global_position() + completed_flash_offset;
}

void Level06TwoDoorSignsRule::_on_sign_hit(Area3D*, int index) {
  const char* label = index == 0 ? "first door sign" : "second door sign";
  AudioStreamPlayer3D* chime = (index == 0 ? _first_chime : _second_chime).get();
  _play_feedback_audio(
      chime,
      fmt::sprintf("Level06TwoDoorSignsRule cannot play %s bonus audio because the authored audio node is missing.",
                   label),
      fmt::sprintf("Level06TwoDoorSignsRule cannot play %s bonus audio because the authored audio stream is missing.",
                   label));
}

// --- Level06ReadTheSignRule --------------------------------------------------------------------------

void Level06ReadTheSignRule::_ready() {
  _cache_level_manager();
  _true_area = get_node_as<Area3D>(true_door_goal_area_path);
  _true_feedback = get_node_as<Node3D>(true_door_feedback_path);
  _large_goal_area = get_node_as<Area3D>(large_goal_fail_area_path);
  _large_goal_feedback = get_node_as<Node3D>(large_goal_feedback_path);
  _completion = get_node_as<Node3D>(completion_feedback_path);
  _flash.node = get_node_as<Node3D>(completed_flash_path);
  // An empty path means that no sign sound is wanted, which the validation and _on_sign_hit()
  // respect too; only a path that leads nowhere is an error.
  if (!sign_bonus_audio_path.is_empty()) _chime = get_node_as<AudioStreamPlayer>(sign_bonus_audio_path);

  // Also connects each sign it finds, and must run before the validation, which counts _signs.
  _cache_required_signs();
  // Connecting the true door does not make it a sign: a hit counts only if its area is in the
  // required list as well.
  _connect_goal_area(_true_area.get());
  _connect_goal_area(_large_goal_area.get());
  _connect_level_manager();
  _flash.hide();
  _validate_authored_contract();
}

void Level06ReadTheSignRule::_cache_required_signs() {
  _signs.clear();
  // The three path lists belong together by index, but _signs keeps only the areas that were
  // found. With three paths and the second one missing, the third sign gets index 1 in _signs, yet
  // keeps the feedback and visual of its own path because they are stored with it.
  for (size_t i = 0; i < required_sign_goal_area_paths.size(); ++i) {
    auto* area = get_node_as<Area3D>(required_sign_goal_area_paths[i]);
    if (!area) continue;
    RequiredSign sign;
    sign.area = area;
    // The feedback and visual lists may be shorter than the area list; a sign beyond their end
    // simply has none.
    if (i < required_sign_feedback_paths.size()) sign.feedback = get_node_as<Node3D>(required_sign_feedback_paths[i]);
    if (i < completed_sign_visual_paths.size())
      sign.completed_visual = get_node_as<Node3D>(completed_sign_visual_paths[i]);
    // Hidden at the start, as the visual marks a sign already hit.
    if (Node3D* visual = sign.completed_visual.get()) visual->set_visible(false);
    _connect_goal_area(area);
    _signs.push_back(sign);
  }
}

void Level06ReadTheSignRule::_validate_authored_contract() const {
  _report_missing_level_manager();
  if (!_true_area) log_error("Level06ReadTheSignRule is missing authored TrueDoorGoalArea.");
  if (!_large_goal_area) log_error("Level06ReadTheSignRule is missing authored LargeGoalFailArea.");
  if (!_large_goal_feedback) log_error("Level06ReadTheSignRule is missing authored large goal feedback node.");
  if (!_true_feedback) log_error("Level06ReadTheSignRule is missing authored true door feedback node.");
  if (!_completion) log_error("Level06ReadTheSignRule is missing authored completion feedback node.");
  if (!_flash.node) log_error("Level06ReadTheSignRule is missing authored DoorSignCompletedFlash.");
  if (_signs.empty()) log_error("Level06ReadTheSignRule requires at least one authored door sign area.");
  if (required_sign_feedback_paths.size() != required_sign_goal_area_paths.size())
    log_error("Level06ReadTheSignRule requires one feedback path for each door sign area.");
  // Compared with the signs found, not with the number of paths: three visuals for three paths are
  // reported when one area is missing, as 3 != 2.
  if (!completed_sign_visual_paths.empty() && completed_sign_visual_paths.size() != _signs.size())
    log_error("Level06ReadTheSignRule completed visuals must match required door sign count when configured.");
  if (!sign_bonus_audio_path.is_empty()) {
    AudioStreamPlayer* chime = _chime.get();
    if (!chime) {
      log_error("Level06ReadTheSignRule is missing its authored non-spatial DoorSignBonusPlayer.");
    } else {
      if (!chime->stream)
        log_error("Level06ReadTheSignRule DoorSignBonusPlayer requires an authored audio stream.");
      else if (chime->stream->get_path() != BONUS_STREAM_PATH)
        log_error("Level06ReadTheSignRule DoorSignBonusPlayer must use %s.", BONUS_STREAM_PATH);
      if (chime->bus != "SFX") log_error("Level06ReadTheSignRule DoorSignBonusPlayer must play on the SFX bus.");
      if (off(chime->volume_db, 6.0f))
        log_error("Level06ReadTheSignRule DoorSignBonusPlayer must use volume_db %.1f.", 6.0);
    }
  }
  // Looks the paths up again because _signs has dropped the missing ones and their positions. The
  // messages count from 1, so path index 0 is reported as sign 1.
  for (size_t i = 0; i < required_sign_goal_area_paths.size(); ++i) {
    const int number = int(i) + 1;
    if (!get_node_as<Area3D>(required_sign_goal_area_paths[i]))
      log_error("Level06ReadTheSignRule is missing required door sign area %d.", number);
    // The length test comes first and keeps the index inside the list; a list that is too short is
    // reported for each sign it does not reach.
    if (i >= required_sign_feedback_paths.size() || !get_node_as<Node3D>(required_sign_feedback_paths[i]))
      log_error("Level06ReadTheSignRule is missing required door sign feedback node %d.", number);
    if (!completed_sign_visual_paths.empty() &&
        (i >= completed_sign_visual_paths.size() || !get_node_as<Node3D>(completed_sign_visual_paths[i])))
      log_error("Level06ReadTheSignRule is missing completed visual node %d.", number);
  }
}

bool Level06ReadTheSignRule::has_hit_required_sign(int index) const {
  // The index counts the signs that were found, which can differ from the position in the path
  // list. Outside that range the answer is false.
  if (index < 0 || index >= int(_signs.size())) return false;
  return _has_hit(_signs[size_t(index)].area.get());
}

std::vector<Area3D*> Level06ReadTheSignRule::_sign_areas() const {
  std::vector<Area3D*> areas;
  // One entry for each element of _signs, null for a freed area, so an index into this list is
  // also valid for _signs in the two hooks below.
  for (const RequiredSign& sign : _signs) areas.push_back(sign.area.get());
  return areas;
}

Vector3 Level06ReadTheSignRule::_flash_position(Area3D* sign, int index) const {
  // The offset applies only to the feedback node; without one the flash sits exactly at the sign's
  // own position.
  if (Node3D* feedback = _signs[size_t(index)].feedback.get())
    return feedback->get_global_position() + completed_flash_offset;
  return sign->get_global_position();
}

void Level06ReadTheSignRule::_on_sign_hit(Area3D* sign, int index) {
  // Set when the true door is hit, even while other signs are still open, so it does not mean that
  // the level is completed.
  if (sign == _true_area.get()) _completed_with_true_sign = true;
  if (Node3D* visual = _signs[size_t(index)].completed_visual.get()) visual->set_visible(true);
  // Comes after the visual, so a level without a sign sound still marks its signs.
  if (sign_bonus_audio_path.is_empty()) return;
  const std::string label = fmt::sprintf("required door sign %d", index + 1);
  _play_feedback_audio(
      _chime.get(),
      fmt::sprintf(
          "Level06ReadTheSignRule cannot play %s bonus audio because the authored non-spatial audio node is missing.",
          label),
      fmt::sprintf("Level06ReadTheSignRule cannot play %s bonus audio because the authored audio stream is missing.",
                   label));
}

void Level06ReadTheSignRule::_on_level_reset(bool show_feedback) {
  // Forgets the recorded hits; without this call the signs of the last attempt would be refused as
  // repeated hits.
  DoorSignRule::_on_level_reset(show_feedback);
  _completed_with_true_sign = false;
  if (AudioStreamPlayer* chime = _chime.get()) {
    // Ends a chime still sounding from the last attempt and drops the play time stored on the
    // node, so neither carries over.
    chime->stop();
    chime->remove_meta("last_feedback_play_time_msec");
  }
  for (const RequiredSign& sign : _signs)
    if (Node3D* visual = sign.completed_visual.get()) visual->set_visible(false);
}

}  // namespace qv
