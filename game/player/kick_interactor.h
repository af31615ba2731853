#pragma once
/// Turns the `kick` action into kicks: holding charges for up to `charge_time`, releasing starts a
/// kick attempt whose contact window kicks the first ball touching the toe volume, once.

#include <functional>
#include <string>

#include "engine/core/math.h"
#include "engine/core/node_path.h"
#include "engine/core/signal.h"
#include "engine/physics/area3d.h"
#include "game/app/lifecycle_contracts.h"
#include "game/gameplay/player_interfaces.h"

namespace qv {

class Node3D;
class PlayerController;

/// The trigger volume `KickInteractor` under `Player`; owns the charge and the kick attempt.
class KickInteractor : public Area3D, public LifecycleInputReceiver, public KickSuppressible {
  QV_CLASS(KickInteractor, Area3D)

 public:
  // --- Settings -----------------------------------------------------------------------------------
  float min_kick_force = 5.5f;
  float max_kick_force = 15.0f;
  float min_kick_lift = 0.4f;
  float max_kick_lift = 7.0f;
  float min_aim_pitch_degrees = 0.0f;
  float max_aim_pitch_degrees = 28.0f;
  float charge_time = 1.0f;
  float kick_range = 2.0f;  ///< Reach of the kickable-ball search around the interactor.
  NodePath player_path{".."};
  NodePath camera_path{"../CameraPivot/SpringArm3D/Camera3D"};
  NodePath hud_path{"../../../UI/HUD"};
  NodePath toe_hitbox_path{"../SoccerPlayerVisual/PlayerModel/ToeKickHitbox"};
  NodePath charge_start_audio_path{"../FeedbackAudio/KickChargeStartPlayer"};
  NodePath charge_full_audio_path{"../FeedbackAudio/KickChargeFullPlayer"};
  NodePath kick_swing_audio_path{"../FeedbackAudio/KickSwingPlayer"};
  NodePath kick_miss_audio_path{"../FeedbackAudio/KickMissPlayer"};
  float kick_contact_window_start = 0.28f;
  float kick_contact_window_duration = 0.32f;
  float kick_attempt_duration = 0.95f;
  bool prewarm_first_kick_on_wechat = true;

  // --- Events -------------------------------------------------------------------------------------
  /// Emitted once, when the first-kick prewarm has finished.
  Signal<> kick_pipeline_ready;

  // --- Operations ---------------------------------------------------------------------------------
  /// Starts a charge (dropping a running attempt silently); false while the first-kick pipeline
  /// is not ready.
  bool begin_charge();
  /// Ends the charge and starts a kick attempt with its ratio; false when no charge runs.
  bool release_charge();
  /// Drops the charge and any attempt (no miss sound), hides the charge bar, tells the player.
  void cancel_charge();
  /// cancel_charge, then ignores a `kick` action still held until it is seen released.
  void suppress_kick_until_released() override;
  void cancel_inputs_for_lifecycle() override { suppress_kick_until_released(); }
  /// Charge time over `charge_time`, clamped to 0..1; kept after a release until the next charge.
  float get_charge_ratio() const;
  bool is_kick_attempt_active() const { return _attempt; }
  /// An attempt runs and its time lies inside the contact window, both ends included.
  bool is_kick_contact_window_open() const;
  /// Starts a kick attempt with that charge; the ball argument does not influence it.
  bool try_kick(float charge_ratio = 1.0f, Node* ball_override = nullptr);
  /// The toe shape's global position (the toe volume's, else the interactor's own).
  Vector3 get_toe_contact_position() const;
  /// The one-time prewarm of the kick visuals; `done` gets the result, at once or after the waits.
  void prepare_first_kick_pipeline(std::function<void(bool)> done = {});
  bool is_kick_pipeline_ready() const { return _pipeline_ready; }
  float get_aim_pitch_degrees();
  float get_aim_pitch_ratio();

  // --- State queries ------------------------------------------------------------------------------
  bool is_charging() const { return _charging; }
  bool is_kick_suppressed() const { return _suppress_kick_until_released; }
  double get_attempt_time() const { return _attempt_time; }
  Vector3 get_pending_direction() const { return _pending_direction; }
  float get_pending_force() const { return _pending_force; }
  float get_pending_lift() const { return _pending_lift; }
  Node3D* get_charged_ball() const;

 protected:
  void _ready() override;
  void _process(double delta) override;
  void _physics_process(double delta) override;
  void _unhandled_input(InputEvent& event) override;

 private:
  void _handle_press();
  void _handle_release();
  void _poll_kick_action();
  void _start_attempt(float charge_ratio);
  void _end_attempt();
  void _toe_contact_kick(Node* ball);
  void _refresh_aim();
  Vector3 _raw_aim_direction() const;
  Vector3 _current_kick_direction() const;
  Vector3 _own_forward_flat() const;
  Node3D* _find_kickable_ball() const;
  bool _kick_held() const;
  void _show_hud_charge(float ratio);
  void _hide_hud_charge();
  PlayerController* _player() const;
  Area3D* _toe() const;

  WeakRef<Node> _player_node;
  WeakRef<Node3D> _camera;
  WeakRef<Node> _hud;
  WeakRef<Area3D> _toe_hitbox;
  WeakRef<Node> _charge_start_audio;
  WeakRef<Node> _charge_full_audio;
  WeakRef<Node> _swing_audio;
  WeakRef<Node> _miss_audio;

  bool _charging = false;
  double _charge_time = 0.0;
  bool _charge_full_played = false;
  WeakRef<Node3D> _charged_ball;
  bool _attempt = false;
  double _attempt_time = 0.0;
  bool _contact_made = false;
  Vector3 _pending_direction{0.0f};
  float _pending_force = 0.0f;
  float _pending_lift = 0.0f;
  Vector3 _aim_direction{0.0f, 0.0f, -1.0f};
  float _aim_pitch_degrees = 0.0f;
  float _aim_pitch_ratio = 0.0f;
  bool _kick_action_pressed_last_frame = false;
  bool _suppress_kick_until_released = false;
  bool _pipeline_preparing = false;
  bool _pipeline_ready = true;
};

}  // namespace qv
