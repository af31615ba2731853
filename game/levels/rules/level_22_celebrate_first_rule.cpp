/*
 * Drives the level as a small state machine fed by physics steps and by signals from the ball, the
 * pose volumes and the goal volumes. Standing on a pose long enough starts a bait, a kick from the
 * kick zone during that bait arms a token, and a goal entry is then judged against the keeper's
 * side, the required side and the token. Handlers change the state fields first and then call
 * _apply_state, which derives monitoring and visibility from them. The call that completes or
 * fails the level comes after that refresh.
 */
#include "game/levels/rules/level_22_celebrate_first_rule.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/node3d.h"
#include "engine/physics/area3d.h"
#include "engine/physics/physics_body3d.h"
#include "game/gameplay/ball_interfaces.h"
#include "game/goals/trigger_volumes.h"
#include "game/levels/rules/area_contract_checks.h"
#include "game/levels/rules/area_point_test.h"

namespace qv {

namespace {
// Margin handed to area_contains_global_point together with the ball's position at the kick. That
// test decides between arming the token and counting an invalid origin.
constexpr float kKickZoneMargin = 0.35f;
}  // namespace

// Registers the node paths and tuning values under their field names. Running state such as sides,
// timers and counters is left out and is read through the getters in the header.
QV_REGISTER_CLASS(Level22Rule) {
  using R = Level22Rule;
  c.property("penalty_kick_zone_path", &R::penalty_kick_zone_path)
      .property("celebrate_left_pose_area_path", &R::celebrate_left_pose_area_path)
      .property("celebrate_right_pose_area_path", &R::celebrate_right_pose_area_path)
      .property("left_corner_goal_area_path", &R::left_corner_goal_area_path)
      .property("right_corner_goal_area_path", &R::right_corner_goal_area_path)
      .property("center_keeper_save_area_path", &R::center_keeper_save_area_path)
      .property("goal_target_path", &R::goal_target_path)
      .property("keeper_neutral_visual_path", &R::keeper_neutral_visual_path)
      .property("keeper_dive_left_visual_path", &R::keeper_dive_left_visual_path)
      .property("keeper_dive_right_visual_path", &R::keeper_dive_right_visual_path)
      .property("left_corner_target_visual_path", &R::left_corner_target_visual_path)
      .property("right_corner_target_visual_path", &R::right_corner_target_visual_path)
      .property("bait_window_timer_ring_path", &R::bait_window_timer_ring_path)
      .property("left_hold_ring_path", &R::left_hold_ring_path)
      .property("right_hold_ring_path", &R::right_hold_ring_path)
      .property("celebration_bait_flash_path", &R::celebration_bait_flash_path)
      .property("penalty_kick_armed_flash_path", &R::penalty_kick_armed_flash_path)
      .property("invalid_kick_origin_flash_path", &R::invalid_kick_origin_flash_path)
      .property("direct_shot_save_flash_path", &R::direct_shot_save_flash_path)
      .property("same_side_save_flash_path", &R::same_side_save_flash_path)
      .property("opposite_corner_complete_pulse_path", &R::opposite_corner_complete_pulse_path)
      .property("return_to_penalty_spot_guide_path", &R::return_to_penalty_spot_guide_path)
      .property("opposite_corner_guide_path", &R::opposite_corner_guide_path)
      .property("mind_game_decision_pips_path", &R::mind_game_decision_pips_path)
      .property("celebration_hold_seconds", &R::celebration_hold_seconds)
      .property("bait_window_seconds", &R::bait_window_seconds)
      .property("expired_feedback_seconds", &R::expired_feedback_seconds)
      .property("visual_flash_duration", &R::visual_flash_duration)
      .property("complete_pulse_duration", &R::complete_pulse_duration)
      .property("return_guide_duration", &R::return_guide_duration)
      .property("ball_stop_speed_threshold", &R::ball_stop_speed_threshold)
      .property("ball_stop_frames_to_clear", &R::ball_stop_frames_to_clear);
}

// A state added to the enum without a case here is reported as "UNKNOWN".
std::string Level22Rule::get_level22_state() const {
  switch (level_22_state) {
    case WAITING_FOR_CELEBRATION:
      return "WAITING_FOR_CELEBRATION";
    case BAIT_LEFT:
      return "BAIT_LEFT";
    case BAIT_RIGHT:
      return "BAIT_RIGHT";
    case EXPIRED_FEEDBACK:
      return "EXPIRED_FEEDBACK";
    case COMPLETED_OR_FAILED:
      return "COMPLETED_OR_FAILED";
  }
  return "UNKNOWN";
}

// --- Start-up -------------------------------------------------------------------------------------

void Level22Rule::_cache_rule_nodes() {
  // The default paths all begin with "..", so they are resolved from the parent of the rule node.
  // The results are kept as references that can be empty, which is why later code tests get()
  // before using a node.
  _kick_zone = get_node_as<Area3D>(penalty_kick_zone_path);
  _left_pose_area = get_node_as<Area3D>(celebrate_left_pose_area_path);
  _right_pose_area = get_node_as<Area3D>(celebrate_right_pose_area_path);
  _left_corner_area = get_node_as<Area3D>(left_corner_goal_area_path);
  _right_corner_area = get_node_as<Area3D>(right_corner_goal_area_path);
  _center_area = get_node_as<Area3D>(center_keeper_save_area_path);
  _goal_target = get_node_as<Node3D>(goal_target_path);
  _keeper_neutral = get_node_as<Node3D>(keeper_neutral_visual_path);
  _keeper_dive_left = get_node_as<Node3D>(keeper_dive_left_visual_path);
  _keeper_dive_right = get_node_as<Node3D>(keeper_dive_right_visual_path);
  _left_corner_visual = get_node_as<Node3D>(left_corner_target_visual_path);
  _right_corner_visual = get_node_as<Node3D>(right_corner_target_visual_path);
  _bait_ring = get_node_as<Node3D>(bait_window_timer_ring_path);
  _left_hold_ring = get_node_as<Node3D>(left_hold_ring_path);
  _right_hold_ring = get_node_as<Node3D>(right_hold_ring_path);
  _bait_flash = get_node_as<Node3D>(celebration_bait_flash_path);
  _armed_flash = get_node_as<Node3D>(penalty_kick_armed_flash_path);
  _invalid_flash = get_node_as<Node3D>(invalid_kick_origin_flash_path);
  _direct_save_flash = get_node_as<Node3D>(direct_shot_save_flash_path);
  _same_side_flash = get_node_as<Node3D>(same_side_save_flash_path);
  _complete_pulse = get_node_as<Node3D>(opposite_corner_complete_pulse_path);
  _return_guide = get_node_as<Node3D>(return_to_penalty_spot_guide_path);
  _opposite_guide = get_node_as<Node3D>(opposite_corner_guide_path);
  // Emptied first so that caching again does not append the same pips twice. Children that are not
  // Node3D are skipped, and the order of the rest fixes which pip stands for which step.
  _pips.clear();
  if (Node* pips = get_node_or_null(mind_game_decision_pips_path))
    for (Node* child : pips->get_children())
      if (auto* pip = dynamic_cast<Node3D*>(child)) _pips.emplace_back(pip);
}

void Level22Rule::_connect_rule_nodes() {
  // The kicked signal is the one place where the token gets armed. Without it a ball can still be
  // saved by the keeper, but no shot can complete the level.
  if (auto* source = dynamic_cast<KickedSource*>(_ball()))
    _connect_once(source->kicked, &Level22Rule::_on_ball_kicked);
  // Second way to drop a token: the physics engine may put the ball to sleep before the frame
  // count in _count_token_rest is reached.
  if (RigidBody3D* ball = _ball())
    _connect_once(ball->sleeping_state_changed, &Level22Rule::_on_ball_sleeping_state_changed);
  if (Area3D* left = _left_pose_area.get()) {
    left->body_entered.connect(this, &Level22Rule::_on_left_pose_entered);
    left->body_exited.connect(this, &Level22Rule::_on_left_pose_exited);
  }
  if (Area3D* right = _right_pose_area.get()) {
    right->body_entered.connect(this, &Level22Rule::_on_right_pose_entered);
    right->body_exited.connect(this, &Level22Rule::_on_right_pose_exited);
  }
  // All three goal volumes share one handler, which tells them apart by the trigger it receives.
  // An area that is null or not an ObjectBasedGoal is passed over, so entries into it have no
  // effect on this rule.
  for (Area3D* area : {_left_corner_area.get(), _right_corner_area.get(), _center_area.get()}) {
    auto* goal = dynamic_cast<ObjectBasedGoal*>(area);
    if (goal) _connect_once(goal->object_goal_entered, &Level22Rule::_on_object_goal_entered);
  }
}

void Level22Rule::_validate_authored_contract() {
  _validate_common_nodes();
  // A missing ball is not reported by this check; it only concerns a ball that exists but lacks
  // the kicked signal.
  if (_ball() && !dynamic_cast<KickedSource*>(_ball()))
    log_error("%s requires Ball.kicked signal for durable kick-origin checks.", get_rule_name());
  if (_require(_kick_zone.get(), "Level22PenaltyKickZone"))
    validate_plain_area(*_kick_zone.get(), "Level22PenaltyKickZone", {4, true});
  const std::pair<Area3D*, const char*> poses[] = {{_left_pose_area.get(), "CelebrateLeftPoseArea"},
                                                   {_right_pose_area.get(), "CelebrateRightPoseArea"}};
  for (const auto& [area, label] : poses)
    if (_require(area, label)) validate_plain_area(*area, label, {2, true});
  const ObjectAreaChecks checks{std::nullopt, true, true};
  // The expected result types mirror the judging in _on_object_goal_entered: either corner can be
  // the winning one depending on the bait, so both must be SUCCESS, while the centre must be
  // FAILURE.
  const std::tuple<Area3D*, const char*, int> goals[] = {
      {_left_corner_area.get(), "LeftCornerGoalArea", ObjectBasedGoal::SUCCESS},
      {_right_corner_area.get(), "RightCornerGoalArea", ObjectBasedGoal::SUCCESS},
      {_center_area.get(), "CenterKeeperSaveArea", ObjectBasedGoal::FAILURE}};
  for (const auto& [area, label, result] : goals)
    if (_require(area, label)) validate_object_area(*area, result, label, checks);
  _require(_goal_target.get(), "GoalTarget");
  _require_positive(celebration_hold_seconds, "celebration_hold_seconds");
  _require_positive(bait_window_seconds, "bait_window_seconds");
  _require_positive(expired_feedback_seconds, "expired_feedback_seconds");
  _require_positive(ball_stop_frames_to_clear, "ball_stop_frames_to_clear");
  // Reports the mismatch but does not stop the level: _apply_state copes with fewer pips and hides
  // those past the third.
  if (_pips.size() != 3) log_error("%s expects exactly three MindGameDecisionPips children.", get_rule_name());
}

// --- Reset and state ------------------------------------------------------------------------------

void Level22Rule::_reset_local_state() {
  // Puts back only the rule's own data and hides the pips. Volume monitoring and the keeper
  // visuals follow at the next _apply_state.
  level_22_state = WAITING_FOR_CELEBRATION;
  _declared_side.clear();
  _keeper_side.clear();
  _required_side.clear();
  _bait_window_remaining = 0.0;
  _expired_feedback_remaining = 0.0;
  // A fresh token is assigned instead of calling clear(), so every field of it returns to its
  // default value.
  _token = ValidKickToken{};
  _left_hold = 0.0;
  _right_hold = 0.0;
  _inside_left = false;
  _inside_right = false;
  // Cleared nowhere else, so overlapping pose volumes are logged at most once between two resets.
  _overlap_reported = false;
  _invalid_kick_origin_count = 0;
  _direct_shot_save_count = 0;
  _same_side_save_count = 0;
  _expired_bait_count = 0;
  _ignored_player_goal_contacts = 0;
  _ignored_ball_pose_contacts = 0;
  _opposite_corner_completed = false;
  _clear_timed_visuals();
  for (const WeakRef<Node3D>& pip : _pips) _set_visible(pip.get(), false);
}

void Level22Rule::_apply_state() {
  // Everything below is derived from the current fields, so calling this again without a change
  // gives the same result. That matters because switching a pose volume can bring a pose event,
  // whose handler calls this method too.
  const bool live = _is_live();
  const bool waiting = live && level_22_state == WAITING_FOR_CELEBRATION;
  const bool bait_left = live && level_22_state == BAIT_LEFT;
  const bool bait_right = live && level_22_state == BAIT_RIGHT;
  const bool final_state = level_22_state == COMPLETED_OR_FAILED;

  _set_area_monitoring(_kick_zone.get(), live);
  // Goals are watched in every live state and not just during a bait, because a shot without a
  // bait has to be caught as a direct save.
  for (Area3D* goal : {_left_corner_area.get(), _right_corner_area.get(), _center_area.get()})
    _set_area_monitoring(goal, live);
  // Poses count only while waiting. Switching them off during a bait keeps the player from
  // declaring the other side halfway through.
  _set_area_monitoring(_left_pose_area.get(), waiting);
  _set_area_monitoring(_right_pose_area.get(), waiting);

  // In the final state the keeper holds the pose that decided the level: neutral if no side was
  // declared, otherwise the dive. After a win on a left bait _keeper_side is still "left", so the
  // left dive stays visible.
  _set_visible(_keeper_neutral.get(), waiting || (final_state && _keeper_side.empty() && !_opposite_corner_completed));
  _set_visible(_keeper_dive_left.get(), bait_left || (final_state && _keeper_side == SIDE_LEFT));
  _set_visible(_keeper_dive_right.get(), bait_right || (final_state && _keeper_side == SIDE_RIGHT));
  _apply_corner(_left_corner_visual.get(), SIDE_LEFT);
  _apply_corner(_right_corner_visual.get(), SIDE_RIGHT);

  _set_visible(_bait_ring.get(), bait_left || bait_right);
  _set_visible(_left_hold_ring.get(), waiting && _inside_left);
  _set_visible(_right_hold_ring.get(), waiting && _inside_right);
  // Timed visuals are shown purely by their remaining time, so handlers start the timer before
  // they call this method.
  for (Node3D* visual : _get_all_timed_visuals()) _set_visible(visual, _get_visual_time(visual) > 0.0);

  // The pips show progress: bait running, kick armed, goal scored. A left bait with an armed token
  // lights the first two; if the token is dropped only the first stays lit, and a win lights all
  // three even though the token is cleared by then.
  const bool pip_shown[] = {bait_left || bait_right || _opposite_corner_completed,
                            _token.armed || _opposite_corner_completed, _opposite_corner_completed};
  // The i < 3 test comes first and keeps the index inside pip_shown when the scene holds more pips
  // than expected.
  for (size_t i = 0; i < _pips.size(); ++i) _set_visible(_pips[i].get(), i < 3 && pip_shown[i]);
}

void Level22Rule::_apply_corner(Node3D* corner_visual, const char* side) const {
  if (!corner_visual) return;
  // Sides are revealed only during a bait or at the end. With a left bait _required_side is
  // "right" and _keeper_side is "left", so the right corner shows the correct frame and the left
  // one the danger frame. While waiting, or while expiry feedback runs, both show neutral.
  const bool decided = _in_bait() || level_22_state == COMPLETED_OR_FAILED;
  const bool correct = decided && _required_side == side;
  const bool danger = decided && !correct && _keeper_side == side;
  const std::pair<const char*, bool> frames[] = {
      {"NeutralCornerFrame", !correct && !danger}, {"CorrectCornerFrame", correct}, {"DangerCornerFrame", danger}};
  for (const auto& [name, shown] : frames) _set_visible(corner_visual->get_node_as<Node3D>(NodePath(name)), shown);
}

std::vector<Area3D*> Level22Rule::_get_reset_rearmed_volumes() const {
  // Lists the goal volumes only; the pose volumes are switched by _apply_state as the waiting
  // state comes and goes.
  return {_left_corner_area.get(), _right_corner_area.get(), _center_area.get()};
}

std::vector<Node3D*> Level22Rule::_get_all_timed_visuals() const {
  // Each visual given to _show_visual_for must also be listed here, since _apply_state refreshes
  // the visibility of just these. An entry is null when its node is absent.
  return {_bait_flash.get(),      _armed_flash.get(),    _invalid_flash.get(), _direct_save_flash.get(),
          _same_side_flash.get(), _complete_pulse.get(), _return_guide.get(),  _opposite_guide.get()};
}

// --- Physics --------------------------------------------------------------------------------------

void Level22Rule::_physics_process(double delta) {
  if (!_is_live()) return;
  switch (level_22_state) {
    case WAITING_FOR_CELEBRATION:
      _advance_celebration_hold(delta);
      break;
    case BAIT_LEFT:
    case BAIT_RIGHT:
      // Clamped so the getter never reports a negative time. With 0.01 s left and a step of 0.016
      // s the result is 0, and the bait expires in this same step.
      _bait_window_remaining = std::max(0.0, _bait_window_remaining - delta);
      if (_bait_window_remaining <= 0.0) _expire_bait();
      break;
    case EXPIRED_FEEDBACK:
      _expired_feedback_remaining = std::max(0.0, _expired_feedback_remaining - delta);
      if (_expired_feedback_remaining <= 0.0) _return_to_waiting();
      break;
    case COMPLETED_OR_FAILED:
      return;
  }
  // Runs after the state step, so a bait that expired just now has already cleared its token.
  _count_token_rest();
}

void Level22Rule::_advance_celebration_hold(double delta) {
  // With both flags set there is no single side to declare. The holds are frozen, neither growing
  // nor reset, until the player leaves one volume.
  if (_inside_left && _inside_right) {
    if (!_overlap_reported) {
      _overlap_reported = true;
      log_error("%s detected both celebration pose areas active for the player; authored areas must not overlap.",
                get_rule_name());
    }
    return;
  }
  // Only an unbroken stay on one side counts, because the other side's hold is zeroed each step.
  // With 0.1 s steps and the default 0.65 s, six steps give about 0.6 and the seventh starts the
  // bait.
  if (_inside_left) {
    _left_hold += delta;
    _right_hold = 0.0;
    if (_left_hold >= celebration_hold_seconds) _start_bait(true);
  } else if (_inside_right) {
    _right_hold += delta;
    _left_hold = 0.0;
    if (_right_hold >= celebration_hold_seconds) _start_bait(false);
  } else {
    _left_hold = 0.0;
    _right_hold = 0.0;
  }
}

void Level22Rule::_start_bait(bool left) {
  // Changing sides or restarting the window in the middle of a bait is ruled out here.
  if (level_22_state != WAITING_FOR_CELEBRATION) return;
  level_22_state = left ? BAIT_LEFT : BAIT_RIGHT;
  // A left celebration gives declared "left", keeper "left" and required "right"; a right one is
  // the mirror image.
  _declared_side = left ? SIDE_LEFT : SIDE_RIGHT;
  _keeper_side = _declared_side;
  _required_side = left ? SIDE_RIGHT : SIDE_LEFT;
  _bait_window_remaining = bait_window_seconds;
  _left_hold = 0.0;
  _right_hold = 0.0;
  _token.clear();
  _show_visual_for(_bait_flash.get(), visual_flash_duration);
  _show_visual_for(_opposite_guide.get(), return_guide_duration);
  // Switches the pose volumes off; each reports the player inside it as leaving.
  _apply_state();
}

void Level22Rule::_expire_bait() {
  // Running out of time does not fail the level by itself. The three sides stay readable until
  // _return_to_waiting clears them, but the state is no longer a bait, so a ball entering a goal
  // now ends the level as a direct save.
  level_22_state = EXPIRED_FEEDBACK;
  _bait_window_remaining = 0.0;
  _expired_feedback_remaining = expired_feedback_seconds;
  ++_expired_bait_count;
  _token.clear();
  _show_invalid_origin();
  _apply_state();
}

void Level22Rule::_return_to_waiting() {
  // The state must be WAITING_FOR_CELEBRATION before _apply_state runs, or the pose volumes would
  // stay off and no new bait could begin.
  level_22_state = WAITING_FOR_CELEBRATION;
  _declared_side.clear();
  _keeper_side.clear();
  _required_side.clear();
  _bait_window_remaining = 0.0;
  _expired_feedback_remaining = 0.0;
  _token.clear();
  // Switches the pose volumes on again; a player standing on one is reported as entering.
  _apply_state();
}

void Level22Rule::_count_token_rest() {
  RigidBody3D* ball = _ball();
  if (!_token.armed || !ball) return;
  // An armed kick is meant for one continuous shot. Once count_rest reports that the ball has
  // rested long enough, the refresh brings the second pip in line with the token.
  const bool resting = ValidKickToken::is_ball_resting(*ball, float(ball_stop_speed_threshold));
  if (_token.count_rest(resting, ball_stop_frames_to_clear)) _apply_state();
}

// --- Pose volumes ---------------------------------------------------------------------------------

void Level22Rule::_on_pose_entered(Node* body, bool left) {
  if (!_is_live()) return;
  // The ball rolling over a pose is counted for the getter but never sets an inside flag, so it
  // cannot start a bait.
  if (_is_ball(body)) {
    ++_ignored_ball_pose_contacts;
    return;
  }
  if (!_is_player(body)) return;
  (left ? _inside_left : _inside_right) = true;
  // Refreshes at once so that the hold ring appears on entry; the hold time itself grows in
  // _physics_process.
  _apply_state();
}

void Level22Rule::_on_pose_exited(Node* body, bool left) {
  // In any state: switching a pose volume off reports the player inside it as leaving, and that
  // leave must land even though the rule is no longer waiting.
  if (!_is_player(body)) return;
  (left ? _inside_left : _inside_right) = false;
  (left ? _left_hold : _right_hold) = 0.0;
  // When a bait has just switched the volume off, the state is already BAIT_LEFT or BAIT_RIGHT.
  // This refresh therefore keeps the volumes off and does not fall back to waiting.
  _apply_state();
}

// --- The kick -------------------------------------------------------------------------------------

void Level22Rule::_on_ball_kicked(Node3D* ball, Vector3, Vector3, Vector3) {
  if (!_is_live() || !_is_ball(ball)) return;
  // A kick outside a bait clears the token and is not counted as an invalid origin. It carries no
  // penalty until the ball enters a goal.
  if (!_in_bait() || _bait_window_remaining <= 0.0) {
    _token.clear();
    _apply_state();
    return;
  }
  // The origin is judged from where the ball is when the kick is reported, not where the player
  // stands. Each kick during a bait overrides the last: a second touch outside the zone cancels a
  // token armed by a good first kick.
  if (area_contains_global_point(_kick_zone.get(), ball->get_global_position(), kKickZoneMargin, "Level22")) {
    _token.arm(KICK_ZONE_ORIGIN, 0);
    _show_visual_for(_armed_flash.get(), visual_flash_duration);
    _show_visual_for(_opposite_guide.get(), return_guide_duration);
  } else {
    ++_invalid_kick_origin_count;
    _token.clear();
    _show_invalid_origin();
  }
  _apply_state();
}

void Level22Rule::_on_ball_sleeping_state_changed() {
  RigidBody3D* ball = _ball();
  // The signal covers both falling asleep and waking, so a ball that wakes up is ignored here.
  // Sleep clears the token at once, without waiting for the rest count.
  if (!_is_live() || !ball || !ball->is_sleeping() || !_token.armed) return;
  _token.clear();
  _apply_state();
}

void Level22Rule::_show_invalid_origin() {
  // Only starts the timers; each caller follows with _apply_state.
  _show_visual_for(_invalid_flash.get(), visual_flash_duration);
  _show_visual_for(_return_guide.get(), return_guide_duration);
}

// --- Goal volumes ---------------------------------------------------------------------------------

void Level22Rule::_on_object_goal_entered(int result_type, Node3D* body, Area3D* trigger,
                                          int64_t /*event_physics_frame*/) {
  if (!_is_live()) return;
  // A player walking into a goal is counted and has no other effect, so it cannot trigger a save.
  if (_is_player(body)) {
    ++_ignored_player_goal_contacts;
    return;
  }
  if (!_is_ball(body)) return;
  // Matches the trigger by identity. An area that is none of the three yields null and is ignored.
  const char* side = trigger == _left_corner_area.get()    ? SIDE_LEFT
                     : trigger == _right_corner_area.get() ? SIDE_RIGHT
                     : trigger == _center_area.get()       ? SIDE_CENTER
                                                           : nullptr;
  if (!side) return;
  // Checked before the side, so even the corner that would win during a bait is saved while
  // waiting or during expiry feedback.
  if (!_in_bait()) {
    _save(true);
    return;
  }
  // SIDE_CENTER is compared as a pointer, which works because side was assigned from that same
  // constant just above; _keeper_side is a string and is compared by its text.
  if (side == SIDE_CENTER || _keeper_side == side) {
    _save(false);
    return;
  }
  // What remains is the corner opposite the keeper. A goal there that does not report SUCCESS is
  // ignored without ending the level.
  if (_required_side != side || result_type != ObjectBasedGoal::SUCCESS) return;
  // The right corner alone is not enough: the token must still be held from a kick in the zone. A
  // ball that came to rest on the way, or was last kicked elsewhere, is refused, and the player
  // may try again in the time left.
  if (!_token.is_valid_from(KICK_ZONE_ORIGIN)) {
    ++_invalid_kick_origin_count;
    _show_invalid_origin();
    _apply_state();
    return;  // the bait window runs on
  }
  // The flag and the final state are set before _apply_state, so the pips and the keeper already
  // show the win when _complete_level is called.
  _opposite_corner_completed = true;
  level_22_state = COMPLETED_OR_FAILED;
  _show_visual_for(_complete_pulse.get(), complete_pulse_duration);
  _token.clear();
  _apply_state();
  _complete_level(_goal_target.get());
}

void Level22Rule::_save(bool direct) {
  ++(direct ? _direct_shot_save_count : _same_side_save_count);
  // Final state first, so that the refresh freezes the keeper and corner frames. Sides are left as
  // they are, and _fail_level comes last, after the flash has been started.
  level_22_state = COMPLETED_OR_FAILED;
  _token.clear();
  _show_visual_for(direct ? _direct_save_flash.get() : _same_side_flash.get(), visual_flash_duration);
  _apply_state();
  _fail_level(_goal_target.get());
}

}  // namespace qv
