/*
 * Runs a level in which the player must activate every corner checkpoint before a ball into the
 * true flag's area wins, while the front goal loses at any time. Checkpoints, their visuals and
 * their activated marks share one index, and the unlock is computed from those marks instead of
 * being stored. Signal handlers update marks and state, start timed visuals, and then call
 * _apply_state to set monitoring and visibility. Remaining visual times are read back through
 * _get_visual_time, so visuals have to be started before that call.
 */
#include "game/levels/rules/level14_corner_flag_not_corner_rule.h"

#include <algorithm>

#include "engine/audio/audio_stream_player.h"
#include "engine/core/class_registry.h"
#include "engine/core/log.h"
#include "engine/core/node3d.h"
#include "engine/physics/area3d.h"
#include "game/goals/trigger_volumes.h"
#include "game/levels/rules/ui_cue_player_check.h"

namespace qv {

using Rule14 = Level14CornerFlagNotCornerRule;

// Registers the node paths and the three durations by member name. The level state and the
// activated marks stay out, since a reset rewrites them.
QV_REGISTER_CLASS(Level14CornerFlagNotCornerRule) {
  c.property("front_goal_fail_area_path", &Rule14::front_goal_fail_area_path)
      .property("true_corner_flag_goal_area_path", &Rule14::true_corner_flag_goal_area_path)
      .property("north_west_checkpoint_area_path", &Rule14::north_west_checkpoint_area_path)
      .property("north_east_checkpoint_area_path", &Rule14::north_east_checkpoint_area_path)
      .property("south_west_checkpoint_area_path", &Rule14::south_west_checkpoint_area_path)
      .property("south_east_checkpoint_area_path", &Rule14::south_east_checkpoint_area_path)
      .property("goal_target_path", &Rule14::goal_target_path)
      .property("true_flag_target_path", &Rule14::true_flag_target_path)
      .property("north_west_checkpoint_activated_visual_path", &Rule14::north_west_checkpoint_activated_visual_path)
      .property("north_east_checkpoint_activated_visual_path", &Rule14::north_east_checkpoint_activated_visual_path)
      .property("south_west_checkpoint_activated_visual_path", &Rule14::south_west_checkpoint_activated_visual_path)
      .property("south_east_checkpoint_activated_visual_path", &Rule14::south_east_checkpoint_activated_visual_path)
      .property("true_flag_unlocked_beacon_path", &Rule14::true_flag_unlocked_beacon_path)
      .property("true_flag_hit_success_flash_path", &Rule14::true_flag_hit_success_flash_path)
      .property("true_flag_unlocked_guide_path", &Rule14::true_flag_unlocked_guide_path)
      .property("flag_checkpoint_activated_audio_path", &Rule14::flag_checkpoint_activated_audio_path)
      .property("true_flag_success_flash_duration", &Rule14::true_flag_success_flash_duration)
      .property("true_flag_unlocked_beacon_duration", &Rule14::true_flag_unlocked_beacon_duration)
      .property("true_flag_unlocked_guide_duration", &Rule14::true_flag_unlocked_guide_duration);
}

// Fills the weak references from the configured paths. The rule does not own the nodes, so later
// code tests each reference before relying on it.
void Rule14::_cache_rule_nodes() {
  _front_goal_area = get_node_as<Area3D>(front_goal_fail_area_path);
  _true_flag_area = get_node_as<Area3D>(true_corner_flag_goal_area_path);
  _goal_target = get_node_as<Node3D>(goal_target_path);
  _true_flag_target = get_node_as<Node3D>(true_flag_target_path);
  _unlocked_beacon = get_node_as<Node3D>(true_flag_unlocked_beacon_path);
  _hit_success_flash = get_node_as<Node3D>(true_flag_hit_success_flash_path);
  _unlocked_guide = get_node_as<Node3D>(true_flag_unlocked_guide_path);
  _checkpoint_audio = get_node_as<AudioStreamPlayer>(flag_checkpoint_activated_audio_path);
  // The order north-west, north-east, south-west, south-east gives the indices 0 to 3. Both tables
  // must keep the same order: swapping two entries in only one of them would light the visual of a
  // different corner from the one activated.
  const NodePath* areas[kFlagCount] = {&north_west_checkpoint_area_path, &north_east_checkpoint_area_path,
                                       &south_west_checkpoint_area_path, &south_east_checkpoint_area_path};
  const NodePath* visuals[kFlagCount] = {
      &north_west_checkpoint_activated_visual_path, &north_east_checkpoint_activated_visual_path,
      &south_west_checkpoint_activated_visual_path, &south_east_checkpoint_activated_visual_path};
  for (int i = 0; i < kFlagCount; ++i) {
    _checkpoints[i] = get_node_as<Area3D>(*areas[i]);
    _activated_visuals[i] = get_node_as<Node3D>(*visuals[i]);
  }
}

// The front goal and the true flag share one handler, which tells them apart by the trigger
// pointer. Missing nodes and other classes fail the cast and are skipped.
void Rule14::_connect_rule_nodes() {
  for (Area3D* area : {_front_goal_area.get(), _true_flag_area.get()})
    if (auto* goal = dynamic_cast<ObjectBasedGoal*>(area))
      _connect_once(goal->object_goal_entered, &Rule14::_on_ball_area_entered);
  for (const WeakRef<Area3D>& checkpoint : _checkpoints)
    if (auto* sw = dynamic_cast<SwitchTrigger*>(checkpoint.get()))
      _connect_once(sw->switch_activated, &Rule14::_on_checkpoint_activated);
}

// Logs setup problems and carries on after each, so several can show up in one run.
void Rule14::_validate_authored_contract() {
  _validate_common_nodes();
  _require(_front_goal_area.get(), "FrontGoalFailArea");
  _require(_true_flag_area.get(), "TrueCornerFlagGoalArea");
  _require(_goal_target.get(), "GoalTarget");
  _require(_true_flag_target.get(), "TrueFlagTarget");
  // The message cannot name the missing corner, because there is no node to ask. Two missing
  // checkpoints therefore produce the same line twice.
  for (const WeakRef<Area3D>& checkpoint : _checkpoints)
    if (!checkpoint) log_error("%s is missing an authored FlagCheckpointArea.", get_rule_name());
  for (const WeakRef<Node3D>& visual : _activated_visuals)
    if (!visual) log_error("%s is missing a FlagCheckpointActivatedVisual.", get_rule_name());
  _require(_unlocked_beacon.get(), "TrueFlagUnlockedBeacon");
  _require(_hit_success_flash.get(), "TrueFlagHitSuccessFlash");
  _require(_unlocked_guide.get(), "TrueFlagUnlockedGuide");
  validate_ui_cue_player(get_rule_name(), _checkpoint_audio.get(), "FlagCheckpointActivatedPlayer");
  _require_positive(true_flag_success_flash_duration, "true_flag_success_flash_duration");
  _require_positive(true_flag_unlocked_beacon_duration, "true_flag_unlocked_beacon_duration");
  _require_positive(true_flag_unlocked_guide_duration, "true_flag_unlocked_guide_duration");
  if (Area3D* front = _front_goal_area.get()) _validate_object_area(front, ObjectBasedGoal::FAILURE, "FrontGoalFailArea");
  if (Area3D* flag = _true_flag_area.get())
    _validate_object_area(flag, ObjectBasedGoal::SUCCESS, "TrueCornerFlagGoalArea");
  // The node's own name serves as the label, so errors about an existing checkpoint do identify
  // it.
  for (const WeakRef<Area3D>& checkpoint : _checkpoints)
    if (Area3D* area = checkpoint.get()) _validate_checkpoint_area(area, area->get_name());
}

// Expects a non-null area, which the caller ensures. A subclass of SwitchTrigger fails the exact
// class test but still has its two settings checked.
void Rule14::_validate_checkpoint_area(Area3D* area, const std::string& label) {
  if (!is_exactly<SwitchTrigger>(area)) log_error("%s must use SwitchTrigger.", label);
  if (auto* sw = dynamic_cast<SwitchTrigger*>(area)) {
    if (sw->accepted_object != SwitchTrigger::PLAYER) log_error("%s must accept only the player.", label);
    if (!sw->one_shot) log_error("%s must be one_shot.", label);
  }
  // The mask must equal 2, which is binary 10, a single layer bit. A mask of 3 would also scan the
  // lowest layer and is reported. The test lies outside the cast, so it covers areas of any class.
  if (area->get_collision_mask() != 2u) log_error("%s must scan only the player layer.", label);
}

// Clearing the marks also locks the true flag again, as the unlock is derived from them. The
// checkpoint visuals are hidden one by one because they are not in the list of timed visuals.
void Rule14::_reset_local_state() {
  level_14_state = PLAYING;
  _front_goal_failed = false;
  _true_flag_completed = false;
  _last_activated_flag_name.clear();
  _activated.fill(false);
  _clear_timed_visuals();
  for (const WeakRef<Node3D>& visual : _activated_visuals) _set_visible(visual.get(), false);
}

// Derives monitoring and visibility from the marks, the state and the remaining visual times, so
// it can be repeated without side effects on the puzzle. With marks 1, 1, 0, 1 in a live level,
// only the south-west checkpoint is still monitored and the true flag is not.
void Rule14::_apply_state() {
  const bool playing = _is_live();
  const bool unlocked = _are_all_flag_checkpoints_activated();
  _set_area_monitoring(_front_goal_area.get(), playing);
  _set_area_monitoring(_true_flag_area.get(), playing && unlocked);
  for (int i = 0; i < kFlagCount; ++i) {
    _set_area_monitoring(_checkpoints[i].get(), playing && !_activated[i]);
    _set_visible(_activated_visuals[i].get(), _activated[i]);
  }
  // The three visuals end differently. The success flash stays after completion and the beacon
  // stays while everything is unlocked, even with no time left; the guide depends on its time
  // alone.
  _set_visible(_hit_success_flash.get(), _true_flag_completed || _get_visual_time(_hit_success_flash.get()) > 0.0);
  _set_visible(_unlocked_beacon.get(), unlocked || _get_visual_time(_unlocked_beacon.get()) > 0.0);
  _set_visible(_unlocked_guide.get(), _get_visual_time(_unlocked_guide.get()) > 0.0);
}

// Expiry writes the visibility again from the state, which keeps the beacon shown after its timer
// ends if all checkpoints are still activated.
void Rule14::_on_timed_visuals_expired(const std::vector<Node3D*>&) { _apply_state(); }

std::vector<Node3D*> Rule14::_get_all_timed_visuals() const {
  return {_unlocked_beacon.get(), _hit_success_flash.get(), _unlocked_guide.get()};
}

// The two ball areas come first, then the checkpoints by index. A node that no longer exists
// leaves a null entry in its place.
std::vector<Area3D*> Rule14::_get_reset_rearmed_volumes() const {
  return {_front_goal_area.get(), _true_flag_area.get(), _checkpoints[0].get(),
          _checkpoints[1].get(),  _checkpoints[2].get(),  _checkpoints[3].get()};
}

// The null test matters because a missing checkpoint is also null and would otherwise match a null
// argument.
bool Rule14::_is_activated(const Area3D* checkpoint) const {
  for (int i = 0; i < kFlagCount; ++i)
    if (checkpoint && _checkpoints[i].get() == checkpoint && _activated[i]) return true;
  return false;
}

// A missing checkpoint counts as not activated, so the true flag stays locked when a corner is
// absent from the scene, even with the other three activated.
bool Rule14::_are_all_flag_checkpoints_activated() const {
  for (int i = 0; i < kFlagCount; ++i)
    if (!_checkpoints[i] || !_activated[i]) return false;
  return true;
}

// Counts marks alone and does not look at the nodes, unlike the unlock test.
int Rule14::get_activated_flag_count() const {
  return int(std::count_if(_activated.begin(), _activated.end(), [](bool on) { return on; }));
}

// Expects the name of the flag, which is the checkpoint's parent, and not that of the area. The
// first match decides; an unknown name gives false.
bool Rule14::has_flag_checkpoint_activated(const std::string& flag_name) const {
  for (int i = 0; i < kFlagCount; ++i) {
    Area3D* checkpoint = _checkpoints[i].get();
    Node* flag = checkpoint ? checkpoint->get_parent() : nullptr;
    if (flag && flag->get_name() == flag_name) return _activated[i];
  }
  return false;
}

// Corners may be activated in any order. One that is already marked is refused at once, so its
// sound does not play again and the unlock visuals do not restart.
void Rule14::_on_checkpoint_activated(Node3D* body, Area3D* trigger, int64_t) {
  if (!_is_live() || !_is_player(body) || !trigger || _is_activated(trigger)) return;
  bool known = false;
  for (int i = 0; i < kFlagCount; ++i)
    if (_checkpoints[i].get() == trigger) _activated[i] = known = true;
  // A trigger that matches no cached checkpoint changes nothing, so the stored name and the sound
  // stay tied to real progress.
  if (!known) return;
  Node* flag = trigger->get_parent();
  _last_activated_flag_name = flag ? flag->get_name() : std::string();
  LevelRule::_play_feedback_audio(_checkpoint_audio.get(),
                                  fmt::sprintf("%s cannot play FlagCheckpointActivatedPlayer because the authored "
                                               "audio node is missing.",
                                               get_rule_name()));
  // Reached with the last open corner: the first three activations give just the sound and their
  // own visual, the fourth also starts the beacon and the guide. Both start before _apply_state,
  // which would hide the guide if it had no time left.
  if (_are_all_flag_checkpoints_activated()) {
    _show_visual_for(_unlocked_beacon.get(), true_flag_unlocked_beacon_duration);
    _show_visual_for(_unlocked_guide.get(), true_flag_unlocked_guide_duration);
  }
  _apply_state();
  _schedule_rearm(_get_reset_rearmed_volumes());
}

// Area and result type must agree before anything happens. The front goal fails the level whether
// or not the checkpoints are done.
void Rule14::_on_ball_area_entered(int result_type, Node3D* body, Area3D* trigger, int64_t) {
  // The frame's identity test also takes the rule's own Ball, whatever groups it carries.
  if (!_is_live() || !_is_ball(body) || !trigger) return;
  if (trigger == _front_goal_area.get() && result_type == ObjectBasedGoal::FAILURE) {
    _front_goal_failed = true;
    level_14_state = COMPLETED_OR_FAILED;
    _apply_state();
    _fail_level(_goal_target.get());
    return;
  }
  if (trigger == _true_flag_area.get() && result_type == ObjectBasedGoal::SUCCESS) {
    // A ball reaching the flag too early is ignored without failing the level, so the player can
    // go on collecting checkpoints.
    if (!_are_all_flag_checkpoints_activated()) return;
    // The flag, the final state and the flash are all in place before _apply_state reads them, and
    // the level is completed last, once the scene shows the result.
    _true_flag_completed = true;
    level_14_state = COMPLETED_OR_FAILED;
    _show_visual_for(_hit_success_flash.get(), true_flag_success_flash_duration);
    _apply_state();
    _complete_level(_true_flag_target.get());
  }
}

// A value outside the two enumerators passes the switch and yields "UNKNOWN".
std::string Rule14::get_level14_state() const {
  switch (level_14_state) {
    case PLAYING:
      return "PLAYING";
    case COMPLETED_OR_FAILED:
      return "COMPLETED_OR_FAILED";
  }
  return "UNKNOWN";
}

}  // namespace qv
