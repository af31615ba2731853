// Loading level 01 again, as a retry, the next level or the way back from level select does: the
// level is gone from the tree (only the services stay) and comes back from its scene path, built,
// entered and made ready. Timed interleaved with its floor, parsing the JSON of the same scene
// files (read from disk included): `load_over_json_parse`.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/app/application.h"
#include "engine/core/files.h"
#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/resource.h"
#include "engine/core/scene_tree.h"

namespace {

using namespace qv;
using Clock = std::chrono::steady_clock;

constexpr const char* kLevel = "scenes/levels/level_01_own_goal";

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

/// The scene files a built scene came from: its own and every instanced one, resolved to files.
std::vector<std::string> scene_files(const ResourceLoader& resources, Node* root) {
  std::set<std::string> paths{kLevel};
  std::vector<Node*> stack{root};
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    if (!n->get_scene_file_path().empty()) paths.insert(n->get_scene_file_path());
    for (Node* c : n->get_children()) stack.push_back(c);
  }
  std::vector<std::string> files;
  for (const std::string& p : paths)
    if (std::string f = resources.resolve(p); !f.empty() && f.ends_with(".scene.json")) files.push_back(f);
  return files;
}

void BM_Level01SecondLoad(benchmark::State& state) {
  LogCapture quiet;
  std::string home = (std::filesystem::temp_directory_path() / "quorvel_load_bench_XXXXXX").string();
  if (!mkdtemp(home.data())) {
    state.SkipWithError("no temporary folder");
    return;
  }
  setenv("XDG_DATA_HOME", home.c_str(), 1);
  AppOptions options;
  options.headless = true;
  options.scene = kLevel;
  auto app = std::make_unique<Application>(options);
  SceneTree* tree = app->boot() ? app->tree() : nullptr;
  if (!tree || !tree->get_current_scene()) {
    state.SkipWithError("level 01 did not boot");
    return;
  }
  ResourceLoader& resources = tree->resources();
  const std::vector<std::string> files = scene_files(resources, tree->get_current_scene());
  double load_total = 0.0, parse_total = 0.0;
  size_t parsed_bytes = 0;
  for (auto _ : state) {
    tree->set_current_scene(std::make_unique<Node>());  // the level leaves the tree
    tree->iteration(1.0 / 60.0);

    Clock::time_point start = Clock::now();
    auto scene = resources.load_as<SceneResource>(kLevel);
    std::unique_ptr<Node> level = scene ? scene->instantiate() : nullptr;
    if (!level) {
      state.SkipWithError("level 01 did not load again");
      break;
    }
    tree->set_current_scene(std::move(level));
    scene.reset();
    double load = seconds_since(start);
    state.SetIterationTime(load);
    load_total += load;

    start = Clock::now();
    parsed_bytes = 0;
    for (const std::string& f : files) {
      std::optional<std::string> text = read_text_file(f);
      JsonParseResult parsed = parse_json(text ? *text : std::string());
      benchmark::DoNotOptimize(parsed.value);
      parsed_bytes += text ? text->size() : 0;
    }
    parse_total += seconds_since(start);
  }
  state.counters["load_over_json_parse"] = load_total / std::max(parse_total, 1e-12);
  state.counters["scene_files"] = double(files.size());
  state.counters["json_bytes"] = double(parsed_bytes);
  app.reset();
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
}
BENCHMARK(BM_Level01SecondLoad)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
