/*
 * Tests collision shapes on their own and on bodies: refusal of unusable sizes, triangle meshes as
 * floors, reuse of built Bullet shapes, the point-in-shape function and setup by class and
 * property name. Simulation cases go through the fixture and check results by rays, overlaps or a
 * ball's resting height. The last two tests need no scene tree and call the shape and registry
 * functions directly.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "tests/engine/physics/physics_fixture.h"

namespace qv::test {
namespace {

class ShapeTest : public PhysicsFixture {};

// One row of the refusal table. make builds the shape when the case runs rather than at static
// initialisation, and fragment is a part of the message that the error must contain.
struct BadShapeCase {
  const char* label;
  std::function<std::shared_ptr<Shape3D>()> make;
  const char* fragment;
};

// Three different points on one line: a whole triangle by count, but with no area.
std::vector<Vector3> flat_triangle() { return {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}; }

const BadShapeCase kBadShapes[] = {
    {"flat box", [] { return std::make_shared<BoxShape3D>(Vector3(1, 0, 1)); }, "BoxShape3D size must be positive"},
    {"negative box", [] { return std::make_shared<BoxShape3D>(Vector3(-1, 1, 1)); }, "BoxShape3D size"},
    {"zero sphere", [] { return std::make_shared<SphereShape3D>(0.0f); }, "SphereShape3D radius must be positive"},
    {"capsule", [] { return std::make_shared<CapsuleShape3D>(0.5f, -1.0f); }, "CapsuleShape3D radius and height"},
    {"cylinder", [] { return std::make_shared<CylinderShape3D>(0.0f, 1.0f); }, "CylinderShape3D radius and height"},
    {"two points",
     [] {
       auto s = std::make_shared<ConcavePolygonShape3D>();
       s->set_faces({{0, 0, 0}, {1, 0, 0}});
       return s;
     },
     "whole triangles"},
    {"degenerate",
     [] {
       auto s = std::make_shared<ConcavePolygonShape3D>();
       s->set_faces(flat_triangle());
       return s;
     },
     "no triangle with an area"},
};

TEST_F(ShapeTest, UnusableShapesAreRefusedWithOneErrorAndStayInert) {
  for (const BadShapeCase& c : kBadShapes) {
    // Opened before the shape is made, so an error logged while making it or adding it is caught
    // as well.
    LogCapture capture;
    auto* body = add<StaticBody3D>(std::string("Bad"), {0, 0, 0}, c.make());
    // The area encloses the origin, so a body of any working shape placed there would be found.
    Area3D* area = add_box_area("Zone", {0, 0, 0}, {4, 4, 4});
    step(2);
    // Two steps have run and still there is one error, so the refusal must not be logged again on
    // each tick. The assertion is hard because the next lines read the first entry.
    ASSERT_EQ(capture.errors().size(), 1u) << c.label;
    EXPECT_NE(capture.errors()[0].find(c.fragment), std::string::npos) << capture.errors()[0];
    EXPECT_NE(capture.errors()[0].find("/root/Scene/Bad"), std::string::npos) << capture.errors()[0];
    EXPECT_FALSE(area->has_overlapping_bodies()) << c.label << ": the refused shape takes no part";
    EXPECT_FALSE(world().intersect_ray({0, 5, 0}, {0, -5, 0}, {}).collider == body) << c.label;
    // Both nodes go before the next case, so a single body named Bad is in the scene at a time and
    // the path in the message stays the same.
    body->free();
    area->free();
  }
}

TEST_F(ShapeTest, FixingARefusedShapeBringsTheBodyIn) {
  auto box = std::make_shared<BoxShape3D>(Vector3(0, 1, 1));
  LogCapture capture;
  auto* body = add<StaticBody3D>("Wall", {0, 0, 0}, box);
  step();
  EXPECT_EQ(capture.errors().size(), 1u);
  // The body holds the same shape object, so changing its size must reach the body. The ray
  // follows with no step between, so the body has to be in the world by the time of the query.
  box->set_size({1, 1, 1});
  EXPECT_EQ(world().intersect_ray({0, 5, 0}, {0, -5, 0}).collider, body);
}

TEST_F(ShapeTest, TriangleMeshFloorHoldsABall) {
  auto mesh = std::make_shared<ConcavePolygonShape3D>();
  mesh->backface_collision = true;
  mesh->set_faces({{-10, 0, -10}, {10, 0, 10}, {10, 0, -10}, {-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}});
  add<StaticBody3D>("Ground", {0, 0, 0}, mesh);
  RigidBody3D* ball = add_ball("Ball", {0, 2, 0});
  step(120);
  EXPECT_NEAR(ball->get_global_position().y, 0.33f, 0.02f);
}

TEST_F(ShapeTest, BallRollsAcrossTriangleEdgesWithoutHopping) {
  auto mesh = std::make_shared<ConcavePolygonShape3D>();
  std::vector<Vector3> faces;
  for (int i = -20; i < 20; ++i)
    for (int j = -4; j < 4; ++j) {
      // Each 1 by 1 cell is split along the diagonal from a to c. The order a, c, b and a, d, c
      // gives both triangles a normal pointing up.
      Vector3 a(float(i), 0, float(j)), b(float(i + 1), 0, float(j)), c(float(i + 1), 0, float(j + 1)), d(float(i), 0, float(j + 1));
      faces.insert(faces.end(), {a, c, b, a, d, c});
    }
  mesh->set_faces(faces);
  add<StaticBody3D>("Ground", {0, 0, 0}, mesh);
  // At z = 0.3 the path crosses a cell border at each whole x and a diagonal 0.3 further on, so
  // the ball meets two inner edges per unit travelled.
  RigidBody3D* ball = add_ball("Ball", {-15, 0.33f, 0.3f});
  step(30);
  ball->set_linear_velocity({8, 0, 0});
  // Rolling without slipping needs a spin of speed / radius, 8 / 0.33 or about 24 rad/s, negative
  // about z for motion along +x. Without it friction would brake the ball at the start.
  ball->set_angular_velocity({0, 0, -8.0f / 0.33f});  // rolling
  float highest = 0.0f;
  for (int i = 0; i < 120; ++i) {
    step();
    highest = std::max(highest, ball->get_global_position().y);
  }
  // Two seconds at 8 would cover 16 units from -15. Passing -3 asks for 12 of them, so rolling
  // losses are allowed but catching on edges is not.
  EXPECT_GT(ball->get_global_position().x, -3.0f) << "rolls as far as on a flat box floor";
  // The resting height is 0.33, which leaves 0.015 for solver noise.
  EXPECT_LT(highest, 0.345f) << "no hops at triangle edges";
}

// A flat square at y = 0 centred on the origin, with sides of 2 * half, made of two triangles.
std::shared_ptr<ConcavePolygonShape3D> square_mesh(float half) {
  auto mesh = std::make_shared<ConcavePolygonShape3D>();
  mesh->set_faces({{-half, 0, -half}, {half, 0, half}, {half, 0, -half}, {-half, 0, -half}, {-half, 0, half}, {half, 0, half}});
  return mesh;
}

TEST_F(ShapeTest, MeshShapeIsBuiltAgainOnlyWhenInUseOrChanged) {
  auto mesh = square_mesh(1.0f);
  std::string error;
  std::weak_ptr<btCollisionShape> last;
  {
    BulletShape a = mesh->build_bullet_shape(error);
    BulletShape b = mesh->build_bullet_shape(error);
    EXPECT_NE(a.shape, b.shape) << "users scale their shape in place: never one for two";
    // Held weakly, so the test does not count as a user of the shape once a and b are gone.
    last = b.shape;
  }
  std::shared_ptr<btCollisionShape> again = mesh->build_bullet_shape(error).shape;
  // The block above has released both users, so the mesh itself must have kept the last shape
  // alive.
  ASSERT_FALSE(last.expired());
  EXPECT_EQ(again, last.lock()) << "the next user, once the others are gone, gets the last one built";
  again.reset();
  std::shared_ptr<btCollisionShape> kept = last.lock();
  mesh->set_faces(square_mesh(2.0f)->get_faces());
  EXPECT_NE(mesh->build_bullet_shape(error).shape, kept) << "changed faces build anew";
}

TEST_F(ShapeTest, BodiesSharingAMeshCollideAtTheirOwnScale) {
  auto mesh = square_mesh(1.0f);
  auto ray_down_hits = [&](float x) { return world().intersect_ray({x, 5, 0}, {x, -5, 0}).collider != nullptr; };
  // The mesh is the same object for each body; only the node's scale differs.
  auto add_square = [&](const char* name, float x, float scale) {
    auto* body = add<StaticBody3D>(name, {x, 0, 0}, mesh);
    body->set_scale({scale, 1, scale});
    return body;
  };
  auto* big = add_square("Big", 5, 3);
  auto* small = add_square("Small", -5, 1);
  step();
  // Half size 1 at scale 3 around x = 5 covers 2 to 8, so 7 is inside.
  EXPECT_TRUE(ray_down_hits(7.0f)) << "inside the scaled square";
  // The small square covers -6 to -4. If it took on the other body's scale it would reach -2, and
  // the ray at -3 would hit.
  EXPECT_FALSE(ray_down_hits(-3.0f)) << "outside the unscaled one";
  big->free();
  small->free();
  step();
  // A scaled body, then a retry without the scale, on the shape it left.
  auto* scaled = add_square("Scaled", 5, 3);
  step();
  EXPECT_TRUE(ray_down_hits(7.0f));
  scaled->free();
  step();
  add_square("Retry", 5, 1);
  step();
  // Unscaled, the square at 5 covers 4 to 6. A leftover scale of 3 would stretch it to 8 and catch
  // the ray at 7, while the hit at 5.5 shows that the body is really there.
  EXPECT_FALSE(ray_down_hits(7.0f)) << "the reused shape keeps no earlier scale";
  EXPECT_TRUE(ray_down_hits(5.5f));
}

// The shared point-in-shape test, in the shape's own coordinates, limits included.
struct PointCase {
  const char* label;
  std::shared_ptr<Shape3D> shape;
  Vector3 point;
  float margin;
  bool inside;
};

TEST(PointInShape, Table) {
  auto box = std::make_shared<BoxShape3D>(Vector3(2, 1, 4));
  auto sphere = std::make_shared<SphereShape3D>(1.0f);
  // The height includes both caps, so with radius 0.5 and height 1 no straight part remains and
  // the capsule is a sphere. The tall one has a straight part from -1 to 1 and ends at 1.5.
  auto capsule = std::make_shared<CapsuleShape3D>(0.5f, 1.0f);
  auto tall = std::make_shared<CapsuleShape3D>(0.5f, 3.0f);
  auto cylinder = std::make_shared<CylinderShape3D>(1.0f, 1.0f);
  const PointCase cases[] = {
      {"box centre", box, {0, 0, 0}, 0.0f, true},
      {"box face", box, {1, 0, 0}, 0.0f, true},
      {"box face grown", box, {1.65f, 0.5f, 2.0f}, 0.65f, true},
      {"box outside", box, {1.66f, 0, 0}, 0.65f, false},
      {"sphere surface grown", sphere, {0, 0, 1.5f}, 0.5f, true},
      {"sphere outside", sphere, {0, 1.01f, 0}, 0.0f, false},
      {"capsule as sphere", capsule, {0, 1.15f, 0}, 0.65f, true},
      {"capsule as sphere sideways", capsule, {1.15f, 0, 0}, 0.65f, true},
      {"capsule beyond", capsule, {0.82f, 0.82f, 0}, 0.65f, false},
      {"tall capsule cap", tall, {0, 1.5f, 0}, 0.0f, true},
      {"tall capsule side", tall, {0.5f, 0.9f, 0}, 0.0f, true},
      {"tall capsule past cap", tall, {0, 1.6f, 0}, 0.0f, false},
      {"other shapes contain nothing", cylinder, {0, 0, 0}, 1.0f, false},
  };
  // The margin grows the shape: the box reaches 1 + 0.65 = 1.65 along x, so 1.65 is in and 1.66 is
  // out. For the short capsule the limit is 0.5 + 0.65 = 1.15, and the point (0.82, 0.82) lies
  // about 1.16 away.
  for (const PointCase& c : cases) EXPECT_EQ(point_in_shape(*c.shape, c.point, c.margin), c.inside) << c.label;
}

TEST(ShapeSettings, SceneFilesSetShapesAndBodiesByName) {
  // Created by class name, as a scene file would do it, and owned by the test because it never
  // joins a tree.
  std::unique_ptr<Object> area(ClassRegistry::instantiate("Area3D"));
  ASSERT_TRUE(area);
  EXPECT_TRUE(area->set("collision_layer", Variant(int64_t(0))));
  EXPECT_TRUE(area->set("collision_mask", Variant(int64_t(4))));
  EXPECT_TRUE(area->set("monitoring", Variant(false)));
  auto* a = static_cast<Area3D*>(area.get());
  EXPECT_EQ(a->get_collision_layer(), 0u);
  EXPECT_EQ(a->get_collision_mask(), 4u);
  EXPECT_FALSE(a->is_monitoring());

  std::unique_ptr<Object> ball(ClassRegistry::instantiate("RigidBody3D"));
  // set returns whether the property was accepted, and reading the typed value back shows that the
  // name was turned into the enum.
  EXPECT_TRUE(ball->set("freeze_mode", Variant(std::string("KINEMATIC"))));
  EXPECT_TRUE(ball->set("mass", Variant(0.45)));
  EXPECT_EQ(static_cast<RigidBody3D*>(ball.get())->get_freeze_mode(), RigidBody3D::FreezeMode::KINEMATIC);

  std::unique_ptr<Object> box(ClassRegistry::instantiate("BoxShape3D"));
  EXPECT_TRUE(box->set("size", Variant(Vector3(1, 2, 3))));
  EXPECT_EQ(static_cast<BoxShape3D*>(box.get())->get_size(), Vector3(1, 2, 3));
  // Covers the remaining names by registration alone; a class missing here could not be created by
  // name.
  for (const char* name : {"StaticBody3D", "AnimatableBody3D", "CharacterBody3D", "CollisionShape3D", "SphereShape3D",
                           "CapsuleShape3D", "CylinderShape3D", "ConcavePolygonShape3D", "PhysicsMaterial"})
    EXPECT_TRUE(ClassRegistry::find(name)) << name;
}

}  // namespace
}  // namespace qv::test
