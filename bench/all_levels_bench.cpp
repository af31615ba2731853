// Every level scene of the level table that exists (and the tutorial), booted headless as the game
// runs it: per level, one physics tick of its world timed beside Bullet's bare step of the same
// world (the counter `tick_over_bare` is their ratio), and one whole headless frame. The level's
// balls are nudged around so that contacts stay awake.

#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/application.h"
#include "engine/core/log.h"
#include "engine/core/resource.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/physics_body3d.h"
#include "engine/physics/physics_world.h"
#include "game/app/level_catalog.h"

namespace {

using namespace qv;

constexpr double kFrame = 1.0 / 60.0;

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

// Boots one level with saves going to a throw-away folder; the log is kept quiet.
struct BootedLevel {
  explicit BootedLevel(const std::string& scene_path) {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvel_levels_bench_XXXXXX").string();
    if (mkdtemp(pattern.data())) home = pattern;
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    AppOptions options;
    options.headless = true;
    options.scene = scene_path;
    app = std::make_unique<Application>(options);
    if (!app->boot() || !app->tree()->get_current_scene()) return;
    tree = app->tree();
    for (Node* node : tree->get_nodes_in_group("ball"))
      if (auto* ball = dynamic_cast<RigidBody3D*>(node)) balls.push_back(ball);
    for (int i = 0; i < 30; ++i) tree->iteration(kFrame);
  }
  ~BootedLevel() {
    app.reset();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
  }
  /// Keeps the balls rolling on the pitch, away from the goals.
  void nudge_balls(int64_t i) {
    if (i % 90 != 0) return;
    const float side = (i / 90) % 2 ? 1.0f : -1.0f;
    for (RigidBody3D* ball : balls) ball->set_linear_velocity({side * 6.0f, 1.0f, 0.0f});
  }

  LogCapture quiet;
  std::string home;
  std::unique_ptr<Application> app;
  SceneTree* tree = nullptr;
  std::vector<RigidBody3D*> balls;
};

void physics_tick(benchmark::State& state, const std::string& scene_path) {
  BootedLevel level(scene_path);
  if (!level.tree) {
    state.SkipWithError("the level did not boot");
    return;
  }
  PhysicsWorld& world = level.tree->extension<PhysicsWorld>();
  using Clock = std::chrono::steady_clock;
  double tick_total = 0.0, bare_total = 0.0;
  int64_t i = 0;
  for (auto _ : state) {
    level.nudge_balls(i++);
    const auto a = Clock::now();
    world.physics_step(kFrame);
    const auto b = Clock::now();
    world.bullet_world().stepSimulation(btScalar(kFrame), 0, btScalar(kFrame));
    const auto c = Clock::now();
    const double tick = std::chrono::duration<double>(b - a).count();
    tick_total += tick;
    bare_total += std::chrono::duration<double>(c - b).count();
    state.SetIterationTime(tick);
  }
  state.counters["bare_bullet_us"] = benchmark::Counter(bare_total * 1e6 / double(state.iterations()));
  state.counters["tick_over_bare"] = benchmark::Counter(bare_total > 0.0 ? tick_total / bare_total : 0.0);
}

void headless_frame(benchmark::State& state, const std::string& scene_path) {
  BootedLevel level(scene_path);
  if (!level.tree) {
    state.SkipWithError("the level did not boot");
    return;
  }
  int64_t i = 0;
  for (auto _ : state) {
    level.nudge_balls(i++);
    level.tree->iteration(kFrame);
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
