/*
 * Settles a level where the ball's motion decides which goal is right: the target goal wants it
 * stopped, the own goal wants it moving. While playing, each physics step judges the motion,
 * stores the answer, and tints both goals from it. A kick or an assist push marks the ball as
 * moving at once, without waiting for that step. A goal entry judges the motion afresh, and that
 * answer fixes the counter, the label and the result.
 */
#include "game/levels/rules/level_21_shy_goal_rule.h"

#include "engine/core/log.h"
#include "engine/core/node3d.h"
#include "engine/physics/area3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance3d.h"
#include "game/ball/ball_controller.h"
#include "game/gameplay/ball_interfaces.h"
#include "game/levels/rules/area_contract_checks.h"

namespace qv {

namespace {

// Walks the whole subtree, starting with the node itself, and appends without clearing, so several
// branches can fill one list. A null node adds nothing.
void collect_meshes(Node* node, std::vector<WeakRef<MeshInstance3D>>& out) {
  if (!node) return;
  if (auto* mesh = dynamic_cast<MeshInstance3D*>(node)) out.emplace_back(mesh);
  for (Node* child : node->get_children()) collect_meshes(child, out);
}

std::shared_ptr<StandardMaterial3D> tint_material(Color albedo, Color emission, double energy) {
  auto material = std::make_shared<StandardMaterial3D>();
  material->albedo_color = albedo;
  material->roughness = 0.78f;
  // Alpha blending is switched on because the albedo colours passed in have an alpha of 0.78.
  material->transparency = StandardMaterial3D::TRANSPARENCY_ALPHA;
  material->emission_enabled = true;
  material->emission = emission;
  material->emission_energy = float(energy);
  return material;
}

const Color kSuccessAlbedo{0.12f, 1.0f, 0.38f, 0.78f};
const Color kSuccessEmission{0.04f, 1.0f, 0.22f, 1.0f};
const Color kFailureAlbedo{1.0f, 0.1f, 0.05f, 0.78f};
const Color kFailureEmission{1.0f, 0.03f, 0.02f, 1.0f};

}  // namespace

QV_REGISTER_CLASS(Level21Rule) {
  using R = Level21Rule;
  c.property("target_goal_area_path", &R::target_goal_area_path)
      .property("own_goal_area_path", &R::own_goal_area_path)
      .property("target_goal_path", &R::target_goal_path)
      .property("own_goal_path", &R::own_goal_path)
      .property("ball_stop_speed_threshold", &R::ball_stop_speed_threshold)
      .property("ball_stop_angular_threshold", &R::ball_stop_angular_threshold)
      .property("goal_feedback_emission_energy", &R::goal_feedback_emission_energy);
}

std::string Level21Rule::get_level21_state() const {
  switch (level_21_state) {
    case PLAYING:
      return "PLAYING";
    case COMPLETED_OR_FAILED:
      return "COMPLETED_OR_FAILED";
  }
  return "UNKNOWN";
}

// Not const, because asking judges the ball again and stores the answer. The tint is not refreshed
// until _apply_state next runs.
std::string Level21Rule::get_ball_motion_state() {
  _judge_ball_stopped();
  return _last_ball_motion_state;
}

bool Level21Rule::is_ball_stopped_for_goal() { return _judge_ball_stopped(); }

// Judged from the ball at the time of the call, not read from the meshes, so it can be ahead of
// the tint on screen.
std::string Level21Rule::get_target_goal_visual_state() {
  return _judge_ball_stopped() ? "SUCCESS_WHEN_STOPPED" : "FAILURE_WHEN_MOVING";
}

std::string Level21Rule::get_own_goal_visual_state() {
  return _judge_ball_stopped() ? "FAILURE_WHEN_STOPPED" : "SUCCESS_WHEN_MOVING";
}

// --- Start-up -------------------------------------------------------------------------------------

void Level21Rule::_cache_rule_nodes() {
  _target_area = get_node_as<Area3D>(target_goal_area_path);
  _own_area = get_node_as<Area3D>(own_goal_area_path);
  _target_goal = get_node_as<Node3D>(target_goal_path);
  _own_goal = get_node_as<Node3D>(own_goal_path);
  // Emptied first, because collect_meshes appends and a second caching pass would list the same
  // meshes twice.
  _target_meshes.clear();
  _own_meshes.clear();
  // Two branches feed the target goal's list, so one may be absent and the goal still gets its
  // tint. These paths are fixed here and do not follow target_goal_path.
  collect_meshes(get_node_or_null(NodePath("../GoalTarget/TeamColorFeedback")), _target_meshes);
  collect_meshes(get_node_or_null(NodePath("../GoalTarget/MotionTargetGoalFeedback")), _target_meshes);
  collect_meshes(get_node_or_null(NodePath("../GoalOwn/TeamColorFeedback")), _own_meshes);
  // The emission energy is read while the materials are built, so a later change to it has no
  // effect on them until this method runs again.
  _target_success_material = tint_material(kSuccessAlbedo, kSuccessEmission, goal_feedback_emission_energy);
  _target_failure_material = tint_material(kFailureAlbedo, kFailureEmission, goal_feedback_emission_energy);
  _own_success_material = tint_material(kSuccessAlbedo, kSuccessEmission, goal_feedback_emission_energy);
  _own_failure_material = tint_material(kFailureAlbedo, kFailureEmission, goal_feedback_emission_energy);
}

void Level21Rule::_connect_rule_nodes() {
  if (Area3D* area = _target_area.get())
    _connect_once(area->body_entered, &Level21Rule::_on_target_goal_body_entered);
  if (Area3D* area = _own_area.get())
    _connect_once(area->body_entered, &Level21Rule::_on_own_goal_body_entered);
  // The two casts are independent: a ball may offer one signal, both or neither. Both lead to the
  // same handler, since a kick and a push mean the same for the tint.
  if (auto* source = dynamic_cast<KickedSource*>(_ball()))
    _connect_once(source->kicked, &Level21Rule::_on_ball_moved);
  if (auto* ball = dynamic_cast<BallController*>(_ball()))
    _connect_once(ball->assist_pushed, &Level21Rule::_on_ball_moved);
}

void Level21Rule::_validate_authored_contract() {
  _validate_common_nodes();
  _require(_target_goal.get(), "GoalTarget");
  _require(_own_goal.get(), "GoalOwn");
  if (_require(_target_area.get(), "MotionTargetGoalArea"))
    validate_plain_area(*_target_area.get(), "MotionTargetGoalArea", {4, true});
  if (_require(_own_area.get(), "MotionOwnGoalArea"))
    validate_plain_area(*_own_area.get(), "MotionOwnGoalArea", {4, true});
  if (_target_meshes.empty())
    log_error(
        "%s requires authored feedback mesh nodes for GoalTarget (TeamColorFeedback or MotionTargetGoalFeedback).",
        get_rule_name());
  if (_own_meshes.empty())
    log_error("%s requires authored feedback mesh nodes for GoalOwn (TeamColorFeedback).", get_rule_name());
  _require_positive(ball_stop_speed_threshold, "ball_stop_speed_threshold");
  _require_positive(ball_stop_angular_threshold, "ball_stop_angular_threshold");
}

// --- Reset and state ------------------------------------------------------------------------------

void Level21Rule::_reset_local_state() {
  level_21_state = PLAYING;
  // A fresh level starts as stopped, which shows the target goal as success until a physics step
  // or a kick says otherwise.
  _last_ball_motion_state = MOTION_STATE_STOPPED;
  _last_resolved_goal.clear();
  _target_stopped_success_count = 0;
  _target_moving_fail_count = 0;
  _own_moving_success_count = 0;
  _own_stopped_fail_count = 0;
  _ignored_player_targets = 0;
}

void Level21Rule::_apply_state() {
  const bool live = _is_live();
  _set_area_monitoring(_target_area.get(), live);
  _set_area_monitoring(_own_area.get(), live);
  // Uses the stored answer and does not look at the ball, so callers judge or set the motion state
  // first.
  const bool stopped = _last_ball_motion_state == MOTION_STATE_STOPPED;
  // The two goals show opposite colours: a stopped ball makes the target green and the own goal
  // red, and a moving ball swaps them.
  _tint(_target_meshes, stopped ? _target_success_material : _target_failure_material);
  _tint(_own_meshes, stopped ? _own_failure_material : _own_success_material);
}

void Level21Rule::_tint(const std::vector<WeakRef<MeshInstance3D>>& meshes,
                        const std::shared_ptr<StandardMaterial3D>& material) {
  // The meshes of one goal share a single material object, so editing it would recolour all of
  // them. Meshes that are gone are skipped.
  for (const WeakRef<MeshInstance3D>& ref : meshes)
    if (MeshInstance3D* mesh = ref.get()) mesh->material_override = material;
}

// --- Motion ---------------------------------------------------------------------------------------

bool Level21Rule::_judge_ball_stopped() {
  RigidBody3D* ball = _ball();
  bool stopped = true;
  // A sleeping ball counts as stopped without reading its velocities, and so does a missing ball.
  if (ball && !ball->is_sleeping()) {
    const Vector3 velocity = ball->get_linear_velocity();
    // Vertical speed is left out, so a ball dropping straight down without spin counts as stopped.
    const double horizontal = glm::length(Vector3(velocity.x, 0.0f, velocity.z));
    const double spin = glm::length(ball->get_angular_velocity());
    // Both limits must hold, and a value equal to its limit still passes. A ball spinning fast on
    // the spot is therefore moving.
    stopped = horizontal <= ball_stop_speed_threshold && spin <= ball_stop_angular_threshold;
  }
  _last_ball_motion_state = stopped ? MOTION_STATE_STOPPED : MOTION_STATE_MOVING;
  return stopped;
}

void Level21Rule::_physics_process(double /*delta*/) {
  // Gated by the rule's own state only: the tint follows the ball through a level reset too.
  if (level_21_state != PLAYING) return;
  // Has to come before _apply_state, which would otherwise tint the goals from the previous step's
  // answer.
  _judge_ball_stopped();
  _apply_state();
}

void Level21Rule::_on_ball_moved(Node3D* /*ball*/, Vector3, Vector3, Vector3) {
  // Any state: a kick after the result still shows the moving tint.
  _last_ball_motion_state = MOTION_STATE_MOVING;
  // The state was set by hand, so the tint turns whatever speed the ball reports now. While the
  // level is playing, the next physics step judges it again.
  _apply_state();
}

// --- Goals ----------------------------------------------------------------------------------------

void Level21Rule::_on_target_goal_body_entered(Node* body) { _resolve_entry(body, true); }

void Level21Rule::_on_own_goal_body_entered(Node* body) { _resolve_entry(body, false); }

void Level21Rule::_resolve_entry(Node* body, bool target_goal) {
  if (!_is_live()) return;
  if (_is_player(body)) {
    ++_ignored_player_targets;
    return;
  }
  if (!_is_ball(body)) return;
  // Judged again here because the ball may have changed since the last physics step, and the
  // result should rest on its motion at entry.
  const bool stopped = _judge_ball_stopped();
  // Equal values mean success: target and stopped is true == true, own and moving is false ==
  // false. The mixed pairs, target while moving and own while stopped, fail.
  const bool success = target_goal == stopped;
  if (target_goal) {
    // The conditional picks the counter itself, so the increment lands on exactly one of the two.
    ++(stopped ? _target_stopped_success_count : _target_moving_fail_count);
    _last_resolved_goal = stopped ? "GoalTargetStoppedSuccess" : "GoalTargetMovingFailure";
  } else {
    ++(stopped ? _own_stopped_fail_count : _own_moving_success_count);
    _last_resolved_goal = stopped ? "GoalOwnStoppedFailure" : "GoalOwnMovingSuccess";
  }
  // Made final before the tint and the result call, which also ends the per-step judging and
  // leaves the goals coloured by the motion that decided the level.
  level_21_state = COMPLETED_OR_FAILED;
  _apply_state();
  Node3D* goal = target_goal ? _target_goal.get() : _own_goal.get();
  if (success)
    _complete_level(goal);
  else
    _fail_level(goal);
}

}  // namespace qv
