// AssistPushRewardPanel on its part scene inside the HUD: the contract check by level and ability
// key, the entry button and toast placement, presses and the tooltip's language.

#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "game/ui/assist_push_reward_panel.h"
#include "tests/game/ui/hud_test_support.h"

namespace qv::test {
namespace {

// Boots the HUD with the panel's part scene added to it. The harness is declared before the panel
// pointer because it owns the tree the pointer refers into.
struct AssistScene {
  explicit AssistScene(Vector2i window = {1280, 720}) : harness(window) {
    harness.boot([&](Node& hud) {
      HudSceneHarness::replace_child<FakeSafeRectControls>(hud, "MobileControls");
      hud.add_child(harness.tree().resources().instantiate_scene("scenes/ui/assist_push_reward_panel"));
    });
    panel = harness.node<AssistPushRewardPanel>("AssistPushRewardPanel");
  }
  Control* node(const std::string& path) { return panel->get_node_as<Control>(NodePath(path)); }
  // Clicks the centre of the button's current rectangle, so the press goes through input and hit
  // testing and still lands after the layout moves the button.
  void press() { harness.click(node("AssistButton")->get_global_rect().center()); }

  HudSceneHarness harness;
  AssistPushRewardPanel* panel = nullptr;
};

TEST(AssistPushRewardPanel, ContractCheckAcceptsLevel05OnwardAndOnlyTheAssistPush) {
  AssistScene scene;
  ASSERT_NE(scene.panel, nullptr);
  struct Case {
    std::string level, ability;
    bool valid;
    std::string message;  // empty: none expected
  };
  // Keys are compared without trimming: a leading space in the level or a trailing one in the
  // ability is refused, and the message repeats the raw text. That is why one message has two
  // spaces after "got" and the empty level gives "got .".
  const Case cases[] = {
      {"level_05", "assist_push", true, ""},
      {"level_06_1", "assist_push", true, ""},
      {"level_04", "assist_push", false, "AssistPushRewardPanel must only be used by level_05 or later; got level_04."},
      {" level_05", "assist_push", false, "AssistPushRewardPanel must only be used by level_05 or later; got  level_05."},
      {"", "assist_push", false, "AssistPushRewardPanel must only be used by level_05 or later; got ."},
      {"level_05", "assist_push ", false, "AssistPushRewardPanel ability key must be assist_push; got assist_push ."},
  };
  for (const Case& c : cases) {
    // Cleared for each row, otherwise the repeated level_04 style messages of earlier rows would
    // spoil the counts.
    scene.harness.log.clear();
    EXPECT_EQ(scene.panel->validate_authored_contract(c.level, c.ability), c.valid) << c.level << "/" << c.ability;
    if (!c.message.empty()) {
      EXPECT_EQ(scene.harness.log.count(c.message), 1) << c.message;
    } else {
      EXPECT_EQ(errors_of(scene.harness.log, "AssistPushRewardPanel"), std::vector<std::string>{});
    }
  }
  // The keys are valid here, so the failure comes from the language alone. Both missing texts are
  // reported, which means the check does not stop at the first.
  scene.harness.tree().translation().set_locale("fr");
  scene.harness.log.clear();
  EXPECT_FALSE(scene.panel->validate_authored_contract("level_05", "assist_push"));
  EXPECT_EQ(scene.harness.log.count("AssistPushRewardPanel is missing translation REWARD_ABILITY_PUSH_TITLE for locale fr."), 1);
  EXPECT_EQ(scene.harness.log.count("AssistPushRewardPanel is missing translation REWARD_ABILITY_PUSH_UNLOCKED for locale fr."), 1);
}

TEST(AssistPushRewardPanel, TheToastSitsUnderTheButtonAndShrinksOnNarrowScreens) {
  struct Case {
    Vector2i window;
    Vector2 toast;
  };
  // The toast keeps its full size at a width of 760 and is smaller at 720, so the switch lies
  // between those two widths.
  for (const Case& c : {Case{{1280, 720}, {270, 42}}, Case{{760, 600}, {270, 42}}, Case{{720, 600}, {230, 38}}}) {
    AssistScene scene(c.window);
    scene.panel->set_entry_button_global_rect(Rect2(148, 30, 104, 104));
    auto* button = scene.node("AssistButton");
    expect_rect_near(button->get_global_rect(), {148, 30, 104, 104});
    // Half of 104 on both axes, so scaling the button keeps its centre in place.
    EXPECT_EQ(button->get_pivot_offset(), Vector2(52, 52));
    const Rect2 toast = scene.node("StatusToast")->get_global_rect();
    // The toast lines up with the button's left edge at 148 and starts 8 below its bottom: 30 +
    // 104 + 8 = 142.
    EXPECT_EQ(toast.position, Vector2(148, 142)) << c.window.x;
    EXPECT_EQ(toast.size, c.toast) << c.window.x;
  }
}

// Follows one panel through locked, unlocked and two language changes. The order matters, as each
// step compares with text kept from the one before.
TEST(AssistPushRewardPanel, APressShowsTheToastOnlyOnceUnlocked) {
  AssistScene scene;
  auto* toast = scene.node("StatusToast");
  scene.press();
  EXPECT_FALSE(toast->is_visible()) << "an unwired panel only clicks";
  scene.panel->set_unlocked(true);
  EXPECT_TRUE(scene.node("AssistButton/UnlockedOverlay")->is_visible());
  scene.press();
  EXPECT_TRUE(toast->is_visible());
  const std::string english = scene.panel->get_status_text();
  EXPECT_EQ(english, scene.harness.tree().translation().translate("REWARD_ABILITY_PUSH_UNLOCKED"));
  auto* button = scene.panel->get_node_as<BaseButton>(NodePath("AssistButton"));
  const std::string english_title = button->tooltip_text;
  EXPECT_EQ(english_title, "Assist push");

  scene.harness.tree().translation().set_locale("zh");
  EXPECT_NE(button->tooltip_text, english_title) << "the tooltip follows the language";
  // The toast's text is fixed at the press, while the tooltip is refreshed by the language change
  // itself.
  EXPECT_EQ(scene.panel->get_status_text(), english) << "the toast keeps its text until the next press";
  scene.press();
  EXPECT_NE(scene.panel->get_status_text(), english);

  scene.harness.tree().translation().set_locale("fr");
  // Clearing after the language change leaves only what the press logs to be counted.
  scene.harness.log.clear();
  scene.press();
  EXPECT_TRUE(toast->is_visible());
  // A missing translation gives an empty text, not the raw key, and the toast still opens.
  EXPECT_EQ(scene.panel->get_status_text(), "");
  EXPECT_EQ(scene.harness.log.count("AssistPushRewardPanel is missing translation REWARD_ABILITY_PUSH_UNLOCKED for locale fr."), 1);
}

TEST(AssistPushRewardPanel, TheHudPlacesItRightOfTheHintButton) {
  AssistScene scene;
  // The panel's own rectangle and the HUD's layout result are checked against the same numbers, so
  // the two cannot drift apart unnoticed.
  expect_rect_near(scene.panel->get_entry_button_global_rect(), {236, 46, 104, 104});
  expect_rect_near(scene.harness.hud->get_top_action_layout_rects().assist_push, {236, 46, 104, 104});
}

}  // namespace
}  // namespace qv::test
