/*
 * Replaces the velocity of a ball that enters the wall's volume so that it heads for the target
 * node. _on_body_entered runs a chain of checks (ball, active goal, target, repeat guard,
 * distance) and touches the body only when they pass. Target and activator are looked up by path
 * at each entry, so no pointer to them is kept.
 */
#include "game/levels/bounce_wall.h"

#include "engine/core/log.h"
#include "engine/core/os.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/physics_body3d.h"
#include "game/gameplay/body_identity.h"
#include "game/levels/hidden_goal_activator.h"

namespace qv {

QV_REGISTER_CLASS(BounceWall) {
  c.property("target_path", &BounceWall::target_path)
      .property("activator_path", &BounceWall::activator_path)
      .property("require_active_goal", &BounceWall::require_active_goal)
      .property("redirect_speed", &BounceWall::redirect_speed)
      .property("lift", &BounceWall::lift)
      .property("repeat_guard_seconds", &BounceWall::repeat_guard_seconds);
}

void BounceWall::_ready() {
  add_to_group("bounce_wall");
  if (!get_node_as<Node3D>(target_path)) log_error("BounceWall is missing its authored target node.");
  body_entered.connect_once(this, &BounceWall::_on_body_entered);
}

bool BounceWall::_goal_is_active() const {
  auto* activator = get_node_as<HiddenGoalActivator>(activator_path);
  return !activator || activator->is_active();
}

void BounceWall::_on_body_entered(Node* body) {
  auto* ball = dynamic_cast<RigidBody3D*>(body);
  if (!ball || !is_ball_body(ball)) return;
  if (require_active_goal && !_goal_is_active()) return;
  auto* target = get_node_as<Node3D>(target_path);
  if (!target) return;
  double now = get_tree() ? double(get_tree()->os().get_ticks_msec()) / 1000.0 : 0.0;
  auto it = _last_redirect.find(ball->get_instance_id());
  // A ball without an entry gets a time far in the past: even at clock 0 the gap is 999 seconds,
  // well above the default guard of 0.4, so its first entry passes.
  double last = it == _last_redirect.end() ? -999.0 : it->second;
  if (now - last < repeat_guard_seconds) return;
  _last_redirect[ball->get_instance_id()] = now;
  Vector3 direction = target->get_global_position() - ball->get_global_position();
  direction.y = 0.0f;
  // Normalizing a vector of almost no length gives no usable heading. The limit is a squared
  // length, so it stands for about 0.03 units.
  if (glm::dot(direction, direction) < 0.001f) return;
  direction = glm::normalize(direction);
  // Woken and unfrozen before the velocity is set, so that the body can move with it.
  ball->set_sleeping(false);
  ball->set_freeze_enabled(false);
  ball->set_linear_velocity(direction * redirect_speed + Vector3(0.0f, 1.0f, 0.0f) * lift);
  ball->set_angular_velocity(Vector3(0.0f));
  ball_redirected.emit(ball);
}

}  // namespace qv
