/*
 * Turns a direction, force and lift into an impulse on the body, then records, shows, announces
 * and sounds it. A kick or push runs _build_impulse and _apply, and reaches its finishing method
 * only when _apply reports that an impulse was given. The impulse's length sets the strength of
 * the flash, the trail and the kick sound. Both kinds of reset draw from _reset_sequence, so the
 * later one wins: reset_to_transform moves the body at once, while a requested placement waits in
 * _pending_target for _integrate_forces.
 */
#include "game/ball/ball_controller.h"

#include <cmath>

#include "engine/audio/audio_stream_player.h"
#include "engine/core/os.h"
#include "engine/core/scene_tree.h"
#include "engine/render/cpu_particles3d.h"
#include "game/gameplay/feedback_sound.h"

namespace qv {

QV_REGISTER_CLASS(BallController) {
  c.property("real_ball", &BallController::real_ball)
      .property("reverse_kick_direction", &BallController::reverse_kick_direction)
      .property("contact_radius", &BallController::contact_radius)
      .property("kick_flash_path", &BallController::kick_flash_path)
      .property("trail_path", &BallController::trail_path)
      .property("kick_contact_light_audio_path", &BallController::kick_contact_light_audio_path)
      .property("kick_contact_strong_audio_path", &BallController::kick_contact_strong_audio_path)
      .property("strong_contact_impulse_threshold", &BallController::strong_contact_impulse_threshold)
      .property("min_contact_volume_db", &BallController::min_contact_volume_db)
      .property("max_contact_volume_db", &BallController::max_contact_volume_db)
      .property("min_feedback_impulse", &BallController::min_feedback_impulse)
      .property("max_feedback_impulse", &BallController::max_feedback_impulse);
}

namespace {

// Compared with squared lengths, so vectors shorter than about 0.032 count as zero.
constexpr float kMinImpulseSquared = 0.001f;
constexpr float kContactOffsetRadii = 1.75f;

Vector3 flat_direction(Vector3 v) {
  Vector3 flat(v.x, 0.0f, v.z);
  float len2 = glm::dot(flat, flat);
  // A very short flat part comes back undivided, which avoids dividing by zero when an impulse is
  // pure lift.
  return len2 > 0.001f ? flat / std::sqrt(len2) : flat;
}

}  // namespace

void BallController::_ready() {
  add_to_group("ball");
  // Identity groups are set once; a later change of real_ball only changes the feedback.
  if (real_ball) {
    remove_from_group("fake_ball");
    add_to_group("real_ball");
  } else {
    remove_from_group("real_ball");
    add_to_group("fake_ball");
  }
}

// --- Kicks and pushes -----------------------------------------------------------------------------

Vector3 BallController::_build_impulse(Vector3 direction, float force, float lift, bool allow_reverse) const {
  // With force 10 and lift 2, direction (3, 5, 4) flattens to (3, 0, 4), normalises to (0.6, 0,
  // 0.8) and gives (6, 2, 8); reversed, it gives (-6, 2, -8). Reversal leaves the lift alone.
  Vector3 flat(direction.x, 0.0f, direction.z);
  // Without a horizontal direction the lift is dropped too, and _apply then refuses the zero
  // impulse.
  if (glm::dot(flat, flat) < kMinImpulseSquared) return Vector3(0.0f);
  flat = glm::normalize(flat);
  if (allow_reverse && reverse_kick_direction) flat = -flat;
  return flat * force + Vector3(0.0f, 1.0f, 0.0f) * lift;
}

bool BallController::_apply(Vector3 impulse, const Vector3* contact_point) {
  if (glm::dot(impulse, impulse) < kMinImpulseSquared) return false;
  // Wakes and unfreezes the body before the impulse, since a frozen body would not respond to it.
  set_sleeping(false);
  set_freeze_enabled(false);
  if (!contact_point) {
    apply_central_impulse(impulse);
    return true;
  }
  // The offset is measured from the body's position in global axes. With contact_radius 0.33 the
  // limit is 0.5775, so an offset 1.155 long is halved; the cap bounds the spin that a distant
  // contact point can cause.
  Vector3 offset = *contact_point - get_global_position();
  float limit = kContactOffsetRadii * contact_radius;
  float len = glm::length(offset);
  if (len > limit) offset *= limit / len;
  apply_impulse(impulse, offset);
  return true;
}

void BallController::kick(Vector3 direction, float force, float lift) {
  Vector3 impulse = _build_impulse(direction, force, lift, true);
  if (!_apply(impulse, nullptr)) return;
  _finish_kick(impulse, get_global_position());
}

void BallController::kick_from_contact(Vector3 contact_point, Vector3 direction, float force, float lift) {
  Vector3 impulse = _build_impulse(direction, force, lift, true);
  if (!_apply(impulse, &contact_point)) return;
  _finish_kick(impulse, contact_point);
}

void BallController::assist_push_from_contact(Vector3 contact_point, Vector3 direction, float force, float lift) {
  Vector3 impulse = _build_impulse(direction, force, lift, false);
  if (!_apply(impulse, &contact_point)) return;
  _finish_assist_push(impulse, contact_point);
}

float BallController::_feedback_strength(Vector3 impulse) const {
  float span = max_feedback_impulse - min_feedback_impulse;
  float length = glm::length(impulse);
  // Equal bounds would divide by zero, so the strength becomes a step at that impulse. Otherwise,
  // with bounds 5.5 and 16, a length of 10.75 gives 5.25 / 10.5 = 0.5.
  if (span == 0.0f) return length >= max_feedback_impulse ? 1.0f : 0.0f;
  return clamp((length - min_feedback_impulse) / span, 0.0f, 1.0f);
}

// The time, contact point and feedback are updated before `kicked` goes out, so its listeners read
// this kick's values. The contact sound follows the signal, and only for the real ball.
void BallController::_finish_kick(Vector3 impulse, Vector3 contact_point) {
  last_kick_contact_point = contact_point;
  last_kick_time = _now_seconds();
  float strength = _feedback_strength(impulse);
  if (real_ball) {
    show_kick_feedback(strength);
  } else {
    last_kick_feedback_strength = 0.0f;
    _stop_feedback_visuals();
  }
  kicked.emit(this, flat_direction(impulse), impulse, contact_point);
  if (!real_ball) return;
  bool strong = glm::length(impulse) >= strong_contact_impulse_threshold;
  AudioPlayback* player = _sound(strong ? kick_contact_strong_audio_path : kick_contact_light_audio_path);
  if (!player) return;
  // Strength 0.5 plays at pitch 1.0 and, with the default limits, at 0.25 dB. Both are set before
  // playback starts.
  player->pitch_scale = lerp(0.92f, 1.08f, strength);
  player->volume_db = lerp(min_contact_volume_db, max_contact_volume_db, strength);
  play_feedback_sound(dynamic_cast<Node*>(player));
}

void BallController::_finish_assist_push(Vector3 impulse, Vector3 contact_point) {
  last_assist_push_contact_point = contact_point;
  last_assist_push_time = _now_seconds();
  last_assist_push_impulse = impulse;
  // Keeps a push weaker than a full kick yet still visible: ratio 0.5 becomes 0.275, ratio 0 is
  // raised to 0.12 and ratio 1 is held at 0.35.
  float strength = clamp(_feedback_strength(impulse) * 0.55f, 0.12f, 0.35f);
  if (real_ball) {
    show_kick_feedback(strength);
  } else {
    last_kick_feedback_strength = 0.0f;
    _stop_feedback_visuals();
  }
  assist_pushed.emit(this, flat_direction(impulse), impulse, contact_point);
  if (real_ball) play_feedback_sound(get_node_or_null(kick_contact_light_audio_path));
}

// --- Feedback -------------------------------------------------------------------------------------

void BallController::show_kick_feedback(float strength_ratio) {
  float s = clamp(strength_ratio, 0.0f, 1.0f);
  last_kick_feedback_strength = s;
  _flash_time_left = lerp(0.12f, 0.24f, s);
  if (Node3D* flash = _flash()) {
    flash->set_visible(true);
    flash->set_scale(Vector3(lerp(0.8f, 1.45f, s)));
  }
  if (CPUParticles3D* trail = _trail()) {
    trail->set_amount(int(std::lround(lerp(14.0f, 34.0f, s))));
    trail->lifetime = lerp(0.22f, 0.42f, s);
    trail->restart();
    trail->set_emitting(true);
  }
}

void BallController::_process(double delta) {
  if (_flash_time_left <= 0.0) return;
  _flash_time_left -= delta;
  // Hides the flash once, on the frame the time runs out; later frames leave at the first check.
  if (_flash_time_left <= 0.0) {
    if (Node3D* flash = _flash()) flash->set_visible(false);
  }
}

void BallController::_stop_feedback_visuals() {
  _flash_time_left = 0.0;
  if (Node3D* flash = _flash()) flash->set_visible(false);
  if (CPUParticles3D* trail = _trail()) trail->set_emitting(false);
  if (AudioPlayback* light = _sound(kick_contact_light_audio_path)) light->stop();
  if (AudioPlayback* strong = _sound(kick_contact_strong_audio_path)) strong->stop();
}

// Clears the strength and the push impulse but keeps the times and contact points of the last kick
// and push.
void BallController::_clear_feedback() {
  _stop_feedback_visuals();
  last_kick_feedback_strength = 0.0f;
  last_assist_push_impulse = Vector3(0.0f);
}

Node3D* BallController::_flash() const { return get_node_as<Node3D>(kick_flash_path); }
CPUParticles3D* BallController::_trail() const { return get_node_as<CPUParticles3D>(trail_path); }
AudioPlayback* BallController::_sound(const NodePath& path) const {
  return dynamic_cast<AudioPlayback*>(get_node_or_null(path));
}

double BallController::_now_seconds() const {
  return get_tree() ? double(get_tree()->os().get_ticks_msec()) / 1000.0 : 0.0;
}

// --- Resets ---------------------------------------------------------------------------------------

void BallController::reset_to_transform(const Transform3D& target) {
  // The new number makes an unfreeze still waiting from an earlier reset do nothing, and clearing
  // _pending_reset withdraws a queued placement, whose reset_applied is then not emitted.
  int sequence = ++_reset_sequence;
  _pending_reset = -1;
  set_freeze_enabled(true);
  set_global_transform(target);
  set_linear_velocity(Vector3(0.0f));
  set_angular_velocity(Vector3(0.0f));
  set_sleeping(true);
  _clear_feedback();
  // Outside a tree there is no tick to wait for, so the body stays frozen and asleep.
  if (!get_tree()) return;
  get_tree()->on_next_physics_frame(this, [this, sequence] {
    // A later reset of either kind took over: its own steps decide freeze and sleep.
    if (_reset_sequence != sequence) return;
    set_freeze_enabled(false);
    set_sleeping(false);
  });
}

int BallController::request_physics_reset_to_transform(const Transform3D& target) {
  // Numbers start at 1, which leaves -1 free to mean that nothing is queued. A second request
  // before the step replaces the first, and only the second number is announced.
  int sequence = ++_reset_sequence;
  _pending_reset = sequence;
  _pending_target = target;
  set_sleeping(false);
  set_freeze_enabled(false);
  _clear_feedback();
  return sequence;
}

void BallController::_integrate_forces(PhysicsDirectBodyState3D& state) {
  if (_pending_reset < 0) return;
  int sequence = _pending_reset;
  // Cleared before the placement so that it is applied once; the number lives on in the local copy
  // that the deferred call captures.
  _pending_reset = -1;
  state.set_transform(_pending_target);
  state.set_linear_velocity(Vector3(0.0f));
  state.set_angular_velocity(Vector3(0.0f));
  state.set_sleep_state(false);
  // Listeners move the player and re-arm volumes: they must run outside the physics step.
  call_deferred([this, sequence] { reset_applied.emit(sequence); });
}

}  // namespace qv
