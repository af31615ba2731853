// Level 01 booted headless as the game runs it (services, stadium with its baked collision, player,
// ball, goals): the cost of one physics tick of its world and of one whole frame of the main loop.
// The ball is kicked around in the background so that contacts stay awake. The tick (the player's
// slide, the step, the trigger update and events) is timed, interleaved, next to two floors built
// separately from the level's own shapes, masses and materials: a plain Bullet world
// (`tick_over_plain`) and that world plus the slide's and triggers' queries
// (`tick_over_plain_queries`).

#include <benchmark/benchmark.h>

#include "booted_level.h"

namespace {

constexpr const char* kLevel01 = "scenes/levels/level_01_own_goal";

void BM_Level01PhysicsTick(benchmark::State& state) {
  bench::BootedLevel level(kLevel01);
  bench::time_level_tick(state, level);
}
BENCHMARK(BM_Level01PhysicsTick)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_Level01Frame(benchmark::State& state) {
  bench::BootedLevel level(kLevel01);
  if (!level.tree) {
    state.SkipWithError("level 01 did not boot");
    return;
  }
  int64_t i = 0;
  for (auto _ : state) {
    level.nudge_balls(i++);
    level.tree->iteration(bench::kFrame);
  }
}
BENCHMARK(BM_Level01Frame)->Unit(benchmark::kMicrosecond);

}  // namespace
