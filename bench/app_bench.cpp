// Start-up cost: booting the repository's project headless (services and the main scene), and
// one second of headless frames after it.
#include <benchmark/benchmark.h>

#include "engine/app/application.h"
#include "engine/core/log.h"

namespace {

qv::AppOptions headless_options(int frames) {
  qv::AppOptions options;
  options.headless = true;
  options.frames = frames;
  return options;
}

void BM_HeadlessBoot(benchmark::State& state) {
  qv::LogCapture quiet;  // keep boot messages out of the report
  for (auto _ : state) {
    qv::Application app(headless_options(0));
    if (!app.boot()) {
      state.SkipWithError("the project did not boot");
      break;
    }
  }
}
BENCHMARK(BM_HeadlessBoot)->Unit(benchmark::kMillisecond);

void BM_HeadlessBootAndOneSecond(benchmark::State& state) {
  qv::LogCapture quiet;
  for (auto _ : state) {
    qv::Application app(headless_options(60));
    if (app.run() != 0) {
      state.SkipWithError("the run failed");
      break;
    }
  }
}
BENCHMARK(BM_HeadlessBootAndOneSecond)->Unit(benchmark::kMillisecond);

}  // namespace
