// The WeChat top-row rail in the real HUD scene: off that build it stays hidden and the standard
// row holds; on it the rail takes the touch controls' reset, level-select and music buttons, the
// host's capsule (in host window units) keeps the row clear, and a host that cannot answer is
// reported by the HUD while the controls keep working.
#include <gtest/gtest.h>

#include "game/platform/platform_runtime.h"
#include "game/ui/minigame_top_action_rail.h"
#include "game/ui/mobile_controls.h"
#include "tests/game/platform/fake_host.h"
#include "tests/game/ui/hud_test_support.h"

namespace qv::test {
namespace {

const std::set<std::string> kWeChat{"wechat_minigame", "mobile"};

/// The HUD scene with the assist-push panel and, when `host` is set, that host behind the platform.
struct RailHarness {
  explicit RailHarness(std::set<std::string> features, std::shared_ptr<FakeHost> host = nullptr)
      : harness({1280, 720}, std::move(features)) {
    if (host) harness.tree().extension<HostBridgeAccess>().set_bridge(host);
    auto runtime = std::make_unique<PlatformRuntime>();
    runtime->set_name("PlatformRuntime");
    harness.tree().add_service(std::move(runtime));
    harness.boot([&](Node& hud) {
      hud.add_child(harness.tree().resources().instantiate_scene("scenes/ui/assist_push_reward_panel"));
    });
    harness.stepper.step_frames(2);
    rail = harness.node<MinigameTopActionRail>("MinigameTopActionRail");
    controls = harness.node<MobileControls>("MobileControls");
  }
  Rect2 button(TouchControl c) const { return controls->get_control(c)->get_global_rect(); }
  Rect2 entry(const std::string& panel) const {
    return harness.node<Control>(panel)->get_node_as<Control>(NodePath(panel == "RewardHintPanel" ? "HintButton" : "AssistButton"))->get_global_rect();
  }

  HudSceneHarness harness;
  MinigameTopActionRail* rail = nullptr;
  MobileControls* controls = nullptr;
};

/// A host whose capsule is 43.5 x 16 at (500, 10) of a 640 x 360 window: (1000, 20, 87, 32) here.
std::shared_ptr<FakeHost> host_with_capsule() {
  auto host = std::make_shared<FakeHost>();
  host->bridge->answers[MinigameTopActionRail::CAPSULE_METHOD] =
      Variant(Dictionary{{"left", Variant(500.0)}, {"top", Variant(10.0)}, {"width", Variant(43.5)}, {"height", Variant(16.0)}});
  host->bridge->answers[MinigameTopActionRail::WINDOW_INFO_METHOD] =
      Variant(Dictionary{{"windowWidth", Variant(640)}, {"windowHeight", Variant(360)}});
  return host;
}

TEST(MinigameTopActionRail, OffTheWeChatBuildTheStandardRowHolds) {
  RailHarness rig({"mobile"});
  ASSERT_NE(rig.rail, nullptr);
  ASSERT_NE(rig.controls, nullptr);
  EXPECT_FALSE(rig.rail->is_active());
  EXPECT_FALSE(rig.rail->is_visible());
  EXPECT_TRUE(rig.harness.hud->minigame_top_action_rail_path.is_empty());
  EXPECT_FALSE(rig.controls->external_top_action_layout);
  EXPECT_FALSE(rig.harness.hud->get_top_action_layout_rects().has_minigame);
  expect_rect_near(rig.entry("RewardHintPanel"), Rect2(120, 46, 104, 104));
  expect_rect_near(rig.entry("AssistPushRewardPanel"), Rect2(236, 46, 104, 104));
  EXPECT_EQ(errors_of(rig.harness.log, "LevelHUD"), std::vector<std::string>{});
}

TEST(MinigameTopActionRail, OnWeChatTheTopButtonsStandRightOfTheBannerClearOfTheCapsule) {
  RailHarness rig(kWeChat, host_with_capsule());
  ASSERT_TRUE(rig.rail && rig.controls);
  EXPECT_TRUE(rig.rail->is_active());
  EXPECT_TRUE(rig.rail->is_visible());
  EXPECT_TRUE(rig.controls->external_top_action_layout);
  EXPECT_EQ(rig.rail->get_button_count(), 3);
  const CapsuleRectAnswer capsule = rig.rail->resolve_capsule_rect({1280, 720});
  EXPECT_EQ(capsule.error, "");
  expect_rect_near(capsule.rect, Rect2(1000, 20, 87, 32));

  // Five buttons and the banner before x 980: side 66, the group pushed to the left limit.
  EXPECT_NEAR(rig.harness.node<Control>("TopObjectiveBanner")->get_global_rect().position.x, 186.0f, 0.01f);
  expect_rect_near(rig.entry("RewardHintPanel"), Rect2(22, 65, 66, 66));
  expect_rect_near(rig.entry("AssistPushRewardPanel"), Rect2(100, 65, 66, 66));
  expect_rect_near(rig.button(TouchControl::RESET), Rect2(766, 65, 66, 66));
  expect_rect_near(rig.button(TouchControl::LEVEL_SELECT), Rect2(840, 65, 66, 66));
  expect_rect_near(rig.button(TouchControl::MUSIC), Rect2(914, 65, 66, 66));
  EXPECT_LE(rig.button(TouchControl::MUSIC).end().x + 20.0f, 1000.0f + 0.5f);
  const Rect2 icon = rig.controls->get_control(TouchControl::MUSIC)->get_node_as<Control>(NodePath("Icon"))->get_rect();
  EXPECT_NEAR(icon.size.x, 66.0f * 0.54f, 0.01f);
  EXPECT_NEAR(icon.center().x, 33.0f, 0.01f);
  EXPECT_EQ(rig.controls->get_control_rects()["music"], rig.button(TouchControl::MUSIC));
  EXPECT_EQ(rig.harness.hud->get_top_action_layout_rects().minigame.size(), 3u);

  // The controls' own layout passes leave the rail's buttons where the rail put them.
  rig.controls->layout_controls(true);
  expect_rect_near(rig.button(TouchControl::RESET), Rect2(766, 65, 66, 66));
  EXPECT_EQ(errors_of(rig.harness.log, "LevelHUD"), std::vector<std::string>{});
}

TEST(MinigameTopActionRail, AHostThatCannotTellTheCapsuleIsReported) {
  struct Case {
    const char* name;
    std::shared_ptr<FakeHost> host;
    const char* error;
  };
  auto no_window = host_with_capsule();
  no_window->bridge->answers.erase(MinigameTopActionRail::WINDOW_INFO_METHOD);
  const Case cases[] = {
      {"no host", nullptr, "wechat_bridge_not_ready:wechat_host_script_bridge_missing"},
      {"no capsule answer", std::make_shared<FakeHost>(), "wechat_menu_capsule_unavailable"},
      {"no window size", no_window, "wechat_window_info_unavailable"},
  };
  for (const Case& c : cases) {
    RailHarness rig(kWeChat, c.host);
    ASSERT_TRUE(rig.rail && rig.controls) << c.name;
    EXPECT_EQ(rig.rail->resolve_capsule_rect({1280, 720}).error, c.error) << c.name;
    EXPECT_EQ(rig.harness.log.count(std::string("LevelHUD could not resolve the WeChat menu capsule: ") + c.error + "."), 1)
        << c.name;
  }
}

}  // namespace
}  // namespace qv::test
