// The level table's rows and lookups, with the exact messages of each miss.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "game/app/level_catalog.h"

namespace qv {
namespace {

// Checks the rules that hold for each row, then compares a few complete rows in which the names do
// not simply follow from the key.
TEST(LevelCatalogTest, TableHasTwentySevenRowsWithItsRegularities) {
  const std::vector<LevelRecord> levels = LevelCatalog::get_levels();
  ASSERT_EQ(levels.size(), 27u);
  for (size_t i = 0; i < levels.size(); ++i) {
    const LevelRecord& r = levels[i];
    SCOPED_TRACE(r.key);
    EXPECT_EQ(r.order, int(i) + 1);
    EXPECT_EQ(r.minigame_scene_path, r.scene_path + "_minigame");
    // substr(6) drops "level_", so level_03_2 gives "03_2" and the key REWARD_HINT_LEVEL_03_2.
    EXPECT_EQ(r.hint_translation_key, "REWARD_HINT_LEVEL_" + r.key.substr(6));
  }
  // The first and last rows plus rows from the split levels 3 and 6. Their scene and card names
  // cannot be derived from the key: level_03_2 uses the scene level_03_reverse_goal, and
  // level_06_1 uses LevelCard06 without a suffix.
  const LevelRecord expected[] = {
      {"level_01", 1, "01", "LevelCard01", "scenes/levels/level_01_own_goal", "scenes/levels/level_01_own_goal_minigame",
       "assets/UI/HUD/level1.png", "REWARD_HINT_LEVEL_01"},
      {"level_03_2", 4, "3.2", "LevelCard03_2", "scenes/levels/level_03_reverse_goal",
       "scenes/levels/level_03_reverse_goal_minigame", "assets/UI/HUD/level3_2.png", "REWARD_HINT_LEVEL_03_2"},
      {"level_06_1", 7, "6.1", "LevelCard06", "scenes/levels/level_06_1_goal_side_sign",
       "scenes/levels/level_06_1_goal_side_sign_minigame", "assets/UI/HUD/level6_1.png", "REWARD_HINT_LEVEL_06_1"},
      {"level_06_3", 9, "6.3", "LevelCard06_3", "scenes/levels/level_06_read_the_sign",
       "scenes/levels/level_06_read_the_sign_minigame", "assets/UI/HUD/level6_3.png", "REWARD_HINT_LEVEL_06_3"},
      {"level_24", 27, "24", "LevelCard24", "scenes/levels/level_24_fake_goals",
       "scenes/levels/level_24_fake_goals_minigame", "assets/UI/HUD/level24.png", "REWARD_HINT_LEVEL_24"},
  };
  for (const LevelRecord& e : expected) EXPECT_EQ(LevelCatalog::get_level_by_key(e.key), e);
  EXPECT_EQ(LevelCatalog::get_all_level_keys()[2], "level_03_1");
}

TEST(LevelCatalogTest, HandsOutCopies) {
  // Changing a returned list or record must not reach the table, or one caller could alter the
  // levels that later callers see.
  std::vector<LevelRecord> levels = LevelCatalog::get_levels();
  levels[0].key = "changed";
  LevelRecord one = LevelCatalog::get_level_by_order(1);
  one.scene_path.clear();
  EXPECT_EQ(LevelCatalog::get_levels()[0].key, "level_01");
  EXPECT_EQ(LevelCatalog::get_level_by_order(1).scene_path, "scenes/levels/level_01_own_goal");
}

// Two kinds of lookup: those that return a record or a bool miss silently, while those that
// resolve a single value return "" or -1 and log an error.
TEST(LevelCatalogTest, LookupsAndTheirMisses) {
  LogCapture log;
  EXPECT_TRUE(LevelCatalog::get_level_by_order(0).is_empty());
  EXPECT_TRUE(LevelCatalog::get_level_by_order(28).is_empty());
  // Level 3 exists only as level_03_1 and level_03_2, so the bare key has no row. Keys are matched
  // exactly, without trimming or case folding.
  EXPECT_TRUE(LevelCatalog::get_level_by_key("level_03").is_empty());
  EXPECT_FALSE(LevelCatalog::has_level_key(" level_01"));
  EXPECT_FALSE(LevelCatalog::has_level_key("LEVEL_01"));
  EXPECT_TRUE(log.entries().empty());

  // Level 3 takes two rows, so later orders are shifted: 01, 02, 03_1, 03_2, 04, 05 makes level_05
  // the sixth.
  EXPECT_EQ(LevelCatalog::get_order_for_key("level_05"), 6);
  EXPECT_EQ(LevelCatalog::get_order_for_key("level_03"), -1);
  EXPECT_EQ(LevelCatalog::get_key_for_order(28), "");
  EXPECT_EQ(LevelCatalog::get_hint_translation_key_for_key("level_06"), "");
  EXPECT_EQ(LevelCatalog::get_player_level_group_id_for_level_key("level_00"), "");
  EXPECT_EQ(LevelCatalog::get_scene_path_for_key("x"), "");
  EXPECT_EQ(LevelCatalog::get_minigame_scene_path_for_key("x"), "");
  EXPECT_EQ(LevelCatalog::get_hud_path_for_key("x"), "");
  // One message for each of the seven misses above, in call order; the successful lookup of
  // level_05 adds none.
  EXPECT_EQ(log.errors(), (std::vector<std::string>{
                              "LevelCatalog has no level key: level_03",
                              "LevelCatalog has no level order: 28",
                              "LevelCatalog cannot resolve hint translation key for missing key: level_06",
                              "LevelCatalog cannot resolve player level group for missing key: level_00",
                              "LevelCatalog cannot resolve scene path for missing key: x",
                              "LevelCatalog cannot resolve minigame scene path for missing key: x",
                              "LevelCatalog cannot resolve HUD path for missing key: x",
                          }));

  // A scene path lookup also accepts the minigame variant and leads to the same row.
  EXPECT_EQ(LevelCatalog::get_level_by_scene_path("scenes/levels/level_08_equals_what_minigame").key, "level_08");
  EXPECT_TRUE(LevelCatalog::has_scene_path("scenes/levels/level_03_reverse_goal"));
  // The tutorial scene is not a catalogue level.
  EXPECT_FALSE(LevelCatalog::has_scene_path("scenes/levels/level_00_tutorial"));
  EXPECT_EQ(LevelCatalog::get_minigame_scene_path_for_key("level_10"), "scenes/levels/level_10_trophy_gate_minigame");
}

TEST(LevelCatalogTest, PlayerLevelGroupsAndComingSoon) {
  // Rows and player levels differ because split levels count once for the player: level 3 has two
  // rows and level 6 has three, so 27 - 1 - 2 = 24.
  EXPECT_EQ(LevelCatalog::get_real_level_count(), 27);
  EXPECT_EQ(LevelCatalog::get_player_level_count(), 24);
  std::vector<std::string> groups = LevelCatalog::get_player_level_group_ids();
  ASSERT_EQ(groups.size(), 24u);
  // With the splits merged, a group's index is its number minus one.
  EXPECT_EQ(groups[2], "03");
  EXPECT_EQ(groups[5], "06");
  EXPECT_EQ(groups[23], "24");
  EXPECT_EQ(LevelCatalog::get_player_level_group_id_for_level_key("level_06_3"), "06");
  EXPECT_EQ(LevelCatalog::get_player_level_group_id_for_level_key("level_24"), "24");
  // The placeholder card takes the number after the last player level, here 24 + 1.
  EXPECT_EQ(LevelCatalog::get_coming_soon_display_id(), "25");
  EXPECT_EQ(LevelCatalog::get_coming_soon_display_id_for_player_level_count(24), "25");
  EXPECT_EQ(LevelCatalog::get_coming_soon_display_id_for_player_level_count(99), "100");

  struct GroupCase {
    const char* display_id;
    const char* group;
    // Null means that the case must not log an error.
    const char* error;
  };
  // The group is the integer before the dot, padded to two digits: " 3.1 " is trimmed, cut to "3"
  // and becomes "03". A plus sign is accepted. The error quotes the id untrimmed, which is why "
  // a.1" leaves two spaces after the colon.
  const GroupCase cases[] = {
      {" 3.1 ", "03", nullptr},
      {"7", "07", nullptr},
      {"+5.2", "05", nullptr},
      {"  ", "", "LevelCatalog cannot resolve player level group from an empty display id."},
      {" a.1", "", "LevelCatalog display id must start with an integer group:  a.1"},
      {".5", "", "LevelCatalog display id must start with an integer group: .5"},
  };
  for (const GroupCase& c : cases) {
    // A new capture for each case keeps one case's error out of the next comparison.
    LogCapture log;
    EXPECT_EQ(LevelCatalog::get_player_level_group_id_for_display_id(c.display_id), c.group) << c.display_id;
    EXPECT_EQ(log.errors(), c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{});
  }
  LogCapture log;
  EXPECT_EQ(LevelCatalog::get_coming_soon_display_id_for_player_level_count(0), "");
  EXPECT_TRUE(log.contains("LevelCatalog requires a positive player level count for Coming Soon."));
}

TEST(LevelCatalogTest, NextLevel) {
  EXPECT_EQ(LevelCatalog::get_next_level_key("level_03_1"), "level_03_2");
  // Succession follows the row order, so the last part of a split level leads to the next whole
  // level.
  EXPECT_EQ(LevelCatalog::get_next_level_key("level_06_3"), "level_07");
  EXPECT_EQ(LevelCatalog::get_next_level_key("level_24"), "");
  EXPECT_EQ(LevelCatalog::get_next_minigame_scene_path("level_01"), "scenes/levels/level_02_moving_decoy_minigame");
  EXPECT_EQ(LevelCatalog::get_next_minigame_scene_path("level_24"), "");
  LogCapture log;
  // An unknown key gives the same empty string as the last level does, but it also logs an error,
  // so the string alone does not tell the two apart.
  EXPECT_EQ(LevelCatalog::get_next_level_key("level_25"), "");
  EXPECT_EQ(log.errors(), std::vector<std::string>{"LevelCatalog has no level key: level_25"});
}

}  // namespace
}  // namespace qv
