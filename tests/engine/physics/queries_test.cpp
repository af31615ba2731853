/*
 * Checks rays, shape overlaps and shape casts against bodies placed by the fixture. Most of these
 * tests query right after adding or moving nodes, with no step between, so a query must see the
 * tree's current state by itself. Filters narrow what is found by layer mask, by exclusion and by
 * whether areas count.
 */
#include <gtest/gtest.h>

#include "tests/engine/physics/physics_fixture.h"

namespace qv::test {
namespace {

class QueryTest : public PhysicsFixture {};

TEST_F(QueryTest, RayFindsTheNearestBodyByMaskAndExclusion) {
  StaticBody3D* floor = add_floor();
  auto* crate = add<StaticBody3D>("Crate", {0, 1, 0}, std::make_shared<BoxShape3D>(Vector3(1, 1, 1)));
  crate->set_collision_layer(2);
  Area3D* zone = add_box_area("Zone", {0, 3, 0}, {1, 1, 1});

  // The ray goes down through the zone (2.5 to 3.5), the crate (0.5 to 1.5) and the floor at 0.
  // Areas are left out by default, so the crate's top at 1.5 is the first hit.
  RayResult hit = world().intersect_ray({0, 5, 0}, {0, -5, 0});
  EXPECT_EQ(hit.collider, crate);
  EXPECT_NEAR(hit.position.y, 1.5f, 1e-3f);
  EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);

  QueryFilter only_world;
  // The crate sits on layer value 2, and 2 & 1 is 0, so the ray passes it and reaches the floor.
  only_world.collision_mask = 1;
  EXPECT_EQ(world().intersect_ray({0, 5, 0}, {0, -5, 0}, only_world).collider, floor);

  QueryFilter skip_crate;
  skip_crate.exclude = {crate};
  hit = world().intersect_ray({0, 5, 0}, {0, -5, 0}, skip_crate);
  EXPECT_EQ(hit.collider, floor);
  EXPECT_NEAR(hit.position.y, 0.0f, 1e-3f);

  QueryFilter with_areas;
  with_areas.collide_with_areas = true;
  EXPECT_EQ(world().intersect_ray({0, 5, 0}, {0, -5, 0}, with_areas).collider, zone);
  // The floor ends at z = 20, so a ray at z = 50 meets nothing and the result converts to false.
  EXPECT_FALSE(world().intersect_ray({5, 5, 50}, {5, -5, 50}));
}

TEST_F(QueryTest, RaySeesATeleportAtOnce) {
  auto* crate = add<StaticBody3D>("Crate", {0, 0, 0}, std::make_shared<BoxShape3D>(Vector3(1, 1, 1)));
  step();
  crate->set_global_position({10, 0, 0});
  EXPECT_FALSE(world().intersect_ray({0, 5, 0}, {0, -5, 0}));
  EXPECT_EQ(world().intersect_ray({10, 5, 0}, {10, -5, 0}).collider, crate);
}

TEST_F(QueryTest, ShapeOverlapListsObjectsInIdOrder) {
  add_floor();
  auto* a = add_ball("A", {0, 2, 0});
  auto* b = add_ball("B", {0.5f, 2, 0});
  add_ball("Far", {9, 2, 0});
  SphereShape3D probe(1.0f);
  QueryFilter bodies_only;
  bodies_only.exclude = {};
  // The probe's centre is 0.2 from A and 0.3 from B, well within reach, but 8.8 from Far. Its
  // lowest point is at y = 1, so the floor stays out too.
  std::vector<Node*> found = world().intersect_shape(probe, Transform3D(Vector3(0.2f, 2, 0)), bodies_only);
  EXPECT_EQ(found, (std::vector<Node*>{a, b}));
  // The last argument caps the number of results: two bodies overlap, one is returned.
  EXPECT_EQ(world().intersect_shape(probe, Transform3D(Vector3(0.2f, 2, 0)), bodies_only, 1).size(), 1u);
}

TEST_F(QueryTest, ShapeCastStopsAtTheFirstObstacle) {
  StaticBody3D* floor = add_floor();
  SphereShape3D ball(0.5f);
  ShapeCastResult r = world().cast_motion(ball, Transform3D(Vector3(0, 5, 0)), {0, -10, 0});
  EXPECT_EQ(r.collider, floor);
  // The ball's centre travels from 5 to 0.5 before its surface meets the floor, which is 4.5 of
  // the 10 units asked for, or 0.45.
  EXPECT_NEAR(r.safe_fraction, 0.45f, 0.01f);
  ShapeCastResult free_path = world().cast_motion(ball, Transform3D(Vector3(0, 5, 0)), {0, 2, 0});
  EXPECT_EQ(free_path.collider, nullptr);
  EXPECT_EQ(free_path.safe_fraction, 1.0f);
}

}  // namespace
}  // namespace qv::test
