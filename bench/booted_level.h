#pragma once
// A level scene booted headless as the game runs it (services, stadium with its baked collision,
// player, balls, goals), with saves going to a throw-away folder and the log kept quiet, and its
// physics tick timed against the floors of plain_bullet_world.h.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/application.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/character_body3d.h"
#include "engine/physics/physics_body3d.h"
#include "engine/physics/physics_world.h"
#include "plain_bullet_world.h"

namespace bench {

constexpr double kFrame = 1.0 / 60.0;

struct BootedLevel {
  explicit BootedLevel(const std::string& scene_path) {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvel_level_bench_XXXXXX").string();
    if (mkdtemp(pattern.data())) home = pattern;
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    qv::AppOptions options;
    options.headless = true;
    options.scene = scene_path;
    app = std::make_unique<qv::Application>(options);
    if (!app->boot() || !app->tree()->get_current_scene()) return;
    tree = app->tree();
    for (qv::Node* node : tree->get_nodes_in_group("ball"))
      if (auto* ball = dynamic_cast<qv::RigidBody3D*>(node)) balls.push_back(ball);
    for (qv::CollisionObject3D* object : tree->extension<qv::PhysicsWorld>().get_objects())
      if (auto* character = dynamic_cast<qv::CharacterBody3D*>(object)) characters.push_back(character);
    for (int i = 0; i < 30; ++i) tree->iteration(kFrame);
  }
  ~BootedLevel() {
    app.reset();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
  }
  BootedLevel(const BootedLevel&) = delete;
  BootedLevel& operator=(const BootedLevel&) = delete;

  /// Keeps the balls rolling on the pitch, away from the goals.
  void nudge_balls(int64_t i) {
    if (i % 90 != 0) return;
    const float side = (i / 90) % 2 ? 1.0f : -1.0f;
    for (qv::RigidBody3D* ball : balls) ball->set_linear_velocity({side * 6.0f, 1.0f, 0.0f});
  }

  qv::LogCapture quiet;
  std::string home;
  std::unique_ptr<qv::Application> app;
  qv::SceneTree* tree = nullptr;
  std::vector<qv::RigidBody3D*> balls;
  std::vector<qv::CharacterBody3D*> characters;  ///< The player first (it enters the world first).
};

/// Times the level's physics tick (every character's slide, the step, the trigger and contact
/// events) against the plain Bullet floors of its world; the queried floor slides the first
/// character.
inline void time_level_tick(benchmark::State& state, BootedLevel& level) {
  if (!level.tree || level.balls.empty() || level.characters.empty()) {
    state.SkipWithError("the level did not boot with a ball and a player");
    return;
  }
  qv::PhysicsWorld& world = level.tree->extension<qv::PhysicsWorld>();
  qv::Vector3 g = world.get_gravity();
  qv::CharacterBody3D* player = level.characters.front();
  PlainBulletWorld plain(world.bullet_world(), nullptr, {g.x, g.y, g.z});
  PlainBulletWorld queried(world.bullet_world(), player, {g.x, g.y, g.z});
  int64_t i = 0;
  time_against_floors(
      state, plain, queried, btScalar(kFrame), [&] { level.nudge_balls(i++); },
      [&] {
        for (qv::CharacterBody3D* character : level.characters) character->move_and_slide();
        world.physics_step(kFrame);
        world.physics_events(i);
      },
      [&] {
        qv::Vector3 m = player->velocity * float(kFrame);
        return btVector3(m.x, m.y, m.z);
      });
}

}  // namespace bench
