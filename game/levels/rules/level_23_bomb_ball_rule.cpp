/*
 * Runs the level in which the ball is a bomb: a teammate passes it in, a countdown starts, and the
 * attempt ends at the safe bin, the goal, the far-miss boundary or zero. _before_level_reset
 * queues a pass warning, which parks the ball and starts a timer; the timer launches the pass, and
 * a kick or the receiving zone then lights the fuse that the physics step counts down.
 * level_23_state decides which events count, and _flow_token stops delayed steps left over from an
 * earlier pass. Fields are changed first and then shown through _apply_state, which sets
 * monitoring and visibility from them.
 */
#include "game/levels/rules/level_23_bomb_ball_rule.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/node3d.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/area3d.h"
#include "engine/physics/physics_body3d.h"
#include "game/gameplay/ball_interfaces.h"
#include "game/goals/trigger_volumes.h"
#include "game/levels/rules/area_contract_checks.h"

namespace qv {

// Only node paths and tuning values are registered here. Run-time state such as time_remaining
// stays out and is read through the getters. The quoted name and the member pointer are separate,
// so renaming a field does not by itself rename its property.
QV_REGISTER_CLASS(Level23Rule) {
  using R = Level23Rule;
  c.property("danger_goal_explosion_area_path", &R::danger_goal_explosion_area_path)
      .property("safe_bomb_bin_goal_area_path", &R::safe_bomb_bin_goal_area_path)
      .property("far_miss_reset_area_path", &R::far_miss_reset_area_path)
      .property("bomb_receiving_zone_path", &R::bomb_receiving_zone_path)
      .property("goal_target_path", &R::goal_target_path)
      .property("safe_bomb_bin_path", &R::safe_bomb_bin_path)
      .property("bomb_teammate_setup_path", &R::bomb_teammate_setup_path)
      .property("passer_left_path", &R::passer_left_path)
      .property("passer_right_path", &R::passer_right_path)
      .property("passer_back_path", &R::passer_back_path)
      .property("pass_spawn_left_path", &R::pass_spawn_left_path)
      .property("pass_spawn_right_path", &R::pass_spawn_right_path)
      .property("pass_spawn_back_path", &R::pass_spawn_back_path)
      .property("pass_warning_flash_left_path", &R::pass_warning_flash_left_path)
      .property("pass_warning_flash_right_path", &R::pass_warning_flash_right_path)
      .property("pass_warning_flash_back_path", &R::pass_warning_flash_back_path)
      .property("pass_route_left_path", &R::pass_route_left_path)
      .property("pass_route_right_path", &R::pass_route_right_path)
      .property("pass_route_back_path", &R::pass_route_back_path)
      .property("bomb_ball_visual_path", &R::bomb_ball_visual_path)
      .property("fuse_warning_spark_path", &R::fuse_warning_spark_path)
      .property("bomb_timer_visual_path", &R::bomb_timer_visual_path)
      .property("countdown_pips_root_path", &R::countdown_pips_root_path)
      .property("bomb_timeout_explosion_flash_path", &R::bomb_timeout_explosion_flash_path)
      .property("goal_explosion_flash_path", &R::goal_explosion_flash_path)
      .property("safe_bin_reject_flash_path", &R::safe_bin_reject_flash_path)
      .property("safe_bin_complete_pulse_path", &R::safe_bin_complete_pulse_path)
      .property("pass_sequence", &R::pass_sequence)
      .property("pass_warning_seconds", &R::pass_warning_seconds)
      .property("countdown_seconds", &R::countdown_seconds)
      .property("teammate_pass_impulse", &R::teammate_pass_impulse)
      .property("teammate_pass_lift", &R::teammate_pass_lift)
      .property("visual_flash_duration", &R::visual_flash_duration)
      .property("complete_pulse_duration", &R::complete_pulse_duration)
      .property("fuse_warning_pulse_seconds", &R::fuse_warning_pulse_seconds)
      .property("critical_fuse_warning_pulse_seconds", &R::critical_fuse_warning_pulse_seconds);
}

// The switch has no default label, so a compiler that checks enum switches can point out a state
// that was added without a name. UNKNOWN is returned only for a value outside the enum.
std::string Level23Rule::get_level23_state() const {
  switch (level_23_state) {
    case WAITING_FOR_PASS: return "WAITING_FOR_PASS";
    case PASS_WARNING: return "PASS_WARNING";
    case PASS_IN_FLIGHT: return "PASS_IN_FLIGHT";
    case BOMB_IN_PLAY: return "BOMB_IN_PLAY";
    case COMPLETED_OR_FAILED: return "COMPLETED_OR_FAILED";
  }
  return "UNKNOWN";
}

// --- Start-up -------------------------------------------------------------------------------------

void Level23Rule::_cache_rule_nodes() {
  _danger_area = get_node_as<Area3D>(danger_goal_explosion_area_path);
  _safe_bin_area = get_node_as<Area3D>(safe_bomb_bin_goal_area_path);
  _far_miss_area = get_node_as<Area3D>(far_miss_reset_area_path);
  _receiving_zone = get_node_as<Area3D>(bomb_receiving_zone_path);
  _goal_target = get_node_as<Node3D>(goal_target_path);
  _safe_bin = get_node_as<Node3D>(safe_bomb_bin_path);
  _teammate_setup = get_node_as<Node3D>(bomb_teammate_setup_path);
  // All four arrays run left, right, back. The position becomes the passer index used by
  // pass_sequence and active_passer_index, so reordering one array alone would pair a teammate
  // with another passer's spawn, flash or route.
  const NodePath* teammates[] = {&passer_left_path, &passer_right_path, &passer_back_path};
  const NodePath* spawns[] = {&pass_spawn_left_path, &pass_spawn_right_path, &pass_spawn_back_path};
  const NodePath* flashes[] = {&pass_warning_flash_left_path, &pass_warning_flash_right_path, &pass_warning_flash_back_path};
  const NodePath* routes[] = {&pass_route_left_path, &pass_route_right_path, &pass_route_back_path};
  for (int i = 0; i < PASSER_COUNT; ++i)
    _passers[size_t(i)] = {get_node_as<Node3D>(*teammates[i]), get_node_as<Node3D>(*spawns[i]),
                           get_node_as<Node3D>(*flashes[i]), get_node_as<Node3D>(*routes[i])};
  _bomb_visual = get_node_as<Node3D>(bomb_ball_visual_path);
  _spark = get_node_as<Node3D>(fuse_warning_spark_path);
  _timer_visual = get_node_as<Node3D>(bomb_timer_visual_path);
  _pips_root = get_node_as<Node3D>(countdown_pips_root_path);
  // Emptied first so that a second caching pass does not list the pips twice. Children that are
  // not Node3D are skipped, and the child order decides which pips stay lit longest.
  _pips.clear();
  if (Node3D* root = _pips_root.get())
    for (Node* child : root->get_children())
      if (auto* pip = dynamic_cast<Node3D*>(child)) _pips.emplace_back(pip);
  _timeout_flash = get_node_as<Node3D>(bomb_timeout_explosion_flash_path);
  _goal_flash = get_node_as<Node3D>(goal_explosion_flash_path);
  _reject_flash = get_node_as<Node3D>(safe_bin_reject_flash_path);
  _complete_pulse = get_node_as<Node3D>(safe_bin_complete_pulse_path);
}

void Level23Rule::_connect_rule_nodes() {
  if (auto* source = dynamic_cast<KickedSource*>(_ball()))
    _connect_once(source->kicked, &Level23Rule::_on_ball_kicked);
  // Both result volumes report to the same handler, which tells them apart by the trigger pointer.
  // An area that is null or is not an ObjectBasedGoal fails the cast and is passed over.
  for (Area3D* area : {_danger_area.get(), _safe_bin_area.get()})
    if (auto* goal = dynamic_cast<ObjectBasedGoal*>(area))
      goal->object_goal_entered.connect(this, &Level23Rule::_on_object_goal_entered);
  if (Area3D* zone = _receiving_zone.get()) zone->body_entered.connect(this, &Level23Rule::_on_receiving_zone_entered);
  if (Area3D* far = _far_miss_area.get()) far->body_entered.connect(this, &Level23Rule::_on_far_miss_entered);
}

void Level23Rule::_validate_authored_contract() {
  // Mistakes are logged without stopping at the first, so one run can list several. The checks
  // read the references filled by _cache_rule_nodes and therefore have to come after it.
  _validate_common_nodes();
  if (_ball() && !dynamic_cast<KickedSource*>(_ball()))
    log_error("%s requires Ball.kicked signal so player contact can start the bomb timer.", get_rule_name());
  _require(_danger_area.get(), "DangerGoalExplosionArea");
  _require(_safe_bin_area.get(), "SafeBombBinGoalArea");
  _require(_far_miss_area.get(), "FarMissResetArea");
  _require(_receiving_zone.get(), "BombReceivingZone");
  _require(_goal_target.get(), "GoalTarget");
  _require(_safe_bin.get(), "SafeBombBin");
  _require(_bomb_visual.get(), "BombBallVisual");
  _require(_spark.get(), "FuseWarningSpark");
  _require(_timeout_flash.get(), "BombTimeoutExplosionFlash");
  _require(_teammate_setup.get(), "BombTeammateSetup");
  _require(_timer_visual.get(), "BombTimerVisual");
  _require(_pips_root.get(), "BombCountdownPips root");
  for (int i = 0; i < PASSER_COUNT; ++i) {
    const Passer& passer = _passers[size_t(i)];
    if (!passer.teammate) log_error("%s missing authored passer at index %d.", get_rule_name(), i);
    if (!passer.spawn) log_error("%s missing authored pass spawn at index %d.", get_rule_name(), i);
    if (!passer.warning_flash) log_error("%s missing authored warning flash at index %d.", get_rule_name(), i);
    if (!passer.route_guide) log_error("%s missing authored route guide at index %d.", get_rule_name(), i);
  }
  // One pip stands for one whole second: 10.0 expects ten pips, and 10.5 also expects ten because
  // of the floor. A negative countdown is raised to zero before the conversion.
  if (int(_pips.size()) != int(std::floor(std::max(countdown_seconds, 0.0))))
    log_error("%s expects countdown pips to match countdown_seconds.", get_rule_name());
  // An entry must be 0, 1 or 2, since it ends up as an index into _passers.
  for (int entry : pass_sequence)
    if (entry < 0 || entry >= PASSER_COUNT)
      log_error("%s pass_sequence contains invalid passer index: %d.", get_rule_name(), entry);
  _require_positive(pass_warning_seconds, "pass_warning_seconds");
  _require_positive(countdown_seconds, "countdown_seconds");
  _require_positive(teammate_pass_impulse, "teammate_pass_impulse");
  // Written as negated comparisons so that NaN is reported along with zero and negative values.
  if (!(fuse_warning_pulse_seconds > 0.0) || !(critical_fuse_warning_pulse_seconds > 0.0))
    log_error("%s requires positive fuse pulse timings.", get_rule_name());

  // The expected result types are the same pairs that _on_object_goal_entered tests: FAILURE for
  // the danger area, SUCCESS for the bin. An entry reported with another type is ignored there.
  const ObjectAreaChecks result_checks{std::nullopt, true, true};
  if (Area3D* area = _danger_area.get())
    validate_object_area(*area, ObjectBasedGoal::FAILURE, "DangerGoalExplosionArea", result_checks);
  if (Area3D* area = _safe_bin_area.get())
    validate_object_area(*area, ObjectBasedGoal::SUCCESS, "SafeBombBinGoalArea", result_checks);
  const PlainAreaChecks plain{4, true};
  if (Area3D* area = _far_miss_area.get()) validate_plain_area(*area, "FarMissResetArea", plain);
  if (Area3D* area = _receiving_zone.get()) validate_plain_area(*area, "BombReceivingZone", plain);
}

// --- Reset and state ------------------------------------------------------------------------------

void Level23Rule::_reset_local_state() {
  // Raising the token first cancels a warning timer or an impulse still pending from the previous
  // attempt. pass_sequence_cursor and next_pass_id are not touched here, so the next attempt takes
  // the next passer and a new id.
  ++_flow_token;
  level_23_state = WAITING_FOR_PASS;
  active_passer_index = -1;
  current_pass_id = -1;
  bomb_timer_active = false;
  time_remaining = countdown_seconds;
  timer_started_from.clear();
  goal_explosion_failed = timer_expired_failed = safe_bin_completed = false;
  receiving_zone_entry_count = player_kick_started_timer_count = safe_bin_reject_count = 0;
  far_miss_fail_count = timer_expired_count = 0;
  // The blink starts again with the spark lit and a full half period ahead of it.
  _blink_timer = 0.0;
  _blink_shown = true;
  _clear_timed_visuals();
  _set_visible(_bomb_visual.get(), true);
  _set_visible(_spark.get(), true);
  for (const Passer& passer : _passers) {
    _set_visible(passer.warning_flash.get(), false);
    _set_visible(passer.route_guide.get(), false);
  }
}

void Level23Rule::_before_level_reset() {
  // The pass begins at the end of the frame, after the frame's re-arming of the two result
  // volumes, which is queued once this reaction returns: a call queued from a deferred call runs
  // later in the same flush.
  call_deferred([this] { call_deferred([this] { _begin_pass_warning(); }); });
}

// Reaches the final state without setting an outcome flag or raising the token. Pending pass steps
// still do nothing afterwards, because each of them also tests the state.
void Level23Rule::_enter_final_state() {
  level_23_state = COMPLETED_OR_FAILED;
  _stop_fuse();
}

// These two volumes decide attempts through goal events, and theirs is the re-arming that
// _before_level_reset waits for.
std::vector<Area3D*> Level23Rule::_get_reset_rearmed_volumes() const {
  return {_danger_area.get(), _safe_bin_area.get()};
}

// _apply_state walks this list, so a flash left out of it would not be switched on there even with
// time left.
std::vector<Node3D*> Level23Rule::_get_all_timed_visuals() const {
  return {_timeout_flash.get(), _goal_flash.get(), _reject_flash.get(), _complete_pulse.get()};
}

// Derives monitoring and visibility from the current fields, so callers must set the state, the
// flags and the visual times before calling it. Calling it again does not move the attempt
// forward.
void Level23Rule::_apply_state() {
  const bool live = _is_live();
  _set_area_monitoring(_danger_area.get(), live);
  _set_area_monitoring(_safe_bin_area.get(), live);
  _set_area_monitoring(_far_miss_area.get(), live);
  // The receiving zone listens only during the flight, so a ball that rolls back into it later
  // cannot start the countdown again.
  _set_area_monitoring(_receiving_zone.get(), live && level_23_state == PASS_IN_FLIGHT);
  _set_visible(_bomb_visual.get(), true);
  // After an outcome the spark is left as it was, and the blink flag no longer drives it.
  if (!_has_outcome()) _set_visible(_spark.get(), _blink_shown);
  for (int i = 0; i < PASSER_COUNT; ++i) {
    const Passer& passer = _passers[size_t(i)];
    const bool active = i == active_passer_index;
    _set_visible(passer.warning_flash.get(), active && level_23_state == PASS_WARNING);
    _set_visible(passer.route_guide.get(),
                 active && (level_23_state == PASS_WARNING || level_23_state == PASS_IN_FLIGHT));
  }
  // A timeout keeps the timer on display, with its pips dark because the fuse has been stopped.
  // After a goal explosion or a completed bin the timer is hidden.
  _set_visible(_timer_visual.get(), level_23_state == BOMB_IN_PLAY || timer_expired_failed);
  // This loop only switches visuals on; it does not hide one whose time has run out.
  for (Node3D* visual : _get_all_timed_visuals())
    if (_get_visual_time(visual) > 0.0) _set_visible(visual, true);
  _sync_pips();
}

void Level23Rule::_sync_pips() {
  // Rounding up keeps a pip lit for the second in progress: 9.2 seconds left lights 10 pips, 0.4
  // lights 1 and 0.0 lights none. With the fuse unlit the count is zero whatever time_remaining
  // holds.
  const int lit = bomb_timer_active ? int(std::ceil(time_remaining)) : 0;
  for (size_t i = 0; i < _pips.size(); ++i) _set_visible(_pips[i].get(), int(i) < lit);
}

// --- The teammate pass ----------------------------------------------------------------------------

int Level23Rule::_choose_passer() {
  // Checked before the modulo below, which would otherwise divide by zero. The -1 makes
  // _active_passer return null.
  if (pass_sequence.empty()) {
    log_error("%s pass_sequence must not be empty.", get_rule_name());
    return -1;
  }
  // The cursor keeps growing and is wrapped only here. With the sequence 0, 2, 1 the passes come
  // from left, back and right, and cursor 3 wraps to the first entry, the left passer again.
  const int entry = pass_sequence[size_t(pass_sequence_cursor % int(pass_sequence.size()))];
  ++pass_sequence_cursor;
  return entry;
}

// Null means there is no usable passer, either because none has been chosen since the reset or
// because the chosen index lies outside 0 to 2. Callers must test for it.
const Level23Rule::Passer* Level23Rule::_active_passer() const {
  if (active_passer_index < 0 || active_passer_index >= PASSER_COUNT) return nullptr;
  return &_passers[size_t(active_passer_index)];
}

void Level23Rule::_begin_pass_warning() {
  // Makes a repeated call harmless: if two resets queue two calls, the second finds PASS_WARNING
  // and returns without using up another passer.
  if (!_is_level_playing() || level_23_state != WAITING_FOR_PASS) return;
  // This token travels with the warning through the timer and the launch to the impulse. The state
  // alone would not be enough: after a quick reset the new warning is in PASS_WARNING too, but the
  // old timer still holds the smaller token.
  const int64_t flow = ++_flow_token;
  active_passer_index = _choose_passer();
  current_pass_id = next_pass_id++;
  level_23_state = PASS_WARNING;
  time_remaining = countdown_seconds;
  // Parking has to follow the choice of passer, because the spawn is looked up through
  // active_passer_index.
  _park_ball_at_passer();
  _apply_state();
  SceneTree* tree = get_tree();
  if (!tree) return;
  // The warning runs on the frame clock and keeps counting while the game is paused.
  tree->create_timer(this, pass_warning_seconds, [this, flow] {
    if (_flow_token != flow || !_is_level_playing() || level_23_state != PASS_WARNING) return;
    _launch_pass(flow);
  });
}

void Level23Rule::_park_ball_at_passer() {
  RigidBody3D* ball = _ball();
  if (!ball) {
    log_error("%s cannot park missing authored Ball.", get_rule_name());
    return;
  }
  const Passer* passer = _active_passer();
  if (!passer) {
    log_error("%s cannot park ball because active passer is invalid.", get_rule_name());
    return;
  }
  Node3D* spawn = passer->spawn.get();
  if (!spawn) {
    log_error("%s cannot park ball at missing authored pass spawn.", get_rule_name());
    return;
  }
  // The ball is frozen before it is moved, and both velocities are cleared, so it waits at the
  // spawn without carrying motion from the last attempt into the pass.
  ball->set_freeze_enabled(true);
  ball->set_global_transform(spawn->get_global_transform());
  ball->set_linear_velocity(Vector3(0.0f));
  ball->set_angular_velocity(Vector3(0.0f));
  ball->set_sleeping(true);
}

// Places the ball at the spawn once more and hands it back to physics, then leaves the push to
// _give_pass_impulse on the next physics frame.
void Level23Rule::_launch_pass(int64_t flow) {
  const Passer* passer = _active_passer();
  if (!passer) {
    log_error("%s has no active authored teammate pass spawn.", get_rule_name());
    return;
  }
  RigidBody3D* ball = _ball();
  if (!ball || !_receiving_zone) {
    log_error("%s cannot launch a teammate pass without authored ball and receiving zone.", get_rule_name());
    return;
  }
  Node3D* spawn = passer->spawn.get();
  if (!spawn) {
    log_error("%s active teammate pass spawn is missing.", get_rule_name());
    return;
  }
  // Set before the ball is released, because _apply_state opens the receiving zone only in
  // PASS_IN_FLIGHT. With the zone still closed, the arriving ball would not light the fuse.
  level_23_state = PASS_IN_FLIGHT;
  _apply_state();
  ball->set_global_transform(spawn->get_global_transform());
  ball->set_linear_velocity(Vector3(0.0f));
  ball->set_angular_velocity(Vector3(0.0f));
  ball->set_sleeping(false);
  ball->set_freeze_enabled(false);
  if (SceneTree* tree = get_tree())
    tree->on_next_physics_frame(this, [this, flow] {
      // A reset or an outcome can come between the release and this frame, so the token and the
      // state are tested again before the ball is pushed.
      if (_flow_token != flow || !_is_level_playing() || level_23_state != PASS_IN_FLIGHT) return;
      _give_pass_impulse();
    });
}

void Level23Rule::_give_pass_impulse() {
  RigidBody3D* ball = _ball();
  Area3D* zone = _receiving_zone.get();
  const Passer* passer = _active_passer();
  Node3D* spawn = passer ? passer->spawn.get() : nullptr;
  if (!ball || !zone || !spawn) return;
  // The aim is flattened and normalized, so neither distance nor height difference changes the
  // strength of the pass. An offset of (3, 1, 4) becomes (0.6, 0, 0.8), and the default values
  // then give an impulse of (4.68, 0.65, 6.24).
  Vector3 direction = zone->get_global_position() - spawn->get_global_position();
  direction.y = 0.0f;
  // Guards the normalization against a near-zero vector. The limit applies to the squared length,
  // so it means a horizontal distance below about 0.03.
  if (glm::dot(direction, direction) < 0.001f) {
    log_error("%s teammate pass spawn overlaps BombReceivingZone.", get_rule_name());
    return;
  }
  direction = glm::normalize(direction);
  // A teammate's pass, not a kick: the ball announces nothing.
  ball->apply_central_impulse(direction * teammate_pass_impulse + Vector3(0.0f, teammate_pass_lift, 0.0f));
}

// --- The fuse -------------------------------------------------------------------------------------

void Level23Rule::_light_fuse(const char* source) {
  // The fuse starts from the full countdown however long the flight took. _apply_state comes last
  // because it reads the new fields to show the timer, close the receiving zone and light the
  // pips.
  level_23_state = BOMB_IN_PLAY;
  bomb_timer_active = true;
  time_remaining = countdown_seconds;
  timer_started_from = source;
  _blink_timer = 0.0;
  _blink_shown = true;
  _apply_state();
}

void Level23Rule::_physics_process(double delta) {
  if (!_is_live()) return;
  _update_spark_blink(delta);
  if (bomb_timer_active && level_23_state == BOMB_IN_PLAY) {
    // Clamped at zero so that neither the pips nor the getter sees a negative time. The pips are
    // updated before the verdict, which is passed in the same step that reaches zero.
    time_remaining = std::max(time_remaining - delta, 0.0);
    _sync_pips();
    if (time_remaining <= 0.0) _fail_by_time_out();
  }
}

// Moves the half period from the slow pulse towards the critical one as the fuse burns. With the
// defaults it is 0.42 at 10 seconds left, 0.13 + 0.29 * 0.5 = 0.275 at 5 seconds, and close to
// 0.13 at the end. Before the fuse is lit the slow pulse applies.
void Level23Rule::_update_spark_blink(double delta) {
  double half_period = fuse_warning_pulse_seconds;
  if (bomb_timer_active && countdown_seconds > 0.0) {
    const double ratio = std::clamp(time_remaining / countdown_seconds, 0.0, 1.0);
    half_period = critical_fuse_warning_pulse_seconds +
                  (fuse_warning_pulse_seconds - critical_fuse_warning_pulse_seconds) * ratio;
  }
  if (!(half_period > 0.0)) {
    log_error("%s fuse warning pulse seconds must be positive.", get_rule_name());
    return;
  }
  _blink_timer += delta;
  if (_blink_timer < half_period) return;
  // The overshoot is dropped, so a flip takes a whole number of steps. With steps of 0.1 and a
  // half period of 0.42 the spark flips on the fifth step, at 0.5.
  _blink_timer = 0.0;
  _blink_shown = !_blink_shown;
  _set_visible(_spark.get(), _blink_shown);
}

// --- Events and verdicts --------------------------------------------------------------------------

void Level23Rule::_on_ball_kicked(Node3D* ball, Vector3, Vector3, Vector3) {
  if (!_is_live() || !_is_ball(ball)) return;
  if (level_23_state != PASS_IN_FLIGHT) return;  // a kick means nothing in any other state
  // A kick and a zone entry both need PASS_IN_FLIGHT and both leave it through _light_fuse.
  // Whichever comes first starts the countdown and the other is ignored, so at most one of the two
  // counters rises per pass.
  ++player_kick_started_timer_count;
  _light_fuse("PlayerKick");
}

void Level23Rule::_on_receiving_zone_entered(Node* body) {
  if (!_is_live() || !_is_ball(body) || level_23_state != PASS_IN_FLIGHT) return;
  ++receiving_zone_entry_count;
  _light_fuse("BombReceivingZone");
}

void Level23Rule::_on_far_miss_entered(Node* body) {
  if (!_is_live() || !_is_ball(body)) return;
  // A far miss shares the timeout's failure path, so it also sets timer_expired_failed and raises
  // timer_expired_count. This counter tells the two causes apart.
  ++far_miss_fail_count;
  _fail_by_time_out();
}

void Level23Rule::_on_object_goal_entered(int result_type, Node3D* body, Area3D* trigger, int64_t) {
  if (!_is_live() || !_is_ball(body) || !trigger) return;
  // The danger area has no check on level_23_state, so while the rule is live the goal fails the
  // attempt before the fuse is lit as well as after.
  if (trigger == _danger_area.get() && result_type == ObjectBasedGoal::FAILURE) {
    _fail_by_goal_explosion();
  } else if (trigger == _safe_bin_area.get() && result_type == ObjectBasedGoal::SUCCESS) {
    // The bin accepts only a burning fuse with time left. An entry during the warning or the
    // flight is refused, and the attempt goes on.
    if (level_23_state == BOMB_IN_PLAY && bomb_timer_active && time_remaining > 0.0)
      _complete_by_safe_bin();
    else
      _refuse_safe_bin_entry();
  }
}

void Level23Rule::_fail_by_goal_explosion() {
  // Flag, state and fuse are settled before _apply_state reads them, and _fail_level comes last,
  // when the rule is already final. The raised token drops any pass step still waiting.
  goal_explosion_failed = true;
  level_23_state = COMPLETED_OR_FAILED;
  _stop_fuse();
  ++_flow_token;
  _show_visual_for(_goal_flash.get(), visual_flash_duration);
  _apply_state();
  _fail_level(_goal_target.get());
}

void Level23Rule::_fail_by_time_out() {
  // The countdown and the far-miss boundary both lead here. The first to arrive decides, and a
  // later call adds no second count or verdict.
  if (level_23_state == COMPLETED_OR_FAILED) return;
  timer_expired_failed = true;
  ++timer_expired_count;
  level_23_state = COMPLETED_OR_FAILED;
  _stop_fuse();
  ++_flow_token;
  _show_visual_for(_timeout_flash.get(), visual_flash_duration);
  _apply_state();
  _fail_level(_goal_target.get());
}

void Level23Rule::_complete_by_safe_bin() {
  // time_remaining keeps the value it had reached, so the time left can still be read after
  // completion.
  safe_bin_completed = true;
  level_23_state = COMPLETED_OR_FAILED;
  _stop_fuse();
  ++_flow_token;
  _show_visual_for(_complete_pulse.get(), complete_pulse_duration);
  _apply_state();
  _complete_level(_safe_bin.get());
}

void Level23Rule::_refuse_safe_bin_entry() {
  // State, fuse and token stay untouched, so a refused entry does not disturb the pass. Only the
  // bin's own volume is put up for re-arming, which leaves the danger area as it is.
  ++safe_bin_reject_count;
  _show_visual_for(_reject_flash.get(), visual_flash_duration);
  _apply_state();
  _schedule_rearm({_safe_bin_area.get()});
}

}  // namespace qv
