/*
 * Runs a level in which one goal loses and the other has to be unlocked before it wins. Body
 * signals from the reverse spot start and stop a hold, the physics step advances it, and a
 * finished hold moves the state from UNAUTHORIZED to AUTHORIZED. Goal signals then lead to a loss,
 * a counted but harmless own goal, or the win. Handlers change level_18_state first and call
 * _apply_state() afterwards, because that method derives area monitoring and visuals from the
 * state. A separate per-frame step blinks the trophy dot.
 */
#include "game/levels/rules/level_18_own_goal_master_rule.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/node3d.h"
#include "engine/physics/area3d.h"
#include "game/goals/trigger_volumes.h"
#include "game/levels/rules/area_contract_checks.h"

namespace qv {

namespace {
constexpr const char* kSpotScriptError = "%s must be a plain no-result Area3D, not a scripted goal or switch.";
}  // namespace

// The strings are the names under which the members are registered, and the pointers tie them to
// the fields. Renaming a field without its string still compiles and leaves the registered name as
// it was.
QV_REGISTER_CLASS(Level18OwnGoalMasterRule) {
  using R = Level18OwnGoalMasterRule;
  c.property("reverse_penalty_spot_hold_area_path", &R::reverse_penalty_spot_hold_area_path)
      .property("opponent_goal_fail_area_path", &R::opponent_goal_fail_area_path)
      .property("own_goal_locked_area_path", &R::own_goal_locked_area_path)
      .property("own_goal_score_area_path", &R::own_goal_score_area_path)
      .property("goal_target_path", &R::goal_target_path)
      .property("goal_own_path", &R::goal_own_path)
      .property("opponent_goal_trophy_dot_path", &R::opponent_goal_trophy_dot_path)
      .property("opponent_goal_fail_flash_path", &R::opponent_goal_fail_flash_path)
      .property("own_goal_locked_visual_path", &R::own_goal_locked_visual_path)
      .property("own_goal_authorized_visual_path", &R::own_goal_authorized_visual_path)
      .property("own_goal_unauthorized_flash_path", &R::own_goal_unauthorized_flash_path)
      .property("own_goal_complete_pulse_path", &R::own_goal_complete_pulse_path)
      .property("reverse_penalty_spot_hold_progress_path", &R::reverse_penalty_spot_hold_progress_path)
      .property("reverse_penalty_authorized_pulse_path", &R::reverse_penalty_authorized_pulse_path)
      .property("return_to_ball_guide_path", &R::return_to_ball_guide_path)
      .property("own_goal_direction_guide_path", &R::own_goal_direction_guide_path)
      .property("hold_required_seconds", &R::hold_required_seconds)
      .property("opponent_goal_fail_flash_duration", &R::opponent_goal_fail_flash_duration)
      .property("unauthorized_flash_duration", &R::unauthorized_flash_duration)
      .property("authorized_pulse_duration", &R::authorized_pulse_duration)
      .property("complete_pulse_duration", &R::complete_pulse_duration)
      .property("return_to_ball_guide_duration", &R::return_to_ball_guide_duration)
      .property("own_goal_direction_guide_duration", &R::own_goal_direction_guide_duration)
      .property("opponent_goal_trophy_dot_blink_interval", &R::opponent_goal_trophy_dot_blink_interval);
}

// The switch has no default, so a compiler that checks enum switches can point out a state added
// later without a name here.
std::string Level18OwnGoalMasterRule::get_level18_state() const {
  switch (level_18_state) {
    case UNAUTHORIZED: return "UNAUTHORIZED";
    case AUTHORIZED: return "AUTHORIZED";
    case COMPLETED_OR_FAILED: return "COMPLETED_OR_FAILED";
  }
  // Reached just when the variable holds a value outside the enum.
  return "UNKNOWN";
}

// Reports what is on show at this moment, so during the blink the answer alternates. An unresolved
// dot node counts as not visible.
bool Level18OwnGoalMasterRule::is_opponent_goal_trophy_dot_visible() const {
  Node3D* dot = _trophy_dot.get();
  return dot && dot->is_visible();
}

// --- Start-up -------------------------------------------------------------------------------------

void Level18OwnGoalMasterRule::_cache_rule_nodes() {
  _spot_area = get_node_as<Area3D>(reverse_penalty_spot_hold_area_path);
  _opponent_area = get_node_as<Area3D>(opponent_goal_fail_area_path);
  _locked_area = get_node_as<Area3D>(own_goal_locked_area_path);
  _score_area = get_node_as<Area3D>(own_goal_score_area_path);
  _goal_target = get_node_as<Node3D>(goal_target_path);
  _goal_own = get_node_as<Node3D>(goal_own_path);
  _trophy_dot = get_node_as<Node3D>(opponent_goal_trophy_dot_path);
  _opponent_flash = get_node_as<Node3D>(opponent_goal_fail_flash_path);
  _locked_visual = get_node_as<Node3D>(own_goal_locked_visual_path);
  _authorized_visual = get_node_as<Node3D>(own_goal_authorized_visual_path);
  _unauthorized_flash = get_node_as<Node3D>(own_goal_unauthorized_flash_path);
  _complete_pulse = get_node_as<Node3D>(own_goal_complete_pulse_path);
  _hold_progress = get_node_as<Node3D>(reverse_penalty_spot_hold_progress_path);
  _authorized_pulse = get_node_as<Node3D>(reverse_penalty_authorized_pulse_path);
  _return_to_ball_guide = get_node_as<Node3D>(return_to_ball_guide_path);
  _direction_guide = get_node_as<Node3D>(own_goal_direction_guide_path);
  // Has to follow the lookup of _hold_progress, since the segments are gathered from that node.
  _hold.collect_segments(_hold_progress.get());
  // Saves the look set in the scene before the blink overwrites it. _sync_trophy_dot() falls back
  // on this value while the level is locked but not playing.
  if (Node3D* dot = _trophy_dot.get()) _trophy_dot_authored_visible = dot->is_visible();
}

void Level18OwnGoalMasterRule::_connect_rule_nodes() {
  if (Area3D* spot = _spot_area.get()) {
    // Entry and exit are both needed: entry just raises the holding flag, and exit is what lowers
    // it when the player walks off.
    spot->body_entered.connect(this, &Level18OwnGoalMasterRule::_on_spot_body_entered);
    spot->body_exited.connect(this, &Level18OwnGoalMasterRule::_on_spot_body_exited);
  }
  // The list may contain null pointers. dynamic_cast turns null into null, so an unresolved area
  // and an area of another class are both skipped without a crash.
  for (Area3D* area : {_opponent_area.get(), _locked_area.get(), _score_area.get()}) {
    auto* goal = dynamic_cast<ObjectBasedGoal*>(area);
    if (goal) _connect_once(goal->object_goal_entered, &Level18OwnGoalMasterRule::_on_object_goal_entered);
  }
}

void Level18OwnGoalMasterRule::_validate_authored_contract() {
  _validate_common_nodes();
  // The check on the left guards the dereference below it; an unresolved spot is not passed on to
  // validate_plain_area().
  if (_require(_spot_area.get(), "ReversePenaltySpotHoldArea"))
    validate_plain_area(*_spot_area.get(), "ReversePenaltySpotHoldArea", {2, true, kSpotScriptError});
  const ObjectAreaChecks checks{std::nullopt, true, true};
  // Pairs each goal area with the result type it must be authored with. _on_object_goal_entered()
  // compares against the same constants for the opponent and score areas, so a wrongly authored
  // type there would make a ball contact do nothing.
  const std::tuple<Area3D*, const char*, int> results[] = {
      {_opponent_area.get(), "OpponentGoalFailArea", ObjectBasedGoal::FAILURE},
      {_locked_area.get(), "OwnGoalLockedArea", ObjectBasedGoal::FAILURE},
      {_score_area.get(), "OwnGoalScoreArea", ObjectBasedGoal::SUCCESS}};
  for (const auto& [area, label, result] : results)
    if (_require(area, label)) validate_object_area(*area, result, label, checks);
  _require(_goal_target.get(), "GoalTarget");
  _require(_goal_own.get(), "GoalOwn");
  _require(_trophy_dot.get(), "OpponentGoalTrophyDot");
  _require_positive(hold_required_seconds, "hold_required_seconds");
  _require_positive(opponent_goal_trophy_dot_blink_interval, "opponent_goal_trophy_dot_blink_interval");
  // Logs the mismatch and carries on, so a scene with two or four segments still runs.
  if (_hold.get_segment_count() != 3)
    log_error("%s expects exactly three ReversePenaltySpotHoldProgress segments.", get_rule_name());
}

// --- Reset and state ------------------------------------------------------------------------------

void Level18OwnGoalMasterRule::_reset_local_state() {
  level_18_state = UNAUTHORIZED;
  // Done before the sync further down, so the progress segments are redrawn from the cleared hold
  // and not from the last attempt.
  _hold.reset();
  _blink_seconds = 0.0;
  _unauthorized_own_goal_count = 0;
  _ignored_ball_spot_contacts = 0;
  _ignored_player_goal_contacts = 0;
  // Both outcome flags go back together with the state, because _apply_state() reads
  // _own_goal_completed to decide whether the unlocked look stays on.
  _opponent_goal_failed = false;
  _own_goal_completed = false;
  _clear_timed_visuals();
  _hold.sync_segments(hold_required_seconds);
  // A delta of 0.0 refreshes the dot without moving the blink on. With _blink_seconds just set to
  // zero, a playing level starts with the dot visible.
  _sync_trophy_dot(0.0);
}

// Rebuilds monitoring and visibility from the current state instead of switching single items, so
// it can be called after any change and repeated without harm. Callers must have set the state and
// the outcome flags beforehand.
void Level18OwnGoalMasterRule::_apply_state() {
  const bool playing = _is_level_playing();
  const bool unauthorized = playing && level_18_state == UNAUTHORIZED;
  const bool authorized = playing && level_18_state == AUTHORIZED;
  // The spot and the locked area work just before the unlock and the score area just after it, so
  // the own goal is watched by one of its two areas at a time.
  _set_area_monitoring(_spot_area.get(), unauthorized);
  _set_area_monitoring(_locked_area.get(), unauthorized);
  _set_area_monitoring(_score_area.get(), authorized);
  // Stays on across the unlock: the opponent's goal loses the level in both playing states.
  _set_area_monitoring(_opponent_area.get(), playing && level_18_state != COMPLETED_OR_FAILED);
  _set_visible(_locked_visual.get(), unauthorized);
  // The unlocked look survives a win, but not a loss. After a loss _own_goal_completed is false,
  // and the locked look is off too, so neither own goal visual remains.
  _set_visible(_authorized_visual.get(), authorized || (level_18_state == COMPLETED_OR_FAILED && _own_goal_completed));
  // Ties visibility to remaining time. A flash started just before this call stays on, while one
  // whose time has run out is hidden.
  for (Node3D* visual : _get_all_timed_visuals()) _set_visible(visual, _get_visual_time(visual) > 0.0);
  _hold.sync_segments(hold_required_seconds);
  _sync_trophy_dot(0.0);
}

std::vector<Area3D*> Level18OwnGoalMasterRule::_get_reset_rearmed_volumes() const {
  return {_opponent_area.get(), _locked_area.get(), _score_area.get()};
}

// Entries may be null. _apply_state() runs through this list, so a new timed visual has to be
// added here to be hidden when its time is up.
std::vector<Node3D*> Level18OwnGoalMasterRule::_get_all_timed_visuals() const {
  return {_opponent_flash.get(),   _unauthorized_flash.get(),   _complete_pulse.get(),
          _authorized_pulse.get(), _return_to_ball_guide.get(), _direction_guide.get()};
}

void Level18OwnGoalMasterRule::_process(double delta) {
  // The base class has its own per-frame work, so this call must remain when the override is
  // changed.
  LevelRuleFrame::_process(delta);
  // The one call that passes real time. The others pass 0.0, so the blink speed does not depend on
  // how often the state is applied.
  _sync_trophy_dot(delta);
}

// Derives the dot from accumulated time rather than toggling it, so a long frame cannot leave the
// blink out of step.
void Level18OwnGoalMasterRule::_sync_trophy_dot(double delta) {
  Node3D* dot = _trophy_dot.get();
  if (_is_level_playing() && level_18_state == UNAUTHORIZED) {
    _blink_seconds += delta;
    // Keeps the division below valid: an interval of zero or less becomes 0.01.
    const double interval = std::max(opponent_goal_trophy_dot_blink_interval, 0.01);
    // With the interval at 0.8, 0.5 s gives 0 whole intervals and a visible dot, 1.0 s gives 1 and
    // a hidden one, and 1.7 s gives 2 and a visible one again.
    const auto whole_intervals = int64_t(std::floor(_blink_seconds / interval));
    _set_visible(dot, whole_intervals % 2 == 0);
    return;
  }
  // Clearing the time here makes the next blink begin with its visible half.
  _blink_seconds = 0.0;
  // Outside play, the dot returns to its authored look while locked and is hidden in the other two
  // states.
  _set_visible(dot, level_18_state == UNAUTHORIZED && _trophy_dot_authored_visible);
}

// --- The reverse spot -----------------------------------------------------------------------------

void Level18OwnGoalMasterRule::_on_spot_body_entered(Node* body) {
  if (!_is_live() || level_18_state != UNAUTHORIZED) return;
  // A ball on the spot is counted for the getter and does not start a hold; that takes the player.
  if (_is_ball(body)) {
    ++_ignored_ball_spot_contacts;
    return;
  }
  // Raises the flag without adding time. _physics_process() does the counting, so a player who
  // stands still keeps gaining progress although no further signal arrives.
  if (_is_player(body)) _hold.holding = true;
}

void Level18OwnGoalMasterRule::_on_spot_body_exited(Node* body) {
  // Not gated on playing: leaving always ends a hold; the hold time only matters while locked.
  if (!_is_player(body)) return;
  _hold.holding = false;
  // After the unlock the hold time must stay full, since it is still readable through
  // get_hold_progress_ratio(). Without this return, stepping off the spot would empty the bar of a
  // hold that has already succeeded.
  if (level_18_state != UNAUTHORIZED) return;
  // Progress is lost completely on leaving: 1.0 s held, a step out and a step back in means
  // starting from 0 again.
  _hold.seconds = 0.0;
  _hold.sync_segments(hold_required_seconds);
}

void Level18OwnGoalMasterRule::_physics_process(double delta) {
  // Once the hold is confirmed the state is no longer UNAUTHORIZED, so later steps stop here and
  // the time does not grow further.
  if (!_is_live() || level_18_state != UNAUTHORIZED || !_hold.holding) return;
  const bool reached = _hold.advance(delta, hold_required_seconds);
  _hold.sync_segments(hold_required_seconds);
  if (reached) _authorize_own_goal();
}

void Level18OwnGoalMasterRule::_authorize_own_goal() {
  // Makes a second call harmless: the visuals and the rearm below run once per unlock.
  if (_hold.confirmed) return;
  _hold.confirmed = true;
  // Sets the time to exactly the required value, so any excess from the last physics step does not
  // show up in the reported progress.
  _hold.seconds = hold_required_seconds;
  // Must come before _apply_state(), which would otherwise keep the score area off and the locked
  // area on.
  level_18_state = AUTHORIZED;
  _show_visual_for(_authorized_pulse.get(), authorized_pulse_duration);
  _show_visual_for(_return_to_ball_guide.get(), return_to_ball_guide_duration);
  _show_visual_for(_direction_guide.get(), own_goal_direction_guide_duration);
  _apply_state();
  // Follows _apply_state(), so the score area has already been switched on when the rearm is
  // requested.
  _schedule_rearm({_opponent_area.get(), _locked_area.get(), _score_area.get()});
}

// --- Goals ----------------------------------------------------------------------------------------

void Level18OwnGoalMasterRule::_on_object_goal_entered(int result_type, Node3D* body, Area3D* trigger,
                                                      int64_t /*event_physics_frame*/) {
  if (!_is_live()) return;
  // Player contacts are counted and dropped before any goal is looked at, so walking into a goal
  // neither loses nor wins.
  if (_is_player(body)) {
    ++_ignored_player_goal_contacts;
    return;
  }
  if (!_is_ball(body)) return;
  // Tests no unlock state, so this goal loses the level before and after the hold.
  if (trigger == _opponent_area.get() && result_type == ObjectBasedGoal::FAILURE) {
    _opponent_goal_failed = true;
    level_18_state = COMPLETED_OR_FAILED;
    _show_visual_for(_opponent_flash.get(), opponent_goal_fail_flash_duration);
    // Applied before the failure is reported, so the areas and visuals already match the final
    // state when _fail_level() runs.
    _apply_state();
    _fail_level(_goal_target.get());
  } else if (trigger == _locked_area.get() && level_18_state == UNAUTHORIZED) {
    // The state does not change here, so the player can still do the hold and score afterwards.
    ++_unauthorized_own_goal_count;  // the level goes on
    _show_visual_for(_unauthorized_flash.get(), unauthorized_flash_duration);
  } else if (trigger == _score_area.get() && result_type == ObjectBasedGoal::SUCCESS && level_18_state == AUTHORIZED) {
    // Set ahead of _apply_state(), which needs it to keep the unlocked look visible in the final
    // state.
    _own_goal_completed = true;
    level_18_state = COMPLETED_OR_FAILED;
    _show_visual_for(_complete_pulse.get(), complete_pulse_duration);
    _apply_state();
    // Passes the own goal as the node that goes with the win, where a loss passes the opponent's
    // goal.
    _complete_level(_goal_own.get());
  }
}

}  // namespace qv
