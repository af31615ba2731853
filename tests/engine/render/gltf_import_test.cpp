/*
 * Builds a small glTF model in memory, saves it to a temporary folder with tinygltf and checks
 * what GltfScene makes of it. tiny_model assembles the model through add_accessor and node, and
 * write saves it as .glb or .gltf. The first test reads it back and walks the instantiated tree.
 * The other two change that model before saving, resize the saved file or write raw text, and
 * expect a failed load whose error names the file. The model's parts refer to each other by index,
 * so the order in which tiny_model adds them matters.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <tuple>

#include <tiny_gltf.h>

#include "engine/core/log.h"
#include "engine/core/resource.h"
#include "engine/render/animation.h"
#include "engine/render/animation_player.h"
#include "engine/render/bone_attachment3d.h"
#include "engine/render/gltf_scene.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance3d.h"
#include "engine/render/skeleton3d.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Folder named after the process and the running test, so test processes running side by side do
// not share one. It is removed with its contents when the object goes out of scope. Create it only
// inside a test, because current_test_info() is null elsewhere, and never two at once in one test,
// since both would get the same path.
class TempDir {
 public:
  TempDir() {
    path = fs::temp_directory_path() / ("qv_gltf_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(path / "models");
  }
  ~TempDir() { fs::remove_all(path); }
  fs::path path;
};

// Appends the floats to buffer 0 and puts a view and an accessor over exactly those bytes,
// returning the accessor's index. Buffer 0 must already exist. count is in elements, not floats:
// three VEC3 positions are 9 floats, or 36 bytes, with a count of 3.
int add_accessor(tinygltf::Model& m, const std::vector<float>& data, int type, size_t count) {
  auto& buf = m.buffers[0].data;
  tinygltf::BufferView view;
  view.buffer = 0;
  // Read before the insert below, so the view starts where the new bytes will land. In tiny_model
  // the positions take bytes 0 to 35, so the joints start at 36 and, being 48 bytes long, put the
  // weights at 84.
  view.byteOffset = buf.size();
  view.byteLength = data.size() * 4;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  buf.insert(buf.end(), bytes, bytes + data.size() * 4);
  m.bufferViews.push_back(view);
  tinygltf::Accessor a;
  a.bufferView = int(m.bufferViews.size()) - 1;
  a.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
  a.type = type;
  a.count = count;
  if (type == TINYGLTF_TYPE_VEC3) a.minValues = {-1, -1, -1}, a.maxValues = {1, 1, 1};
  // Scalar data must hold at least one value, as front() and back() on an empty vector are
  // undefined.
  if (type == TINYGLTF_TYPE_SCALAR) a.minValues = {data.front()}, a.maxValues = {data.back()};
  m.accessors.push_back(a);
  return int(m.accessors.size()) - 1;
}

// An empty translation leaves the node without one, and -1 is glTF's "none" for mesh and skin in
// tinygltf.
tinygltf::Node node(const std::string& name, std::vector<double> t = {}, int mesh = -1, int skin = -1) {
  tinygltf::Node n;
  n.name = name;
  n.translation = std::move(t);
  n.mesh = mesh;
  n.skin = skin;
  return n;
}

// Two joints (a root at 1 m, a tip 0.5 m above it) deforming one triangle, a hat riding on the
// tip, a plain prop, two named materials and a looping clip moving the tip and the prop.
tinygltf::Model tiny_model() {
  tinygltf::Model m;
  m.asset.version = "2.0";
  // add_accessor writes into buffers[0], so the buffer has to exist before the first call.
  m.buffers.emplace_back();
  int pos = add_accessor(m, {0, 0, 0, 1, 0, 0, 0, 1, 0}, TINYGLTF_TYPE_VEC3, 3);
  // Four joint slots per vertex, counted in the skin's joint list rather than in the nodes. With
  // the weights below, vertices 0 and 2 follow joint 0 fully and vertex 1 follows joint 1.
  int joints = add_accessor(m, {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, TINYGLTF_TYPE_VEC4, 3);
  int weights = add_accessor(m, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, TINYGLTF_TYPE_VEC4, 3);
  // Column-major matrices, so the last four numbers are the translation. The joints rest at y = 1
  // and y = 1 + 0.5 = 1.5, and the inverse binds move by -1 and -1.5 to cancel that.
  int ibm = add_accessor(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1,  //
                             1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1.5f, 0, 1},
                         TINYGLTF_TYPE_MAT4, 2);
  int times = add_accessor(m, {0, 2}, TINYGLTF_TYPE_SCALAR, 2);
  // Quaternions in x, y, z, w order: no rotation at 0 s and a half turn about z at 2 s.
  int rots = add_accessor(m, {0, 0, 0, 1, 0, 0, 1, 0}, TINYGLTF_TYPE_VEC4, 2);
  // x stays at the prop's resting 2 while z runs from 0 to 4, so only z tells how far the clip has
  // played.
  int moves = add_accessor(m, {2, 0, 0, 2, 0, 4}, TINYGLTF_TYPE_VEC3, 2);
  for (const char* name : {"M_1", "M_Parking"}) {
    tinygltf::Material mat;
    mat.name = name;
    mat.pbrMetallicRoughness.baseColorFactor = {0.5, 0.25, 1.0, 1.0};
    m.materials.push_back(mat);
  }
  tinygltf::Primitive skinned;
  skinned.attributes = {{"POSITION", pos}, {"JOINTS_0", joints}, {"WEIGHTS_0", weights}};
  skinned.material = 0;
  tinygltf::Primitive plain;
  plain.attributes = {{"POSITION", pos}};
  plain.material = 1;
  m.meshes.resize(2);
  m.meshes[0].name = "BodyMesh";
  m.meshes[0].primitives = {skinned};
  m.meshes[1].name = "PropMesh";
  m.meshes[1].primitives = {plain};
  // These positions are the node indices used below: 0 Root_Bone, 1 Tip_Bone, 2 Body, 3 Hat, 4
  // Prop. Inserting a node in the middle means renumbering the children, skin joints, channel
  // targets and scene roots.
  m.nodes = {node("Root_Bone", {0, 1, 0}), node("Tip_Bone", {0, 0.5, 0}), node("Body", {}, 0, 0),
             node("Hat", {}, 1), node("Prop", {2, 0, 0}, 1)};
  m.nodes[0].children = {1};
  m.nodes[1].children = {3};
  tinygltf::Skin skin;
  skin.joints = {0, 1};
  skin.inverseBindMatrices = ibm;
  m.skins = {skin};
  tinygltf::Animation anim;
  anim.name = "wave";
  // glTF has no loop field for animations, so the flag travels in extras; the round trip expects
  // it back as LOOP_LINEAR.
  anim.extras = tinygltf::Value(tinygltf::Value::Object{{"loop", tinygltf::Value(true)}});
  anim.samplers.resize(2);
  anim.samplers[0].input = times;
  anim.samplers[0].output = rots;
  anim.samplers[1].input = times;
  anim.samplers[1].output = moves;
  anim.channels.resize(2);
  anim.channels[0].sampler = 0;
  // Node 1 is a joint, so this channel has to become a bone track, while node 4 in the next
  // channel is a plain node and gets an ordinary position track.
  anim.channels[0].target_node = 1;
  anim.channels[0].target_path = "rotation";
  anim.channels[1].sampler = 1;
  anim.channels[1].target_node = 4;
  anim.channels[1].target_path = "translation";
  m.animations = {anim};
  m.scenes.resize(1);
  // Only the roots are listed; nodes 1 and 3 are reached as children.
  m.scenes[0].nodes = {0, 2, 4};
  m.defaultScene = 0;
  return m;
}

// Both embed flags are on, so a .gltf carries its buffer inside the JSON and the test needs no
// .bin file beside it.
bool write(tinygltf::Model m, const fs::path& file, bool binary) {
  tinygltf::TinyGLTF writer;
  return writer.WriteGltfSceneToFile(&m, file.string(), true, true, false, binary);
}

// Runs the same expectations on the binary and the text container, so a difference between the two
// read paths shows up here.
TEST(GltfImport, RoundTripBuildsTheNamedTree) {
  TempDir dir;
  for (bool binary : {true, false}) {
    fs::path file = dir.path / "models" / (binary ? "tiny.glb" : "tiny.gltf");
    ASSERT_TRUE(write(tiny_model(), file, binary));
    std::string error;
    auto scene = GltfScene::load_from_file(file.string(), error);
    ASSERT_TRUE(scene) << error;
    std::unique_ptr<Node> root = scene->instantiate();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->get_name(), "tiny");

    // Joints become bones of one skeleton; the skinned mesh goes under it with its skin.
    auto* skel = root->get_node_as<Skeleton3D>("Skeleton3D");
    ASSERT_TRUE(skel);
    ASSERT_EQ(skel->get_bone_count(), 2);
    int tip = skel->find_bone("Tip_Bone");
    EXPECT_EQ(skel->get_bone_parent(tip), skel->find_bone("Root_Bone"));
    EXPECT_NEAR(skel->get_bone_global_pose(tip).origin.y, 1.5f, 1e-5f);
    auto* body = root->get_node_as<MeshInstance3D>("Skeleton3D/Body");
    ASSERT_TRUE(body && body->skin && body->mesh);
    auto skinning = skel->compute_skinning_transforms(body->skin.get());
    ASSERT_EQ(skinning.size(), 2u);
    // Entry 1 belongs to the tip. At rest its pose and inverse bind cancel out, so the tip's own
    // origin at y = 1.5 must stay where it is.
    EXPECT_NEAR(skinning[1].xform({0, 1.5f, 0}).y, 1.5f, 1e-5f) << "bind poses invert the rest";
    ASSERT_EQ(body->mesh->get_surface_count(), 1);
    EXPECT_EQ(body->mesh->surface_get_arrays(0).bones.size(), 3u);
    auto mat = std::dynamic_pointer_cast<StandardMaterial3D>(body->mesh->surface_get_material(0));
    ASSERT_TRUE(mat);
    EXPECT_EQ(mat->resource_name, "M_1");
    EXPECT_EQ(mat->albedo_color, Color(0.5f, 0.25f, 1.0f, 1.0f));

    // A node below a joint rides on a bone attachment; plain nodes keep names and places.
    auto* hat_holder = root->get_node_as<BoneAttachment3D>("Skeleton3D/Tip_Bone");
    ASSERT_TRUE(hat_holder);
    EXPECT_EQ(hat_holder->bone_name, "Tip_Bone");
    EXPECT_TRUE(root->get_node_as<MeshInstance3D>("Skeleton3D/Tip_Bone/Hat"));
    auto* prop = root->get_node_as<MeshInstance3D>("Prop");
    ASSERT_TRUE(prop);
    EXPECT_EQ(prop->get_position(), Vector3(2, 0, 0));
    EXPECT_EQ(prop->mesh->resource_name, "PropMesh");
    EXPECT_EQ(std::static_pointer_cast<Material>(prop->mesh->surface_get_material(0))->resource_name, "M_Parking");

    // Clips land in the default library with paths relative to the root.
    auto* player = root->get_node_as<AnimationPlayer>("AnimationPlayer");
    ASSERT_TRUE(player);
    auto wave = player->get_animation("wave");
    ASSERT_TRUE(wave);
    EXPECT_FLOAT_EQ(wave->length, 2.0f);
    EXPECT_EQ(wave->loop_mode, Animation::LOOP_LINEAR);
    // A bone track names the skeleton's path and then the bone after a colon; a plain node's track
    // is just its path.
    EXPECT_GE(wave->find_track("Skeleton3D:Tip_Bone", Animation::TYPE_ROTATION_3D), 0);
    EXPECT_GE(wave->find_track("Prop", Animation::TYPE_POSITION_3D), 0);
    player->play("wave");
    // Half of the 2 s clip: z is halfway from 0 to 4, so 2, and the half turn has reached 90
    // degrees. No frame runs in between, so seek itself has to apply the pose.
    player->seek(1.0);
    EXPECT_NEAR(prop->get_position().z, 2.0f, 1e-5f);
    EXPECT_NEAR(glm::degrees(glm::angle(skel->get_bone_pose_rotation(tip))), 90.0f, 0.01f);
  }
}

// Goes through ResourceLoader with a path relative to the data root, so it checks what a caller of
// load sees: a null resource and exactly one logged error.
TEST(GltfImport, BadFilesGiveOneErrorNamingTheFile) {
  struct Case {
    const char* what;
    const char* file;
    std::function<void(const fs::path&)> make;
  };
  auto text = [](const std::string& body) {
    // body is captured by value because the returned lambda outlives this call.
    return [body](const fs::path& p) { std::ofstream(p, std::ios::binary) << body; };
  };
  const Case cases[] = {
      {"not JSON", "broken.gltf", text("{ \"asset\": ")},
      {"not a glb", "garbage.glb", text("this is not a binary glTF container")},
      {"truncated glb", "cut.glb",
       [](const fs::path& p) {
         write(tiny_model(), p, true);
         // The glb header still states the full length, so it promises twice the bytes that are
         // left.
         fs::resize_file(p, fs::file_size(p) / 2);
       }},
      {"accessor past the buffer", "overrun.gltf",
       [](const fs::path& p) {
         tinygltf::Model m = tiny_model();
         // 1000 VEC3 floats need 12000 bytes, but the accessor's view holds 36.
         m.accessors[0].count = 1000;
         write(m, p, false);
       }},
      {"index past the vertices", "bad_index.gltf",
       [](const fs::path& p) {
         tinygltf::Model m = tiny_model();
         m.meshes[1].primitives[0].indices = add_accessor(m, {0, 1, 7}, TINYGLTF_TYPE_SCALAR, 3);
         m.accessors.back().componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
         write(m, p, false);
       }},
      {"joint beyond the skin", "bad_joint.gltf",
       [](const fs::path& p) {
         tinygltf::Model m = tiny_model();
         // Vertex 1 still names joint 1, while the skin now ends at joint 0. The matrices are
         // dropped too, since there were two of them for what is now one joint.
         m.skins[0].joints = {0};
         m.skins[0].inverseBindMatrices = -1;
         write(m, p, false);
       }},
      {"buffer outside the folder", "escape.gltf",
       text(R"({"asset":{"version":"2.0"},"buffers":[{"uri":"../../outside.bin","byteLength":4}]})")},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::ofstream(dir.path / "outside.bin", std::ios::binary) << "abcd";
    c.make(dir.path / "models" / c.file);
    ResourceLoader loader;
    loader.set_data_roots({dir.path.string()});
    // Declared after the setup, so that the error count covers the load alone.
    LogCapture log;
    std::shared_ptr<Resource> res = loader.load(std::string("models/") + c.file);
    EXPECT_FALSE(res) << c.what;
    // Must be an ASSERT, because the next line reads errors()[0].
    ASSERT_EQ(log.errors().size(), 1u) << c.what;
    EXPECT_NE(log.errors()[0].find(c.file), std::string::npos) << c.what << ": " << log.errors()[0];
  }
}

// Calls load_from_file directly and reads its error string, which must hold the full path as well
// as the reason for the refusal.
TEST(GltfImport, IndicesThatAreNotWholeNumbersInRangeAreRefusedNamingTheFile) {
  // Float data cast to integers unchecked is undefined; these values came from corrupt files.
  auto float_indices = [](std::vector<float> values) {
    return [values](const fs::path& p) {
      tinygltf::Model m = tiny_model();
      m.meshes[1].primitives[0].indices = add_accessor(m, values, TINYGLTF_TYPE_SCALAR, values.size());
      write(m, p, false);
    };
  };
  auto joints = [](float bad) {
    return [bad](const fs::path& p) {
      tinygltf::Model m = tiny_model();
      // Changes the first slot of the third vertex, the one with weight 1. 1.2e24 and -2.8e38 fit
      // no 32-bit integer, and 0.5 would truncate to joint 0, which exists, so a plain cast would
      // accept it unnoticed.
      int replaced = add_accessor(m, {0, 0, 0, 0, 1, 0, 0, 0, bad, 0, 0, 0}, TINYGLTF_TYPE_VEC4, 3);
      m.meshes[0].primitives[0].attributes["JOINTS_0"] = replaced;
      write(m, p, false);
    };
  };
  auto text = [](const std::string& body) {
    return [body](const fs::path& p) { std::ofstream(p, std::ios::binary) << body; };
  };
  // The brackets balance, so the text is well-formed JSON and its depth alone is the reason to
  // refuse it.
  std::string deep = R"({"asset": {"version": "2.0", "extras": )" + std::string(20000, '[') + std::string(20000, ']') + "}}";
  // File name, maker and the text the error must contain. 1e400 is above the largest double, about
  // 1.8e308, and follows a newline, hence ":2:"; the nested arrays are all on one line, hence
  // ":1:".
  const std::tuple<const char*, std::function<void(const fs::path&)>, const char*> cases[] = {
      {"minus_one.gltf", float_indices({-1, 0, 1}), "indices must be unsigned integers"},
      {"huge_index.gltf", float_indices({1.2e24f, 0, 1}), "indices must be unsigned integers"},
      {"negative_joint.gltf", joints(-2.8e38f), "joint index that is not a whole number"},
      {"huge_joint.gltf", joints(1.2e24f), "joint index that is not a whole number"},
      {"half_joint.gltf", joints(0.5f), "joint index that is not a whole number"},
      {"beyond_double.gltf", text("{\"asset\": {\"version\": \"2.0\"},\n\"nodes\": [{\"scale\": [1e400, 1, 1]}]}"),
       "beyond_double.gltf:2: number out of range"},
      {"deep_extras.gltf", text(deep), "deep_extras.gltf:1: nesting deeper than"},
      {"oversized.glb",
       [](const fs::path& p) {
         write(tiny_model(), p, true);
         // One byte past the limit is the smallest size that has to be refused.
         fs::resize_file(p, GltfScene::MAX_FILE_BYTES + 1);  // sparse: no disk taken
       },
       "more than the limit"},
  };
  for (const auto& [file, make, reason] : cases) {
    SCOPED_TRACE(file);
    TempDir dir;
    make(dir.path / "models" / file);
    std::string error;
    EXPECT_EQ(GltfScene::load_from_file((dir.path / "models" / file).string(), error), nullptr);
    EXPECT_NE(error.find((dir.path / "models" / file).string()), std::string::npos) << error;
    EXPECT_NE(error.find(reason), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace qv
