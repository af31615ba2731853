#include "game/goals/trigger_volumes.h"

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/collision_shape3d.h"
#include "game/goals/body_identity.h"

namespace qv {

namespace {

const std::vector<std::pair<std::string, int64_t>> kAcceptedObjectNames = {
    {"BALL", 0}, {"PLAYER", 1}, {"ANY", 2}, {"GROUP", 3}};

// BALL 0, PLAYER 1, ANY 2, GROUP 3 in both volumes' enumerations.
bool accepts_by(int accepted_object, const std::string& group, const Node* body) {
  if (!body) return false;
  switch (accepted_object) {
    case 0: return is_ball_body(body);
    case 1: return is_player_body(body);
    case 2: return true;
    case 3: return !group.empty() && body->is_in_group(group);
    default: return false;
  }
}

int64_t physics_frame_of(const Node* node) { return node->get_tree() ? node->get_tree()->get_physics_frames() : 0; }

bool has_collision_shape(const Node* node) {
  if (dynamic_cast<const CollisionShape3D*>(node)) return true;
  for (int i = 0; i < node->get_child_count(); ++i)
    if (has_collision_shape(node->get_child(i))) return true;
  return false;
}

}  // namespace

QV_REGISTER_CLASS(GoalTrigger) {
  c.enum_property("goal_type", &GoalTrigger::goal_type, {{"OWN_GOAL", 0}, {"TARGET_GOAL", 1}, {"NEUTRAL", 2}});
}

QV_REGISTER_CLASS(ObjectBasedGoal) {
  c.enum_property("result_type", &ObjectBasedGoal::result_type, {{"FAILURE", 0}, {"SUCCESS", 1}})
      .enum_property("accepted_object", &ObjectBasedGoal::accepted_object, kAcceptedObjectNames)
      .property("accepted_group", &ObjectBasedGoal::accepted_group)
      .property("one_shot", &ObjectBasedGoal::one_shot);
}

QV_REGISTER_CLASS(SwitchTrigger) {
  c.enum_property("accepted_object", &SwitchTrigger::accepted_object, kAcceptedObjectNames)
      .property("accepted_group", &SwitchTrigger::accepted_group)
      .property("one_shot", &SwitchTrigger::one_shot);
}

// --- GoalTrigger ----------------------------------------------------------------------------------

void GoalTrigger::_ready() {
  add_to_group("goal_trigger");
  set_monitoring(true);
  if (!body_entered.is_connected(this, &GoalTrigger::_on_body_entered))
    body_entered.connect(this, &GoalTrigger::_on_body_entered);
  if (!body_exited.is_connected(this, &GoalTrigger::_on_body_exited))
    body_exited.connect(this, &GoalTrigger::_on_body_exited);
}

void GoalTrigger::_on_body_entered(Node* body) {
  if (!is_ball_body(body)) return;
  if (!_marked.insert(body->get_instance_id()).second) return;
  goal_entered.emit(int(goal_type), dynamic_cast<Node3D*>(body), this, physics_frame_of(this));
}

void GoalTrigger::_on_body_exited(Node* body) {
  if (is_ball_body(body)) _marked.erase(body->get_instance_id());
}

void GoalTrigger::reset_trigger() {
  if (!is_monitoring()) {
    _marked.clear();
    return;
  }
  for (Node* body : get_overlapping_bodies())
    if (is_ball_body(body)) _marked.insert(body->get_instance_id());
}

// --- ObjectBasedGoal ------------------------------------------------------------------------------

bool ObjectBasedGoal::accepts(const Node* body) const { return accepts_by(accepted_object, accepted_group, body); }

void ObjectBasedGoal::_ready() {
  add_to_group("object_based_goal");
  set_monitoring(true);
  if (!body_entered.is_connected(this, &ObjectBasedGoal::_on_body_entered))
    body_entered.connect(this, &ObjectBasedGoal::_on_body_entered);
  if (!body_exited.is_connected(this, &ObjectBasedGoal::_on_body_exited))
    body_exited.connect(this, &ObjectBasedGoal::_on_body_exited);
}

void ObjectBasedGoal::_on_body_entered(Node* body) {
  if (one_shot && _fired) return;
  if (!accepts(body)) return;
  if (!_marked.insert(body->get_instance_id()).second) return;
  _fired = true;
  object_goal_entered.emit(int(result_type), dynamic_cast<Node3D*>(body), this, physics_frame_of(this));
}

void ObjectBasedGoal::_on_body_exited(Node* body) {
  if (body) _marked.erase(body->get_instance_id());
}

void ObjectBasedGoal::reset_trigger() {
  _fired = false;
  _marked.clear();
  if (!is_monitoring()) return;
  for (Node* body : get_overlapping_bodies())
    if (accepts(body)) _marked.insert(body->get_instance_id());
}

// --- SwitchTrigger --------------------------------------------------------------------------------

bool SwitchTrigger::accepts(const Node* body) const { return accepts_by(accepted_object, accepted_group, body); }

void SwitchTrigger::_ready() {
  add_to_group("switch_trigger");
  if (!has_collision_shape(this))
    log_error("SwitchTrigger requires an authored collision shape: %s.", get_path().to_string());
  set_monitoring(true);
  if (!body_entered.is_connected(this, &SwitchTrigger::_on_body_entered))
    body_entered.connect(this, &SwitchTrigger::_on_body_entered);
  if (!body_exited.is_connected(this, &SwitchTrigger::_on_body_exited))
    body_exited.connect(this, &SwitchTrigger::_on_body_exited);
}

void SwitchTrigger::_on_body_entered(Node* body) {
  if (one_shot && _fired) return;
  if (!accepts(body)) return;
  if (!_marked.insert(body->get_instance_id()).second) return;
  _fired = true;
  switch_activated.emit(dynamic_cast<Node3D*>(body), this, physics_frame_of(this));
}

void SwitchTrigger::_on_body_exited(Node* body) {
  if (body) _marked.erase(body->get_instance_id());
}

void SwitchTrigger::reset_trigger() {
  _fired = false;
  _marked.clear();
  if (!is_monitoring()) return;
  for (Node* body : get_overlapping_bodies())
    if (accepts(body)) _marked.insert(body->get_instance_id());
}

}  // namespace qv
