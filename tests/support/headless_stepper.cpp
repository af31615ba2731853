/*
 * Runs a headless tree on a counted microsecond clock that also feeds the OS ticks. The counter
 * rises before each iteration, so ticks read during a frame already include it.
 */
#include "tests/support/headless_stepper.h"

#include <cmath>

#include "engine/core/display_server.h"

namespace qv::test {

HeadlessStepper::HeadlessStepper(StepperOptions options) {
  SceneTreeOptions tree_options;
  tree_options.project = options.project;
  tree_options.os = std::make_unique<OS>(options.features);
  tree_options.os->set_ticks_source([this] { return _clock_usec / 1000; });
  tree_options.display = std::make_unique<HeadlessDisplayServer>(options.window_size);
  _tree = std::make_unique<SceneTree>(std::move(tree_options));
}

void HeadlessStepper::step_frames(int frames, double frame_delta) {
  if (frame_delta < 0.0) frame_delta = _tree->get_physics_step();
  for (int i = 0; i < frames; ++i) {
    _clock_usec += uint64_t(std::llround(frame_delta * 1e6));
    _tree->iteration(frame_delta);
  }
}

void HeadlessStepper::step_seconds(double seconds) {
  // Subtracting 1e-9 absorbs division noise: a quotient a hair above 30 stays 30 frames instead of
  // becoming 31.
  int frames = int(std::ceil(seconds / _tree->get_physics_step() - 1e-9));
  step_frames(frames);
}

}  // namespace qv::test
