// The level HUD's share of a frame: level 01 booted headless, one main-loop iteration plus the UI's
// draw-list build, with the HUD charging its kick bar and fading a flash, against the same frame of
// the same level with UI/HUD taken out. "hud_frame_ratio" is the first over the second.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/app/application.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/ui_server.h"
#include "game/ui/level_hud.h"

namespace {

using namespace qv;

constexpr double kFrame = 1.0 / 60.0;

struct Level01 {
  explicit Level01(bool with_hud) {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvel_hud_bench_XXXXXX").string();
    if (mkdtemp(pattern.data())) home = pattern;
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    AppOptions options;
    options.headless = true;
    options.scene = "scenes/levels/level_01_own_goal";
    app = std::make_unique<Application>(options);
    if (!app->boot()) return;
    tree = app->tree();
    Node* level = tree->get_current_scene();
    hud = level->get_node_as<LevelHUD>(NodePath("UI/HUD"));
    if (!with_hud && hud) {
      hud->free();
      hud = nullptr;
    }
    for (int i = 0; i < 30; ++i) tree->iteration(kFrame);
  }
  ~Level01() {
    app.reset();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
  }
  /// One frame as a charging player sees it: the bar fills, every second a flash fades.
  void frame(int64_t i) {
    if (hud) {
      hud->show_kick_charge(float(i % 60) / 59.0f);
      if (i % 60 == 0) hud->show_reset_feedback();
    }
    tree->iteration(kFrame);
    benchmark::DoNotOptimize(tree->extension<UiServer>().build_draw_list());
  }

  LogCapture quiet;
  std::string home;
  std::unique_ptr<Application> app;
  SceneTree* tree = nullptr;
  LevelHUD* hud = nullptr;
};

double seconds_per_frame(Level01& level, int frames) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) level.frame(i);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / frames;
}

void BM_HudFrame(benchmark::State& state) {
  Level01 with_hud(true);
  if (!with_hud.tree || !with_hud.hud) {
    state.SkipWithError("level 01 did not boot with its HUD");
    return;
  }
  int64_t i = 0;
  for (auto _ : state) with_hud.frame(i++);
}
BENCHMARK(BM_HudFrame)->Unit(benchmark::kMicrosecond);

void BM_FrameWithoutHud(benchmark::State& state) {
  Level01 without_hud(false);
  if (!without_hud.tree) {
    state.SkipWithError("level 01 did not boot");
    return;
  }
  int64_t i = 0;
  for (auto _ : state) without_hud.frame(i++);
}
BENCHMARK(BM_FrameWithoutHud)->Unit(benchmark::kMicrosecond);

/// Both levels side by side, alternating rounds so that machine noise hits both alike.
void BM_HudFrameRatio(benchmark::State& state) {
  Level01 with_hud(true);
  Level01 without_hud(false);
  if (!with_hud.tree || !with_hud.hud || !without_hud.tree) {
    state.SkipWithError("level 01 did not boot");
    return;
  }
  double with_total = 0.0, without_total = 0.0;
  for (auto _ : state) {
    with_total += seconds_per_frame(with_hud, 60);
    without_total += seconds_per_frame(without_hud, 60);
  }
  state.counters["hud_frame_ratio"] = without_total > 0.0 ? with_total / without_total : 0.0;
  state.counters["hud_us_per_frame"] = benchmark::Counter(
      (with_total - without_total) / double(state.iterations()) * 1e6, benchmark::Counter::kDefaults);
}
BENCHMARK(BM_HudFrameRatio)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

