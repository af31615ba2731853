// Cost of the progress store's file round trip and of the level table's lookups.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/core/display_server.h"
#include "engine/core/log.h"
#include "engine/core/os.h"
#include "engine/core/scene_tree.h"
#include "game/app/level_catalog.h"
#include "game/app/level_progress_store.h"
#include "game/app/save_storage.h"

namespace {

struct ProgressBench {
  ProgressBench() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvel_bench_XXXXXX").string();
    dir = mkdtemp(pattern.data());
    tree.os().set_user_data_dir(dir);
    add<qv::SaveStorage>("SaveStorage");
    add<qv::LevelProgressStore>("LevelProgressStore");
    store = tree.service<qv::LevelProgressStore>();
  }
  ~ProgressBench() { std::filesystem::remove_all(dir); }
  template <typename T>
  void add(const char* name) {
    auto node = std::make_unique<T>();
    node->set_name(name);
    tree.add_service(std::move(node));
  }
  void write(const std::string& text) { std::ofstream(dir + "/level_progress.json") << text; }

  std::string dir;
  qv::SceneTree tree;
  qv::LevelProgressStore* store = nullptr;
};

// Completing a level: memory change plus the atomic, flushed write of the whole file.
void BM_ProgressCompleteLevel(benchmark::State& state) {
  ProgressBench bench;
  const std::vector<std::string> keys = qv::LevelCatalog::get_all_level_keys();
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(bench.store->complete_level_key(keys[i++ % keys.size()]));
}
BENCHMARK(BM_ProgressCompleteLevel)->Unit(benchmark::kMicrosecond);

// Loading a full version-3 file: read, UTF-8 check, parse and the reading rules.
void BM_ProgressLoadFullFile(benchmark::State& state) {
  ProgressBench bench;
  for (const std::string& key : qv::LevelCatalog::get_all_level_keys()) bench.store->complete_level_key(key);
  for (auto _ : state) benchmark::DoNotOptimize(bench.store->load_progress());
}
BENCHMARK(BM_ProgressLoadFullFile)->Unit(benchmark::kMicrosecond);

// The start-up migration of a version-1 file, written back as version 3.
void BM_ProgressMigrateLegacyFile(benchmark::State& state) {
  ProgressBench bench;
  const std::string legacy =
      "{\"version\": 1, \"highest_unlocked_level\": 12, \"completed_levels\": {\"level_01\": true, \"level_03\": true, "
      "\"level_07\": true, \"level_10\": true}}";
  for (auto _ : state) {
    state.PauseTiming();
    bench.write(legacy);
    state.ResumeTiming();
    benchmark::DoNotOptimize(bench.store->load_progress());
  }
}
BENCHMARK(BM_ProgressMigrateLegacyFile)->Unit(benchmark::kMicrosecond);

// A key-to-order lookup as the level-select screen and the progress store make per card.
void BM_CatalogOrderForKey(benchmark::State& state) {
  const std::vector<std::string> keys = qv::LevelCatalog::get_all_level_keys();
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(qv::LevelCatalog::get_order_for_key(keys[i++ % keys.size()]));
}
BENCHMARK(BM_CatalogOrderForKey);

}  // namespace
