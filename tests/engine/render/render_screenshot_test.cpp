// The GL renderer under an X server: pixels of small lit scenes, render scale, state left for the
// UI pass, and screenshots written to PNG.

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/log.h"
#include "engine/render/cpu_particles3d.h"
#include "engine/render/frame_scene.h"
#include "engine/render/skeleton3d.h"
#include "tests/engine/render/gl_test_scene.h"

namespace qv {
namespace {

float luminance(Color c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

class RenderScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scene = std::make_unique<test::GLTestScene>(Vector2i(320, 180));
    if (!scene->ok()) GTEST_SKIP() << "no GL window: " << scene->error();
  }

  /// A red box on a grey floor under a sun from the upper left, seen from the front and above,
  /// with the sky panorama behind.
  void build_stage() {
    Node* root = scene->root();
    auto* env = root->create_child<WorldEnvironment>("WorldEnvironment");
    env->environment = test::GLTestScene::sky_environment();
    auto floor = std::make_shared<PlaneMesh>();
    floor->size = {40, 40};
    scene->add_mesh(root, "Floor", floor, {0, 0, 0}, test::GLTestScene::material(Color(0.7f, 0.7f, 0.7f)));
    auto box = std::make_shared<BoxMesh>();
    scene->add_mesh(root, "Box", box, {0, 0.5f, 0}, test::GLTestScene::material(Color(0.9f, 0.05f, 0.05f)));
    auto* sun = root->create_child<DirectionalLight3D>("Sun");
    sun->shadow_enabled = true;
    // Light travels down, toward +X and away from the camera: the box's lit front faces the
    // camera and its shadow falls behind it to the right.
    sun->set_transform(Transform3D::looking_at({0, 0, 0}, {1.0f, -1.2f, -0.8f}));
    camera = root->create_child<Camera3D>("Camera");
    camera->set_transform(Transform3D::looking_at({0, 2.2f, 4.5f}, {0, 0.4f, 0}));
    camera->fov = 60.0f;
  }

  /// A red unit box skinned wholly to `bone` of `skeleton`, standing on the bone's origin.
  MeshInstance3D* add_skinned_box(Skeleton3D* skeleton, int bone) {
    BoxMesh box;
    SurfaceArrays arrays = box.surface_get_arrays(0);
    for (Vector3& v : arrays.vertices) v += Vector3(0, 0.5f, 0);
    arrays.bones.assign(arrays.vertices.size(), glm::ivec4(bone, 0, 0, 0));
    arrays.weights.assign(arrays.vertices.size(), Vector4(1, 0, 0, 0));
    auto mesh = std::make_shared<ArrayMesh>();
    EXPECT_TRUE(mesh->add_surface_from_arrays(arrays));
    auto* body = skeleton->create_child<MeshInstance3D>("Body");
    body->mesh = mesh;
    body->material_override = test::GLTestScene::material(Color(0.9f, 0.05f, 0.05f));
    return body;
  }

  Color at_world(const Image& img, Vector3 world) {
    Vector2 px = camera->unproject_position(world);
    return img.get_pixel(int(px.x), int(px.y));
  }

  std::unique_ptr<test::GLTestScene> scene;
  Camera3D* camera = nullptr;
};

TEST_F(RenderScreenshotTest, LitBoxSkyAndShadow) {
  build_stage();
  scene->frame();
  auto img = scene->frame();
  ASSERT_TRUE(img);
  ASSERT_EQ(img->get_width(), 320);

  Color centre = at_world(*img, {0, 0.6f, 0.5f});
  EXPECT_GT(centre.r, 0.3f) << "the box is lit red";
  EXPECT_LT(centre.g, 0.15f);
  EXPECT_LT(centre.b, 0.15f);

  Color sky = img->get_pixel(160, 3);
  EXPECT_GT(sky.b, sky.r + 0.2f) << "blue sky above the horizon";
  EXPECT_GT(sky.b, sky.g);

  Color shadowed = at_world(*img, {1.0f, 0.0f, -0.3f});
  Color lit = at_world(*img, {-1.6f, 0.0f, 0.8f});
  EXPECT_LT(luminance(shadowed), luminance(lit) * 0.7f)
      << "shadow " << to_string(shadowed) << " lit " << to_string(lit);
  EXPECT_GT(luminance(shadowed), 0.05f) << "ambient light reaches the shadow";

  const RenderStats& stats = scene->tree().extension<RenderServer>().get_stats();
  EXPECT_EQ(stats.opaque_surfaces, 2);
  EXPECT_GE(stats.shadow_casters, 1);
  EXPECT_EQ(stats.shadow_map_size, 1024) << "a 320x180 view needs no larger map";
}

TEST_F(RenderScreenshotTest, StillCastersShadowFromAKeptLayerThatMovingOnesRedraw) {
  build_stage();
  RenderServer& renderer = scene->tree().extension<RenderServer>();
  auto* box = scene->root()->get_node_as<Node3D>(NodePath("Box"));
  auto capture = [&](bool from_layer, bool layer_drawn) {
    auto img = renderer.capture_frame();
    const gl_render::FrameScene* drawn = renderer.last_frame();
    EXPECT_TRUE(img && drawn);
    if (drawn) {
      EXPECT_EQ(drawn->shadow_from_layer, from_layer);
      EXPECT_EQ(drawn->shadow_layer_drawn, layer_drawn);
      EXPECT_EQ(drawn->shadow_layer.size(), from_layer ? 2u : 0u) << "the floor and the box";
    }
    return img ? img->get_data() : std::vector<uint8_t>{};
  };
  scene->frame();
  const auto before = capture(true, false);

  // The first frame after a caster moved draws every caster; the second draws the layer anew, and
  // later ones copy it: all three show the same shadow, where the box is now.
  box->set_position({-0.8f, 0.5f, 0.3f});
  const auto direct = capture(false, false);
  const auto drawn = capture(true, true);
  const auto kept = capture(true, false);
  EXPECT_NE(direct, before) << "the shadow follows the box";
  EXPECT_EQ(drawn, direct);
  EXPECT_EQ(kept, direct);
}

TEST_F(RenderScreenshotTest, SkinnedCastersOverTheKeptLayerLeaveNoShadowBehind) {
  build_stage();
  RenderServer& renderer = scene->tree().extension<RenderServer>();
  // A box skinned wholly to the second bone of a skeleton, casting beside the still red box.
  auto* skeleton = scene->root()->create_child<Skeleton3D>("Skeleton");
  skeleton->add_bone("root");
  int arm = skeleton->add_bone("arm");
  skeleton->set_bone_parent(arm, 0);
  skeleton->reset_bone_poses();
  add_skinned_box(skeleton, arm);
  auto* floor = scene->root()->get_node_as<Node3D>(NodePath("Floor"));

  skeleton->set_bone_pose_position(arm, {-1.5f, 0.0f, 0.5f});
  for (int i = 0; i < 3; ++i) scene->frame();
  // Over the kept layer the moved box's old shadow is put back to the layer and its new one drawn.
  skeleton->set_bone_pose_position(arm, {1.2f, 0.0f, 1.0f});
  auto over_layer = renderer.capture_frame();
  const gl_render::FrameScene* drawn = renderer.last_frame();
  ASSERT_TRUE(over_layer && drawn);
  EXPECT_TRUE(drawn->shadow_from_layer);
  EXPECT_FALSE(drawn->shadow_layer_drawn);
  EXPECT_GT(drawn->shadow_patch.z, 0);
  EXPECT_LT(drawn->shadow_patch.z * drawn->shadow_patch.w, drawn->shadow_map_size * drawn->shadow_map_size / 4)
      << "only the skinned box's part of the map is saved";
  // The floor moved away and back: the next frame draws every caster into a cleared map.
  floor->set_position({0, -0.01f, 0});
  scene->frame();
  floor->set_position({0, 0, 0});
  auto direct = renderer.capture_frame();
  ASSERT_TRUE(direct);
  ASSERT_FALSE(renderer.last_frame()->shadow_from_layer);
  EXPECT_EQ(over_layer->get_data(), direct->get_data());
}

TEST_F(RenderScreenshotTest, TransparencyEmissionAndUnshaded) {
  build_stage();
  // A half-transparent blue pane in front of the box, sorted after it.
  auto pane = std::make_shared<BoxMesh>();
  pane->size = {0.5f, 0.5f, 0.02f};
  auto glass = test::GLTestScene::material(Color(0, 0, 1, 0.5f));
  glass->transparency = StandardMaterial3D::TRANSPARENCY_ALPHA;
  glass->shading_mode = StandardMaterial3D::SHADING_MODE_UNSHADED;
  scene->add_mesh(scene->root(), "Pane", pane, {0, 0.6f, 1.2f}, glass);
  // A black box that glows green only through emission, at the far left.
  auto glow = test::GLTestScene::material(Color(0, 0, 0));
  glow->emission_enabled = true;
  glow->emission = Color(0, 1, 0);
  glow->emission_energy = 0.8f;
  auto small = std::make_shared<BoxMesh>();
  small->size = {0.4f, 0.4f, 0.4f};
  scene->add_mesh(scene->root(), "Glow", small, {-1.6f, 0.2f, 0.0f}, glow);

  auto img = scene->frame();
  ASSERT_TRUE(img);
  Color through = at_world(*img, {0, 0.6f, 1.2f});
  EXPECT_GT(through.r, 0.15f) << "red shows through the pane " << to_string(through);
  EXPECT_GT(through.b, 0.35f) << "the pane tints it blue " << to_string(through);
  Color glowing = at_world(*img, {-1.6f, 0.2f, 0.2f});
  EXPECT_NEAR(glowing.g, 0.8f, 0.12f) << to_string(glowing);
  EXPECT_LT(glowing.r, 0.15f);
  EXPECT_EQ(scene->tree().extension<RenderServer>().get_stats().transparent_surfaces, 1);
}

TEST_F(RenderScreenshotTest, RenderScaleUpscalesAndLeavesStateForTheUi) {
  build_stage();
  RenderServer& renderer = scene->tree().extension<RenderServer>();
  struct Case {
    const char* name;
    float scale;
    int msaa;
  } cases[] = {{"half scale", 0.5f, 4}, {"multisampled", 1.0f, 4}, {"window size", 1.0f, 0}};
  GLint max_samples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scene->tree().get_root()->scaling_3d_scale = c.scale;
    scene->tree().get_root()->msaa_3d = c.msaa;
    auto img = scene->frame();
    ASSERT_TRUE(img);
    EXPECT_EQ(img->get_width(), 320) << "the window keeps its full resolution";
    Color centre = at_world(*img, {0, 0.6f, 0.5f});
    EXPECT_GT(centre.r, 0.3f);
    EXPECT_LT(centre.g, 0.15f);
    ASSERT_TRUE(renderer.last_frame());
    // Only a single-sampled image at the window's size skips the offscreen target.
    EXPECT_EQ(renderer.last_frame()->drawn_to_window, c.scale == 1.0f && (c.msaa == 0 || max_samples < 2));

    // What the UI pass (priority 100) finds after the 3D pass.
    renderer.render();
    GLint fbo = -1, viewport[4] = {};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &fbo);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(fbo, 0);
    EXPECT_EQ(viewport[2], 320);
    EXPECT_EQ(viewport[3], 180);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(program, 0);
  }
}

TEST_F(RenderScreenshotTest, ParticlesAndBrokenInputDrawWithoutCrashing) {
  build_stage();
  auto* burst = scene->root()->create_child<CPUParticles3D>("Burst");
  burst->set_position({-1.0f, 1.5f, 1.0f});
  burst->amount = 20;
  burst->one_shot = true;
  burst->explosiveness = 1.0f;
  burst->lifetime = 5.0f;
  burst->gravity = {0, 0, 0};
  burst->material_override = test::GLTestScene::material(Color(1, 1, 0));
  burst->restart();
  auto* cubes = scene->root()->create_child<CPUParticles3D>("Cubes");
  cubes->set_position({1.2f, 1.5f, 1.0f});
  cubes->amount = 5;
  cubes->one_shot = true;
  cubes->explosiveness = 1.0f;
  cubes->lifetime = 5.0f;
  cubes->gravity = {0, 0, 0};
  auto cube = std::make_shared<BoxMesh>();
  cube->size = {0.3f, 0.3f, 0.3f};
  cube->material = test::GLTestScene::material(Color(0, 1, 1));
  cubes->mesh = cube;
  cubes->restart();
  // A mesh instance with an empty mesh and one with a material of another kind draw nothing.
  scene->add_mesh(scene->root(), "Empty", std::make_shared<ArrayMesh>(), {0, 0, 0}, nullptr);
  scene->add_mesh(scene->root(), "Sky", std::make_shared<BoxMesh>(), {3, 0.5f, -2}, std::make_shared<PanoramaSkyMaterial>());
  LogCapture log;
  auto img = scene->frame();
  ASSERT_TRUE(img);
  EXPECT_EQ(scene->tree().extension<RenderServer>().get_stats().particles, 25);
  Color p = at_world(*img, {-1.0f, 1.5f, 1.0f});
  EXPECT_GT(p.r, 0.8f);
  EXPECT_GT(p.g, 0.8f);
  EXPECT_LT(p.b, 0.3f);
  Color c = at_world(*img, {1.2f, 1.5f, 1.0f});
  EXPECT_LT(c.r, 0.2f) << "mesh particles take the mesh's material " << to_string(c);
  EXPECT_GT(c.g, 0.8f);
  EXPECT_GT(c.b, 0.8f);
  EXPECT_TRUE(log.errors().empty());
}

TEST_F(RenderScreenshotTest, OmniLightReachesItsRangeAndFogCoversDistance) {
  Node* root = scene->root();
  auto env = std::make_shared<Environment>();
  env->background_mode = Environment::BG_COLOR;
  env->background_color = Color(0, 0, 0);
  env->ambient_light_energy = 0.0f;
  root->create_child<WorldEnvironment>("WorldEnvironment")->environment = env;
  auto floor = std::make_shared<PlaneMesh>();
  floor->size = {40, 40};
  scene->add_mesh(root, "Floor", floor, {0, 0, 0}, test::GLTestScene::material(Color(0.8f, 0.8f, 0.8f)));
  // Eight lamps far away come first in the tree: the one near the camera must still be used.
  for (int i = 0; i < 8; ++i) root->create_child<OmniLight3D>("Far" + std::to_string(i))->set_position({100.0f + i, 1, 100});
  auto* omni = root->create_child<OmniLight3D>("Lamp");
  omni->set_position({0, 0.5f, 0});
  omni->omni_range = 2.0f;
  omni->light_energy = 2.0f;
  camera = root->create_child<Camera3D>("Camera");
  camera->set_transform(Transform3D::looking_at({0, 3.0f, 4.0f}, {0, 0, 0}));

  auto img = scene->frame();
  ASSERT_TRUE(img);
  float under = luminance(at_world(*img, {0, 0, 0.3f}));
  float edge = luminance(at_world(*img, {1.4f, 0, 0}));
  float beyond = luminance(at_world(*img, {2.6f, 0, 0}));
  EXPECT_GT(under, 0.5f);
  EXPECT_GT(under, edge + 0.1f) << "light falls off with distance";
  EXPECT_LT(beyond, 0.02f) << "nothing lit beyond the range";

  env->fog_enabled = true;
  env->fog_light_color = Color(1, 0, 1);
  env->fog_density = 0.5f;
  img = scene->frame();
  Color fogged = at_world(*img, {2.6f, 0, -3.0f});
  EXPECT_GT(fogged.r, 0.8f) << to_string(fogged);
  EXPECT_GT(fogged.b, 0.8f);
  EXPECT_LT(fogged.g, 0.1f);
  EXPECT_EQ(scene->tree().extension<RenderServer>().get_stats().omni_lights, 8);
}

TEST_F(RenderScreenshotTest, SkinnedMeshFollowsItsBonesOnTheGpu) {
  build_stage();
  scene->root()->get_node_as<MeshInstance3D>("Box")->hide();
  // A box skinned wholly to bone 1 of a two-bone skeleton.
  auto* skeleton = scene->root()->create_child<Skeleton3D>("Skeleton");
  skeleton->add_bone("root");
  int arm = skeleton->add_bone("arm");
  skeleton->set_bone_parent(arm, 0);
  skeleton->set_bone_rest(arm, Transform3D(Vector3(0, 0.5f, 0)));
  skeleton->reset_bone_poses();
  add_skinned_box(skeleton, arm);

  auto rest = scene->frame();
  ASSERT_TRUE(rest);
  EXPECT_GT(at_world(*rest, {0, 0.6f, 0.5f}).r, 0.3f) << "at rest the box stands at the origin";

  skeleton->set_bone_pose_position(arm, {-1.5f, 0.5f, 0});
  auto posed = scene->frame();
  ASSERT_TRUE(posed);
  Color old_place = at_world(*posed, {0, 0.6f, 0.5f});
  Color new_place = at_world(*posed, {-1.5f, 0.6f, 0.5f});
  EXPECT_LT(old_place.r, old_place.g + 0.2f) << "the box left its rest place " << to_string(old_place);
  EXPECT_GT(new_place.r, 0.3f) << "it follows the bone " << to_string(new_place);
  EXPECT_LT(new_place.g, 0.15f);
}

TEST_F(RenderScreenshotTest, ASkinnedSurfaceAtRestLooksLikeTheRigidOneUnderTheSameLightShadowAndFog) {
  // Skinned and rigid surfaces are drawn by programs of their own: both read the frame's light,
  // shadow map, fog and tone mapping.
  build_stage();
  Environment& env = *scene->root()->get_node_as<WorldEnvironment>("WorldEnvironment")->environment;
  env.fog_enabled = true;
  env.fog_light_color = Color(0.8f, 0.3f, 0.9f);
  env.fog_density = 0.08f;
  env.tonemap_mode = Environment::TONE_MAPPER_FILMIC;
  scene->frame();
  auto rigid = scene->frame();
  ASSERT_TRUE(rigid);

  scene->root()->get_node_as<MeshInstance3D>("Box")->hide();
  auto* skeleton = scene->root()->create_child<Skeleton3D>("Skeleton");
  skeleton->add_bone("root");
  skeleton->reset_bone_poses();
  add_skinned_box(skeleton, 0);
  scene->frame();
  auto skinned = scene->frame();
  ASSERT_TRUE(skinned);

  const struct {
    const char* what;
    Vector3 world;
  } points[] = {{"lit front", {0, 0.6f, 0.5f}}, {"top", {0.2f, 1.0f, 0.2f}}, {"shadow on the floor", {1.0f, 0.0f, -0.3f}}};
  for (const auto& p : points) {
    Color a = at_world(*rigid, p.world), b = at_world(*skinned, p.world);
    EXPECT_NEAR(a.r, b.r, 2.5f / 255) << p.what << ": " << to_string(a) << " vs " << to_string(b);
    EXPECT_NEAR(a.g, b.g, 2.5f / 255) << p.what;
    EXPECT_NEAR(a.b, b.b, 2.5f / 255) << p.what;
  }
}

TEST_F(RenderScreenshotTest, SaveScreenshotWritesThePresentedFrame) {
  build_stage();
  scene->frame();
  auto path = std::filesystem::temp_directory_path() / ("quorvel_shot_" + std::to_string(::getpid()) + ".png");
  ASSERT_TRUE(save_screenshot(scene->tree(), path.string()));
  std::string error;
  auto img = Image::load_from_file(path.string(), error);
  std::filesystem::remove(path);
  ASSERT_TRUE(img) << error;
  EXPECT_EQ(img->get_width(), 320);
  EXPECT_EQ(img->get_height(), 180);
  Color sky = img->get_pixel(160, 3);
  EXPECT_GT(sky.b, sky.r + 0.2f);
}

TEST_F(RenderScreenshotTest, CaptureReadsTheCurrentFrameWithoutAdvancingTheTree) {
  build_stage();
  scene->frame();
  SceneTree& tree = scene->tree();
  RenderServer& renderer = tree.extension<RenderServer>();
  const int64_t frames = tree.get_process_frames();
  auto first = renderer.capture_frame();
  auto again = renderer.capture_frame();
  ASSERT_TRUE(first && again);
  EXPECT_EQ(first->get_data(), again->get_data()) << "reading the frame back changes nothing";
  EXPECT_EQ(tree.get_process_frames(), frames);
  EXPECT_GT(luminance(at_world(*first, {0, 0.5f, 0.5f})), 0.1f);

  // A capture after frames that moved the box shows it where it is now, not where it was.
  tree.get_root()->get_node_as<Node3D>(NodePath("Box"))->set_position({0, 0.5f, -30});
  scene->frame();
  auto moved = renderer.capture_frame();
  ASSERT_TRUE(moved);
  EXPECT_NE(moved->get_data(), first->get_data());
  Color where_it_was = at_world(*moved, {0, 0.5f, 0.5f});
  EXPECT_LT(where_it_was.r, where_it_was.g + 0.3f) << "the box left " << to_string(where_it_was);
}

TEST_F(RenderScreenshotTest, MultisamplingSmoothsEdgesWhereTheContextOffersIt) {
  GLint max_samples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
  if (max_samples < 2) GTEST_SKIP() << "this GL context offers no multisampling";
  // A white unshaded box turned on a flat grey background: every edge pixel is either colour
  // unless samples are blended.
  auto white = test::GLTestScene::material(Color(1, 1, 1));
  white->shading_mode = StandardMaterial3D::SHADING_MODE_UNSHADED;
  MeshInstance3D* box = scene->add_mesh(scene->root(), "Box", std::make_shared<BoxMesh>(), {0, 0, 0}, white);
  box->set_rotation_degrees({0, 0, 17});
  camera = scene->root()->create_child<Camera3D>("Camera");
  camera->set_transform(Transform3D::looking_at({0, 0, 3}, {0, 0, 0}));
  auto blended = [](const Image& img) {
    int n = 0;
    for (int y = 0; y < img.get_height(); ++y)
      for (int x = 0; x < img.get_width(); ++x) {
        const float l = luminance(img.get_pixel(x, y));
        n += l > 0.36f && l < 0.94f;
      }
    return n;
  };
  const RenderServer& renderer = scene->tree().extension<RenderServer>();

  scene->tree().get_root()->msaa_3d = 0;
  auto hard = scene->frame();
  ASSERT_TRUE(hard);
  EXPECT_EQ(renderer.get_stats().msaa_samples, 0);
  EXPECT_LT(blended(*hard), 5) << "without multisampling edges are hard";

  scene->tree().get_root()->msaa_3d = 64;  // more than any context offers: clamped
  auto smooth = scene->frame();
  ASSERT_TRUE(smooth);
  EXPECT_EQ(renderer.get_stats().msaa_samples, max_samples);
  EXPECT_GT(blended(*smooth), 100) << "multisampled edges blend the box into the background";
}

}  // namespace
}  // namespace qv
