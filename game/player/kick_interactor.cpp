/*
 * Turns the kick button into a charged kick: a press starts a charge, holding it fills a ratio,
 * and the release starts a timed attempt whose force and lift come from that ratio and the aim.
 * The ball is struck only if it overlaps the toe hitbox while the attempt's contact window is
 * open; otherwise the attempt ends with the miss sound. Button edges arrive both from input events
 * and from a poll in _process, which share one pressed flag so that an edge acts once. Charge and
 * attempt exclude each other when driven by the button, since begin_charge ends a running attempt.
 * Where a prewarm is needed, presses are refused until it has finished.
 */
#include "game/player/kick_interactor.h"

#include <cmath>
#include <limits>

#include "engine/core/input.h"
#include "engine/core/input_event.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/collision_shape3d.h"
#include "game/gameplay/ball_interfaces.h"
#include "game/gameplay/body_identity.h"
#include "game/gameplay/feedback_sound.h"
#include "game/gameplay/hud_views.h"
#include "game/platform/platform_runtime.h"
#include "game/player/player_controller.h"

namespace qv {

QV_REGISTER_CLASS(KickInteractor) {
  c.property("min_kick_force", &KickInteractor::min_kick_force)
      .property("max_kick_force", &KickInteractor::max_kick_force)
      .property("min_kick_lift", &KickInteractor::min_kick_lift)
      .property("max_kick_lift", &KickInteractor::max_kick_lift)
      .property("min_aim_pitch_degrees", &KickInteractor::min_aim_pitch_degrees)
      .property("max_aim_pitch_degrees", &KickInteractor::max_aim_pitch_degrees)
      .property("charge_time", &KickInteractor::charge_time)
      .property("kick_range", &KickInteractor::kick_range)
      .property("player_path", &KickInteractor::player_path)
      .property("camera_path", &KickInteractor::camera_path)
      .property("hud_path", &KickInteractor::hud_path)
      .property("toe_hitbox_path", &KickInteractor::toe_hitbox_path)
      .property("charge_start_audio_path", &KickInteractor::charge_start_audio_path)
      .property("charge_full_audio_path", &KickInteractor::charge_full_audio_path)
      .property("kick_swing_audio_path", &KickInteractor::kick_swing_audio_path)
      .property("kick_miss_audio_path", &KickInteractor::kick_miss_audio_path)
      .property("kick_contact_window_start", &KickInteractor::kick_contact_window_start)
      .property("kick_contact_window_duration", &KickInteractor::kick_contact_window_duration)
      .property("kick_attempt_duration", &KickInteractor::kick_attempt_duration)
      .property("prewarm_first_kick_on_wechat", &KickInteractor::prewarm_first_kick_on_wechat);
}

namespace {

// Tested against squared lengths, which makes the cut-off a length of about 0.032.
constexpr float kTiny = 0.001f;
// Attempt time sums physics steps; this keeps the inclusive window ends and the attempt's end
// on the step that reaches them despite rounding.
constexpr double kTimeSlack = 1e-6;
constexpr const char* kKickAction = "kick";

Vector3 flat(Vector3 v) { return {v.x, 0.0f, v.z}; }
float length_squared(Vector3 v) { return glm::dot(v, v); }

}  // namespace

// --- Start-up -------------------------------------------------------------------------------------

void KickInteractor::_ready() {
  add_to_group("quorvel_lifecycle_input_receiver");
  set_monitoring(true);
  set_monitorable(false);

  _player_node = get_node_or_null(player_path);
  _camera = get_node_as<Node3D>(camera_path);
  _hud = get_node_or_null(hud_path);
  _toe_hitbox = get_node_as<Area3D>(toe_hitbox_path);
  _charge_start_audio = get_node_or_null(charge_start_audio_path);
  _charge_full_audio = get_node_or_null(charge_full_audio_path);
  _swing_audio = get_node_or_null(kick_swing_audio_path);
  _miss_audio = get_node_or_null(kick_miss_audio_path);

  if (!_toe_hitbox)
    log_error("KickInteractor is missing the authored ToeKickHitbox: %s.", toe_hitbox_path.to_string());
  else if (!_toe_hitbox->is_monitoring())
    log_error("KickInteractor requires the authored ToeKickHitbox to monitor from scene load.");

  SceneTree* tree = get_tree();
  auto* platform = tree ? tree->service<PlatformRuntime>("PlatformRuntime") : nullptr;
  const bool needs_prewarm = prewarm_first_kick_on_wechat && platform && platform->is_wechat_minigame();
  // Without a prewarm, presses count from the start; with one, this stays false until
  // prepare_first_kick_pipeline succeeds.
  _pipeline_ready = !needs_prewarm;
  // The player, our parent, becomes ready after us: prewarm once the start-up frame is done.
  if (needs_prewarm) call_deferred([this] { prepare_first_kick_pipeline(); });
}

// Null when the node at the player path is gone or is another type; callers then skip the player
// or fall back to the camera for aim.
PlayerController* KickInteractor::_player() const { return dynamic_cast<PlayerController*>(_player_node.get()); }

Area3D* KickInteractor::_toe() const { return _toe_hitbox.get(); }

Node3D* KickInteractor::get_charged_ball() const { return _charged_ball.get(); }

// --- Reading the kick action ----------------------------------------------------------------------

bool KickInteractor::_kick_held() const {
  SceneTree* tree = get_tree();
  return tree && tree->input().is_action_pressed(kKickAction);
}

// Sets the shared flag before acting, so the next poll sees no new edge and does not handle the
// same press twice. While suppression is on, a release only lifts it and starts no attempt.
void KickInteractor::_unhandled_input(InputEvent& event) {
  SceneTree* tree = get_tree();
  if (!tree) return;
  const InputMap& map = tree->input().map();
  if (!map.has_action(kKickAction)) return;
  if (event.is_action_pressed(map, kKickAction)) {
    _kick_action_pressed_last_frame = true;
    if (!_suppress_kick_until_released) _handle_press();
  } else if (event.is_action_released(map, kKickAction)) {
    _kick_action_pressed_last_frame = false;
    if (_suppress_kick_until_released)
      _suppress_kick_until_released = false;
    else
      _handle_release();
  }
}

// Catches edges that did not come through _unhandled_input by comparing the held state with the
// shared flag. The flag is updated even when _handle_press refuses, so a button held through the
// prewarm starts no charge when it ends; it must be pressed again.
void KickInteractor::_poll_kick_action() {
  const bool held = _kick_held();
  if (_suppress_kick_until_released) {
    if (held) {
      _kick_action_pressed_last_frame = true;
    } else {
      _suppress_kick_until_released = false;
      _kick_action_pressed_last_frame = false;
    }
    return;
  }
  if (held && !_kick_action_pressed_last_frame)
    _handle_press();
  else if (!held && _kick_action_pressed_last_frame)
    _handle_release();
  _kick_action_pressed_last_frame = held;
}

void KickInteractor::_handle_press() {
  if (!_pipeline_ready) return;
  SceneTree* tree = get_tree();
  const bool captured = tree && tree->input().get_mouse_mode() == MouseMode::CAPTURED;
  PlayerController* player = _player();
  // A captured mouse is enough by itself; without capture the player must be accepting gameplay
  // input.
  if (!captured && !(player && player->can_accept_gameplay_input())) return;
  begin_charge();
}

void KickInteractor::_handle_release() { release_charge(); }

// --- Charge ---------------------------------------------------------------------------------------

bool KickInteractor::begin_charge() {
  if (!_pipeline_ready) return false;
  // Drops an attempt still running, so its late contact or miss sound cannot fall into the new
  // charge.
  _end_attempt();
  _refresh_aim();
  // Serves only as the position reported to the player during the charge. The ball actually kicked
  // is whichever one the toe hitbox meets later.
  _charged_ball = _find_kickable_ball();
  _charge_time = 0.0;
  _charge_full_played = false;
  _charging = true;
  play_feedback_sound(_charge_start_audio.get());
  if (PlayerController* player = _player()) player->begin_kick_charge();
  _show_hud_charge(0.0f);
  return true;
}

void KickInteractor::_process(double delta) {
  _poll_kick_action();
  if (!_charging) return;
  // Capping at the full time makes the ratio reach exactly 1, which the full-charge sound below
  // waits for. With a charge_time of 0.8, holding for 0.2 s gives 0.25.
  _charge_time = std::min(_charge_time + delta, double(std::max(charge_time, 0.001f)));
  _refresh_aim();
  const float ratio = get_charge_ratio();
  if (PlayerController* player = _player()) {
    Node3D* ball = _charged_ball.get();
    player->update_kick_charge(ratio, _aim_direction, _aim_pitch_ratio,
                               ball ? ball->get_global_position() : get_global_position());
  }
  _show_hud_charge(ratio);
  if (ratio >= 1.0f && !_charge_full_played) {
    _charge_full_played = true;
    play_feedback_sound(_charge_full_audio.get());
  }
}

// Returns false when no charge is running, as after a press that was refused. The ratio is read
// first and passed on as the strength of the attempt.
bool KickInteractor::release_charge() {
  if (!_charging) return false;
  const float ratio = get_charge_ratio();
  _charging = false;
  _hide_hud_charge();
  _charged_ball.reset();
  _start_attempt(ratio);
  return true;
}

// Stops charge and attempt alike, and may be called when neither is running. It also clears the
// pressed flag, so a button still held reads as a new press at the next poll;
// suppress_kick_until_released prevents that.
void KickInteractor::cancel_charge() {
  _charging = false;
  _charged_ball.reset();
  _charge_full_played = false;
  _kick_action_pressed_last_frame = false;
  _end_attempt();
  _hide_hud_charge();
  if (PlayerController* player = _player()) player->cancel_kick_charge();
}

void KickInteractor::suppress_kick_until_released() {
  const bool held = _kick_held();
  cancel_charge();
  // Must follow cancel_charge, which clears the pressed flag. If the button is down, both flags
  // stay set until it is let go, and that release kicks nothing; if it is up, the next press works
  // at once.
  _suppress_kick_until_released = held;
  _kick_action_pressed_last_frame = held;
}

float KickInteractor::get_charge_ratio() const {
  // The lower bound on charge_time avoids a division by zero. Release and cancel leave the charge
  // time as it was, so the last ratio can still be read afterwards.
  return clamp(float(_charge_time) / std::max(charge_time, 0.001f), 0.0f, 1.0f);
}

void KickInteractor::_show_hud_charge(float ratio) {
  if (auto* display = dynamic_cast<LevelHudView*>(_hud.get())) display->show_kick_charge(ratio);
}

void KickInteractor::_hide_hud_charge() {
  if (auto* display = dynamic_cast<LevelHudView*>(_hud.get())) display->hide_kick_charge();
}

// --- Attempt --------------------------------------------------------------------------------------

bool KickInteractor::try_kick(float charge_ratio, Node* /*ball_override*/) {
  _start_attempt(charge_ratio);
  return true;
}

void KickInteractor::_start_attempt(float charge_ratio) {
  _end_attempt();
  _refresh_aim();
  const float r = clamp(charge_ratio, 0.0f, 1.0f);
  // Direction, force and lift are fixed here, so turning the view during the swing does not bend
  // the kick.
  _pending_direction = _aim_direction;
  _pending_force = lerp(min_kick_force, max_kick_force, r);
  // Gives the kick the slope of the aim: with forces from 4 to 12, a ratio of 0.25 gives 6, and a
  // 45 degree pitch then asks for a lift of 6 before the limits apply.
  _pending_lift = clamp(std::tan(deg_to_rad(_aim_pitch_degrees)) * std::max(_pending_force, 0.0f), min_kick_lift,
                        max_kick_lift);
  _attempt_time = 0.0;
  _contact_made = false;
  _attempt = true;
  play_feedback_sound(_swing_audio.get());
  if (PlayerController* player = _player()) player->play_kick(r);
}

// Also wipes the pending kick, so it has to run before new values are stored, as _start_attempt
// does, and after any contact has used them.
void KickInteractor::_end_attempt() {
  _attempt = false;
  _attempt_time = 0.0;
  _contact_made = false;
  _pending_direction = Vector3(0.0f);
  _pending_force = 0.0f;
  _pending_lift = 0.0f;
}

// Both ends count. With a start and duration of 0.1 s at 60 steps a second, steps 6 to 12 of the
// attempt can make contact.
bool KickInteractor::is_kick_contact_window_open() const {
  return _attempt && _attempt_time + kTimeSlack >= kick_contact_window_start &&
         _attempt_time <= double(kick_contact_window_start) + kick_contact_window_duration + kTimeSlack;
}

// Contact is tested before the end of the attempt, so a ball met on the last step still counts.
// The attempt runs its full length after a hit, but the contact flag blocks a second kick and the
// miss sound.
void KickInteractor::_physics_process(double delta) {
  if (!_attempt) return;
  _attempt_time += delta;
  if (is_kick_contact_window_open() && !_contact_made) {
    if (Area3D* toe = _toe()) {
      for (Node* body : toe->get_overlapping_bodies()) {
        if (!is_ball_body(body)) continue;
        _toe_contact_kick(body);
        break;
      }
    }
  }
  if (_attempt && _attempt_time + kTimeSlack >= kick_attempt_duration) {
    if (!_contact_made) play_feedback_sound(_miss_audio.get());
    _end_attempt();
  }
}

Vector3 KickInteractor::get_toe_contact_position() const {
  Area3D* toe = _toe();
  if (!toe) return get_global_position();
  // Prefers the collision shape's position, because the shape can sit away from the area's origin.
  if (auto* shape = dynamic_cast<Node3D*>(toe->get_node_or_null("CollisionShape3D"))) return shape->get_global_position();
  return toe->get_global_position();
}

// Marks contact before calling the ball, so a ball with neither kick interface still uses up the
// attempt. The contact interface is tried first because it takes the contact point; plain Kickable
// gets only direction, force and lift.
void KickInteractor::_toe_contact_kick(Node* ball) {
  _contact_made = true;
  const Vector3 contact = get_toe_contact_position();
  Vector3 direction = flat(_pending_direction);
  if (length_squared(direction) < kTiny) direction = _current_kick_direction();
  if (length_squared(direction) > 0.0f) direction = glm::normalize(direction);
  if (auto* controller = dynamic_cast<ContactKickable*>(ball))
    controller->kick_from_contact(contact, direction, _pending_force, _pending_lift);
  else if (auto* kickable = dynamic_cast<Kickable*>(ball))
    kickable->kick(direction, _pending_force, _pending_lift);
}

// --- Aim --------------------------------------------------------------------------------------------

Vector3 KickInteractor::_own_forward_flat() const {
  Vector3 f = flat(-get_global_transform().basis[2]);
  return length_squared(f) > 0.0f ? glm::normalize(f) : f;
}

// Takes the player's aim, else the camera's forward, else this node's, and flattens it. For a unit
// vector within about 1.8 degrees of vertical, too little horizontal part is left, so the node's
// own forward replaces it. The result can still be zero if that is vertical too.
Vector3 KickInteractor::_raw_aim_direction() const {
  Vector3 d;
  if (PlayerController* player = _player())
    d = player->get_aim_direction();
  else if (Node3D* camera = _camera.get())
    d = -camera->get_global_transform().basis[2];
  else
    d = -get_global_transform().basis[2];
  d = flat(d);
  if (length_squared(d) < kTiny) d = _own_forward_flat();
  return length_squared(d) > 0.0f ? glm::normalize(d) : d;
}

// Takes pitch from the unflattened aim, as the flat direction has lost it. With limits of 10 and
// 50 degrees, an aim whose y is 0.5 has a pitch of 30 degrees and a ratio of 0.5.
void KickInteractor::_refresh_aim() {
  _aim_direction = _raw_aim_direction();
  Vector3 full;
  if (PlayerController* player = _player())
    full = player->get_full_aim_direction();
  else if (Node3D* camera = _camera.get())
    full = -camera->get_global_transform().basis[2];
  else
    full = -get_global_transform().basis[2];
  if (length_squared(full) < kTiny) {
    _aim_pitch_degrees = min_aim_pitch_degrees;
  } else {
    full = glm::normalize(full);
    // The clamp keeps a y pushed just past 1 by rounding from turning asin into NaN.
    float pitch = rad_to_deg(std::asin(clamp(full.y, -1.0f, 1.0f)));
    _aim_pitch_degrees = clamp(pitch, min_aim_pitch_degrees, max_aim_pitch_degrees);
  }
  const float span = max_aim_pitch_degrees - min_aim_pitch_degrees;
  // Equal or reversed limits give 0 instead of a division by zero or a negative span.
  _aim_pitch_ratio = span > 0.0f ? clamp((_aim_pitch_degrees - min_aim_pitch_degrees) / span, 0.0f, 1.0f) : 0.0f;
}

// During a charge the aim stored by the last refresh is used; otherwise it is worked out afresh.
Vector3 KickInteractor::_current_kick_direction() const {
  if (_charging && length_squared(_aim_direction) > kTiny) return _aim_direction;
  return _raw_aim_direction();
}

// Refreshes the stored aim, so it is not const; an attempt under way keeps its own copied
// direction and lift.
float KickInteractor::get_aim_pitch_degrees() {
  _refresh_aim();
  return _aim_pitch_degrees;
}

float KickInteractor::get_aim_pitch_ratio() {
  _refresh_aim();
  return _aim_pitch_ratio;
}

// Finds the nearest ball in two passes that share one best distance. Overlapping balls need no
// range or facing test, so one 0.5 behind beats one 1.0 ahead. Balls from the group must be within
// kick_range and not clearly behind. On a tie the first one found stays.
Node3D* KickInteractor::_find_kickable_ball() const {
  Node3D* best = nullptr;
  float best_distance = std::numeric_limits<float>::infinity();
  const Vector3 here = get_global_position();
  for (Node* body : get_overlapping_bodies()) {
    auto* ball = dynamic_cast<Node3D*>(body);
    if (!ball || !is_ball_body(body)) continue;
    float distance = glm::length(ball->get_global_position() - here);
    if (distance < best_distance) {
      best_distance = distance;
      best = ball;
    }
  }
  SceneTree* tree = get_tree();
  if (!tree) return best;
  const Vector3 direction = _current_kick_direction();
  for (Node* node : tree->get_nodes_in_group("ball")) {
    auto* ball = dynamic_cast<Node3D*>(node);
    if (!ball) continue;
    Vector3 offset = ball->get_global_position() - here;
    float distance = glm::length(offset);
    if (distance > kick_range) continue;
    // Allows balls up to about 98.6 degrees off the aim, slightly past the side. At almost zero
    // distance the test is skipped, as the offset has no usable direction and would be divided by
    // zero.
    if (distance > 0.001f && glm::dot(offset / distance, direction) < -0.15f) continue;
    if (distance < best_distance) {
      best_distance = distance;
      best = ball;
    }
  }
  return best;
}

// --- First-kick prewarm -------------------------------------------------------------------------------

void KickInteractor::prepare_first_kick_pipeline(std::function<void(bool)> done) {
  auto finish = [&done](bool result) {
    if (done) done(result);
  };
  if (_pipeline_ready) return finish(true);
  if (_pipeline_preparing) {
    log_error("KickInteractor first-kick pipeline prewarm is already in progress.");
    return finish(false);
  }
  Area3D* toe = _toe();
  if (!toe) {
    log_error("KickInteractor cannot prewarm without the authored ToeKickHitbox.");
    return finish(false);
  }
  if (!toe->is_monitoring()) {
    log_error("KickInteractor cannot prewarm while the authored ToeKickHitbox monitoring is disabled.");
    return finish(false);
  }
  if (!_player_node) {
    log_error("KickInteractor cannot prewarm without its authored player.");
    return finish(false);
  }
  PlayerController* player = _player();
  if (!player) {
    log_error("KickInteractor player must expose prewarm_kick_visual_pipeline(sample_time).");
    return finish(false);
  }
  _pipeline_preparing = true;
  // The prewarm may outlast this node, so the callbacks hold a weak reference; if the node is gone
  // they return without calling done. Since done is moved into the callback, finish must not be
  // used from here on.
  WeakRef<KickInteractor> self(this);
  player->prewarm_kick_visual_pipeline(kick_contact_window_start, [self, done = std::move(done)](bool ok) mutable {
    KickInteractor* me = self.get();
    if (!me) return;
    if (!ok) {
      // Clearing this lets a later call try again; ready stays false, so presses remain refused
      // until one succeeds.
      me->_pipeline_preparing = false;
      log_error("KickInteractor first-kick pipeline prewarm failed before visual initialization completed.");
      if (done) done(false);
      return;
    }
    SceneTree* tree = me->get_tree();
    if (!tree) return;
    tree->on_next_physics_frame(me, [self, done = std::move(done)]() mutable {
      KickInteractor* inner = self.get();
      if (!inner) return;
      inner->_pipeline_preparing = false;
      // Set before the signal and done, so a listener that calls begin_charge straight away is
      // accepted.
      inner->_pipeline_ready = true;
      inner->kick_pipeline_ready.emit();
      if (done) done(true);
    });
  });
}

}  // namespace qv
