/*
 * Runs a level where the ball must hit the lock panels in a fixed order and then enter the one
 * true goal, each time from a fresh kick taken inside the penalty zone. A valid kick arms _token;
 * a correct panel hit uses it up, advances pattern_lock_step and brings the ball back to its
 * spawn. A decoy goal, a wrong panel, a kick from elsewhere, a far miss or a kicked ball that
 * stops ends the attempt through _fail_current_attempt. pattern_lock_step holds the progress,
 * while level_24_state says whether a kick is in play. _apply_state turns both into monitoring,
 * visibility and the true goal's blocker.
 */
#include "game/levels/rules/level_24_fake_goals_rule.h"

#include <cmath>

#include "engine/audio/audio_stream_player.h"
#include "engine/core/log.h"
#include "engine/core/node3d.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/area3d.h"
#include "engine/physics/collision_shape3d.h"
#include "engine/physics/physics_body3d.h"
#include "engine/render/mesh_instance3d.h"
#include "game/ball/ball_controller.h"
#include "game/gameplay/ball_interfaces.h"
#include "game/goals/trigger_volumes.h"
#include "game/levels/rules/area_contract_checks.h"
#include "game/levels/level_manager.h"
#include "game/levels/rules/area_point_test.h"

namespace qv {

namespace {
// Passed as the margin to the kick-origin test in _on_ball_kicked.
constexpr float kKickZoneMargin = 0.35f;
// The pips below LOCK_COUNT follow the lock progress, while one beyond it lights only when the
// true goal is completed.
constexpr int kPipCount = 4;
// Allowed difference when authored sound values are compared with the constants, since floats are
// a poor fit for exact equality.
constexpr float kSoundTolerance = 0.01f;

/// The goal node of a decoy or a lock panel: the parent of its volume.
Node3D* owner_of(const Area3D* area) { return area ? dynamic_cast<Node3D*>(area->get_parent()) : nullptr; }
}  // namespace

// The order of the locks and the margin of the kick zone are constants in the code, so no property
// registered here changes them.
QV_REGISTER_CLASS(Level24Rule) {
  using R = Level24Rule;
  c.property("penalty_kick_zone_path", &R::penalty_kick_zone_path)
      .property("champion_decoy_goal_area_path", &R::champion_decoy_goal_area_path)
      .property("left_clean_decoy_goal_area_path", &R::left_clean_decoy_goal_area_path)
      .property("right_clean_decoy_goal_area_path", &R::right_clean_decoy_goal_area_path)
      .property("true_pattern_goal_area_path", &R::true_pattern_goal_area_path)
      .property("corner_lock_area_path", &R::corner_lock_area_path)
      .property("stripe_lock_area_path", &R::stripe_lock_area_path)
      .property("flag_lock_area_path", &R::flag_lock_area_path)
      .property("far_miss_reset_area_path", &R::far_miss_reset_area_path)
      .property("true_pattern_goal_path", &R::true_pattern_goal_path)
      .property("true_pattern_locked_shutter_path", &R::true_pattern_locked_shutter_path)
      .property("true_pattern_lock_progress_path", &R::true_pattern_lock_progress_path)
      .property("true_pattern_locked_blocker_shape_path", &R::true_pattern_locked_blocker_shape_path)
      .property("penalty_kick_armed_flash_path", &R::penalty_kick_armed_flash_path)
      .property("invalid_kick_origin_flash_path", &R::invalid_kick_origin_flash_path)
      .property("champion_decoy_invalid_flash_path", &R::champion_decoy_invalid_flash_path)
      .property("left_clean_decoy_invalid_flash_path", &R::left_clean_decoy_invalid_flash_path)
      .property("right_clean_decoy_invalid_flash_path", &R::right_clean_decoy_invalid_flash_path)
      .property("true_pattern_reject_flash_path", &R::true_pattern_reject_flash_path)
      .property("true_pattern_complete_pulse_path", &R::true_pattern_complete_pulse_path)
      .property("corner_lock_complete_pulse_path", &R::corner_lock_complete_pulse_path)
      .property("stripe_lock_complete_pulse_path", &R::stripe_lock_complete_pulse_path)
      .property("flag_lock_complete_pulse_path", &R::flag_lock_complete_pulse_path)
      .property("corner_lock_invalid_flash_path", &R::corner_lock_invalid_flash_path)
      .property("stripe_lock_invalid_flash_path", &R::stripe_lock_invalid_flash_path)
      .property("flag_lock_invalid_flash_path", &R::flag_lock_invalid_flash_path)
      .property("pattern_match_weak_beacon_path", &R::pattern_match_weak_beacon_path)
      .property("return_to_penalty_spot_guide_path", &R::return_to_penalty_spot_guide_path)
      .property("pattern_match_decision_pips_path", &R::pattern_match_decision_pips_path)
      .property("corner_lock_bonus_audio_path", &R::corner_lock_bonus_audio_path)
      .property("stripe_lock_bonus_audio_path", &R::stripe_lock_bonus_audio_path)
      .property("flag_lock_bonus_audio_path", &R::flag_lock_bonus_audio_path)
      .property("ball_stop_speed_threshold", &R::ball_stop_speed_threshold)
      .property("ball_stop_frames_to_clear", &R::ball_stop_frames_to_clear)
      .property("visual_flash_duration", &R::visual_flash_duration)
      .property("complete_pulse_duration", &R::complete_pulse_duration)
      .property("route_guide_duration", &R::route_guide_duration)
      .property("light_toggle_interval", &R::light_toggle_interval)
      .property("light_random_seed", &R::light_random_seed);
}

std::string Level24Rule::get_level24_state() const {
  switch (level_24_state) {
    case WAITING_FOR_VALID_PENALTY_KICK: return "WAITING_FOR_VALID_PENALTY_KICK";
    case PATTERN_KICK_ACTIVE: return "PATTERN_KICK_ACTIVE";
    case PATTERN_LOCK_OPENED: return "PATTERN_LOCK_OPENED";
    case COMPLETED_OR_FAILED: return "COMPLETED_OR_FAILED";
  }
  return "UNKNOWN";
}

// pattern_lock_step equals LOCK_COUNT once the last lock is solved, one past the end of
// LOCK_SEQUENCE, so the range is tested before indexing.
std::string Level24Rule::get_expected_lock_id() const {
  return pattern_lock_step >= 0 && pattern_lock_step < LOCK_COUNT ? LOCK_SEQUENCE[size_t(pattern_lock_step)] : "";
}

// Reads the lights gathered by _cache_rule_nodes, so the answer means something only after
// start-up.
int Level24Rule::get_tracked_lock_light_count_for_qa(const std::string& lock_id) const {
  return int(_lights.get_lights(lock_id).size());
}

bool Level24Rule::is_lock_light_node_tracked_for_qa(const std::string& lock_id, const std::string& node_name) const {
  for (const MeshInstance3D* light : _lights.get_lights(lock_id))
    if (light->get_name() == node_name) return true;
  return false;
}

// --- Start-up -------------------------------------------------------------------------------------

void Level24Rule::_cache_rule_nodes() {
  _kick_zone = get_node_as<Area3D>(penalty_kick_zone_path);
  // Id, volume and flash are kept together for each decoy. The id pointer stored here is the same
  // one that is later handed to the goal's signal handler.
  _decoys = {DecoyGoal{GOAL_ID_CHAMPION, get_node_as<Area3D>(champion_decoy_goal_area_path),
                       get_node_as<Node3D>(champion_decoy_invalid_flash_path)},
             DecoyGoal{GOAL_ID_LEFT_CLEAN, get_node_as<Area3D>(left_clean_decoy_goal_area_path),
                       get_node_as<Node3D>(left_clean_decoy_invalid_flash_path)},
             DecoyGoal{GOAL_ID_RIGHT_CLEAN, get_node_as<Area3D>(right_clean_decoy_goal_area_path),
                       get_node_as<Node3D>(right_clean_decoy_invalid_flash_path)}};
  _true_goal_area = get_node_as<Area3D>(true_pattern_goal_area_path);
  // All four arrays run corner, stripe, flag, and LOCK_SEQUENCE has to list its ids in the same
  // order. Otherwise an id would be tied to another panel's volume and the expected hit would be
  // judged on the wrong panel.
  const NodePath* areas[] = {&corner_lock_area_path, &stripe_lock_area_path, &flag_lock_area_path};
  const NodePath* pulses[] = {&corner_lock_complete_pulse_path, &stripe_lock_complete_pulse_path, &flag_lock_complete_pulse_path};
  const NodePath* flashes[] = {&corner_lock_invalid_flash_path, &stripe_lock_invalid_flash_path, &flag_lock_invalid_flash_path};
  const NodePath* sounds[] = {&corner_lock_bonus_audio_path, &stripe_lock_bonus_audio_path, &flag_lock_bonus_audio_path};
  // The sound is fetched as a plain node, unlike the typed references beside it, and
  // _validate_lock_sound works out which kind of player it is.
  for (size_t i = 0; i < LOCK_COUNT; ++i)
    _locks[i] = {LOCK_SEQUENCE[i], get_node_as<Area3D>(*areas[i]), get_node_as<Node3D>(*pulses[i]),
                 get_node_as<Node3D>(*flashes[i]), get_node_or_null(*sounds[i])};
  _far_miss_area = get_node_as<Area3D>(far_miss_reset_area_path);
  _true_goal = get_node_as<Node3D>(true_pattern_goal_path);
  _shutter = get_node_as<Node3D>(true_pattern_locked_shutter_path);
  _progress_root = get_node_as<Node3D>(true_pattern_lock_progress_path);
  _blocker_shape = get_node_as<CollisionShape3D>(true_pattern_locked_blocker_shape_path);
  _armed_flash = get_node_as<Node3D>(penalty_kick_armed_flash_path);
  _invalid_origin_flash = get_node_as<Node3D>(invalid_kick_origin_flash_path);
  _true_reject_flash = get_node_as<Node3D>(true_pattern_reject_flash_path);
  _true_complete_pulse = get_node_as<Node3D>(true_pattern_complete_pulse_path);
  _beacon = get_node_as<Node3D>(pattern_match_weak_beacon_path);
  _return_guide = get_node_as<Node3D>(return_to_penalty_spot_guide_path);
  _pips_root = get_node_as<Node3D>(pattern_match_decision_pips_path);
  // Empties the list before filling it, so caching again does not double the entries. Child order
  // matters, because _apply_state lights the entries by index.
  auto collect = [](Node3D* root, std::vector<WeakRef<Node3D>>& out) {
    out.clear();
    if (root)
      for (Node* child : root->get_children())
        if (auto* node = dynamic_cast<Node3D*>(child)) out.emplace_back(node);
  };
  collect(_progress_root.get(), _progress_marks);
  collect(_pips_root.get(), _pips);
  _lights.collect(*this);
}

void Level24Rule::_connect_rule_nodes() {
  if (auto* source = dynamic_cast<KickedSource*>(_ball()))
    _connect_once(source->kicked, &Level24Rule::_on_ball_kicked);
  if (RigidBody3D* ball = _ball())
    _connect_once(ball->sleeping_state_changed, &Level24Rule::_on_ball_sleeping_changed);
  // The goal id is captured as a pointer and not as copied text, so the string it points to must
  // outlive the connection. An area that is null or of another type is passed over.
  auto connect_goal = [this](Area3D* area, const char* goal_id) {
    if (auto* goal = dynamic_cast<ObjectBasedGoal*>(area))
      goal->object_goal_entered.connect(this, [this, goal_id](int result_type, Node3D* body, Area3D*, int64_t) {
        _on_goal_area_entered(goal_id, result_type, body);
      });
  };
  for (const DecoyGoal& decoy : _decoys) connect_goal(decoy.area.get(), decoy.id);
  connect_goal(_true_goal_area.get(), GOAL_ID_TRUE_PATTERN);
  // The handler captures the lock's index and not a reference to the lock, so it looks up the
  // current entry of _locks at each hit.
  for (size_t i = 0; i < LOCK_COUNT; ++i)
    if (auto* goal = dynamic_cast<ObjectBasedGoal*>(_locks[i].area.get()))
      goal->object_goal_entered.connect(this, [this, i](int result_type, Node3D* body, Area3D*, int64_t) {
        _on_lock_area_entered(i, result_type, body);
      });
  if (Area3D* far = _far_miss_area.get()) far->body_entered.connect(this, &Level24Rule::_on_far_miss_entered);
}

void Level24Rule::_validate_authored_contract() {
  _validate_common_nodes();
  if (_ball() && !dynamic_cast<KickedSource*>(_ball()))
    log_error("%s requires Ball.kicked signal for durable kick-origin checks.", get_rule_name());
  _require(_kick_zone.get(), KICK_ZONE_ORIGIN);
  const char* goal_labels[] = {"ChampionDecoyGoalArea", "LeftCleanDecoyGoalArea", "RightCleanDecoyGoalArea"};
  const char* lock_labels[] = {"CornerLockPanelArea", "StripeLockPanelArea", "FlagLockPanelArea"};
  // Areas and labels are paired once and used twice: first to report the missing ones, then at the
  // end to check those that exist.
  std::vector<std::pair<Area3D*, const char*>> result_areas;
  for (size_t i = 0; i < _decoys.size(); ++i) result_areas.emplace_back(_decoys[i].area.get(), goal_labels[i]);
  result_areas.emplace_back(_true_goal_area.get(), "TruePatternGoalArea");
  for (size_t i = 0; i < LOCK_COUNT; ++i) result_areas.emplace_back(_locks[i].area.get(), lock_labels[i]);
  for (const auto& [area, label] : result_areas) _require(area, label);
  _require(_far_miss_area.get(), "FarMissResetArea");
  _require(_true_goal.get(), "TruePatternGoal");
  _require(_shutter.get(), "TruePatternLockedShutter");
  // Checked apart from the shutter, because the shutter is only shown or hidden, while this shape
  // is what _set_blocker_enabled switches.
  if (!_blocker_shape)
    log_error("%s is missing the collision shape of authored TruePatternLockedBlocker.", get_rule_name());
  // The marks are lit by comparing their index with pattern_lock_step, so with fewer marks a
  // solved lock would go unshown.
  if (_progress_marks.size() != 3) log_error("%s expects exactly three true-goal lock progress nodes.", get_rule_name());
  if (ball_stop_frames_to_clear <= 0) log_error("%s requires ball_stop_frames_to_clear > 0.", get_rule_name());
  if (_pips.size() != size_t(kPipCount))
    log_error("%s expects exactly four PatternMatchDecisionPips children.", get_rule_name());
  _lights.validate_contract(light_toggle_interval);
  const char* sound_labels[] = {"CornerLockPanel PatternLockBonusPlayer", "StripeLockPanel PatternLockBonusPlayer",
                                "FlagLockPanel PatternLockBonusPlayer"};
  for (size_t i = 0; i < LOCK_COUNT; ++i)
    if (_require(_locks[i].sound.get(), sound_labels[i])) _validate_lock_sound(_locks[i].sound.get(), sound_labels[i]);

  const PlainAreaChecks plain{4, true};
  if (Area3D* zone = _kick_zone.get()) validate_plain_area(*zone, KICK_ZONE_ORIGIN, plain);
  if (Area3D* far = _far_miss_area.get()) validate_plain_area(*far, "FarMissResetArea", plain);
  const ObjectAreaChecks result_checks{std::nullopt, true, true};
  for (const auto& [area, label] : result_areas)
    if (area) validate_object_area(*area, ObjectBasedGoal::SUCCESS, label, result_checks);
}

// Compares an authored player with the constants for the lock bonus sound. The stream path is
// compared without its extension, so the same sound in another file format is accepted.
void Level24Rule::_validate_lock_sound(const Node* player, const std::string& label) const {
  const auto* playback = dynamic_cast<const AudioPlayback*>(player);
  if (!playback) return;
  const std::string& rule = get_rule_name();
  if (!playback->stream)
    log_error("%s %s requires an authored audio stream.", rule, label);
  else if (_without_extension(playback->stream->get_path()) != PATTERN_LOCK_BONUS_AUDIO_PATH)
    log_error("%s %s must use %s.", rule, label, PATTERN_LOCK_BONUS_AUDIO_PATH);
  if (playback->bus != "SFX") log_error("%s %s must play on the SFX bus.", rule, label);
  if (std::abs(playback->volume_db - PATTERN_LOCK_BONUS_VOLUME_DB) > kSoundTolerance)
    log_error("%s %s must use volume_db %.1f.", rule, label, double(PATTERN_LOCK_BONUS_VOLUME_DB));
  // unit_size and max_distance are read from the 3D player type, so a player of another kind is
  // reported for both.
  const auto* positional = dynamic_cast<const AudioStreamPlayer3D*>(player);
  if (!positional || std::abs(positional->unit_size - PATTERN_LOCK_BONUS_UNIT_SIZE) > kSoundTolerance)
    log_error("%s %s must use unit_size %.1f.", rule, label, double(PATTERN_LOCK_BONUS_UNIT_SIZE));
  if (!positional || std::abs(positional->max_distance - PATTERN_LOCK_BONUS_MAX_DISTANCE) > kSoundTolerance)
    log_error("%s %s must use max_distance %.1f.", rule, label, double(PATTERN_LOCK_BONUS_MAX_DISTANCE));
}

// --- Reset and state ------------------------------------------------------------------------------

void Level24Rule::_reset_local_state() {
  // Outdates a ball return still queued by _return_ball_to_spawn, so it cannot move the ball in
  // the new attempt.
  ++_attempt_serial;
  level_24_state = WAITING_FOR_VALID_PENALTY_KICK;
  _token = ValidKickToken{};  // kick ids start again at 0
  pattern_lock_step = 0;
  correct_lock_hit_count = wrong_lock_hit_count = pattern_lock_reset_count = 0;
  decoy_invalid_count = champion_decoy_invalid_count = invalid_kick_origin_count = 0;
  true_goal_reject_count = ignored_player_goal_contacts = far_miss_reset_count = 0;
  true_goal_completed = false;
  _clear_timed_visuals();
  // The progress was set to zero above, so pips and marks are put out to match without waiting for
  // the next _apply_state.
  for (const auto& pip : _pips) _set_visible(pip.get(), false);
  for (const auto& mark : _progress_marks) _set_visible(mark.get(), false);
  _lights.reset(light_random_seed);
}

// Built anew on each call in the order decoys, true goal, panels. The kick zone and the far-miss
// area are left out because no goal result is taken from them, and _apply_state handles them
// separately.
std::vector<Area3D*> Level24Rule::_result_volumes() const {
  std::vector<Area3D*> volumes;
  for (const DecoyGoal& decoy : _decoys) volumes.push_back(decoy.area.get());
  volumes.push_back(_true_goal_area.get());
  for (const Lock& lock : _locks) volumes.push_back(lock.area.get());
  return volumes;
}

// _apply_state shows or hides every visual in this list by its remaining time. A visual named here
// must therefore be shown through _show_visual_for, as a direct _set_visible would be undone by
// the next _apply_state.
std::vector<Node3D*> Level24Rule::_get_all_timed_visuals() const {
  std::vector<Node3D*> visuals = {_armed_flash.get(), _invalid_origin_flash.get()};
  for (const DecoyGoal& decoy : _decoys) visuals.push_back(decoy.flash.get());
  visuals.push_back(_true_reject_flash.get());
  visuals.push_back(_true_complete_pulse.get());
  for (const Lock& lock : _locks) {
    visuals.push_back(lock.complete_pulse.get());
    visuals.push_back(lock.invalid_flash.get());
  }
  visuals.push_back(_beacon.get());
  visuals.push_back(_return_guide.get());
  return visuals;
}

void Level24Rule::_apply_state() {
  const bool live = _is_live();
  _set_area_monitoring(_kick_zone.get(), live);
  for (Area3D* area : _result_volumes()) _set_area_monitoring(area, live);
  _set_area_monitoring(_far_miss_area.get(), live);
  for (Node3D* visual : _get_all_timed_visuals()) _set_visible(visual, _get_visual_time(visual) > 0.0);
  // With two locks solved the first two pips are lit. Completing the true goal lights them all,
  // including a pip at LOCK_COUNT or above, which lock progress cannot reach.
  for (size_t i = 0; i < _pips.size(); ++i)
    _set_visible(_pips[i].get(), true_goal_completed || (i < size_t(LOCK_COUNT) && int(i) < pattern_lock_step));
  // Unlike the pips, the marks also need a live rule, so they go dark when it stops being live
  // even if the progress is kept.
  for (size_t i = 0; i < _progress_marks.size(); ++i)
    _set_visible(_progress_marks[i].get(), live && int(i) < pattern_lock_step);
  // Shutter and blocker share one condition, so what the player sees agrees with what the ball can
  // hit. Both go away once the last lock is solved, and also while the rule is not live.
  const bool locked = live && pattern_lock_step < LOCK_COUNT;
  _set_visible(_shutter.get(), locked);
  _set_blocker_enabled(locked);
}

void Level24Rule::_set_blocker_enabled(bool enabled) {
  // Asked inside a physics step, the shape itself switches only after the step.
  if (CollisionShape3D* shape = _blocker_shape.get()) shape->set_disabled(!enabled);
}

// --- Per-frame and per-step work ------------------------------------------------------------------

void Level24Rule::_process(double delta) {
  // The lights stand still while the rule is not live, but the base class still gets its frame.
  if (_is_live()) _lights.advance(delta, light_toggle_interval, light_random_seed);
  LevelRuleFrame::_process(delta);
}

void Level24Rule::_physics_process(double /*delta*/) {
  RigidBody3D* ball = _ball();
  // Rest is judged only after a valid kick. Without the test on armed, a ball waiting at its spawn
  // for the first kick would count as stopped and fail the attempt.
  if (!_is_live() || !_token.armed || !ball) return;
  const bool resting = ValidKickToken::is_ball_resting(*ball, ball_stop_speed_threshold);
  if (_token.count_rest(resting, ball_stop_frames_to_clear)) _fail_by_rest();
}

// A ball that falls asleep counts as stopped at once, without the frame count used in
// _physics_process. is_sleeping is asked because a change of sleeping state can also be a waking.
void Level24Rule::_on_ball_sleeping_changed() {
  RigidBody3D* ball = _ball();
  if (!_is_live() || !_token.armed || !ball || !ball->is_sleeping()) return;
  _fail_by_rest();
}

// Both ways of noticing a stopped ball end here. pattern_lock_step is not wiped, so the pips of
// solved locks stay lit through the failed result.
void Level24Rule::_fail_by_rest() {
  _show_visual_for(_invalid_origin_flash.get(), visual_flash_duration);
  _fail_current_attempt(_true_goal.get());
}

// --- The valid kick -------------------------------------------------------------------------------

bool Level24Rule::_is_token_usable() const {
  // A token from the penalty zone is not enough, the state must also still be PATTERN_KICK_ACTIVE.
  // A correct panel moves the state on, so one kick cannot solve two panels or go on from a panel
  // to score.
  return _token.is_valid_from(KICK_ZONE_ORIGIN) && level_24_state == PATTERN_KICK_ACTIVE;
}

void Level24Rule::_on_ball_kicked(Node3D* ball, Vector3, Vector3, Vector3) {
  if (!_is_live() || !_is_ball(ball)) return;
  // Read as the event arrives: after the impulse, before the next step moves the ball.
  if (area_contains_global_point(_kick_zone.get(), ball->get_global_position(), kKickZoneMargin, "Level24")) {
    // This kick may follow PATTERN_LOCK_OPENED as well as the waiting state, and it overwrites
    // either. That is why solved locks are remembered in pattern_lock_step and not in
    // level_24_state.
    _token.arm(KICK_ZONE_ORIGIN, 0);
    level_24_state = PATTERN_KICK_ACTIVE;
    _show_visual_for(_armed_flash.get(), visual_flash_duration);
    _apply_state();
    return;
  }
  // A kick from outside the zone ends the attempt even when it is a second touch on a ball that
  // was validly kicked before.
  ++invalid_kick_origin_count;
  _show_visual_for(_invalid_origin_flash.get(), visual_flash_duration);
  _fail_current_attempt(_true_goal.get());
}

// --- Goals and locks ------------------------------------------------------------------------------

void Level24Rule::_on_goal_area_entered(const char* goal_id, int result_type, Node3D* body) {
  if (!_is_live()) return;
  // The player can enter a goal volume too. That contact is counted and dropped before the result
  // type is looked at, so it cannot fail or complete the level.
  if (_is_player(body)) {
    ++ignored_player_goal_contacts;
    return;
  }
  if (!_is_ball(body) || result_type != ObjectBasedGoal::SUCCESS) return;
  if (std::string(goal_id) == GOAL_ID_TRUE_PATTERN) {
    _true_goal_step();
    return;
  }
  // goal_id is the pointer that connect_goal took from decoy.id, so comparing the two as pointers
  // finds the decoy. A caller passing equal text from another place could miss it.
  for (const DecoyGoal& decoy : _decoys)
    if (decoy.id == goal_id) _decoy_step(decoy);
}

void Level24Rule::_decoy_step(const DecoyGoal& decoy) {
  // The flash is given its time before the attempt fails, because the _apply_state call inside
  // _fail_current_attempt hides visuals with no time left. Wiping the progress in between touches
  // only the panels' pulses, so the flash survives it.
  ++decoy_invalid_count;
  if (std::string(decoy.id) == GOAL_ID_CHAMPION) ++champion_decoy_invalid_count;
  _show_visual_for(decoy.flash.get(), visual_flash_duration);
  _wipe_progress();
  _fail_current_attempt(owner_of(decoy.area.get()));
}

void Level24Rule::_true_goal_step() {
  // Tested before the token, so reaching the goal with locks still closed wipes the progress even
  // if the kick was valid.
  if (!is_pattern_lock_opened()) {
    ++true_goal_reject_count;
    _wipe_progress();
    _show_visual_for(_true_reject_flash.get(), visual_flash_duration);
    _fail_current_attempt(_true_goal.get());
    return;
  }
  if (!_is_token_usable()) {
    // Reached without a valid kick: the progress stays lit through the failed result.
    ++true_goal_reject_count;
    _show_visual_for(_true_reject_flash.get(), visual_flash_duration);
    _fail_current_attempt(_true_goal.get());
    return;
  }
  // Set before _apply_state so that all pips light up, and _complete_level is called last, once
  // state and visuals show the finished attempt.
  true_goal_completed = true;
  level_24_state = COMPLETED_OR_FAILED;
  _show_visual_for(_true_complete_pulse.get(), complete_pulse_duration);
  _token.clear();
  _apply_state();
  _complete_level(_true_goal.get());
}

void Level24Rule::_on_lock_area_entered(size_t lock, int result_type, Node3D* body) {
  if (!_is_live()) return;
  if (_is_player(body)) {
    ++ignored_player_goal_contacts;
    return;
  }
  if (!_is_ball(body) || result_type != ObjectBasedGoal::SUCCESS) return;
  _panel_step(lock);
}

void Level24Rule::_panel_step(size_t index) {
  const Lock& lock = _locks[index];
  // A hit counts only if the kick is valid, the panel is the next in the sequence and its lights
  // are valid at this moment. Missing any one of the three costs all progress.
  const bool wrong = !_is_token_usable() || get_expected_lock_id() != lock.id || !_lights.is_valid(lock.id);
  if (wrong) {
    ++wrong_lock_hit_count;
    _wipe_progress();
    _show_visual_for(lock.invalid_flash.get(), visual_flash_duration);
    _fail_current_attempt(owner_of(lock.area.get()));
    return;
  }
  ++correct_lock_hit_count;
  // From here on the next panel is expected. After the first correct hit the step is 1, so hitting
  // the same panel again is wrong, sets the step back to 0 and fails the attempt.
  ++pattern_lock_step;
  // Pulse and beacon get their time before the _apply_state call further down, which would
  // otherwise keep them hidden.
  _show_visual_for(lock.complete_pulse.get(), complete_pulse_duration);
  _play_feedback_audio(lock.sound.get(), lock.id, "lock bonus");
  _token.clear();
  // Either branch leaves PATTERN_KICK_ACTIVE, so the ball needs a new kick from the zone before
  // another panel or the true goal accepts it.
  if (is_pattern_lock_opened()) {
    level_24_state = PATTERN_LOCK_OPENED;
    _show_visual_for(_beacon.get(), route_guide_duration);
  } else {
    level_24_state = WAITING_FOR_VALID_PENALTY_KICK;
  }
  _return_ball_to_spawn();
  _apply_state();
  // All result volumes are re-armed and not just the panel that was hit, because the next kick may
  // reach any of them.
  _schedule_rearm(_result_volumes());
}

void Level24Rule::_on_far_miss_entered(Node* body) {
  if (!_is_live() || !_is_ball(body)) return;
  // Uses the same flash as a kick from outside the zone, so far_miss_reset_count is what tells the
  // two apart. Lock progress is not wiped here.
  ++far_miss_reset_count;
  _show_visual_for(_invalid_origin_flash.get(), visual_flash_duration);
  _fail_current_attempt(_true_goal.get());
}

// The common end of every failure. Callers start their flash first; the state becomes final before
// _apply_state runs, and _fail_level is called only after the volumes have been put up for
// re-arming.
void Level24Rule::_fail_current_attempt(Node3D* goal_node) {
  _token.clear();
  level_24_state = COMPLETED_OR_FAILED;
  _apply_state();
  _schedule_rearm(_result_volumes());
  _fail_level(goal_node);
}

void Level24Rule::_wipe_progress() {
  // Counts only a loss of real progress: going from step 2 to 0 adds one, while a wrong hit at
  // step 0 adds nothing.
  if (pattern_lock_step > 0) ++pattern_lock_reset_count;
  pattern_lock_step = 0;
  for (const Lock& lock : _locks) {
    // The pulse's timer drops to nothing left, then the pulse goes out.
    _show_visual_for(lock.complete_pulse.get(), 0.0);
    _set_visible(lock.complete_pulse.get(), false);
  }
  // The callers go on to _fail_current_attempt, which makes the state final. An attempt that is
  // already final is not put back to waiting.
  if (level_24_state != COMPLETED_OR_FAILED) level_24_state = WAITING_FOR_VALID_PENALTY_KICK;
}

void Level24Rule::_return_ball_to_spawn() {
  // The hit arrives inside the physics step's contact reports; placing the ball there would
  // change the world the engine is still reporting on, so it waits for the end of the step.
  const int64_t serial = _attempt_serial;
  call_deferred([this, serial] {
    if (serial != _attempt_serial) return;  // a reset placed the ball already
    // Ball and spawn are looked up when the call runs and not when it is queued, so no pointer is
    // kept across the wait. If either is missing, the ball stays where it is.
    auto* ball = dynamic_cast<BallController*>(_ball());
    Node* manager = _manager();
    auto* spawn = manager ? manager->get_node_as<Node3D>(NodePath("Gameplay/BallSpawn")) : nullptr;
    if (ball && spawn) ball->reset_to_transform(spawn->get_global_transform());
  });
}

}  // namespace qv
