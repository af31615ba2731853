// Level 01 played by touch alone: the stick walks towards the ball, the approach button lines the
// player up, the kick button charges while its finger drags the aim, and the lift scores.
#include <gtest/gtest.h>

#include "engine/core/input_event.h"
#include "engine/core/os.h"
#include "engine/physics/physics_body3d.h"
#include "game/ui/mobile_controls.h"
#include "tests/support/level_session.h"

namespace qv::test {
namespace {

class Level01TouchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session.booted());
    // The phone preview: a desktop without a touch screen shows the controls only when asked.
    session.tree().os().set_environment_override(MobileControls::MOBILE_PREVIEW_ENV, "1");
    controls = session.node<MobileControls>("UI/HUD/MobileControls");
    ASSERT_NE(controls, nullptr) << "the level's HUD carries the touch controls";
    session.step(2);
    ASSERT_TRUE(controls->is_visible());
  }

  Vector2 centre(TouchControl c) { return controls->get_control_rects()[touch_control_key(c)].center(); }
  void touch(int index, Vector2 at, bool down) {
    InputEventScreenTouch e;
    e.index = index;
    e.position = at;
    e.pressed = down;
    session.tree().dispatch_input(e);
  }
  void drag(int index, Vector2 at, Vector2 relative) {
    InputEventScreenDrag e;
    e.index = index;
    e.position = at;
    e.relative = relative;
    session.tree().dispatch_input(e);
  }

  LevelSession session{"scenes/levels/level_01_own_goal"};
  MobileControls* controls = nullptr;
};

TEST_F(Level01TouchTest, StickApproachAndKickButtonScoreInTheTargetGoal) {
  Node3D* player = session.player();
  RigidBody3D* ball = session.ball();
  ASSERT_NE(player, nullptr);
  ASSERT_NE(ball, nullptr);
  const float start_z = player->get_global_position().z;

  // Push the stick up for a third of a second: the player walks towards the ball.
  const Rect2 stick = controls->get_control_rects()["joystick"];
  touch(0, stick.center(), true);
  drag(0, stick.center() + Vector2(0, -stick.size.y * 0.45f), {0, -stick.size.y * 0.45f});
  session.step(20);
  touch(0, stick.center(), false);
  session.step(20);
  EXPECT_LT(player->get_global_position().z, start_z - 0.3f) << "the stick walked the player forward";

  // The approach button lines the player up behind the ball.
  touch(1, centre(TouchControl::APPROACH_BALL), true);
  session.step(2);
  touch(1, centre(TouchControl::APPROACH_BALL), false);
  session.step(2);

  // Hold the kick button, sway the aim with the same finger and come back, then let go.
  const Vector2 kick = centre(TouchControl::KICK);
  touch(2, kick, true);
  for (int i = 0; i < 54; ++i) {
    if (i == 10) drag(2, kick + Vector2(12, 0), {12, 0});
    if (i == 20) drag(2, kick, {-12, 0});
    session.step(1);
  }
  touch(2, kick, false);
  EXPECT_EQ(session.wait_until_judged(4.0), LevelManager::COMPLETED) << "ball at " << ball->get_global_position().z;
  session.step(2);
  EXPECT_FALSE(controls->is_visible()) << "the controls hide once the level is completed";
}

}  // namespace
}  // namespace qv::test
