// Physics tick of a level-sized world: a stadium triangle mesh of about 20,000 triangles, one
// character standing on the pitch, six balls and ten trigger volumes. The engine's tick (character
// slide, custom integration, Bullet step, write-back, trigger update and events) is timed,
// interleaved, next to two floors built separately from the same shapes and bodies: a plain Bullet
// world (`tick_over_plain`) and that world plus the slide's and triggers' queries
// (`tick_over_plain_queries`).

#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>

#include "engine/core/display_server.h"
#include "engine/core/node3d.h"
#include "engine/core/os.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/area3d.h"
#include "engine/physics/character_body3d.h"
#include "engine/physics/collision_shape3d.h"
#include "engine/physics/physics_body3d.h"
#include "engine/physics/physics_world.h"
#include "plain_bullet_world.h"

namespace {

using namespace qv;

// A pitch of 100 x 70 m with stands rising on every side, as one grid of triangles.
std::shared_ptr<ConcavePolygonShape3D> stadium_mesh(int cells_x, int cells_z) {
  const float size_x = 140.0f, size_z = 110.0f;
  // Ground height at a point: flat on the pitch, then a 0.8 step for every full 1.5 beyond its
  // edge. The larger of the two overshoots counts, so the terraces are rectangular rings. At x =
  // 60, z = 0 the overshoot is 10, which is 6 full steps and a height of 4.8.
  auto height = [&](float x, float z) {
    float over_x = std::max(std::abs(x) - 50.0f, 0.0f);
    float over_z = std::max(std::abs(z) - 35.0f, 0.0f);
    float over = std::max(over_x, over_z);
    return std::floor(over / 1.5f) * 0.8f;  // stepped stands
  };
  std::vector<Vector3> faces;
  // Two triangles of three corners per cell: 100 x 100 cells give 60,000 vertices, or 20,000
  // triangles.
  faces.reserve(size_t(cells_x) * size_t(cells_z) * 6);
  for (int i = 0; i < cells_x; ++i) {
    for (int j = 0; j < cells_z; ++j) {
      // The far edge of one cell and the near edge of the next come from the same expression, so
      // neighbours share exact corners and the mesh has no cracks.
      float x0 = -size_x / 2 + size_x * float(i) / float(cells_x), x1 = -size_x / 2 + size_x * float(i + 1) / float(cells_x);
      float z0 = -size_z / 2 + size_z * float(j) / float(cells_z), z1 = -size_z / 2 + size_z * float(j + 1) / float(cells_z);
      Vector3 a(x0, height(x0, z0), z0), b(x1, height(x1, z0), z0), c(x1, height(x1, z1), z1), d(x0, height(x0, z1), z1);
      // Both triangles share the diagonal a-c and are wound so that (second - first) x (third -
      // first) points up on flat ground; keep that order in both.
      faces.insert(faces.end(), {a, c, b, a, d, c});
    }
  }
  auto mesh = std::make_shared<ConcavePolygonShape3D>();
  mesh->backface_collision = true;
  mesh->set_faces(std::move(faces));
  return mesh;
}

class BenchCharacter : public CharacterBody3D {
 public:
  void tick(float t) {
    // Reads the floor state from before this tick's slide; while airborne, each tick adds about
    // 0.163 of downward speed.
    if (!is_on_floor()) velocity.y -= 9.8f / 60.0f;
    // Constant speed 5 with a heading that turns one radian per second, so an unblocked character
    // walks a circle of radius 5 and keeps sliding without leaving the pitch.
    velocity.x = 5.0f * std::cos(t);
    velocity.z = 5.0f * std::sin(t);
    move_and_slide();
  }
};

// The tree owns all nodes; `character` and `balls` only borrow them and are valid while the tree
// keeps this scene.
struct LevelWorld {
  std::unique_ptr<SceneTree> tree;
  BenchCharacter* character = nullptr;
  std::vector<RigidBody3D*> balls;
  float time = 0.0f;

  LevelWorld() {
    SceneTreeOptions options;
    options.display = std::make_unique<HeadlessDisplayServer>(Vector2i(1280, 720));
    tree = std::make_unique<SceneTree>(std::move(options));
    auto root_owner = std::make_unique<Node3D>();
    Node3D* root = static_cast<Node3D*>(tree->set_current_scene(std::move(root_owner)));
    // Places the body and gives it its shape before it enters the tree. Ownership goes to the
    // root, and the returned pointer is cast back by callers to the type they just passed in.
    auto add = [root](std::unique_ptr<CollisionObject3D> body, Vector3 at, std::shared_ptr<Shape3D> shape) {
      body->set_position(at);
      body->create_child<CollisionShape3D>("CollisionShape3D")->set_shape(std::move(shape));
      return root->add_child(std::move(body));
    };
    add(std::make_unique<StaticBody3D>(), {0, 0, 0}, stadium_mesh(100, 100));
    character = static_cast<BenchCharacter*>(
        add(std::make_unique<BenchCharacter>(), {0, 0.92f, 6}, std::make_shared<CapsuleShape3D>(0.4f, 1.8f)));
    for (int i = 0; i < 6; ++i) {
      auto* ball = static_cast<RigidBody3D*>(
          add(std::make_unique<RigidBody3D>(), {float(i) * 2.0f - 5.0f, 0.4f, 0}, std::make_shared<SphereShape3D>(0.33f)));
      ball->can_sleep = false;  // keep them all simulated: the worst case
      ball->set_collision_layer(4);
      balls.push_back(ball);
    }
    for (int i = 0; i < 10; ++i) {
      auto* area = static_cast<Area3D*>(
          add(std::make_unique<Area3D>(), {float(i) * 4.0f - 18.0f, 1.0f, -4.0f}, std::make_shared<BoxShape3D>(Vector3(3, 2, 3))));
      // On no layer, so no mask can name the volumes; mask 6 is bits 2 and 4, and 4 is the balls'
      // layer.
      area->set_collision_layer(0);
      area->set_collision_mask(6);
    }
    world().sync();
  }

  PhysicsWorld& world() { return tree->extension<PhysicsWorld>(); }

  void keep_balls_moving() {
    for (size_t i = 0; i < balls.size(); ++i) {
      Vector3 p = balls[i]->get_global_position();
      // The limits lie inside the pitch edges at 50 and 35, so a ball is normally brought back
      // before it reaches the stands. Each returns to its own starting slot, 2 apart, and leaves
      // at speed 8 in a direction of i radians: ball 0 goes straight along +x.
      if (glm::length(balls[i]->get_linear_velocity()) < 1.0f || std::abs(p.x) > 40.0f || std::abs(p.z) > 30.0f) {
        balls[i]->set_global_position({float(i) * 2.0f - 5.0f, 0.4f, 0});
        balls[i]->set_linear_velocity({std::cos(float(i)) * 8.0f, 0.0f, std::sin(float(i)) * 8.0f});
      }
    }
  }

  // The slide comes first, then the step, then the events that follow from it. The step length
  // must match the one given to the floors.
  void engine_tick() {
    time += 1.0f / 60.0f;
    character->tick(time);
    world().physics_step(1.0 / 60.0);
    world().physics_events(0);
  }

};

btVector3 gravity_of(PhysicsWorld& world) {
  Vector3 g = world.get_gravity();
  return {g.x, g.y, g.z};
}

void BM_PhysicsTickLevelWorld(benchmark::State& state) {
  LevelWorld level;
  for (int i = 0; i < 30; ++i) level.engine_tick();  // the character settles on the pitch
  // The floors' slide queries model a character touching the ground, so a falling one would make
  // the comparison meaningless.
  if (!level.character->is_on_floor()) {
    state.SkipWithError("the character does not stand on the pitch");
    return;
  }
  // Both floors copy the settled state but point at the level's own collision shapes, so `level`
  // must be declared first and destroyed last. Only the second is given the character, and so runs
  // the slide queries.
  bench::PlainBulletWorld plain(level.world().bullet_world(), nullptr, gravity_of(level.world()));
  bench::PlainBulletWorld queried(level.world().bullet_world(), level.character, gravity_of(level.world()));
  bench::time_against_floors(
      state, plain, queried, btScalar(1.0 / 60.0), [&] { level.keep_balls_moving(); }, [&] { level.engine_tick(); },
      [&] {
        // Velocity per second becomes the displacement of one tick, 5 / 60 or about 0.083
        // sideways. It is read before the timed tick, so it is the velocity the previous slide
        // left.
        Vector3 m = level.character->velocity / 60.0f;
        return btVector3(m.x, m.y, m.z);
      });
}
BENCHMARK(BM_PhysicsTickLevelWorld)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
