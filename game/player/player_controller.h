#pragma once
/// The player's character: camera-relative walking, the jump and the approach-ball shortcut; camera
/// look by mouse and touch; the kick's charge visuals, aim indicator and impact shake; the clips.

#include <functional>
#include <optional>
#include <string>

#include "engine/core/math.h"
#include "engine/core/node_path.h"
#include "engine/core/signal.h"
#include "engine/physics/character_body3d.h"
#include "game/app/lifecycle_contracts.h"
#include "game/gameplay/player_interfaces.h"
#include "game/gameplay/transform_resettable.h"

namespace qv {

class AnimationPlayer;
class Camera3D;
class InputEvent;
class Node3D;

/// The component of `Player`: a character body on layer 2 that moves, looks and shows the kick.
class PlayerController : public CharacterBody3D,
                         public LifecycleInputReceiver,
                         public TransformResettable,
                         public KickImpactShakable,
                         public AimSource {
  QV_CLASS(PlayerController, CharacterBody3D)

 public:
  // --- Settings: movement, jump and approach --------------------------------------------------
  float movement_speed = 6.0f;
  float acceleration = 18.0f;  ///< Largest change of each horizontal velocity component per second.
  float jump_velocity = 5.0f;
  std::string approach_ball_action = "approach_ball";
  float approach_ball_distance = 0.72f;      ///< Behind the ball along the flat aim.
  float approach_ball_right_offset = 0.25f;  ///< To the left of that line.
  float approach_ball_forward_bias = 3.0f;   ///< Weight of the alignment with the aim in the choice.
  float approach_ball_max_distance = 80.0f;
  NodePath visual_root_path{"SoccerPlayerVisual"};
  float visual_turn_speed = 12.0f;  ///< Fraction of the remaining angle per second.
  bool charge_turn_to_camera = true;
  NodePath jump_takeoff_audio_path{"FeedbackAudio/JumpTakeoffPlayer"};
  NodePath level_manager_path{"../.."};
  NodePath camera_path{"CameraPivot/SpringArm3D/Camera3D"};
  NodePath camera_pivot_path{"CameraPivot"};

  // --- Settings: look, aim and kick visuals ---------------------------------------------------
  float mouse_sensitivity = 0.0025f;  ///< Radians per pixel of look motion.
  float touch_look_max_pixels_per_second = 2160.0f;
  float touch_look_queue_limit_pixels = 108.0f;
  float min_pitch_degrees = -35.0f;
  float max_pitch_degrees = 55.0f;
  NodePath kick_feedback_visual_path{"KickFeedback"};
  NodePath kick_aim_indicator_path{"SoccerPlayerVisual/PlayerModel/KickAimIndicator"};
  NodePath kick_aim_arrow_path{"SoccerPlayerVisual/PlayerModel/KickAimIndicator/AimGroundArrow"};
  NodePath kick_aim_arc_path{"SoccerPlayerVisual/PlayerModel/KickAimIndicator/AimArcPreview"};
  NodePath animation_player_path{"SoccerPlayerVisual/PlayerModel/XBotAsset/AnimationPlayer"};
  std::string idle_animation = "idle";
  std::string run_animation = "run";
  std::string jump_animation = "jump";
  std::string kick_animation = "kick";
  float kick_animation_hold_time = 0.95f;
  bool sanitize_action_root_motion = true;
  float kick_aim_indicator_distance = 0.55f;
  float kick_aim_indicator_height = 0.12f;
  float kick_impact_shake_duration = 0.08f;
  float kick_impact_shake_max_offset = 0.045f;

  // --- Events and public state ----------------------------------------------------------------
  /// Emitted once, when the kick visual prewarm has finished.
  Signal<> kick_visual_pipeline_prewarmed;
  /// Strength (0..1) of the last accepted camera shake; 0 after a reset.
  float last_camera_shake_strength = 0.0f;

  PlayerController();

  // --- Movement and aim -------------------------------------------------------------------------
  /// Places the player straight behind the best ball; false when refused or no ball is found.
  bool approach_current_ball();
  /// The flat unit direction that a 2D movement input drives toward, or zero.
  Vector3 get_camera_relative_move_direction(Vector2 input_vector) const;
  /// The camera's flat viewing direction (the body's forward without a camera), normalised.
  Vector3 get_aim_direction() const override;
  /// The camera's viewing direction with its vertical part, normalised.
  Vector3 get_full_aim_direction() const override;
  /// True without a level root offering is_playing, else its answer.
  bool can_accept_gameplay_input() const;
  /// Places the player and clears motion, the charge, look queue, shake and kick visuals.
  void reset_to_transform(const Transform3D& target_transform) override;
  /// Drops the queued touch look motion; nothing else.
  void cancel_inputs_for_lifecycle() override;

  // --- Look -------------------------------------------------------------------------------------
  /// Applies a look motion in pixels at once: x turns the body, y pitches the camera pivot.
  void apply_aim_mouse_motion(Vector2 relative);
  /// Adds touch look to the queue that frame updates drain at a limited rate.
  void queue_aim_touch_motion(Vector2 relative);

  // --- Kick visuals (driven by the kick interactor) ---------------------------------------------
  void begin_kick_charge();
  void update_kick_charge(float charge_ratio, Vector3 aim_direction = Vector3(0.0f), float aim_pitch_ratio = 0.0f,
                          std::optional<Vector3> aim_origin = std::nullopt);
  void cancel_kick_charge();
  void play_kick(float charge_ratio = 1.0f);
  void show_kick_feedback() { play_kick(1.0f); }
  /// Starts a short camera shake; strengths of 0.01 or less are ignored.
  void play_kick_impact_shake(float strength_ratio = 1.0f) override;
  /// Shows the kick visuals posed at `sample_time` for one drawn frame, then restores them.
  /// `done` receives the result: at once when refused or already prewarmed, else after the frame.
  void prewarm_kick_visual_pipeline(double sample_time, std::function<void(bool)> done = {});
  bool is_kick_visual_pipeline_prewarmed() const { return _prewarmed; }

  // --- State queries ----------------------------------------------------------------------------
  bool is_kick_charging() const { return _charging; }
  float get_camera_pitch() const { return _pitch; }
  Vector2 get_queued_touch_look() const { return _touch_queue; }
  float get_gravity() const { return _gravity; }

 protected:
  void _ready() override;
  void _physics_process(double delta) override;
  void _process(double delta) override;
  void _unhandled_input(InputEvent& event) override;

 private:
  Vector3 _flat_camera_right() const;
  Vector3 _flat_player_right() const;
  Node3D* _best_ball() const;
  bool _kick_attempt_active() const;
  void _turn_visual_toward(Vector3 direction, float step_time);
  void _apply_look(Vector2 relative);
  void _apply_pitch();
  /// The steepest upward tilt of the camera arm that keeps the camera clear of the floor.
  float _max_arm_pitch() const;
  void _drain_touch_look(double delta);
  void _update_shake(double delta);
  void _stop_shake();
  void _update_aim_indicator(Vector3 direction, float pitch_ratio, float charge_ratio, std::optional<Vector3> origin);
  void _hide_kick_visuals();
  bool _play_clip(const std::string& name, bool forced);
  void _play_action_clip(const std::string& name, float hold_time);
  void _update_locomotion(bool forced);
  void _sanitize_root_motion();
  void _apply_pointer_mode(int mode);
  void _finish_prewarm(const std::string& clip, double position, bool was_playing, bool feedback_visible,
                       bool indicator_visible, std::function<void(bool)> done);

  WeakRef<Camera3D> _camera;
  WeakRef<Node3D> _pivot;
  WeakRef<Node3D> _visual_root;
  WeakRef<Node> _jump_audio;
  WeakRef<Node3D> _kick_feedback;
  WeakRef<Node3D> _aim_indicator;
  WeakRef<Node3D> _aim_arrow;
  WeakRef<Node3D> _aim_arc;
  WeakRef<AnimationPlayer> _anim;

  float _gravity = 9.8f;
  bool _charging = false;
  float _pitch = deg_to_rad(-14.0f);
  Vector2 _touch_queue{0.0f};
  double _kick_feedback_time = 0.0;
  double _action_clip_time = 0.0;
  Vector3 _camera_base{0.0f};
  double _shake_left = 0.0;
  double _shake_duration = 0.0;
  float _shake_strength = 0.0f;
  bool _prewarm_running = false;
  bool _prewarmed = false;
};

}  // namespace qv
