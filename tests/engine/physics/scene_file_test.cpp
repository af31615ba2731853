/*
 * Parses a scene with a ground mesh, a ball and a goal area from JSON, instantiates it under the
 * fixture's scene and lets the ball drop into the goal. Settings are first read back from the
 * nodes, then the simulation shows that the shapes, layers and materials work together. The signal
 * log and the resting height are the final evidence.
 */
#include <gtest/gtest.h>

#include "engine/core/scene_file.h"
#include "tests/engine/physics/physics_fixture.h"

namespace qv::test {
namespace {

// The physics nodes as a scene file describes them: settings by name, shapes inline.
TEST_F(PhysicsFixture, SceneFileBuildsAWorkingGoal) {
  nlohmann::json doc = nlohmann::json::parse(R"({
    "root": { "name": "Level", "type": "Node3D", "children": [
      { "name": "Ground", "type": "StaticBody3D", "settings": { "collision_layer": 1, "collision_mask": 6 },
        "children": [ { "name": "CollisionShape3D", "type": "CollisionShape3D", "settings": {
          "shape": { "type": "ConcavePolygonShape3D", "settings": { "backface_collision": true,
            "faces": [[-10, 0, -10], [10, 0, 10], [10, 0, -10], [-10, 0, -10], [-10, 0, 10], [10, 0, 10]] } } } } ] },
      { "name": "Ball", "type": "RigidBody3D", "settings": { "position": [0, 3, 0], "collision_layer": 4,
          "collision_mask": 1, "mass": 0.45, "physics_material": { "type": "PhysicsMaterial",
          "settings": { "bounce": 0.0, "friction": 0.8 } }, "freeze_mode": "KINEMATIC" },
        "children": [ { "name": "CollisionShape3D", "type": "CollisionShape3D", "settings": {
          "shape": { "type": "SphereShape3D", "settings": { "radius": 0.33 } } } } ] },
      { "name": "GoalArea", "type": "Area3D", "settings": { "position": [0, 0.5, 0], "collision_layer": 0,
          "collision_mask": 4, "monitorable": false },
        "children": [ { "name": "CollisionShape3D", "type": "CollisionShape3D", "settings": {
          "shape": { "type": "BoxShape3D", "settings": { "size": [2, 1, 2] } } } } ] }
    ] } })");
  std::string error;
  auto packed = SceneFile::from_json(doc, "physics_scene", nullptr, error);
  // Stops here with the loader's message, since the next line needs a packed scene.
  ASSERT_TRUE(packed) << error;
  Node* level = scene->add_child(packed->instantiate());
  auto* ball = level->get_node_as<RigidBody3D>("Ball");
  auto* goal = level->get_node_as<Area3D>("GoalArea");
  ASSERT_TRUE(ball && goal);
  // The file gives the enum by name. It sets just the mode and does not freeze the body, which
  // must still fall below.
  EXPECT_EQ(ball->get_freeze_mode(), RigidBody3D::FreezeMode::KINEMATIC);
  EXPECT_FALSE(goal->is_monitorable());
  AreaLog log;
  // Connected before the first step, so no entry can go unrecorded.
  log.attach(goal, world());
  step(90);
  // The goal spans heights 0 to 1, and the ball, with no bounce, comes to rest inside it, so there
  // is one entry and no exit. The ground is not reported: it is on layer 1, and the goal's mask is
  // 4.
  EXPECT_EQ(log.events, std::vector<std::string>{"+Ball"});
  EXPECT_NEAR(ball->get_global_position().y, 0.33f, 0.02f);
}

}  // namespace
}  // namespace qv::test
