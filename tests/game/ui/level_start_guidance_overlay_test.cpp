// LevelStartGuidanceOverlay in the real HUD part scene under a level root: the tour's order and
// timing, the replay after failures, starts that wait for the touch controls, the layout numbers,
// the motion and the contract.

#include <gtest/gtest.h>

#include "engine/render/animation_player.h"
#include "engine/ui/label.h"
#include "game/levels/level_manager.h"
#include "game/ui/level_start_guidance_overlay.h"
#include "game/ui/reward_hint_panel.h"
#include "tests/game/ui/hud_test_support.h"

namespace qv::test {
namespace {

/// Touch controls with the two buttons the tour points at; hidden until a test shows them.
class FakeTouchControls : public FakeSafeRectControls {
 public:
  // Both are filled in by GuidanceScene and owned by the node tree as children; they are for
  // access, not ownership.
  Control* reset_button = nullptr;
  Control* kick_button = nullptr;
};

// Boots the HUD under a LevelManager and swaps the real touch controls for the fake. The tests
// play the level's part by emitting its signals directly, and move time on through the harness.
struct GuidanceScene {
  explicit GuidanceScene(Vector2i window = {1280, 720}, bool controls_visible = true,
                         std::function<void(Node& hud)> edit = nullptr)
      : harness(window) {
    auto root = std::make_unique<LevelManager>();
    // Taken before root is moved into boot(), after which the unique_ptr is empty.
    level = root.get();
    harness.boot(
        [&](Node& hud) {
          // The replacement keeps the name MobileControls and gives its children the authored
          // names, because the overlay looks for its targets by path.
          controls = HudSceneHarness::replace_child<FakeTouchControls>(hud, "MobileControls");
          controls->reset_button = controls->create_child<Control>("ResetButton");
          // Fixed rectangles that the layout test relies on: reset spans x 1160 to 1256 and kick
          // spans x 1080 to 1240, y 480 to 640. Moving either changes the expected callouts and
          // arrows.
          controls->reset_button->set_position({1160, 30});
          controls->reset_button->set_size({96, 96});
          controls->kick_button = controls->create_child<Control>("KickButton");
          controls->kick_button->set_position({1080, 480});
          controls->kick_button->set_size({160, 160});
          controls->set_visible(controls_visible);
          // Runs last so that an edit can also change or remove the fake controls made just above.
          if (edit) edit(hud);
        },
        std::move(root));
    overlay = harness.node<LevelStartGuidanceOverlay>("LevelStartGuidanceOverlay");
  }
  void step_seconds(double seconds) { harness.stepper.step_seconds(seconds); }
  // The three signals of a failed attempt, in order: the failure arms the replay, play resumes,
  // and the reset asks for the start. The tour itself begins on a later frame, so callers step at
  // least one before they look.
  void fail_and_reset() {
    level->level_state_changed.emit(LevelStartGuidanceOverlay::FAILED_STATE);
    level->level_state_changed.emit(LevelStartGuidanceOverlay::PLAYING_STATE);
    level->level_reset.emit(true);
  }
  Rect2 rect_of(const std::vector<std::pair<std::string, Rect2>>& rects, const std::string& key) {
    for (const auto& [k, r] : rects)
      if (k == key) return r;
    // An unknown key gives an empty rectangle, which then fails the comparison with any real
    // expected size.
    return {};
  }
  Control* node(const std::string& path) { return overlay->get_node_as<Control>(NodePath(path)); }

  HudSceneHarness harness;
  LevelManager* level = nullptr;
  FakeTouchControls* controls = nullptr;
  LevelStartGuidanceOverlay* overlay = nullptr;
};

using Keys = std::vector<std::string>;

TEST(LevelStartGuidance, PlaysEachCalloutForFiveSecondsInOrderAtLevelStart) {
  GuidanceScene scene;
  ASSERT_NE(scene.overlay, nullptr);
  ASSERT_TRUE(scene.overlay->is_contract_valid());
  EXPECT_FALSE(scene.overlay->is_running()) << "the first start waits for the end of the first frame";
  scene.harness.stepper.step_frames(1);
  ASSERT_TRUE(scene.overlay->is_running());
  EXPECT_EQ(scene.overlay->get_guidance_sequence_keys(), (Keys{"objective", "hint", "reset", "kick"}));
  EXPECT_DOUBLE_EQ(scene.overlay->get_animation_duration(), 5.0);
  // Four callouts of 5 s each.
  EXPECT_DOUBLE_EQ(scene.overlay->get_total_guidance_duration(), 20.0);
  EXPECT_EQ(scene.overlay->get_active_guidance_key(), "objective");
  // Moves to the middle of the first callout. Each later step of 5 s lands in the middle of the
  // next one (7.5, 12.5, 17.5), well away from the changeovers, and the last lands at 22.5 s, past
  // the end at 20 s.
  scene.step_seconds(2.5);
  for (const char* key : {"objective", "hint", "reset", "kick"}) {
    // Checked half way through each 5 s step.
    EXPECT_EQ(scene.overlay->get_active_guidance_key(), key);
    EXPECT_EQ(scene.overlay->get_visible_guidance_keys(), Keys{key});
    scene.step_seconds(5.0);
  }
  EXPECT_FALSE(scene.overlay->is_running());
  EXPECT_FALSE(scene.overlay->is_visible());
  EXPECT_TRUE(scene.overlay->has_played());
  EXPECT_TRUE(scene.overlay->get_visible_guidance_keys().empty());
  // Longer than one callout, so a tour that restarted by itself would be seen.
  scene.step_seconds(6.0);
  EXPECT_FALSE(scene.overlay->is_running()) << "once per scene load";
}

TEST(LevelStartGuidance, EveryFailureBringsTheTourBackAfterItsResetAndACompletionEndsIt) {
  GuidanceScene scene;
  scene.harness.stepper.step_frames(1);
  // 6 s falls in the second callout (5 to 10 s), so the first failure interrupts a tour that is
  // under way and the replay has to go back to "objective".
  scene.step_seconds(6.0);
  ASSERT_EQ(scene.overlay->get_active_guidance_key(), "hint");

  // Twice, to show that the replay is armed again by each failure and is not used up by the first.
  for (int failure = 0; failure < 2; ++failure) {
    scene.level->level_state_changed.emit(LevelStartGuidanceOverlay::FAILED_STATE);
    EXPECT_FALSE(scene.overlay->is_running()) << "a failure hides the tour at once";
    EXPECT_FALSE(scene.overlay->is_visible());
    scene.level->level_state_changed.emit(LevelStartGuidanceOverlay::PLAYING_STATE);
    scene.level->level_reset.emit(true);
    // The reset signal alone does not start the tour; the next frame does.
    EXPECT_FALSE(scene.overlay->is_running());
    scene.harness.stepper.step_frames(1);
    ASSERT_TRUE(scene.overlay->is_running()) << "failure " << failure;
    EXPECT_EQ(scene.overlay->get_active_guidance_key(), "objective");
    // One second more than the whole tour, so the next failure meets an overlay that has finished.
    scene.step_seconds(21.0);
    EXPECT_FALSE(scene.overlay->is_running());
  }

  // The last failure has already had its replay, so this reset has nothing left to bring back.
  scene.level->level_reset.emit(true);
  scene.harness.stepper.step_frames(2);
  EXPECT_FALSE(scene.overlay->is_running()) << "a reset without a failure brings nothing back";

  scene.fail_and_reset();
  scene.harness.stepper.step_frames(1);
  ASSERT_TRUE(scene.overlay->is_running());
  // Completion arrives while a replay is running: it must stop that replay and leave none armed
  // for the reset that follows.
  scene.level->level_state_changed.emit(LevelStartGuidanceOverlay::COMPLETED_STATE);
  EXPECT_FALSE(scene.overlay->is_running());
  scene.level->level_state_changed.emit(LevelStartGuidanceOverlay::PLAYING_STATE);
  scene.level->level_reset.emit(true);
  scene.harness.stepper.step_frames(2);
  EXPECT_FALSE(scene.overlay->is_running()) << "a reset after a completion does not bring it back";
}

TEST(LevelStartGuidance, StartsWaitForTheTouchControlsInsteadOfGivingUp) {
  // The controls show only some frames after the level opened (their reset commit and update).
  GuidanceScene scene({1280, 720}, false);
  // Several frames pass with the controls hidden, and the start must stay pending through all of
  // them.
  scene.harness.stepper.step_frames(3);
  EXPECT_FALSE(scene.overlay->is_running());
  EXPECT_TRUE(scene.overlay->is_start_pending());
  scene.controls->show();
  scene.harness.stepper.step_frames(1);
  EXPECT_TRUE(scene.overlay->is_running());
  EXPECT_EQ(scene.overlay->get_active_guidance_key(), "objective");

  // A replay whose frame still finds the controls hidden starts once they show.
  scene.level->level_state_changed.emit(LevelStartGuidanceOverlay::FAILED_STATE);
  // Hidden between the failure and the reset, so the replay's own starting frame is the one that
  // finds no controls.
  scene.controls->hide();
  scene.level->level_state_changed.emit(LevelStartGuidanceOverlay::PLAYING_STATE);
  scene.level->level_reset.emit(true);
  scene.harness.stepper.step_frames(2);
  EXPECT_FALSE(scene.overlay->is_running());
  scene.controls->show();
  scene.harness.stepper.step_frames(1);
  EXPECT_TRUE(scene.overlay->is_running());

  // A failure while a start waits drops it; the replay after the reset waits again.
  scene.step_seconds(21.0);
  scene.fail_and_reset();
  scene.controls->hide();
  scene.harness.stepper.step_frames(2);
  // The start is still pending from the reset above. Dropping it here matters because the controls
  // come back next, and a start left over would play over the failed level.
  scene.level->level_state_changed.emit(LevelStartGuidanceOverlay::FAILED_STATE);
  EXPECT_FALSE(scene.overlay->is_start_pending());
  scene.controls->show();
  scene.harness.stepper.step_frames(2);
  EXPECT_FALSE(scene.overlay->is_running()) << "not while failed";
}

TEST(LevelStartGuidance, WithoutTouchControlsNothingShowsButTheQaPreview) {
  GuidanceScene scene({1280, 720}, false);
  scene.step_seconds(1.0);
  // Neither the first start nor a replay may show anything while the controls stay hidden.
  scene.fail_and_reset();
  scene.step_seconds(1.0);
  EXPECT_FALSE(scene.overlay->is_running());
  EXPECT_FALSE(scene.overlay->is_visible());
  // The preview skips the wait for the controls.
  EXPECT_TRUE(scene.overlay->show_for_qa());
  EXPECT_TRUE(scene.overlay->is_running());
  // The preview counts as a play, so an ordinary start after it is refused.
  EXPECT_FALSE(scene.overlay->start_guidance()) << "it has played";
}

TEST(LevelStartGuidance, RegularLayoutPlacesCalloutsAndArrowsBetweenThemAndTheirTargets) {
  GuidanceScene scene;
  // Where the HUD puts the hint button when an assist-push button follows it.
  scene.harness.node<RewardHintPanel>("RewardHintPanel")->set_entry_button_global_rect({120, 46, 104, 104});
  scene.harness.stepper.step_frames(1);
  ASSERT_TRUE(scene.overlay->is_running());
  const auto targets = scene.overlay->get_target_rects();
  expect_rect_near(scene.rect_of(targets, "objective"), {360, 18, 560, 160});
  expect_rect_near(scene.rect_of(targets, "hint"), {120, 46, 104, 104});
  const auto callouts = scene.overlay->get_callout_rects();
  // Centred on its target (both at x 640) and 16 below it: the target ends at 18 + 160 = 178 and
  // the callout starts at 194.
  expect_rect_near(scene.rect_of(callouts, "objective"), {280, 194, 720, 188});
  expect_rect_near(scene.rect_of(callouts, "hint"), {18, 194, 552, 188});
  // Held inside the 1280 window with a margin of 18 on the right: 742 + 520 = 1262. The hint
  // callout keeps the same margin on the left.
  expect_rect_near(scene.rect_of(callouts, "reset"), {742, 194, 520, 188});
  // Beside its target and not below it: it ends at 396 + 660 = 1056, which leaves 24 before the
  // button at 1080, and both are centred on y 560.
  expect_rect_near(scene.rect_of(callouts, "kick"), {396, 466, 660, 188});

  // An arrow's centre lies 56% of the way from the callout's centre to the target's centre, and it
  // is turned along that line. For the hint, from (294, 288) to (172, 98), the centre is 294 -
  // 0.56 * 122 = 225.68 and 288 - 0.56 * 190 = 181.6; taking off half the size of 66 gives
  // (192.68, 148.6).
  struct ArrowCase {
    const char* path;
    Vector2 position;
    float rotation;
  };
  for (const ArrowCase& c : {ArrowCase{"ArrowLayer/ObjectiveArrow", {607, 148.6f}, -float(M_PI) / 2.0f},
                             ArrowCase{"ArrowLayer/HintArrow", {192.68f, 148.6f}, std::atan2(-190.0f, -122.0f)},
                             ArrowCase{"ArrowLayer/KickArrow", {936.04f, 527}, 0.0f}}) {
    Control* arrow = scene.node(c.path);
    EXPECT_NEAR(arrow->get_position().x, c.position.x, 0.05f) << c.path;
    EXPECT_NEAR(arrow->get_position().y, c.position.y, 0.05f) << c.path;
    EXPECT_EQ(arrow->get_size(), Vector2(66, 66));
    // An unrotated arrow points right, as the kick arrow does. y grows downwards, so pointing up
    // is a negative quarter turn.
    EXPECT_NEAR(arrow->get_rotation(), c.rotation, 1e-4f) << c.path;
  }
  EXPECT_EQ(scene.overlay->get_node_as<Label>(NodePath("HintCallout/Label"))->get_theme_font_size("font_size"), 44);
}

TEST(LevelStartGuidance, CompactLayoutOnSmallScreens) {
  // This window selects the smaller set of sizes: callouts 156 high instead of 188, arrows 54
  // instead of 66 and text 36 instead of 44.
  GuidanceScene scene({1024, 600});
  scene.harness.stepper.step_frames(1);
  ASSERT_TRUE(scene.overlay->is_running());
  EXPECT_FLOAT_EQ(scene.rect_of(scene.overlay->get_callout_rects(), "objective").size.y, 156.0f);
  EXPECT_EQ(scene.node("ArrowLayer/ObjectiveArrow")->get_size(), Vector2(54, 54));
  EXPECT_EQ(scene.overlay->get_node_as<Label>(NodePath("ObjectiveCallout/Label"))->get_theme_font_size("font_size"), 36);
}

TEST(LevelStartGuidance, CalloutsGrowInThenBreatheAndArrowsSwing) {
  GuidanceScene scene;
  scene.harness.stepper.step_frames(1);
  Control* callout = scene.node("ObjectiveCallout");
  Control* arrow = scene.node("ArrowLayer/ObjectiveArrow");
  // Read after a single frame, when the callout is still close to its starting scale of 0.9.
  EXPECT_NEAR(callout->get_scale().x, 0.9f, 0.01f);
  scene.harness.stepper.step_frames(20);  // 0.35 s in
  EXPECT_NEAR(callout->get_scale().x, 1.0f, 0.002f);
  // Both start outside the range the scale can reach, so the first sample replaces them.
  float lowest = 2, highest = 0;
  // Samples every frame, as the extremes fall between any two fixed moments. The swing is 7.5% to
  // either side of full size.
  for (int i = 0; i < 60; ++i) {
    scene.harness.stepper.step_frames(1);
    lowest = std::min(lowest, arrow->get_scale().x);
    highest = std::max(highest, arrow->get_scale().x);
  }
  EXPECT_NEAR(lowest, 0.925f, 0.003f);
  EXPECT_NEAR(highest, 1.075f, 0.003f);
  // Steps are counted from 0, so 2 is the third callout.
  EXPECT_TRUE(scene.overlay->show_step_for_qa(2));
  EXPECT_EQ(scene.overlay->get_active_guidance_key(), "reset");
}

TEST(LevelStartGuidance, LabelsCarryTheTextsOfTheCurrentLanguage) {
  GuidanceScene scene;
  scene.harness.stepper.step_frames(1);
  // Kept as a separate copy, as it is compared with the texts read after the language changes.
  const auto english = scene.overlay->get_callout_texts();
  for (const auto& [key, text] : english) {
    EXPECT_FALSE(text.empty()) << key;
    // A text without a translation would show its key, so finding the key's prefix means that an
    // entry is missing.
    EXPECT_EQ(text.find("LEVEL_START_GUIDANCE"), std::string::npos) << key;
  }
  scene.harness.tree().translation().set_locale("zh_CN");
  // A replay shows the callouts again, after which the labels must carry the new language.
  scene.fail_and_reset();
  scene.harness.stepper.step_frames(1);
  const auto chinese = scene.overlay->get_callout_texts();
  // Compared by index, which relies on both lists coming in the same order of callouts.
  for (size_t i = 0; i < chinese.size(); ++i) EXPECT_NE(chinese[i].second, english[i].second) << chinese[i].first;
}

TEST(LevelStartGuidance, AShortAnimationOrAMissingNodeLeavesTheOverlayInert) {
  // The edit shortens the animation before the overlay checks its contract at startup.
  GuidanceScene short_animation({1280, 720}, true, [](Node& hud) {
    auto* player = hud.get_node_as<AnimationPlayer>(NodePath("LevelStartGuidanceOverlay/AnimationPlayer"));
    player->get_animation("show_guidance")->length = 4.9f;
  });
  EXPECT_EQ(short_animation.harness.log.count("LevelStartGuidanceOverlay animation must be exactly 5.0 seconds, got 4.900."),
            1);
  short_animation.step_seconds(1.0);
  EXPECT_FALSE(short_animation.overlay->is_running());
  // A broken contract blocks the QA preview too, although the preview gets past hidden controls.
  EXPECT_FALSE(short_animation.overlay->show_for_qa());

  // Breaks two requirements at once, and each must be reported by its own message. The kick button
  // is freed here, so controls->kick_button must not be used in this scene afterwards.
  GuidanceScene no_kick({1280, 720}, true, [](Node& hud) {
    hud.get_node_or_null(NodePath("MobileControls/KickButton"))->free();
    static_cast<LevelStartGuidanceOverlay*>(hud.get_node_or_null(NodePath("LevelStartGuidanceOverlay")))
        ->show_assist_push_guidance = true;
  });
  EXPECT_EQ(no_kick.harness.log.count("LevelStartGuidanceOverlay is missing authored MobileControls/KickButton."), 1);
  EXPECT_EQ(no_kick.harness.log.count("LevelStartGuidanceOverlay requires AssistPushRewardPanel/AssistButton when "
                                      "assist-push guidance is enabled."),
            1);
  EXPECT_FALSE(no_kick.overlay->is_contract_valid());
}

}  // namespace
}  // namespace qv::test
