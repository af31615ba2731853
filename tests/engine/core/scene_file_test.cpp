// Scene files: full checking at load time, instancing with overrides, write-back, threaded load.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "engine/core/display_server.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/node3d.h"
#include "engine/core/os.h"
#include "engine/core/scene_file.h"
#include "engine/core/scene_tree.h"

namespace qv {

/// A resource with a couple of settings, described inline or loaded from a ".testmat" file.
class SceneTestMaterial : public Resource {
  // Registered under this class name, so scene files can write it inline as "type":
  // "SceneTestMaterial". As a node's type it is refused, since it derives from Resource and not
  // from Node.
  QV_CLASS(SceneTestMaterial, Resource)

 public:
  // The conversion and round-trip tests use 0.75, 0.25 and 0.125: each differs from this default
  // and is exact in binary, so comparing the floats with EXPECT_EQ holds.
  float roughness = 0.5f;
  Color albedo{1, 1, 1, 1};
};

// A resource that is not a SceneTestMaterial. It is the wrong class for the material setting in
// one bad scene, and the result of the ".slow" loader.
class SceneTestOtherResource : public Resource {
  QV_CLASS(SceneTestOtherResource, Resource)
};

/// A node with one setting of each kind scene files convert.
class SceneProbe : public Node3D {
  QV_CLASS(SceneProbe, Node3D)

 public:
  // The registration below repeats these values as numbers, so reordering the names here means
  // changing that table too.
  enum class Mode { IDLE, ACTIVE };
  float mass = 1.0f;
  int count = 0;
  bool enabled = true;
  std::string label;
  Color tint{1, 1, 1, 1};
  Rect2 area;
  NodePath target;
  Mode mode = Mode::IDLE;
  std::vector<int> steps;
  std::vector<Vector3> points;
  // Null until a setting fills it. A material from a file is shared with the loader's cache, while
  // an inline one has no path.
  std::shared_ptr<SceneTestMaterial> material;
  Transform3D offset;
};

// The names given here are the keys a scene file may use under "settings"; a key without a
// property is refused as an unknown setting.
QV_REGISTER_CLASS(SceneTestMaterial) {
  c.property("roughness", &SceneTestMaterial::roughness);
  c.property("albedo", &SceneTestMaterial::albedo);
}
// No properties, but the registration itself matters: the class can be found by name, so an inline
// use fails for being the wrong class and not for an unknown type.
QV_REGISTER_CLASS(SceneTestOtherResource) {}
QV_REGISTER_CLASS(SceneProbe) {
  c.property("mass", &SceneProbe::mass);
  c.property("count", &SceneProbe::count);
  c.property("enabled", &SceneProbe::enabled);
  c.property("label", &SceneProbe::label);
  c.property("tint", &SceneProbe::tint);
  c.property("area", &SceneProbe::area);
  c.property("target", &SceneProbe::target);
  // Files hold the name and the member holds the number. The error for an unknown name lists the
  // choices in this order, "IDLE, ACTIVE".
  c.enum_property("mode", &SceneProbe::mode, {{"IDLE", 0}, {"ACTIVE", 1}});
  c.property("steps", &SceneProbe::steps);
  c.property("points", &SceneProbe::points);
  c.property("material", &SceneProbe::material);
  c.property("offset", &SceneProbe::offset);
}

namespace {

// ".testmat" files hold "roughness" as text; ".slow" files block until the test lets them go.
std::mutex g_slow_mutex;
// Wakes the ".slow" loader after g_slow_release has been set under g_slow_mutex.
std::condition_variable g_slow_cv;
bool g_slow_release = false;
// Atomic because the test polls it without taking the mutex.
std::atomic<bool> g_slow_started{false};
// Written before g_slow_started turns true, so a test that has seen the flag may read it without
// the lock.
std::thread::id g_slow_thread;

// The lambda runs during static initialization, so both extensions are registered before the tests
// start. The bool exists only to give the call a place to happen.
[[maybe_unused]] const bool kTestLoaders = [] {
  ResourceLoader::register_loader(".testmat", [](const std::string& file, const std::string&, std::string& error)
                                                  -> std::shared_ptr<Resource> {
    // read_text_file gets the caller's error string, so the null return below needs no message of
    // its own.
    auto text = read_text_file(file, &error);
    if (!text) return nullptr;
    auto m = std::make_shared<SceneTestMaterial>();
    // stof reads the leading number and ignores what follows it, so a line end after "0.75" would
    // change nothing.
    m->roughness = std::stof(*text);
    return m;
  });
  ResourceLoader::register_loader(".slow", [](const std::string&, const std::string&, std::string&)
                                               -> std::shared_ptr<Resource> {
    // Held while the thread id and the started flag are written; the wait below gives the mutex
    // up, which lets the test lock it to set the release flag.
    std::unique_lock lock(g_slow_mutex);
    g_slow_thread = std::this_thread::get_id();
    g_slow_started = true;
    // The predicate is tested before sleeping and after each wake-up, so a release that came first
    // returns at once and a spurious wake-up goes back to waiting.
    g_slow_cv.wait(lock, [] { return g_slow_release; });
    return std::make_shared<SceneTestOtherResource>();
  });
  return true;
}();

// Gives each test its own temporary data root and its own loader, so neither files nor cached
// resources carry over from one test to the next.
class SceneFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/qv_scenes_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    loader.set_data_roots({root});
  }
  void TearDown() override { std::filesystem::remove_all(root); }

  // Writes a file below the data root and creates the folders in `rel` first, so
  // "parts/a.scene.json" needs no setup. The stream is a temporary that closes at the end of its
  // statement, so the text is on disk before a loader reads it.
  void write(const std::string& rel, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(root + "/" + rel).parent_path());
    std::ofstream(root + "/" + rel) << text;
  }

  std::string root;
  ResourceLoader loader;
};

// Finds a node by path and reports a missing one with the path. The failure is not fatal, because
// ASSERT macros need a function returning void, so the caller may get null and has to check before
// using it.
template <typename T>
T* at(Node* root, const char* path) {
  T* n = root->get_node_as<T>(NodePath(path));
  EXPECT_NE(n, nullptr) << path;
  return n;
}

TEST_F(SceneFilesTest, ConvertsEverySettingKind) {
  write("mats/rough.testmat", "0.75");
  // Every value differs from the member's default, so a setting that was silently skipped would
  // show. "mass" is a whole number for a float and "count" is 4.0 for an int; both convert, while
  // the bad scenes below show 1.5 refused for an int.
  write("probe.scene.json", R"({"root": {"name": "P", "type": "SceneProbe", "groups": ["probes", "all"], "settings": {
    "mass": 3, "count": 4.0, "enabled": false, "label": "hi", "tint": "#ff000080", "area": [1, 2, 3, 4],
    "target": "../Other", "mode": "ACTIVE", "steps": [1, 2, 3], "points": [[0, 1, 2], [3, 4, 5]],
    "material": "mats/rough.testmat", "position": [1, 2, 3], "rotation_degrees": [0, 90, 0],
    "offset": {"position": [0, 0, 5], "scale": [2, 2, 2]}}}})");
  LogCapture log;
  std::unique_ptr<Node> node = loader.instantiate_scene("probe");
  // On failure the first logged error is printed, as it says which setting was refused; the check
  // for an empty log keeps [0] in range.
  ASSERT_NE(node, nullptr) << (log.errors().empty() ? "" : log.errors()[0]);
  auto* p = dynamic_cast<SceneProbe*>(node.get());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->get_name(), "P");
  EXPECT_EQ(p->mass, 3.0f);
  EXPECT_EQ(p->count, 4);
  EXPECT_FALSE(p->enabled);
  EXPECT_EQ(p->label, "hi");
  EXPECT_NEAR(p->tint.r, 1.0f, 1e-6);
  // The text form is #rrggbbaa: 80 in hex is 128, so alpha is 128 / 255, about 0.502.
  EXPECT_NEAR(p->tint.a, 128.0f / 255.0f, 1e-6);
  EXPECT_EQ(p->area, Rect2(1, 2, 3, 4));
  EXPECT_EQ(p->target.to_string(), "../Other");
  EXPECT_EQ(p->mode, SceneProbe::Mode::ACTIVE);
  EXPECT_EQ(p->steps, (std::vector<int>{1, 2, 3}));
  ASSERT_EQ(p->points.size(), 2u);
  EXPECT_EQ(p->points[1], Vector3(3, 4, 5));
  ASSERT_NE(p->material, nullptr);
  EXPECT_EQ(p->material->roughness, 0.75f);
  // The path stays as the scene file wrote it, relative to the data root, which is what packing
  // writes back later.
  EXPECT_EQ(p->material->get_path(), "mats/rough.testmat");
  EXPECT_EQ(p->get_position(), Vector3(1, 2, 3));
  EXPECT_NEAR(p->get_rotation_degrees().y, 90.0f, 1e-3);
  // The object form of a transform may leave parts out: this one gives position and scale but no
  // rotation.
  EXPECT_EQ(p->offset.origin, Vector3(0, 0, 5));
  EXPECT_NEAR(p->offset.get_scale().x, 2.0f, 1e-6);
  EXPECT_TRUE(p->is_in_group("probes"));
  EXPECT_TRUE(p->is_in_group("all"));
  EXPECT_EQ(p->get_scene_file_path(), "probe");
  EXPECT_TRUE(log.errors().empty());
}

TEST_F(SceneFilesTest, InlineResourcesAndMatrixTransforms) {
  // "albedo" has three numbers, so alpha becomes 1: [0, 0.5, 1] reads as (0, 0.5, 1, 1).
  write("s.scene.json", R"({"root": {"name": "P", "type": "SceneProbe", "settings": {
    "material": {"type": "SceneTestMaterial", "settings": {"roughness": 0.25, "albedo": [0, 0.5, 1]}},
    "transform": {"origin": [1, 0, 0], "basis": [[0, 0, -1], [0, 1, 0], [1, 0, 0]]}}}})");
  std::unique_ptr<Node> node = loader.instantiate_scene("s");
  // A refused load gives a null node, and dynamic_cast of null is null, so the one assertion below
  // covers both a failed load and a wrong class.
  auto* p = dynamic_cast<SceneProbe*>(node.get());
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->material, nullptr);
  EXPECT_EQ(p->material->roughness, 0.25f);
  EXPECT_EQ(p->material->albedo, Color(0, 0.5f, 1, 1));
  // An inline resource has no file behind it, which the empty path tells apart from one loaded by
  // name.
  EXPECT_TRUE(p->material->get_path().empty());
  EXPECT_EQ(p->get_transform().origin, Vector3(1, 0, 0));
  // The matrix is not symmetric, so a transposed reading would show: the x axis would come out as
  // (0, 0, 1).
  EXPECT_EQ(p->get_transform().basis[0], Vector3(0, 0, -1)) << "basis lists the x, y and z axes";
}

struct BadScene {
  // Becomes part of the test's name, so it has to be unique and made of letters, digits or
  // underscores.
  const char* label;
  const char* file;     // written as bad.scene.json unless it names another
  // Always written to bad.scene.json, even when `file` names another scene; the cycle case passes
  // "{}" only as filler.
  const char* text;
  std::vector<const char*> fragments;  // each must appear in the single error
};

// Adds the parameter to the fixture, so every case runs with a fresh data root and loader.
class BadSceneTest : public SceneFilesTest, public ::testing::WithParamInterface<BadScene> {};

TEST_P(BadSceneTest, FailsWithOneErrorNamingFileNodeAndSetting) {
  const BadScene& c = GetParam();
  // These two scenes instance each other: loading parts/a leads to parts/b and back to parts/a,
  // which is the chain the cycle error prints.
  write("parts/a.scene.json", R"({"root": {"name": "A", "type": "Node", "children": [{"name": "B", "instance": "parts/b"}]}})");
  write("parts/b.scene.json", R"({"root": {"name": "B", "type": "Node", "children": [{"name": "A", "instance": "parts/a"}]}})");
  // The root is a SceneProbe and Inner a plain Node3D, so "mass" is a known setting on X but an
  // unknown one on X/Inner.
  write("parts/ok.scene.json", R"({"root": {"name": "Ok", "type": "SceneProbe", "children": [{"name": "Inner", "type": "Node3D"}]}})");
  write("bad.scene.json", c.text);
  LogCapture log;
  // Loading alone has to find the mistake; no node is built at this point.
  EXPECT_EQ(loader.load(c.file), nullptr);
  // Exactly one, so a follow-on error from the same mistake fails too. Counted before the second
  // attempt below, whose own messages do not matter here.
  ASSERT_EQ(log.errors().size(), 1u);
  const std::string e = log.errors()[0];
  for (const char* f : c.fragments) EXPECT_NE(e.find(f), std::string::npos) << "missing '" << f << "' in: " << e;
  EXPECT_EQ(loader.instantiate_scene(c.file), nullptr) << "a failed load never builds";
}

// Each fragment list pins the part of the message that helps an author. 1e39 fits a double but not
// a float, whose largest value is about 3.4e38, and 3000000000 is above the 32-bit maximum of
// 2147483647. List items count from zero, so the "x" in [1, "x"] is item 1. The malformed text has
// its double comma after two line breaks, hence "bad.scene.json:3:". Node paths start with the
// root's own name, as in 'R/C', while the keys under "overrides" leave it out.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadSceneTest,
    ::testing::Values(
        BadScene{"UnknownType", "bad", R"({"root": {"name": "R", "type": "Node", "children": [{"name": "C", "type": "Nope"}]}})",
                 {"bad.scene.json", "node 'R/C'", "unknown type 'Nope'"}},
        BadScene{"ResourceAsNode", "bad", R"({"root": {"name": "R", "type": "SceneTestMaterial"}})",
                 {"node 'R'", "not a node class"}},
        BadScene{"UnknownSetting", "bad", R"({"root": {"name": "R", "type": "SceneProbe", "settings": {"mas": 1}}})",
                 {"bad.scene.json", "node 'R'", "unknown setting 'mas'"}},
        BadScene{"WrongValueType", "bad",
                 R"({"root": {"name": "R", "type": "Node", "children": [{"name": "P", "type": "SceneProbe", "settings": {"mass": "heavy"}}]}})",
                 {"node 'R/P'", "setting 'mass'", "expected a real number, got text"}},
        BadScene{"FractionForInteger", "bad", R"({"root": {"name": "R", "type": "SceneProbe", "settings": {"count": 1.5}}})",
                 {"setting 'count'", "expected an integer"}},
        BadScene{"RealBeyondFloat", "bad", R"({"root": {"name": "R", "type": "SceneProbe", "settings": {"mass": 1e39}}})",
                 {"bad.scene.json", "setting 'mass'", "out of range"}},
        BadScene{"IntegerBeyondInt", "bad", R"({"root": {"name": "R", "type": "SceneProbe", "settings": {"count": 3000000000}}})",
                 {"bad.scene.json", "setting 'count'", "out of range"}},
        BadScene{"VectorBeyondFloat", "bad", R"({"root": {"name": "R", "type": "SceneProbe", "settings": {"position": [0, -1e39, 0]}}})",
                 {"bad.scene.json", "setting 'position'"}},
        BadScene{"ShortVector", "bad", R"({"root": {"name": "R", "type": "SceneProbe", "settings": {"position": [1, 2]}}})",
                 {"setting 'position'", "3D vector"}},
        BadScene{"BadListItem", "bad", R"({"root": {"name": "R", "type": "SceneProbe", "settings": {"steps": [1, "x"]}}})",
                 {"setting 'steps'", "item 1"}},
        BadScene{"UnknownEnumName", "bad", R"({"root": {"name": "R", "type": "SceneProbe", "settings": {"mode": "RUNNING"}}})",
                 {"setting 'mode'", "unknown value 'RUNNING'", "IDLE, ACTIVE"}},
        BadScene{"WrongInlineResourceClass", "bad",
                 R"({"root": {"name": "R", "type": "SceneProbe", "settings": {"material": {"type": "SceneTestOtherResource"}}}})",
                 {"setting 'material'", "not a SceneTestMaterial"}},
        BadScene{"MissingResourceFile", "bad",
                 R"({"root": {"name": "R", "type": "SceneProbe", "settings": {"material": "mats/none.testmat"}}})",
                 {"setting 'material'", "mats/none.testmat"}},
        BadScene{"MissingInstance", "bad", R"({"root": {"name": "R", "type": "Node", "children": [{"name": "X", "instance": "parts/missing"}]}})",
                 {"bad.scene.json", "node 'R/X'", "instance 'parts/missing'"}},
        BadScene{"InstanceCycle", "parts/a", "{}", {"a.scene.json", "instance cycle: parts/a -> parts/b -> parts/a"}},
        BadScene{"SettingOnInstancedRoot", "bad",
                 R"({"root": {"name": "R", "type": "Node", "children": [{"name": "X", "instance": "parts/ok", "settings": {"mass": []}}]}})",
                 {"node 'R/X'", "setting 'mass'"}},
        BadScene{"OverrideOfMissingNode", "bad",
                 R"({"root": {"name": "R", "type": "Node", "children": [{"name": "X", "instance": "parts/ok"}]}, "overrides": {"X/Nope": {"visible": false}}})",
                 {"node 'R/X/Nope'", "does not have"}},
        BadScene{"OverrideWrongSetting", "bad",
                 R"({"root": {"name": "R", "type": "Node", "children": [{"name": "X", "instance": "parts/ok"}]}, "overrides": {"X/Inner": {"mass": 2}}})",
                 {"node 'R/X/Inner'", "unknown setting 'mass' for Node3D"}},
        BadScene{"DuplicateChildName", "bad",
                 R"({"root": {"name": "R", "type": "Node", "children": [{"name": "A", "type": "Node"}, {"name": "A", "type": "Node3D"}]}})",
                 {"node 'R/A'", "same name"}},
        BadScene{"TypeAndInstance", "bad", R"({"root": {"name": "R", "type": "Node", "instance": "parts/ok"}})",
                 {"node 'R'", "exactly one of"}},
        BadScene{"MisspelledKey", "bad", R"({"root": {"name": "R", "type": "Node", "childs": []}})", {"unknown key 'childs'"}},
        BadScene{"MalformedJson", "bad", "{\n  \"root\": {\n    \"name\": \"R\",,\n  }\n}", {"bad.scene.json:3:"}}),
    [](const ::testing::TestParamInfo<BadScene>& p) { return std::string(p.param.label); });

TEST_F(SceneFilesTest, InstancesTakeSettingsAppendedChildrenAndOverrides) {
  write("parts/ball.scene.json", R"({"root": {"name": "Ball", "type": "SceneProbe", "settings": {"mass": 2},
    "children": [{"name": "Shape", "type": "SceneProbe", "settings": {"count": 1}}]}})");
  // Ball1 gets everything an instance can take: a setting, a group, an added child and an override
  // of an inner node. Ball2 takes nothing and shows that the shared part stays unchanged.
  write("level.scene.json", R"({"root": {"name": "Level", "type": "Node3D", "children": [
      {"name": "Ball1", "instance": "parts/ball", "settings": {"position": [0, 1, 2]}, "groups": ["balls"],
       "children": [{"name": "Extra", "type": "Node"}]},
      {"name": "Ball2", "instance": "parts/ball"}]},
    "overrides": {"Ball1/Shape": {"count": 5, "label": "over"}}})");
  std::unique_ptr<Node> level = loader.instantiate_scene("level");
  ASSERT_NE(level, nullptr);
  auto* ball1 = at<SceneProbe>(level.get(), "Ball1");
  auto* ball2 = at<SceneProbe>(level.get(), "Ball2");
  auto* shape1 = at<SceneProbe>(level.get(), "Ball1/Shape");
  auto* shape2 = at<SceneProbe>(level.get(), "Ball2/Shape");
  // at() only records a missing node, so this stops the test before a null pointer is used.
  ASSERT_TRUE(ball1 && ball2 && shape1 && shape2);
  EXPECT_EQ(ball1->mass, 2.0f) << "the instanced scene's own settings stay";
  EXPECT_EQ(ball1->get_position(), Vector3(0, 1, 2));
  EXPECT_EQ(ball2->get_position(), Vector3(0, 0, 0));
  EXPECT_TRUE(ball1->is_in_group("balls"));
  EXPECT_EQ(shape1->count, 5);
  EXPECT_EQ(shape1->label, "over");
  EXPECT_EQ(shape2->count, 1) << "an override touches only its own path";
  // Shape comes from the instanced scene and Extra from the level.
  ASSERT_EQ(ball1->get_child_count(), 2);
  EXPECT_EQ(ball1->get_child(1)->get_name(), "Extra") << "children are appended after the instance's own";

  EXPECT_EQ(level->get_scene_file_path(), "level");
  EXPECT_EQ(level->get_owner(), nullptr);
  EXPECT_EQ(ball1->get_scene_file_path(), "parts/ball");
  EXPECT_EQ(ball1->get_owner(), level.get());
  EXPECT_EQ(shape1->get_owner(), ball1) << "nodes inside an instance belong to its root";
  // Extra sits below Ball1 but is declared by the level file, so its owner is the level's root and
  // not the instance's root as for Shape.
  EXPECT_EQ(level->get_node_or_null(NodePath("Ball1/Extra"))->get_owner(), level.get());

  // Built from the same loader, so both trees come from one scene description; writing to the
  // second must not reach the first.
  std::unique_ptr<Node> again = loader.instantiate_scene("level");
  ASSERT_NE(again, nullptr);
  at<SceneProbe>(again.get(), "Ball1/Shape")->count = 9;
  EXPECT_EQ(shape1->count, 5) << "instances share no state";
}

TEST_F(SceneFilesTest, PackAndSaveRoundTrip) {
  write("parts/ball.scene.json", R"({"root": {"name": "Ball", "type": "SceneProbe", "settings": {"mass": 2},
    "children": [{"name": "Shape", "type": "SceneProbe", "settings": {"count": 1}}]}})");
  write("mats/rough.testmat", "0.75");
  write("level.scene.json", R"({"root": {"name": "Level", "type": "Node3D", "children": [
      {"name": "Ball1", "instance": "parts/ball", "settings": {"position": [0, 1, 2]}},
      {"name": "Prop", "type": "SceneProbe", "groups": ["props"], "settings": {"label": "x",
       "material": "mats/rough.testmat", "tint": [0.1, 0.2, 0.3, 1]}}]},
    "overrides": {"Ball1/Shape": {"count": 5}}})");
  std::unique_ptr<Node> level = loader.instantiate_scene("level");
  ASSERT_NE(level, nullptr);
  // Changes made in code, as a tool would.
  at<SceneProbe>(level.get(), "Ball1/Shape")->mode = SceneProbe::Mode::ACTIVE;
  // A node no file knows about, holding a material without a path, so packing has to write both
  // out in full below the instance.
  auto extra = std::make_unique<SceneProbe>();
  extra->set_name("Extra");
  extra->material = std::make_shared<SceneTestMaterial>();
  extra->material->roughness = 0.125f;
  extra->set_rotation_degrees({0, 45, 0});
  at<Node>(level.get(), "Ball1")->add_child(std::move(extra));

  // Only differences are written: Ball1 is compared with parts/ball, and Prop with the defaults of
  // its class.
  std::shared_ptr<SceneFile> packed = SceneFile::pack(level.get(), &loader);
  ASSERT_NE(packed, nullptr);
  // Indexing a const json needs the key to exist and never adds it, so absent keys are tested with
  // contains().
  const nlohmann::json& doc = packed->get_document();
  const nlohmann::json& ball = doc["root"]["children"][0];
  EXPECT_EQ(ball["instance"], "parts/ball");
  EXPECT_FALSE(ball.contains("type"));
  EXPECT_FALSE(ball["settings"].contains("mass")) << "equal to the instanced scene: not written";
  // The count comes from the level's own override and the mode from the change in code; both end
  // up under the one path.
  EXPECT_EQ(doc["overrides"]["Ball1/Shape"]["count"], 5);
  EXPECT_EQ(doc["overrides"]["Ball1/Shape"]["mode"], "ACTIVE") << "enumerations are written by name";
  const nlohmann::json& prop = doc["root"]["children"][1]["settings"];
  EXPECT_EQ(prop["material"], "mats/rough.testmat");
  // 0.1f widened to a double is about 0.10000000149, so this equality holds only if the value is
  // written with the digits a float needs.
  EXPECT_EQ(prop["tint"][0], 0.1) << "floats are written at their own precision";
  EXPECT_FALSE(prop.contains("mass")) << "default settings are not written";
  // Nothing was set on the root, so not even an empty object is written.
  EXPECT_FALSE(doc["root"].contains("settings"));

  // Written only to create the "out" folder that save() writes into.
  write("out/.keep", "");
  std::string error;
  ASSERT_TRUE(packed->save(root + "/out/level2.scene.json", &error)) << error;
  // A new loader starts with an empty cache, so the copy is built from the files on disk and not
  // from objects left by the first load.
  ResourceLoader fresh;
  fresh.set_data_roots({root});
  LogCapture log;
  std::unique_ptr<Node> copy = fresh.instantiate_scene("out/level2");
  ASSERT_NE(copy, nullptr) << (log.errors().empty() ? "" : log.errors()[0]);
  auto* shape = at<SceneProbe>(copy.get(), "Ball1/Shape");
  auto* moved = at<SceneProbe>(copy.get(), "Ball1/Extra");
  auto* prop_copy = at<SceneProbe>(copy.get(), "Prop");
  ASSERT_TRUE(shape && moved && prop_copy);
  EXPECT_EQ(shape->count, 5);
  EXPECT_EQ(shape->mode, SceneProbe::Mode::ACTIVE);
  EXPECT_EQ(at<SceneProbe>(copy.get(), "Ball1")->get_position(), Vector3(0, 1, 2));
  ASSERT_NE(moved->material, nullptr);
  EXPECT_EQ(moved->material->roughness, 0.125f);
  EXPECT_NEAR(moved->get_rotation_degrees().y, 45.0f, 1e-4);
  EXPECT_EQ(prop_copy->label, "x");
  EXPECT_EQ(prop_copy->tint, Color(0.1f, 0.2f, 0.3f, 1.0f));
  EXPECT_TRUE(prop_copy->is_in_group("props"));
  EXPECT_EQ(at<Node>(copy.get(), "Ball1")->get_scene_file_path(), "parts/ball");
  // The copy came from out/level2 and the first tree from level, so equality also shows that the
  // scene's own path is not part of the document.
  EXPECT_EQ(SceneFile::pack(copy.get(), &fresh)->get_document(), doc) << "packing is stable";
}

TEST_F(SceneFilesTest, ThreadedLoadStatuses) {
  // Refers to another scene and to a resource file, so the background load has to follow both
  // kinds of reference.
  write("ok.scene.json", R"({"root": {"name": "Ok", "type": "Node", "children": [
    {"name": "Part", "instance": "parts/p", "settings": {"material": "mats/m.testmat"}}]}})");
  write("parts/p.scene.json", R"({"root": {"name": "P", "type": "SceneProbe"}})");
  write("mats/m.testmat", "0.5");
  write("broken.scene.json", R"({"root": {"name": "B", "type": "Nope"}})");
  // Empty, as the ".slow" loader never reads its file.
  write("big.slow", "");
  using S = ResourceLoader::ThreadLoadStatus;
  LogCapture log;

  // A path that cannot be found is refused by the request itself and leaves no status behind. It
  // also logs nothing, as the check for an empty log further down covers this call too.
  EXPECT_FALSE(loader.load_threaded_request("missing"));
  EXPECT_EQ(loader.load_threaded_get_status("missing"), S::INVALID_RESOURCE);
  EXPECT_EQ(loader.load_threaded_get_status("ok"), S::INVALID_RESOURCE) << "never requested";

  // Reset before the request: a value left true by a repeated run would let the slow load finish
  // at once, and the IN_PROGRESS checks would fail.
  g_slow_release = false;
  g_slow_started = false;
  // Requested first on purpose, as it holds up the loading thread and keeps "ok" waiting in the
  // queue.
  ASSERT_TRUE(loader.load_threaded_request("big.slow"));
  ASSERT_TRUE(loader.load_threaded_request("ok"));
  ASSERT_TRUE(loader.load_threaded_request("ok")) << "a second request joins the first";
  while (!g_slow_started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_NE(g_slow_thread, std::this_thread::get_id()) << "loads run on a background thread";
  EXPECT_EQ(loader.load_threaded_get_status("big.slow"), S::IN_PROGRESS);
  EXPECT_EQ(loader.load_threaded_get_status("ok"), S::IN_PROGRESS) << "queued behind the slow load";
  {
    // Changing the flag under the mutex closes a gap: without it the loader could find the flag
    // false, miss the notify and then sleep for good.
    std::lock_guard lock(g_slow_mutex);
    g_slow_release = true;
  }
  g_slow_cv.notify_all();
  // Called straight after the release with no wait for a status, so it has to block until the load
  // is done.
  EXPECT_NE(std::dynamic_pointer_cast<SceneTestOtherResource>(loader.load_threaded_get("big.slow")), nullptr);

  // Polls up to 5000 times, a millisecond apart, so a stuck load fails the comparison after some
  // five seconds and does not hang the run. On a timeout it returns IN_PROGRESS.
  auto wait_done = [&](const std::string& path) {
    S s = S::IN_PROGRESS;
    for (int i = 0; i < 5000 && s == S::IN_PROGRESS; ++i) {
      s = loader.load_threaded_get_status(path);
      if (s == S::IN_PROGRESS) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return s;
  };
  EXPECT_EQ(wait_done("ok"), S::LOADED);
  // Taking the result ends the request, but the scene stays in the loader's cache, so the plain
  // load below returns the same object.
  auto scene = std::dynamic_pointer_cast<SceneFile>(loader.load_threaded_get("ok"));
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene, loader.load("ok")) << "threaded results share the cache";
  std::unique_ptr<Node> built = scene->instantiate();
  ASSERT_NE(built, nullptr);
  auto* part = at<SceneProbe>(built.get(), "Part");
  ASSERT_NE(part, nullptr);
  // Compares pointers: equal contents in a second copy would not pass.
  EXPECT_EQ(part->material, loader.load("mats/m.testmat")) << "referenced files were loaded by the thread, once";
  EXPECT_EQ(loader.load_threaded_get_status("ok"), S::INVALID_RESOURCE) << "taken";
  EXPECT_TRUE(log.errors().empty());

  // The file exists, so the request is accepted; the unknown type shows only once the thread
  // checks the content.
  ASSERT_TRUE(loader.load_threaded_request("broken"));
  EXPECT_EQ(wait_done("broken"), S::FAILED);
  // Asking does not use the result up: FAILED stays until the result is taken.
  EXPECT_EQ(loader.load_threaded_get_status("broken"), S::FAILED);
  EXPECT_EQ(log.errors().size(), 1u) << "the failure is logged once";
  EXPECT_EQ(loader.load_threaded_get("broken"), nullptr);
  EXPECT_EQ(log.errors().size(), 1u);
}

TEST(SceneTreeResourcesTest, TreeSearchesTheDefaultDataRoots) {
  SceneTree tree;
  EXPECT_EQ(tree.resources().get_data_roots(), default_data_roots());
  // Keeps the comparison above from passing with two empty lists.
  ASSERT_FALSE(default_data_roots().empty());
}

}  // namespace
}  // namespace qv
