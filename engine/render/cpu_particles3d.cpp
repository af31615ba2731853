/*
 * Simulates a fixed pool of particles and emits new ones into it on a repeating or one-shot cycle.
 * Each frame _process calls simulate, which first ages and moves the live particles, then emits
 * those that are due through _emit_one, and last reports the end of a one-shot. Slots are reused
 * by their active flag, so nothing is allocated per particle. Since amount, emitting and lifetime
 * are public members that code may assign directly, simulate checks them again on each step
 * instead of relying on the setters.
 */
#include "engine/render/cpu_particles3d.h"

#include <algorithm>
#include <cmath>

#include "engine/core/class_registry.h"

namespace qv {

QV_REGISTER_CLASS(CPUParticles3D) {
  using P = CPUParticles3D;
  c.property("emitting", &P::set_emitting, &P::is_emitting);
  c.property("amount", &P::set_amount, &P::get_amount).range(1, CPUParticles3D::MAX_AMOUNT);
  c.property("lifetime", &P::lifetime);
  c.property("one_shot", &P::one_shot);
  c.property("explosiveness", &P::explosiveness);
  c.property("speed_scale", &P::speed_scale);
  c.property("local_coords", &P::local_coords);
  c.property("direction", &P::direction);
  c.property("spread", &P::spread);
  c.property("initial_velocity_min", &P::initial_velocity_min);
  c.property("initial_velocity_max", &P::initial_velocity_max);
  c.property("gravity", &P::gravity);
  c.property("scale_amount_min", &P::scale_amount_min);
  c.property("scale_amount_max", &P::scale_amount_max);
  c.property("color", &P::color);
  c.property("color_ramp_end", &P::color_ramp_end);
  c.property("emission_sphere_radius", &P::emission_sphere_radius);
  c.property("mesh", &P::mesh);
  c.property("seed", &P::seed);
}

CPUParticles3D::CPUParticles3D() : _rng(std::random_device{}()) { _resize_pool(); }

void CPUParticles3D::_ready() {
  // A nonzero seed replaces the random one from the constructor, so the emitter draws the same
  // sequence each run.
  if (seed != 0) _rng.seed(seed);
}

void CPUParticles3D::set_emitting(bool on) { emitting = on; }

namespace {
// The pool size `amount` asks for; code may set the member directly, past what the setting allows.
int pool_size(int amount) { return std::clamp(amount, 1, CPUParticles3D::MAX_AMOUNT); }
}  // namespace

void CPUParticles3D::set_amount(int n) {
  n = pool_size(n);
  // Setting the same amount again keeps the live particles; a real change empties the pool and
  // starts the cycle over.
  if (n == amount && int(_particles.size()) == n) return;
  amount = n;
  _resize_pool();
}

void CPUParticles3D::_resize_pool() {
  _particles.assign(size_t(pool_size(amount)), Particle{});
  _cycle_time = 0.0;
  _emitted_in_cycle = 0;
  _cycle_finished = false;
}

void CPUParticles3D::restart() {
  for (Particle& p : _particles) p.active = false;
  if (int(_particles.size()) != pool_size(amount)) _resize_pool();
  _cycle_time = 0.0;
  _emitted_in_cycle = 0;
  _cycle_finished = false;
  emitting = true;
}

int CPUParticles3D::get_active_count() const {
  int n = 0;
  for (const Particle& p : _particles) n += p.active ? 1 : 0;
  return n;
}

void CPUParticles3D::_process(double delta) { simulate(delta); }

void CPUParticles3D::simulate(double delta) {
  // A negative speed_scale counts as 0, which freezes the particles and the emission cycle alike.
  const double dt = delta * std::max(speed_scale, 0.0f);
  if (dt <= 0.0) return;
  if (int(_particles.size()) != pool_size(amount)) _resize_pool();
  const float life = std::max(lifetime, 0.001f);

  for (Particle& p : _particles) {
    if (!p.active) continue;
    p.age += float(dt);
    if (p.age >= p.life) {
      p.active = false;
      continue;
    }
    // Velocity is updated before position, so the new velocity already moves this step: from rest
    // with gravity -10 and dt 0.1, velocity becomes -1 and position -0.1.
    p.velocity += gravity * float(dt);
    p.position += p.velocity * float(dt);
  }

  if (emitting && _cycle_finished) {
    // Switched on again (also by assigning `emitting`) after a one-shot cycle ended.
    _cycle_finished = false;
    _cycle_time = 0.0;
    _emitted_in_cycle = 0;
  }
  // Remembered because emitting is cleared when the cycle ends, while the last particles are still
  // alive and finished has yet to fire.
  if (emitting && one_shot) _was_emitting_one_shot = true;
  if (emitting) {
    // Emission k of a cycle happens at k/amount of the cycle's span; explosiveness shrinks the span.
    const double span = double(life) * (1.0 - double(clamp(explosiveness, 0.0f, 1.0f)));
    _cycle_time += dt;
    const int n = int(_particles.size());
    // Emits everything that came due, so a long frame catches up. With life 1 and 4 particles the
    // times are 0, 0.25, 0.5 and 0.75; explosiveness 0.5 makes them 0, 0.125, 0.25 and 0.375.
    while (_emitted_in_cycle < n) {
      double at = span * double(_emitted_in_cycle) / double(n);
      if (at > _cycle_time) break;
      _emit_one();
      ++_emitted_in_cycle;
    }
    // The cycle lasts a full lifetime even when explosiveness packs the emissions at its start.
    if (_emitted_in_cycle >= n && _cycle_time >= life) {
      if (one_shot) {
        emitting = false;
        _cycle_finished = true;
      } else {
        // Keeps the overshoot so the rhythm does not drift: at 1.02 with life 1, the next cycle
        // starts at 0.02.
        _cycle_time -= life;
        _emitted_in_cycle = 0;
      }
    }
  }

  if (!emitting && _was_emitting_one_shot && get_active_count() == 0) {
    // Cleared before the signal, so finished fires once per one-shot and a handler may call
    // restart.
    _was_emitting_one_shot = false;
    finished.emit();
  }
}

void CPUParticles3D::_emit_one() {
  // Reuse the oldest slot: a free one, else the particle closest to its end.
  Particle* slot = nullptr;
  for (Particle& p : _particles) {
    if (!p.active) {
      slot = &p;
      break;
    }
    // Compares the fraction of life used, not the age, since lifetime may have changed between
    // emissions. The life set below is at least 0.001, so the division holds.
    if (!slot || p.age / p.life > slot->age / slot->life) slot = &p;
  }
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);

  Vector3 dir = glm::length(direction) > 1e-6f ? glm::normalize(direction) : Vector3(1, 0, 0);
  // A random direction inside the cone of `spread` degrees around `dir`.
  float cos_max = std::cos(deg_to_rad(clamp(spread, 0.0f, 180.0f)));
  // Picking the cosine evenly, not the angle, spreads directions evenly over the cone's cap
  // instead of crowding its axis. A spread of 90 gives cosines from 0 to 1, 180 gives -1 to 1.
  float cos_t = 1.0f - unit(_rng) * (1.0f - cos_max);
  float sin_t = std::sqrt(std::max(0.0f, 1.0f - cos_t * cos_t));
  float phi = unit(_rng) * 6.2831853f;
  // The helper must not be parallel to dir, or the cross product would be zero and could not be
  // normalized.
  Vector3 helper = std::abs(dir.y) < 0.99f ? Vector3(0, 1, 0) : Vector3(1, 0, 0);
  Vector3 t1 = glm::normalize(glm::cross(helper, dir));
  Vector3 t2 = glm::cross(dir, t1);
  Vector3 v = dir * cos_t + (t1 * std::cos(phi) + t2 * std::sin(phi)) * sin_t;
  float speed = lerp(initial_velocity_min, initial_velocity_max, unit(_rng));

  Vector3 offset(0.0f);
  if (emission_sphere_radius > 0.0f) {
    Vector3 r(unit(_rng) * 2 - 1, unit(_rng) * 2 - 1, unit(_rng) * 2 - 1);
    // The cube root gives equal volumes equal shares: a draw of 0.125 lands at half the radius,
    // which encloses an eighth of the sphere.
    if (glm::length(r) > 1e-6f) offset = glm::normalize(r) * emission_sphere_radius * std::cbrt(unit(_rng));
  }

  Particle p;
  p.active = true;
  p.age = 0.0f;
  p.life = std::max(lifetime, 0.001f);
  p.scale = lerp(scale_amount_min, scale_amount_max, unit(_rng));
  if (local_coords || !is_inside_tree()) {
    p.position = offset;
    p.velocity = v * speed;
  } else {
    // World particles take the emitter's position and rotation once, at birth; its scale affects
    // neither the offset nor the speed.
    Transform3D g = get_global_transform();
    Basis rot = g.orthonormalized_basis();
    p.position = g.origin + rot * offset;
    p.velocity = rot * v * speed;
  }
  *slot = p;
}

AABB CPUParticles3D::get_aabb() const {
  // Local bounds of the live particles (world particles are converted back).
  bool first = true;
  AABB box;
  Transform3D inv = local_coords ? Transform3D() : get_global_transform().affine_inverse();
  for (const Particle& p : _particles) {
    if (!p.active) continue;
    Vector3 q = local_coords ? p.position : inv.xform(p.position);
    // Each particle counts as a cube with its scale as edge length: scale 2 reaches 1 unit to
    // every side. The first one replaces the default box, which would otherwise pull the bounds
    // towards itself.
    box = first ? AABB{q - Vector3(p.scale * 0.5f), Vector3(p.scale)} : box.merge({q - Vector3(p.scale * 0.5f), Vector3(p.scale)});
    first = false;
  }
  return box;
}

}  // namespace qv
