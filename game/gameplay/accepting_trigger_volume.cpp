/*
 * Filters the bodies that enter and leave the volume and passes accepted entries to the derived
 * _report_entry. Marks, kept by instance id, stop a repeated entry of a body still inside, while
 * _fired closes a one-shot volume until reset_trigger.
 */
#include "game/gameplay/accepting_trigger_volume.h"

#include "engine/core/scene_tree.h"
#include "game/gameplay/body_identity.h"

namespace qv {

QV_REGISTER_CLASS(AcceptingTriggerVolume) {
  c.enum_property("accepted_object", &AcceptingTriggerVolume::accepted_object,
                  {{"BALL", 0}, {"PLAYER", 1}, {"ANY", 2}, {"GROUP", 3}})
      .property("accepted_group", &AcceptingTriggerVolume::accepted_group)
      .property("one_shot", &AcceptingTriggerVolume::one_shot);
}

bool AcceptingTriggerVolume::accepts(const Node* body) const {
  if (!body) return false;
  switch (accepted_object) {
    case BALL:
      return is_ball_body(body);
    case PLAYER:
      return is_player_body(body);
    case ANY:
      return true;
    case GROUP:
      return !accepted_group.empty() && body->is_in_group(accepted_group);
  }
  return false;
}

void AcceptingTriggerVolume::_ready() {
  set_monitoring(true);
  body_entered.connect_once(this, &AcceptingTriggerVolume::_on_body_entered);
  body_exited.connect_once(this, &AcceptingTriggerVolume::_on_body_exited);
}

void AcceptingTriggerVolume::_on_body_entered(Node* body) {
  if (one_shot && _fired) return;
  if (!accepts(body)) return;
  if (!_marked.insert(body->get_instance_id()).second) return;
  // Set before the report, so a reset_trigger called from within _report_entry leaves the volume
  // armed.
  _fired = true;
  _report_entry(dynamic_cast<Node3D*>(body), get_tree() ? get_tree()->get_physics_frames() : 0);
}

void AcceptingTriggerVolume::_on_body_exited(Node* body) {
  // Dropping the mark lets the body be reported again on its next entry, unless a one-shot volume
  // has already fired.
  if (body) _marked.erase(body->get_instance_id());
}

void AcceptingTriggerVolume::reset_trigger() {
  _fired = false;
  _marked.clear();
  if (!is_monitoring()) return;
  // Marks without reporting: a body already inside must leave and re-enter to be reported.
  for (Node* body : get_overlapping_bodies())
    if (accepts(body)) _marked.insert(body->get_instance_id());
}

}  // namespace qv
