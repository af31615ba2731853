#pragma once
/// A trigger volume: reports bodies (and other volumes) entering and leaving it, and answers
/// which overlap it now. It detects static, kinematic, frozen and sleeping bodies alike.
///
/// Events of a physics step are emitted after the step, before deferred calls, areas in the order
/// they entered the tree. Each area reports, in this order: bodies listed when its monitoring went
/// on that are still inside, bodies that left it, then newcomers in instance id order (bodies
/// before volumes within each group). The overlap lists keep the order of entry.
///
/// Pairing: enter and exit events of one body in one volume always alternate, and the overlap
/// lists agree with the events already delivered, whatever happens to the body in between (moved
/// to another parent, left the tree and came back, disabled, freed). The one exception: switching
/// monitoring on fills the lists at once (a re-arm right after sees the bodies inside) and
/// reports those still inside at the next step as entered; one that moved out before is dropped
/// unreported. Switching monitoring off empties the lists and reports every reported body and
/// volume as exited at once. Requested inside a physics step, the switch waits until after it.
///
/// Leaving the tree: a body or volume that leaves the tree (removed, moved to another parent or
/// freed) is out of the lists at once and reported as exited as soon as that removal has
/// finished, before a freed one is destroyed, so listeners see a live node (a pressure plate with
/// a freed crate on it rises). A volume that leaves the tree reports its bodies as exited the same
/// way; only a volume that is itself being freed stays silent. Back in the tree, a body inside is
/// reported as entered at the next step.

#include <cstdint>
#include <vector>

#include "engine/core/signal.h"
#include "engine/physics/collision_object3d.h"

namespace qv {

/// A trigger volume reporting bodies and volumes that enter and leave it.
class Area3D : public CollisionObject3D {
  QV_CLASS(Area3D, CollisionObject3D)

 public:
  Area3D();
  ~Area3D() override;

  Signal<Node*> body_entered;
  Signal<Node*> body_exited;
  Signal<Area3D*> area_entered;
  Signal<Area3D*> area_exited;

  bool is_monitoring() const { return _monitoring; }
  void set_monitoring(bool monitoring);
  /// Whether other volumes can see this one.
  bool is_monitorable() const { return _monitorable; }
  void set_monitorable(bool monitorable);

  std::vector<Node*> get_overlapping_bodies() const;
  std::vector<Area3D*> get_overlapping_areas() const;
  bool overlaps_body(const Node* body) const;
  bool overlaps_area(const Area3D* area) const;
  bool has_overlapping_bodies() const;
  bool has_overlapping_areas() const;

  /// The physics frame stamp of this volume's last event (-1 before any).
  int64_t get_last_event_physics_frame() const { return _last_event_frame; }

  Mode get_physics_mode() const override { return Mode::AREA; }

 protected:
  void _exit_tree() override;

 private:
  friend class PhysicsWorld;

  struct Entry {
    WeakRef<CollisionObject3D> object;
    uint64_t id = 0;
    bool pending_enter = false;  ///< In the list since monitoring went on; reported at the next step.
  };
  /// An object found by a trigger update, in the world visit it was found in.
  struct Detected {
    WeakRef<CollisionObject3D> object;
    uint64_t id = 0;
    uint64_t registration = 0;
  };

  void _apply_monitoring(bool monitoring);
  void _set_detected(const std::vector<CollisionObject3D*>& found);
  /// Emits this step's changes against `detected` (objects seen by the trigger update).
  void _deliver(const std::vector<Detected>& detected, int64_t frame);
  /// The object left the tree: out of the lists now; a reported one is exited once the removal ends.
  void _remove_object(CollisionObject3D* object);
  bool _is_detected(const Entry& entry, const std::vector<Detected>& detected) const;
  void _emit_entered(CollisionObject3D* object, int64_t frame);
  void _emit_exited(CollisionObject3D* object, int64_t frame);

  bool _monitoring = true;
  bool _monitorable = true;
  std::vector<Entry> _bodies;
  std::vector<Entry> _areas;
  std::vector<Detected> _detected;  ///< Found by the last trigger update.
  bool _detected_valid = false;
  int64_t _last_event_frame = -1;
  std::vector<btCollisionObject*> _pairs;  ///< Broadphase neighbours: what the overlap query tests.
};

}  // namespace qv
