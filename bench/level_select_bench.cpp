// Opening the level-select screen: its scene file and part scenes loaded, the tree built and made
// current, and its 29 cards configured from the level table, the progress and the objective
// pictures. Reported against parsing the same scene file's JSON alone ("ratio_to_json").
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "engine/audio/audio_module.h"
#include "engine/core/class_registry.h"
#include "engine/core/display_server.h"
#include "engine/core/json.h"
#include "engine/core/os.h"
#include "engine/core/project_settings.h"
#include "engine/core/resource.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/ui_module.h"

namespace {

constexpr const char* kScene = "scenes/ui/level_select";

std::unique_ptr<qv::SceneTree> menu_tree() {
  std::string error;
  auto project = qv::ProjectSettings::load_file(qv::default_data_roots().front() + "/project.json", error);
  if (!project) std::abort();
  qv::SceneTreeOptions options;
  options.project = project;
  options.os = std::make_unique<qv::OS>();
  options.os->set_user_data_dir("/nonexistent/quorvel-bench");  // no progress: level 01 open only
  options.display = std::make_unique<qv::HeadlessDisplayServer>(qv::Vector2i{1280, 720});
  auto tree = std::make_unique<qv::SceneTree>(std::move(options));
  qv::install_ui(*tree);
  qv::install_audio(*tree, false);
  for (const qv::GlobalServiceEntry& entry : tree->project().services) {
    std::unique_ptr<qv::Node> service;
    if (!entry.type.empty()) service.reset(dynamic_cast<qv::Node*>(qv::ClassRegistry::instantiate(entry.type)));
    else if (auto scene = tree->resources().load_as<qv::SceneResource>(entry.scene)) service = scene->instantiate();
    if (!service) std::abort();
    service->set_name(entry.name);
    tree->add_service(std::move(service));
  }
  return tree;
}

void BM_LevelSelectOpen(benchmark::State& state) {
  auto tree = menu_tree();
  const std::string file = tree->resources().resolve(kScene);
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  const std::string json = text.str();

  double open_seconds = 0.0, json_seconds = 0.0;
  for (auto _ : state) {
    using Clock = std::chrono::steady_clock;
    auto t0 = Clock::now();
    benchmark::DoNotOptimize(qv::parse_json(json));
    auto t1 = Clock::now();
    // A fresh open, as after a scene change freed the screen and what only it used.
    tree->resources().clear_cache();
    std::unique_ptr<qv::Node> screen = tree->resources().instantiate_scene(kScene);
    if (!screen) std::abort();
    tree->set_current_scene(std::move(screen));
    auto t2 = Clock::now();
    json_seconds += std::chrono::duration<double>(t1 - t0).count();
    open_seconds += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    state.PauseTiming();
    tree->set_current_scene(nullptr);
    state.ResumeTiming();
  }
  state.counters["json_ms"] = benchmark::Counter(json_seconds * 1e3 / double(state.iterations()));
  state.counters["ratio_to_json"] = benchmark::Counter(json_seconds > 0 ? open_seconds / json_seconds : 0.0);
}
BENCHMARK(BM_LevelSelectOpen)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

