// Peak resident memory of 300 frames of level 01 in a 1280x720 window, against a bare window with
// one GL context that also loads the default (CJK) font and presents as many cleared frames
// (`peak_over_bare_window_font`). Each runs in a fresh child process, so each peak is its own.
// Runs on the display in DISPLAY or a private Xvfb.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <filesystem>

#include "child_process.h"
#include "engine/app/application.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/platform/sdl_display_server.h"
#include "engine/ui/font.h"
#include "tests/support/xvfb_session.h"

namespace {

using namespace qv;

constexpr int kFrames = 300;

std::vector<double> game_peak(const std::string& home) {
  setenv("XDG_DATA_HOME", home.c_str(), 1);
  LogCapture quiet;
  AppOptions options;
  options.size = {1280, 720};
  options.scene = "scenes/levels/level_01_own_goal";
  Application app(options);
  if (!app.boot() || !app.tree()) return {};
  for (int i = 0; i < kFrames; ++i) app.tree()->iteration(1.0 / 60.0);
  glFinish();
  return {bench::peak_resident_bytes()};
}

std::vector<double> bare_window_font_peak() {
  SdlDisplayOptions options;
  options.size = {1280, 720};
  SdlDisplayServer display(options);
  if (!display.ok() || !Font::get_default()) return {};
  for (int i = 0; i < kFrames; ++i) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    display.swap_buffers();
  }
  glFinish();
  return {bench::peak_resident_bytes()};
}

void BM_PeakMemoryOfWindowedFrames(benchmark::State& state) {
  if (!test::XvfbSession::ensure()) {
    state.SkipWithError("no X server");
    return;
  }
  std::string home = (std::filesystem::temp_directory_path() / "quorvel_memory_bench_XXXXXX").string();
  if (!mkdtemp(home.data())) {
    state.SkipWithError("no temporary folder");
    return;
  }
  double game_peak_bytes = 0.0, bare_peak_bytes = 0.0;
  for (auto _ : state) {
    auto game = bench::run_in_child([&] { return game_peak(home); });
    auto bare = bench::run_in_child(bare_window_font_peak);
    if (!game || !bare || bare->front() <= 0.0) {
      state.SkipWithError(!game ? "the game did not run its frames" : "no bare GL window with the font");
      break;
    }
    game_peak_bytes = std::max(game_peak_bytes, game->front());
    bare_peak_bytes = std::max(bare_peak_bytes, bare->front());
  }
  state.counters["game_peak_mb"] = game_peak_bytes / 1e6;
  state.counters["bare_window_font_peak_mb"] = bare_peak_bytes / 1e6;
  state.counters["peak_over_bare_window_font"] = game_peak_bytes / std::max(bare_peak_bytes, 1.0);
}
BENCHMARK(BM_PeakMemoryOfWindowedFrames)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
