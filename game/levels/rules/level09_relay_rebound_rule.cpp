/*
 * Drives a pass, a scripted kick and a rebound as one state machine fed by area signals. A ball in
 * the receive area starts the teammate's kick, the activation area then switches the stamp on and
 * brings the ball back, and the rebound area kicks it toward the goal, where the side entry
 * completes the level. The front of the goal and the decoy stamp fail it at any point of play.
 * Relay handlers change relay_state first and then call _apply_trigger_state, which works out
 * monitoring and visibility from it. Ball moves wait for physics steps and are dropped if the
 * attempt, the playing state or the relay state has changed meanwhile.
 */
#include "game/levels/rules/level09_relay_rebound_rule.h"

#include "engine/audio/audio_stream_player.h"
#include "engine/core/log.h"
#include "engine/core/node3d.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/area3d.h"
#include "engine/physics/physics_body3d.h"
#include "game/gameplay/ball_interfaces.h"
#include "game/gameplay/transform_resettable.h"
#include "game/goals/trigger_volumes.h"

namespace qv {

QV_REGISTER_CLASS(Level09RelayReboundRule) {
  using R = Level09RelayReboundRule;
  // The property names are strings of their own: renaming a C++ member leaves the registered name
  // as it was, and a new tunable field has to be added here to be exposed.
  c.property("teammate_receive_area_path", &R::teammate_receive_area_path)
      .property("teammate_activation_area_path", &R::teammate_activation_area_path)
      .property("player_rebound_area_path", &R::player_rebound_area_path)
      .property("front_goal_fail_area_path", &R::front_goal_fail_area_path)
      .property("goal_side_entry_area_path", &R::goal_side_entry_area_path)
      .property("decoy_wall_stamp_area_path", &R::decoy_wall_stamp_area_path)
      .property("goal_target_path", &R::goal_target_path)
      .property("teammate_kick_origin_path", &R::teammate_kick_origin_path)
      .property("teammate_to_wall_impulse_marker_path", &R::teammate_to_wall_impulse_marker_path)
      .property("wall_to_player_return_marker_path", &R::wall_to_player_return_marker_path)
      .property("player_rebound_to_goal_marker_path", &R::player_rebound_to_goal_marker_path)
      .property("true_wall_inactive_visual_path", &R::true_wall_inactive_visual_path)
      .property("true_wall_active_visual_path", &R::true_wall_active_visual_path)
      .property("direct_inactive_pulse_path", &R::direct_inactive_pulse_path)
      .property("activated_rebound_guide_path", &R::activated_rebound_guide_path)
      .property("decoy_error_pulse_path", &R::decoy_error_pulse_path)
      .property("teammate_receive_audio_path", &R::teammate_receive_audio_path)
      .property("relay_kick_flash_path", &R::relay_kick_flash_path)
      .property("player_rebound_flash_path", &R::player_rebound_flash_path)
      .property("return_ball_spot_visual_path", &R::return_ball_spot_visual_path)
      .property("side_entry_guide_path", &R::side_entry_guide_path)
      .property("teammate_kick_force", &R::teammate_kick_force)
      .property("teammate_kick_lift", &R::teammate_kick_lift)
      .property("player_rebound_force", &R::player_rebound_force)
      .property("player_rebound_lift", &R::player_rebound_lift)
      .property("active_guide_duration", &R::active_guide_duration)
      .property("direct_inactive_pulse_duration", &R::direct_inactive_pulse_duration)
      .property("decoy_error_pulse_duration", &R::decoy_error_pulse_duration)
      .property("relay_kick_flash_duration", &R::relay_kick_flash_duration)
      .property("player_rebound_flash_duration", &R::player_rebound_flash_duration);
}

namespace {

constexpr const char* kRule = "Level09RelayReboundRule";

}  // namespace

// The switch has no default case; the final return covers a value outside the four enumerators,
// which a cast into the public relay_state field could produce.
std::string Level09RelayReboundRule::get_relay_state() const {
  switch (relay_state) {
    case WAITING_FOR_TEAMMATE_PASS:
      return "WAITING_FOR_TEAMMATE_PASS";
    case TEAMMATE_KICKING:
      return "TEAMMATE_KICKING";
    case WAITING_FOR_PLAYER_REBOUND:
      return "WAITING_FOR_PLAYER_REBOUND";
    case COMPLETED_OR_FAILED:
      return "COMPLETED_OR_FAILED";
  }
  return "UNKNOWN";
}

// Fills the weak references that the other methods read. Any of them can be empty, now or after a
// node is freed, so each use goes through get() and has to cope with null.
void Level09RelayReboundRule::_cache_rule_nodes() {
  _teammate_receive_area = get_node_as<Area3D>(teammate_receive_area_path);
  _teammate_activation_area = get_node_as<Area3D>(teammate_activation_area_path);
  _player_rebound_area = get_node_as<Area3D>(player_rebound_area_path);
  _front_goal_fail_area = get_node_as<Area3D>(front_goal_fail_area_path);
  _goal_side_entry_area = get_node_as<Area3D>(goal_side_entry_area_path);
  _decoy_wall_stamp_area = get_node_as<Area3D>(decoy_wall_stamp_area_path);
  _goal_target = get_node_as<Node3D>(goal_target_path);
  _teammate_kick_origin = get_node_as<Node3D>(teammate_kick_origin_path);
  _teammate_to_wall_marker = get_node_as<Node3D>(teammate_to_wall_impulse_marker_path);
  _wall_to_player_marker = get_node_as<Node3D>(wall_to_player_return_marker_path);
  _rebound_to_goal_marker = get_node_as<Node3D>(player_rebound_to_goal_marker_path);
  _stamp_inactive_visual = get_node_as<Node3D>(true_wall_inactive_visual_path);
  _stamp_active_visual = get_node_as<Node3D>(true_wall_active_visual_path);
  _return_spot_visual = get_node_as<Node3D>(return_ball_spot_visual_path);
  _side_entry_guide = get_node_as<Node3D>(side_entry_guide_path);
  _receive_audio = get_node_as<AudioStreamPlayer3D>(teammate_receive_audio_path);
  _rebound_guide = get_node_as<Node3D>(activated_rebound_guide_path);
  _inactive_pulse = get_node_as<Node3D>(direct_inactive_pulse_path);
  _decoy_pulse = get_node_as<Node3D>(decoy_error_pulse_path);
  _relay_kick_flash = get_node_as<Node3D>(relay_kick_flash_path);
  _rebound_flash = get_node_as<Node3D>(player_rebound_flash_path);
}

void Level09RelayReboundRule::_connect_rule_nodes() {
  using R = Level09RelayReboundRule;
  // Connections stay in place for the whole level. Whether a contact counts is decided by the
  // area's monitoring and by the state checks in the handler, not by disconnecting.
  if (Area3D* area = _teammate_receive_area.get()) _connect_once(area->body_entered, &R::_on_teammate_receive_entered);
  if (Area3D* area = _teammate_activation_area.get())
    _connect_once(area->body_entered, &R::_on_teammate_activation_entered);
  if (Area3D* area = _player_rebound_area.get()) _connect_once(area->body_entered, &R::_on_player_rebound_entered);
  // All three areas share one handler, which tells them apart by the trigger pointer. The cast of
  // a null area gives null, so a missing one is skipped here.
  for (Area3D* area : {_front_goal_fail_area.get(), _goal_side_entry_area.get(), _decoy_wall_stamp_area.get()})
    if (auto* goal = dynamic_cast<ObjectBasedGoal*>(area))
      _connect_once(goal->object_goal_entered, &R::_on_goal_side_area_entered);
}

void Level09RelayReboundRule::_validate_authored_contract() {
  // The relay has no player of its own: only the level root and the ball of the common nodes.
  _report_missing_level_manager();
  _require(_ball(), "Ball");
  _require(_teammate_receive_area.get(), "TeammateReceiveArea");
  _require(_teammate_activation_area.get(), "TeammateActivationArea");
  _require(_player_rebound_area.get(), "PlayerReboundArea");
  _require(_front_goal_fail_area.get(), "FrontGoalFailArea");
  _require(_goal_side_entry_area.get(), "GoalSideEntryArea");
  _require(_decoy_wall_stamp_area.get(), "DecoyWallStampArea");
  _require(_goal_target.get(), "GoalTarget");
  _require(_receive_audio.get(), "TeammateReceivePlayer");
  // Tests the stream only when the node exists, as a missing node has already been reported by the
  // line above.
  if (AudioStreamPlayer3D* audio = _receive_audio.get(); audio && !audio->stream)
    log_error("%s TeammateReceivePlayer requires an authored audio stream.", kRule);
  for (bool present : {bool(_teammate_kick_origin), bool(_teammate_to_wall_marker), bool(_wall_to_player_marker),
                       bool(_rebound_to_goal_marker)})
    if (!present) log_error("%s is missing an authored route marker.", kRule);
  // These result types must agree with the branches of _on_goal_side_area_entered. An area that
  // sends a different result matches no branch there and its contact is ignored.
  _validate_object_area(_front_goal_fail_area.get(), ObjectBasedGoal::FAILURE, "FrontGoalFailArea");
  _validate_object_area(_goal_side_entry_area.get(), ObjectBasedGoal::SUCCESS, "GoalSideEntryArea");
  _validate_object_area(_decoy_wall_stamp_area.get(), ObjectBasedGoal::FAILURE, "DecoyWallStampArea");
  // A bad force is only logged; the kicks still run with the value as it stands.
  if (teammate_kick_force <= 0.0f || player_rebound_force <= 0.0f)
    log_error("%s requires positive authored kick forces.", kRule);
}

// Puts the fields back to their starting values except _attempt, which only grows, so that steps
// queued before the reset can be recognised as old. Areas and stamp visuals are not touched here;
// they follow once _apply_trigger_state runs.
void Level09RelayReboundRule::_reset_local_state() {
  ++_attempt;
  relay_state = WAITING_FOR_TEAMMATE_PASS;
  wall_stamp_active = false;
  _clear_timed_visuals();
  _teammate_kicked = false;
  _player_rebounded = false;
  _front_goal_failed = false;
  _decoy_wall_failed = false;
  _completed_from_side_entry = false;
  _direct_true_wall_hits = 0;
}

// Lists just the areas whose contact can end the level. The receive, activation and rebound areas
// are left out.
std::vector<Area3D*> Level09RelayReboundRule::_get_reset_rearmed_volumes() const {
  return {_front_goal_fail_area.get(), _goal_side_entry_area.get(), _decoy_wall_stamp_area.get()};
}

// Holds each node that this rule passes to _show_visual_for. A new timed flash belongs in this
// list too. Entries may be null.
std::vector<Node3D*> Level09RelayReboundRule::_get_all_timed_visuals() const {
  return {_rebound_guide.get(), _inactive_pulse.get(), _decoy_pulse.get(), _relay_kick_flash.get(), _rebound_flash.get()};
}

// Derives everything from the playing state, relay_state and wall_stamp_active, so it can be
// called again at any time without side effects building up. During TEAMMATE_KICKING, for example,
// the receive area is off, the activation area is on, and the rebound and side-entry areas are
// still off.
void Level09RelayReboundRule::_apply_trigger_state() {
  const bool playing = _is_level_playing();
  // The rebound zone and the side entry share this condition, so the side entry cannot score
  // before the relay has switched the stamp on.
  const bool waiting_for_rebound = playing && relay_state == WAITING_FOR_PLAYER_REBOUND && wall_stamp_active;
  _set_area_monitoring(_teammate_receive_area.get(), playing && relay_state == WAITING_FOR_TEAMMATE_PASS);
  // Also monitored before the pass, so that a ball played straight at the stamp can be counted and
  // answered with the inactive pulse.
  _set_area_monitoring(_teammate_activation_area.get(),
                       playing && (relay_state == WAITING_FOR_TEAMMATE_PASS || relay_state == TEAMMATE_KICKING));
  _set_area_monitoring(_player_rebound_area.get(), waiting_for_rebound);
  _set_area_monitoring(_goal_side_entry_area.get(), waiting_for_rebound);
  // The two failing areas depend on play alone, not on the relay state, so they stay on during the
  // teammate's scripted kick as well.
  _set_area_monitoring(_front_goal_fail_area.get(), playing);
  _set_area_monitoring(_decoy_wall_stamp_area.get(), playing);
  // The stamp visuals ignore the playing state: a stamp that was switched on keeps its active look
  // after the level ends, until a reset clears the flag.
  _set_visible(_stamp_inactive_visual.get(), !wall_stamp_active);
  _set_visible(_stamp_active_visual.get(), wall_stamp_active);
  _set_visible(_return_spot_visual.get(), wall_stamp_active);
  _set_visible(_side_entry_guide.get(), wall_stamp_active);
  // The guide needs time left on its timer as well as an active stamp, so a later call of this
  // method does not bring back a guide that has run out.
  _set_visible(_rebound_guide.get(), wall_stamp_active && _get_visual_time(_rebound_guide.get()) > 0.0);
}

void Level09RelayReboundRule::_on_teammate_receive_entered(Node* body) {
  // The state check makes the first contact the only one that counts; further entries during the
  // kick are ignored.
  if (!_is_level_playing() || !_is_ball(body) || relay_state != WAITING_FOR_TEAMMATE_PASS) return;
  relay_state = TEAMMATE_KICKING;
  _teammate_kicked = true;
  LevelRule::_play_feedback_audio(_receive_audio.get(),
                       fmt::sprintf("%s cannot play TeammateReceivePlayer because the authored audio node is missing.", kRule),
                       fmt::sprintf("%s cannot play TeammateReceivePlayer because the authored audio stream is missing.", kRule));
  _show_visual_for(_relay_kick_flash.get(), relay_kick_flash_duration);
  _apply_trigger_state();
  // The ball is not moved inside the area's signal. The deferred call starts a chain that waits
  // for physics steps.
  call_deferred([this] { _start_teammate_kick(); });
}

// One area serves two cases. In TEAMMATE_KICKING the contact switches the stamp on; in
// WAITING_FOR_TEAMMATE_PASS it is a direct hit that skipped the teammate. In the other two states
// it does nothing.
void Level09RelayReboundRule::_on_teammate_activation_entered(Node* body) {
  if (!_is_level_playing() || !_is_ball(body)) return;
  if (relay_state == TEAMMATE_KICKING) {
    // The flag and the state must both be set before _apply_trigger_state, because the rebound and
    // side-entry areas need both to be switched on.
    wall_stamp_active = true;
    relay_state = WAITING_FOR_PLAYER_REBOUND;
    _show_visual_for(_rebound_guide.get(), active_guide_duration);
    _apply_trigger_state();
    call_deferred([this] { _start_ball_return(); });
  } else if (relay_state == WAITING_FOR_TEAMMATE_PASS) {
    // A direct hit leaves relay_state alone, so the attempt goes on and the player can still make
    // the pass.
    ++_direct_true_wall_hits;
    _show_visual_for(_inactive_pulse.get(), direct_inactive_pulse_duration);
  }
}

// Kicks the ball on without leaving WAITING_FOR_PLAYER_REBOUND. The side entry needs that state to
// accept the score, and a ball that misses and enters the zone again is kicked again.
void Level09RelayReboundRule::_on_player_rebound_entered(Node* body) {
  if (!_is_level_playing() || !_is_ball(body)) return;
  if (relay_state != WAITING_FOR_PLAYER_REBOUND || !wall_stamp_active) return;
  _player_rebounded = true;
  _show_visual_for(_rebound_flash.get(), player_rebound_flash_duration);
  _kick_ball_toward(_rebound_to_goal_marker.get(), player_rebound_force, player_rebound_lift);
}

// A contact counts only when both the area and its result type match; any other pairing falls
// through without effect.
void Level09RelayReboundRule::_on_goal_side_area_entered(int result_type, Node3D* body, Area3D* trigger, int64_t) {
  if (!_is_level_playing() || !_is_ball(body)) return;
  if (trigger == _front_goal_fail_area.get() && result_type == ObjectBasedGoal::FAILURE) {
    _front_goal_failed = true;
    _finish(false);
  } else if (trigger == _decoy_wall_stamp_area.get() && result_type == ObjectBasedGoal::FAILURE) {
    _decoy_wall_failed = true;
    _show_visual_for(_decoy_pulse.get(), decoy_error_pulse_duration);
    _finish(false);
  } else if (trigger == _goal_side_entry_area.get() && result_type == ObjectBasedGoal::SUCCESS) {
    // The side entry is not monitored outside this state, so such an event is logged and dropped,
    // and the level plays on.
    if (relay_state != WAITING_FOR_PLAYER_REBOUND || !wall_stamp_active) {
      log_error("%s received side-entry success before the true wall stamp was active.", kRule);
      return;
    }
    _completed_from_side_entry = true;
    _finish(true);
  }
}

// The final state is set and applied before the level root is told, so the relay areas and the
// side entry are already off when it reacts.
void Level09RelayReboundRule::_finish(bool completed) {
  relay_state = COMPLETED_OR_FAILED;
  _apply_trigger_state();
  if (completed)
    _complete_level(_goal_target.get());
  else
    _fail_level(_goal_target.get());
}

// Queues a step for the next physics frame and tests its conditions when that frame arrives, not
// when it is queued. Without a scene tree the step is dropped silently.
void Level09RelayReboundRule::_after_next_physics_step(uint64_t attempt, RelayState state, std::function<void()> step) {
  SceneTree* tree = get_tree();
  if (!tree) return;
  // The step is moved into the callback because this method returns before the frame comes.
  tree->on_next_physics_frame(this, [this, attempt, state, step = std::move(step)] {
    // If a step was queued in attempt 4 and a reset raised _attempt to 5, then 4 != 5 drops it,
    // even if the new attempt is already in the same relay state.
    if (attempt != _attempt || !_is_level_playing() || relay_state != state) return;
    step();
  });
}

// Spreads the kick over two physics steps: the first places the ball at the kick origin, the
// second kicks it. The kick measures its direction from the ball's current position, so the
// placement has to come first. Both steps carry the attempt number read at the start, so a reset
// between them cancels the kick.
void Level09RelayReboundRule::_start_teammate_kick() {
  const uint64_t attempt = _attempt;
  _after_next_physics_step(attempt, TEAMMATE_KICKING, [this, attempt] {
    _place_ball_at(_teammate_kick_origin.get());
    _after_next_physics_step(attempt, TEAMMATE_KICKING, [this] {
      _kick_ball_toward(_teammate_to_wall_marker.get(), teammate_kick_force, teammate_kick_lift);
    });
  });
}

// Only places the ball on the return spot; it gets no kick, as the next touch belongs to the
// player.
void Level09RelayReboundRule::_start_ball_return() {
  _after_next_physics_step(_attempt, WAITING_FOR_PLAYER_REBOUND,
                           [this] { _place_ball_at(_wall_to_player_marker.get()); });
}

void Level09RelayReboundRule::_place_ball_at(Node3D* marker) {
  RigidBody3D* ball = _ball();
  if (!ball || !marker) return;
  // A ball that can reset itself is left to do so; the lines after this branch are the fallback
  // for other bodies.
  if (auto* resettable = dynamic_cast<TransformResettable*>(ball)) {
    resettable->reset_to_transform(marker->get_global_transform());
    return;
  }
  ball->set_global_transform(marker->get_global_transform());
  // Without clearing both velocities the ball would arrive at the marker and carry on with its old
  // speed and spin.
  ball->set_linear_velocity(Vector3(0.0f));
  ball->set_angular_velocity(Vector3(0.0f));
}

void Level09RelayReboundRule::_kick_ball_toward(Node3D* marker, float force, float lift) {
  RigidBody3D* ball = _ball();
  // Casting a null ball gives null, so the check on kickable below also covers a missing ball
  // before its position is read.
  auto* kickable = dynamic_cast<Kickable*>(ball);
  if (!kickable || !marker) return;
  Vector3 direction = marker->get_global_position() - ball->get_global_position();
  // Height is dropped so that only lift controls the upward part. An offset of (3, 5, 4) becomes
  // (3, 0, 4) and normalizes to (0.6, 0, 0.8).
  direction.y = 0.0f;
  // Compares the squared length, so the limit is about 0.03 units of horizontal distance. A marker
  // straight above the ball counts as zero length however high it is. The check also keeps
  // normalize from dividing by zero.
  if (glm::dot(direction, direction) < 0.001f) {
    log_error("%s cannot kick ball with a zero-length authored route.", kRule);
    return;
  }
  kickable->kick(glm::normalize(direction), force, lift);
}

}  // namespace qv
