// RewardHintPanel on the real HUD part scene: the hint road, the texts in both languages, the
// card layout at many screen sizes, the entry-button contract and the contract check.

#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/panels.h"
#include "engine/ui/style_box.h"
#include "game/ui/reward_hint_icon.h"
#include "game/ui/reward_hint_panel.h"
#include "tests/game/ui/hud_test_support.h"

namespace qv::test {
namespace {

// Boots the HUD scene with its mobile controls swapped for a fake, then drives the reward hint
// panel through clicks and direct calls and checks nodes, texts and log lines. In the tested level
// flow a press on the entry button only emits a request carrying the level key, and a separate
// show call opens the card. In direct mode the press opens the card itself. Refusals are proven by
// their exact log text, so tests clear the captured log just before the step they measure. Each
// test builds its own scene, so wiring, locale and style changes do not carry over.
struct PanelScene {
  explicit PanelScene(Vector2i window = {1280, 720}, std::set<std::string> features = {},
                      std::function<void(RewardHintPanel&)> edit = nullptr)
      : harness(window, std::move(features)) {
    // Boot has to run in the constructor body. The nullptr initialisers of the pointer members run
    // after the harness is built, so a pointer stored from the initialiser list would be
    // overwritten.
    harness.boot([&](Node& hud) {
      controls = HudSceneHarness::replace_child<FakeSafeRectControls>(hud, "MobileControls");
      // The edit runs inside the boot callback, while the panel member is still null, which is why
      // it gets the panel as an argument.
      if (edit) edit(*hud.get_node_as<RewardHintPanel>(NodePath("RewardHintPanel")));
    });
    panel = harness.node<RewardHintPanel>("RewardHintPanel");
  }
  // Callers use the result without a check, so the path must exist below the panel and name a
  // Control.
  Control* node(const std::string& path) { return panel->get_node_as<Control>(NodePath(path)); }
  // Sets the level key that show_hint falls back on when called without one, and unlocks the entry
  // button.
  void wire(const std::string& key) {
    panel->set_level_key(key);
    panel->set_unlocked(true);
  }

  // Owns the tree that the two raw pointers below point into, so neither may be used after the
  // harness is gone.
  HudSceneHarness harness;
  FakeSafeRectControls* controls = nullptr;
  RewardHintPanel* panel = nullptr;
};

TEST(RewardHintPanel, APressAsksForTheLevelsHintAndShowHintOpensTheCardInBothLanguages) {
  PanelScene scene;
  ASSERT_NE(scene.panel, nullptr);
  std::vector<std::string> requested;
  scene.panel->hint_replay_requested.connect(nullptr, [&](std::string key) { requested.push_back(key); });

  auto* button = scene.panel->get_node_as<BaseButton>(NodePath("HintButton"));
  // Taken once and reused for both clicks, so the only difference between them is the wiring done
  // in between.
  const Vector2 centre = button->get_global_rect().center();
  scene.harness.click(centre);
  EXPECT_TRUE(requested.empty()) << "an unwired panel only clicks";

  scene.wire("level_03_1");
  EXPECT_TRUE(scene.node("HintButton/UnlockedOverlay")->is_visible());
  scene.harness.click(centre);
  ASSERT_EQ(requested, std::vector<std::string>{"level_03_1"});

  // The press above only recorded a request. The card opens here, as the listener in this test
  // does not call show_hint itself.
  scene.panel->show_hint("level_03_1");
  EXPECT_TRUE(scene.panel->is_hint_visible());
  const std::string english = scene.panel->get_current_hint_text();
  EXPECT_EQ(english, scene.harness.tree().translation().translate("REWARD_HINT_LEVEL_03_1"));
  EXPECT_FALSE(english.empty());

  scene.harness.click(scene.node("HintOverlay/HintCard/CloseButton")->get_global_rect().center());
  EXPECT_FALSE(scene.panel->is_hint_visible());
  EXPECT_EQ(scene.panel->get_current_hint_text(), english) << "the text stays until the next show";

  scene.harness.tree().translation().set_locale("zh_CN");
  // Called without a key, so the wired level_03_1 is used again and the text is looked up in the
  // locale set just above.
  scene.panel->show_hint();
  EXPECT_TRUE(scene.panel->is_hint_visible());
  EXPECT_NE(scene.panel->get_current_hint_text(), english);
  EXPECT_EQ(scene.panel->get_hint_translation_key(), "REWARD_HINT_LEVEL_03_1");
}

TEST(RewardHintPanel, BadKeysAndMissingTextsLeaveTheCardClosed) {
  PanelScene scene;
  // Replaces the text with blanks only. The third case below expects this to count as an empty
  // translation.
  scene.harness.tree().translation().add_message("en", "REWARD_HINT_LEVEL_02", "   ");
  struct Case {
    std::string level_key;
    std::string requested;
    std::string message;
  };
  // In order: no key at all, a requested key that differs from the wired one, and a matching key
  // whose text is blank. Each has its own message, so a refusal for the wrong reason fails the
  // count.
  const Case cases[] = {
      {"", "", "RewardHintPanel requires a level_key before it can show hint text."},
      {"level_01", "level_03", "RewardHintPanel received an invalid level key: level_03"},
      {"level_02", "", "RewardHintPanel resolved an empty reward hint translation for REWARD_HINT_LEVEL_02."},
  };
  for (const Case& c : cases) {
    // All cases share one scene, so the log is emptied each time to keep the expected count at
    // exactly one.
    scene.harness.log.clear();
    scene.panel->set_level_key(c.level_key);
    scene.panel->show_hint(c.requested);
    EXPECT_EQ(scene.harness.log.count(c.message), 1) << c.message;
    EXPECT_FALSE(scene.panel->is_hint_visible());
  }
  // A language without the level's hint: the key itself comes back, counted as missing.
  scene.harness.log.clear();
  scene.harness.tree().translation().set_locale("fr");
  scene.panel->set_level_key("level_07");
  // A blank request counts as no request: the message names the wired level_07, not an invalid
  // key.
  scene.panel->show_hint(" ");
  EXPECT_EQ(scene.harness.log.count("RewardHintPanel is missing reward hint translation REWARD_HINT_LEVEL_07 for locale fr."),
            1);
  EXPECT_FALSE(scene.panel->is_hint_visible());
}

TEST(RewardHintPanel, DirectModeShowsItsOwnKeyWithoutTheLevelRoot) {
  // The mode is set during boot, and no level key is wired afterwards, so the unlocked overlay
  // must come from direct mode alone.
  PanelScene scene({1280, 720}, {}, [](RewardHintPanel& panel) {
    panel.hint_access_mode = RewardHintPanel::DIRECT;
    // The spaces around the key are deliberate. The text expected at the end is that of the
    // trimmed key.
    panel.direct_hint_translation_key = " REWARD_HINT_LEVEL_05 ";
  });
  int requests = 0;
  scene.panel->hint_replay_requested.connect(nullptr, [&](std::string) { ++requests; });
  EXPECT_TRUE(scene.node("HintButton/UnlockedOverlay")->is_visible());
  EXPECT_TRUE(scene.panel->validate_authored_contract());
  scene.harness.click(scene.node("HintButton")->get_global_rect().center());
  EXPECT_TRUE(scene.panel->is_hint_visible());
  EXPECT_EQ(requests, 0);
  EXPECT_EQ(scene.panel->get_current_hint_text(), scene.harness.tree().translation().translate("REWARD_HINT_LEVEL_05"));
}

TEST(RewardHintPanel, ContractCheckNeedsTheNodesAndTheLevelsText) {
  PanelScene scene;
  EXPECT_TRUE(scene.panel->validate_authored_contract("level_24"));
  EXPECT_TRUE(scene.panel->validate_authored_contract("")) << "no key: nodes only";
  EXPECT_TRUE(scene.panel->validate_authored_contract("level_99")) << "a key outside the table: nodes only, silently";
  scene.harness.log.clear();
  // Removes the node at once, so the check that follows already looks at a card without its glyph.
  scene.node("HintOverlay/HintCard/CloseButton/CloseGlyph")->free();
  EXPECT_FALSE(scene.panel->validate_authored_contract("level_01"));
  // The log was cleared before the node was freed, so the count of two covers the removal and the
  // single check after it.
  EXPECT_EQ(scene.harness.log.count("RewardHintPanel is missing HintOverlay/HintCard/CloseButton/CloseGlyph."), 2);
}

TEST(RewardHintPanel, EntryButtonContract) {
  PanelScene scene;
  scene.harness.log.clear();
  // A width of exactly 1 is refused although the height is fine. Together with the 1.5 case below
  // this puts the limit at or above 1 and below 1.5.
  scene.panel->set_entry_button_global_rect(Rect2(300, 24, 1.0f, 104));
  EXPECT_EQ(scene.harness.log.count("RewardHintPanel requires a positive entry button rect, got [P: (300, 24), S: (1, 104)]."), 1);
  // Moves the panel off the origin so that global and local coordinates differ: global x 300
  // becomes local 300 - 10 = 290.
  scene.panel->set_position({10, 0});
  scene.panel->set_entry_button_global_rect(Rect2(300, 24, 104, 104));
  auto* button = scene.node("HintButton");
  EXPECT_EQ(button->get_position(), Vector2(290, 24));
  EXPECT_EQ(button->get_size(), Vector2(104, 104));
  EXPECT_EQ(button->get_custom_minimum_size(), Vector2(104, 104));
  // The pivot is half the size, 104 / 2 = 52, so scaling the button keeps its centre in place.
  EXPECT_EQ(button->get_pivot_offset(), Vector2(52, 52));
  expect_rect_near(scene.panel->get_entry_button_global_rect(), {300, 24, 104, 104});
  scene.harness.log.clear();
  scene.panel->set_entry_button_global_rect(Rect2(20, 20, 1.5f, 1.5f));
  EXPECT_EQ(errors_of(scene.harness.log, "RewardHintPanel"), std::vector<std::string>{}) << "1.5 px is wide enough";
  EXPECT_EQ(button->get_custom_minimum_size(), Vector2(1.5f, 1.5f));
}

// --- Card layout ----------------------------------------------------------------------------------

struct CardCase {
  const char* label;
  Vector2i window;
  bool touch;
  // Factor on the unscaled card of 600 x 270, also expected as the stroke scale of the close
  // glyph.
  float scale;
  // Expected card in window coordinates, centred in the window in each row below.
  Rect2 card;
  int font;
};

class RewardHintCardLayout : public ::testing::TestWithParam<CardCase> {};

TEST_P(RewardHintCardLayout, TheCardFitsTheUsableScreen) {
  const CardCase& c = GetParam();
  // The mobile feature is what selects the touch sizing. The window size alone does not.
  PanelScene scene(c.window, c.touch ? std::set<std::string>{"mobile"} : std::set<std::string>{});
  scene.wire("level_01");
  scene.panel->show_hint();
  ASSERT_TRUE(scene.panel->is_hint_visible()) << c.label;
  EXPECT_NEAR(scene.panel->get_hint_card_scale(), c.scale, 0.001f);
  auto* card = scene.node("HintOverlay/HintCard");
  const Rect2 rect = card->get_global_rect();
  expect_rect_near(rect, c.card, 0.1f);
  EXPECT_TRUE(encloses(Rect2(0, 0, float(c.window.x), float(c.window.y)), rect)) << c.label;
  auto* text = scene.panel->get_node_as<Label>(NodePath("HintOverlay/HintCard/HintText"));
  EXPECT_EQ(text->get_theme_font_size("font_size"), c.font);
  auto* glyph = scene.panel->get_node_as<RewardHintIcon>(NodePath("HintOverlay/HintCard/CloseButton/CloseGlyph"));
  EXPECT_NEAR(glyph->get_stroke_scale(), c.scale, 0.001f);
}

// The card keeps 16 px free at the sides. For touch 800x480, (800 - 32) / 600 = 1.28, so it is 768
// x 345.6, with its top at (480 - 345.6) / 2 = 67.2 and a font of 30 x 1.28 = 38.4, giving 38.
// Touch at 1280x720 would allow 1248 / 600 = 2.08 but stops at 2, and desktop stops at 1.
INSTANTIATE_TEST_SUITE_P(
    Screens, RewardHintCardLayout,
    ::testing::Values(CardCase{"touch 1280x720", {1280, 720}, true, 2.0f, {40, 90, 1200, 540}, 60},
                      CardCase{"touch 800x480", {800, 480}, true, 1.28f, {16, 67.2f, 768, 345.6f}, 38},
                      CardCase{"touch 600x400 shrinks", {600, 400}, true, 0.9467f, {16, 72.2f, 568, 255.6f}, 28},
                      CardCase{"desktop 1280x720", {1280, 720}, false, 1.0f, {340, 225, 600, 270}, 30},
                      CardCase{"desktop 500x250 shrinks", {500, 250}, false, 0.78f, {16, 19.7f, 468, 210.6f}, 23},
                      CardCase{"desktop 480x270", {480, 270}, false, 0.7467f, {16, 34.2f, 448, 201.6f}, 22}));

TEST(RewardHintPanel, TheTouchCardStaysInsideTheSafeRectAndStylesScaleOnTheirOwnCopies) {
  PanelScene scene({1280, 720}, {"mobile"});
  // Set after boot, so the layout made by show_hint must read the safe area afresh.
  scene.controls->safe_rect = Rect2(100, 0, 1080, 720);
  auto* close = scene.panel->get_node_as<Button>(NodePath("HintOverlay/HintCard/CloseButton"));
  auto authored_hover = std::dynamic_pointer_cast<StyleBoxFlat>(close->get_theme_stylebox("hover"));
  ASSERT_NE(authored_hover, nullptr);
  // Copied as a number, since the style is held by pointer and a change in place would alter both
  // sides of the later comparison.
  const int authored_border = authored_hover->border_width_left;
  scene.wire("level_01");
  scene.panel->show_hint();
  ASSERT_TRUE(scene.panel->is_hint_visible());
  const Rect2 card = scene.node("HintOverlay/HintCard")->get_global_rect();
  // The safe rect inset by 16 on each side: x 100 + 16 = 116 and width 1080 - 32 = 1048.
  EXPECT_TRUE(encloses(Rect2(116, 16, 1048, 688), card));
  EXPECT_NEAR(scene.panel->get_hint_card_scale(), 1048.0f / 600.0f, 0.001f);
  auto hover = std::dynamic_pointer_cast<StyleBoxFlat>(close->get_theme_stylebox("hover"));
  EXPECT_NE(hover, authored_hover);
  // The border scales with the card and is rounded: 3 x 1048 / 600 = 5.24, so 5 px.
  EXPECT_EQ(hover->border_width_left, int(std::lround(3 * 1048.0f / 600.0f)));
  EXPECT_EQ(authored_hover->border_width_left, authored_border) << "the authored style is never changed";

  // Starts 50 px left of the window, so it cannot be a valid safe area and the next show has to
  // report it.
  scene.controls->safe_rect = Rect2(-50, 0, 1280, 720);
  scene.harness.log.clear();
  scene.panel->show_hint();
  EXPECT_TRUE(scene.harness.log.contains("RewardHintPanel received an invalid mobile modal safe area"));
}

TEST(RewardHintPanel, ANonFlatCloseStyleFailsTheLayoutAndEveryShow) {
  PanelScene scene;
  auto* close = scene.panel->get_node_as<Button>(NodePath("HintOverlay/HintCard/CloseButton"));
  // An empty style box is not a StyleBoxFlat, so it has no border width for the card layout to
  // scale.
  close->add_theme_stylebox_override("hover", std::make_shared<StyleBoxEmpty>());
  scene.wire("level_01");
  // Cleared after wiring, so both messages below must come from the show call itself.
  scene.harness.log.clear();
  scene.panel->show_hint();
  EXPECT_FALSE(scene.panel->is_hint_visible());
  EXPECT_TRUE(scene.harness.log.contains("RewardHintPanel requires a flat hover style on HintOverlay/HintCard/CloseButton."));
  EXPECT_TRUE(scene.harness.log.contains("RewardHintPanel refused to show the hint because the hint card layout is invalid."));
}

}  // namespace
}  // namespace qv::test
