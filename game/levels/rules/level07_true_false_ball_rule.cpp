/*
 * Sorts the balls under one root into real and decoy by node group and judges goal entries by that
 * identity. Setup resolves the nodes, remembers a spawn transform per ball name and connects the
 * goal and kick signals. After that the signal handlers set the outcome flags and kick counts,
 * while the physics step sends balls past the bounds back to the remembered transforms. A level
 * reset returns the balls through the same helper and clears the state of the attempt.
 */
#include "game/levels/rules/level07_true_false_ball_rule.h"

#include <cmath>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/node3d.h"
#include "engine/physics/area3d.h"
#include "engine/physics/physics_body3d.h"
#include "game/gameplay/ball_interfaces.h"
#include "game/gameplay/goal_interfaces.h"
#include "game/gameplay/transform_resettable.h"
#include "game/goals/trigger_volumes.h"

namespace qv {

QV_REGISTER_CLASS(Level07TrueFalseBallRule) {
  c.property("balls_root_path", &Level07TrueFalseBallRule::balls_root_path)
      .property("ball_spawns_root_path", &Level07TrueFalseBallRule::ball_spawns_root_path)
      .property("true_goal_area_path", &Level07TrueFalseBallRule::true_goal_area_path)
      .property("fake_fail_area_path", &Level07TrueFalseBallRule::fake_fail_area_path)
      .property("visible_goal_path", &Level07TrueFalseBallRule::visible_goal_path)
      .property("out_of_bounds_min_y", &Level07TrueFalseBallRule::out_of_bounds_min_y)
      .property("out_of_bounds_x", &Level07TrueFalseBallRule::out_of_bounds_x)
      .property("out_of_bounds_front_z", &Level07TrueFalseBallRule::out_of_bounds_front_z)
      .property("out_of_bounds_back_z", &Level07TrueFalseBallRule::out_of_bounds_back_z);
}

namespace {

// Identity comes from groups alone. A null ball is neither real nor decoy, so handlers can pass on
// the body of a signal unchecked.
bool is_real(const Node* ball) { return ball && ball->is_in_group("real_ball"); }
bool is_decoy(const Node* ball) { return ball && ball->is_in_group("fake_ball"); }

}  // namespace

void Level07TrueFalseBallRule::_ready() {
  _cache_level_manager();
  _balls_root = get_node_or_null(balls_root_path);
  _ball_spawns_root = get_node_or_null(ball_spawns_root_path);
  _true_area = get_node_as<Area3D>(true_goal_area_path);
  _fake_area = get_node_as<Area3D>(fake_fail_area_path);
  _visible_goal = get_node_as<Node3D>(visible_goal_path);

  // Needs both roots resolved above, and must come before _validate_authored_contract, which
  // reports the balls that have no stored transform.
  _store_ball_spawn_transforms();
  _connect_goal_area(_true_area.get());
  _connect_goal_area(_fake_area.get());
  _connect_ball_kicks();
  _connect_level_manager();
  _validate_authored_contract();
}

// Reads the direct children of the root afresh on each call and skips nodes that are not rigid
// bodies. With no root the list is empty, so the callers' loops do nothing.
std::vector<RigidBody3D*> Level07TrueFalseBallRule::_authored_balls() const {
  std::vector<RigidBody3D*> balls;
  if (Node* root = _balls_root.get())
    for (Node* child : root->get_children())
      if (auto* ball = dynamic_cast<RigidBody3D*>(child)) balls.push_back(ball);
  return balls;
}

// Pairs ball and marker by name: a ball named Ball1 takes the global transform of the node
// Ball1Spawn under the spawns root. The map is filled from _ready, so moving a marker later has no
// effect, and a ball renamed afterwards no longer finds its entry.
void Level07TrueFalseBallRule::_store_ball_spawn_transforms() {
  _spawn_transforms.clear();
  Node* spawns = _ball_spawns_root.get();
  if (!spawns) return;
  for (RigidBody3D* ball : _authored_balls())
    if (auto* marker = dynamic_cast<Node3D*>(spawns->get_node_or_null(NodePath(ball->get_name() + "Spawn"))))
      _spawn_transforms[ball->get_name()] = marker->get_global_transform();
}

// An area that is missing or is no ObjectBasedGoal fails the cast and stays unconnected. Both
// areas share one handler, which tells them apart by the trigger.
void Level07TrueFalseBallRule::_connect_goal_area(Area3D* area) {
  if (auto* goal = dynamic_cast<ObjectBasedGoal*>(area))
    _connect_once(goal->object_goal_entered, &Level07TrueFalseBallRule::_on_object_goal_entered);
}

void Level07TrueFalseBallRule::_connect_ball_kicks() {
  for (RigidBody3D* ball : _authored_balls())
    if (auto* source = dynamic_cast<KickedSource*>(ball))
      _connect_once(source->kicked, &Level07TrueFalseBallRule::_on_ball_kicked);
}

// Reports problems without stopping anything: the rule runs on with the nodes it found.
void Level07TrueFalseBallRule::_validate_authored_contract() const {
  _report_missing_level_manager();
  if (!_balls_root) log_error("Level07TrueFalseBallRule is missing authored Balls root.");
  if (!_ball_spawns_root) log_error("Level07TrueFalseBallRule is missing authored BallSpawns root.");
  if (!_true_area) log_error("Level07TrueFalseBallRule is missing authored TrueBallGoalArea.");
  if (!_fake_area) log_error("Level07TrueFalseBallRule is missing authored FakeBallFailArea.");
  if (!_visible_goal) log_error("Level07TrueFalseBallRule is missing authored VisibleGoal.");
  int real_count = 0;
  for (RigidBody3D* ball : _authored_balls()) {
    const std::string& name = ball->get_name();
    if (!_spawn_transforms.count(name)) log_error("Level07TrueFalseBallRule is missing authored spawn for %s.", name);
    if (!ball->is_in_group("ball")) log_error("Level07TrueFalseBallRule ball is missing ball group: %s.", name);
    // The ball's own `real_ball` setting, read by name: anything but a bool is a mismatch.
    const Variant real_setting = ball->get("real_ball");
    // A setting that is not a bool leaves both flags false, so it is reported for a real ball and
    // a decoy alike.
    const bool says_real = real_setting.type() == Variant::Type::BOOL && real_setting.as_bool();
    const bool says_decoy = real_setting.type() == Variant::Type::BOOL && !real_setting.as_bool();
    // Tested first, so a ball in both groups counts as real here.
    if (is_real(ball)) {
      ++real_count;
      if (!says_real) log_error("Level07TrueFalseBallRule real ball property mismatch on %s.", name);
    } else if (is_decoy(ball)) {
      if (!says_decoy) log_error("Level07TrueFalseBallRule fake ball property mismatch on %s.", name);
    } else {
      log_error("Level07TrueFalseBallRule ball is missing identity group: %s.", name);
    }
  }
  if (real_count != 1) log_error("Level07TrueFalseBallRule expects exactly one real ball, found %d.", real_count);
}

// Result type and trigger must agree, and then the ball must suit the area: a decoy in the true
// area or a real ball in the fake one changes nothing. The null check on the trigger matters
// because a missing area also yields null and would compare equal.
void Level07TrueFalseBallRule::_on_object_goal_entered(int result_type, Node3D* body, Area3D* trigger, int64_t) {
  if (!_is_level_playing() || !trigger) return;
  if (result_type == ObjectBasedGoal::SUCCESS && trigger == _true_area.get()) {
    if (!is_real(body)) return;
    _completed_with_real_ball = true;
    _complete_level(_visible_goal.get());
  } else if (result_type == ObjectBasedGoal::FAILURE && trigger == _fake_area.get()) {
    if (!is_decoy(body)) return;
    _failed_with_fake_ball = true;
    _fail_level(_visible_goal.get());
  }
}

// Counts kicks whether or not the level is playing; a ball in neither group is not counted.
void Level07TrueFalseBallRule::_on_ball_kicked(Node3D* ball, Vector3, Vector3, Vector3) {
  if (is_real(ball))
    ++_real_kicks;
  else if (is_decoy(ball))
    ++_fake_kicks;
}

// The comparisons are strict, so a ball exactly on a limit is still inside. The x limit is
// mirrored: with the default 36, x = -36.5 is out and x = 36 is in. Depth has two separate limits,
// and height has a lower one only.
bool Level07TrueFalseBallRule::_is_out_of_bounds(const RigidBody3D* ball) const {
  const Vector3 p = ball->get_global_position();
  return p.y < out_of_bounds_min_y || std::abs(p.x) > out_of_bounds_x || p.z > out_of_bounds_front_z ||
         p.z < out_of_bounds_back_z;
}

void Level07TrueFalseBallRule::_physics_process(double) {
  if (!_is_level_playing()) return;
  for (RigidBody3D* ball : _authored_balls())
    if (_is_out_of_bounds(ball)) _reset_ball(ball);
}

void Level07TrueFalseBallRule::_reset_ball(RigidBody3D* ball) {
  auto spawn = _spawn_transforms.find(ball->get_name());
  if (spawn == _spawn_transforms.end()) {
    // Once per ball and attempt: the bounds check runs every physics step.
    if (_reported_missing_spawns.insert(ball->get_instance_id()).second)
      log_error("Level07TrueFalseBallRule cannot reset ball without authored spawn: %s.", ball->get_name());
    // The ball stays where it is, since there is no transform to return it to.
    return;
  }
  // A TransformResettable ball handles its own reset. For other bodies the velocities are cleared
  // below, because a changed transform alone would let them fly on from the spawn at their old
  // speed.
  if (auto* resettable = dynamic_cast<TransformResettable*>(ball)) {
    resettable->reset_to_transform(spawn->second);
    return;
  }
  ball->set_global_transform(spawn->second);
  ball->set_linear_velocity(Vector3(0.0f));
  ball->set_angular_velocity(Vector3(0.0f));
}

void Level07TrueFalseBallRule::_on_level_reset(bool) {
  _completed_with_real_ball = false;
  _failed_with_fake_ball = false;
  _real_kicks = 0;
  _fake_kicks = 0;
  // Cleared before the loop, so a ball without a spawn is reported again in the new attempt.
  _reported_missing_spawns.clear();
  for (RigidBody3D* ball : _authored_balls()) _reset_ball(ball);
  _reset_area_triggers({_true_area.get(), _fake_area.get()});
}

}  // namespace qv
