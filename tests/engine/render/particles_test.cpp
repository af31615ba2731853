// CPU particles: emission over a cycle, one-shot bursts, restart and motion.

#include <gtest/gtest.h>

#include "engine/core/scene_file.h"
#include "engine/render/cpu_particles3d.h"
#include "tests/support/headless_stepper.h"

namespace qv {
namespace {

// Checks the CPU particle emitter from scene loading to the motion of single particles. Amounts
// outside the pool's range make the load fail with an error naming the scene, while the upper
// bound itself loads. The other tests set the emitter's fields first, then advance time through
// the headless stepper or by calling simulate directly, and read back the active particles.
TEST(CPUParticles3D, ScenesAskingForMoreParticlesThanThePoolAllowsAreRefused) {
  // 2147483647 particles would be a pool of gigabytes.
  for (long long amount : {2147483647LL, 0LL, -5LL, 10001LL}) {
    SCOPED_TRACE(amount);
    nlohmann::json doc = {{"root", {{"name", "Sparks"}, {"type", "CPUParticles3D"}, {"settings", {{"amount", amount}}}}}};
    std::string error;
    EXPECT_EQ(SceneFile::from_json(doc, "sparks.scene.json", nullptr, error), nullptr);
    EXPECT_NE(error.find("sparks.scene.json"), std::string::npos) << error;
    EXPECT_NE(error.find("setting 'amount': value " + std::to_string(amount) + " out of range (1 to 10000)"),
              std::string::npos)
        << error;
  }
  nlohmann::json doc = {{"root", {{"name", "Sparks"}, {"type", "CPUParticles3D"}, {"settings", {{"amount", 10000}}}}}};
  std::string error;
  auto scene = SceneFile::from_json(doc, "sparks.scene.json", nullptr, error);
  ASSERT_NE(scene, nullptr) << error;
  std::unique_ptr<Node> sparks = scene->instantiate();
  ASSERT_NE(sparks, nullptr);
  EXPECT_EQ(static_cast<CPUParticles3D*>(sparks.get())->get_amount(), CPUParticles3D::MAX_AMOUNT);
}

TEST(CPUParticles3D, OneShotBurstLivesItsLifetimeThenFinishesOnce) {
  test::HeadlessStepper stepper;
  auto* p = stepper.tree().get_root()->create_child<CPUParticles3D>("Trail");
  p->one_shot = true;
  p->explosiveness = 1.0f;
  p->amount = 14;
  p->lifetime = 0.22f;
  p->emitting = false;
  int finished = 0;
  p->finished.connect(p, [&] { ++finished; });

  stepper.step_frames(5);
  EXPECT_EQ(p->get_active_count(), 0) << "not emitting at start";

  // The ball's kick feedback: count, lifetime, restart, emitting.
  p->amount = 34;
  p->lifetime = 0.42f;
  p->restart();
  p->emitting = true;
  stepper.step_frames(1);
  EXPECT_EQ(p->get_active_count(), 34) << "an explosive burst emits the whole cycle at once";
  EXPECT_TRUE(p->is_emitting());

  // One frame plus 0.3 s is still below the 0.42 s lifetime, so the whole burst is alive; the 0.2
  // s after it go past 0.5 s in total and end it.
  stepper.step_seconds(0.3);
  EXPECT_EQ(p->get_active_count(), 34);
  EXPECT_EQ(finished, 0);
  stepper.step_seconds(0.2);
  EXPECT_FALSE(p->is_emitting()) << "a one-shot stops emitting after its cycle";
  EXPECT_EQ(p->get_active_count(), 0);
  EXPECT_EQ(finished, 1);
  stepper.step_seconds(0.5);
  EXPECT_EQ(finished, 1);

  p->restart();
  stepper.step_frames(1);
  EXPECT_EQ(p->get_active_count(), 34) << "restart starts a new burst";
}

TEST(CPUParticles3D, ContinuousEmissionSpreadsOverTheLifetime) {
  CPUParticles3D p;
  p.amount = 10;
  p.lifetime = 1.0f;
  p.explosiveness = 0.0f;
  // Ten particles over 1 s fall due one every 0.1 s, so half a second gives five; a sixth is
  // accepted because it is due right at the 0.5 s mark.
  for (int i = 0; i < 5; ++i) p.simulate(0.1);  // 0.5 s
  EXPECT_GE(p.get_active_count(), 5);
  EXPECT_LE(p.get_active_count(), 6);
  for (int i = 0; i < 30; ++i) p.simulate(0.1);
  EXPECT_EQ(p.get_active_count(), 10) << "a looping emitter keeps the pool full";
  p.emitting = false;
  // Living particles age out after emission stops: 11 steps make 1.1 s, past the 1 s lifetime of
  // even the youngest.
  for (int i = 0; i < 11; ++i) p.simulate(0.1);
  EXPECT_EQ(p.get_active_count(), 0);
}

TEST(CPUParticles3D, ParticlesMoveWithVelocityGravityAndFadeAlongTheRamp) {
  test::HeadlessStepper stepper;
  auto* p = stepper.tree().get_root()->create_child<CPUParticles3D>("P");
  p->set_position({0, 2, 0});
  p->amount = 4;
  p->explosiveness = 1.0f;
  p->lifetime = 2.0f;
  p->direction = {0, 0, -1};
  // No spread and equal velocity bounds give the whole burst one path, so one set of expected
  // values fits each particle.
  p->spread = 0.0f;
  p->initial_velocity_min = p->initial_velocity_max = 3.0f;
  p->gravity = {0, -10, 0};
  p->color = Color(1, 1, 1, 1);
  p->color_ramp_end = Color(1, 0, 0, 0);
  p->set_process(false);
  // The tiny step emits the burst at an age near zero, so the next one moves it a full 0.5 s: z =
  // -3 * 0.5 = -1.5 and vertical velocity = -10 * 0.5 = -5.
  p->simulate(1e-6);
  p->simulate(0.5);
  for (const auto& particle : p->get_particles()) {
    ASSERT_TRUE(particle.active);
    EXPECT_NEAR(particle.position.z, -1.5f, 0.01f);
    EXPECT_LT(particle.position.y, 2.0f) << "gravity pulls down";
    EXPECT_NEAR(particle.velocity.y, -5.0f, 0.01f);
    // Age 0.5 of a 2 s life is a quarter of the ramp, which takes alpha from 1 towards 0: 0.75.
    EXPECT_NEAR(p->color_at(particle.age / particle.life).a, 0.75f, 0.01f);
  }
}

}  // namespace
}  // namespace qv
