// Every level scene of the level table that exists: it boots headless with its level key, leads
// to the next level, its light twin boots the same level, and no goal but the two main ones
// carries an authored material on its flashed meshes (the level root restores only theirs).
// Every level scene and twin, the tutorial's too, boots and plays a moment without an error: the
// HUD, the touch controls, the overlays and the panels find every node they need.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/mesh_instance3d.h"
#include "game/app/level_catalog.h"
#include "game/ui/level_hud.h"
#include "tests/support/level_session.h"

namespace qv::test {
namespace {

bool scene_exists(const std::string& path) {
  return std::filesystem::exists(std::filesystem::path(QUORVEL_SOURCE_DIR) / (path + ".scene.json"));
}

void collect_meshes(Node* node, std::vector<MeshInstance3D*>& out) {
  if (auto* mesh = dynamic_cast<MeshInstance3D*>(node)) out.push_back(mesh);
  for (Node* child : node->get_children()) collect_meshes(child, out);
}

/// Goals other than GoalOwn and GoalTarget whose TeamColorFeedback meshes carry an override.
std::vector<std::string> rule_goals_with_authored_feedback_looks(LevelManager* level) {
  std::vector<std::string> found;
  std::vector<Node*> pending{level};
  while (!pending.empty()) {
    Node* node = pending.back();
    pending.pop_back();
    for (Node* child : node->get_children()) pending.push_back(child);
    if (node->get_name() != "TeamColorFeedback") continue;
    Node* goal = node->get_parent();
    if (goal == level->get_node_or_null(level->own_goal_path) ||
        goal == level->get_node_or_null(level->target_goal_path))
      continue;
    std::vector<MeshInstance3D*> meshes;
    collect_meshes(node, meshes);
    for (MeshInstance3D* mesh : meshes)
      if (mesh->material_override) found.push_back(goal->get_path().to_string());
  }
  return found;
}

/// The order (index in the level table) of every level whose scene exists.
std::vector<size_t> built_levels() {
  std::vector<size_t> built;
  const std::vector<LevelRecord>& levels = LevelCatalog::LEVELS();
  for (size_t i = 0; i < levels.size(); ++i)
    if (scene_exists(levels[i].scene_path)) built.push_back(i);
  return built;
}

class LevelScenesTest : public ::testing::TestWithParam<size_t> {};

TEST_P(LevelScenesTest, BootsLeadsToTheNextAndItsTwinBootsTheSameLevel) {
  const std::vector<LevelRecord>& levels = LevelCatalog::LEVELS();
  const size_t i = GetParam();
  const LevelRecord& record = levels[i];
  {
    LevelSession session(record.scene_path);
    ASSERT_TRUE(session.booted()) << record.scene_path;
    EXPECT_EQ(session.level()->level_key, record.key);
    if (i + 1 < levels.size()) {
      EXPECT_EQ(session.level()->next_level_scene_path, levels[i + 1].scene_path);
    }
    EXPECT_EQ(rule_goals_with_authored_feedback_looks(session.level()), std::vector<std::string>{});
  }
  ASSERT_TRUE(scene_exists(record.minigame_scene_path));
  LevelSession twin(record.minigame_scene_path);
  ASSERT_TRUE(twin.booted()) << record.minigame_scene_path;
  EXPECT_EQ(twin.level()->level_key, record.key);
  EXPECT_EQ(twin.state(), LevelManager::PLAYING);
}

/// The scenes that exist among the tutorial's and every catalogued level's standard and twin scene.
std::vector<std::string> built_scenes() {
  std::vector<std::string> scenes;
  for (const char* tutorial : {"scenes/levels/level_00_tutorial", "scenes/levels/level_00_tutorial_minigame"})
    if (scene_exists(tutorial)) scenes.push_back(tutorial);
  for (const LevelRecord& record : LevelCatalog::LEVELS())
    for (const std::string& path : {record.scene_path, record.minigame_scene_path})
      if (scene_exists(path)) scenes.push_back(path);
  return scenes;
}

class LevelSceneBootTest : public ::testing::TestWithParam<std::string> {};

TEST_P(LevelSceneBootTest, BootsAndPlaysWithoutAnError) {
  LogCapture log;
  LevelSession session(GetParam());
  ASSERT_TRUE(session.booted()) << GetParam();
  session.step(60);
  EXPECT_EQ(log.errors(), std::vector<std::string>{});
  EXPECT_EQ(session.state(), LevelManager::PLAYING);
  EXPECT_NE(session.node<LevelHUD>("UI/HUD"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Scenes, LevelSceneBootTest, ::testing::ValuesIn(built_scenes()),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                           std::string name = param.param.substr(param.param.rfind('/') + 1);
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

INSTANTIATE_TEST_SUITE_P(Catalog, LevelScenesTest, ::testing::ValuesIn(built_levels()),
                         [](const ::testing::TestParamInfo<size_t>& param) {
                           return LevelCatalog::LEVELS()[param.param].key;
                         });

}  // namespace
}  // namespace qv::test
