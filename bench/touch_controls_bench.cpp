// The touch controls' share of a frame: one main-loop frame with ten fingers down and dragging
// (the stick, the kick button and eight look touches), against the same frame and the same touch
// events without the controls in the scene. The second benchmark reports the ratio.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>

#include "engine/app/application.h"
#include "engine/core/input_event.h"
#include "engine/core/log.h"
#include "engine/core/os.h"
#include "engine/core/resource.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/canvas_item.h"
#include "engine/ui/control.h"
#include "game/ui/mobile_controls.h"

namespace {

using namespace qv;

constexpr double kFrame = 1.0 / 60.0;
constexpr int kFingers = 10;

/// A headless game with a HUD holding the touch controls (shown through the phone preview).
struct TouchFrame {
  TouchFrame() {
    AppOptions options;
    options.headless = true;
    options.scene = "scenes/ui/mobile_controls";
    app = std::make_unique<Application>(options);
    if (!app->boot()) return;
    tree = app->tree();
    tree->os().set_environment_override(MobileControls::MOBILE_PREVIEW_ENV, "1");
    controls = dynamic_cast<MobileControls*>(tree->get_current_scene());
    for (int i = 0; i < 5; ++i) tree->iteration(kFrame);
    const auto rects = controls->get_control_rects();
    starts[0] = rects.at("joystick").center();
    starts[1] = rects.at("kick").center();
    for (int i = 2; i < kFingers; ++i) starts[size_t(i)] = Vector2(500.0f + 40.0f * float(i), 300.0f + 20.0f * float(i));
    for (int i = 0; i < kFingers; ++i) {
      InputEventScreenTouch down;
      down.index = i;
      down.position = starts[size_t(i)];
      down.pressed = true;
      tree->dispatch_input(down);
    }
  }

  /// Every finger moves a little around its start, then the frame runs.
  void frame() {
    ++tick;
    for (int i = 0; i < kFingers; ++i) {
      const float a = float(tick) * 0.2f + float(i);
      InputEventScreenDrag drag;
      drag.index = i;
      drag.relative = Vector2(std::cos(a), std::sin(a)) * 3.0f;
      drag.position = starts[size_t(i)] + drag.relative * 10.0f;
      tree->dispatch_input(drag);
    }
    tree->iteration(kFrame);
  }

  /// Detaches the controls (kept alive) or puts them back; the rest of the frame is unchanged.
  void set_controls_present(bool present) {
    if (!present && controls->is_inside_tree()) held = tree->get_root()->remove_child(controls);
    else if (present && held) tree->get_root()->add_child(std::move(held));
  }

  LogCapture quiet;
  std::unique_ptr<Application> app;
  SceneTree* tree = nullptr;
  MobileControls* controls = nullptr;
  std::unique_ptr<Node> held;
  Vector2 starts[kFingers];
  int tick = 0;
};

TouchFrame& fixture() {
  static TouchFrame frame;
  return frame;
}

double g_seconds_without_controls = 0.0;

void BM_FrameTenFingersWithoutControls(benchmark::State& state) {
  TouchFrame& f = fixture();
  if (!f.tree) {
    state.SkipWithError("the game did not boot");
    return;
  }
  f.set_controls_present(false);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) f.frame();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  g_seconds_without_controls = seconds / double(state.iterations());
  f.set_controls_present(true);
}
BENCHMARK(BM_FrameTenFingersWithoutControls)->Unit(benchmark::kMicrosecond);

void BM_FrameTenFingersWithControls(benchmark::State& state) {
  TouchFrame& f = fixture();
  if (!f.tree) {
    state.SkipWithError("the game did not boot");
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) f.frame();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                         double(state.iterations());
  if (g_seconds_without_controls > 0.0) state.counters["ratio_to_without_controls"] = seconds / g_seconds_without_controls;
  state.counters["fingers_down"] = double(f.controls->is_kick_button_held() ? kFingers : 0);
}
BENCHMARK(BM_FrameTenFingersWithControls)->Unit(benchmark::kMicrosecond);

}  // namespace
