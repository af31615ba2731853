// Every level scene of the level table that exists (and the tutorial), booted headless as the game
// runs it: per level, one physics tick of its world (the player's slide, the step, the trigger
// update and events) timed, interleaved, beside the plain Bullet floors of booted_level.h built
// from the level's own bodies (counters `tick_over_plain` and `tick_over_plain_queries`), and one
// whole headless frame. The level's balls are nudged around so that contacts stay awake.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "booted_level.h"
#include "engine/core/resource.h"
#include "game/app/level_catalog.h"

namespace {

using namespace qv;

struct LevelScene {
  std::string name;
  std::string path;
};

/// The tutorial and every catalogued level whose scene file is in a data root.
std::vector<LevelScene> existing_levels() {
  std::vector<LevelScene> found;
  auto exists = [](const std::string& path) {
    for (const std::string& root : default_data_roots())
      if (std::filesystem::exists(std::filesystem::path(root) / (path + ".scene.json"))) return true;
    return false;
  };
  if (exists("scenes/levels/level_00_tutorial")) found.push_back({"level_00", "scenes/levels/level_00_tutorial"});
  for (const LevelRecord& record : LevelCatalog::LEVELS())
    if (exists(record.scene_path)) found.push_back({record.key, record.scene_path});
  return found;
}

void physics_tick(benchmark::State& state, const std::string& scene_path) {
  bench::BootedLevel level(scene_path);
  bench::time_level_tick(state, level);
}

void headless_frame(benchmark::State& state, const std::string& scene_path) {
  bench::BootedLevel level(scene_path);
  if (!level.tree) {
    state.SkipWithError("the level did not boot");
    return;
  }
  int64_t i = 0;
  for (auto _ : state) {
    level.nudge_balls(i++);
    level.tree->iteration(bench::kFrame);
  }
}

}  // namespace

// The levels on disk decide the cases; the shared benchmark main runs them.
[[maybe_unused]] static const bool kLevelBenchmarksRegistered = [] {
  for (const LevelScene& level : existing_levels()) {
    benchmark::RegisterBenchmark(("PhysicsTick/" + level.name).c_str(), physics_tick, level.path)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("HeadlessFrame/" + level.name).c_str(), headless_frame, level.path)
        ->Unit(benchmark::kMicrosecond);
  }
  return true;
}();
