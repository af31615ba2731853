/*
 * Runs a level won by hitting three targets around a goal whose centre loses. A kick from the
 * penalty zone arms a token, and a target hit spends it, so three separate valid kicks are needed.
 * The token also ends when the ball rests, falls asleep, is kicked from elsewhere or enters the
 * far-miss area. Handlers update the counters, the token and the state, then call _apply_state()
 * to bring areas, target colours and pips into line. Target and pip order must match, since both
 * are addressed by the same index.
 */
#include "game/levels/rules/level_19_dont_shoot_too_accurately_rule.h"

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
// Used for the kick test in _on_ball_kicked() and not registered as a property, so it can be
// changed just in code.
constexpr float kKickZoneMargin = 0.35f;
}  // namespace

QV_REGISTER_CLASS(Level19Rule) {
  using R = Level19Rule;
  c.property("penalty_kick_zone_path", &R::penalty_kick_zone_path)
      .property("center_goal_fail_area_path", &R::center_goal_fail_area_path)
      .property("upper_corner_hit_area_path", &R::upper_corner_hit_area_path)
      .property("lower_corner_hit_area_path", &R::lower_corner_hit_area_path)
      .property("top_beacon_hit_area_path", &R::top_beacon_hit_area_path)
      .property("wrong_side_invalid_area_path", &R::wrong_side_invalid_area_path)
      .property("far_miss_reset_area_path", &R::far_miss_reset_area_path)
      .property("goal_target_path", &R::goal_target_path)
      .property("true_off_target_target_path", &R::true_off_target_target_path)
      .property("upper_corner_yellow_visual_path", &R::upper_corner_yellow_visual_path)
      .property("lower_corner_yellow_visual_path", &R::lower_corner_yellow_visual_path)
      .property("top_beacon_yellow_visual_path", &R::top_beacon_yellow_visual_path)
      .property("upper_corner_green_visual_path", &R::upper_corner_green_visual_path)
      .property("lower_corner_green_visual_path", &R::lower_corner_green_visual_path)
      .property("top_beacon_green_visual_path", &R::top_beacon_green_visual_path)
      .property("penalty_kick_armed_flash_path", &R::penalty_kick_armed_flash_path)
      .property("invalid_kick_origin_flash_path", &R::invalid_kick_origin_flash_path)
      .property("wrong_side_invalid_flash_path", &R::wrong_side_invalid_flash_path)
      .property("center_goal_fail_flash_path", &R::center_goal_fail_flash_path)
      .property("true_off_target_complete_pulse_path", &R::true_off_target_complete_pulse_path)
      .property("penalty_spot_return_guide_path", &R::penalty_spot_return_guide_path)
      .property("var_decision_pips_path", &R::var_decision_pips_path)
      .property("ball_stop_speed_threshold", &R::ball_stop_speed_threshold)
      .property("ball_stop_frames_to_clear", &R::ball_stop_frames_to_clear)
      .property("visual_flash_duration", &R::visual_flash_duration)
      .property("complete_pulse_duration", &R::complete_pulse_duration)
      .property("return_guide_duration", &R::return_guide_duration);
}

std::string Level19Rule::get_level19_state() const {
  switch (level_19_state) {
    case PLAYING: return "PLAYING";
    case COMPLETED_OR_FAILED: return "COMPLETED_OR_FAILED";
  }
  return "UNKNOWN";
}

// Counts the flags afresh on each call, so the result cannot drift away from what the targets
// show.
int Level19Rule::get_completed_var_hit_target_count() const {
  int completed = 0;
  for (const Target& target : _targets) completed += target.completed ? 1 : 0;
  return completed;
}

bool Level19Rule::is_var_hit_target_completed(int index) const {
  // The range test comes first and protects the array access: -1 and 3 return false without
  // touching _targets.
  return index >= 0 && index < TARGET_COUNT && _targets[size_t(index)].completed;
}

// --- Start-up -------------------------------------------------------------------------------------

void Level19Rule::_cache_rule_nodes() {
  _kick_zone = get_node_as<Area3D>(penalty_kick_zone_path);
  _center_area = get_node_as<Area3D>(center_goal_fail_area_path);
  // The three tables must list upper corner, lower corner and top beacon in the same order.
  // Swapping two entries in one of them would join a target's area to another target's colours.
  const NodePath* areas[] = {&upper_corner_hit_area_path, &lower_corner_hit_area_path, &top_beacon_hit_area_path};
  const NodePath* yellows[] = {&upper_corner_yellow_visual_path, &lower_corner_yellow_visual_path, &top_beacon_yellow_visual_path};
  const NodePath* greens[] = {&upper_corner_green_visual_path, &lower_corner_green_visual_path, &top_beacon_green_visual_path};
  // Each record is replaced as a whole, which also puts its completed flag back to false.
  for (size_t i = 0; i < _targets.size(); ++i)
    _targets[i] = {get_node_as<Area3D>(*areas[i]), get_node_as<Node3D>(*yellows[i]), get_node_as<Node3D>(*greens[i]), false};
  _wrong_side_area = get_node_as<Area3D>(wrong_side_invalid_area_path);
  _far_miss_area = get_node_as<Area3D>(far_miss_reset_area_path);
  _goal_target = get_node_as<Node3D>(goal_target_path);
  _true_target = get_node_as<Node3D>(true_off_target_target_path);
  _armed_flash = get_node_as<Node3D>(penalty_kick_armed_flash_path);
  _invalid_origin_flash = get_node_as<Node3D>(invalid_kick_origin_flash_path);
  _wrong_side_flash = get_node_as<Node3D>(wrong_side_invalid_flash_path);
  _center_fail_flash = get_node_as<Node3D>(center_goal_fail_flash_path);
  _complete_pulse = get_node_as<Node3D>(true_off_target_complete_pulse_path);
  _return_guide = get_node_as<Node3D>(penalty_spot_return_guide_path);
  _pips_root = get_node_as<Node3D>(var_decision_pips_path);
  // Emptied first, so running the lookup again does not leave old pips in front of the new ones.
  _pips.clear();
  // Keeps the child order of the pips root, which decides which pip belongs to which target.
  // Children that are not Node3D are passed over and take up no index.
  if (Node3D* root = _pips_root.get())
    for (Node* child : root->get_children())
      if (auto* pip = dynamic_cast<Node3D*>(child)) _pips.emplace_back(pip);
}

void Level19Rule::_connect_rule_nodes() {
  // The ball need not offer a kick signal. If it does not implement KickedSource, or there is no
  // ball, the cast gives null and the connection is skipped.
  if (auto* source = dynamic_cast<KickedSource*>(_ball()))
    _connect_once(source->kicked, &Level19Rule::_on_ball_kicked);
  if (RigidBody3D* ball = _ball())
    _connect_once(ball->sleeping_state_changed, &Level19Rule::_on_ball_sleeping_changed);
  // Reuses the list of the centre area and the three targets, so an area added there is also
  // connected and monitored. The cast filters out null entries.
  for (Area3D* area : _get_reset_rearmed_volumes())
    if (auto* goal = dynamic_cast<ObjectBasedGoal*>(area))
      goal->object_goal_entered.connect(this, &Level19Rule::_on_object_goal_entered);
  if (Area3D* area = _wrong_side_area.get()) area->body_entered.connect(this, &Level19Rule::_on_wrong_side_entered);
  if (Area3D* area = _far_miss_area.get()) area->body_entered.connect(this, &Level19Rule::_on_far_miss_entered);
}

void Level19Rule::_validate_authored_contract() {
  _validate_common_nodes();
  _require(_kick_zone.get(), KICK_ZONE_ORIGIN);
  _require(_center_area.get(), "CenterGoalFailArea");
  // Areas are checked in a loop of their own, so their errors appear in the log before those about
  // target colours.
  for (size_t i = 0; i < _targets.size(); ++i)
    if (!_targets[i].area) log_error("%s is missing authored VAR hit target area %d.", get_rule_name(), int(i));
  for (size_t i = 0; i < _targets.size(); ++i) {
    if (!_targets[i].yellow) log_error("%s is missing yellow VAR hit target visual %d.", get_rule_name(), int(i));
    if (!_targets[i].green) log_error("%s is missing green VAR hit target visual %d.", get_rule_name(), int(i));
  }
  _require(_wrong_side_area.get(), "WrongSideVarInvalidArea");
  _require(_far_miss_area.get(), "FarMissResetArea");
  _require(_goal_target.get(), "GoalTarget");
  _require(_true_target.get(), "TrueOffTargetTarget");
  // Reports the value without correcting it; the number still goes to count_rest() as it was set.
  if (ball_stop_frames_to_clear <= 0) log_error("%s requires ball_stop_frames_to_clear > 0.", get_rule_name());
  // The count matters because pips are matched to targets by index: with two pips the third target
  // would have none.
  if (_pips.size() != size_t(TARGET_COUNT)) log_error("%s expects exactly three VarDecisionPips children.", get_rule_name());

  const PlainAreaChecks plain{4, true};
  if (Area3D* area = _kick_zone.get()) validate_plain_area(*area, KICK_ZONE_ORIGIN, plain);
  if (Area3D* area = _wrong_side_area.get()) validate_plain_area(*area, "WrongSideVarInvalidArea", plain);
  if (Area3D* area = _far_miss_area.get()) validate_plain_area(*area, "FarMissResetArea", plain);
  // The goal centre has to be authored as FAILURE and the targets as SUCCESS.
  // _on_object_goal_entered() tests for those types and ignores a ball contact that reports
  // another one.
  if (Area3D* area = _center_area.get())
    validate_object_area(*area, ObjectBasedGoal::FAILURE, "CenterGoalFailArea", {true, true, true});
  for (size_t i = 0; i < _targets.size(); ++i)
    if (Area3D* area = _targets[i].area.get())
      validate_object_area(*area, ObjectBasedGoal::SUCCESS, "VAR hit target area " + std::to_string(i), {false, true, true});
}

// --- Reset and state ------------------------------------------------------------------------------

void Level19Rule::_reset_local_state() {
  level_19_state = PLAYING;
  _token = ValidKickToken{};  // kick ids start again at 0
  // Needed because the kick ids start over: an old id left in this set would make a new kick with
  // the same number count as already used.
  _consumed.clear();
  for (Target& target : _targets) target.completed = false;
  invalid_kick_origin_count = wrong_side_invalid_count = far_miss_reset_count = 0;
  ignored_player_target_count = var_hit_target_count = 0;
  center_goal_failed = true_target_completed = false;
  _clear_timed_visuals();
  // Hidden directly, so the pips are dark even before the next _apply_state() works them out from
  // the targets.
  for (const auto& pip : _pips) _set_visible(pip.get(), false);
}

// The centre comes first and the targets follow. Entries can be null when a node was not resolved,
// and both loops over this list in this class pass such entries on or filter them by cast.
std::vector<Area3D*> Level19Rule::_get_reset_rearmed_volumes() const {
  std::vector<Area3D*> volumes = {_center_area.get()};
  for (const Target& target : _targets) volumes.push_back(target.area.get());
  return volumes;
}

std::vector<Node3D*> Level19Rule::_get_all_timed_visuals() const {
  return {_armed_flash.get(),       _invalid_origin_flash.get(), _wrong_side_flash.get(),
          _center_fail_flash.get(), _complete_pulse.get(),       _return_guide.get()};
}

void Level19Rule::_apply_state() {
  // Read once, so the areas below get the same answer within one call.
  const bool live = _is_live();
  _set_area_monitoring(_kick_zone.get(), live);
  // Targets already hit stay monitored, so a ball can touch them again; _hit_target() deals with
  // that case.
  for (Area3D* area : _get_reset_rearmed_volumes()) _set_area_monitoring(area, live);
  _set_area_monitoring(_wrong_side_area.get(), live);
  _set_area_monitoring(_far_miss_area.get(), live);
  for (Node3D* visual : _get_all_timed_visuals()) _set_visible(visual, _get_visual_time(visual) > 0.0);
  for (size_t i = 0; i < _targets.size(); ++i) {
    // Yellow and green are set from the same flag with opposite sense, so a target shows one
    // colour at a time.
    _set_visible(_targets[i].yellow.get(), !_targets[i].completed);
    _set_visible(_targets[i].green.get(), _targets[i].completed);
  }
  // The bounds test runs before the array access. A fourth pip would have index 3, fail the test
  // and simply stay hidden.
  for (size_t i = 0; i < _pips.size(); ++i) _set_visible(_pips[i].get(), i < _targets.size() && _targets[i].completed);
}

// --- The valid kick -------------------------------------------------------------------------------

void Level19Rule::_on_ball_kicked(Node3D* ball, Vector3, Vector3, Vector3) {
  if (!_is_live() || !_is_ball(ball)) return;
  // Judges the kick by where the ball is when the signal arrives; the direction, impulse and
  // contact point are left unnamed because they play no part.
  if (area_contains_global_point(_kick_zone.get(), ball->get_global_position(), kKickZoneMargin, "Level19")) {
    _token.arm(KICK_ZONE_ORIGIN, 0);  // a token still armed is replaced; its id is not spent
    _show_visual_for(_armed_flash.get(), visual_flash_duration);
  } else {
    ++invalid_kick_origin_count;
    // A bad kick also cancels a good one still in progress. Otherwise a ball kicked in the zone
    // and then kicked again outside it could still score.
    _token.clear();
    _show_invalid_origin();
  }
  _apply_state();
}

// Ends a kick once the ball has come to rest. The count advances in physics steps, so
// ball_stop_frames_to_clear is a number of steps and not a time.
void Level19Rule::_physics_process(double /*delta*/) {
  RigidBody3D* ball = _ball();
  if (!_is_live() || !_token.armed || !ball) return;
  // The state is applied again just when count_rest() returns true, not in every step of a rolling
  // ball.
  if (_token.count_rest(ValidKickToken::is_ball_resting(*ball, ball_stop_speed_threshold), ball_stop_frames_to_clear))
    _apply_state();
}

// A second way to end a kick, for a ball that the physics engine puts to sleep. The signal stands
// for a change, so is_sleeping() is tested to let a waking ball pass.
void Level19Rule::_on_ball_sleeping_changed() {
  RigidBody3D* ball = _ball();
  if (!_is_live() || !_token.armed || !ball || !ball->is_sleeping()) return;
  _token.clear();
  _apply_state();
}

// Asks two questions: did the armed kick start in the zone, and has its id not yet paid for a hit.
// The second holds even if the token were still armed after a hit.
bool Level19Rule::_is_token_usable() const {
  return _token.is_valid_from(KICK_ZONE_ORIGIN) && !_consumed.count(_token.active_id);
}

// Shared by bad kicks, target hits without a usable token and far misses, so the player gets the
// same flash and guide back to the spot in these cases.
void Level19Rule::_show_invalid_origin() {
  _show_visual_for(_invalid_origin_flash.get(), visual_flash_duration);
  _show_visual_for(_return_guide.get(), return_guide_duration);
}

// --- Targets and goal -----------------------------------------------------------------------------

void Level19Rule::_on_object_goal_entered(int result_type, Node3D* body, Area3D* trigger, int64_t) {
  if (!_is_live() || !trigger) return;
  // Counted before the ball test, since a player contact must neither lose the level nor spend a
  // kick.
  if (_is_player(body)) {
    ++ignored_player_target_count;
    return;
  }
  if (!_is_ball(body)) return;
  // No token is asked for: a ball in the centre loses the level whether or not its kick was valid.
  if (trigger == _center_area.get() && result_type == ObjectBasedGoal::FAILURE) {
    center_goal_failed = true;
    level_19_state = COMPLETED_OR_FAILED;
    // Drops the kick along with the level, so no armed token outlasts the end.
    _token.clear();
    _show_visual_for(_center_fail_flash.get(), visual_flash_duration);
    _apply_state();
    _fail_level(_goal_target.get());
    return;
  }
  for (size_t i = 0; i < _targets.size(); ++i)
    if (trigger == _targets[i].area.get() && result_type == ObjectBasedGoal::SUCCESS) {
      _hit_target(i);
      return;
    }
}

void Level19Rule::_hit_target(size_t index) {
  // An unpaid hit leaves the target yellow and goes into the same counter as a kick from outside
  // the zone, so one bad kick that then touches a target adds 2 to it.
  if (!_is_token_usable()) {
    ++invalid_kick_origin_count;
    _show_invalid_origin();
    _apply_state();
    return;
  }
  // The id is stored while the token still holds it, that is, before clear().
  _consumed.insert(_token.active_id);
  _token.clear();  // one valid kick pays for exactly one hit
  Target& target = _targets[index];
  // Hitting a finished target again costs the kick but adds nothing: hits on targets 0, 0 and 1
  // leave the count at 2, and target 2 is still needed.
  if (!target.completed) {
    target.completed = true;
    ++var_hit_target_count;
  }
  if (get_completed_var_hit_target_count() == TARGET_COUNT) {
    true_target_completed = true;
    // Set before _apply_state() and _complete_level(), so both run with the level already in its
    // final state.
    level_19_state = COMPLETED_OR_FAILED;
    _show_visual_for(_complete_pulse.get(), complete_pulse_duration);
    _apply_state();
    _complete_level(_true_target.get());
    return;
  }
  // Reached when targets remain. The kick is spent, so the guide leads back to the spot for the
  // next one.
  _show_visual_for(_return_guide.get(), return_guide_duration);
  _apply_state();
}

// Gives feedback and leaves the token armed, so the same kick can still score if the ball goes on
// to a target.
void Level19Rule::_on_wrong_side_entered(Node* body) {
  if (!_is_live()) return;
  if (_is_player(body)) {
    ++ignored_player_target_count;
    return;
  }
  if (!_is_ball(body)) return;
  ++wrong_side_invalid_count;
  _show_visual_for(_wrong_side_flash.get(), visual_flash_duration);
  _apply_state();
}

// Ends the kick, unlike the wrong-side area, and sends the player back to the spot. Despite the
// counter's name, the ball is not moved here.
void Level19Rule::_on_far_miss_entered(Node* body) {
  if (!_is_live() || !_is_ball(body)) return;
  ++far_miss_reset_count;
  _token.clear();
  _show_invalid_origin();
  _apply_state();
}

}  // namespace qv
