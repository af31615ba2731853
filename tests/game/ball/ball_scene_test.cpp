// The reusable ball scene: the authored nodes the ball drives, on the ball layer, kicked for real.
#include <gtest/gtest.h>

#include "engine/audio/audio_stream_player.h"
#include "engine/core/log.h"
#include "engine/render/cpu_particles3d.h"
#include "game/ball/ball_controller.h"
#include "tests/support/gameplay_fixture.h"

namespace qv::test {
namespace {

class BallSceneTest : public GameplayFixture {};

TEST_F(BallSceneTest, SceneCarriesTheFeedbackNodesAndKicksWithSound) {
  LogCapture log;
  std::unique_ptr<Node> built = tree().resources().instantiate_scene("scenes/parts/ball");
  ASSERT_TRUE(built) << testing::PrintToString(log.errors());
  // add_child takes ownership of the built node, so the test keeps only a raw pointer. The cast
  // fails the test if the root of the authored scene is not a BallController.
  auto* ball = dynamic_cast<BallController*>(scene->add_child(std::move(built)));
  ASSERT_NE(ball, nullptr);
  ball->set_position({0, 0.33f, 0});
  EXPECT_EQ(ball->get_collision_layer(), 4u);
  EXPECT_FALSE(ball->get_active_shapes().empty());
  auto* flash = ball->get_node_as<Node3D>(ball->kick_flash_path);
  auto* trail = ball->get_node_as<CPUParticles3D>(ball->trail_path);
  auto* light = ball->get_node_as<AudioStreamPlayer3D>(ball->kick_contact_light_audio_path);
  auto* strong = ball->get_node_as<AudioStreamPlayer3D>(ball->kick_contact_strong_audio_path);
  ASSERT_TRUE(flash && trail && light && strong);
  // The flash and trail must be off before the kick, or the checks after it would prove nothing.
  EXPECT_FALSE(flash->is_visible());
  EXPECT_FALSE(trail->is_emitting());
  EXPECT_TRUE(light->stream && strong->stream);
  step();
  ball->kick({0, 0, -1}, 14.0f, 1.0f);
  EXPECT_TRUE(flash->is_visible());
  EXPECT_TRUE(trail->is_emitting());
  EXPECT_TRUE(strong->has_meta("last_feedback_play_time_msec"));
  EXPECT_TRUE(strong->is_playing());
  // Thirty steps are half a second at 60 ticks a second, so passing z = -3 needs an average above
  // 6 units a second.
  step(30);
  EXPECT_LT(ball->get_global_position().z, -3.0f);
  // The capture began before the scene was instantiated, so errors from loading, kicking or
  // stepping all count.
  EXPECT_TRUE(log.errors().empty()) << testing::PrintToString(log.errors());
}

}  // namespace
}  // namespace qv::test
