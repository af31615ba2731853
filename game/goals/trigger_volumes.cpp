/*
 * Turns body entries into typed reports. GoalTrigger does its own filtering: it listens to the
 * area's enter and exit signals, lets only balls through and keeps a set of instance ids, so a
 * ball is reported once until it leaves. ObjectBasedGoal and SwitchTrigger build on
 * AcceptingTriggerVolume and supply _report_entry, which sends the body out through their own
 * signal.
 */
#include "game/goals/trigger_volumes.h"

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/collision_shape3d.h"
#include "game/gameplay/body_identity.h"

namespace qv {

namespace {

// Searches depth first from the node itself, so a shape nested below a plain child counts here
// too.
bool has_collision_shape(const Node* node) {
  if (dynamic_cast<const CollisionShape3D*>(node)) return true;
  for (int i = 0; i < node->get_child_count(); ++i)
    if (has_collision_shape(node->get_child(i))) return true;
  return false;
}

}  // namespace

QV_REGISTER_CLASS(GoalTrigger) { c.enum_property("goal_type", &GoalTrigger::goal_type, goal_type_names()); }

QV_REGISTER_CLASS(ObjectBasedGoal) {
  c.enum_property("result_type", &ObjectBasedGoal::result_type, {{"FAILURE", 0}, {"SUCCESS", 1}});
}

QV_REGISTER_CLASS(SwitchTrigger) {}

// --- GoalTrigger ----------------------------------------------------------------------------------

void GoalTrigger::_ready() {
  add_to_group("goal_trigger");
  set_monitoring(true);
  body_entered.connect_once(this, &GoalTrigger::_on_body_entered);
  body_exited.connect_once(this, &GoalTrigger::_on_body_exited);
}

void GoalTrigger::_on_body_entered(Node* body) {
  if (!is_ball_body(body)) return;
  // insert() yields false for an id already in the set, so a repeated entry signal, or one for a
  // ball marked by reset_trigger(), emits nothing.
  if (!_marked.insert(body->get_instance_id()).second) return;
  goal_entered.emit(goal_type, dynamic_cast<Node3D*>(body), this, get_tree() ? get_tree()->get_physics_frames() : 0);
}

void GoalTrigger::_on_body_exited(Node* body) {
  if (is_ball_body(body)) _marked.erase(body->get_instance_id());
}

void GoalTrigger::reset_trigger() {
  // With monitoring off the set is emptied, so no old mark can hold back a later entry. With it
  // on, marks are only added.
  if (!is_monitoring()) {
    _marked.clear();
    return;
  }
  for (Node* body : get_overlapping_bodies())
    if (is_ball_body(body)) _marked.insert(body->get_instance_id());
}

// --- ObjectBasedGoal ------------------------------------------------------------------------------

void ObjectBasedGoal::_ready() {
  add_to_group("object_based_goal");
  AcceptingTriggerVolume::_ready();
}

void ObjectBasedGoal::_report_entry(Node3D* body, int64_t event_physics_frame) {
  object_goal_entered.emit(int(result_type), body, this, event_physics_frame);
}

// --- SwitchTrigger --------------------------------------------------------------------------------

void SwitchTrigger::_ready() {
  add_to_group("switch_trigger");
  // A missing shape is logged but does not stop the set-up; the base _ready still runs.
  if (!has_collision_shape(this))
    log_error("SwitchTrigger requires an authored collision shape: %s.", get_path().to_string());
  AcceptingTriggerVolume::_ready();
}

void SwitchTrigger::_report_entry(Node3D* body, int64_t event_physics_frame) {
  switch_activated.emit(body, this, event_physics_frame);
}

}  // namespace qv
