// The level-select screen on its real scene: cards open or locked by the saved progress, the
// progress count, narrowing, the coming-soon card and its announcement, back navigation and the
// messages of a screen missing its authored nodes.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/log.h"
#include "engine/ui/label.h"
#include "game/app/scene_transition.h"
#include "game/ui/level_card.h"
#include "game/ui/level_select.h"
#include "tests/game/ui/menu_test_support.h"

namespace qv {
namespace {

/// A version-3 progress file: the highest unlocked order and the completed keys.
std::string progress(int highest, std::vector<std::string> completed = {}) {
  // Each key becomes a JSON member with the value true, and the separator goes before every key
  // but the first: {"level_01", "level_02"} gives "level_01": true, "level_02": true. An empty
  // list leaves the object as {}, which is still valid JSON. Keys are not escaped, so they must
  // hold no quotes or backslashes.
  std::string keys;
  for (const std::string& k : completed) keys += (keys.empty() ? "\"" : ", \"") + k + "\": true";
  return "{\"version\": 3, \"highest_unlocked_level\": " + std::to_string(highest) + ", \"completed_levels\": {" +
         keys + "}, \"tutorial_completed\": false}";
}

// Paired with progress(28, ...) to describe a finished game: the catalogue lists 27 records, so 28
// is one past the last order.
std::vector<std::string> all_keys() { return LevelCatalog::get_all_level_keys(); }

// Boots the real scene inside a menu rig and gives the tests short ways to read it. A test that
// needs another setup builds another SelectRig, as a started transition or an open dialog would
// carry over.
struct SelectRig {
  // `adjust` runs on the built scene before it becomes the current scene, so a changed list of
  // keys or a removed node is already in place when the screen sets itself up. An edit made
  // through `screen` after construction comes too late for that.
  explicit SelectRig(test::MenuRigOptions o = {}, std::function<void(LevelSelect&)> adjust = {}) : rig(std::move(o)) {
    std::unique_ptr<Node> built = rig.tree().resources().instantiate_scene("scenes/ui/level_select");
    screen = dynamic_cast<LevelSelect*>(built.get());
    // A non-fatal check, because gtest's ASSERT macros return from the function and cannot be used
    // in a constructor.
    EXPECT_NE(screen, nullptr);
    if (adjust) adjust(*screen);
    // Ownership passes to the tree here; `screen` stays as a plain pointer to the node and must
    // not outlive the rig.
    rig.tree().set_current_scene(std::move(built));
    rig.step(1);
  }
  // The result can be null, as in the test that removes LevelCard07, so the loops below test it
  // before use.
  LevelCard* card(const std::string& name) {
    return screen->get_node_as<LevelCard>(NodePath("ScreenScaleRoot/LevelGrid/" + name));
  }
  std::string text(const char* path) {
    auto* label = screen->get_node_as<Label>(NodePath(path));
    return label ? label->get_text() : "<none>";
  }
  std::string progress_text() { return text("ScreenScaleRoot/TopBar/ProgressLabel"); }
  /// The display ids of the visible catalogued cards that are open, in grid order.
  std::vector<std::string> open_ids() {
    // Walks the catalogue and not the grid's children, so neither the tutorial card nor the
    // coming-soon card can appear here; tests check those two by name.
    std::vector<std::string> ids;
    for (const LevelRecord& r : LevelCatalog::get_levels())
      if (LevelCard* c = card(r.card_node); c && c->is_visible() && c->is_available) ids.push_back(c->level_id);
    return ids;
  }
  // Like open_ids(), but it returns node names and includes locked cards. The order is the
  // catalogue's, whatever the order of included_level_keys.
  std::vector<std::string> visible_cards() {
    std::vector<std::string> names;
    for (const LevelRecord& r : LevelCatalog::get_levels())
      if (LevelCard* c = card(r.card_node); c && c->is_visible()) names.push_back(r.card_node);
    return names;
  }
  SceneTransition* transition() { return rig.tree().service<SceneTransition>("SceneTransition"); }

  // Owns the tree that `screen` points into.
  test::MenuRig rig;
  LevelSelect* screen = nullptr;
};

TEST(LevelSelectTest, FreshProgressOpensTheTutorialAndLevel01Only) {
  SelectRig s;
  // The tutorial is open too, but it is not among the catalogue's records, so "01" stands alone.
  EXPECT_EQ(s.open_ids(), std::vector<std::string>{"01"});
  // 27 cards for 24 counted levels: level 3 takes two cards and level 6 takes three, which adds 1
  // + 2.
  EXPECT_EQ(s.visible_cards().size(), 27u);
  LevelCard* tutorial = s.card("LevelCard00");
  EXPECT_TRUE(tutorial->is_available);
  EXPECT_EQ(tutorial->level_id, "00");
  EXPECT_EQ(s.text("ScreenScaleRoot/LevelGrid/LevelCard00/Content/ObjectiveFrame/ObjectiveFallbackLabel"), "Tutorial");
  EXPECT_EQ(s.progress_text(), "0 / 24");
  EXPECT_EQ(s.text("ScreenScaleRoot/TopBar/HeaderLabel"), "Levels");
  LevelCard* soon = s.card("LevelCardComingSoon");
  // One more than the 24 counted levels, not one more than the 27 cards.
  EXPECT_EQ(soon->level_id, "25");
  EXPECT_FALSE(soon->is_available);
  // Every catalogued card shows its own objective picture.
  for (const LevelRecord& r : LevelCatalog::get_levels()) {
    // Testing the pointer together with its visibility turns a missing picture into a failure that
    // names the level's key.
    auto* picture = s.card(r.card_node)->get_node_as<CanvasItem>(NodePath("Content/ObjectiveFrame/ObjectiveTexture"));
    EXPECT_TRUE(picture && picture->is_visible()) << r.key;
  }
}

// Ties two numbers that move separately: the unlocked order advances with each part, while the
// count advances when a whole level is done. With 3.1 done the order is 4 (01, 02, 3.1, 3.2), yet
// the count stays at 2 because 3.2 is still to do.
TEST(LevelSelectTest, SplitLevelsCountOnceAllTheirPartsAreCompleted) {
  struct Case {
    const char* name;
    int highest;
    std::vector<std::string> completed;
    const char* count;
    std::vector<std::string> newly_open;
  };
  const Case cases[] = {
      {"3.1 completed only", 4, {"level_01", "level_02", "level_03_1"}, "2 / 24", {"3.2"}},
      {"3.1 and 3.2 completed", 5, {"level_01", "level_02", "level_03_1", "level_03_2"}, "3 / 24", {"04"}},
      {"two parts of 6", 9, {"level_01", "level_02", "level_03_1", "level_03_2", "level_04", "level_05", "level_06_1",
                             "level_06_2"}, "5 / 24", {"6.3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SelectRig s(test::MenuRigOptions{.progress_json = progress(c.highest, c.completed)});
    EXPECT_EQ(s.progress_text(), c.count);
    std::vector<std::string> open = s.open_ids();
    // Orders start at 1 and have no gaps, so the highest unlocked order is also the number of open
    // cards. For the third case that is 01, 02, 3.1, 3.2, 04, 05, 6.1, 6.2 and 6.3, nine in all.
    EXPECT_EQ(int(open.size()), c.highest);
    // open_ids() follows catalogue order, so its last entry is the part unlocked most recently.
    EXPECT_EQ(open.back(), c.newly_open.back());
  }
}

TEST(LevelSelectTest, QaUnlockOpensEveryLevelButNotTheComingSoonCard) {
  // The saved progress alone would open two cards; the feature opens the other 25. The coming-soon
  // card follows the player's progress and stays closed.
  SelectRig s(test::MenuRigOptions{.features = {"qa_unlock_levels"}, .progress_json = progress(2, {"level_01"})});
  EXPECT_EQ(s.open_ids().size(), 27u);
  EXPECT_EQ(s.progress_text(), "1 / 24") << "the count still follows completions";
  EXPECT_FALSE(s.card("LevelCardComingSoon")->is_available);
}

// Runs the finished game under three builds. The feature tags and the locale decide the body text
// and whether the Discord button is offered; the way the dialog opens and closes must be the same
// in each.
TEST(LevelSelectTest, AfterTheLastLevelTheComingSoonCardOpensTheAnnouncement) {
  struct Case {
    std::set<std::string> features;
    std::string locale;
    bool discord;
    std::string body;
  };
  const Case cases[] = {
      {{}, "en", true,
       "You cleared all 24 tarnwick in this version. More levels are in development. Join Discord to report issues, "
       "discuss solutions, or nudge me for the next update."},
      {{"taptap_cn"}, "zh_CN", false, "恭喜你完成当前 24 个Tarnwick。后续关卡正在开发中，敬请期待下一批关卡。"},
      {{"wechat_minigame"}, "zh_Hans", false, "恭喜你完成当前 24 个Tarnwick。后续关卡正在开发中，敬请期待下一批关卡。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    // Designated initialisers have to follow the order in which MenuRigOptions declares its
    // members, so new ones cannot be added at just any place.
    SelectRig s(test::MenuRigOptions{.features = c.features, .locale = c.locale,
                                     .progress_json = progress(28, all_keys())});
    EXPECT_EQ(s.progress_text(), "24 / 24");
    LevelCard* soon = s.card("LevelCardComingSoon");
    ASSERT_TRUE(soon->is_available);
    EXPECT_FALSE(s.screen->is_announcement_open());
    // A real click at the card's centre, so hit testing is covered along with the card's own
    // selection.
    s.rig.click(test::MenuRig::centre(soon));
    ASSERT_TRUE(s.screen->is_announcement_open());
    EXPECT_EQ(s.text("AnnouncementOverlay/DialogPanel/BodyLabel"), c.body);
    auto* discord = s.screen->get_node_as<BaseButton>(NodePath("AnnouncementOverlay/DialogPanel/DiscordButton"));
    auto* close = s.screen->get_node_as<BaseButton>(NodePath("AnnouncementOverlay/DialogPanel/CloseButton"));
    EXPECT_EQ(discord->is_visible(), c.discord);
    // Focus lands on the Discord button where it is shown and on the close button otherwise, so
    // keyboard users never start on a hidden control.
    EXPECT_EQ((c.discord ? static_cast<Control*>(discord) : close)->has_focus(), true);
    if (c.discord) {
      s.rig.click(test::MenuRig::centre(discord));
      // The rig's os object records what was opened, so one click must leave exactly one entry.
      EXPECT_EQ(s.rig.os->opened.size(), 1u);
      EXPECT_TRUE(s.screen->is_announcement_open()) << "the dialog stays open";
    }
    EXPECT_FALSE(s.transition()->is_transitioning()) << "the coming-soon card opens no scene";
    // Closing goes through the pointer as well, which shows that the overlay's buttons can be
    // reached while it is open.
    s.rig.click(test::MenuRig::centre(close));
    EXPECT_FALSE(s.screen->is_announcement_open());
  }
}

// The count and the coming-soon id are both worked out from the listed levels. The first case
// lists five keys but four levels, since 3.1 and 3.2 share one, giving "0 / 4" and id "05".
// Listing level 05 alone gives "0 / 1" and id "02": the id is the count plus one, not the number
// after the listed level. A repeated or unknown key rejects the whole list, so even the valid
// level_01 beside it is not shown.
TEST(LevelSelectTest, NarrowingShowsExactlyTheListedCards) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    std::vector<std::string> cards;
    const char* count;
    const char* coming_soon_id;
    std::string error;
  };
  const Case cases[] = {
      {"first five", {"level_01", "level_02", "level_03_1", "level_03_2", "level_04"},
       {"LevelCard01", "LevelCard02", "LevelCard03", "LevelCard03_2", "LevelCard04"}, "0 / 4", "05", ""},
      {"only level 05", {"level_05"}, {"LevelCard05"}, "0 / 1", "02", ""},
      {"out of order", {"level_10", "level_02"}, {"LevelCard02", "LevelCard10"}, "0 / 2", "03", ""},
      {"repeated key", {"level_01", "level_01"}, {}, "0 / 0", "",
       "LevelSelect included_level_keys contains duplicate key: level_01"},
      {"unknown key", {"level_01", "level_99"}, {}, "0 / 0", "",
       "LevelSelect included_level_keys contains unknown key: level_99"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Must exist before the rig, because the errors about the list are logged while the screen
    // starts.
    LogCapture log;
    SelectRig s({}, [&](LevelSelect& screen) { screen.included_level_keys = c.keys; });
    // The out-of-order case lists 10 before 02 and still expects 02 first, as visible_cards()
    // reads in catalogue order.
    EXPECT_EQ(s.visible_cards(), c.cards);
    EXPECT_EQ(s.progress_text(), c.count);
    EXPECT_EQ(s.card("LevelCardComingSoon")->level_id, c.coming_soon_id);
    if (!c.error.empty()) {
      // Exactly one message: the error must neither go missing nor repeat.
      EXPECT_EQ(log.count(c.error), 1);
    }
    // Every shown card is configured and answers: open ones select, closed ones refuse.
    for (const std::string& name : c.cards) {
      LevelCard* card = s.card(name);
      EXPECT_FALSE(card->level_id.empty()) << name;
      // Locked cards take the pointer as well, so a press on one ends there.
      EXPECT_EQ(card->get_mouse_filter(), Control::MouseFilter::STOP) << name;
      // try_select() reports whether the choice was accepted. Under fresh progress LevelCard01 is
      // the one open card in these lists, so the first case covers both answers and the others
      // cover refusal.
      EXPECT_EQ(card->try_select(), card->is_available) << name;
    }
  }
  LogCapture body_log;
  SelectRig s({}, [](LevelSelect& screen) { screen.included_level_keys = {"level_01", "level_02"}; });
  // The spaces around 24 make the search match the whole number and not digits inside a longer
  // one.
  EXPECT_NE(s.text("AnnouncementOverlay/DialogPanel/BodyLabel").find(" 24 "), std::string::npos)
      << "the announcement still counts the whole table";
}

TEST(LevelSelectTest, NarrowedComingSoonOpensOnceTheLastListedLevelIsDone) {
  // These keys hold orders 1 to 5, with level_04 last, so finishing the list means reaching order
  // 6.
  const std::vector<std::string> five{"level_01", "level_02", "level_03_1", "level_03_2", "level_04"};
  SelectRig before(test::MenuRigOptions{.progress_json = progress(5, {"level_01", "level_02", "level_03_1",
                                                                      "level_03_2"})},
                   [&](LevelSelect& screen) { screen.included_level_keys = five; });
  // Level 04 is unlocked here but not completed, which is not enough to open the card.
  EXPECT_FALSE(before.card("LevelCardComingSoon")->is_available);
  SelectRig after(test::MenuRigOptions{.progress_json = progress(6, {"level_01", "level_02", "level_03_1",
                                                                     "level_03_2", "level_04"})},
                  [&](LevelSelect& screen) { screen.included_level_keys = five; });
  EXPECT_TRUE(after.card("LevelCardComingSoon")->is_available);
  EXPECT_EQ(after.progress_text(), "4 / 4");

  // A list that is not a prefix opens it after its highest listed level, not after order 1.
  SelectRig only(test::MenuRigOptions{.progress_json = progress(2, {"level_01"})},
                 [](LevelSelect& screen) { screen.included_level_keys = {"level_05"}; });
  // Level 05 has order 6. A rule based on the length of the list would compare the unlocked order
  // 2 with a single entry and open the card too early.
  EXPECT_FALSE(only.card("LevelCardComingSoon")->is_available);
}

TEST(LevelSelectTest, ComingSoonCardCanBeLeftOut) {
  // The flag is set before the screen enters the tree, like the narrowing list.
  SelectRig s({}, [](LevelSelect& screen) { screen.show_coming_soon_card = false; });
  LevelCard* soon = s.card("LevelCardComingSoon");
  EXPECT_FALSE(soon->is_visible());
  // Hidden and also out of the pointer's way, so the unused card cannot take input.
  EXPECT_EQ(soon->get_mouse_filter(), Control::MouseFilter::IGNORE);
}

TEST(LevelSelectTest, UnreadableProgressShowsOnlyTheFirstLevelOpen) {
  // Three different kinds of bad input: text that does not parse, a string where a number belongs,
  // and valid JSON whose root is not an object. Each must end in the same state as a fresh start.
  for (const char* bad : {"{ not json", "{\"version\": 3, \"highest_unlocked_level\": \"many\"}", "[]"}) {
    SCOPED_TRACE(bad);
    SelectRig s(test::MenuRigOptions{.progress_json = bad});
    EXPECT_EQ(s.open_ids(), std::vector<std::string>{"01"});
    EXPECT_EQ(s.progress_text(), "0 / 24");
    EXPECT_FALSE(s.card("LevelCardComingSoon")->is_available);
  }
  LogCapture log;
  // Without services there is no progress store to ask. The screen reports that once and falls
  // back to the first level instead of opening nothing or everything.
  SelectRig without(test::MenuRigOptions{.services = false});
  EXPECT_EQ(without.open_ids(), std::vector<std::string>{"01"});
  EXPECT_EQ(log.count("LevelSelect requires LevelProgressStore for level progress."), 1);
}

TEST(LevelSelectTest, OpenCardsChangeSceneThroughTheCoverAndLockedOnesRefuse) {
  SelectRig s;
  LogCapture log;
  // The locked card comes first: once a transition runs, a later refusal could be the cover's
  // doing and would say nothing about the lock.
  s.rig.touch(0, test::MenuRig::centre(s.card("LevelCard02")), true);
  s.rig.touch(0, test::MenuRig::centre(s.card("LevelCard02")), false);
  EXPECT_FALSE(s.transition()->is_transitioning()) << "a locked card opens nothing";
  s.rig.touch(0, test::MenuRig::centre(s.card("LevelCard01")), true);
  // Checked before the finger lifts, as an open card acts on the press.
  EXPECT_TRUE(s.transition()->is_transitioning());
  s.rig.touch(0, test::MenuRig::centre(s.card("LevelCard01")), false);
  // The cover now takes the pointer; a second choice by other means is refused by the cover.
  s.card("LevelCard01")->try_select();
  // The refusal comes from the running transition and not from the card, which is still available.
  EXPECT_TRUE(log.contains("Scene transition is already in progress; ignoring request to selected level."));
}

TEST(LevelSelectTest, LightAssetBuildsOpenTheTwinWhereItExists) {
  SelectRig s(test::MenuRigOptions{.features = {"minigame_light_assets"}});
  LogCapture log;
  s.card("LevelCard01")->try_select();
  // The message would mean that the screen fell back to the ordinary scene. A count of zero
  // together with a running transition shows that the fallback was not taken.
  EXPECT_EQ(log.count("LevelSelect found no light-asset scene scenes/levels/level_01_own_goal_minigame for level_01; "
                      "opening scenes/levels/level_01_own_goal."),
            0)
      << "level 01's twin exists";
  EXPECT_TRUE(s.transition()->is_transitioning()) << "the twin opens";
  EXPECT_TRUE(log.errors().empty());
}

TEST(LevelSelectTest, BackClosesTheAnnouncementFirstThenReturnsToTheMainMenu) {
  // The finished game is needed so that the coming-soon card can open the announcement.
  SelectRig s(test::MenuRigOptions{.progress_json = progress(28, all_keys())});
  s.card("LevelCardComingSoon")->try_select();
  ASSERT_TRUE(s.screen->is_announcement_open());
  LogCapture log;
  // One press must do one thing: the dialog closes, and the screen underneath must not leave on
  // the same key.
  s.rig.key("escape", true);
  s.rig.key("escape", false);
  EXPECT_FALSE(s.screen->is_announcement_open());
  EXPECT_FALSE(s.transition()->is_transitioning());
  // The platform's back request takes the same route as the escape key; with no dialog open it
  // leaves the screen.
  s.rig.tree().notify_go_back_request();
  EXPECT_TRUE(s.transition()->is_transitioning());
  // Waits for the cover to finish, which proves where the transition leads and not just that one
  // began.
  EXPECT_TRUE(s.rig.wait_for_scene("MainMenu"));
}

TEST(LevelSelectTest, BackByButtonAndByEdgeSwipe) {
  {
    // Each way back gets its own rig, since the first transition would still be running when the
    // second began.
    SelectRig s;
    auto* back = s.screen->get_node_as<Control>(NodePath("ScreenScaleRoot/TopBar/BackButton"));
    s.rig.click(test::MenuRig::centre(back));
    EXPECT_TRUE(s.transition()->is_transitioning());
  }
  {
    // With every level unlocked, LevelCard20 could really be chosen. On a locked card the check
    // would pass even if the swipe selected it.
    SelectRig s(test::MenuRigOptions{.features = {"qa_unlock_levels"}});
    // A swipe from the right edge that starts on an open card: back, and the card is not chosen.
    LevelCard* card = s.card("LevelCard20");
    // Guards the premise: if the layout moves the card away from the starting point, the test
    // stops here and does not pass for the wrong reason.
    ASSERT_TRUE(card->get_global_rect().has_point({1200, 450}));
    s.rig.touch(0, {1200, 450}, true);
    // 180 units to the left with a drift of 10, so the movement is clearly horizontal.
    s.rig.touch(0, {1020, 460}, false);
    EXPECT_TRUE(s.transition()->is_transitioning());
    // Choosing the card would start a transition as well, so the scene reached is what tells the
    // two apart.
    EXPECT_TRUE(s.rig.wait_for_scene("MainMenu"));
  }
}

TEST(LevelSelectTest, MissingAuthoredNodesAreReportedOnceAndTheRestWorks) {
  LogCapture log;
  SelectRig s({}, [](LevelSelect& screen) {
    for (const char* path : {"ScreenScaleRoot/TopBar/ProgressLabel", "AnnouncementOverlay",
                             "ScreenScaleRoot/LevelGrid/LevelCard07"}) {
      // The nodes are taken out before the screen enters the tree, so it meets the gaps during its
      // own setup.
      Node* n = screen.get_node_or_null(NodePath(path));
      n->get_parent()->remove_child(n);
    }
    // The button is switched on and its path points at nothing, which is the combination the third
    // message reports.
    screen.persistent_discord_button_enabled = true;
    screen.discord_icon_button_path = NodePath("Nowhere");
  });
  EXPECT_EQ(log.count("LevelSelect is missing authored ProgressLabel."), 1);
  EXPECT_EQ(log.count("LevelSelect is missing authored announcement overlay nodes."), 1);
  EXPECT_EQ(log.count("LevelSelect persistent Discord button is enabled but missing authored DiscordIconButton."), 1);
  EXPECT_EQ(log.count("LevelSelect is missing authored card node: LevelCard07"), 1);
  EXPECT_EQ(s.open_ids(), std::vector<std::string>{"01"});
  // Fresh progress leaves this card locked, so it is opened by hand; otherwise try_select() would
  // stop at the card and never reach the missing overlay.
  s.card("LevelCardComingSoon")->configure({.level_id = "25", .scene_path = "app://coming-soon", .is_available = true,
                                            .allow_blank = true});
  s.card("LevelCardComingSoon")->try_select();
  EXPECT_EQ(log.count("LevelSelect cannot show announcement because AnnouncementOverlay is missing."), 1);
  // A normal card still works after the failed announcement, which must not have started a
  // transition of its own.
  EXPECT_TRUE(s.card("LevelCard01")->try_select());
  EXPECT_TRUE(s.transition()->is_transitioning());
}

}  // namespace
}  // namespace qv
