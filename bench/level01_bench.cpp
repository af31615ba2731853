// Level 01 booted headless as the game runs it (services, stadium with its baked collision, player,
// ball, goals): the cost of one physics tick of its world and of one whole frame of the main loop.
// The ball is kicked around in the background so that contacts stay awake. The tick (the player's
// slide, the step, the trigger update and events) is timed, interleaved, next to two floors built
// separately from the level's own shapes, masses and materials: a plain Bullet world
// (`tick_over_plain`) and that world plus the slide's and triggers' queries
// (`tick_over_plain_queries`).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/app/application.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/physics_body3d.h"
#include "engine/physics/character_body3d.h"
#include "engine/physics/physics_world.h"
#include "plain_bullet_world.h"

namespace {

using namespace qv;

constexpr double kFrame = 1.0 / 60.0;

// Boots the level with saves going to a throw-away folder; the log is kept quiet.
struct Level01 {
  Level01() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvel_level01_bench_XXXXXX").string();
    if (mkdtemp(pattern.data())) home = pattern;
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    AppOptions options;
    options.headless = true;
    options.scene = "scenes/levels/level_01_own_goal";
    app = std::make_unique<Application>(options);
    if (!app->boot()) return;
    tree = app->tree();
    ball = tree->get_current_scene()->get_node_as<RigidBody3D>(NodePath("Gameplay/Ball"));
    player = tree->get_current_scene()->get_node_as<CharacterBody3D>(NodePath("Gameplay/Player"));
    for (int i = 0; i < 30; ++i) tree->iteration(kFrame);
  }
  ~Level01() {
    app.reset();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
  }
  /// Keeps the ball rolling on the pitch, away from the goals.
  void nudge_ball(int64_t i) {
    if (!ball || i % 90 != 0) return;
    const float side = (i / 90) % 2 ? 1.0f : -1.0f;
    ball->set_linear_velocity({side * 6.0f, 1.0f, 0.0f});
  }

  LogCapture quiet;
  std::string home;
  std::unique_ptr<Application> app;
  SceneTree* tree = nullptr;
  RigidBody3D* ball = nullptr;
  CharacterBody3D* player = nullptr;
};

void BM_Level01PhysicsTick(benchmark::State& state) {
  Level01 level;
  if (!level.tree || !level.ball || !level.player) {
    state.SkipWithError("level 01 did not boot");
    return;
  }
  PhysicsWorld& world = level.tree->extension<PhysicsWorld>();
  Vector3 g = world.get_gravity();
  bench::PlainBulletWorld plain(world.bullet_world(), nullptr, {g.x, g.y, g.z});
  bench::PlainBulletWorld queried(world.bullet_world(), level.player, {g.x, g.y, g.z});
  int64_t i = 0;
  bench::time_against_floors(
      state, plain, queried, btScalar(kFrame), [&] { level.nudge_ball(i++); },
      [&] {
        level.player->move_and_slide();
        world.physics_step(kFrame);
        world.physics_events(i);
      },
      [&] {
        Vector3 m = level.player->velocity * float(kFrame);
        return btVector3(m.x, m.y, m.z);
      });
}
BENCHMARK(BM_Level01PhysicsTick)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_Level01Frame(benchmark::State& state) {
  Level01 level;
  if (!level.tree) {
    state.SkipWithError("level 01 did not boot");
    return;
  }
  int64_t i = 0;
  for (auto _ : state) {
    level.nudge_ball(i++);
    level.tree->iteration(kFrame);
  }
}
BENCHMARK(BM_Level01Frame)->Unit(benchmark::kMicrosecond);

}  // namespace
