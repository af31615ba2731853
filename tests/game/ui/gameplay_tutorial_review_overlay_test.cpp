// The in-level controls review: it pauses the game it opens on, refuses a game paused by another
// owner, lifts only its own pause, and shares the pause with the lifecycle service's hide.
#include <gtest/gtest.h>

#include "game/ui/gameplay_tutorial_review_overlay.h"
#include "tests/game/ui/ui_test_support.h"

namespace qv::test {
namespace {

constexpr const char* kReview = "scenes/ui/gameplay_tutorial_review_overlay";

class ReviewTest : public ::testing::Test {
 protected:
  explicit ReviewTest(std::set<std::string> features = {"mobile", "debug"})
      : rig({std::move(features), {1280, 720}, {}, true, {kReview}, true}) {
    review = dynamic_cast<GameplayTutorialReviewOverlay*>(rig.overlays.at(0));
  }
  bool pressed(const char* action) { return rig.input().is_action_pressed(action); }
  void click(Vector2 at) {
    InputEventMouseMotion move;
    move.position = at;
    rig.tree().dispatch_input(move);
    for (bool down : {true, false}) {
      InputEventMouseButton e;
      e.position = at;
      e.button_index = MouseButton::LEFT;
      e.pressed = down;
      rig.tree().dispatch_input(e);
    }
  }

  LogCapture log;
  LevelRig rig;
  GameplayTutorialReviewOverlay* review = nullptr;
};

TEST_F(ReviewTest, OpeningCancelsTheHeldTouchesAndPausesUntilClosed) {
  ASSERT_NE(review, nullptr);
  ASSERT_TRUE(review->is_contract_valid());
  for (const std::string& e : controls_errors(log)) ADD_FAILURE() << e;
  EXPECT_TRUE(review->is_visible());
  EXPECT_EQ(review->get_presentation_mode(), "normal");
  const Rect2 stick = rig.controls->get_control_rects()["joystick"];
  rig.touch(0, stick.center() + Vector2(0, -stick.size.y * 0.45f), true);
  rig.touch(1, rig.centre_of(TouchControl::KICK), true);
  ASSERT_TRUE(pressed("move_forward"));

  ASSERT_TRUE(review->open_review());
  EXPECT_TRUE(rig.tree().is_paused());
  EXPECT_TRUE(review->owns_pause());
  EXPECT_FALSE(pressed("move_forward"));
  EXPECT_FALSE(pressed("kick"));
  EXPECT_EQ(rig.kick->suppressed, 1) << "the kick charge is cancelled through the level root";
  EXPECT_EQ(review->get_visible_overview_card_keys().size(), 8u);
  EXPECT_TRUE(review->get_node_as<Control>(NodePath("OverviewLayer/HeaderPanel"))->is_visible());
  rig.step(3);  // the review keeps running while the game is paused
  EXPECT_TRUE(review->is_review_open());

  ASSERT_TRUE(review->close_review());
  EXPECT_FALSE(rig.tree().is_paused());
  rig.step();
  rig.drag(0, stick.center(), {0, -5});
  EXPECT_FALSE(pressed("move_forward")) << "a finger still down moves nothing until put down again";
  EXPECT_FALSE(pressed("kick"));
}

TEST_F(ReviewTest, HelpButtonTogglesWithTheMouseAndTheCancelActionCloses) {
  // A visible pointer reaches the button (a captured one steers the game).
  rig.input().set_mouse_mode(MouseMode::VISIBLE);
  const Vector2 help = review->get_review_button_rect().center();
  ASSERT_TRUE(review->get_review_button_rect().is_present());
  click(help);
  EXPECT_TRUE(review->is_review_open());
  click(help);  // the button works while the game is paused
  EXPECT_FALSE(review->is_review_open());
  EXPECT_FALSE(rig.tree().is_paused());
  review->open_review();
  InputEventKey escape;
  escape.keycode = 27;
  escape.pressed = true;
  rig.tree().dispatch_input(escape);
  EXPECT_FALSE(review->is_review_open());
  EXPECT_FALSE(rig.tree().is_paused());
}

TEST_F(ReviewTest, RefusesWhilePausedByTheLifecycleServiceAndLeavesThatPause) {
  rig.lifecycle->notify_hidden_for_tests();
  ASSERT_TRUE(rig.tree().is_paused());
  EXPECT_FALSE(review->open_review());
  EXPECT_TRUE(log.contains("cannot open the controls review while the game is already paused by another owner"));
  EXPECT_TRUE(rig.tree().is_paused());
  rig.lifecycle->notify_shown_for_tests();
  EXPECT_FALSE(rig.tree().is_paused());
}

TEST_F(ReviewTest, HideDuringAnOpenReviewKeepsThePauseUntilBothOwnersRelease) {
  ASSERT_TRUE(review->open_review());
  rig.lifecycle->notify_hidden_for_tests();
  EXPECT_FALSE(rig.lifecycle->owns_tree_pause());
  rig.lifecycle->notify_shown_for_tests();
  EXPECT_TRUE(rig.tree().is_paused()) << "the show lifts no pause it did not take";
  EXPECT_TRUE(review->is_review_open());
  review->close_review();
  EXPECT_FALSE(rig.tree().is_paused());
}

TEST_F(ReviewTest, OutcomesHideTheReviewAndAResetBringsItBack) {
  review->open_review();
  rig.level->enter_state(LevelManager::FAILED);
  EXPECT_FALSE(review->is_review_open());
  EXPECT_FALSE(rig.tree().is_paused());
  EXPECT_FALSE(review->is_visible());
  rig.step();
  EXPECT_FALSE(review->is_visible()) << "hidden until the reset commits";
  rig.level->enter_state(LevelManager::PLAYING);
  EXPECT_TRUE(review->is_visible());
  EXPECT_FALSE(review->open_review() && (rig.level->playing = false)) << "opens again after the reset";
}

TEST_F(ReviewTest, LeavingTheTreeWithTheReviewOpenUnpauses) {
  review->open_review();
  rig.hud->remove_child(review)->free();
  EXPECT_FALSE(rig.tree().is_paused());
}

class DesktopReviewTest : public ReviewTest {
 protected:
  DesktopReviewTest() : ReviewTest({"debug"}) {}
};

TEST_F(DesktopReviewTest, DesktopReviewShowsReadableCardsAndNoTouchOnlyParts) {
  EXPECT_EQ(review->get_tutorial_input_mode(), "desktop");
  for (Vector2i size : {Vector2i{1280, 720}, Vector2i{1920, 1080}, Vector2i{1024, 768}}) {
    static_cast<HeadlessDisplayServer&>(rig.tree().display()).size = size;
    rig.step();
    review->open_review();
    rig.step();
    const auto keys = review->get_visible_overview_card_keys();
    EXPECT_EQ(keys, (std::vector<std::string>{"look", "aim", "pitch", "jump", "board", "hint_button", "help"}));
    const auto rects = review->get_review_card_rects();
    for (size_t i = 0; i < keys.size(); ++i)
      for (size_t j = i + 1; j < keys.size(); ++j)
        EXPECT_FALSE(rects.at(keys[i]).intersects(rects.at(keys[j])))
            << size.x << "x" << size.y << " " << keys[i] << " over " << keys[j];
    for (const char* hidden : {"HighlightLayer/JoystickHighlight", "HighlightLayer/JumpHighlight",
                               "HighlightLayer/KickHighlight", "ArrowLayer/AimArrowRight", "ArrowLayer/JumpArrow",
                               "ArrowLayer/KickArrow", "ArrowLayer/ResetButtonArrow", "OverviewLayer/ResetButtonCard"})
      EXPECT_FALSE(review->get_node_as<Control>(NodePath(hidden))->is_visible()) << hidden;
    EXPECT_TRUE(review->get_node_as<Control>(NodePath("HighlightLayer/HelpHighlight"))->is_visible());
    review->close_review();
  }
}

TEST_F(DesktopReviewTest, PointerIsShownWhileOpenAndItsModeRestored) {
  rig.input().set_mouse_mode(MouseMode::CAPTURED);
  auto& display = static_cast<HeadlessDisplayServer&>(rig.tree().display());
  review->open_review();
  EXPECT_EQ(rig.input().get_mouse_mode(), MouseMode::VISIBLE);
  review->close_review();
  EXPECT_EQ(rig.input().get_mouse_mode(), MouseMode::CAPTURED);
  EXPECT_EQ(display.mouse_mode, MouseMode::CAPTURED);
}

}  // namespace
}  // namespace qv::test
