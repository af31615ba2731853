#pragma once
// A headless scene tree on a fixed clock: each frame advances exactly one physics tick's time
// unless told otherwise.

#include <memory>
#include <set>
#include <string>

#include "engine/core/os.h"
#include "engine/core/project_settings.h"
#include "engine/core/scene_tree.h"

namespace qv::test {

struct StepperOptions {
  std::set<std::string> features;
  std::shared_ptr<ProjectSettings> project;
  Vector2i window_size{1280, 720};
};

class HeadlessStepper {
 public:
  explicit HeadlessStepper(StepperOptions options = {});

  SceneTree& tree() { return *_tree; }
  /// Milliseconds on the fixed clock (what OS::get_ticks_msec answers).
  uint64_t now_msec() const { return _clock_usec / 1000; }

  /// Runs `frames` main loop iterations of `frame_delta` seconds each (default: one tick).
  void step_frames(int frames = 1, double frame_delta = -1.0);
  /// Runs frames until `seconds` of fixed-clock time have passed.
  void step_seconds(double seconds);

 private:
  std::unique_ptr<SceneTree> _tree;
  uint64_t _clock_usec = 0;
};

}  // namespace qv::test
