// Start-up of the game to its first presented frame (level 01 in a 1280x720 window: project,
// window, renderer, UI, audio, services, the level, one frame), each run in a fresh child process,
// interleaved with its floor: a bare window with one GL context, cleared and presented once
// (`startup_over_bare_window`). Runs on the display in DISPLAY or a private Xvfb.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "child_process.h"
#include "engine/app/application.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/platform/sdl_display_server.h"
#include "tests/support/xvfb_session.h"

namespace {

using namespace qv;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::vector<double> game_to_first_frame(const std::string& home) {
  setenv("XDG_DATA_HOME", home.c_str(), 1);
  LogCapture quiet;
  Clock::time_point start = Clock::now();
  AppOptions options;
  options.size = {1280, 720};
  options.scene = "scenes/levels/level_01_own_goal";
  Application app(options);
  if (!app.boot() || !app.tree()) return {};
  app.tree()->iteration(1.0 / 60.0);
  glFinish();
  return {seconds_since(start)};
}

std::vector<double> bare_window_first_frame() {
  Clock::time_point start = Clock::now();
  SdlDisplayOptions options;
  options.size = {1280, 720};
  SdlDisplayServer display(options);
  if (!display.ok()) return {};
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  display.swap_buffers();
  glFinish();
  return {seconds_since(start)};
}

void BM_StartupToFirstFrame(benchmark::State& state) {
  if (!test::XvfbSession::ensure()) {
    state.SkipWithError("no X server");
    return;
  }
  std::string home = (std::filesystem::temp_directory_path() / "quorvel_startup_bench_XXXXXX").string();
  if (!mkdtemp(home.data())) {
    state.SkipWithError("no temporary folder");
    return;
  }
  double game_total = 0.0, bare_total = 0.0;
  for (auto _ : state) {
    auto game = bench::run_in_child([&] { return game_to_first_frame(home); });
    auto bare = bench::run_in_child(bare_window_first_frame);
    if (!game || !bare) {
      state.SkipWithError(!game ? "the game did not reach its first frame" : "no bare GL window");
      break;
    }
    state.SetIterationTime(game->front());
    game_total += game->front();
    bare_total += bare->front();
  }
  state.counters["startup_over_bare_window"] = game_total / std::max(bare_total, 1e-12);
  state.counters["bare_window_ms"] = 1000.0 * bare_total / double(std::max<int64_t>(state.iterations(), 1));
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
}
BENCHMARK(BM_StartupToFirstFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
