/*
 * Plays one scripted scene twice and requires both recordings to match, floats bit for bit and
 * trigger events one by one. run_scene builds its own stepper and tree on each call and returns
 * the numbers and events it gathered. Its input depends only on frame counts, so a difference
 * between two runs has to come from the simulation. Anything added to the script must keep to that
 * and use no clock or unseeded random source.
 */
#include <cstring>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "tests/engine/physics/physics_fixture.h"

namespace qv::test {
namespace {

class Runner : public CharacterBody3D {
 protected:
  void _physics_process(double delta) override {
    if (!is_on_floor()) velocity.y -= 9.8f * float(delta);
    // Time comes from the frame counter and not from a clock, so the steering is the same in each
    // run.
    float t = float(get_tree()->get_physics_frames()) * float(delta);
    velocity.x = 3.0f * std::cos(t);
    velocity.z = 3.0f * std::sin(t * 1.3f);
    move_and_slide();
  }
};

struct Recording {
  // Holds twelve floats per body and frame, nine for the basis and three for the origin. Eight
  // bodies over 300 frames make 28800.
  std::vector<float> numbers;
  std::vector<std::string> events;
};

// One scripted scene: a triangle-mesh ramp, balls kicked at set ticks, a walking character, a
// moving platform, a trigger volume; every body's transform is recorded after every frame.
Recording run_scene() {
  HeadlessStepper stepper;
  SceneTree& tree = stepper.tree();
  auto root_owner = std::make_unique<Node3D>();
  Node3D* root = static_cast<Node3D*>(tree.set_current_scene(std::move(root_owner)));
  auto add = [root](std::unique_ptr<CollisionObject3D> body, Vector3 at, std::shared_ptr<Shape3D> shape) {
    // Position and shape are set before the body joins the tree, so it enters complete. The root
    // then owns it, and the returned pointer is only borrowed.
    body->set_position(at);
    body->create_child<CollisionShape3D>("CollisionShape3D")->set_shape(std::move(shape));
    return static_cast<CollisionObject3D*>(root->add_child(std::move(body)));
  };
  add(std::make_unique<StaticBody3D>(), {0, -0.5f, 0}, std::make_shared<BoxShape3D>(Vector3(40, 1, 40)));
  auto ramp = std::make_shared<ConcavePolygonShape3D>();
  // Each three points form a triangle. The two share the diagonal from (4, 0, -3) to (8, 2, 3) and
  // make one slope that climbs 2 over a run of 4.
  ramp->set_faces({{4, 0, -3}, {8, 2, 3}, {8, 2, -3}, {4, 0, -3}, {4, 0, 3}, {8, 2, 3}});
  add(std::make_unique<StaticBody3D>(), {0, 0.01f, 0}, ramp);
  std::vector<RigidBody3D*> balls;
  for (int i = 0; i < 6; ++i) {
    // The balls start in a rising diagonal: the first at x = -2.5, y = 0.5, the last at x = 2.5, y
    // = 4.
    auto* b = static_cast<RigidBody3D*>(add(std::make_unique<RigidBody3D>(), {float(i) - 2.5f, 0.5f + 0.7f * float(i), 1.0f},
                                           std::make_shared<SphereShape3D>(0.33f)));
    b->mass = 0.45f;
    b->bounce = 0.4f;
    balls.push_back(b);
  }
  // Stays frozen until frame 60, so that the recording also covers a body released in the middle
  // of a run.
  balls[5]->set_freeze_enabled(true);
  auto* runner = add(std::make_unique<Runner>(), {-4, 0.05f, -4}, std::make_shared<CapsuleShape3D>(0.4f, 1.8f));
  auto* platform = static_cast<AnimatableBody3D*>(
      add(std::make_unique<AnimatableBody3D>(), {0, 0.2f, -3}, std::make_shared<BoxShape3D>(Vector3(2, 0.4f, 2))));
  auto* area = static_cast<Area3D*>(add(std::make_unique<Area3D>(), {6, 1, 0}, std::make_shared<BoxShape3D>(Vector3(2, 2, 6))));
  Recording rec;
  area->body_entered.connect(nullptr, [&rec, &tree](Node*) { rec.events.push_back(fmt::format("+{}", tree.get_physics_frames())); });
  area->body_exited.connect(nullptr, [&rec, &tree](Node*) { rec.events.push_back(fmt::format("-{}", tree.get_physics_frames())); });

  std::vector<CollisionObject3D*> all(balls.begin(), balls.end());
  all.push_back(runner);
  all.push_back(platform);
  for (int frame = 0; frame < 300; ++frame) {
    // Kicks are given before the step of their frame, so they already count in the transforms
    // recorded for it.
    if (frame == 20) balls[0]->apply_impulse({4, 0.5f, -0.3f}, {0, 0.1f, 0.2f});
    if (frame == 40) balls[1]->apply_central_impulse({3, 1, 0});
    if (frame == 60) balls[5]->set_freeze_enabled(false);
    if (frame == 90) balls[2]->apply_impulse({5, 2, 1}, {-0.2f, 0, 0});
    // The position is a function of the frame number, swinging between -3 and 3 on x, so no
    // rounding error adds up in the script itself.
    platform->set_position({std::sin(float(frame) * 0.05f) * 3.0f, 0.2f, -3});
    stepper.step_frames(1);
    for (CollisionObject3D* o : all) {
      Transform3D t = o->get_global_transform();
      // Reads the basis as nine floats in a row. This depends on its rows lying next to each other
      // in memory without padding.
      const float* f = &t.basis[0][0];
      rec.numbers.insert(rec.numbers.end(), f, f + 9);
      rec.numbers.insert(rec.numbers.end(), {t.origin.x, t.origin.y, t.origin.z});
    }
  }
  return rec;
}

TEST(PhysicsDeterminism, SameScriptGivesBitIdenticalTransforms) {
  Recording first = run_scene();
  Recording second = run_scene();
  // Must come before the memcmp, which takes its length from the first recording and would read
  // past the end of a shorter second one.
  ASSERT_EQ(first.numbers.size(), second.numbers.size());
  // Compares bits and not values, so there is no tolerance, and even 0.0 against -0.0 counts as a
  // difference.
  EXPECT_EQ(std::memcmp(first.numbers.data(), second.numbers.data(), first.numbers.size() * sizeof(float)), 0);
  EXPECT_EQ(first.events, second.events);
  // Two empty lists would also be equal, so the comparison above means something only if events
  // took place.
  EXPECT_FALSE(first.events.empty()) << "the scene is meant to reach the trigger volume";
}

}  // namespace
}  // namespace qv::test
