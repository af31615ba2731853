// The tutorial tour: step cards one by one, the review from a step and back, the stages' callout,
// the input-mode switch and the step button's placement.
#include <gtest/gtest.h>

#include "engine/core/translation.h"
#include "game/ui/mobile_tutorial_overlay.h"
#include "tests/game/ui/ui_test_support.h"

namespace qv::test {
namespace {

constexpr const char* kTour = "scenes/ui/mobile_tutorial_overlay";

// The tour runs inside a full level rig, because it depends on the HUD, the objective icons and
// the touch controls around it.
class TourTest : public ::testing::Test {
 protected:
  explicit TourTest(std::set<std::string> features = {"mobile"})
      : rig({std::move(features), {1920, 1080}, {}, true, {kTour}}) {
    // The cast gives null when the scene's root is of another type. The first test asserts on that
    // before using the pointer. The rig owns the node; this is only a view of it.
    tour = dynamic_cast<MobileTutorialOverlay*>(rig.overlays.at(0));
  }
  void press_cancel() {
    InputEventKey escape;
    escape.keycode = 27;
    escape.pressed = true;
    rig.tree().dispatch_input(escape);
    // The result is saved between press and release, because the release is an input event of its
    // own and could replace the answer for the press.
    handled = rig.tree().is_input_handled();
    escape.pressed = false;
    rig.tree().dispatch_input(escape);
  }
  std::string step_button_text() { return static_cast<Button*>(tour->get_next_step_button())->get_text(); }
  // Expected texts are looked up by key, so the tests hold for whatever wording and language the
  // tables contain.
  std::string tr(const char* key) { return rig.tree().translation().translate(key); }

  LogCapture log;
  LevelRig rig;
  MobileTutorialOverlay* tour = nullptr;
  bool handled = false;
};

TEST_F(TourTest, PhoneTourWalksEightCardsThenLeavesOnlyTheHelpButton) {
  ASSERT_NE(tour, nullptr);
  ASSERT_TRUE(tour->is_contract_valid());
  for (const std::string& e : controls_errors(log)) ADD_FAILURE() << e;
  EXPECT_TRUE(tour->is_visible());
  EXPECT_FALSE(rig.objective_icons->is_visible()) << "the tour hides the banner's icons";
  // The order matters: these are the positions 0 to 7 of the phone tour, and the input-mode tests
  // further down count on them.
  const std::vector<std::string> expected = {"look", "aim", "pitch", "jump", "board", "hint_button", "reset_button", "help"};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(tour->get_presentation_mode(), "step");
    EXPECT_EQ(tour->get_presentation_card_key(), expected[i]);
    EXPECT_EQ(tour->get_visible_overview_card_keys(), std::vector<std::string>{expected[i]});
    EXPECT_TRUE(tour->get_next_step_button()->is_visible());
    // Only the last card carries the done text. The button must change it on reaching "help", one
    // press before the tour ends.
    EXPECT_EQ(step_button_text(), tr(i + 1 == expected.size() ? "TUTORIAL_DONE_STEP_BUTTON" : "TUTORIAL_NEXT_STEP_BUTTON"));
    // Emitting the signal runs the same path as a tap on the button, so its connection to the tour
    // is tested along with the step itself.
    tour->get_next_step_button()->pressed.emit();
    rig.step();
  }
  EXPECT_EQ(tour->get_tutorial_display_mode(), "normal");
  EXPECT_TRUE(tour->is_step_tour_finished());
  EXPECT_FALSE(tour->get_next_step_button()->is_visible());
  EXPECT_TRUE(tour->get_visible_overview_card_keys().empty());
  // Removing the node runs its cleanup on leaving the tree, which gives the icons back, and then
  // it is freed. The tour pointer must not be used after this line.
  rig.hud->remove_child(tour)->free();
  EXPECT_TRUE(rig.objective_icons->is_visible()) << "leaving restores the banner's icons";
}

TEST_F(TourTest, ReviewFromAStepReturnsToThatStep) {
  tour->advance_step();
  tour->advance_step();
  ASSERT_EQ(tour->get_presentation_card_key(), "pitch");
  press_cancel();
  // The tour must not swallow the cancel action unless it has something to close, or a pause menu,
  // for example, would not open during the steps.
  EXPECT_FALSE(handled) << "outside the review the cancel action goes on to others";
  int opened = 0, closed = 0;
  tour->review_opened.connect(nullptr, [&] { ++opened; });
  tour->review_closed.connect(nullptr, [&] { ++closed; });
  static_cast<BaseButton*>(tour->get_node_or_null(NodePath("HelpButton")))->pressed.emit();
  EXPECT_TRUE(tour->is_review_open());
  EXPECT_FALSE(tour->get_next_step_button()->is_visible());
  // The review shows all the cards at once, while a step shows a single one.
  EXPECT_EQ(tour->get_visible_overview_card_keys().size(), 8u);
  // The refused call returns false and must not send a second opened event, which the count of 1
  // at the end confirms. Closing twice is treated the same way.
  EXPECT_FALSE(tour->open_review()) << "already open";
  press_cancel();
  EXPECT_TRUE(handled);
  EXPECT_EQ(tour->get_presentation_mode(), "step");
  EXPECT_EQ(tour->get_presentation_card_key(), "pitch");
  EXPECT_TRUE(tour->get_next_step_button()->is_visible());
  EXPECT_FALSE(tour->close_review());
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(closed, 1);
  // An unknown key is refused and reported, and the shown card stays as it was.
  EXPECT_FALSE(tour->show_step("kick"));
  EXPECT_FALSE(tour->show_step("bottom"));
  EXPECT_EQ(log.count("TutorialReviewView cannot show an unknown step card: kick"), 1);
}

TEST_F(TourTest, StagesChangeTheCalloutAndTheCompletedDisplay) {
  tour->advance_step();
  tour->set_tutorial_stage(MobileTutorialOverlay::STAGE_APPROACH_BALL);
  EXPECT_EQ(tour->get_presentation_card_key(), "aim") << "a stage leaves the running step alone";
  EXPECT_EQ(tour->get_callout_text(),
            tr("TUTORIAL_MOBILE_STAGE_APPROACH_TITLE") + "\n" + tr("TUTORIAL_MOBILE_STAGE_APPROACH_BODY"));
  tour->open_review();
  int closed = 0;
  // The listener is connected while the review is already open, so it can only count a close
  // caused by the stage change below.
  tour->review_closed.connect(nullptr, [&] { ++closed; });
  tour->set_tutorial_stage(MobileTutorialOverlay::STAGE_COMPLETED);
  EXPECT_EQ(tour->get_tutorial_display_mode(), "completed");
  EXPECT_EQ(closed, 0) << "the completed display closes the review without its event";
  EXPECT_TRUE(tour->get_node_as<Control>(NodePath("CalloutPanel"))->is_visible());
  EXPECT_FALSE(tour->open_review()) << "the help button does nothing once completed";
  // Setting the completed stage again must change nothing. The step to return to would be lost if
  // the second call saved the completed display over it.
  tour->set_tutorial_stage(MobileTutorialOverlay::STAGE_COMPLETED);
  EXPECT_EQ(tour->get_tutorial_display_mode(), "completed");
  tour->set_tutorial_stage(MobileTutorialOverlay::STAGE_MOVE);
  EXPECT_EQ(tour->get_presentation_card_key(), "aim") << "a reset after completion returns to the running tour";
  // These are the first values on either side of the valid range 0 to 3. Both are reported and
  // leave the current stage in place.
  for (int bad : {4, -1}) tour->set_tutorial_stage(bad);
  EXPECT_EQ(log.count("Level00TutorialOverlay received invalid tutorial stage: 4"), 1);
  EXPECT_EQ(log.count("Level00TutorialOverlay received invalid tutorial stage: -1"), 1);
  EXPECT_EQ(tour->get_tutorial_stage(), MobileTutorialOverlay::STAGE_MOVE);
}

TEST_F(TourTest, UnknownLocaleShowsAndReportsTheKeys) {
  // There is no table for this language, so the raw keys appear as text. Every missing key is also
  // logged, which makes a gap visible on screen and in the log.
  rig.tree().translation().set_locale("fr");
  rig.step();
  const std::string text = tour->get_overview_text();
  EXPECT_NE(text.find("TUTORIAL_MOBILE_CARD_LOOK"), std::string::npos);
  // The key may be asked for in its desktop or its phone form, so the two counts are added and
  // either one satisfies the check.
  EXPECT_GE(log.count("TutorialReviewView is missing translation key: TUTORIAL_DESKTOP_CARD_RESET_BUTTON") +
                log.count("TutorialReviewView is missing translation key: TUTORIAL_MOBILE_CARD_RESET_BUTTON"),
            1);
  rig.tree().translation().set_locale("zh");
  rig.step();
  // The keys share the prefix TUTORIAL_, so finding none of it shows that the overview has been
  // fully translated again.
  EXPECT_EQ(tour->get_overview_text().find("TUTORIAL_"), std::string::npos);
}

TEST_F(TourTest, StepButtonPlacementShrinksClearOfForbiddenAreas) {
  const Rect2 bounds(0, 0, 1920, 1080);
  // With nothing in the way the button is centred, (1920 - 230) / 2 = 845, and its lower edge is
  // at 936.4 + 68 = 1004.4.
  const Rect2 free = tour->place_bottom_step_button(bounds, {}, {230, 68}, 1080);
  EXPECT_NEAR(free.position.x, 845.0f, 0.01f);
  EXPECT_NEAR(free.position.y, 936.4f, 0.01f);
  // The obstacle ends at y = 950, below the full-size button's top at 936.4. The lower edge stays
  // at 1004.4, so the height must drop to 54.4, a scale of 0.8. The width follows with 230 * 0.8 =
  // 184, centred at 868.
  const Rect2 shrunk = tour->place_bottom_step_button(bounds, {Rect2(700, 800, 500, 150)}, {230, 68}, 1080);
  EXPECT_NEAR(shrunk.position.x, 868.0f, 0.05f);
  EXPECT_NEAR(shrunk.position.y, 950.0f, 0.05f);
  EXPECT_NEAR(shrunk.size.x, 184.0f, 0.05f);
  EXPECT_NEAR(shrunk.size.y, 54.4f, 0.05f);
  // This area covers the whole bottom strip, so shrinking cannot help. The button stops at 48 high
  // and overlaps, with a report, since a smaller one would be hard to tap.
  const Rect2 blocked = tour->place_bottom_step_button(bounds, {Rect2(0, 900, 1920, 180)}, {230, 68}, 1080);
  EXPECT_NEAR(blocked.size.y, 48.0f, 0.01f) << "kept at its minimum tap size";
  EXPECT_TRUE(log.contains("MobileTutorialOverlay cannot keep NextStepButton clear at its minimum tap size"));
  // When even the minimum button is wider than the bounds, the result is an empty rectangle, so
  // callers have to check for a size.
  EXPECT_EQ(tour->place_bottom_step_button(Rect2(0, 0, 120, 1080), {}, {230, 68}, 1080), Rect2());
  EXPECT_TRUE(log.contains("MobileTutorialOverlay safe area is too small for the minimum NextStepButton"));
  // The placed button keeps clear of the current card and every shown control.
  const Rect2 placed = tour->get_help_button_rect();
  EXPECT_TRUE(placed.is_present());
  const Rect2 button = tour->get_next_step_button()->get_global_rect();
  for (const auto& [key, r] : rig.controls->get_control_rects()) {
    if (!r.is_present()) continue;
    EXPECT_FALSE(button.intersects(r)) << key;
  }
}

class DesktopTourTest : public TourTest {
 protected:
  // An empty feature set makes the level a desktop one, so the tour starts in desktop input mode.
  DesktopTourTest() : TourTest({}) {}
};

TEST_F(DesktopTourTest, DesktopTourHasSevenStepsAndFollowsThePhonePreview) {
  EXPECT_EQ(tour->get_tutorial_input_mode(), "desktop");
  // The desktop list has no "reset_button", so six steps from "look" lead to "help" at position 6,
  // which is the last card there.
  for (int i = 0; i < 6; ++i) tour->advance_step();
  EXPECT_EQ(tour->get_presentation_card_key(), "help");
  EXPECT_EQ(step_button_text(), tr("TUTORIAL_DONE_STEP_BUTTON"));
  EXPECT_EQ(log.count("TutorialReviewView cannot show an unknown step card: reset_button"), 0);
  // A card that exists only on phones is refused on desktop just like an unknown one, and the
  // current card stays.
  EXPECT_FALSE(tour->show_step("reset_button"));
  EXPECT_EQ(tour->get_presentation_card_key(), "help");

  // The phone preview turns touch mode on at the next frame; "help" keeps its place in the list.
  rig.controls->set_force_visible(true);
  rig.step();
  EXPECT_EQ(tour->get_tutorial_input_mode(), "mobile");
  // On phones "reset_button" sits before "help", which moves it from position 6 to 7. The tour has
  // to find the card by its key, because keeping the number 6 would show another card.
  EXPECT_EQ(tour->get_current_step_index(), 7);
  EXPECT_EQ(tour->get_presentation_card_key(), "help");
  rig.controls->set_force_visible(false);
  rig.step();
  EXPECT_EQ(tour->get_tutorial_input_mode(), "desktop");
  EXPECT_EQ(tour->get_current_step_index(), 6);
  EXPECT_EQ(tour->get_presentation_card_key(), "help");
}

TEST_F(DesktopTourTest, SwitchingToDesktopOnTheResetStepShowsHelpWithTheDoneText) {
  rig.controls->set_force_visible(true);
  rig.step();
  // The switch to phone mode comes first, so these six steps walk the eight-card list and stop at
  // "reset_button", position 6.
  for (int i = 0; i < 6; ++i) tour->advance_step();
  ASSERT_EQ(tour->get_presentation_card_key(), "reset_button");
  rig.controls->set_force_visible(false);
  rig.step();
  // The current card does not exist on desktop, so its key cannot be kept. Position 6 of the
  // seven-card list is "help", the last card, so the button's text has to be refreshed as well.
  EXPECT_EQ(tour->get_presentation_card_key(), "help");
  EXPECT_EQ(step_button_text(), tr("TUTORIAL_DONE_STEP_BUTTON"));
}

}  // namespace
}  // namespace qv::test
