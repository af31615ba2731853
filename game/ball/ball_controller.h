#pragma once

#include <cstdint>

#include "engine/core/node_path.h"
#include "engine/core/signal.h"
#include "engine/physics/physics_body3d.h"
#include "game/gameplay/ball_interfaces.h"
#include "game/gameplay/transform_resettable.h"

namespace qv {

class AudioPlayback;
class CPUParticles3D;

/// A ball: turns kicks and assist pushes into impulses and announces them, shows the real ball's
/// kick feedback (flash, trail, contact sound), and offers an immediate reset and one synchronised
/// with the physics step and confirmed by `reset_applied`. Decoys (`real_ball` false) show nothing.
class BallController : public RigidBody3D,
                       public Kickable,
                       public ContactKickable,
                       public TransformResettable,
                       public PhysicsResettable,
                       public ResetAppliedSource,
                       public KickedSource {
  QV_CLASS(BallController, RigidBody3D)

 public:
  // --- Settings ---------------------------------------------------------------------------------
  bool real_ball = true;
  /// Kicks (not assist pushes) go the opposite flat way.
  bool reverse_kick_direction = false;
  /// Caps a contact offset at 1.75 times this; handed out by get_contact_radius.
  float contact_radius = 0.33f;
  NodePath kick_flash_path{"KickFlash"};
  NodePath trail_path{"KickTrail"};
  NodePath kick_contact_light_audio_path{"FeedbackAudio/KickContactLightPlayer"};
  NodePath kick_contact_strong_audio_path{"FeedbackAudio/KickContactStrongPlayer"};
  float strong_contact_impulse_threshold = 11.0f;
  float min_contact_volume_db = -1.5f;
  float max_contact_volume_db = 2.0f;
  float min_feedback_impulse = 5.5f;
  float max_feedback_impulse = 16.0f;

  // --- Events -----------------------------------------------------------------------------------
  // `kicked` (KickedSource): after every kick that applied an impulse, (ball, flat direction,
  // impulse, contact point), synchronously, before the next physics step; decoys emit it too.
  // `reset_applied` (ResetAppliedSource): deferred out of the physics step that applied the
  // physics-synchronised reset, with its sequence number.
  /// After every assist push that applied an impulse, with the same arguments as `kicked`.
  Signal<Node3D*, Vector3, Vector3, Vector3> assist_pushed;

  // --- Public fields (read by anyone) -----------------------------------------------------------
  double last_kick_time = -999.0;  ///< Seconds of the millisecond tick clock.
  Vector3 last_kick_contact_point{0.0f};
  float last_kick_feedback_strength = 0.0f;
  double last_assist_push_time = -999.0;
  Vector3 last_assist_push_contact_point{0.0f};
  Vector3 last_assist_push_impulse{0.0f};

  // --- Operations -------------------------------------------------------------------------------
  /// Impulse at the centre of mass; `kicked` carries the ball's centre as contact point.
  void kick(Vector3 direction, float force, float lift) override;
  /// Impulse at `contact_point` (offset capped at 1.75 × contact_radius); `kicked` carries the
  /// given point.
  void kick_from_contact(Vector3 contact_point, Vector3 direction, float force, float lift) override;
  /// Like kick_from_contact but never reversed, with push feedback; emits `assist_pushed`.
  void assist_push_from_contact(Vector3 contact_point, Vector3 direction, float force, float lift = 0.0f) override;
  float get_contact_radius() const override { return contact_radius; }
  /// Frozen and asleep at `target` now; unfrozen and woken at the next physics tick unless a
  /// later reset came first. No `reset_applied`.
  void reset_to_transform(const Transform3D& target) override;
  /// Queues a placement at `target` for the next state-integration step; returns its sequence
  /// number (1 or more), which `reset_applied` carries afterwards.
  int request_physics_reset_to_transform(const Transform3D& target) override;
  bool is_reset_pending() const { return _pending_reset >= 0; }
  /// Shows the flash and restarts the trail at `strength_ratio` (0..1).
  void show_kick_feedback(float strength_ratio = 1.0f);

 protected:
  void _ready() override;
  void _process(double delta) override;
  void _integrate_forces(PhysicsDirectBodyState3D& state) override;

 private:
  Vector3 _build_impulse(Vector3 direction, float force, float lift, bool allow_reverse) const;
  bool _apply(Vector3 impulse, const Vector3* contact_point);
  void _finish_kick(Vector3 impulse, Vector3 contact_point);
  void _finish_assist_push(Vector3 impulse, Vector3 contact_point);
  float _feedback_strength(Vector3 impulse) const;
  void _clear_feedback();
  void _stop_feedback_visuals();
  Node3D* _flash() const;
  CPUParticles3D* _trail() const;
  AudioPlayback* _sound(const NodePath& path) const;
  double _now_seconds() const;

  int _reset_sequence = 0;
  int _pending_reset = -1;
  Transform3D _pending_target;
  double _flash_time_left = 0.0;
};

}  // namespace qv
