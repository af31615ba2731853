// Rendered frame time at 1280x720 for a level-sized scene: a pitch, stands of boxes, goals,
// props, a character, balls, a sun with shadows, omni lights, sky, fog and a particle trail.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include "engine/render/cpu_particles3d.h"
#include "tests/engine/render/gl_test_scene.h"

namespace {

using namespace qv;

// Everything is placed at fixed coordinates with no randomness, so successive runs and the two
// render scales draw the same level. Meshes and materials are shared pointers reused by many
// instances; giving each instance its own would change what the draw call counter measures.
void build_level(test::GLTestScene& scene) {
  Node* root = scene.root();
  auto env = test::GLTestScene::sky_environment();
  env->fog_enabled = true;
  env->fog_density = 0.004f;
  root->create_child<WorldEnvironment>("WorldEnvironment")->environment = env;

  auto pitch = std::make_shared<PlaneMesh>();
  pitch->size = {70, 110};
  scene.add_mesh(root, "Pitch", pitch, {0, 0, 0}, test::GLTestScene::material(Color(0.2f, 0.55f, 0.2f)));

  // Stands: rows of steps on all four sides, one mesh instance per block.
  auto step = std::make_shared<BoxMesh>();
  step->size = {4.0f, 0.5f, 1.0f};
  auto concrete = test::GLTestScene::material(Color(0.6f, 0.6f, 0.62f));
  auto seats = test::GLTestScene::material(Color(0.1f, 0.2f, 0.7f));
  int n = 0;
  // Four sides of 8 rows and 13 blocks give 416 instances of one box mesh. Sides 0 and 1 stand at
  // z from 60 to 67 on either end, sides 2 and 3 at x from 40 to 47.
  for (int side = 0; side < 4; ++side) {
    for (int row = 0; row < 8; ++row) {
      for (int block = -6; block <= 6; ++block) {
        // Steps are 4.0 wide and set 4.2 apart, which leaves a 0.2 gap at the ends. The long sides
        // stretch this by 1.5 to 6.3, so block 6 lies at z = 37.8.
        float along = float(block) * 4.2f;
        float out = 40.0f + float(row) * 1.0f;
        // The height is the centre of a 0.5 high step: row 0 at 0.25 rests on the ground, row 7 at
        // 3.75 tops out at 4.0.
        Vector3 pos = side < 2 ? Vector3(along, 0.25f + row * 0.5f, side == 0 ? -out - 20 : out + 20)
                               : Vector3(side == 2 ? -out : out, 0.25f + row * 0.5f, along * 1.5f);
        auto* mi = scene.add_mesh(root, "Step" + std::to_string(n++), step, pos, row % 2 ? seats : concrete);
        // The turn lays the 4.0 wide edge of the box along z, the direction in which these two
        // sides run.
        if (side >= 2) mi->set_rotation_degrees({0, 90, 0});
      }
    }
  }
  // Goals: posts and bars.
  auto post = std::make_shared<CylinderMesh>();
  post->top_radius = post->bottom_radius = 0.06f;
  post->height = 2.44f;
  auto white = test::GLTestScene::material(Color(0.95f, 0.95f, 0.95f));
  for (float z : {-50.0f, 50.0f})
    for (float x : {-3.66f, 3.66f}) scene.add_mesh(root, "Post", post, {x, 1.22f, z}, white);
  // Props: cones and glass panels.
  auto cone = std::make_shared<CylinderMesh>();
  cone->top_radius = 0.02f;
  cone->bottom_radius = 0.2f;
  cone->height = 0.5f;
  auto orange = test::GLTestScene::material(Color(1, 0.4f, 0));
  // The integer division i / 6 picks one of five rows and i % 6 one of six columns. Cone 8, for
  // example, stands at x = -1, z = -5.
  for (int i = 0; i < 30; ++i) scene.add_mesh(root, "Cone", cone, {float(i % 6) * 2 - 5, 0.25f, float(i / 6) * 3 - 8}, orange);
  auto pane = std::make_shared<BoxMesh>();
  pane->size = {2, 1.5f, 0.05f};
  auto glass = test::GLTestScene::material(Color(0.3f, 0.7f, 1.0f, 0.4f));
  // The colour's alpha of 0.4 goes with alpha transparency, so the panels give the frame blended
  // surfaces beside the opaque ones.
  glass->transparency = StandardMaterial3D::TRANSPARENCY_ALPHA;
  glass->emission_enabled = true;
  glass->emission = Color(0.2f, 0.5f, 1);
  for (int i = 0; i < 6; ++i) scene.add_mesh(root, "Panel", pane, {float(i) * 2.5f - 6, 0.75f, -12}, glass);
  // The character and the balls.
  auto body = std::make_shared<CapsuleMesh>();
  body->radius = 0.3f;
  body->height = 1.8f;
  scene.add_mesh(root, "Player", body, {0, 0.9f, 6}, test::GLTestScene::material(Color(0.8f, 0.1f, 0.1f)));
  auto ball = std::make_shared<SphereMesh>();
  ball->radius = 0.11f;
  ball->height = 0.22f;
  for (int i = 0; i < 6; ++i) scene.add_mesh(root, "Ball", ball, {float(i) - 2.5f, 0.11f, 3}, white);
  auto* trail = root->create_child<CPUParticles3D>("KickTrail");
  trail->set_position({0, 0.3f, 3});
  trail->amount = 34;
  trail->lifetime = 0.42f;
  trail->initial_velocity_min = 1.0f;
  trail->initial_velocity_max = 2.0f;
  trail->scale_amount_min = trail->scale_amount_max = 0.1f;

  auto* sun = root->create_child<DirectionalLight3D>("Sun");
  sun->shadow_enabled = true;
  sun->set_transform(Transform3D::looking_at({0, 0, 0}, {0.4f, -1.0f, -0.5f}));
  // The bits of i choose the corners: light 0 is at (-20, 8, -30), light 1 at (20, 8, -30), and
  // lights 2 and 3 repeat this at z = 30.
  for (int i = 0; i < 4; ++i) {
    auto* omni = root->create_child<OmniLight3D>("Flood" + std::to_string(i));
    omni->set_position({i % 2 ? 20.0f : -20.0f, 8, i < 2 ? -30.0f : 30.0f});
    omni->omni_range = 30.0f;
  }
  auto* cam = root->create_child<Camera3D>("Camera");
  // The camera stands behind the player at z = 6 and looks down the pitch towards negative z, so
  // the stand at z = 60 and beyond lies behind it.
  cam->set_transform(Transform3D::looking_at({0, 3.0f, 10.0f}, {0, 0.5f, -12}));
}

void BM_RenderLevelFrame(benchmark::State& state) {
  test::GLTestScene scene({1280, 720});
  if (!scene.ok()) {
    state.SkipWithError(("no display: " + scene.error()).c_str());
    return;
  }
  build_level(scene);
  scene.tree().get_root()->scaling_3d_scale = float(state.range(0)) / 100.0f;
  // One frame runs before timing starts, which keeps first-use work out of the measured frames.
  scene.tree().iteration(1.0 / 60.0);
  for (auto _ : state) {
    scene.tree().iteration(1.0 / 60.0);
    // GL calls may return before the work is done. Waiting here makes each iteration cover the
    // finished frame instead of just its submission.
    glFinish();
  }
  const RenderStats& stats = scene.tree().extension<RenderServer>().get_stats();
  state.counters["draw_calls"] = stats.draw_calls;
  state.counters["surfaces"] = stats.opaque_surfaces + stats.transparent_surfaces;
}
// The arguments are percentages for the 3D scale, 1.0 and 0.8. Wall-clock time is used because
// waiting in glFinish need not show up as CPU time.
BENCHMARK(BM_RenderLevelFrame)->Arg(100)->Arg(80)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
