/*
 * Weighs a player volume against a ball volume that may both fire around the same physics step.
 * Both report to _on_object_goal_entered(): a success completes the level at once, while a failure
 * is only noted with its frame and settled by _resolve_pending_failure() on the next physics
 * frame. Before failing, that method searches for the player itself, so an entry signal that has
 * not come does not decide the level. The two frame fields tie the handlers together, with -1
 * meaning none.
 */
#include "game/levels/rules/level04_dont_kick_rule.h"

#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/area3d.h"
#include "engine/physics/character_body3d.h"
#include "engine/physics/collision_shape3d.h"
#include "engine/physics/shape3d.h"
#include "game/gameplay/goal_interfaces.h"
#include "game/goals/trigger_volumes.h"
#include "game/levels/level_manager.h"

namespace qv {

QV_REGISTER_CLASS(Level04DontKickRule) {
  c.property("player_path", &Level04DontKickRule::player_path)
      .property("player_goal_area_path", &Level04DontKickRule::player_goal_area_path)
      .property("ball_fail_area_path", &Level04DontKickRule::ball_fail_area_path)
      .property("feedback_goal_path", &Level04DontKickRule::feedback_goal_path);
}

namespace {

void collect_enabled_shapes(Node* node, std::vector<CollisionShape3D*>& out) {
  // A disabled shape is left out, but the nodes below it are still searched.
  if (auto* shape = dynamic_cast<CollisionShape3D*>(node); shape && !shape->is_disabled()) out.push_back(shape);
  for (Node* child : node->get_children()) collect_enabled_shapes(child, out);
}

/// Box, sphere and capsule shapes only; any other kind contains no point, silently.
bool shape_contains(const CollisionShape3D* shape, Vector3 point, float margin) {
  // A node without a shape resource gives null here, fails all three casts and so contains no
  // point either.
  const Shape3D* kind = shape->get_shape().get();
  if (!dynamic_cast<const BoxShape3D*>(kind) && !dynamic_cast<const SphereShape3D*>(kind) &&
      !dynamic_cast<const CapsuleShape3D*>(kind))
    return false;
  return LevelManager::_shape_contains_global_point(shape, point, margin);
}

}  // namespace

void Level04DontKickRule::_ready() {
  _cache_level_manager();
  _player = get_node_as<CharacterBody3D>(player_path);
  auto* player_area = get_node_as<Area3D>(player_goal_area_path);
  auto* ball_area = get_node_as<Area3D>(ball_fail_area_path);
  _player_goal_area = player_area;
  _ball_fail_area = ball_area;
  _feedback_goal = get_node_as<Node3D>(feedback_goal_path);

  _connect_goal_area(player_area);
  _connect_goal_area(ball_area);
  _connect_level_manager();

  _report_missing_level_manager();
  if (!_player) log_error("Level04DontKickRule is missing authored Player node.");
  if (!player_area) log_error("Level04DontKickRule is missing authored PlayerGoalArea.");
  if (!ball_area) log_error("Level04DontKickRule is missing authored BallFailArea.");
  if (!_feedback_goal) log_error("Level04DontKickRule is missing authored feedback goal.");
}

void Level04DontKickRule::_connect_goal_area(Area3D* area) {
  if (auto* goal = dynamic_cast<ObjectBasedGoal*>(area))
    _connect_once(goal->object_goal_entered, &Level04DontKickRule::_on_object_goal_entered);
}

void Level04DontKickRule::_on_object_goal_entered(int result_type, Node3D*, Area3D* trigger,
                                                  int64_t event_physics_frame) {
  if (!_is_level_playing()) return;
  if (result_type == ObjectBasedGoal::SUCCESS) {
    // Withdraws a failure noted earlier: its queued callback then no longer finds its own frame
    // and stops.
    _pending_failure_frame = -1;
    _last_player_goal_frame = event_physics_frame;
    _completed_with_player = true;
    _complete_level(_resolve_feedback_goal(_feedback_goal.get(), trigger));
    return;
  }
  if (result_type != ObjectBasedGoal::FAILURE) return;
  // The player may reach the goal in the same step as the ball: the verdict waits one step.
  _pending_failure_frame = event_physics_frame;
  if (SceneTree* tree = get_tree()) {
    // Held weakly because the trigger may be freed before the next physics frame.
    WeakRef<Area3D> source(trigger);
    tree->on_next_physics_frame(
        this, [this, event_physics_frame, source] { _resolve_pending_failure(event_physics_frame, source); });
  }
}

void Level04DontKickRule::_resolve_pending_failure(int64_t frame, WeakRef<Area3D> trigger) {
  // Only the callback of the latest noted failure may decide. A ball entering at frame 120 stores
  // 120 and queues a callback carrying 120; if the player's entry or a reset has put the field
  // back to -1 by then, 120 != -1 ends it here.
  if (_pending_failure_frame != frame) return;
  // Covers a player entry recorded for the same frame before the ball's, when the pending field
  // alone would still match.
  if (_last_player_goal_frame == frame) return;
  if (!_is_level_playing()) return;
  if (_has_player_in_goal_area()) {
    _pending_failure_frame = -1;
    _completed_with_player = true;
    _complete_level(_resolve_feedback_goal(_feedback_goal.get(), _player_goal_area.get()));
    return;
  }
  _failed_with_ball = true;
  _fail_level(_resolve_feedback_goal(_feedback_goal.get(), trigger.get()));
}

// Asks the physics overlaps first, then falls back to geometry for a player the overlap list does
// not contain. An area that is not monitoring counts as empty, without the geometric test.
bool Level04DontKickRule::_has_player_in_goal_area() const {
  Area3D* area = _player_goal_area.get();
  if (!area || !area->is_monitoring()) return false;
  for (Node* body : area->get_overlapping_bodies())
    if (dynamic_cast<CharacterBody3D*>(body) || body->is_in_group("player")) return true;
  CharacterBody3D* player = _player.get();
  if (!player) return false;
  std::vector<CollisionShape3D*> shapes;
  collect_enabled_shapes(area, shapes);
  const Vector3 feet = player->get_global_position();
  // Two points stand for the player: at height 0 they are y = 0 and y = 0.9. One of them inside
  // one shape, with the margin of 0.45, is enough.
  const Vector3 upper = feet + Vector3(0.0f, PLAYER_UPPER_POINT_HEIGHT, 0.0f);
  for (const CollisionShape3D* shape : shapes)
    if (shape_contains(shape, feet, PLAYER_GOAL_MARGIN) || shape_contains(shape, upper, PLAYER_GOAL_MARGIN))
      return true;
  return false;
}

void Level04DontKickRule::_on_level_reset(bool) {
  // A verdict queued just before the reset no longer matches its frame and cannot fail the new
  // attempt.
  _pending_failure_frame = -1;
  _last_player_goal_frame = -1;
  _completed_with_player = false;
  _failed_with_ball = false;
  _reset_area_triggers({_player_goal_area.get(), _ball_fail_area.get()});
}

}  // namespace qv
