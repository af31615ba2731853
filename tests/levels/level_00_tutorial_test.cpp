// The tutorial played as a player would: walking into each stage's guide advances the stage, the
// goal completes it from any stage and records the tutorial as done; an own goal fails without
// moving the stage, and a reset starts the tour again. The controls tour in the HUD follows the
// stages, walks its step cards on its button and stays tappable under the touch controls.
#include <gtest/gtest.h>

#include "engine/core/input_event.h"
#include "engine/core/log.h"
#include "engine/core/os.h"
#include "engine/physics/area3d.h"
#include "engine/ui/button.h"
#include "game/app/level_progress_store.h"
#include "game/levels/level00_tutorial.h"
#include "game/ui/gameplay_tutorial_review_overlay.h"
#include "game/ui/mobile_controls.h"
#include "game/ui/mobile_tutorial_overlay.h"
#include "tests/support/level_session.h"

namespace qv::test {
namespace {

// Ground points, with y at 0, that the tests walk to or kick toward.
constexpr Vector3 kMoveGuide{3.5f, 0.0f, 6.5f};
// The goal and the own goal lie at opposite ends of the z axis, so a kick toward one travels away
// from the other.
constexpr Vector3 kGoalCentre{0.0f, 0.0f, -12.0f};
constexpr Vector3 kOwnGoal{0.0f, 0.0f, 16.0f};

// GoogleTest builds a new fixture for each test, so every test starts with its own session and no
// progress from an earlier one in its members.
class TutorialTest : public ::testing::Test {
 protected:
  // A failed assertion here also keeps the test body from running, so the tests can use the
  // pointers without checking them.
  void SetUp() override {
    ASSERT_TRUE(session.booted());
    tutorial = dynamic_cast<Level00Tutorial*>(session.level());
    ASSERT_NE(tutorial, nullptr);
    move_area = session.node<Area3D>("Gameplay/TutorialGuides/MoveGuide/MoveArea");
    ASSERT_NE(move_area, nullptr);
    tour = session.node<MobileTutorialOverlay>("UI/HUD/MobileTutorialOverlay");
    ASSERT_NE(tour, nullptr);
  }
  /// Presses the tour's step button as a click would.
  void press_next_step() {
    // Emits the signal directly, which skips hit testing. Whether a real tap reaches the button is
    // covered by the touch screen test at the end.
    tour->get_next_step_button()->pressed.emit();
    session.step(1);
  }
  // This is the level's stage. The tour keeps a stage of its own, and the tests compare both to
  // see that it follows.
  int stage() const { return tutorial->get_tutorial_stage(); }
  // The name must be an existing guide, because the node is used without a null check.
  bool guide_visible(const char* name) {
    return session.node<Node3D>(std::string("Gameplay/TutorialGuides/") + name)->is_visible();
  }
  // Wants the flag both in the running store and in the progress file. The file is searched as
  // text, so the spacing after the colon is part of the match.
  bool tutorial_saved() {
    auto* store = session.tree().service<LevelProgressStore>();
    return store && store->is_tutorial_completed() &&
           session.progress_file_text().find("\"tutorial_completed\": true") != std::string::npos;
  }

  // Owns the running level. The pointers below refer to nodes inside it and must not be used once
  // it is gone.
  LevelSession session{"scenes/levels/level_00_tutorial"};
  Level00Tutorial* tutorial = nullptr;
  Area3D* move_area = nullptr;
  MobileTutorialOverlay* tour = nullptr;
};

// Stage 0 ends at the move guide, 1 at the ball, 2 with the goal, and 3 is the finished tutorial.
// The level and the tour are checked at each stage.
TEST_F(TutorialTest, TheFourStagesInOrder) {
  EXPECT_EQ(stage(), 0);
  EXPECT_EQ(tour->get_tutorial_stage(), 0);
  EXPECT_TRUE(guide_visible("MoveGuide"));
  EXPECT_FALSE(guide_visible("BallGuide"));
  ASSERT_TRUE(session.walk_to(kMoveGuide));
  EXPECT_EQ(stage(), 1);
  EXPECT_EQ(tour->get_tutorial_stage(), 1);
  EXPECT_TRUE(guide_visible("BallGuide"));
  EXPECT_FALSE(move_area->is_monitoring()) << "off from the end of the frame, the player still inside";

  session.turn_toward(kGoalCentre);
  // Walks up to the ball without kicking it, which shows that reaching the ball alone moves the
  // stage from 1 to 2.
  session.approach();
  session.step(5);
  EXPECT_EQ(stage(), 2);
  EXPECT_EQ(tour->get_tutorial_stage(), 2);
  EXPECT_TRUE(guide_visible("GoalGuide"));

  ASSERT_TRUE(session.kick_toward(kGoalCentre, 0.9));
  // Waits for the verdict, for at most 4.0. An assertion, since the checks after it only hold for
  // a completed level.
  ASSERT_EQ(session.wait_until_judged(4.0), LevelManager::COMPLETED);
  EXPECT_EQ(stage(), 3);
  EXPECT_EQ(tour->get_tutorial_stage(), 3);
  EXPECT_EQ(tour->get_tutorial_display_mode(), "completed");
  EXPECT_FALSE(guide_visible("GoalGuide"));
  EXPECT_TRUE(tutorial_saved());
}

// Leaves out the walk to the move guide. Only the end result is checked: stage 3 and a saved
// completion.
TEST_F(TutorialTest, AGoalAtTheFirstStageCompletesToo) {
  ASSERT_TRUE(session.kick_toward(kGoalCentre, 0.9));
  ASSERT_EQ(session.wait_until_judged(4.0), LevelManager::COMPLETED);
  EXPECT_EQ(stage(), 3);
  EXPECT_TRUE(tutorial_saved());
}

TEST_F(TutorialTest, AnOwnGoalFailsWithoutMovingTheStageAndRetryStartsOver) {
  ASSERT_TRUE(session.walk_to(kMoveGuide));
  ASSERT_EQ(stage(), 1);
  ASSERT_TRUE(session.kick_toward(kOwnGoal, 0.9));
  ASSERT_EQ(stage(), 2) << "approaching the ball for the kick reached the ball guide";
  ASSERT_EQ(session.wait_until_judged(4.0), LevelManager::FAILED);
  // The stage had already reached 2 before the ball was judged, so the failure must neither raise
  // it to 3 nor set it back.
  EXPECT_EQ(stage(), 2);
  EXPECT_FALSE(tutorial_saved());

  session.reset_level();
  EXPECT_EQ(stage(), 0);
  // The area was switched off when the player entered it. Unless the reset turns it on again, the
  // second try could not leave stage 0.
  EXPECT_TRUE(move_area->is_monitoring());
  EXPECT_TRUE(guide_visible("MoveGuide"));
}

TEST_F(TutorialTest, CompletionIsRefusedWhileAResetIsInProgress) {
  tutorial->reset_level(false);
  // Called in the same frame as the reset, with no step between them, so the reset is still under
  // way and the completion must be turned down.
  EXPECT_FALSE(tutorial->complete_level(nullptr));
  // Gives the reset time to finish, then checks that the refused completion has no late effect on
  // state, stage or saved progress.
  session.step(5);
  EXPECT_EQ(session.state(), LevelManager::PLAYING);
  EXPECT_EQ(stage(), 0);
  EXPECT_FALSE(tutorial_saved());
}

TEST_F(TutorialTest, TheTourWalksItsStepCardsAndKeepsItsPlaceAcrossTheReviewAndACompletion) {
  // A desktop: seven step cards, the first shown when the level opens.
  const std::vector<std::string> steps = {"look", "aim", "pitch", "jump", "board", "hint_button", "help"};
  ASSERT_TRUE(tour->is_visible());
  EXPECT_EQ(tour->get_tutorial_display_mode(), "step");
  EXPECT_EQ(tour->get_current_step_card_key(), "look");
  EXPECT_TRUE(tour->get_next_step_button()->is_visible_in_tree());
  // Two presses go from look through aim to pitch. A card in the middle of the tour is chosen so
  // that a return to the first card would be noticed.
  press_next_step();
  press_next_step();
  EXPECT_EQ(tour->get_current_step_card_key(), "pitch");

  // The review opens from a step without pausing the tutorial, and closes back to that step.
  ASSERT_TRUE(tour->open_review());
  session.step(1);
  EXPECT_FALSE(session.tree().is_paused());
  // The step button belongs to the step display and must not show while the review covers it.
  EXPECT_FALSE(tour->get_next_step_button()->is_visible_in_tree());
  ASSERT_TRUE(tour->close_review());
  session.step(1);
  EXPECT_EQ(tour->get_tutorial_display_mode(), "step");
  EXPECT_EQ(tour->get_current_step_card_key(), "pitch");

  // Completing shows the callout; the reset after it returns to the step where the tour stood.
  ASSERT_TRUE(session.kick_toward(kGoalCentre, 0.9));
  ASSERT_EQ(session.wait_until_judged(4.0), LevelManager::COMPLETED);
  EXPECT_EQ(tour->get_tutorial_display_mode(), "completed");
  EXPECT_FALSE(tour->open_review()) << "the help button does nothing once the tutorial is done";
  session.reset_level();
  // The reset sends the tutorial stage back to 0 but leaves the card at pitch: stage and step card
  // are tracked separately.
  EXPECT_EQ(tour->get_tutorial_stage(), 0);
  EXPECT_EQ(tour->get_tutorial_display_mode(), "step");
  EXPECT_EQ(tour->get_current_step_card_key(), "pitch");

  // Starts at 2 because pitch is steps[2]. Five presses follow, and the last, made on help,
  // finishes the tour instead of showing another card.
  for (size_t i = 2; i < steps.size(); ++i) {
    EXPECT_EQ(tour->get_current_step_card_key(), steps[i]);
    press_next_step();
  }
  EXPECT_TRUE(tour->is_step_tour_finished());
  EXPECT_EQ(tour->get_tutorial_display_mode(), "normal");
  EXPECT_FALSE(tour->get_next_step_button()->is_visible_in_tree());
}

// The HUD here holds both the level review and the tour. The review must stay hidden and refuse to
// open, or two help views would compete for the same screen.
TEST_F(TutorialTest, TheLevelReviewStandsAsideForTheTour) {
  auto* review = session.node<GameplayTutorialReviewOverlay>("UI/HUD/GameplayTutorialReviewOverlay");
  ASSERT_NE(review, nullptr);
  session.step(2);
  EXPECT_FALSE(review->is_visible());
  EXPECT_FALSE(review->open_review());
  EXPECT_FALSE(session.tree().is_paused());
  EXPECT_TRUE(tour->is_visible()) << "the tour's own help button serves the review here";
}

TEST_F(TutorialTest, OnATouchScreenTheTourHasEightStepsAndItsButtonTakesTaps) {
  LogCapture log;
  // Overrides the environment variable for this session so that the touch controls appear without
  // a touch device. The frames stepped below let the controls and the tour react.
  session.tree().os().set_environment_override(MobileControls::MOBILE_PREVIEW_ENV, "1");
  auto* controls = session.node<MobileControls>("UI/HUD/MobileControls");
  ASSERT_NE(controls, nullptr);
  session.step(3);
  ASSERT_TRUE(controls->is_visible());
  EXPECT_EQ(tour->get_current_step_card_key(), "look");
  // Lists the card expected after each tap. Look is already showing, so seven taps reach the
  // eighth card, with reset_button as the step the desktop tour lacks.
  for (const char* expected : {"aim", "pitch", "jump", "board", "hint_button", "reset_button", "help"}) {
    // Read again on every pass, so the tap still lands if the button moves when the card changes.
    const Vector2 on_button = tour->get_next_step_button()->get_global_rect().center();
    InputEventScreenTouch down;
    down.index = 0;
    down.position = on_button;
    down.pressed = true;
    session.tree().dispatch_input(down);
    // Copied from the press, so the release has the same finger index and position and counts as
    // the end of that touch.
    InputEventScreenTouch up = down;
    up.pressed = false;
    session.tree().dispatch_input(up);
    session.step(1);
    EXPECT_EQ(tour->get_current_step_card_key(), expected) << "the touch controls left the tap to the tour";
  }
  // Every logged error counts here, whatever component it came from.
  EXPECT_EQ(log.errors(), std::vector<std::string>{});
}

}  // namespace
}  // namespace qv::test
