/*
 * Moves the player character, turns its look input into body yaw and camera pitch, picks its
 * animation clip and draws the kick's charge, aim and impact effects. The physics step reads
 * movement and jump input, moves the body, reapplies the camera tilt and then chooses a clip,
 * while the frame step runs the timers, the queued touch look and the camera shake. Two pieces of
 * state tie these together: `_charging` locks walking and jumping, and `_action_clip_time` keeps
 * locomotion from replacing a jump or kick clip. A charge is shown by `begin_kick_charge` and
 * `update_kick_charge`, and ends in either `play_kick` or `cancel_kick_charge`.
 */
#include "game/player/player_controller.h"

#include <cmath>
#include <limits>

#include "engine/core/input.h"
#include "engine/core/input_event.h"
#include "engine/core/log.h"
#include "engine/core/project_settings.h"
#include "engine/core/scene_tree.h"
#include "engine/render/animation.h"
#include "engine/render/animation_player.h"
#include "engine/render/camera3d.h"
#include "engine/render/spring_arm3d.h"
#include "game/gameplay/feedback_sound.h"
#include "game/gameplay/play_state_source.h"
#include "game/platform/platform_runtime.h"
#include "game/player/kick_interactor.h"

namespace qv {

// `last_camera_shake_strength` is registered beside the settings although the code itself writes
// it: a started shake stores its strength there and a reset sets it to zero.
QV_REGISTER_CLASS(PlayerController) {
  c.property("movement_speed", &PlayerController::movement_speed)
      .property("acceleration", &PlayerController::acceleration)
      .property("jump_velocity", &PlayerController::jump_velocity)
      .property("approach_ball_action", &PlayerController::approach_ball_action)
      .property("approach_ball_distance", &PlayerController::approach_ball_distance)
      .property("approach_ball_right_offset", &PlayerController::approach_ball_right_offset)
      .property("approach_ball_forward_bias", &PlayerController::approach_ball_forward_bias)
      .property("approach_ball_max_distance", &PlayerController::approach_ball_max_distance)
      .property("visual_root_path", &PlayerController::visual_root_path)
      .property("visual_turn_speed", &PlayerController::visual_turn_speed)
      .property("charge_turn_to_camera", &PlayerController::charge_turn_to_camera)
      .property("jump_takeoff_audio_path", &PlayerController::jump_takeoff_audio_path)
      .property("level_manager_path", &PlayerController::level_manager_path)
      .property("camera_path", &PlayerController::camera_path)
      .property("camera_pivot_path", &PlayerController::camera_pivot_path)
      .property("mouse_sensitivity", &PlayerController::mouse_sensitivity)
      .property("touch_look_max_pixels_per_second", &PlayerController::touch_look_max_pixels_per_second)
      .property("touch_look_queue_limit_pixels", &PlayerController::touch_look_queue_limit_pixels)
      .property("min_pitch_degrees", &PlayerController::min_pitch_degrees)
      .property("max_pitch_degrees", &PlayerController::max_pitch_degrees)
      .property("kick_feedback_visual_path", &PlayerController::kick_feedback_visual_path)
      .property("kick_aim_indicator_path", &PlayerController::kick_aim_indicator_path)
      .property("kick_aim_arrow_path", &PlayerController::kick_aim_arrow_path)
      .property("kick_aim_arc_path", &PlayerController::kick_aim_arc_path)
      .property("animation_player_path", &PlayerController::animation_player_path)
      .property("idle_animation", &PlayerController::idle_animation)
      .property("run_animation", &PlayerController::run_animation)
      .property("jump_animation", &PlayerController::jump_animation)
      .property("kick_animation", &PlayerController::kick_animation)
      .property("kick_animation_hold_time", &PlayerController::kick_animation_hold_time)
      .property("sanitize_action_root_motion", &PlayerController::sanitize_action_root_motion)
      .property("kick_aim_indicator_distance", &PlayerController::kick_aim_indicator_distance)
      .property("kick_aim_indicator_height", &PlayerController::kick_aim_indicator_height)
      .property("kick_impact_shake_duration", &PlayerController::kick_impact_shake_duration)
      .property("kick_impact_shake_max_offset", &PlayerController::kick_impact_shake_max_offset)
      .property("last_camera_shake_strength", &PlayerController::last_camera_shake_strength);
}

namespace {

// Mostly compared with squared lengths, so vectors shorter than about 0.032 count as zero.
constexpr float kTiny = 0.001f;
constexpr float kJumpClipHold = 0.3f;
// Negative pitch looks down, so a reset leaves the camera looking slightly down on the character.
constexpr float kResetPitchDegrees = -14.0f;

float length_squared(Vector3 v) { return glm::dot(v, v); }
float length_squared(Vector2 v) { return glm::dot(v, v); }
Vector3 flat(Vector3 v) { return {v.x, 0.0f, v.z}; }
// A zero vector comes back unchanged, because normalizing it would divide by zero and spread NaN
// into positions and rotations.
Vector3 safe_normalized(Vector3 v) { return length_squared(v) > 0.0f ? glm::normalize(v) : v; }

/// The angle `to - from` wrapped into -pi..pi: the shorter arc.
float shortest_arc(float from, float to) {
  // Turning from 3.0 to -3.0 gives -6.0, which is below -pi, so a full turn is added and the
  // result is about 0.28: a short step across the seam instead of almost a whole turn back.
  float d = std::fmod(to - from, 2.0f * float(M_PI));
  if (d > float(M_PI)) d -= 2.0f * float(M_PI);
  if (d < -float(M_PI)) d += 2.0f * float(M_PI);
  return d;
}

/// Whether a position track drives the character's root (the hips) and so moves it away.
bool is_root_motion_target(const Animation& clip, int track) {
  const NodePath path = clip.track_get_node_path(track);
  const std::vector<std::string>& names = path.names();
  std::string bone = clip.track_get_subname(track);
  // Without a subname the track moves a node, so the node path itself must name the hips. With
  // one, the track moves a bone, and the path only tells which rig it belongs to.
  if (bone.empty())
    return names.size() == 2 && names[0] == "Character_Ctrl_Reference" &&
           (names[1] == "Character_Ctrl_Hips" || names[1] == "Character_Ctrl_HipsEffector");
  if (bone == "Hips") return names.size() == 3 && names[0] == "Reference" && names[1] == "Root";
  if (bone == "mixamorig_Hips") return names.size() == 1 || (names.size() == 2 && names[0] == "XBotAsset");
  return false;
}

}  // namespace

PlayerController::PlayerController() = default;

// --- Start-up -----------------------------------------------------------------------------------

void PlayerController::_ready() {
  add_to_group("quorvel_lifecycle_input_receiver");
  // A project gravity of zero or less is replaced by 9.8, so the character cannot float or fall
  // upwards.
  if (SceneTree* tree = get_tree()) _gravity = tree->project().gravity > 0.0f ? tree->project().gravity : 9.8f;

  _camera = get_node_as<Camera3D>(camera_path);
  _pivot = get_node_as<Node3D>(camera_pivot_path);
  _visual_root = get_node_as<Node3D>(visual_root_path);
  _jump_audio = get_node_or_null(jump_takeoff_audio_path);
  _kick_feedback = get_node_as<Node3D>(kick_feedback_visual_path);
  _aim_indicator = get_node_as<Node3D>(kick_aim_indicator_path);
  _aim_arrow = get_node_as<Node3D>(kick_aim_arrow_path);
  _aim_arc = get_node_as<Node3D>(kick_aim_arc_path);
  _anim = get_node_as<AnimationPlayer>(animation_player_path);

  // Runs before the first clip is played, so the jump and kick clips never get to move the hips
  // with those tracks on.
  if (sanitize_action_root_motion) _sanitize_root_motion();
  // The pitch starts from the pivot's tilt in the scene; otherwise the first `_apply_pitch` would
  // make the view jump.
  if (Node3D* pivot = _pivot.get()) _pitch = pivot->get_rotation().x;
  // The rest position that the shake adds its offsets to and returns to when it ends.
  if (Camera3D* camera = _camera.get()) _camera_base = camera->get_position();
  _hide_kick_visuals();
  // A step time of a whole second makes the turn complete at once for any `visual_turn_speed` of 1
  // or more.
  _turn_visual_toward(get_aim_direction(), 1.0f);
  _play_clip(idle_animation, false);
  _apply_pointer_mode(int(MouseMode::CAPTURED));
}

// Switches off the hip position tracks of the jump and kick clips, so that only the physics body
// moves the character and the model does not slide away from it. Rotation tracks and the idle and
// run clips stay as they are.
void PlayerController::_sanitize_root_motion() {
  AnimationPlayer* anim = _anim.get();
  if (!anim) return;
  for (const std::string& name : {jump_animation, kick_animation}) {
    std::shared_ptr<Animation> clip = anim->get_animation(name);
    if (!clip) continue;
    for (int t = 0; t < clip->get_track_count(); ++t)
      if (clip->track_get_type(t) == Animation::TYPE_POSITION_3D && is_root_motion_target(*clip, t))
        clip->track_set_enabled(t, false);
  }
}

// --- Directions -----------------------------------------------------------------------------------

Vector3 PlayerController::get_aim_direction() const {
  // The third basis column points backwards, hence the minus sign. Flattening leaves almost
  // nothing when the camera looks straight up or down, and the body's own forward then takes over.
  Vector3 d = _camera ? flat(-_camera->get_global_transform().basis[2]) : flat(-get_global_transform().basis[2]);
  if (length_squared(d) < kTiny) d = flat(-get_global_transform().basis[2]);
  return safe_normalized(d);
}

// Keeps the vertical part of the view, unlike `get_aim_direction`, which is always level.
Vector3 PlayerController::get_full_aim_direction() const {
  Vector3 d = _camera ? -_camera->get_global_transform().basis[2] : -get_global_transform().basis[2];
  if (length_squared(d) < kTiny) return get_aim_direction();
  return glm::normalize(d);
}

Vector3 PlayerController::_flat_camera_right() const {
  Vector3 r = _camera ? flat(_camera->get_global_transform().basis[0]) : flat(get_global_transform().basis[0]);
  if (length_squared(r) < kTiny) r = flat(get_global_transform().basis[0]);
  return safe_normalized(r);
}

Vector3 PlayerController::_flat_player_right() const {
  Vector3 r = flat(get_global_transform().basis[0]);
  // Forward crossed with up gives right: (0, 0, -1) x (0, 1, 0) = (1, 0, 0). The fixed X axis is
  // the last resort, so the normalize below never sees a zero vector.
  if (length_squared(r) < kTiny) r = glm::cross(get_aim_direction(), Vector3(0.0f, 1.0f, 0.0f));
  if (length_squared(r) < kTiny) r = Vector3(1.0f, 0.0f, 0.0f);
  return glm::normalize(r);
}

// Input y is negative for forward, so (0, -1) yields the aim direction itself. The result is
// either zero or of unit length: diagonals are no faster than straight movement, and a half-pushed
// stick moves at full speed.
Vector3 PlayerController::get_camera_relative_move_direction(Vector2 input_vector) const {
  if (length_squared(input_vector) < kTiny) return Vector3(0.0f);
  Vector3 d = _flat_camera_right() * input_vector.x + get_aim_direction() * -input_vector.y;
  if (length_squared(d) < kTiny) return Vector3(0.0f);
  return glm::normalize(d);
}

// Without a level manager, or with one that is no `PlayStateSource`, input is accepted, so the
// player also works in a scene that has no level.
bool PlayerController::can_accept_gameplay_input() const {
  auto* level = dynamic_cast<PlayStateSource*>(get_node_or_null(level_manager_path));
  return !level || level->is_playing();
}

// --- Physics step ----------------------------------------------------------------------------------

void PlayerController::_physics_process(double delta) {
  SceneTree* tree = get_tree();
  if (!tree) return;
  Input& input = tree->input();
  const float dt = float(delta);

  // The approach comes first because it sets the position and clears the horizontal velocity; the
  // movement below then starts from the new place.
  if (input.is_action_just_pressed(approach_ball_action)) approach_current_ball();

  Vector2 move = input.get_vector("move_left", "move_right", "move_forward", "move_back");
  const bool locked = _charging;
  // Clearing the input also clears `direction`, which lets the charge branch further down turn the
  // model towards the camera's aim.
  if (locked) move = Vector2(0.0f);
  Vector3 direction = get_camera_relative_move_direction(move);

  // Gravity also applies while charging, so a charge begun in the air still falls, but straight
  // down, since the horizontal speed is zeroed below.
  if (!is_on_floor()) {
    velocity.y -= _gravity * dt;
  } else if (!locked && input.is_action_just_pressed("jump")) {
    velocity.y = jump_velocity;
    // The hold is needed because `_update_locomotion` runs later in this same step and would
    // otherwise be free to pick another clip.
    _play_action_clip(jump_animation, kJumpClipHold);
    play_feedback_sound(_jump_audio.get());
  }

  const float max_change = acceleration * dt;
  // A charge stops the character dead; letting go of the stick instead brakes it by at most
  // `max_change` per step.
  if (locked) {
    velocity.x = 0.0f;
    velocity.z = 0.0f;
  } else if (length_squared(direction) > kTiny) {
    velocity.x = move_toward(velocity.x, direction.x * movement_speed, max_change);
    velocity.z = move_toward(velocity.z, direction.z * movement_speed, max_change);
  } else {
    velocity.x = move_toward(velocity.x, 0.0f, max_change);
    velocity.z = move_toward(velocity.z, 0.0f, max_change);
  }

  move_and_slide();
  _apply_pitch();  // the camera follows the character past walls and stands

  // With neither movement nor a charge the model is not turned and keeps its facing relative to
  // the body.
  if (length_squared(direction) > kTiny)
    _turn_visual_toward(direction, dt);
  else if (_charging && charge_turn_to_camera)
    _turn_visual_toward(get_aim_direction(), dt);
  _update_locomotion(false);
}

// Turns only the visible model, not the body, by part of the remaining angle each step. A
// direction that is zero, or vertical in the body's space, has no heading and leaves the model
// alone.
void PlayerController::_turn_visual_toward(Vector3 direction, float step_time) {
  Node3D* visual = _visual_root.get();
  if (!visual || length_squared(direction) < kTiny) return;
  Basis body = get_global_transform().orthonormalized_basis();
  // The model's rotation is relative to the body, so the world direction is brought into body
  // space first. For an orthonormal basis the transpose is the inverse.
  Vector3 local = flat(glm::transpose(body) * glm::normalize(direction));
  if (length_squared(local) < kTiny) return;
  // Angle zero faces local +Z, so a direction along the body's forward, local -Z, gives pi.
  float target = std::atan2(local.x, local.z);
  Vector3 rotation = visual->get_rotation();
  // Limited to 1 so that a long step or a high turn speed lands on the target instead of
  // overshooting it.
  float fraction = clamp(visual_turn_speed * step_time, 0.0f, 1.0f);
  rotation.y += shortest_arc(rotation.y, target) * fraction;
  visual->set_rotation(rotation);
}

// --- Approach ----------------------------------------------------------------------------------------

bool PlayerController::_kick_attempt_active() const {
  Node* child = get_node_or_null("KickInteractor");
  if (!child) return false;
  auto* interactor = dynamic_cast<KickInteractor*>(child);
  if (!interactor) {
    log_error("KickInteractor must expose is_kick_attempt_active() for approach_ball input gating.");
    return false;
  }
  return interactor->is_kick_attempt_active();
}

// Picks the ball with the lowest score: its level distance, less a bonus for lying in the aim
// direction. With a bias of 2, a ball 3 units straight ahead scores 1 and one 2 units behind
// scores 4, so the farther ball wins. On a tie the first one found stays.
Node3D* PlayerController::_best_ball() const {
  SceneTree* tree = get_tree();
  if (!tree) return nullptr;
  const Vector3 here = get_global_position();
  const Vector3 aim = get_aim_direction();
  Node3D* best = nullptr;
  float best_score = std::numeric_limits<float>::infinity();
  for (Node* node : tree->get_nodes_in_group("ball")) {
    auto* ball = dynamic_cast<Node3D*>(node);
    if (!ball || !ball->is_inside_tree()) continue;
    Vector3 offset = flat(ball->get_global_position() - here);
    float distance = glm::length(offset);
    if (distance > approach_ball_max_distance) continue;
    // A ball directly above or below has no level direction; it gets no bonus, which also avoids
    // dividing by zero.
    float alignment = distance > 0.001f ? glm::dot(offset / distance, aim) : 0.0f;
    float score = distance - alignment * approach_ball_forward_bias;
    if (score < best_score) {
      best_score = score;
      best = ball;
    }
  }
  return best;
}

// Places the player behind the nearest suitable ball, seen along the aim, and reports whether it
// did. Refused outside play, during a charge and during a kick attempt, whose contact depends on
// where the player stands.
bool PlayerController::approach_current_ball() {
  if (!can_accept_gameplay_input()) return false;
  if (_charging) return false;
  if (_kick_attempt_active()) return false;
  Node3D* ball = _best_ball();
  if (!ball) {
    log_error("PlayerController cannot approach a ball because no authored ball is available.");
    return false;
  }
  const Vector3 aim = get_aim_direction();
  // A positive right offset puts the player to the left, so the ball lies on the right. With aim
  // (0, 0, -1), right (1, 0, 0), distance 1 and offset 0.25, a ball at the origin gives x -0.25
  // and z 1.
  Vector3 target = ball->get_global_position() - aim * approach_ball_distance - _flat_player_right() * approach_ball_right_offset;
  // The player keeps its own height, whatever the height of the ball.
  target.y = get_global_position().y;
  set_global_position(target);
  velocity.x = 0.0f;
  velocity.z = 0.0f;
  _turn_visual_toward(aim, 1.0f);
  return true;
}

// --- Reset and lifecycle -------------------------------------------------------------------------------

void PlayerController::reset_to_transform(const Transform3D& target_transform) {
  set_global_transform(target_transform);
  velocity = Vector3(0.0f);
  if (_pivot) {
    _pitch = deg_to_rad(kResetPitchDegrees);
    _apply_pitch();
  }
  _action_clip_time = 0.0;
  _charging = false;
  _touch_queue = Vector2(0.0f);
  last_camera_shake_strength = 0.0f;
  _stop_shake();
  _hide_kick_visuals();
  _turn_visual_toward(get_aim_direction(), 1.0f);
  _play_clip(idle_animation, true);
}

// Queued touch motion is the one input kept from frame to frame here; left in place, it would go
// on turning the view afterwards.
void PlayerController::cancel_inputs_for_lifecycle() { _touch_queue = Vector2(0.0f); }

// --- Pointer and look ------------------------------------------------------------------------------------

void PlayerController::_apply_pointer_mode(int mode) {
  SceneTree* tree = get_tree();
  if (auto* platform = tree ? tree->service<PlatformRuntime>("PlatformRuntime") : nullptr)
    platform->apply_pointer_mode(mode);
}

// The mouse steers the view only while captured. `ui_cancel` frees the pointer, and a click
// captures it again if the platform supports that and play is running, so clicks in a menu outside
// play leave it free.
void PlayerController::_unhandled_input(InputEvent& event) {
  SceneTree* tree = get_tree();
  if (!tree) return;
  const MouseMode mode = tree->input().get_mouse_mode();
  if (auto* motion = dynamic_cast<InputEventMouseMotion*>(&event); motion && mode == MouseMode::CAPTURED) {
    apply_aim_mouse_motion(motion->relative);
    return;
  }
  if (event.is_action_pressed(tree->input().map(), "ui_cancel")) {
    _apply_pointer_mode(int(MouseMode::VISIBLE));
    return;
  }
  auto* button = dynamic_cast<InputEventMouseButton*>(&event);
  if (button && button->pressed && mode == MouseMode::VISIBLE) {
    auto* platform = tree->service<PlatformRuntime>("PlatformRuntime");
    if (platform && platform->supports_pointer_capture() && can_accept_gameplay_input())
      platform->apply_pointer_mode(int(MouseMode::CAPTURED));
  }
}

void PlayerController::apply_aim_mouse_motion(Vector2 relative) { _apply_look(relative); }

// Yaw turns the whole body and the camera with it, while pitch is only stored and handed to
// `_apply_pitch`. Moving right turns right, and moving down looks down.
void PlayerController::_apply_look(Vector2 relative) {
  if (length_squared(relative) < kTiny) return;
  rotate_y(-relative.x * mouse_sensitivity);
  _pitch = clamp(_pitch - relative.y * mouse_sensitivity, deg_to_rad(min_pitch_degrees), deg_to_rad(max_pitch_degrees));
  _apply_pitch();
}

void PlayerController::_apply_pitch() {
  Node3D* pivot = _pivot.get();
  if (!pivot) return;
  Camera3D* camera = _camera.get();
  auto* arm = camera ? dynamic_cast<SpringArm3D*>(camera->get_parent()) : nullptr;
  // Looking up, the arm tilts only until the camera would meet the floor, and the view only until
  // the character would leave the bottom of the picture; past the arm's limit only the camera turns.
  float view_pitch = _pitch;
  // From here two angles are kept apart: `arm_pitch` decides where the camera stands and
  // `view_pitch` where it looks.
  float arm_pitch = std::min(view_pitch, _max_arm_pitch());
  auto tilt = [](Node3D* node, float pitch) {
    Vector3 rotation = node->get_rotation();
    rotation.x = pitch;
    node->set_rotation(rotation);
  };
  if (arm && arm->is_inside_tree()) {
    // A wall or a stand behind that cuts the arm short swings it higher, so the camera keeps its
    // distance from the character instead of closing in on it.
    constexpr float kMinDistance = 2.0f;
    // An arm authored shorter than the minimum can never reach it, so its full length is enough.
    const float wanted = std::min(arm->spring_length, kMinDistance);
    const float lowest = deg_to_rad(min_pitch_degrees);
    // The length of -1 makes the first candidate win whatever its length, so there is always a
    // result.
    float best_pitch = arm_pitch, best_length = -1.0f;
    // Tries lower pitches in 10 degree steps, ending exactly on the lower limit: from 5 with a
    // limit of -30 it tries 5, -5, -15, -25 and -30. It stops at the first one that leaves enough
    // room.
    for (float candidate = arm_pitch;; candidate = std::max(candidate - deg_to_rad(10.0f), lowest)) {
      tilt(pivot, candidate);
      arm->update_arm();
      // Strictly longer, so among equal lengths the pitch closest to the wanted one is kept.
      if (arm->get_hit_length() > best_length) best_pitch = candidate, best_length = arm->get_hit_length();
      if (best_length >= wanted || candidate <= lowest) break;
    }
    arm_pitch = best_pitch;
  }
  // Needed again after the search, which leaves the pivot at the last candidate tried and not
  // necessarily at the best.
  tilt(pivot, arm_pitch);
  if (arm && arm->is_inside_tree()) {
    // Brings the camera to its final place before its position is read for the chest angle.
    arm->update_arm();
    // From where the camera ended up, the view tilts up only while the character's chest stays in it.
    const Vector3 to_chest = get_global_position() + Vector3(0.0f, 1.1f, 0.0f) - camera->get_global_position();
    const float chest_angle = std::atan2(to_chest.y, std::hypot(to_chest.x, to_chest.z));
    // The view centre may rise above the chest by half the field of view less a 5 degree margin.
    // With a field of view of 70 and the chest at -10 degrees, the view stops at 20.
    view_pitch = std::min(view_pitch, chest_angle + deg_to_rad(camera->fov * 0.5f - 5.0f));
  }
  // The camera inherits the pivot's tilt and adds only the difference: a view of 20 degrees on an
  // arm at 5 needs 15. This also keeps the look direction when a wall has swung the arm.
  if (camera) tilt(camera, view_pitch - arm_pitch);
}

// Looking up lowers the arm's end by its length times the sine of the pitch; this solves for the
// pitch that leaves 0.6 above the body's origin. A pivot at 1.6 with an arm of 4 gives asin(0.25),
// about 14.5 degrees. The clamp keeps the sine valid for short arms.
float PlayerController::_max_arm_pitch() const {
  constexpr float kFloorClearance = 0.6f;
  const Node3D* pivot = _pivot.get();
  const Camera3D* camera = _camera.get();
  const auto* arm = camera ? dynamic_cast<const SpringArm3D*>(camera->get_parent()) : nullptr;
  if (!pivot || !arm || arm->spring_length <= 0.0f) return deg_to_rad(max_pitch_degrees);
  return std::asin(clamp((pivot->get_position().y - kFloorClearance) / arm->spring_length, -1.0f, 1.0f));
}

// Adds up touch motion for `_drain_touch_look`. Beyond the limit the whole queue is scaled down,
// which keeps its direction and drops the excess, so a fast swipe cannot go on turning the view
// for long.
void PlayerController::queue_aim_touch_motion(Vector2 relative) {
  if (length_squared(relative) < kTiny) return;
  _touch_queue += relative;
  float limit = std::max(touch_look_queue_limit_pixels, 1.0f);
  float length = glm::length(_touch_queue);
  if (length > limit) _touch_queue *= limit / length;
}

void PlayerController::_drain_touch_look(double delta) {
  if (length_squared(_touch_queue) < kTiny) {
    _touch_queue = Vector2(0.0f);
    return;
  }
  // At 1200 pixels per second and 60 frames per second, a frame takes at most 20 pixels, so 50
  // queued ones go out as 20, 20 and 10. The minimum of 1 lets the queue empty even with a tiny
  // delta.
  float largest = std::max(touch_look_max_pixels_per_second * float(std::max(delta, 0.0)), 1.0f);
  Vector2 step = _touch_queue;
  float length = glm::length(step);
  if (length > largest) step *= largest / length;
  _touch_queue -= step;
  if (length_squared(_touch_queue) < kTiny) _touch_queue = Vector2(0.0f);
  _apply_look(step);
}

// --- Frame update ----------------------------------------------------------------------------------------

void PlayerController::_process(double delta) {
  if (_kick_feedback_time > 0.0) {
    _kick_feedback_time -= delta;
    if (_kick_feedback_time <= 0.0) {
      _kick_feedback_time = 0.0;
      if (Node3D* feedback = _kick_feedback.get()) feedback->hide();
    }
  }
  if (_action_clip_time > 0.0) {
    _action_clip_time -= delta;
    if (_action_clip_time <= 0.0) {
      _action_clip_time = 0.0;
      // Forced, so the clip that fits the current state starts from its beginning even if it is
      // the one just held.
      _update_locomotion(true);
    }
  }
  _drain_touch_look(delta);
  _update_shake(delta);
}

// --- Kick visuals ----------------------------------------------------------------------------------------

void PlayerController::_hide_kick_visuals() {
  if (Node3D* feedback = _kick_feedback.get()) feedback->hide();
  if (Node3D* indicator = _aim_indicator.get()) indicator->hide();
}

void PlayerController::begin_kick_charge() {
  _charging = true;
  // Stops the timer of an earlier kick, which would otherwise hide the feedback in the middle of
  // the new charge.
  _kick_feedback_time = 0.0;
  if (Node3D* feedback = _kick_feedback.get()) {
    feedback->set_scale(Vector3(1.0f));
    feedback->show();
  }
  _update_aim_indicator(get_aim_direction(), 0.0f, 0.0f, get_global_position());
  _play_clip(idle_animation, true);
}

// Sets the lock again, so it holds for as long as updates arrive. A charge of 0.5 scales the
// feedback to 1.1.
void PlayerController::update_kick_charge(float charge_ratio, Vector3 aim_direction, float aim_pitch_ratio,
                                          std::optional<Vector3> aim_origin) {
  _charging = true;
  const float c = clamp(charge_ratio, 0.0f, 1.0f);
  if (Node3D* feedback = _kick_feedback.get()) {
    feedback->set_scale(Vector3(lerp(0.75f, 1.45f, c)));
    feedback->show();
  }
  Vector3 horizontal = flat(aim_direction);
  if (length_squared(horizontal) < kTiny) horizontal = get_aim_direction();
  _update_aim_indicator(horizontal, aim_pitch_ratio, charge_ratio, aim_origin);
}

// The scale goes back to 1 so that the next use does not start at the size this charge had
// reached.
void PlayerController::cancel_kick_charge() {
  _charging = false;
  if (Node3D* feedback = _kick_feedback.get()) {
    feedback->hide();
    feedback->set_scale(Vector3(1.0f));
  }
  if (Node3D* indicator = _aim_indicator.get()) indicator->hide();
  _update_locomotion(true);
}

// Ends the movement lock and starts the timer by which `_process` hides the feedback. A charge of
// 0.5 shows it for 0.15 seconds at a scale of 1.275.
void PlayerController::play_kick(float charge_ratio) {
  _charging = false;
  const float c = clamp(charge_ratio, 0.0f, 1.0f);
  _kick_feedback_time = lerp(0.1f, 0.2f, c);
  if (Node3D* feedback = _kick_feedback.get()) {
    feedback->set_scale(Vector3(lerp(1.0f, 1.55f, c)));
    feedback->show();
  }
  if (Node3D* indicator = _aim_indicator.get()) indicator->hide();
  _play_action_clip(kick_animation, kick_animation_hold_time);
}

void PlayerController::_update_aim_indicator(Vector3 direction, float pitch_ratio, float charge_ratio,
                                             std::optional<Vector3> origin) {
  Node3D* indicator = _aim_indicator.get();
  if (!indicator) return;
  // The indicator itself stays level; the pitch shows only in the arc below.
  Vector3 d = flat(direction);
  if (length_squared(d) < kTiny) d = get_aim_direction();
  d = safe_normalized(d);
  const Vector3 from = origin ? *origin : get_global_position();
  Vector3 position = from + d * kick_aim_indicator_distance;
  position.y = from.y + kick_aim_indicator_height;
  // Setting the global transform replaces the scale too, so it is saved here and put back
  // afterwards.
  const Vector3 scale = indicator->get_scale();
  indicator->set_global_transform(Transform3D::looking_at(position, position + d, Vector3(0.0f, 1.0f, 0.0f)));
  indicator->set_scale(scale);
  indicator->show();
  const float c = clamp(charge_ratio, 0.0f, 1.0f);
  const float p = clamp(pitch_ratio, 0.0f, 1.0f);
  if (Node3D* arrow = _aim_arrow.get()) arrow->set_scale(Vector3(1.0f, 1.0f, lerp(0.72f, 1.18f, c)));
  // A higher aim lifts the arc and tilts it further: a pitch ratio of 0.5 gives a height of 0.37
  // and a tilt of -11 degrees. The charge only stretches its length.
  if (Node3D* arc = _aim_arc.get()) {
    arc->set_position(Vector3(0.0f, lerp(0.12f, 0.62f, p), -1.08f));
    Vector3 rotation = arc->get_rotation();
    rotation.x = deg_to_rad(lerp(2.0f, -24.0f, p));
    arc->set_rotation(rotation);
    arc->set_scale(Vector3(1.0f, 1.0f, lerp(0.7f, 1.12f, c)));
  }
}

// --- Camera shake -------------------------------------------------------------------------------------------

void PlayerController::play_kick_impact_shake(float strength_ratio) {
  if (!_camera) return;
  const float s = clamp(strength_ratio, 0.0f, 1.0f);
  if (s <= 0.01f) return;
  _shake_duration = std::max(double(kick_impact_shake_duration), 0.01);
  _shake_left = _shake_duration;
  _shake_strength = s;
  last_camera_shake_strength = s;
}

// Swings the camera sideways through four cycles, with a faster and smaller vertical swing, and
// fades out linearly: halfway through, the amplitude is half its start value.
void PlayerController::_update_shake(double delta) {
  if (_shake_left <= 0.0) return;
  Camera3D* camera = _camera.get();
  if (!camera) {
    _stop_shake();
    return;
  }
  _shake_left = std::max(0.0, _shake_left - delta);
  if (_shake_left <= 0.0) {
    _stop_shake();
    return;
  }
  const double progress = 1.0 - _shake_left / std::max(_shake_duration, 0.01);
  const double decay = 1.0 - clamp(progress, 0.0, 1.0);
  const double amplitude = double(kick_impact_shake_max_offset) * _shake_strength * decay;
  const double phase = progress * 2.0 * M_PI * 4.0;
  // Each offset is added to the rest position and not to the last one, so errors cannot build up
  // and move the camera away.
  camera->set_position(_camera_base + Vector3(float(std::sin(phase) * amplitude),
                                              float(std::cos(phase * 1.7) * amplitude * 0.45), 0.0f));
}

void PlayerController::_stop_shake() {
  _shake_left = 0.0;
  _shake_duration = 0.0;
  _shake_strength = 0.0f;
  if (Camera3D* camera = _camera.get()) camera->set_position(_camera_base);
}

// --- Clips ----------------------------------------------------------------------------------------------------

bool PlayerController::_play_clip(const std::string& name, bool forced) {
  AnimationPlayer* anim = _anim.get();
  if (!anim || !anim->has_animation(name)) return false;
  const bool same = anim->get_current_animation() == name && anim->is_playing();
  if (same && !forced) return true;
  // A stopped clip starts from its beginning; this also restarts the clip that plays now.
  anim->stop(true);
  anim->play(name);
  return true;
}

void PlayerController::_play_action_clip(const std::string& name, float hold_time) {
  // A missing clip sets no hold, so locomotion is not blocked for an action that shows nothing.
  if (_play_clip(name, true)) _action_clip_time = std::max(double(hold_time), 0.01);
}

// Charging comes before being in the air, which comes before running. An unforced call may be made
// every step, since it lets a matching clip run on. Level speeds up to 0.2 still count as
// standing.
void PlayerController::_update_locomotion(bool forced) {
  if (_action_clip_time > 0.0) return;
  if (_charging)
    _play_clip(idle_animation, forced);
  else if (!is_on_floor())
    _play_clip(jump_animation, forced);
  else if (glm::length(Vector2(velocity.x, velocity.z)) > 0.2f)
    _play_clip(run_animation, forced);
  else
    _play_clip(idle_animation, forced);
}

// --- Prewarm --------------------------------------------------------------------------------------------------

void PlayerController::prewarm_kick_visual_pipeline(double sample_time, std::function<void(bool)> done) {
  // Holds `done` by reference, so it may only be used before `done` is moved into the frame
  // callback below.
  auto finish = [&done](bool result) {
    if (done) done(result);
  };
  if (_prewarmed) return finish(true);
  if (_prewarm_running) {
    log_error("Player kick visual pipeline prewarm is already in progress.");
    return finish(false);
  }
  Node3D* feedback = _kick_feedback.get();
  Node3D* indicator = _aim_indicator.get();
  AnimationPlayer* anim = _anim.get();
  if (!feedback) {
    log_error("Player kick visual pipeline prewarm requires the authored KickFeedback node.");
    return finish(false);
  }
  if (!indicator) {
    log_error("Player kick visual pipeline prewarm requires the authored KickAimIndicator node.");
    return finish(false);
  }
  if (!anim) {
    log_error("Player kick visual pipeline prewarm requires the authored AnimationPlayer node: %s.",
              animation_player_path.to_string());
    return finish(false);
  }
  if (!anim->has_animation(kick_animation)) {
    log_error("Player kick visual pipeline prewarm requires the kick animation: %s.", kick_animation);
    return finish(false);
  }
  std::shared_ptr<Animation> clip = anim->get_animation(kick_animation);
  if (!clip) {
    log_error("Player kick visual pipeline prewarm could not resolve the kick animation resource: %s.", kick_animation);
    return finish(false);
  }
  SceneTree* tree = get_tree();
  if (!tree) return finish(false);

  _prewarm_running = true;
  // The state is recorded before anything is changed, as `_finish_prewarm` has nothing else to
  // restore from.
  const bool feedback_visible = feedback->is_visible();
  const bool indicator_visible = indicator->is_visible();
  const std::string current = anim->get_current_animation();
  const double position = anim->get_current_animation_position();
  const bool was_playing = anim->is_playing();

  feedback->show();
  indicator->show();
  anim->stop(true);
  anim->play(kick_animation);
  anim->seek(clamp(sample_time, 0.0, double(clip->length)), true);

  // The recorded values are captured by copy because this method has returned by the time the
  // frame is drawn.
  tree->on_frame_drawn(this, [this, current, position, was_playing, feedback_visible, indicator_visible,
                              done = std::move(done)]() mutable {
    _finish_prewarm(current, position, was_playing, feedback_visible, indicator_visible, std::move(done));
  });
}

void PlayerController::_finish_prewarm(const std::string& clip, double position, bool was_playing,
                                       bool feedback_visible, bool indicator_visible, std::function<void(bool)> done) {
  if (AnimationPlayer* anim = _anim.get()) {
    // Playing comes before seeking because the seek applies to the current clip, and the pause
    // comes last so that a clip that stood still shows its old pose again. If no clip was current,
    // the kick clip is simply stopped.
    if (!clip.empty() && anim->has_animation(clip)) {
      anim->stop(true);
      anim->play(clip);
      if (std::shared_ptr<Animation> data = anim->get_animation(clip))
        anim->seek(clamp(position, 0.0, double(data->length)), true);
      if (!was_playing) anim->pause();
    } else {
      anim->stop();
    }
  }
  if (Node3D* feedback = _kick_feedback.get()) feedback->set_visible(feedback_visible);
  if (Node3D* indicator = _aim_indicator.get()) indicator->set_visible(indicator_visible);
  // Both flags change before the signal and `done`, so a listener that asks for another prewarm
  // gets an immediate success and not the error for a running one.
  _prewarm_running = false;
  _prewarmed = true;
  kick_visual_pipeline_prewarmed.emit();
  if (done) done(true);
}

}  // namespace qv
