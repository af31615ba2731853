#pragma once
/// A particle emitter simulated on the CPU in the frame update and drawn as instanced
/// camera-facing quads (or instances of `mesh`).

#include <memory>
#include <random>
#include <vector>

#include "engine/render/mesh.h"
#include "engine/render/visual_instance3d.h"

namespace qv {

/// A particle emitter simulated on the CPU.
class CPUParticles3D : public GeometryInstance3D {
  QV_CLASS(CPUParticles3D, GeometryInstance3D)

 public:
  bool emitting = true;
  /// Largest particle pool; scene files asking for more are refused.
  static constexpr int MAX_AMOUNT = 10000;
  int amount = 8;
  float lifetime = 1.0f;
  /// Emit one cycle of `amount` particles, then stop emitting (`finished` once the last dies).
  bool one_shot = false;
  /// 0 spreads the cycle's emissions over the lifetime; 1 emits them all at once.
  float explosiveness = 0.0f;
  float speed_scale = 1.0f;
  /// Particles keep moving in world space when the emitter moves.
  bool local_coords = false;
  Vector3 direction{1, 0, 0};
  float spread = 45.0f;  ///< Degrees around `direction`.
  float initial_velocity_min = 0.0f;
  float initial_velocity_max = 0.0f;
  Vector3 gravity{0, -9.8f, 0};
  float scale_amount_min = 1.0f;
  float scale_amount_max = 1.0f;
  /// Colour at birth and at death, interpolated over each particle's life.
  Color color{1, 1, 1, 1};
  Color color_ramp_end{1, 1, 1, 1};
  float emission_sphere_radius = 0.0f;
  /// Drawn per particle; null draws a unit billboard quad.
  std::shared_ptr<Mesh> mesh;
  uint32_t seed = 0;  ///< 0: a fresh seed per emitter.

  /// Emitted when a one-shot cycle ends and its last particle died.
  Signal<> finished;

  struct Particle {
    Vector3 position{0.0f};
    Vector3 velocity{0.0f};
    float age = 0.0f;
    float life = 1.0f;
    float scale = 1.0f;
    bool active = false;
  };

  CPUParticles3D();
  /// Kills every particle and starts a new emission cycle now.
  void restart();
  void set_emitting(bool on);
  bool is_emitting() const { return emitting; }
  void set_amount(int n);
  int get_amount() const { return amount; }
  /// Advances the simulation (the frame update calls this).
  void simulate(double delta);
  int get_active_count() const;
  const std::vector<Particle>& get_particles() const { return _particles; }
  /// The particle colour at a life fraction from 0 to 1.
  Color color_at(float life_fraction) const { return color.lerp(color_ramp_end, clamp(life_fraction, 0.0f, 1.0f)); }
  AABB get_aabb() const override;

 protected:
  void _ready() override;
  void _process(double delta) override;

 private:
  void _emit_one();
  void _resize_pool();

  std::vector<Particle> _particles;
  std::mt19937 _rng;
  double _cycle_time = 0.0;
  int _emitted_in_cycle = 0;
  bool _cycle_finished = false;
  bool _was_emitting_one_shot = false;
};

}  // namespace qv
