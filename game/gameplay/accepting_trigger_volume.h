#pragma once
/// The base of the trigger volumes that report accepted bodies: which bodies count, one report per
/// entry (a body's mark is dropped when it leaves), an optional one-shot, and re-arming by
/// reset_trigger(), after which bodies already inside count as reported. A derived volume only
/// says what its report is.
///
/// Reports arrive during the physics step (after the simulation, before deferred calls), stamped
/// with the tree's physics frame counter.

#include <cstdint>
#include <set>
#include <string>

#include "engine/physics/area3d.h"
#include "game/gameplay/goal_interfaces.h"

namespace qv {

class AcceptingTriggerVolume : public Area3D, public Rearmable {
  QV_CLASS(AcceptingTriggerVolume, Area3D)

 public:
  enum AcceptedObject { BALL = 0, PLAYER = 1, ANY = 2, GROUP = 3 };

  AcceptedObject accepted_object = BALL;
  /// Tested when accepted_object is GROUP; empty accepts nothing.
  std::string accepted_group;
  /// Only the first accepted entry after a re-arm is reported.
  bool one_shot = true;

  /// Forgets the fired flag and every mark, then (monitoring on) marks accepted bodies inside.
  void reset_trigger() override;
  bool has_triggered() const { return _fired; }
  bool accepts(const Node* body) const;

 protected:
  /// Switches monitoring on and listens to entries and exits; derived volumes call it first.
  void _ready() override;
  /// One accepted, unmarked entry (the first after a re-arm when one-shot).
  virtual void _report_entry(Node3D* body, int64_t event_physics_frame) = 0;

 private:
  void _on_body_entered(Node* body);
  void _on_body_exited(Node* body);

  std::set<uint64_t> _marked;
  bool _fired = false;
};

}  // namespace qv
