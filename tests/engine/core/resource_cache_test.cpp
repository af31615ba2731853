// The resource cache across scene changes: what the scene that left used is still there for the
// next one, and freed one change later when no scene took it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/display_server.h"
#include "engine/core/os.h"
#include "engine/core/resource.h"
#include "engine/core/scene_tree.h"

namespace qv {

class CacheTestResource : public Resource {
  QV_CLASS(CacheTestResource, Resource)
};
QV_REGISTER_CLASS(CacheTestResource) {}

namespace {

int g_decodes = 0;

[[maybe_unused]] const bool kCountingLoader = [] {
  ResourceLoader::register_loader(".counted", [](const std::string&, const std::string&, std::string&)
                                                  -> std::shared_ptr<Resource> {
    ++g_decodes;
    return std::make_shared<CacheTestResource>();
  });
  return true;
}();

/// A node holding a resource, as a scene's node holds its texture.
class HolderNode : public Node {
 public:
  std::shared_ptr<Resource> held;
};

class ResourceCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qv_cache_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    _root = tmpl;
    for (const char* name : {"sky.counted", "other.counted"}) std::ofstream(_root + "/" + name) << "x";
    std::ofstream(_root + "/level.scene.json") << R"({"root": {"name": "Level", "type": "Node"}})";
    tree.resources().set_data_roots({_root});
    g_decodes = 0;
  }
  void TearDown() override { std::filesystem::remove_all(_root); }

  /// Makes a scene holding the resource at `path` (none when empty) the current one, and draws a
  /// frame.
  void show_scene(const std::string& path) {
    auto scene = std::make_unique<HolderNode>();
    if (!path.empty()) scene->held = tree.resources().load(path);
    tree.set_current_scene(std::move(scene));
    tree.iteration(1.0 / 60.0);  // the scene that left is freed at the end of the frame
  }

  SceneTree tree;

 private:
  std::string _root;
};

TEST_F(ResourceCacheTest, TheNextSceneFindsWhatTheLastOneUsed) {
  show_scene("sky.counted");
  show_scene("sky.counted");  // a retry: loaded while the old scene is still in
  show_scene("");             // a menu without it
  show_scene("sky.counted");  // back to the level
  EXPECT_EQ(g_decodes, 1);
}

TEST_F(ResourceCacheTest, WhatNoSceneUsesIsFreedOneChangeLater) {
  show_scene("sky.counted");
  std::weak_ptr<Resource> sky = tree.resources().load("sky.counted");
  show_scene("other.counted");
  EXPECT_FALSE(sky.expired()) << "held for the scene after the one that used it";
  show_scene("other.counted");
  EXPECT_TRUE(sky.expired()) << "two changes without a user";
  show_scene("sky.counted");
  EXPECT_EQ(g_decodes, 3) << "sky, other, then sky decoded again";
}

TEST_F(ResourceCacheTest, ASceneFileStaysParsedWhileItsSceneIsInAndOneChangeAfter) {
  std::weak_ptr<Resource> parsed;
  {
    auto scene = tree.resources().load_as<SceneResource>("level");
    ASSERT_TRUE(scene);
    parsed = scene;
    tree.set_current_scene(scene->instantiate());
  }
  tree.iteration(1.0 / 60.0);
  EXPECT_FALSE(parsed.expired()) << "kept by the scene built from it";
  show_scene("");
  ASSERT_FALSE(parsed.expired()) << "held for the scene after it";
  EXPECT_EQ(tree.resources().load("level"), parsed.lock()) << "a retry builds from the parsed file";
  show_scene("");
  EXPECT_TRUE(parsed.expired()) << "freed at the second change without a scene from it";
}

TEST_F(ResourceCacheTest, ClearingTheCacheDropsTheHold) {
  show_scene("sky.counted");
  std::weak_ptr<Resource> sky = tree.resources().load("sky.counted");
  show_scene("");
  tree.resources().clear_cache();
  EXPECT_TRUE(sky.expired());
}

}  // namespace
}  // namespace qv
