/*
 * Runs a search for the right spot on the pitch: area events tell which spot the player entered or
 * left, and physics ticks advance the hold on the real one until it is confirmed. level_15_state
 * steers everything: _apply_state() derives from it which volumes monitor and which goal look is
 * shown, so handlers change the state and their flags first and call it afterwards. The ball
 * matters only at the two goal volumes, where the state decides whether a contact fails or
 * completes the level. Connecting and validating work on the cached references, so
 * _cache_rule_nodes() has to come before both.
 */
#include "game/levels/rules/level_15_missing_penalty_spot_rule.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/node3d.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/area3d.h"
#include "game/goals/trigger_volumes.h"
#include "game/levels/rules/area_contract_checks.h"

namespace qv {

namespace {
constexpr const char* kSpotScriptError = "%s must be a plain no-result Area3D, not a scripted goal or switch.";
}  // namespace

QV_REGISTER_CLASS(Level15MissingPenaltySpotRule) {
  using R = Level15MissingPenaltySpotRule;
  // Only authored paths and tuning values are registered. Running state such as level_15_state
  // stays out of this list and is read through the getters.
  c.property("candidate_a_hold_area_path", &R::candidate_a_hold_area_path)
      .property("real_penalty_spot_hold_area_path", &R::real_penalty_spot_hold_area_path)
      .property("candidate_c_hold_area_path", &R::candidate_c_hold_area_path)
      .property("goal_closed_fail_area_path", &R::goal_closed_fail_area_path)
      .property("goal_open_score_area_path", &R::goal_open_score_area_path)
      .property("goal_target_path", &R::goal_target_path)
      .property("goal_locked_visual_path", &R::goal_locked_visual_path)
      .property("goal_open_visual_path", &R::goal_open_visual_path)
      .property("goal_invalid_flash_path", &R::goal_invalid_flash_path)
      .property("candidate_a_invalid_flash_path", &R::candidate_a_invalid_flash_path)
      .property("candidate_a_eliminated_mark_path", &R::candidate_a_eliminated_mark_path)
      .property("candidate_c_invalid_flash_path", &R::candidate_c_invalid_flash_path)
      .property("candidate_c_eliminated_mark_path", &R::candidate_c_eliminated_mark_path)
      .property("real_penalty_spot_hold_progress_path", &R::real_penalty_spot_hold_progress_path)
      .property("real_penalty_spot_confirmed_pulse_path", &R::real_penalty_spot_confirmed_pulse_path)
      .property("return_to_ball_guide_path", &R::return_to_ball_guide_path)
      .property("required_invalid_spots_seen", &R::required_invalid_spots_seen)
      .property("hold_required_seconds", &R::hold_required_seconds)
      .property("reset_spot_event_grace_physics_frames", &R::reset_spot_event_grace_physics_frames)
      .property("invalid_flash_duration", &R::invalid_flash_duration)
      .property("confirmed_pulse_duration", &R::confirmed_pulse_duration)
      .property("goal_invalid_flash_duration", &R::goal_invalid_flash_duration)
      .property("return_to_ball_guide_duration", &R::return_to_ball_guide_duration);
}

std::string Level15MissingPenaltySpotRule::get_level15_state() const {
  // There is no default branch, so a value outside the enum falls through to "UNKNOWN", and a
  // compiler can warn when a newly added state has no case.
  switch (level_15_state) {
    case SEARCHING_SPOT: return "SEARCHING_SPOT";
    case SPOT_CONFIRMED: return "SPOT_CONFIRMED";
    case COMPLETED_OR_FAILED: return "COMPLETED_OR_FAILED";
  }
  return "UNKNOWN";
}

// --- Start-up -------------------------------------------------------------------------------------

void Level15MissingPenaltySpotRule::_cache_rule_nodes() {
  // The references are weak and the rule does not own these nodes. Later code fetches each one
  // with get() and has to allow for null.
  _candidate_a_area = get_node_as<Area3D>(candidate_a_hold_area_path);
  _real_spot_area = get_node_as<Area3D>(real_penalty_spot_hold_area_path);
  _candidate_c_area = get_node_as<Area3D>(candidate_c_hold_area_path);
  _goal_closed_fail_area = get_node_as<Area3D>(goal_closed_fail_area_path);
  _goal_open_score_area = get_node_as<Area3D>(goal_open_score_area_path);
  _goal_target = get_node_as<Node3D>(goal_target_path);
  _goal_locked_visual = get_node_as<Node3D>(goal_locked_visual_path);
  _goal_open_visual = get_node_as<Node3D>(goal_open_visual_path);
  _goal_invalid_flash = get_node_as<Node3D>(goal_invalid_flash_path);
  _candidate_a_invalid_flash = get_node_as<Node3D>(candidate_a_invalid_flash_path);
  _candidate_a_eliminated_mark = get_node_as<Node3D>(candidate_a_eliminated_mark_path);
  _candidate_c_invalid_flash = get_node_as<Node3D>(candidate_c_invalid_flash_path);
  _candidate_c_eliminated_mark = get_node_as<Node3D>(candidate_c_eliminated_mark_path);
  _hold_progress = get_node_as<Node3D>(real_penalty_spot_hold_progress_path);
  _confirmed_pulse = get_node_as<Node3D>(real_penalty_spot_confirmed_pulse_path);
  _return_to_ball_guide = get_node_as<Node3D>(return_to_ball_guide_path);
  // Needs the _hold_progress lookup above. _validate_authored_contract() later reports an error
  // unless three segments were collected.
  _hold.collect_segments(_hold_progress.get());
}

void Level15MissingPenaltySpotRule::_connect_rule_nodes() {
  for (Area3D* area : {_candidate_a_area.get(), _real_spot_area.get(), _candidate_c_area.get()}) {
    if (!area) continue;
    // body_entered passes only the body, so each lambda carries the area it was connected for. It
    // carries a weak reference: if the area is gone, the handler receives null, and _spot_id_of()
    // answers that with an empty id.
    WeakRef<Area3D> ref(area);
    area->body_entered.connect(this, [this, ref](Node* body) { _on_spot_body_entered(body, ref.get()); });
    area->body_exited.connect(this, [this, ref](Node* body) { _on_spot_body_exited(body, ref.get()); });
  }
  for (Area3D* area : {_goal_closed_fail_area.get(), _goal_open_score_area.get()}) {
    // The cast gives null both for a missing area and for one that is no ObjectBasedGoal; either
    // is left unconnected.
    auto* goal = dynamic_cast<ObjectBasedGoal*>(area);
    if (goal) _connect_once(goal->object_goal_entered, &Level15MissingPenaltySpotRule::_on_object_goal_entered);
  }
}

void Level15MissingPenaltySpotRule::_validate_authored_contract() {
  _validate_common_nodes();
  const std::pair<Area3D*, const char*> spots[] = {{_candidate_a_area.get(), "CandidateAHoldArea"},
                                                   {_real_spot_area.get(), "RealPenaltySpotHoldArea"},
                                                   {_candidate_c_area.get(), "CandidateCHoldArea"}};
  // _require() guards the dereference, because the area checks take a reference and a missing node
  // must not reach them.
  for (const auto& [area, label] : spots)
    if (_require(area, label)) validate_plain_area(*area, label, {2, false, kSpotScriptError});
  // The expected result matters beyond this check: _on_object_goal_entered() tests for FAILURE on
  // the closed volume and SUCCESS on the open one, and ignores any other pairing.
  if (_require(_goal_closed_fail_area.get(), "GoalClosedFailArea"))
    validate_object_area(*_goal_closed_fail_area.get(), ObjectBasedGoal::FAILURE, "GoalClosedFailArea", {});
  if (_require(_goal_open_score_area.get(), "GoalOpenScoreArea"))
    validate_object_area(*_goal_open_score_area.get(), ObjectBasedGoal::SUCCESS, "GoalOpenScoreArea", {});
  _require(_goal_target.get(), "GoalTarget");
  _require(_candidate_a_eliminated_mark.get(), "CandidateAEliminatedMark");
  _require(_candidate_c_eliminated_mark.get(), "CandidateCEliminatedMark");
  // The unlock compares this number with the count of different decoys stepped on, and only two
  // decoy ids exist. A value of 3 could never be reached, and 1 would unlock the real spot after a
  // single decoy. The value is reported here, not corrected.
  if (required_invalid_spots_seen != 2)
    log_error("%s expects exactly two decoy spots to be eliminated before RealPenaltySpot unlocks.", get_rule_name());
  _require_positive(hold_required_seconds, "hold_required_seconds");
  // Zero is valid: entries on the limit frame itself are dropped too, so the frame of the reset
  // stays covered.
  if (reset_spot_event_grace_physics_frames < 0)
    log_error("%s requires reset_spot_event_grace_physics_frames >= 0.", get_rule_name());
  _require_positive(invalid_flash_duration, "invalid_flash_duration");
  _require_positive(confirmed_pulse_duration, "confirmed_pulse_duration");
  _require_positive(goal_invalid_flash_duration, "goal_invalid_flash_duration");
  _require_positive(return_to_ball_guide_duration, "return_to_ball_guide_duration");
  if (_hold.get_segment_count() != 3)
    log_error("%s expects exactly three RealPenaltySpotHoldProgress segments.", get_rule_name());
}

// --- Reset and state ------------------------------------------------------------------------------

void Level15MissingPenaltySpotRule::_before_level_reset() {
  // With a reset at frame 100 and 8 grace frames the limit becomes 108: entries up to and
  // including frame 108 are ignored, and 109 is the first that counts.
  _spot_event_grace_frame = _physics_frame() + reset_spot_event_grace_physics_frames;
}

void Level15MissingPenaltySpotRule::_reset_local_state() {
  level_15_state = SEARCHING_SPOT;
  _eliminated.clear();
  _hold.reset();
  _current_spot_id.clear();
  _decoy_step_count = 0;
  _ignored_ball_spot_contacts = 0;
  _closed_goal_failed = false;
  _open_goal_completed = false;
  _premature_real_spot_failed = false;
  // Keeps the later of two limits. A 108 set by _before_level_reset() at frame 100 stays 108,
  // while the initial -1 is raised to the current frame. Assigning the current frame outright
  // would cut the grace short.
  _spot_event_grace_frame = std::max(_spot_event_grace_frame, _physics_frame());
  _clear_timed_visuals();
  // The marks are drawn from _eliminated and the segments from _hold, so both syncs have to follow
  // the clearing above.
  _sync_eliminated_marks();
  _hold.sync_segments(hold_required_seconds);
}

void Level15MissingPenaltySpotRule::_apply_state() {
  // searching and confirmed exclude each other, so at most one goal volume is asked to monitor:
  // the closed one during the search, the open one after confirmation, and neither once the level
  // has ended.
  const bool playing = _is_level_playing();
  const bool searching = playing && level_15_state == SEARCHING_SPOT;
  const bool confirmed = playing && level_15_state == SPOT_CONFIRMED;
  const bool final_state = level_15_state == COMPLETED_OR_FAILED;
  _set_area_monitoring(_candidate_a_area.get(), searching);
  _set_area_monitoring(_real_spot_area.get(), searching);
  _set_area_monitoring(_candidate_c_area.get(), searching);
  _set_area_monitoring(_goal_closed_fail_area.get(), searching);
  _set_area_monitoring(_goal_open_score_area.get(), confirmed);
  // After the end, a goal look stays only if the ball in that goal caused the ending. When the
  // player stepped on the real spot too early, neither flag is set and both looks are hidden.
  _set_visible(_goal_locked_visual.get(), searching || (final_state && _closed_goal_failed));
  _set_visible(_goal_open_visual.get(), confirmed || (final_state && _open_goal_completed));
  // These three follow their timers alone, so a timer must be started before this method runs for
  // its visual to appear.
  for (Node3D* visual : {_goal_invalid_flash.get(), _confirmed_pulse.get(), _return_to_ball_guide.get()})
    _set_visible(visual, _get_visual_time(visual) > 0.0);
  _sync_eliminated_marks();
  _hold.sync_segments(hold_required_seconds);
}

std::vector<Area3D*> Level15MissingPenaltySpotRule::_get_reset_rearmed_volumes() const {
  // The three spot areas are not in this list; their entries around a reset are filtered by the
  // grace frame instead.
  return {_goal_closed_fail_area.get(), _goal_open_score_area.get()};
}

std::vector<Node3D*> Level15MissingPenaltySpotRule::_get_all_timed_visuals() const {
  return {_goal_invalid_flash.get(), _candidate_a_invalid_flash.get(), _candidate_c_invalid_flash.get(),
          _confirmed_pulse.get(), _return_to_ball_guide.get()};
}

// --- Spots and the hold ---------------------------------------------------------------------------

std::string Level15MissingPenaltySpotRule::_spot_id_of(const Area3D* area) const {
  // Null has to be ruled out first: a candidate whose node is missing also yields null from get()
  // and would otherwise match a null area.
  if (!area) return "";
  if (area == _candidate_a_area.get()) return CANDIDATE_A_ID;
  if (area == _candidate_c_area.get()) return CANDIDATE_C_ID;
  if (area == _real_spot_area.get()) return REAL_SPOT_ID;
  return "";
}

void Level15MissingPenaltySpotRule::_on_spot_body_entered(Node* body, Area3D* area) {
  // Tested before anything else, so a ball contact within the grace is not counted either.
  if (_physics_frame() <= _spot_event_grace_frame) return;
  if (!_is_live() || level_15_state != SEARCHING_SPOT) return;
  if (_is_ball(body)) {
    ++_ignored_ball_spot_contacts;
    return;
  }
  if (!_is_player(body)) return;
  const std::string spot_id = _spot_id_of(area);
  if (spot_id == REAL_SPOT_ID) {
    // Set before the unlock test, so after a premature step get_current_spot_id() still names the
    // real spot.
    _current_spot_id = spot_id;
    // With one of two decoys eliminated, 1 >= 2 is false and the level fails on this very step.
    // There is no warning or second try.
    if (!is_real_spot_unlocked())
      _fail_real_spot_too_early();
    else
      _hold.holding = true;
  } else if (!spot_id.empty()) {
    _step_on_decoy(spot_id);
  }
}

// A decoy costs nothing but time. Repeats raise the step count and not the eliminated set:
// stepping on A, A and then C gives 3 steps and 2 eliminated spots.
void Level15MissingPenaltySpotRule::_step_on_decoy(const std::string& spot_id) {
  // The decoy may be entered before the exit from the real spot is reported, so a hold still
  // running is ended here.
  _hold.release();
  _current_spot_id = spot_id;
  ++_decoy_step_count;
  _eliminated.insert(spot_id);
  _sync_eliminated_marks();
  // Any id other than CandidateA gets the flash of candidate C, so a further decoy would need a
  // case of its own.
  _show_visual_for(spot_id == CANDIDATE_A_ID ? _candidate_a_invalid_flash.get() : _candidate_c_invalid_flash.get(),
                   invalid_flash_duration);
  _hold.sync_segments(hold_required_seconds);
}

void Level15MissingPenaltySpotRule::_on_spot_body_exited(Node* body, Area3D* area) {
  // Not gated on playing: leaving always ends a hold.
  if (area != _real_spot_area.get() || level_15_state != SEARCHING_SPOT || !_is_player(body)) return;
  _hold.release();
  // If the player reached a decoy before this exit arrived, the id already names that decoy and
  // has to stay.
  if (_current_spot_id == REAL_SPOT_ID) _current_spot_id.clear();
  _hold.sync_segments(hold_required_seconds);
}

void Level15MissingPenaltySpotRule::_physics_process(double delta) {
  // Confirmation moves the state away from SEARCHING_SPOT, so later ticks stop here and the hold
  // cannot be confirmed twice.
  if (!_is_live() || level_15_state != SEARCHING_SPOT || !_hold.holding) return;
  const bool reached = _hold.advance(delta, hold_required_seconds);
  _hold.sync_segments(hold_required_seconds);
  if (reached) _confirm_real_spot();
}

void Level15MissingPenaltySpotRule::_confirm_real_spot() {
  if (_hold.confirmed) return;
  _hold.confirmed = true;
  // Pins the reported time to the exact requirement, whatever the last tick added.
  _hold.seconds = hold_required_seconds;
  level_15_state = SPOT_CONFIRMED;
  // Both timers start before _apply_state(), which shows these visuals only while they have time
  // left.
  _show_visual_for(_confirmed_pulse.get(), confirmed_pulse_duration);
  _show_visual_for(_return_to_ball_guide.get(), return_to_ball_guide_duration);
  _apply_state();
  // Follows _apply_state(), which has just moved monitoring from the closed volume to the open
  // one; the rearm covers both.
  _schedule_rearm({_goal_closed_fail_area.get(), _goal_open_score_area.get()});
}

void Level15MissingPenaltySpotRule::_fail_real_spot_too_early() {
  _hold.release();
  _premature_real_spot_failed = true;
  // The final state is set before the failure is reported, so a spot or ball event arriving
  // meanwhile is turned away by the state tests.
  level_15_state = COMPLETED_OR_FAILED;
  _show_visual_for(_goal_invalid_flash.get(), goal_invalid_flash_duration);
  _apply_state();
  _fail_level(_goal_target.get());
}

void Level15MissingPenaltySpotRule::_sync_eliminated_marks() {
  _set_visible(_candidate_a_eliminated_mark.get(), has_seen_invalid_spot(CANDIDATE_A_ID));
  _set_visible(_candidate_c_eliminated_mark.get(), has_seen_invalid_spot(CANDIDATE_C_ID));
}

// --- Goal ---------------------------------------------------------------------------------------

void Level15MissingPenaltySpotRule::_on_object_goal_entered(int result_type, Node3D* body, Area3D* trigger,
                                                           int64_t /*event_physics_frame*/) {
  if (!_is_live() || !_is_ball(body)) return;
  // Volume, result and state must all agree. A late report from the closed volume after the spot
  // was confirmed matches neither branch and changes nothing.
  if (trigger == _goal_closed_fail_area.get() && result_type == ObjectBasedGoal::FAILURE &&
      level_15_state == SEARCHING_SPOT) {
    // _apply_state() reads this flag to keep the locked look on screen after the failure, so it is
    // set first.
    _closed_goal_failed = true;
    level_15_state = COMPLETED_OR_FAILED;
    _show_visual_for(_goal_invalid_flash.get(), goal_invalid_flash_duration);
    _apply_state();
    _fail_level(_goal_target.get());
  } else if (trigger == _goal_open_score_area.get() && result_type == ObjectBasedGoal::SUCCESS &&
             level_15_state == SPOT_CONFIRMED) {
    _open_goal_completed = true;
    level_15_state = COMPLETED_OR_FAILED;
    _apply_state();
    _complete_level(_goal_target.get());
  }
}

int64_t Level15MissingPenaltySpotRule::_physics_frame() const {
  // Without a tree the frame reads as 0. After a reset the grace limit is at least 0, so spot
  // entries are then dropped.
  return get_tree() ? get_tree()->get_physics_frames() : 0;
}

}  // namespace qv
