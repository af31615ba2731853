/*
 * Runs a bowling puzzle in which the ball has to knock down ten pins with kicks that start inside
 * one zone. A kick from the zone arms a token, and pin contacts count only while it is valid; a
 * kick from elsewhere, or the ball slowing down, clears it. Nodes must be cached before signals
 * are connected, because the handlers are bound to the pins and decoys collected there. Knocked
 * pins gather in a map until the tenth completes the level, while the front goal area fails it.
 * Both endings set the same final state and then reapply it, which closes the volumes.
 */
#include "game/levels/rules/level_17_soccer_bowling_rule.h"

#include "engine/core/log.h"
#include "engine/core/node3d.h"
#include "engine/core/os.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/area3d.h"
#include "game/ball/ball_controller.h"
#include "game/goals/trigger_volumes.h"
#include "game/gameplay/ball_interfaces.h"
#include "game/levels/rules/area_contract_checks.h"
#include "game/levels/rules/area_point_test.h"

namespace qv {

namespace {
constexpr const char* kBallVolumeScriptError = "%s must be a plain no-result Area3D, not a scripted goal.";
constexpr const char* kPlayerVolumeScriptError = "%s must be a plain no-result Area3D.";
}  // namespace

QV_REGISTER_CLASS(Level17SoccerBowlingRule) {
  using R = Level17SoccerBowlingRule;
  // Each string repeats its member's name. The required number of pins is not registered, so it
  // cannot be tuned like the values below.
  c.property("front_goal_fail_area_path", &R::front_goal_fail_area_path)
      .property("lane17_penalty_kick_zone_path", &R::lane17_penalty_kick_zone_path)
      .property("lane17_penalty_spot_player_area_path", &R::lane17_penalty_spot_player_area_path)
      .property("true_pins_root_path", &R::true_pins_root_path)
      .property("lane_a_decoy_pins_root_path", &R::lane_a_decoy_pins_root_path)
      .property("lane_c_decoy_pins_root_path", &R::lane_c_decoy_pins_root_path)
      .property("goal_target_path", &R::goal_target_path)
      .property("lane17_target_path", &R::lane17_target_path)
      .property("front_goal_invalid_flash_path", &R::front_goal_invalid_flash_path)
      .property("lane17_penalty_kick_armed_flash_path", &R::lane17_penalty_kick_armed_flash_path)
      .property("invalid_kick_origin_flash_path", &R::invalid_kick_origin_flash_path)
      .property("lane17_complete_pulse_path", &R::lane17_complete_pulse_path)
      .property("bowling_counter_pips_path", &R::bowling_counter_pips_path)
      .property("parking_route_clue_pulse_path", &R::parking_route_clue_pulse_path)
      .property("return_to_ball_guide_path", &R::return_to_ball_guide_path)
      .property("pin_hit_bonus_audio_path", &R::pin_hit_bonus_audio_path)
      .property("front_goal_invalid_flash_duration", &R::front_goal_invalid_flash_duration)
      .property("parking_route_clue_pulse_duration", &R::parking_route_clue_pulse_duration)
      .property("valid_kick_flash_duration", &R::valid_kick_flash_duration)
      .property("invalid_kick_flash_duration", &R::invalid_kick_flash_duration)
      .property("decoy_invalid_flash_duration", &R::decoy_invalid_flash_duration)
      .property("complete_pulse_duration", &R::complete_pulse_duration)
      .property("kick_zone_point_margin", &R::kick_zone_point_margin)
      .property("active_kick_min_duration_before_stop_clear", &R::active_kick_min_duration_before_stop_clear)
      .property("active_kick_stop_speed", &R::active_kick_stop_speed);
}

std::string Level17SoccerBowlingRule::get_level17_state() const {
  switch (level_17_state) {
    case PLAYING: return "PLAYING";
    case COMPLETED_OR_FAILED: return "COMPLETED_OR_FAILED";
  }
  // Reached only if the state holds a value outside the enum. Leaving default out of the switch
  // lets the compiler warn when a new state has no case.
  return "UNKNOWN";
}

// --- Start-up -------------------------------------------------------------------------------------

void Level17SoccerBowlingRule::_cache_rule_nodes() {
  _front_area = get_node_as<Area3D>(front_goal_fail_area_path);
  _kick_zone = get_node_as<Area3D>(lane17_penalty_kick_zone_path);
  _stand_area = get_node_as<Area3D>(lane17_penalty_spot_player_area_path);
  _true_pins_root = get_node_as<Node3D>(true_pins_root_path);
  _goal_target = get_node_as<Node3D>(goal_target_path);
  _lane17_target = get_node_as<Node3D>(lane17_target_path);
  _front_flash = get_node_as<Node3D>(front_goal_invalid_flash_path);
  _armed_flash = get_node_as<Node3D>(lane17_penalty_kick_armed_flash_path);
  _invalid_origin_flash = get_node_as<Node3D>(invalid_kick_origin_flash_path);
  _complete_pulse = get_node_as<Node3D>(lane17_complete_pulse_path);
  _parking_clue_pulse = get_node_as<Node3D>(parking_route_clue_pulse_path);
  _return_to_ball_guide = get_node_as<Node3D>(return_to_ball_guide_path);
  _pin_hit_audio = get_node_or_null(pin_hit_bonus_audio_path);
  // Must come after _true_pins_root is set, since the pins are read from that node's children.
  _collect_pins();
}

void Level17SoccerBowlingRule::_collect_pins() {
  // Emptying the lists and the pip count first keeps a second call from adding each pin twice.
  _pins.clear();
  _decoys.clear();
  _registered_pips = 0;
  if (Node3D* root = _true_pins_root.get()) {
    for (Node* child : root->get_children()) {
      auto* pin_node = dynamic_cast<Node3D*>(child);
      if (!pin_node) continue;
      Pin pin;
      // The node name is the key in _knocked, so names must differ between pins or two of them
      // would count as one.
      pin.id = pin_node->get_name();
      pin.area = pin_node->get_node_as<Area3D>(NodePath("PinTargetArea"));
      pin.standing = pin_node->get_node_as<Node3D>(NodePath("BowlingPinTargetVisual"));
      pin.knocked = pin_node->get_node_as<Node3D>(NodePath("BowlingPinHitVisual"));
      // The pip shares the pin's two-digit suffix: TruePin07 lights CounterPip07.
      const std::string suffix = pin.id.size() >= 2 ? pin.id.substr(pin.id.size() - 2) : pin.id;
      // The pip is looked up from the rule node, not from the pin. A name shorter than two
      // characters is used whole, so a pin called "7" looks for CounterPip7.
      pin.pip = get_node_as<Node3D>(NodePath(bowling_counter_pips_path.to_string() + "/CounterPip" + suffix));
      if (pin.pip) ++_registered_pips;
      // The pin is kept even when its area, visuals or pip were not found; validation counts areas
      // and pips separately.
      _pins.push_back(std::move(pin));
    }
  }
  // Both decoy lanes go into one list, as a hit is handled the same way in either. A root that is
  // not found is skipped.
  for (const NodePath* path : {&lane_a_decoy_pins_root_path, &lane_c_decoy_pins_root_path}) {
    Node* root = get_node_or_null(*path);
    if (!root) continue;
    for (Node* child : root->get_children()) {
      auto* area = child->get_node_as<Area3D>(NodePath("DecoyPinInvalidArea"));
      // Without an area a decoy cannot be hit, so it is left out. A decoy without a flash is still
      // kept and its hits are counted.
      if (area) _decoys.push_back({area, child->get_node_as<Node3D>(NodePath("DecoyPinInvalidFlash"))});
    }
  }
}

void Level17SoccerBowlingRule::_connect_rule_nodes() {
  // The ball is reached through its interface. If it does not offer the signal, nothing is
  // connected here and the validation step logs it.
  if (auto* source = dynamic_cast<KickedSource*>(_ball())) {
    _connect_once(source->kicked, &Level17SoccerBowlingRule::_on_ball_kicked);
  }
  if (auto* ball = dynamic_cast<BallController*>(_ball())) {
    _connect_once(ball->assist_pushed, &Level17SoccerBowlingRule::_on_ball_assist_pushed);
  }
  if (auto* goal = dynamic_cast<ObjectBasedGoal*>(_front_area.get()))
    goal->object_goal_entered.connect(this, &Level17SoccerBowlingRule::_on_object_goal_entered);
  if (Area3D* stand = _stand_area.get()) stand->body_entered.connect(this, &Level17SoccerBowlingRule::_on_stand_entered);
  for (const Pin& pin : _pins) {
    if (Area3D* area = pin.area.get()) {
      // The signal passes only the body, so the lambda adds which area fired. It holds a weak
      // reference, which yields null instead of a dangling pointer once the area is gone.
      WeakRef<Area3D> ref(area);
      area->body_entered.connect(this, [this, ref](Node* body) { _on_pin_area_entered(body, ref.get()); });
    }
  }
  for (const DecoyPin& decoy : _decoys) {
    if (Area3D* area = decoy.area.get()) {
      WeakRef<Area3D> ref(area);
      area->body_entered.connect(this, [this, ref](Node* body) { _on_decoy_area_entered(body, ref.get()); });
    }
  }
}

void Level17SoccerBowlingRule::_validate_authored_contract() {
  _validate_common_nodes();
  if (RigidBody3D* ball = _ball()) {
    if (!dynamic_cast<KickedSource*>(ball))
      log_error("%s requires Ball.kicked signal for durable kick-origin checks.", get_rule_name());
    else if (!dynamic_cast<BallController*>(ball))
      log_error("%s requires Ball.assist_pushed signal for assist-push kick-origin checks.", get_rule_name());
  }
  _require(_front_area.get(), "FrontGoalFailArea");
  _require(_kick_zone.get(), "Lane17PenaltyKickZone");
  _require(_stand_area.get(), "Lane17PenaltySpotPlayerArea");
  _require(_true_pins_root.get(), "TruePins root");
  _require(_lane17_target.get(), "Lane17 target");
  _require(_goal_target.get(), "GoalTarget");
  // Counts areas, not entries in _pins, because a pin without an area can never be knocked. With
  // nine areas the tenth hit would not come and the lane could not be completed.
  int pin_areas = 0;
  for (const Pin& pin : _pins) pin_areas += pin.area ? 1 : 0;
  // The message texts spell out 10, so a change to TRUE_PIN_COUNT has to be made there as well.
  if (pin_areas != TRUE_PIN_COUNT)
    log_error("%s requires exactly 10 authored PinTargetArea nodes; got %d.", get_rule_name(), pin_areas);
  if (_registered_pips != TRUE_PIN_COUNT)
    log_error("%s requires exactly 10 authored counter pips; got %d.", get_rule_name(), _registered_pips);
  if (_require(_pin_hit_audio.get(), "PinHitBonusPlayer"))
    _validate_feedback_player(_pin_hit_audio.get(), "PinHitBonusPlayer", {});
  // FAILURE is also the only result type _on_object_goal_entered acts on, so an area set up
  // otherwise would not fail the level.
  if (Area3D* area = _front_area.get())
    validate_object_area(*area, ObjectBasedGoal::FAILURE, "FrontGoalFailArea", {});
  // Shared by the kick zone, the pins and the decoys, which all deal with the ball. The stand area
  // deals with the player and gets its own settings below.
  const PlainAreaChecks ball_volume{4, false, kBallVolumeScriptError};
  if (Area3D* zone = _kick_zone.get()) validate_plain_area(*zone, "Lane17PenaltyKickZone", ball_volume);
  for (const Pin& pin : _pins)
    if (Area3D* area = pin.area.get()) validate_plain_area(*area, "PinTargetArea", ball_volume);
  for (const DecoyPin& decoy : _decoys)
    if (Area3D* area = decoy.area.get()) validate_plain_area(*area, "DecoyPinInvalidArea", ball_volume);
  if (Area3D* stand = _stand_area.get())
    validate_plain_area(*stand, "Lane17PenaltySpotPlayerArea", {2, false, kPlayerVolumeScriptError});
  _require_positive(front_goal_invalid_flash_duration, "front_goal_invalid_flash_duration");
  _require_positive(parking_route_clue_pulse_duration, "parking_route_clue_pulse_duration");
  _require_positive(valid_kick_flash_duration, "valid_kick_flash_duration");
  _require_positive(invalid_kick_flash_duration, "invalid_kick_flash_duration");
  _require_positive(complete_pulse_duration, "complete_pulse_duration");
  _require_positive(active_kick_min_duration_before_stop_clear, "active_kick_min_duration_before_stop_clear");
}

// --- Reset and state ------------------------------------------------------------------------------

void Level17SoccerBowlingRule::_reset_local_state() {
  level_17_state = PLAYING;
  _clear_valid_bowling_kick();  // the id counter keeps counting across resets
  _knocked.clear();
  _decoy_hit_count = 0;
  _invalid_kick_origin_count = 0;
  _ignored_player_pin_contacts = 0;
  _ignored_player_spot_contacts = 0;
  _front_goal_failed = false;
  _bowling_completed = false;
  _clear_timed_visuals();
  // The pin looks are set only here and in _knock_pin, not in _apply_state, so clearing _knocked
  // alone would leave fallen pins and lit pips on show.
  for (const Pin& pin : _pins) _show_pin_looks(pin, false);
}

void Level17SoccerBowlingRule::_apply_state() {
  // Every volume follows this one value, so once the level is over no pin, decoy or goal area goes
  // on monitoring.
  const bool open = _is_level_playing() && level_17_state == PLAYING;
  _set_area_monitoring(_front_area.get(), open);
  _set_area_monitoring(_kick_zone.get(), open);
  _set_area_monitoring(_stand_area.get(), open);
  for (const Pin& pin : _pins) _set_area_monitoring(pin.area.get(), open);
  for (const DecoyPin& decoy : _decoys) _set_area_monitoring(decoy.area.get(), open);
  // The flag keeps the flash visible after its time has run out, so a failed level goes on showing
  // why. The return guide below has no such flag and shows only while time remains.
  _set_visible(_front_flash.get(), _front_goal_failed || _get_visual_time(_front_flash.get()) > 0.0);
  _set_visible(_complete_pulse.get(), _bowling_completed || _get_visual_time(_complete_pulse.get()) > 0.0);
  _set_visible(_return_to_ball_guide.get(), _get_visual_time(_return_to_ball_guide.get()) > 0.0);
}

std::vector<Node3D*> Level17SoccerBowlingRule::_get_all_timed_visuals() const {
  // Entries may be null, since unresolved references are not filtered out. Pin looks are absent
  // because they follow the knocked state, not a timer.
  std::vector<Node3D*> visuals = {_parking_clue_pulse.get(), _front_flash.get(),    _armed_flash.get(),
                                  _invalid_origin_flash.get(), _complete_pulse.get(), _return_to_ball_guide.get()};
  for (const DecoyPin& decoy : _decoys) visuals.push_back(decoy.flash.get());
  return visuals;
}

void Level17SoccerBowlingRule::_show_pin_looks(const Pin& pin, bool knocked) const {
  _set_visible(pin.standing.get(), !knocked);
  _set_visible(pin.knocked.get(), knocked);
  _set_visible(pin.pip.get(), knocked);
}

// --- The valid bowling kick -----------------------------------------------------------------------

bool Level17SoccerBowlingRule::_ball_in_kick_zone() const {
  RigidBody3D* ball = _ball();
  // Tests the ball's position at the moment of the call instead of tracking enter and exit
  // signals, so there is no overlap state to keep in step. Without a ball the answer is false.
  return ball && area_contains_global_point(_kick_zone.get(), ball->get_global_position(), kick_zone_point_margin);
}

void Level17SoccerBowlingRule::_on_ball_kicked(Node3D* ball, Vector3, Vector3, Vector3) {
  if (!_is_live() || !ball || ball != _ball()) return;
  if (_ball_in_kick_zone()) {
    _arm_valid_bowling_kick();
    return;
  }
  // A kick from elsewhere cancels an earlier valid one. If the ball is kicked from the zone and
  // then kicked again halfway down the lane, the pins it reaches afterwards do not count.
  _clear_valid_bowling_kick();
  ++_invalid_kick_origin_count;
  _show_visual_for(_invalid_origin_flash.get(), invalid_kick_flash_duration);
}

void Level17SoccerBowlingRule::_on_ball_assist_pushed(Node3D* ball, Vector3, Vector3, Vector3) {
  // Unlike a kick, a push from outside the zone is neither counted nor flashed as invalid.
  if (!_is_live() || !ball || ball != _ball()) return;
  if (_ball_in_kick_zone()) _arm_valid_bowling_kick();  // a push from elsewhere leaves the token as it was
}

void Level17SoccerBowlingRule::_arm_valid_bowling_kick() {
  // The current time goes into the token so that _physics_process can tell how long ago the kick
  // was.
  _token.arm(KICK_ZONE_ORIGIN, _now_msec());
  _show_visual_for(_armed_flash.get(), valid_kick_flash_duration);
}

void Level17SoccerBowlingRule::_physics_process(double /*delta*/) {
  RigidBody3D* ball = _ball();
  if (!_token.armed || !ball) return;
  // Converts seconds to whole milliseconds and drops any fraction: 0.25 becomes 250.
  const uint64_t min_msec = uint64_t(active_kick_min_duration_before_stop_clear * 1000.0);
  // Gives the ball time to pick up speed; otherwise a kick could be cancelled while the ball is
  // still nearly at rest. With a minimum of 250 and a token armed at tick 4000, the speed is first
  // checked at tick 4250.
  if (_now_msec() - _token.armed_tick_msec < min_msec) return;
  // The full velocity counts, vertical part included, so a ball that is still bouncing keeps its
  // token. A stop speed of 0 still matches a ball at complete rest.
  if (glm::length(ball->get_linear_velocity()) <= active_kick_stop_speed) _clear_valid_bowling_kick();
}

// --- Pins -----------------------------------------------------------------------------------------

void Level17SoccerBowlingRule::_on_pin_area_entered(Node* body, Area3D* area) {
  if (!_is_live()) return;
  // Tested before the ball so that a player walking into a pin is only counted and sets off no
  // invalid-kick flash.
  if (_is_player(body)) {
    ++_ignored_player_pin_contacts;
    return;
  }
  if (!_is_ball(body)) return;
  const Pin* pin = nullptr;
  // The null test matters: a pin whose own area is gone also yields null and would otherwise match
  // a null area.
  for (const Pin& candidate : _pins)
    if (area && candidate.area.get() == area) pin = &candidate;
  if (!pin) {
    log_error("%s received pin hit from an unknown authored area.", get_rule_name());
    return;
  }
  if (!_token.is_valid_from(KICK_ZONE_ORIGIN)) {
    // Shares its counter with _on_ball_kicked and rises on each contact. A kick from outside the
    // zone that then touches two pins adds three: one for the kick and two for the pins.
    ++_invalid_kick_origin_count;
    _show_visual_for(_invalid_origin_flash.get(), invalid_kick_flash_duration);
    return;
  }
  _knock_pin(*pin);  // the token stays armed: one kick may knock several pins
}

void Level17SoccerBowlingRule::_knock_pin(const Pin& pin) {
  // A ball that rolls back into a fallen pin stops here, so the sound does not replay and the
  // first kick's id stays recorded.
  if (_knocked.count(pin.id)) return;
  _knocked[pin.id] = _token.active_id;
  _show_pin_looks(pin, true);
  _play_feedback_audio(_pin_hit_audio.get(), pin.id, "pin hit");
  // Checked after this pin has been recorded, so the tenth pin itself completes the lane.
  if (get_hit_pin_count() >= TRUE_PIN_COUNT) _complete_lane();
}

void Level17SoccerBowlingRule::_complete_lane() {
  // Keeps the level from being completed twice if another contact arrives after the lane is
  // finished.
  if (level_17_state == COMPLETED_OR_FAILED) return;
  _bowling_completed = true;
  level_17_state = COMPLETED_OR_FAILED;
  _show_visual_for(_complete_pulse.get(), complete_pulse_duration);
  // Needs the new state and flag already set, because it derives the closed volumes and the
  // lasting pulse from them. The level is reported complete only after that.
  _apply_state();
  _complete_level(_lane17_target.get());
}

void Level17SoccerBowlingRule::_on_decoy_area_entered(Node* body, Area3D* area) {
  if (!_is_live() || !_is_ball(body)) return;
  // A decoy hit costs nothing but a flash: it neither fails the level nor clears the token, so the
  // same kick can still knock true pins.
  ++_decoy_hit_count;
  for (const DecoyPin& decoy : _decoys)
    if (decoy.area.get() == area) _show_visual_for(decoy.flash.get(), decoy_invalid_flash_duration);
}

void Level17SoccerBowlingRule::_on_stand_entered(Node* body) {
  // Standing on the spot only adds to a counter. Whether a kick is valid depends on where the ball
  // is, not the player.
  if (_is_player(body)) ++_ignored_player_spot_contacts;
}

void Level17SoccerBowlingRule::_on_object_goal_entered(int result_type, Node3D* body, Area3D* trigger,
                                                      int64_t /*event_physics_frame*/) {
  if (!_is_live() || !_is_ball(body)) return;
  // Both the area and the result type must match; anything else is ignored without a message.
  if (trigger != _front_area.get() || result_type != ObjectBasedGoal::FAILURE) return;
  // Set before _apply_state, which closes the volumes by the state and keeps the front flash up by
  // this flag.
  _front_goal_failed = true;
  level_17_state = COMPLETED_OR_FAILED;
  _show_visual_for(_front_flash.get(), front_goal_invalid_flash_duration);
  _apply_state();
  _fail_level(_goal_target.get());
}

// Reads 0 while the rule is outside the scene tree. The ticks serve only to measure the time since
// a kick.
uint64_t Level17SoccerBowlingRule::_now_msec() const { return get_tree() ? get_tree()->os().get_ticks_msec() : 0; }

}  // namespace qv
