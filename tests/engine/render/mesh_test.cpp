// Meshes: primitive shapes, array surfaces, faces for collision and copies.

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/log.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace qv {
namespace {

// make is a function, so the mesh is built when the test runs and not while the cases are being
// registered. expected_size is the full extent along each axis, 0 for the plane's y.
struct PrimitiveCase {
  const char* name;
  std::function<std::shared_ptr<Mesh>()> make;
  Vector3 expected_size;
  bool convex;  // every face's front side points away from the centre
};

// GoogleTest finds this by argument lookup and prints the case's name in failures instead of its
// raw bytes.
void PrintTo(const PrimitiveCase& c, std::ostream* os) { *os << c.name; }

class PrimitiveMeshTest : public ::testing::TestWithParam<PrimitiveCase> {};

TEST_P(PrimitiveMeshTest, BoundsMatchSettingsAndFacesPointOutward) {
  const PrimitiveCase& c = GetParam();
  auto mesh = c.make();
  const SurfaceArrays& a = mesh->surface_get_arrays(0);
  EXPECT_TRUE(a.validate().empty()) << a.validate();
  EXPECT_EQ(a.normals.size(), a.vertices.size());
  EXPECT_EQ(a.uvs.size(), a.vertices.size());

  AABB box = mesh->get_aabb();
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(box.size[k], c.expected_size[k], 1e-4f) << "axis " << k;
  // The shapes must be centred on the origin; the outward test further down relies on it.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(box.get_center()[k], 0.0f, 1e-4f) << "axis " << k;

  std::vector<Vector3> faces = mesh->get_faces();
  ASSERT_FALSE(faces.empty());
  // Guards the loop, which reads i + 1 and i + 2 for each triangle.
  ASSERT_EQ(faces.size() % 3, 0u);
  int inward = 0, degenerate = 0;
  for (size_t i = 0; i < faces.size(); i += 3) {
    // Counter-clockwise corners give a normal towards the viewer: (0,0,0), (1,0,0), (0,1,0) gives
    // (0,0,1).
    Vector3 n = glm::cross(faces[i + 1] - faces[i], faces[i + 2] - faces[i]);
    // A triangle with no area, as can occur where a round shape closes in a point, has no facing.
    // It is counted and skipped so that it does not pass for an inward one.
    if (glm::length(n) < 1e-9f) {
      ++degenerate;
      continue;
    }
    Vector3 centroid = (faces[i] + faces[i + 1] + faces[i + 2]) / 3.0f;
    // In a convex shape around the origin, a face's centroid itself points outward. The plane runs
    // through the origin, where that says nothing about sides, so up is used.
    Vector3 outward = c.convex ? centroid : Vector3(0, 1, 0);
    if (glm::dot(n, outward) <= 0.0f) ++inward;
  }
  EXPECT_EQ(inward, 0) << "triangles wound clockwise seen from outside";
  EXPECT_LT(degenerate, int(faces.size() / 3)) << "no real triangles";
}

// Widths are twice the radius: 0.25 gives 0.5 and 0.3 gives 0.6. The capsule's 1.8 height includes
// its caps. The sphere and the cone's height rely on the class defaults. Case names become part of
// the test names, so they must be unique and without spaces.
INSTANTIATE_TEST_SUITE_P(
    Shapes, PrimitiveMeshTest,
    ::testing::Values(
        PrimitiveCase{"box", [] { auto m = std::make_shared<BoxMesh>(); m->size = {1, 2, 3}; return m; }, {1, 2, 3}, true},
        PrimitiveCase{"plane", [] { auto m = std::make_shared<PlaneMesh>(); m->size = {2, 4}; return m; }, {2, 0, 4}, false},
        PrimitiveCase{"sphere", [] { return std::make_shared<SphereMesh>(); }, {1, 1, 1}, true},
        PrimitiveCase{"cone", [] { auto m = std::make_shared<CylinderMesh>(); m->top_radius = 0.0f; m->bottom_radius = 0.5f; return m; }, {1, 2, 1}, true},
        PrimitiveCase{"cylinder", [] { auto m = std::make_shared<CylinderMesh>(); m->top_radius = 0.25f; m->bottom_radius = 0.25f; m->height = 3.0f; return m; }, {0.5f, 3, 0.5f}, true},
        PrimitiveCase{"capsule", [] { auto m = std::make_shared<CapsuleMesh>(); m->radius = 0.3f; m->height = 1.8f; return m; }, {0.6f, 1.8f, 0.6f}, true}),
    [](const ::testing::TestParamInfo<PrimitiveCase>& param) { return std::string(param.param.name); });

TEST(PrimitiveMesh, ChangingASettingRebuildsTheSurface) {
  BoxMesh box;
  // The comma operator builds the surface first and then reads the version. Otherwise the first
  // build alone could raise the version and satisfy the last check.
  uint64_t before = (box.surface_get_arrays(0), box.get_version());
  box.size = {4, 1, 1};
  // Asking for the bounds comes before the second version read, so a rebuild done on demand has
  // happened by then.
  EXPECT_NEAR(box.get_aabb().size.x, 4.0f, 1e-5f);
  EXPECT_GT(box.get_version(), before) << "the GPU copy must see the new shape";
}

TEST(ArrayMesh, FacesFollowIndicesAcrossSurfaces) {
  ArrayMesh mesh;
  SurfaceArrays quad;
  quad.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  quad.indices = {0, 1, 2, 0, 2, 3};
  SurfaceArrays tri;
  tri.vertices = {{5, 0, 0}, {6, 0, 0}, {5, 1, 0}};
  ASSERT_TRUE(mesh.add_surface_from_arrays(quad));
  ASSERT_TRUE(mesh.add_surface_from_arrays(tri));

  std::vector<Vector3> faces = mesh.get_faces();
  // The quad's six indices give faces 0 to 5 and the unindexed triangle adds its three vertices in
  // order. Entry 3 is the quad's index 0, entry 5 its index 3, and entry 6 starts the second
  // surface.
  ASSERT_EQ(faces.size(), 9u);
  EXPECT_EQ(faces[3], Vector3(0, 0, 0));
  EXPECT_EQ(faces[5], Vector3(0, 1, 0));
  EXPECT_EQ(faces[6], Vector3(5, 0, 0));
  EXPECT_EQ(mesh.surface_get_arrays(1).vertices.size(), 3u) << "CPU arrays stay readable";
  // A surface that does not exist yields empty arrays, not a failure.
  EXPECT_TRUE(mesh.surface_get_arrays(7).vertices.empty());
}

// what serves twice: it labels the case and must also appear in the logged error.
TEST(ArrayMesh, InconsistentArraysAreRefusedWithOneError) {
  struct Case {
    const char* what;
    SurfaceArrays arrays;
  };
  SurfaceArrays bad_index;
  bad_index.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  // Three vertices allow indices 0 to 2, so 3 is the first one out of range.
  bad_index.indices = {0, 1, 3};
  SurfaceArrays short_normals = bad_index;
  // The copy brings the bad index along; clearing it leaves the single normal for three vertices
  // as the only mistake.
  short_normals.indices.clear();
  short_normals.normals = {{0, 0, 1}};
  SurfaceArrays partial_triangle;
  partial_triangle.vertices = {{0, 0, 0}, {1, 0, 0}};
  SurfaceArrays weights_without_bones = short_normals;
  weights_without_bones.normals.clear();
  weights_without_bones.weights = {{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}};
  const Case cases[] = {{"out of range", bad_index},
                        {"normals count", short_normals},
                        {"multiple of 3", partial_triangle},
                        {"bones and weights", weights_without_bones}};
  for (const Case& c : cases) {
    // A new mesh for each case, so a surface count of 0 shows that the refused arrays left nothing
    // behind.
    ArrayMesh mesh;
    mesh.resource_name = "Broken";
    LogCapture log;
    EXPECT_FALSE(mesh.add_surface_from_arrays(c.arrays)) << c.what;
    ASSERT_EQ(log.errors().size(), 1u) << c.what;
    EXPECT_NE(log.errors()[0].find("Broken"), std::string::npos) << log.errors()[0];
    EXPECT_NE(log.errors()[0].find(c.what), std::string::npos) << log.errors()[0];
    EXPECT_EQ(mesh.get_surface_count(), 0);
  }
}

TEST(ArrayMesh, DuplicateHasItsOwnSurfaceMaterials) {
  auto shared = std::make_shared<StandardMaterial3D>();
  auto replacement = std::make_shared<StandardMaterial3D>();
  ArrayMesh mesh;
  mesh.resource_name = "Stand";
  SurfaceArrays tri;
  tri.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  mesh.add_surface_from_arrays(tri, shared, "Seats");

  auto copy = std::dynamic_pointer_cast<ArrayMesh>(mesh.duplicate());
  ASSERT_TRUE(copy);
  // Replaces the material in the copy's slot, leaving the material object itself alone; the
  // original's slot must still hold shared.
  copy->surface_set_material(0, replacement);
  EXPECT_EQ(mesh.surface_get_material(0), shared) << "the shared mesh is never changed";
  EXPECT_EQ(copy->surface_get_material(0), replacement);
  EXPECT_EQ(copy->resource_name, "Stand");
  EXPECT_EQ(copy->surface_get_name(0), "Seats");
  EXPECT_EQ(copy->get_faces(), mesh.get_faces());
}

}  // namespace
}  // namespace qv
