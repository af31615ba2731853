// Scene files past the bounds that keep loading cheap: nesting, expansion through instances,
// instance chains and many siblings.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/scene_file.h"
#include "engine/core/resource.h"

namespace qv {
namespace {

class SceneBoundsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qv_scene_bounds_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    loader.set_data_roots({root});
  }
  void TearDown() override { std::filesystem::remove_all(root); }

  void write(const std::string& stem, const std::string& text) { std::ofstream(root + "/" + stem + ".scene.json") << text; }

  /// Loads `stem`, expecting it refused with one error that contains each fragment.
  void expect_refused(const std::string& stem, std::initializer_list<std::string> fragments) {
    LogCapture log;
    EXPECT_EQ(loader.instantiate_scene(stem), nullptr);
    ASSERT_FALSE(log.errors().empty());
    for (const std::string& f : fragments) EXPECT_NE(log.errors()[0].find(f), std::string::npos) << f << " in " << log.errors()[0];
  }

  std::string root;
  ResourceLoader loader;
};

TEST_F(SceneBoundsTest, DeepNestingIsRefusedNamingTheFile) {
  // 15,000 levels of children overflowed the stack of a recursive reader.
  std::string text = R"({"root": )";
  const int depth = 15000;
  for (int i = 0; i < depth; ++i) text += R"({"name": "N", "type": "Node", "children": [)";
  for (int i = 0; i < depth; ++i) text += "]}";
  text += "}";
  write("deep", text);
  expect_refused("deep", {root + "/deep.scene.json:1:", "nesting deeper than"});
}

TEST_F(SceneBoundsTest, ExpansionThroughInstancesIsRefusedPastTheNodeLimit) {
  // Each scene instances the one before twice: 22 of them would build 2^22 nodes.
  write("s0", R"({"root": {"name": "S", "type": "Node"}})");
  for (int k = 1; k <= 22; ++k)
    write(fmt::format("s{}", k), fmt::format(R"({{"root": {{"name": "S", "type": "Node", "children": [{{"name": "A", "instance": "s{0}"}}, )"
                                             R"({{"name": "B", "instance": "s{0}"}}]}}}})",
                                             k - 1));
  // s16, with 2^17 - 1 nodes, is the first scene past the limit; its file is named.
  expect_refused("s22", {root + "/s16.scene.json", fmt::format("more than {} nodes", SceneFile::MAX_NODES)});
  std::unique_ptr<Node> below = loader.instantiate_scene("s10");
  ASSERT_NE(below, nullptr);
}

TEST_F(SceneBoundsTest, InstanceChainsDeeperThanTheLimitAreRefused) {
  const size_t length = SceneFile::MAX_INSTANCE_DEPTH + 8;
  write("c0", R"({"root": {"name": "C", "type": "Node"}})");
  for (size_t k = 1; k <= length; ++k)
    write(fmt::format("c{}", k),
          fmt::format(R"({{"root": {{"name": "C", "type": "Node", "children": [{{"name": "I", "instance": "c{}"}}]}}}})", k - 1));
  expect_refused(fmt::format("c{}", length), {"instances nest more than"});
  EXPECT_NE(loader.instantiate_scene(fmt::format("c{}", SceneFile::MAX_INSTANCE_DEPTH - 1)), nullptr);
}

TEST_F(SceneBoundsTest, ManySiblingsLoadAndTheirNamesStayUnique) {
  // Checked against a set: a scan per child made this quadratic (minutes for 100,000).
  const int count = 100000 - 1;
  std::string text = R"({"root": {"name": "R", "type": "Node", "children": [)";
  for (int i = 0; i < count; ++i) text += fmt::format(R"({}{{"name": "n{}", "type": "Node"}})", i ? "," : "", i);
  text += "]}}";
  write("wide", text);
  std::unique_ptr<Node> wide = loader.instantiate_scene("wide");
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(wide->get_child_count(), count);
  EXPECT_EQ(wide->get_child(count - 1)->get_name(), fmt::format("n{}", count - 1));

  // Code that adds or renames children still gets unique names.
  Node* a = wide->add_child(std::make_unique<Node>());
  a->set_name("n5");
  EXPECT_EQ(a->get_name(), "n99999");
  Node* b = wide->add_child(std::make_unique<Node>());
  b->set_name("n2");
  EXPECT_EQ(b->get_name(), "n100000");
  std::unique_ptr<Node> gone = wide->remove_child(wide->get_child(7));
  b->set_name("n7");
  EXPECT_EQ(b->get_name(), "n7");
}

}  // namespace
}  // namespace qv
