/*
 * Sets up a scene tree that tests advance by hand and fills it with bodies and areas. The
 * constructor installs a root node, and the helpers hang nodes with a collision shape under it or
 * under a given parent. A test then steps frames or queries the world, while a log connected to an
 * area's signals pairs each enter or exit with a frame stamp.
 */
#pragma once
// A headless tree with a physics world and helpers to place bodies and volumes in a few lines.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/node3d.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/area3d.h"
#include "engine/physics/character_body3d.h"
#include "engine/physics/collision_shape3d.h"
#include "engine/physics/physics_body3d.h"
#include "engine/physics/physics_world.h"
#include "tests/support/headless_stepper.h"

namespace qv::test {

class PhysicsFixture : public ::testing::Test {
 protected:
  PhysicsFixture() {
    auto root = std::make_unique<Node3D>();
    root->set_name("Scene");
    scene = static_cast<Node3D*>(tree().set_current_scene(std::move(root)));
  }

  SceneTree& tree() { return stepper.tree(); }
  PhysicsWorld& world() { return tree().extension<PhysicsWorld>(); }
  void step(int frames = 1) { stepper.step_frames(frames); }

  template <typename T>
  T* add(const std::string& name, Vector3 position, std::shared_ptr<Shape3D> shape, Node* parent = nullptr) {
    // The shape is attached before the node joins the tree, so the body enters complete. The
    // parent takes ownership, and the caller gets a plain pointer.
    auto node = std::make_unique<T>();
    node->set_name(name);
    node->set_position(position);
    auto* cs = node->template create_child<CollisionShape3D>("CollisionShape3D");
    cs->set_shape(std::move(shape));
    return static_cast<T*>((parent ? parent : scene)->add_child(std::move(node)));
  }

  StaticBody3D* add_floor(float top = 0.0f) {
    // The box is 1 thick and centred half of that below top: top 0 gives a centre at -0.5 and an
    // upper face at 0.
    return add<StaticBody3D>("Floor", {0, top - 0.5f, 0}, std::make_shared<BoxShape3D>(Vector3(40, 1, 40)));
  }
  RigidBody3D* add_ball(const std::string& name, Vector3 position, float radius = 0.33f) {
    return add<RigidBody3D>(name, position, std::make_shared<SphereShape3D>(radius));
  }
  Area3D* add_box_area(const std::string& name, Vector3 position, Vector3 size, Node* parent = nullptr) {
    return add<Area3D>(name, position, std::make_shared<BoxShape3D>(size), parent);
  }

  HeadlessStepper stepper;
  Node3D* scene = nullptr;
};

/// Records a volume's events with the stamp the world gives them.
struct AreaLog {
  std::vector<std::string> events;
  std::vector<int64_t> frames;

  // The handlers keep the addresses of this log and the world, so neither may move or die while
  // the area can emit. Equal indices in events and frames describe the same signal.
  void attach(Area3D* area, PhysicsWorld& world) {
    area->body_entered.connect(nullptr, [this, &world](Node* n) {
      events.push_back("+" + n->get_name());
      frames.push_back(world.current_event_frame());
    });
    area->body_exited.connect(nullptr, [this, &world](Node* n) {
      events.push_back("-" + n->get_name());
      frames.push_back(world.current_event_frame());
    });
  }
};

}  // namespace qv::test
