/*
 * Gives each test a fresh tree with one root node named Scene, and builds objects to put in it. A
 * node gets its shape while still detached, then moves into the tree under the given parent or the
 * scene root; the pointer handed back does not own it. None of these helpers runs a frame, so a
 * test steps the tree itself once everything is placed.
 */
#pragma once
// A headless tree with a real physics world and helpers that place balls, players and volumes.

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
#include "game/ball/ball_controller.h"
#include "tests/support/headless_stepper.h"

namespace qv::test {

class GameplayFixture : public ::testing::Test {
 protected:
  GameplayFixture() {
    auto root = std::make_unique<Node3D>();
    root->set_name("Scene");
    scene = static_cast<Node3D*>(tree().set_current_scene(std::move(root)));
  }

  SceneTree& tree() { return stepper.tree(); }
  void step(int frames = 1) { stepper.step_frames(frames); }

  /// A node of type T at `position` with one collision shape, not yet in the tree.
  template <typename T>
  static std::unique_ptr<T> make(const std::string& name, Vector3 position, std::shared_ptr<Shape3D> shape) {
    auto node = std::make_unique<T>();
    node->set_name(name);
    node->set_position(position);
    // The type of node depends on T, so the call needs the template keyword to parse.
    auto* cs = node->template create_child<CollisionShape3D>("CollisionShape3D");
    cs->set_shape(std::move(shape));
    return node;
  }
  template <typename T>
  T* add(const std::string& name, Vector3 position, std::shared_ptr<Shape3D> shape, Node* parent = nullptr) {
    return static_cast<T*>((parent ? parent : scene)->add_child(make<T>(name, position, std::move(shape))));
  }

  /// A weightless ball on the ball layer, so positions stay where tests put them.
  template <typename T = BallController>
  T* add_ball(const std::string& name, Vector3 position, Node* parent = nullptr) {
    // The ball is configured while detached, so it enters the tree already weightless and on its
    // layer.
    auto ball = make<T>(name, position, std::make_shared<SphereShape3D>(0.33f));
    ball->gravity_scale = 0.0f;
    ball->set_collision_layer(4);
    ball->set_collision_mask(1);
    return static_cast<T*>((parent ? parent : scene)->add_child(std::move(ball)));
  }
  CharacterBody3D* add_player(const std::string& name, Vector3 position, Node* parent = nullptr) {
    auto* p = add<CharacterBody3D>(name, position, std::make_shared<CapsuleShape3D>(), parent);
    p->set_collision_layer(2);
    p->set_collision_mask(1);
    return p;
  }
  template <typename T = Area3D>
  T* add_volume(const std::string& name, Vector3 position, Vector3 size, uint32_t mask = 6, Node* parent = nullptr) {
    // The default mask 6 is 2 | 4, the layer values add_player and add_ball set, so a volume
    // covers both; layer 0 puts the volume itself on none.
    auto* v = add<T>(name, position, std::make_shared<BoxShape3D>(size), parent);
    v->set_collision_layer(0);
    v->set_collision_mask(mask);
    return v;
  }

  HeadlessStepper stepper;
  Node3D* scene = nullptr;
};

}  // namespace qv::test
