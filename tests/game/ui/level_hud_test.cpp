// LevelHUD on its real part scene: the four states, the result actions and their presses, the
// flash, the kick charge bar, the top row layout and the result layout.

#include <SDL2/SDL_keycode.h>
#include <gtest/gtest.h>

#include "engine/render/texture.h"
#include "engine/ui/panels.h"
#include "game/ui/hud_icon_button.h"
#include "game/ui/minigame_top_action_rail_contract.h"
#include "tests/game/ui/hud_test_support.h"

namespace qv::test {
namespace {

struct Requests {
  int level_select = 0, next_level = 0, retry = 0;
  void watch(LevelHUD* hud) {
    hud->level_select_requested.connect(nullptr, [this] { ++level_select; });
    hud->next_level_requested.connect(nullptr, [this] { ++next_level; });
    hud->retry_requested.connect(nullptr, [this] { ++retry; });
  }
};

class LevelHudTest : public ::testing::Test {
 protected:
  explicit LevelHudTest(Vector2i window = {1280, 720}) : harness(window) {}

  /// The real scene with stand-ins for the touch controls and the panels.
  LevelHUD* boot(bool with_assist_panel = false, const std::function<void(Node&)>& more = nullptr) {
    LevelHUD* hud = harness.boot([&](Node& root) {
      controls = HudSceneHarness::replace_child<FakeSafeRectControls>(root, "MobileControls");
      hint = HudSceneHarness::replace_child<FakeEntryPanel>(root, "RewardHintPanel");
      if (with_assist_panel) {
        assist = root.create_child<FakeEntryPanel>("AssistPushRewardPanel");
        assist->set_mouse_filter(Control::MouseFilter::IGNORE);
      }
      if (more) more(root);
    });
    if (hud) requests.watch(hud);
    return hud;
  }
  Control* node(const std::string& path) { return harness.node<Control>(path); }
  bool shown(const std::string& path) { return node(path)->is_visible(); }
  HudIconButton* next_button() { return harness.node<HudIconButton>("CompletionActions/NextLevelButton"); }
  Color flash() { return harness.node<ColorRect>("FeedbackOverlay")->get_color(); }

  HudSceneHarness harness;
  FakeSafeRectControls* controls = nullptr;
  FakeEntryPanel* hint = nullptr;
  FakeEntryPanel* assist = nullptr;
  Requests requests;
};

TEST_F(LevelHudTest, EachStateShowsItsNodesAndFlash) {
  LevelHUD* hud = boot();
  ASSERT_NE(hud, nullptr);
  struct Row {
    const char* state;
    std::function<void()> show;
    bool banner, prompt, result, failed, completed, actions, reserve;
    Color flash;
  };
  const Row rows[] = {
      {"playing", [&] { hud->show_playing(); }, true, true, false, false, false, false, false, Color(0, 0, 0, 0)},
      {"pending", [&] { hud->show_result_pending(); }, false, false, false, false, false, false, false,
       Color(0, 0, 0, 0)},
      {"failed", [&] { hud->show_failed(); }, false, false, true, true, false, true, true, LevelHUD::FAILED_FLASH},
      {"completed", [&] { hud->show_completed(); }, false, false, true, false, true, true, true,
       LevelHUD::COMPLETED_FLASH},
  };
  hud->show_playing();
  for (const Row& row : rows) {
    hud->show_result_pending();  // the level root's order: pending first, then the result
    row.show();
    SCOPED_TRACE(row.state);
    EXPECT_EQ(shown("TopObjectiveBanner"), row.banner);
    EXPECT_EQ(shown("BottomPromptStrip"), row.prompt);
    EXPECT_EQ(shown("CenterResultBanner"), row.result);
    EXPECT_EQ(shown("CenterResultBanner/FailedResultTexture"), row.failed);
    EXPECT_EQ(shown("CenterResultBanner/CompletedResultTexture"), row.completed);
    EXPECT_EQ(shown("CompletionActions"), row.actions);
    EXPECT_EQ(shown("ResultBottomReserve"), row.reserve);
    EXPECT_EQ(flash(), row.flash);
  }
  EXPECT_EQ(errors_of(harness.log, "LevelHUD"), std::vector<std::string>{});
}

TEST_F(LevelHudTest, FlashesFadeAtTheirSpeedAndResetFeedbackIsBlue) {
  LevelHUD* hud = boot();
  hud->show_failed();
  harness.stepper.step_seconds(0.1);
  EXPECT_NEAR(flash().a, 0.35f - 0.18f, 0.01f);
  EXPECT_FLOAT_EQ(flash().r, 1.0f) << "only the opacity fades";
  harness.stepper.step_seconds(0.1);
  EXPECT_EQ(flash().a, 0.0f) << "never below zero";
  hud->show_playing();
  hud->show_reset_feedback();
  EXPECT_EQ(flash(), LevelHUD::RESET_FLASH);
  harness.stepper.step_seconds(0.12);
  EXPECT_EQ(flash().a, 0.0f);
}

TEST_F(LevelHudTest, ResultActionsFollowTheNextLevelFlagAndTheRetryAction) {
  LevelHUD* hud = boot();
  auto* level_select = harness.node<BaseButton>("CompletionActions/LevelSelectButton");
  hud->set_next_level_available(true);
  const float authored_x = level_select->get_position().x;
  const auto authored_panel = next_button()->panel_texture;
  ASSERT_NE(authored_panel, nullptr);

  // No next level: level select alone, centred; the next-level button hidden and disabled.
  hud->set_next_level_available(false);
  hud->show_completed();
  EXPECT_FALSE(next_button()->is_visible());
  EXPECT_TRUE(next_button()->is_disabled());
  EXPECT_FLOAT_EQ(level_select->get_position().x, (400.0f - 132.0f) / 2.0f);

  // A failure turns the button into the retry action: red panel, return icon, visible, enabled.
  hud->show_failed();
  EXPECT_TRUE(hud->is_retry_action_active());
  EXPECT_TRUE(next_button()->is_visible());
  EXPECT_FALSE(next_button()->is_disabled());
  ASSERT_NE(next_button()->panel_texture, nullptr);
  EXPECT_NE(next_button()->panel_texture, authored_panel);
  EXPECT_NE(next_button()->panel_texture->get_path().find("panel_red_depth_flat"), std::string::npos);
  EXPECT_NE(next_button()->icon_texture->get_path().find("icon_return"), std::string::npos);
  EXPECT_FLOAT_EQ(level_select->get_position().x, authored_x);

  // The flag arriving while retry shows changes nothing visible; the next completion uses it.
  hud->set_next_level_available(true);
  EXPECT_NE(next_button()->panel_texture, authored_panel);
  hud->show_playing();
  EXPECT_EQ(next_button()->panel_texture, authored_panel) << "the authored textures come back";
  hud->show_completed();
  EXPECT_TRUE(next_button()->is_visible());
  EXPECT_FALSE(next_button()->is_disabled());
  EXPECT_FLOAT_EQ(level_select->get_position().x, authored_x);
}

TEST_F(LevelHudTest, PressesBecomeRequestsByMouseKeyboardAndTouch) {
  LevelHUD* hud = boot();
  hud->set_next_level_available(true);
  auto centre = [&](const char* path) { return node(path)->get_global_rect().center(); };

  hud->show_failed();
  harness.click(centre("CompletionActions/NextLevelButton"));
  EXPECT_EQ(requests.retry, 1);
  EXPECT_EQ(requests.next_level, 0) << "in the retry configuration the button only retries";
  harness.key(SDLK_RETURN);
  EXPECT_EQ(requests.retry, 2) << "the retry action has the focus when the failure shows";

  hud->show_playing();
  hud->show_completed();
  harness.key(SDLK_RETURN);
  EXPECT_EQ(requests.next_level, 1) << "Enter on the focused next-level action";
  harness.touch(centre("CompletionActions/LevelSelectButton"));
  EXPECT_EQ(requests.level_select, 1);
  harness.click(centre("CompletionActions/NextLevelButton"));
  EXPECT_EQ(requests.next_level, 2);
  EXPECT_EQ(requests.retry, 2);

  hud->set_next_level_available(false);
  hud->show_completed();
  harness.key(SDLK_RETURN);
  EXPECT_EQ(requests.level_select, 2) << "without a next level the focus falls to level select";
  EXPECT_EQ(requests.next_level, 2);
}

TEST_F(LevelHudTest, ChargeBarFillsToTheClampedRatioAndPulsesOncePerFullCharge) {
  LevelHUD* hud = boot();
  auto* root = node("KickChargeBarRoot");
  auto* clip = node("KickChargeBarRoot/KickChargeBarFrame/KickChargeBarTrack/KickChargeBarFillClip");
  EXPECT_FALSE(root->is_visible());

  hud->show_kick_charge(0.25f);
  EXPECT_TRUE(root->is_visible());
  EXPECT_FLOAT_EQ(clip->get_anchor(SIDE_RIGHT), 0.25f);
  EXPECT_FLOAT_EQ(clip->get_size().x, 100.0f) << "a quarter of the 400 px track";
  EXPECT_FALSE(hud->is_kick_charge_full_pulse_active());
  hud->show_kick_charge(1.5f);
  EXPECT_FLOAT_EQ(clip->get_anchor(SIDE_RIGHT), 1.0f);
  EXPECT_TRUE(hud->is_kick_charge_full_pulse_active());

  // At the peak, 0.11 s in: scale 1.12 and the colour multiplier (1, 1.06, 1.16, 1).
  harness.stepper.step_frames(1, 0.11);
  EXPECT_NEAR(root->get_scale().x, 1.12f, 1e-4f);
  EXPECT_NEAR(root->get_modulate().g, 1.06f, 1e-4f);
  EXPECT_NEAR(root->get_modulate().b, 1.16f, 1e-4f);
  EXPECT_EQ(root->get_pivot_offset(), root->get_size() * 0.5f);
  harness.stepper.step_frames(1, 0.2);
  EXPECT_FALSE(hud->is_kick_charge_full_pulse_active());
  EXPECT_EQ(root->get_scale(), Vector2(1.0f));
  EXPECT_EQ(root->get_modulate(), Color(1, 1, 1, 1));

  struct Case {
    std::vector<float> ratios;
    int pulses;
  };
  for (const Case& c : {Case{{1.0f, 0.99f, 1.0f}, 1}, Case{{1.0f, 0.97f, 1.0f}, 2}}) {
    hud->hide_kick_charge();
    int pulses = 0;
    for (float ratio : c.ratios) {
      bool before = hud->is_kick_charge_full_pulse_active();
      hud->show_kick_charge(ratio);
      if (!before && hud->is_kick_charge_full_pulse_active()) ++pulses;
      harness.stepper.step_frames(1, 0.3);  // let each pulse end
    }
    EXPECT_EQ(pulses, c.pulses) << "ratios ending " << c.ratios[1];
  }

  hud->show_kick_charge(1.0f);
  harness.stepper.step_frames(1, 0.05);
  hud->hide_kick_charge();
  EXPECT_FALSE(root->is_visible());
  EXPECT_FALSE(hud->is_kick_charge_full_pulse_active());
  EXPECT_EQ(root->get_scale(), Vector2(1.0f));
  EXPECT_EQ(root->get_modulate(), Color(1, 1, 1, 1));
  EXPECT_FLOAT_EQ(clip->get_anchor(SIDE_RIGHT), 0.0f);
  EXPECT_FLOAT_EQ(clip->get_size().x, 0.0f);
}

TEST_F(LevelHudTest, AMissingRequiredNodeIsReportedOnceAndLeavesTheHudInert) {
  LevelHUD* hud = boot(false, [](Node& root) { root.get_node_or_null(NodePath("BottomPromptStrip"))->free(); });
  EXPECT_EQ(harness.log.count("HUD must be authored with feedback, result, prompt, completion action, kick charge, "
                              "mobile controls, and reward hint nodes."),
            1);
  auto* charge = node("KickChargeBarRoot");
  hud->show_failed();
  hud->show_kick_charge(0.5f);
  EXPECT_FALSE(shown("CompletionActions"));
  EXPECT_FALSE(charge->is_visible());
  charge->show();
  hud->hide_kick_charge();
  EXPECT_FALSE(charge->is_visible()) << "hide still works on the nodes that exist";
}

// --- Top row ------------------------------------------------------------------------------------

struct TopRowCase {
  Vector2i window;
  bool assist;
  Rect2 banner;
  Rect2 hint;    // empty: the row failed and the button stayed unplaced
  Rect2 assist_rect;
};

class LevelHudTopRowTest : public ::testing::TestWithParam<TopRowCase> {};

TEST_P(LevelHudTopRowTest, BannerAndEntryButtonsFollowTheViewport) {
  const TopRowCase& c = GetParam();
  HudSceneHarness harness(c.window);
  FakeEntryPanel* hint = nullptr;
  FakeEntryPanel* assist = nullptr;
  harness.boot([&](Node& root) {
    HudSceneHarness::replace_child<FakeSafeRectControls>(root, "MobileControls");
    hint = HudSceneHarness::replace_child<FakeEntryPanel>(root, "RewardHintPanel");
    if (c.assist) assist = root.create_child<FakeEntryPanel>("AssistPushRewardPanel");
  });
  ASSERT_NE(harness.hud, nullptr);
  EXPECT_TRUE(harness.hud->is_top_layout_contract_valid());
  expect_rect_near(harness.node<Control>("TopObjectiveBanner")->get_global_rect(), c.banner);
  expect_rect_near(hint->placed, c.hint);
  if (assist) expect_rect_near(assist->placed, c.assist_rect);
  const auto rects = harness.hud->get_top_action_layout_rects();
  expect_rect_near(rects.objective, c.banner);
  expect_rect_near(rects.hint, c.hint);
  EXPECT_FALSE(rects.has_minigame);
}

INSTANTIATE_TEST_SUITE_P(
    Viewports, LevelHudTopRowTest,
    ::testing::Values(
        TopRowCase{{1280, 720}, true, {360, 18, 560, 160}, {120, 46, 104, 104}, {236, 46, 104, 104}},
        TopRowCase{{1920, 1080}, true, {600.9f, 21.6f, 718.2f, 205.2f}, {360.9f, 72.2f, 104, 104},
                   {476.9f, 72.2f, 104, 104}},
        TopRowCase{{2560, 1440}, false, {877.5f, 28, 805, 230}, {753.5f, 91, 104, 104}, {}},
        TopRowCase{{1024, 768}, true, {232, 18, 560, 160}, {20, 53, 90, 90}, {122, 53, 90, 90}},
        TopRowCase{{800, 600}, true, {120, 18, 560, 160}, {}, {}},
        TopRowCase{{800, 600}, false, {120, 18, 560, 160}, {20, 58, 80, 80}, {}}));

TEST(LevelHudLayout, TooNarrowForTheBannerLaysOutNoRow) {
  HudSceneHarness harness({500, 400});
  FakeEntryPanel* hint = nullptr;
  harness.boot([&](Node& root) {
    HudSceneHarness::replace_child<FakeSafeRectControls>(root, "MobileControls");
    hint = HudSceneHarness::replace_child<FakeEntryPanel>(root, "RewardHintPanel");
  });
  EXPECT_TRUE(harness.log.contains("LevelHUD cannot fit responsive TopObjectiveBanner inside safe rect"));
  EXPECT_EQ(hint->placements, 0);
}

TEST(LevelHudLayout, ASafeRectInsetMovesTheRowAndResizingLaysOutAgain) {
  HudSceneHarness harness({1280, 720});
  FakeSafeRectControls* controls = nullptr;
  FakeEntryPanel* hint = nullptr;
  harness.boot([&](Node& root) {
    controls = HudSceneHarness::replace_child<FakeSafeRectControls>(root, "MobileControls");
    controls->safe_rect = Rect2(100, 40, 1080, 680);
    hint = HudSceneHarness::replace_child<FakeEntryPanel>(root, "RewardHintPanel");
  });
  expect_rect_near(harness.node<Control>("TopObjectiveBanner")->get_global_rect(), {360, 58, 560, 160});
  expect_rect_near(hint->placed, {236, 86, 104, 104});
  controls->safe_rect = Rect2();
  static_cast<HeadlessDisplayServer&>(harness.tree().display()).size = {1920, 1080};
  harness.stepper.step_frames(1);
  expect_rect_near(hint->placed, {476.9f, 72.2f, 104, 104});
}

TEST(LevelHudLayout, AFailedContractCheckKeepsTheResultActionsWorking) {
  // The touch controls stand-in answers no usable rectangle: the top row is off, the results not.
  HudSceneHarness harness({1280, 720});
  harness.boot([](Node& root) {
    HudSceneHarness::replace_child<Control>(root, "MobileControls");
    HudSceneHarness::replace_child<FakeEntryPanel>(root, "RewardHintPanel");
  });
  ASSERT_NE(harness.hud, nullptr);
  EXPECT_EQ(harness.log.count("LevelHUD requires MobileControls.get_layout_safe_rect() for top action layout."), 1);
  EXPECT_FALSE(harness.hud->is_top_layout_contract_valid());
  Requests requests;
  requests.watch(harness.hud);
  harness.hud->set_next_level_available(true);
  harness.hud->show_failed();
  auto centre = [&](const char* path) { return harness.node<Control>(path)->get_global_rect().center(); };
  harness.click(centre("CompletionActions/NextLevelButton"));
  harness.hud->show_playing();
  harness.hud->show_completed();
  harness.click(centre("CompletionActions/NextLevelButton"));
  harness.click(centre("CompletionActions/LevelSelectButton"));
  EXPECT_EQ(requests.retry, 1);
  EXPECT_EQ(requests.next_level, 1);
  EXPECT_EQ(requests.level_select, 1);
}

TEST(LevelHudLayout, ContractCheckReportsEveryBadSetting) {
  HudSceneHarness harness({1280, 720});
  harness.boot([](Node& root) {
    auto& hud = static_cast<LevelHUD&>(root);
    hud.top_objective_base_size = {1, 160};
    hud.top_objective_min_height = 240;
    hud.top_action_button_size = 50;
    hud.minigame_capsule_gap = -1;
    hud.minigame_top_action_rail_path = NodePath("NoRail");
    HudSceneHarness::replace_child<FakeSafeRectControls>(root, "MobileControls");
    HudSceneHarness::replace_child<Control>(root, "RewardHintPanel");
    root.create_child<Control>("AssistPushRewardPanel");
  });
  for (const char* fragment : {"LevelHUD top objective base size must be positive, got (1, 160).",
                               "LevelHUD top objective height bounds are invalid: minimum=240.0 maximum=230.0.",
                               "LevelHUD requires RewardHintPanel to expose the top action entry-button layout contract.",
                               "LevelHUD requires AssistPushRewardPanel to expose the top action entry-button layout contract.",
                               "LevelHUD top action button sizes are invalid: preferred=50.0 minimum=64.0.",
                               "LevelHUD minigame capsule gap must be non-negative.",
                               "LevelHUD is missing the authored MinigameTopActionRail: NoRail"})
    EXPECT_EQ(harness.log.count(fragment), 1) << fragment;
}

// --- WeChat row -----------------------------------------------------------------------------------

class FakeRail : public Control, public MinigameTopActionRailContract {
 public:
  Rect2 capsule;
  Rect2 applied;
  float applied_side = 0;
  int get_button_count() const override { return 1; }
  float get_preferred_button_size() const override { return 88; }
  float get_minimum_button_size() const override { return 56; }
  float get_button_gap() const override { return 8; }
  Array get_button_rects() const override { return Array{Variant(applied)}; }
  CapsuleRectAnswer resolve_capsule_rect(Vector2) override { return {"", capsule}; }
  bool apply_global_layout(const Rect2& rect, float side) override {
    applied = rect;
    applied_side = side;
    return true;
  }
};

TEST(LevelHudLayout, WeChatRowCentresTheBannerAndKeepsClearOfTheCapsule) {
  struct Case {
    Rect2 capsule;
    float banner_x;
    Rect2 hint, assist, rail;
  };
  const Case cases[] = {
      {{}, 360, {152, 54, 88, 88}, {252, 54, 88, 88}, {940, 54, 88, 88}},
      {{1000, 20, 87, 32}, 312, {104, 54, 88, 88}, {204, 54, 88, 88}, {892, 54, 88, 88}},
  };
  for (const Case& c : cases) {
    HudSceneHarness harness({1280, 720});
    FakeEntryPanel *hint = nullptr, *assist = nullptr;
    FakeRail* rail = nullptr;
    harness.boot([&](Node& root) {
      static_cast<LevelHUD&>(root).minigame_top_action_rail_path = NodePath("Rail");
      HudSceneHarness::replace_child<FakeSafeRectControls>(root, "MobileControls");
      hint = HudSceneHarness::replace_child<FakeEntryPanel>(root, "RewardHintPanel");
      assist = root.create_child<FakeEntryPanel>("AssistPushRewardPanel");
      rail = root.create_child<FakeRail>("Rail");
      rail->capsule = c.capsule;
    });
    SCOPED_TRACE(c.banner_x);
    EXPECT_NEAR(harness.node<Control>("TopObjectiveBanner")->get_global_rect().position.x, c.banner_x, 0.01f);
    expect_rect_near(hint->placed, c.hint);
    expect_rect_near(assist->placed, c.assist);
    expect_rect_near(rail->applied, c.rail);
    EXPECT_FLOAT_EQ(rail->applied_side, 88);
    EXPECT_TRUE(harness.hud->get_top_action_layout_rects().has_minigame);
    EXPECT_EQ(errors_of(harness.log, "LevelHUD"), std::vector<std::string>{});
  }
}

// --- Result layout --------------------------------------------------------------------------------

TEST(LevelHudLayout, TheResultLayoutLiftsActionsAboveTheBottomReserve) {
  struct Case {
    float actions_bottom;
    float lift;
  };
  for (const Case& c : {Case{660, 38}, Case{600, 0}}) {
    HudSceneHarness harness({1280, 720});
    LevelHUD* hud = harness.boot([&](Node& root) {
      HudSceneHarness::replace_child<FakeSafeRectControls>(root, "MobileControls");
      HudSceneHarness::replace_child<FakeEntryPanel>(root, "RewardHintPanel");
      auto* actions = root.get_node_as<Control>(NodePath("CompletionActions"));
      actions->set_offset(SIDE_TOP, c.actions_bottom - 360.0f - 132.0f);
      actions->set_offset(SIDE_BOTTOM, c.actions_bottom - 360.0f);
    });
    auto* actions = harness.node<Control>("CompletionActions");
    auto* banner = harness.node<Control>("CenterResultBanner");
    const float actions_y = actions->get_global_rect().position.y;
    const float banner_y = banner->get_global_rect().position.y;
    SCOPED_TRACE(c.actions_bottom);
    hud->show_failed();
    const Rect2 reserve = harness.node<Control>("ResultBottomReserve")->get_global_rect();
    expect_rect_near(reserve, {0, 640, 1280, 80});
    EXPECT_FLOAT_EQ(actions->get_global_rect().position.y, actions_y - c.lift);
    EXPECT_FLOAT_EQ(banner->get_global_rect().position.y, banner_y - c.lift);
    hud->show_completed();
    EXPECT_FLOAT_EQ(actions->get_global_rect().position.y, actions_y - c.lift) << "shifts never accumulate";
    hud->show_playing();
    EXPECT_FLOAT_EQ(actions->get_global_rect().position.y, actions_y);
    EXPECT_FALSE(harness.node<Control>("ResultBottomReserve")->is_visible());
  }
}

}  // namespace
}  // namespace qv::test
