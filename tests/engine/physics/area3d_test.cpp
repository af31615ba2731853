#include <gtest/gtest.h>

#include "tests/engine/physics/physics_fixture.h"

namespace qv::test {
namespace {

class AreaTest : public PhysicsFixture {};

// A volume sees every kind of body standing in it, moving or not.
class AreaBodyKindTest : public PhysicsFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(AreaBodyKindTest, DetectsBodyOfEveryKind) {
  std::string kind = GetParam();
  Area3D* area = add_box_area("Zone", {0, 1, 0}, {2, 2, 2});
  AreaLog log;
  log.attach(area, world());
  auto sphere = std::make_shared<SphereShape3D>(0.3f);
  Node* body = nullptr;
  if (kind == "static") body = add<StaticBody3D>("Body", {0, 1, 0}, sphere);
  if (kind == "animatable") body = add<AnimatableBody3D>("Body", {0, 1, 0}, sphere);
  if (kind == "character") body = add<CharacterBody3D>("Body", {0, 1, 0}, sphere);
  if (kind == "frozen_static" || kind == "frozen_kinematic") {
    auto* r = add_ball("Body", {0, 1, 0}, 0.3f);
    r->set_freeze_mode(kind == "frozen_static" ? RigidBody3D::FreezeMode::STATIC : RigidBody3D::FreezeMode::KINEMATIC);
    r->set_freeze_enabled(true);
    body = r;
  }
  if (kind == "sleeping") {
    auto* r = add_ball("Body", {0, 1, 0}, 0.3f);
    r->set_sleeping(true);
    body = r;
  }
  step();
  EXPECT_EQ(log.events, std::vector<std::string>{"+Body"}) << kind;
  EXPECT_TRUE(area->overlaps_body(body)) << kind;
  step(5);
  EXPECT_EQ(log.events.size(), 1u) << kind << ": a body resting inside is reported once";
}

INSTANTIATE_TEST_SUITE_P(Kinds, AreaBodyKindTest,
                         ::testing::Values("static", "animatable", "character", "frozen_static", "frozen_kinematic",
                                           "sleeping"));

TEST_F(AreaTest, MaskDecidesWhatTheVolumeSees) {
  Area3D* area = add_box_area("Zone", {0, 0, 0}, {4, 4, 4});
  area->set_collision_layer(0);
  area->set_collision_mask(4);
  auto* player = add<StaticBody3D>("Player", {0, 0, 0}, std::make_shared<SphereShape3D>(0.3f));
  player->set_collision_layer(2);
  player->set_collision_mask(4);  // the body's own mask does not matter to the volume
  auto* ball = add<StaticBody3D>("Ball", {1, 0, 0}, std::make_shared<SphereShape3D>(0.3f));
  ball->set_collision_layer(4);
  step();
  EXPECT_EQ(area->get_overlapping_bodies(), std::vector<Node*>{ball});

  // Changed at run time: the next step follows.
  area->set_collision_mask(2);
  AreaLog log;
  log.attach(area, world());
  step();
  EXPECT_EQ(log.events, (std::vector<std::string>{"-Ball", "+Player"}));
  EXPECT_EQ(area->get_overlapping_bodies(), std::vector<Node*>{player});
}

TEST_F(AreaTest, OverlapOrderIsEntryOrderAndAgreesWithEvents) {
  Area3D* area = add_box_area("Zone", {0, 0, 0}, {2, 2, 2});
  auto box = std::make_shared<BoxShape3D>(Vector3(0.2f));
  auto* c = add<StaticBody3D>("C", {5, 0, 0}, box);
  auto* a = add<StaticBody3D>("A", {5, 0, 1}, box);
  auto* b = add<StaticBody3D>("B", {5, 0, 2}, box);
  std::vector<std::vector<Node*>> seen_at_event;
  area->body_entered.connect(nullptr, [&](Node*) { seen_at_event.push_back(area->get_overlapping_bodies()); });
  step();
  // b and a enter in the same step: instance id order; c later: appended.
  b->set_position({0, 0, 0.5f});
  a->set_position({0, 0, -0.5f});
  step();
  c->set_position({0.5f, 0, 0});
  step();
  std::vector<Node*> expected_first = a->get_instance_id() < b->get_instance_id() ? std::vector<Node*>{a, b}
                                                                                   : std::vector<Node*>{b, a};
  expected_first.push_back(c);
  EXPECT_EQ(area->get_overlapping_bodies(), expected_first);
  ASSERT_EQ(seen_at_event.size(), 3u);
  // Each entry is in the list by the time its event is delivered, and no later one is.
  EXPECT_EQ(seen_at_event[0], std::vector<Node*>(expected_first.begin(), expected_first.begin() + 1));
  EXPECT_EQ(seen_at_event[1], std::vector<Node*>(expected_first.begin(), expected_first.begin() + 2));
  EXPECT_EQ(seen_at_event[2], expected_first);

  a->set_position({5, 0, 0});
  step();
  expected_first.erase(std::find(expected_first.begin(), expected_first.end(), a));
  EXPECT_EQ(area->get_overlapping_bodies(), expected_first);
}

TEST_F(AreaTest, StampIsThePhysicsFrameOfTheStep) {
  Area3D* area = add_box_area("Zone", {0, 0, 0}, {2, 2, 2});
  auto* body = add<AnimatableBody3D>("Mover", {5, 0, 0}, std::make_shared<SphereShape3D>(0.2f));
  AreaLog log;
  log.attach(area, world());
  step(3);
  body->set_position({0, 0, 0});
  step();
  int64_t entered_frame = tree().get_physics_frames();
  body->set_position({5, 0, 0});
  step(2);
  ASSERT_EQ(log.events, (std::vector<std::string>{"+Mover", "-Mover"}));
  EXPECT_EQ(log.frames[0], entered_frame);
  EXPECT_EQ(log.frames[1], entered_frame + 1);
  EXPECT_EQ(area->get_last_event_physics_frame(), entered_frame + 1);
}

TEST_F(AreaTest, SwitchingMonitoringOffReportsExitsAndOnReportsEntriesNextStep) {
  Area3D* area = add_box_area("Zone", {0, 0, 0}, {2, 2, 2});
  auto* ball = add<StaticBody3D>("Ball", {0, 0, 0}, std::make_shared<SphereShape3D>(0.3f));
  AreaLog log;
  log.attach(area, world());
  step();
  ASSERT_EQ(log.events, std::vector<std::string>{"+Ball"});

  area->set_monitoring(false);
  EXPECT_EQ(log.events, (std::vector<std::string>{"+Ball", "-Ball"})) << "exits are reported at the switch";
  EXPECT_FALSE(area->has_overlapping_bodies());
  step(2);
  EXPECT_EQ(log.events.size(), 2u);

  area->set_monitoring(true);
  // Filled at once: a re-arm right after the switch sees the body inside.
  EXPECT_TRUE(area->overlaps_body(ball));
  EXPECT_EQ(log.events.size(), 2u);
  step();
  EXPECT_EQ(log.events, (std::vector<std::string>{"+Ball", "-Ball", "+Ball"}));
  EXPECT_EQ(log.frames.back(), tree().get_physics_frames());
  step(3);
  EXPECT_EQ(log.events.size(), 3u);
}

TEST_F(AreaTest, MonitoringSwitchInsideAStepWaitsUntilAfterIt) {
  Area3D* area = add_box_area("Zone", {0, 0, 0}, {2, 2, 2});
  add<StaticBody3D>("Ball", {0, 0, 0}, std::make_shared<SphereShape3D>(0.3f));
  Area3D* other = add_box_area("Other", {0, 0, 0}, {2, 2, 2});
  bool monitoring_during_event = true;
  bool exit_during_step = false;
  // A listener switches the other volume off while the step's events are delivered.
  area->body_entered.connect(nullptr, [&](Node*) {
    other->set_monitoring(false);
    monitoring_during_event = other->is_monitoring();
  });
  other->body_exited.connect(nullptr, [&](Node*) { exit_during_step = tree().is_in_physics_frame(); });
  step();
  EXPECT_TRUE(monitoring_during_event);
  EXPECT_FALSE(other->is_monitoring());
  EXPECT_FALSE(exit_during_step);
  EXPECT_FALSE(other->has_overlapping_bodies());
}

TEST_F(AreaTest, DisabledShapeSeesNothingAndDisablingInsideAStepIsDeferred) {
  Area3D* area = add_box_area("Zone", {0, 0, 0}, {2, 2, 2});
  auto* cs = static_cast<CollisionShape3D*>(area->get_child(0));
  add<StaticBody3D>("Ball", {0, 0, 0}, std::make_shared<SphereShape3D>(0.3f));
  AreaLog log;
  log.attach(area, world());
  bool disabled_in_handler = false;
  area->body_entered.connect(nullptr, [&](Node*) {
    cs->set_disabled(true);
    disabled_in_handler = cs->is_disabled();
  });
  step();
  EXPECT_FALSE(disabled_in_handler);
  EXPECT_TRUE(cs->is_disabled());
  step();
  EXPECT_EQ(log.events, (std::vector<std::string>{"+Ball", "-Ball"}));
}

TEST_F(AreaTest, BodyLeavingTheTreeIsDroppedAtOnceAndReportedNextStepIfAlive) {
  Area3D* area = add_box_area("Zone", {0, 0, 0}, {2, 2, 2});
  auto* freed = add<StaticBody3D>("Freed", {0, 0, 0}, std::make_shared<SphereShape3D>(0.3f));
  auto* moved = add<StaticBody3D>("Moved", {0, 0, 0}, std::make_shared<SphereShape3D>(0.3f));
  AreaLog log;
  log.attach(area, world());
  step();
  ASSERT_EQ(log.events.size(), 2u);
  freed->free();
  std::unique_ptr<Node> kept = scene->remove_child(moved);
  EXPECT_FALSE(area->has_overlapping_bodies());
  EXPECT_EQ(log.events.size(), 2u) << "no handler runs while the tree changes";
  step();
  EXPECT_EQ(log.events.back(), "-Moved");
  EXPECT_EQ(log.events.size(), 3u) << "a freed body is not reported";
  EXPECT_EQ(log.frames.back(), tree().get_physics_frames());
}

TEST_F(AreaTest, EveryShapeBelowTheVolumeCounts) {
  auto* area = scene->create_child<Area3D>("Zone");
  area->create_child<CollisionShape3D>("Left")->set_shape(std::make_shared<BoxShape3D>(Vector3(1)));
  auto* holder = area->create_child<Node3D>("Holder");
  holder->set_position({4, 0, 0});
  holder->create_child<CollisionShape3D>("Right")->set_shape(std::make_shared<SphereShape3D>(0.5f));
  auto* left = add<StaticBody3D>("A", {0, 0, 0}, std::make_shared<SphereShape3D>(0.2f));
  auto* right = add<StaticBody3D>("B", {4, 0, 0}, std::make_shared<SphereShape3D>(0.2f));
  add<StaticBody3D>("Between", {2, 0, 0}, std::make_shared<SphereShape3D>(0.2f));
  step();
  EXPECT_EQ(area->get_overlapping_bodies(), (std::vector<Node*>{left, right}));
  holder->set_position({8, 0, 0});  // a shape moved relative to its volume
  step();
  EXPECT_EQ(area->get_overlapping_bodies(), std::vector<Node*>{left});
}

TEST_F(AreaTest, MovingVolumeFollowsItsParentBody) {
  auto* carrier = add<AnimatableBody3D>("Carrier", {0, 0, 0}, std::make_shared<BoxShape3D>(Vector3(0.2f)));
  carrier->set_collision_layer(0);
  auto* area = add_box_area("Toe", {0, 0, 0}, {1, 1, 1}, carrier);
  auto* ball = add<StaticBody3D>("Ball", {5, 0, 0}, std::make_shared<SphereShape3D>(0.3f));
  step();
  EXPECT_FALSE(area->has_overlapping_bodies());
  carrier->set_position({5, 0, 0});
  step();
  EXPECT_EQ(area->get_overlapping_bodies(), std::vector<Node*>{ball});
}

TEST_F(AreaTest, SeesMonitorableVolumes) {
  Area3D* area = add_box_area("Zone", {0, 0, 0}, {2, 2, 2});
  Area3D* hidden = add_box_area("Hidden", {0, 0, 0}, {1, 1, 1});
  hidden->set_monitorable(false);
  Area3D* shown = add_box_area("Shown", {0.5f, 0, 0}, {1, 1, 1});
  std::vector<Area3D*> entered;
  area->area_entered.connect(nullptr, [&](Area3D* a) { entered.push_back(a); });
  step();
  EXPECT_EQ(entered, std::vector<Area3D*>{shown});
  EXPECT_TRUE(area->overlaps_area(shown));
  EXPECT_FALSE(area->has_overlapping_bodies());
}

}  // namespace
}  // namespace qv::test
