/*
 * Checks the easing and interpolation functions on their own, then runs tweens on controls in a
 * headless tree. The tween tests add their steps first, advance time by frames and then read the
 * control's properties back. The expected numbers rest on 60 frames to a second: 30 frames take a
 * one-second move from 0 to 60 as far as 30. Tweens are bound to a node, and the later tests check
 * how freeing that node, pausing the tree or leaving the node out of the tree affects them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/ui/panels.h"
#include "engine/ui/tween.h"
#include "tests/engine/ui/ui_test_util.h"

namespace qv::test {
namespace {

// The mirrored modes can be worked out from one curve: BOUNCE IN at 0.5 is 1 - 0.765625 =
// 0.234375, and IN_OUT at 0.25 is half of IN at 0.5, which is 0.1171875. BACK and ELASTIC go
// outside 0 to 1 midway, so their values must not be clamped.
TEST(UiEasingTest, CurvesMatchTheClassicEquations) {
  using T = TransitionType;
  using E = EaseType;
  struct Case {
    T trans;
    E ease;
    double t, expected;
  } cases[] = {
      {T::LINEAR, E::IN, 0.25, 0.25},        {T::LINEAR, E::OUT_IN, 0.7, 0.7},
      {T::QUAD, E::IN, 0.5, 0.25},           {T::QUAD, E::OUT, 0.5, 0.75},
      {T::QUAD, E::IN_OUT, 0.25, 0.125},     {T::QUAD, E::OUT_IN, 0.25, 0.375},
      {T::CUBIC, E::IN, 0.5, 0.125},         {T::CUBIC, E::OUT, 0.5, 0.875},
      {T::QUART, E::IN, 0.5, 0.0625},        {T::QUINT, E::IN, 0.5, 0.03125},
      {T::QUINT, E::IN_OUT, 0.75, 0.984375}, {T::SINE, E::IN, 0.5, 1.0 - std::sqrt(0.5)},
      {T::SINE, E::OUT, 0.5, std::sqrt(0.5)}, {T::SINE, E::IN_OUT, 0.25, 0.5 - 0.5 * std::sqrt(0.5)},
      {T::EXPO, E::IN, 0.5, 0.03125},        {T::EXPO, E::OUT, 0.5, 0.96875},
      {T::CIRC, E::IN, 0.5, 1.0 - std::sqrt(0.75)}, {T::CIRC, E::OUT, 0.5, std::sqrt(0.75)},
      {T::BACK, E::IN, 0.5, -0.0876975},     {T::BACK, E::OUT, 0.5, 1.0876975},
      {T::BOUNCE, E::OUT, 0.5, 0.765625},    {T::BOUNCE, E::IN, 0.5, 0.234375},
      {T::BOUNCE, E::IN_OUT, 0.25, 0.1171875}, {T::ELASTIC, E::OUT, 0.5, 1.015625},
      {T::ELASTIC, E::IN, 0.5, -0.015625},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(ease_value(c.trans, c.ease, c.t), c.expected, 1e-5) << int(c.trans) << "/" << int(c.ease) << " at " << c.t;
  // The casts count on both enums being numbered from zero without gaps, and a transition numbered
  // above BACK gets no end check here. The 1e-9 tolerance asks for exact ends: a bare 2^(10(t -
  // 1)) curve gives about 0.00098 at 0 and would fail.
  for (int trans = 0; trans <= int(T::BACK); ++trans) {
    for (int ease = 0; ease <= int(E::OUT_IN); ++ease) {
      EXPECT_NEAR(ease_value(T(trans), E(ease), 0.0), 0.0, 1e-9) << trans << "/" << ease;
      EXPECT_NEAR(ease_value(T(trans), E(ease), 1.0), 1.0, 1e-9) << trans << "/" << ease;
    }
  }
}

TEST(UiEasingTest, VariantsInterpolateByType) {
  // 2.6 becomes 3, so integers are rounded and not cut off.
  EXPECT_EQ(interpolate_variant(int64_t(0), int64_t(10), 0.26).as_int(), 3);
  EXPECT_DOUBLE_EQ(interpolate_variant(1.0, 3.0, 0.5).as_float(), 2.0);
  EXPECT_EQ(interpolate_variant(Vector3(0, 0, 0), Vector3(2, 4, 6), 0.5).as_vector3(), Vector3(1, 2, 3));
  EXPECT_EQ(interpolate_variant(Color(0, 0, 0, 0), Color(1, 2, 1, 1), 0.5).as_color(), Color(0.5f, 1, 0.5f, 0.5f));
  // Strings have no midpoint; halfway through, the start value still stands.
  EXPECT_EQ(interpolate_variant(std::string("a"), std::string("b"), 0.5).as_string(), "a");
}

class UiTweenTest : public UiFixture {
 protected:
  // Creates the control on the first call and hands back the same one afterwards, so a test can
  // use box() both as binding and as target. The scene owns it.
  Control* box() {
    if (!_box) _box = add<Control>(scene, {0, 0, 10, 10});
    return _box;
  }
  Control* _box = nullptr;
};

TEST_F(UiTweenTest, PropertyStepsRunInSequenceAndFinishOnce) {
  auto tween = create_tween(box());
  tween->tween_property(box(), "position", Vector2(60, 0), 1.0);
  tween->tween_property(box(), "modulate", Color(1, 1, 1, 0), 0.5);
  int finished = 0;
  tween->finished.connect(nullptr, [&] { ++finished; });
  stepper.step_frames(30);
  EXPECT_NEAR(box()->get_position().x, 30.0f, 0.01f);
  EXPECT_FLOAT_EQ(box()->get_modulate().a, 1.0f) << "the second step has not begun";
  // 75 frames are 1.25 s: the move ended at 1 s and the fade is 0.25 s into its 0.5 s, so alpha is
  // halfway.
  stepper.step_frames(45);
  EXPECT_EQ(box()->get_position(), Vector2(60, 0));
  EXPECT_NEAR(box()->get_modulate().a, 0.5f, 0.01f);
  EXPECT_TRUE(tween->is_running());
  stepper.step_frames(15);
  EXPECT_FLOAT_EQ(box()->get_modulate().a, 0.0f);
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(tween->is_running());
  stepper.step_frames(5);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(ui().get_running_tween_count(), 0);
}

TEST_F(UiTweenTest, ParallelChainIntervalAndCallbacksKeepTheirOrder) {
  std::vector<std::string> order;
  auto tween = create_tween(box());
  tween->tween_interval(0.25);
  tween->tween_callback([&] { order.push_back("after interval"); });
  tween->set_parallel(true);
  tween->tween_property(box(), "scale", Vector2(2, 2), 0.5);
  tween->tween_property(box(), "rotation", 1.0, 0.5);
  tween->chain().tween_callback([&] { order.push_back("after parallel"); });
  // The interval lasts 0.25 * 60 = 15 frames, so frame 14 is the last one before the callback.
  stepper.step_frames(14);
  EXPECT_TRUE(order.empty());
  stepper.step_frames(1);
  EXPECT_EQ(order, std::vector<std::string>{"after interval"});
  stepper.step_frames(15);
  // 15 frames are half of the 0.5 s step. One frame moves these values by 1/30, more than the
  // tolerance, so a property that starts a frame late fails here.
  EXPECT_NEAR(box()->get_scale().x, 1.5f, 0.02f);
  EXPECT_NEAR(box()->get_rotation(), 0.5f, 0.02f) << "both ran together";
  stepper.step_frames(15);
  EXPECT_EQ(order, (std::vector<std::string>{"after interval", "after parallel"}));
}

TEST_F(UiTweenTest, FromRelativeEasingAndLoops) {
  box()->set_position({10, 0});
  auto tween = create_tween(box());
  // as_relative() makes the target an offset from the start, so 10 + 20 ends at 30. QUAD IN at
  // half time gives 0.5 * 0.5 = 0.25, which puts x at 15.
  tween->tween_property(box(), "position", Vector2(20, 0), 0.5).as_relative().set_trans(TransitionType::QUAD).set_ease(EaseType::IN);
  stepper.step_frames(15);
  EXPECT_NEAR(box()->get_position().x, 10.0f + 20.0f * 0.25f, 0.01f);
  stepper.step_frames(15);
  EXPECT_FLOAT_EQ(box()->get_position().x, 30.0f);

  int loops = 0, calls = 0;
  auto looping = create_tween(box());
  looping->set_loops(3);
  looping->tween_property(box(), "size", Vector2(40, 10), 0.1).from(Vector2(20, 10));
  looping->tween_callback([&] { ++calls; });
  looping->loop_finished.connect(nullptr, [&](int) { ++loops; });
  // Three passes of 0.1 s fit well inside the second. The callback runs in all three, while
  // loop_finished comes between passes and so fires twice.
  stepper.step_seconds(1.0);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(loops, 2);
  EXPECT_FALSE(looping->is_valid());
}

TEST_F(UiTweenTest, KillFreeAndPauseStopOrHoldTweens) {
  auto killed = create_tween(box());
  int finished = 0;
  killed->finished.connect(nullptr, [&] { ++finished; });
  killed->tween_property(box(), "position", Vector2(100, 0), 1.0);
  stepper.step_frames(6);
  killed->kill();
  // Read after kill(), so the later comparison is against the place where the tween stopped, about
  // 10 after 6 of its 60 frames.
  float x = box()->get_position().x;
  stepper.step_frames(60);
  EXPECT_FLOAT_EQ(box()->get_position().x, x);
  EXPECT_EQ(finished, 0) << "a killed tween does not report finishing";

  auto* doomed = add<ColorRect>(scene);
  auto orphan = create_tween(doomed);
  orphan->tween_property(doomed, "color", Color(0, 0, 0, 1), 1.0);
  stepper.step_frames(2);
  // queue_free() defers the deletion, so frames must run before the check. Just 4 of the tween's
  // 60 frames have passed by then, which rules out a normal finish.
  doomed->queue_free();
  stepper.step_frames(2);
  EXPECT_FALSE(orphan->is_valid()) << "freeing the bound node ends its tween";

  auto* always = add<Control>(scene);
  always->set_process_mode(Node::ProcessMode::ALWAYS);
  auto held = create_tween(box());
  held->tween_property(box(), "rotation", 1.0, 0.5);
  auto running = create_tween(always);
  running->tween_property(always, "rotation", 1.0, 0.5);
  tree().set_pause(true);
  stepper.step_frames(15);
  EXPECT_FLOAT_EQ(box()->get_rotation(), 0.0f);
  EXPECT_NEAR(always->get_rotation(), 0.5f, 0.02f) << "a tween on an always-processing node runs while paused";
  tree().set_pause(false);
  // The held tween picks up where it stopped: the paused frames do not count, and 15 new ones
  // bring it to half.
  stepper.step_frames(15);
  EXPECT_NEAR(box()->get_rotation(), 0.5f, 0.02f);
}

TEST_F(UiTweenTest, BadTargetsAreReported) {
  LogCapture capture;
  auto tween = create_tween(box());
  tween->tween_property(box(), "no_such_setting", 1.0, 0.1);
  // The name is checked as the step is added, before any frame runs.
  EXPECT_EQ(capture.errors(), std::vector<std::string>{"Tween: Control has no setting \"no_such_setting\"."});
  // This control was never added to the tree, so create_tween() logs a second error and returns
  // null.
  Control outside;
  EXPECT_EQ(create_tween(&outside), nullptr);
  EXPECT_EQ(capture.errors().size(), 2u);
  stepper.step_frames(10);
  EXPECT_FALSE(tween->is_valid());
}

}  // namespace
}  // namespace qv::test
