// Cost of one main-loop iteration (one physics tick and one frame) of the player's character from
// its scene file on a floor with a ball: walking with touch look, the clips, the toe volume
// following its bone, and a charged kick released every second. Scene and models resolve through
// the default data folders (QUORVEL_DATA_DIR, QUORVEL_GENERATED_DIR).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "engine/core/display_server.h"
#include "engine/core/input.h"
#include "engine/core/node3d.h"
#include "engine/core/os.h"
#include "engine/core/project_settings.h"
#include "engine/core/resource.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/collision_shape3d.h"
#include "engine/physics/physics_body3d.h"
#include "engine/physics/shape3d.h"
#include "game/ball/ball_controller.h"
#include "game/player/player_controller.h"

namespace {

std::unique_ptr<qv::SceneTree> make_level() {
  std::string error;
  auto project = qv::ProjectSettings::load_file(qv::default_data_roots().front() + "/project.json", error);
  if (!project) std::abort();
  qv::SceneTreeOptions options;
  options.project = project;
  options.display = std::make_unique<qv::HeadlessDisplayServer>(qv::Vector2i(1280, 720));
  auto tree = std::make_unique<qv::SceneTree>(std::move(options));
  auto root = std::make_unique<qv::Node3D>();
  root->set_name("Level");
  auto* gameplay = root->create_child<qv::Node3D>("Gameplay");
  auto* floor = gameplay->create_child<qv::StaticBody3D>("Floor");
  floor->set_position({0.0f, -0.5f, 0.0f});
  floor->create_child<qv::CollisionShape3D>("CollisionShape3D")
      ->set_shape(std::make_shared<qv::BoxShape3D>(qv::Vector3(400.0f, 1.0f, 400.0f)));
  auto player = tree->resources().instantiate_scene("scenes/parts/player");
  if (!player) std::abort();
  gameplay->add_child(std::move(player));
  auto* ball = gameplay->create_child<qv::BallController>("Ball");
  ball->set_collision_layer(4);
  ball->set_position({0.0f, 0.33f, -3.0f});
  ball->create_child<qv::CollisionShape3D>("CollisionShape3D")->set_shape(std::make_shared<qv::SphereShape3D>(0.33f));
  tree->set_current_scene(std::move(root));
  return tree;
}

void BM_PlayerFrame(benchmark::State& state) {
  auto tree = make_level();
  auto* player = tree->get_current_scene()->get_node_as<qv::PlayerController>("Gameplay/Player");
  const double step = tree->get_physics_step();
  tree->input().action_press("move_forward");
  int frame = 0;
  for (auto _ : state) {
    player->queue_aim_touch_motion({6.0f, 0.0f});
    if (frame % 60 == 0) tree->input().action_press("kick");
    if (frame % 60 == 45) tree->input().action_release("kick");
    tree->iteration(step);
    ++frame;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlayerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
