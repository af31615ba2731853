// The Timer node: one-shot and repeating timeouts, start/stop, autostart, pause.
#include <gtest/gtest.h>

#include "engine/core/timer.h"
#include "tests/support/headless_stepper.h"

namespace qv {
namespace {

class TimerTest : public ::testing::Test {
 protected:
  // The fields and the handler are set before add_child, because autostart acts once the node is
  // ready in the tree. The tree owns the timer; the returned pointer is only borrowed.
  Timer* add(double wait, bool one_shot, bool autostart) {
    auto t = std::make_unique<Timer>();
    t->wait_time = wait;
    t->one_shot = one_shot;
    t->autostart = autostart;
    t->timeout.connect(nullptr, [this] { ++fired; });
    return static_cast<Timer*>(stepper.tree().get_root()->add_child(std::move(t)));
  }
  // Frames of 0.1 s keep the arithmetic readable.
  void frames(int n) { stepper.step_frames(n, 0.1); }

  test::HeadlessStepper stepper;
  int fired = 0;
};

TEST_F(TimerTest, OneShotFiresOnceAndStops) {
  Timer* t = add(0.25, true, true);
  EXPECT_FALSE(t->is_stopped()) << "autostart starts it when ready";
  frames(2);
  EXPECT_EQ(fired, 0);
  // Two frames use 0.2 of the 0.25 seconds.
  EXPECT_NEAR(t->get_time_left(), 0.05, 1e-9);
  frames(1);
  EXPECT_EQ(fired, 1);
  EXPECT_TRUE(t->is_stopped());
  EXPECT_EQ(t->get_time_left(), 0.0);
  frames(5);
  EXPECT_EQ(fired, 1);
}

TEST_F(TimerTest, RepeatingKeepsItsPeriodAndStopCancels) {
  Timer* t = add(0.25, false, false);
  frames(5);
  EXPECT_EQ(fired, 0) << "without autostart it waits for start()";
  t->start();
  frames(10);  // 1.0 s: timeouts at 0.3, 0.5, 0.8, 1.0 (overshoot carried over)
  // The first timeout comes 0.05 s late, at 0.3, and the next is still due at 0.5: restarting the
  // full wait each time would give only three.
  EXPECT_EQ(fired, 4);
  t->stop();
  frames(10);
  EXPECT_EQ(fired, 4);
  t->start(0.1);
  frames(1);
  EXPECT_EQ(fired, 5) << "start(time) overrides the first wait";
  // The single frame uses up the 0.1 s exactly, so nothing carries over.
  EXPECT_NEAR(t->get_time_left(), 0.25, 1e-9) << "later periods use wait_time";
}

TEST_F(TimerTest, PausedTreeHoldsPausableTimersOnly) {
  Timer* pausable = add(0.2, true, true);
  int always_fired = 0;
  auto always = std::make_unique<Timer>();
  always->wait_time = 0.2;
  always->one_shot = true;
  always->autostart = true;
  always->set_process_mode(Node::ProcessMode::ALWAYS);
  always->timeout.connect(nullptr, [&] { ++always_fired; });
  stepper.tree().get_root()->add_child(std::move(always));

  stepper.tree().set_pause(true);
  frames(5);
  EXPECT_EQ(fired, 0);
  // Five paused frames are 0.5 s, more than the whole wait, yet no time has passed for this timer.
  EXPECT_NEAR(pausable->get_time_left(), 0.2, 1e-9);
  EXPECT_EQ(always_fired, 1);
  stepper.tree().set_pause(false);
  // Two frames of 0.1 s are exactly the wait that was held back.
  frames(2);
  EXPECT_EQ(fired, 1);
}

}  // namespace
}  // namespace qv
