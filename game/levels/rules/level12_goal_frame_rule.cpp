/*
 * Decides the level by which part of the goal the ball touches: the net area fails it, while
 * either post or the crossbar completes it. The player's clue trigger is optional and changes only
 * feedback, starting a pulse, a route guide and a brightness boost. Signal handlers record the
 * outcome and fill countdown fields, `_apply_goal_frame_state` turns those into monitoring and
 * visibility, and `_process` runs the countdowns down and animates the hint. Handlers must
 * therefore set their flags and countdowns before applying the state.
 */
#include "game/levels/rules/level12_goal_frame_rule.h"

#include <algorithm>
#include <cmath>

#include "engine/core/class_registry.h"
#include "engine/core/log.h"
#include "engine/core/node3d.h"
#include "engine/physics/area3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance3d.h"
#include "game/goals/trigger_volumes.h"

namespace qv {

QV_REGISTER_CLASS(Level12GoalFrameRule) {
  c.property("frame_clue_player_trigger_path", &Level12GoalFrameRule::frame_clue_player_trigger_path)
      .property("goal_net_fail_area_path", &Level12GoalFrameRule::goal_net_fail_area_path)
      .property("left_post_score_area_path", &Level12GoalFrameRule::left_post_score_area_path)
      .property("right_post_score_area_path", &Level12GoalFrameRule::right_post_score_area_path)
      .property("crossbar_score_area_path", &Level12GoalFrameRule::crossbar_score_area_path)
      .property("goal_target_path", &Level12GoalFrameRule::goal_target_path)
      .property("goal_frame_valid_glow_path", &Level12GoalFrameRule::goal_frame_valid_glow_path)
      .property("goal_frame_hint_pulse_path", &Level12GoalFrameRule::goal_frame_hint_pulse_path)
      .property("goal_net_invalid_visual_path", &Level12GoalFrameRule::goal_net_invalid_visual_path)
      .property("goal_net_invalid_flash_path", &Level12GoalFrameRule::goal_net_invalid_flash_path)
      .property("frame_hit_success_flash_path", &Level12GoalFrameRule::frame_hit_success_flash_path)
      .property("frame_clue_seen_pulse_path", &Level12GoalFrameRule::frame_clue_seen_pulse_path)
      .property("return_to_ball_guide_path", &Level12GoalFrameRule::return_to_ball_guide_path)
      .property("frame_clue_seen_pulse_duration", &Level12GoalFrameRule::frame_clue_seen_pulse_duration)
      .property("goal_net_invalid_flash_duration", &Level12GoalFrameRule::goal_net_invalid_flash_duration)
      .property("frame_hit_success_flash_duration", &Level12GoalFrameRule::frame_hit_success_flash_duration)
      .property("return_to_ball_guide_duration", &Level12GoalFrameRule::return_to_ball_guide_duration)
      .property("frame_hint_pulse_period", &Level12GoalFrameRule::frame_hint_pulse_period)
      .property("frame_hint_pulse_min_alpha", &Level12GoalFrameRule::frame_hint_pulse_min_alpha)
      .property("frame_hint_pulse_max_alpha", &Level12GoalFrameRule::frame_hint_pulse_max_alpha)
      .property("frame_hint_clue_boost_duration", &Level12GoalFrameRule::frame_hint_clue_boost_duration)
      .property("frame_hint_clue_boost_alpha", &Level12GoalFrameRule::frame_hint_clue_boost_alpha);
}

namespace {

/// What a period that is not above 0 is replaced by, so the pulse never divides by it.
constexpr float kSafePulsePeriod = 1.15f;
// Emission at the lowest pulse alpha; the upper value below belongs to the boost alpha, so an
// ordinary pulse peak stays under it when the boost alpha is the higher one.
constexpr double kMinEmission = 1.35;
constexpr double kMaxEmission = 2.8;
// One full turn in radians, so a phase equal to the period completes one sine cycle.
constexpr double kTau = 6.283185307179586;

}  // namespace

void Level12GoalFrameRule::_cache_rule_nodes() {
  _clue_trigger = get_node_as<Area3D>(frame_clue_player_trigger_path);
  _net_area = get_node_as<Area3D>(goal_net_fail_area_path);
  _left_post_area = get_node_as<Area3D>(left_post_score_area_path);
  _right_post_area = get_node_as<Area3D>(right_post_score_area_path);
  _crossbar_area = get_node_as<Area3D>(crossbar_score_area_path);
  _goal_target = get_node_as<Node3D>(goal_target_path);
  _valid_glow = get_node_as<Node3D>(goal_frame_valid_glow_path);
  _hint_pulse = get_node_as<Node3D>(goal_frame_hint_pulse_path);
  _net_invalid_visual = get_node_as<Node3D>(goal_net_invalid_visual_path);
  _net_invalid_flash = get_node_as<Node3D>(goal_net_invalid_flash_path);
  _frame_hit_flash = get_node_as<Node3D>(frame_hit_success_flash_path);
  _clue_seen_pulse = get_node_as<Node3D>(frame_clue_seen_pulse_path);
  _return_guide = get_node_as<Node3D>(return_to_ball_guide_path);
  // Emptied first so that caching again does not keep driving materials from an earlier pass.
  _hint_materials.clear();
  if (Node3D* pulse = _hint_pulse.get()) _collect_hint_materials(pulse);
}

// Walks the tree below `node` depth first. The node passed in is not examined itself, so a mesh
// placed directly on the hint pulse root is not animated. Meshes without a StandardMaterial3D
// override are passed over, but their children are still visited.
void Level12GoalFrameRule::_collect_hint_materials(Node* node) {
  for (Node* child : node->get_children()) {
    if (auto* mesh = dynamic_cast<MeshInstance3D*>(child)) {
      if (auto* source = dynamic_cast<StandardMaterial3D*>(mesh->material_override.get())) {
        // A copy of our own, so meshes elsewhere that share the material keep their look.
        auto copy = std::static_pointer_cast<StandardMaterial3D>(source->duplicate());
        // The mesh and the list share ownership of the copy, so alpha written through the list
        // shows on the mesh. `source` must not be used after this assignment, which may release
        // the last reference to it.
        mesh->material_override = copy;
        _hint_materials.push_back(std::move(copy));
      }
    }
    _collect_hint_materials(child);
  }
}

// The clue trigger is connected twice for different purposes: its activation signal gives the
// player the clue, and its plain body signal counts balls that touch it.
void Level12GoalFrameRule::_connect_rule_nodes() {
  if (auto* clue = dynamic_cast<SwitchTrigger*>(_clue_trigger.get()))
    _connect_once(clue->switch_activated, &Level12GoalFrameRule::_on_frame_clue_activated);
  if (Area3D* clue = _clue_trigger.get())
    _connect_once(clue->body_entered, &Level12GoalFrameRule::_on_frame_clue_body_entered);
  for (Area3D* area : {_net_area.get(), _left_post_area.get(), _right_post_area.get(), _crossbar_area.get()})
    if (auto* goal = dynamic_cast<ObjectBasedGoal*>(area))
      _connect_once(goal->object_goal_entered, &Level12GoalFrameRule::_on_ball_area_entered);
}

void Level12GoalFrameRule::_validate_authored_contract() {
  _validate_common_nodes();
  _require(_clue_trigger.get(), "FrameCluePlayerTrigger");
  _require(_net_area.get(), "GoalNetFailArea");
  _require(_left_post_area.get(), "LeftPostScoreArea");
  _require(_right_post_area.get(), "RightPostScoreArea");
  _require(_crossbar_area.get(), "CrossbarScoreArea");
  _require(_goal_target.get(), "GoalTarget");
  _require(_hint_pulse.get(), "GoalFrameHintPulse");
  // Checked only when the pulse node exists, because a missing node has already been reported
  // above.
  if (_hint_pulse && _hint_materials.empty())
    log_error("%s GoalFrameHintPulse must contain MeshInstance3D children whose material_override is a "
              "StandardMaterial3D.",
              get_rule_name());
  _require_positive(frame_clue_seen_pulse_duration, "frame_clue_seen_pulse_duration");
  _require_positive(goal_net_invalid_flash_duration, "goal_net_invalid_flash_duration");
  _require_positive(frame_hit_success_flash_duration, "frame_hit_success_flash_duration");
  _require_positive(return_to_ball_guide_duration, "return_to_ball_guide_duration");
  // Written as a negated comparison so that NaN fails it along with zero and negative values;
  // infinity passes the first half and is caught by the second.
  if (!(frame_hint_pulse_period > 0.0f) || !std::isfinite(frame_hint_pulse_period)) {
    log_error("%s requires frame_hint_pulse_period > 0.", get_rule_name());
    // The pulse divides by the period; a broken one would hand the renderer NaN alphas.
    frame_hint_pulse_period = kSafePulsePeriod;
  }
  // The negated form reports NaN too. Unlike the period, the alphas are reported but not replaced,
  // which is why the hint update tests its results before using them.
  if (!(frame_hint_pulse_min_alpha >= 0.0f && frame_hint_pulse_max_alpha > frame_hint_pulse_min_alpha))
    log_error("%s requires 0 <= frame_hint_pulse_min_alpha < frame_hint_pulse_max_alpha.", get_rule_name());
  _require_positive(frame_hint_clue_boost_duration, "frame_hint_clue_boost_duration");
  // Equal values are accepted: the boost then holds the hint at its normal peak until it runs out.
  if (!(frame_hint_clue_boost_alpha >= frame_hint_pulse_max_alpha))
    log_error("%s requires frame_hint_clue_boost_alpha >= frame_hint_pulse_max_alpha.", get_rule_name());
  if (Area3D* clue = _clue_trigger.get()) {
    if (!is_exactly<SwitchTrigger>(clue)) log_error("FrameCluePlayerTrigger must use SwitchTrigger.");
    auto* sw = dynamic_cast<SwitchTrigger*>(clue);
    if (sw && sw->accepted_object != SwitchTrigger::PLAYER)
      log_error("FrameCluePlayerTrigger must accept only the player.");
  }
  // The three frame areas share one rule, and the null test in their loop is needed because each
  // area's own name is read for the message.
  if (Area3D* net = _net_area.get()) _validate_object_area(net, ObjectBasedGoal::FAILURE, "GoalNetFailArea");
  for (Area3D* area : {_left_post_area.get(), _right_post_area.get(), _crossbar_area.get()})
    if (area) _validate_object_area(area, ObjectBasedGoal::SUCCESS, area->get_name());
}

void Level12GoalFrameRule::_reset_local_state() {
  goal_frame_state = PLAYING;
  _clue_seen_pulse_left = 0.0;
  _net_invalid_flash_left = 0.0;
  _frame_hit_flash_left = 0.0;
  _return_guide_left = 0.0;
  // Phase zero is the middle of the pulse, not its low point: the sine is 0 there, so with alphas
  // from 0.2 to 0.6 the hint starts at 0.4.
  _pulse_phase = 0.0;
  _clue_boost_left = 0.0;
  _last_pulse_alpha = 0.0;
  _clue_seen = false;
  _net_goal_failed = false;
  _frame_goal_completed = false;
  _ball_clue_contacts = 0;
  _last_frame_target_name.clear();
  _clear_timed_visuals();
}

// Derives everything from the live check, the outcome flags and the countdowns, so it can be
// called again at any time. A visual shown directly by a handler would be hidden here if its
// countdown had not been set.
void Level12GoalFrameRule::_apply_goal_frame_state() {
  const bool playing = _is_live();
  for (Area3D* area : {_net_area.get(), _left_post_area.get(), _right_post_area.get(), _crossbar_area.get()})
    _set_area_monitoring(area, playing);
  // The clue stops monitoring once seen, while the ball areas keep listening until the attempt
  // ends.
  _set_area_monitoring(_clue_trigger.get(), playing && !_clue_seen);

  // After the level ends, the visual that explains the result stays: the frame glow after a frame
  // hit, the invalid net marking after a net hit.
  _set_visible(_valid_glow.get(), playing || _frame_goal_completed);
  _set_visible(_hint_pulse.get(), playing);
  _set_visible(_net_invalid_visual.get(), playing || _net_goal_failed);
  _set_visible(_net_invalid_flash.get(), _net_invalid_flash_left > 0.0);
  _set_visible(_frame_hit_flash.get(), _frame_hit_flash_left > 0.0);
  _set_visible(_clue_seen_pulse.get(), _clue_seen_pulse_left > 0.0);
  _set_visible(_return_guide.get(), _clue_seen && _return_guide_left > 0.0);
}

// The countdowns run without a live check, so a flash started by the deciding hit can still run
// out and be hidden after the state has become final.
void Level12GoalFrameRule::_process(double delta) {
  _clue_seen_pulse_left = _tick_visual_timer(_clue_seen_pulse_left, delta, _clue_seen_pulse.get());
  _net_invalid_flash_left = _tick_visual_timer(_net_invalid_flash_left, delta, _net_invalid_flash.get());
  _frame_hit_flash_left = _tick_visual_timer(_frame_hit_flash_left, delta, _frame_hit_flash.get());
  _return_guide_left = _tick_visual_timer(_return_guide_left, delta, _return_guide.get());
  _update_frame_hint(delta);
}

// Computes one alpha for the hint and writes it, with a matching emission, to each collected
// material. Called every frame, and once with a zero delta when the clue is found.
void Level12GoalFrameRule::_update_frame_hint(double delta) {
  Node3D* pulse_node = _hint_pulse.get();
  if (!pulse_node) return;
  const bool playing = _is_live();
  pulse_node->set_visible(playing);
  if (!playing) {
    // Reports no pulse while the hint is hidden, instead of leaving the last visible alpha behind.
    _last_pulse_alpha = 0.0;
    return;
  }
  // Validation already replaced a broken period; this also covers one changed while playing.
  const double period =
      frame_hint_pulse_period > 0.0f && std::isfinite(frame_hint_pulse_period) ? frame_hint_pulse_period : kSafePulsePeriod;
  const double min_alpha = frame_hint_pulse_min_alpha;
  const double max_alpha = frame_hint_pulse_max_alpha;
  // Kept within one period: the sine is periodic and a long session keeps its precision.
  _pulse_phase = std::fmod(_pulse_phase + delta, period);
  // Moves the sine from -1..1 to 0..1. With a period of 1.2 seconds, phase 0.3 gives 1 and the
  // maximum alpha, and phase 0.9 gives 0 and the minimum.
  const double pulse = 0.5 + 0.5 * std::sin(kTau * _pulse_phase / period);
  double alpha = min_alpha + (max_alpha - min_alpha) * pulse;
  // A boost started with a duration of 0 never enters this branch, so the division below is not
  // reached with that value.
  if (_clue_boost_left > 0.0) {
    // The ratio falls from 1 to 0 as the boost runs out, fading from the boost alpha to the normal
    // peak. With a peak of 0.6, a boost alpha of 1.0 and 1 of 2 seconds left, the ratio is 0.5 and
    // the floor is 0.8.
    const double ratio = std::clamp(_clue_boost_left / double(frame_hint_clue_boost_duration), 0.0, 1.0);
    // Taking the larger value means the boost can lift the pulse but not dim it, and since the
    // floor ends at the normal peak, the pulse takes over from there.
    alpha = std::max(alpha, max_alpha + (double(frame_hint_clue_boost_alpha) - max_alpha) * ratio);
    _clue_boost_left = std::max(0.0, _clue_boost_left - delta);
  }
  // Scales emission over the whole range up to the boost alpha. With a minimum of 0.2, a boost
  // alpha of 1.0 and a current alpha of 0.6, `t` is 0.5 and emission is 2.075. A span of zero or
  // less uses the lowest emission instead of dividing.
  const double span = double(frame_hint_clue_boost_alpha) - min_alpha;
  const double t = span > 0.0 ? (alpha - min_alpha) / span : 0.0;
  const double emission = kMinEmission + (kMaxEmission - kMinEmission) * t;
  // Settings given as NaN or infinity must not reach the renderer.
  if (!std::isfinite(alpha) || !std::isfinite(emission)) return;
  // Stored after the finite test, so a skipped update leaves both this value and the materials at
  // their last good setting.
  _last_pulse_alpha = alpha;
  for (const auto& material : _hint_materials) {
    material->albedo_color.a = float(alpha);
    material->emission_energy = float(emission);
  }
}

std::vector<Area3D*> Level12GoalFrameRule::_get_reset_rearmed_volumes() const {
  return {_net_area.get(), _left_post_area.get(), _right_post_area.get(), _crossbar_area.get(), _clue_trigger.get()};
}

std::vector<Node3D*> Level12GoalFrameRule::_get_all_timed_visuals() const {
  return {_clue_seen_pulse.get(), _net_invalid_flash.get(), _frame_hit_flash.get(), _return_guide.get()};
}

void Level12GoalFrameRule::_on_frame_clue_activated(Node3D* body, Area3D*, int64_t) {
  if (!_is_live() || !_is_player(body)) return;
  // Only the first contact counts; later ones restart neither the guide nor the boost.
  if (_clue_seen) return;
  _clue_seen = true;
  // The countdowns are filled before `_apply_goal_frame_state`, which would otherwise hide the
  // pulse and the guide again at once.
  _clue_seen_pulse_left = frame_clue_seen_pulse_duration;
  _return_guide_left = return_to_ball_guide_duration;
  _clue_boost_left = frame_hint_clue_boost_duration;
  _set_visible(_clue_seen_pulse.get(), true);
  _set_visible(_return_guide.get(), true);
  _apply_goal_frame_state();
  // A zero delta shows the boost immediately at full strength without advancing the pulse phase or
  // using up boost time.
  _update_frame_hint(0.0);
  _schedule_rearm(_get_reset_rearmed_volumes());
}

// Counts balls only and has no live check; it affects neither the clue nor the outcome.
void Level12GoalFrameRule::_on_frame_clue_body_entered(Node* body) {
  if (LevelRule::_is_ball(body)) ++_ball_clue_contacts;
}

void Level12GoalFrameRule::_on_ball_area_entered(int result_type, Node3D* body, Area3D* trigger, int64_t) {
  // The null test on `trigger` matters beyond this line: a missing area also yields null, so a
  // null trigger would otherwise compare equal to it below.
  if (!_is_live() || !LevelRule::_is_ball(body) || !trigger) return;
  if (trigger == _net_area.get() && result_type == ObjectBasedGoal::FAILURE) {
    // The outcome flag and the flash countdown come first because applying the state reads both.
    // The level is failed last, once the final state and its visuals are in place.
    _net_goal_failed = true;
    _net_invalid_flash_left = goal_net_invalid_flash_duration;
    _set_visible(_net_invalid_flash.get(), true);
    goal_frame_state = COMPLETED_OR_FAILED;
    _apply_goal_frame_state();
    _fail_level(_goal_target.get());
    return;
  }
  // Area and result type must both match, so a post wrongly set up to report FAILURE does not end
  // the level either way.
  const bool frame_volume =
      trigger == _left_post_area.get() || trigger == _right_post_area.get() || trigger == _crossbar_area.get();
  if (frame_volume && result_type == ObjectBasedGoal::SUCCESS) {
    _frame_goal_completed = true;
    // Keeps the node name of the part that was hit, since the three frame areas otherwise lead to
    // the same result.
    _last_frame_target_name = trigger->get_name();
    _frame_hit_flash_left = frame_hit_success_flash_duration;
    _set_visible(_frame_hit_flash.get(), true);
    goal_frame_state = COMPLETED_OR_FAILED;
    _apply_goal_frame_state();
    _complete_level(_goal_target.get());
  }
}

std::string Level12GoalFrameRule::get_goal_frame_state() const {
  switch (goal_frame_state) {
    case PLAYING:
      return "PLAYING";
    case COMPLETED_OR_FAILED:
      return "COMPLETED_OR_FAILED";
  }
  return "UNKNOWN";
}

}  // namespace qv
