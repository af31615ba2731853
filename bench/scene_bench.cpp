// Scene instancing and main-loop cost for a generated 1,000-node scene.
#include <benchmark/benchmark.h>

#include "engine/core/display_server.h"
#include "engine/core/json.h"
#include "engine/core/node3d.h"
#include "engine/core/os.h"
#include "engine/core/scene_file.h"
#include "engine/core/scene_tree.h"

namespace {

// Counts the groups, branches and leaves (10 + 90 + 900) without the root, and serves as the item
// count per iteration. Change it together with the loops in generated_scene.
constexpr int kNodes = 1000;

// A root with 10 groups of 9 branches of 10 leaves, plus the branch nodes: 1 + 10 + 90 + 900 = 1,001.
nlohmann::json generated_scene() {
  using Json = nlohmann::json;
  Json groups = Json::array();
  for (int g = 0; g < 10; ++g) {
    Json branches = Json::array();
    for (int b = 0; b < 9; ++b) {
      Json leaves = Json::array();
      for (int l = 0; l < 10; ++l)
        leaves.push_back({{"name", "Leaf" + std::to_string(l)}, {"type", "Node3D"},
                          {"settings", {{"position", {l, b, g}}, {"rotation_degrees", {0, l * 10, 0}}}}});
      branches.push_back({{"name", "Branch" + std::to_string(b)}, {"type", "Node3D"}, {"children", leaves}});
    }
    // In nlohmann's list syntax a list made up of string-led pairs becomes an object and other
    // lists become arrays, so the group membership here is an array with one string.
    groups.push_back({{"name", "Group" + std::to_string(g)}, {"type", "Node3D"}, {"groups", {"bench"}},
                      {"children", branches}});
  }
  return {{"root", {{"name", "Root"}, {"type", "Node3D"}, {"children", groups}}}};
}

// A scene that fails to convert ends the whole process, so the benchmarks can use the result
// without a null check.
std::shared_ptr<qv::SceneFile> generated_packed() {
  std::string error;
  auto scene = qv::SceneFile::from_json(generated_scene(), "generated", nullptr, error);
  if (!scene) std::abort();
  return scene;
}

void BM_SceneCheckAndConvert(benchmark::State& state) {
  // The text is printed once, outside the loop. Each iteration then parses it, converts it and
  // also frees both results, because they go out of scope inside the loop.
  std::string text = qv::print_json(generated_scene());
  for (auto _ : state) {
    qv::JsonParseResult parsed = qv::parse_json(text);
    std::string error;
    benchmark::DoNotOptimize(qv::SceneFile::from_json(parsed.value, "generated", nullptr, error));
  }
  state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_SceneCheckAndConvert)->Unit(benchmark::kMillisecond);

void BM_SceneInstantiate(benchmark::State& state) {
  auto scene = generated_packed();
  // The new node tree is a temporary that dies at the end of the statement, so the time covers
  // destroying the nodes as well as creating them.
  for (auto _ : state) benchmark::DoNotOptimize(scene->instantiate());
  state.SetItemsProcessed(state.iterations() * kNodes);  // nodes per second
}
BENCHMARK(BM_SceneInstantiate)->Unit(benchmark::kMillisecond);

void BM_MainLoopIteration(benchmark::State& state) {
  qv::SceneTreeOptions options;
  options.os = std::make_unique<qv::OS>();
  options.display = std::make_unique<qv::HeadlessDisplayServer>();
  qv::SceneTree tree(std::move(options));
  // The instance is built and made the current scene before the loop, so its cost stays out of the
  // per-frame figure.
  tree.set_current_scene(generated_packed()->instantiate());
  const double step = tree.get_physics_step();
  for (auto _ : state) tree.iteration(step);  // one physics tick and one frame per iteration
  state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_MainLoopIteration)->Unit(benchmark::kMicrosecond);

}  // namespace
