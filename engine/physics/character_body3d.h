#pragma once
/// A body moved by code with slide movement: it stops at what it meets and slides along it, and
/// knows whether it stands on a floor, touches a wall or a ceiling.
///
/// It moves with Bullet convex sweeps of its first enabled convex shape (capsule, box, sphere or
/// cylinder). Rigid bodies are obstacles to it; it does not push them (they only get out of its
/// way when it overlaps them). Setting its transform teleports it; the next slide starts there.

#include <cstdint>

#include "engine/physics/physics_body3d.h"
#include "engine/physics/physics_world.h"

namespace qv {

/// A body moved by code that slides along what it meets.
class CharacterBody3D : public PhysicsBody3D {
  QV_CLASS(CharacterBody3D, PhysicsBody3D)

 public:
  /// One surface met by a slide.
  struct SlideCollision {
    Node* collider = nullptr;  ///< Null when the body met nothing (or it was freed since).
    Vector3 position{0.0f};
    Vector3 normal{0.0f};
  };

  Vector3 velocity{0.0f};
  Vector3 up_direction{0.0f, 1.0f, 0.0f};
  /// Steepest surface that still counts as floor, radians.
  float floor_max_angle = 0.785398f;
  /// While on the floor and not moving up, the body keeps to a floor this far below, so "on
  /// floor" persists while standing still.
  float floor_snap_length = 0.1f;
  /// A ledge up to this height is stepped onto while walking on the floor.
  float max_step_height = 0.0f;
  int max_slides = 4;
  /// Gap kept from surfaces.
  float safe_margin = 0.001f;

  /// Moves by velocity times the physics step, sliding along what it meets; the velocity loses
  /// the parts that pushed into surfaces. Returns whether anything was met.
  bool move_and_slide();

  bool is_on_floor() const { return _on_floor; }
  bool is_on_wall() const { return _on_wall; }
  bool is_on_ceiling() const { return _on_ceiling; }
  Vector3 get_floor_normal() const { return _floor_normal; }
  Vector3 get_wall_normal() const { return _wall_normal; }
  /// Surfaces met by the last move_and_slide.
  int get_slide_collision_count() const { return _slide_count; }
  /// The body met last by the last move_and_slide, or null.
  Node* get_last_slide_collider() const { return _last_collider.get(); }
  /// The last surface met by the last move_and_slide.
  SlideCollision get_last_slide_collision() const { return {_last_collider.get(), _last_position, _last_normal}; }
  Vector3 get_real_velocity() const { return _real_velocity; }
  Vector3 get_last_motion() const { return _last_motion; }

  Mode get_physics_mode() const override { return Mode::KINEMATIC; }

 private:
  struct Hit {
    bool hit = false;
    float fraction = 1.0f;
    Vector3 normal{0.0f};
    Vector3 position{0.0f};
    CollisionObject3D* collider = nullptr;
  };
  enum class Surface { FLOOR, WALL, CEILING };

  /// The first surface met along `motion`; a floor probe only stops at floors.
  Hit _sweep(const Transform3D& from, Vector3 motion, bool floors_only = false) const;
  void _depenetrate();
  Surface _classify(Vector3 normal) const;
  void _record(const Hit& hit, Surface surface);
  bool _try_step(Transform3D& xform, Vector3 motion);
  /// Keeps a body that left its floor by `moved` on a floor within the snap length below.
  void _snap_to_floor(Transform3D& xform, Vector3 moved);
  void _set_body_transform(const Transform3D& xform);

  /// What a slide depends on besides the world: the body's place, its motion and its settings.
  struct SlideInputs {
    Transform3D global;
    Vector3 velocity{0.0f};
    Vector3 up_direction{0.0f};
    float floor_max_angle = 0.0f;
    float floor_snap_length = 0.0f;
    float max_step_height = 0.0f;
    float safe_margin = 0.0f;
    int max_slides = 0;
    bool on_floor = false;
    double step = 0.0;
    bool operator==(const SlideInputs&) const = default;
  };
  SlideInputs _slide_inputs(double step) const;
  /// Keeps a slide that changed none of its own inputs (standing still), with the region of the
  /// world its queries looked at: while nothing there changes, the next slide would repeat it
  /// exactly, so it is not run.
  void _keep_if_at_rest(const SlideInputs& before, bool met);

  struct Rest {
    bool valid = false;
    bool met = false;
    SlideInputs inputs;
    PhysicsWorld::RegionWatch watch;
  };
  Rest _rest;

  bool _on_floor = false;
  bool _on_wall = false;
  bool _on_ceiling = false;
  Vector3 _floor_normal{0.0f, 1.0f, 0.0f};
  Vector3 _wall_normal{0.0f};
  int _slide_count = 0;
  WeakRef<Node> _last_collider;
  Vector3 _last_position{0.0f};
  Vector3 _last_normal{0.0f};
  Vector3 _real_velocity{0.0f};
  Vector3 _last_motion{0.0f};
};

}  // namespace qv
