// Where the controls views put their help button, cards, rings and arrows: the touch landscape
// worked example, the column switch at 1250 px, portrait inside the safe rectangle, the pulse,
// the style copies, and the reports of a missing help button and an invalid safe rectangle.
#include <gtest/gtest.h>

#include "game/ui/gameplay_tutorial_review_overlay.h"
#include "game/ui/mobile_tutorial_overlay.h"
#include "tests/game/ui/ui_test_support.h"

namespace qv::test {
namespace {

// Part scenes passed to LevelRig as overlays. The rig uses the HUD's own node of the same name
// when there is one and appends the scene otherwise; either way the node ends up first in
// rig.overlays.
constexpr const char* kTour = "scenes/ui/mobile_tutorial_overlay";
constexpr const char* kReview = "scenes/ui/gameplay_tutorial_review_overlay";

// Needs a rig built with at least one overlay, because at(0) throws on an empty list. An overlay
// of another type gives null.
TutorialReviewView* view_of(LevelRig& rig) { return dynamic_cast<TutorialReviewView*>(rig.overlays.at(0)); }
// Takes the node name, such as LookCard, not the card key look that get_review_card_rects uses.
Label* body(TutorialReviewView* view, const char* card) {
  return view->get_node_as<Label>(NodePath(std::string("OverviewLayer/") + card + "/BodyLabel"));
}

TEST(TutorialReviewViewLayout, TouchLandscapeStepAndReviewSizes) {
  LogCapture log;
  LevelRig rig({{"mobile"}, {1920, 1080}, {}, true, {kTour}});
  auto* tour = dynamic_cast<MobileTutorialOverlay*>(view_of(rig));
  ASSERT_NE(tour, nullptr);
  // The help button sits one gap left of the touch controls' top row, level with it.
  const Rect2 help = tour->get_help_button_rect();
  const Rect2 music = rig.controls->get_control_rects()["music"];
  EXPECT_NEAR(help.size.x, 96.0f, 0.01f);
  EXPECT_NEAR(help.end().x, music.position.x - 19.44f, 0.01f);
  EXPECT_NEAR(help.position.y, music.position.y, 0.01f);
  EXPECT_EQ(tour->get_node_as<Button>(NodePath("HelpButton"))->get_theme_font_size(), 44);

  // Fetches the rectangles anew on every call, so the same lambda gives step sizes before
  // open_review and review sizes after it.
  const auto card = [&](const char* key) { return tour->get_review_card_rects().at(key); };
  EXPECT_NEAR(card("look").size.x, 756.0f, 0.01f);
  EXPECT_EQ(body(tour, "LookCard")->get_theme_font_size(), 45);
  EXPECT_EQ(body(tour, "AimCard")->get_theme_font_size(), 34);
  EXPECT_NEAR(card("help").size.x, 651.0f, 0.01f);
  EXPECT_NEAR(card("board").size.x, 362.88f, 0.01f);
  EXPECT_NEAR(card("aim").size.x, 544.32f, 0.01f);
  // A negative grow moves every side inward, leaving x from 34.56 to 1885.44. The margin is 3.2%
  // of the window height, which also gives the 23.04 used for the 720 px window below.
  const Rect2 safe = Rect2(0, 0, 1920, 1080).grow(-34.56f);
  EXPECT_GE(card("look").position.x, safe.position.x - 0.01f);

  tour->open_review();
  rig.step();
  // The review packs all cards on screen at once, so aim shrinks from 544.32 as a step card to
  // 378, and its font from 34 to 26.
  EXPECT_NEAR(card("aim").size.x, 378.0f, 0.01f);
  EXPECT_EQ(body(tour, "AimCard")->get_theme_font_size(), 26);
  EXPECT_EQ(body(tour, "BottomTipCard")->get_theme_font_size(), 23);
  // Four columns 462.72 wide: hint and look share the first.
  EXPECT_NEAR(card("hint_button").center().x, 34.56f + 462.72f * 0.5f, 0.01f);
  // The column width is (1920 - 2 * 34.56) / 4 = 462.72. Help is in the fourth column, so its
  // centre is 34.56 + 3.5 * 462.72 = 1654.08.
  EXPECT_NEAR(card("help").center().x, 34.56f + 462.72f * 3.5f, 0.01f);
  const Rect2 ring = tour->get_node_as<Control>(NodePath("HighlightLayer/KickHighlight"))->get_rect();
  // The ring is the kick button's rectangle widened by 12 on each side, so it is 24 wider and 24
  // taller than the button.
  EXPECT_EQ(ring, rig.controls->get_control_rects()["kick"].grow(12.0f));
  // Checked last so that it covers both the step layout and the review. Reports the level double
  // makes about its own nodes are filtered out.
  for (const std::string& e : controls_errors(log)) ADD_FAILURE() << e;
}

// 1250 is the last width with three columns, so this pins the inclusive side of the switch.
TEST(TutorialReviewViewLayout, ThreeColumnsUpToTwelveHundredFiftyPixels) {
  LevelRig rig({{"mobile"}, {1250, 720}, {}, true, {kReview}});
  auto* review = view_of(rig);
  review->open_review();
  rig.step();
  const auto rects = review->get_review_card_rects();
  // (1250 - 46.08) / 3 is about 401.31, which puts the first column's centre near 223.69 and the
  // third's near 1026.31.
  const float column = (1250.0f - 2.0f * 23.04f) / 3.0f;
  EXPECT_NEAR(rects.at("board").center().x, 23.04f + column * 0.5f, 0.01f) << "hint, look, board share column one";
  EXPECT_NEAR(rects.at("jump").center().x, 23.04f + column * 2.5f, 0.01f);
}

TEST(TutorialReviewViewLayout, PortraitCardsStayInsideTheSafeRectangle) {
  LevelRig rig({{"mobile"}, {1080, 2340}, {}, true, {kReview}});
  // Set after the rig is built, whose constructor has already run a frame, so another step follows
  // to let the controls take it up. The area runs from y 120 to 2280, leaving 60 px free at the
  // bottom of the window.
  static_cast<HeadlessDisplayServer&>(rig.tree().display()).safe_area = Rect2(0, 120, 1080, 2160);
  rig.step();
  auto* review = view_of(rig);
  review->open_review();
  rig.step();
  const Rect2 safe = rig.controls->get_layout_safe_rect();
  // An assertion, because the bounds below mean nothing if the controls use another rectangle.
  ASSERT_EQ(safe, Rect2(0, 120, 1080, 2160));
  const Rect2 header = review->get_node_as<Control>(NodePath("OverviewLayer/HeaderPanel"))->get_rect();
  EXPECT_GE(header.position.y, safe.position.y);
  for (const auto& [key, r] : review->get_review_card_rects()) {
    EXPECT_GE(r.position.y, header.end().y) << key;
    EXPECT_LE(r.end().y, safe.end().y) << key;
    EXPECT_GE(r.position.x, safe.position.x) << key;
  }
}

TEST(TutorialReviewViewLayout, VisibleArrowsPulseAndHiddenOnesRest) {
  LevelRig rig({{"mobile"}, {1280, 720}, {}, true, {kReview}});
  auto* review = view_of(rig);
  review->open_review();
  // Bounds are checked on every frame, not at one chosen moment. Scale swings 0.06 either side of
  // 1 and alpha 0.14 either side of 0.82; the 1e-4 allows for float rounding.
  for (int frame = 0; frame < 40; ++frame) {
    rig.step();
    TextureRect* kick = review->get_arrow("KickArrow");
    EXPECT_GE(kick->get_scale().x, 0.94f - 1e-4f);
    EXPECT_LE(kick->get_scale().x, 1.06f + 1e-4f);
    EXPECT_GE(kick->get_modulate().a, 0.68f - 1e-4f);
    EXPECT_LE(kick->get_modulate().a, 0.96f + 1e-4f);
    EXPECT_FLOAT_EQ(kick->get_modulate().r, TutorialReviewView::ACTION_ARROW_COLOR.r);
    // An arrow that is not shown must keep scale 1 and plain white, so the pulse may not touch it.
    TextureRect* never = review->get_arrow("VerticalArrowUp");
    EXPECT_EQ(never->get_scale(), Vector2(1.0f));
    EXPECT_EQ(never->get_modulate(), Color(1, 1, 1, 1));
  }
}

TEST(TutorialReviewViewLayout, ChangedStylesAreCopiedPerNode) {
  LevelRig rig({{"mobile"}, {1280, 720}, {}, true, {kReview}});
  auto* review = view_of(rig);
  auto* jump = review->get_node_as<Control>(NodePath("HighlightLayer/JumpHighlight"));
  auto* kick = review->get_node_as<Control>(NodePath("HighlightLayer/KickHighlight"));
  // A duplicate is put on both nodes, so the test starts from one style object with two users and
  // the scene's own style is not edited.
  auto shared = std::dynamic_pointer_cast<StyleBoxFlat>(jump->get_theme_stylebox("panel"))->duplicate_flat();
  shared->set_corner_radius_all(1);
  jump->add_theme_stylebox_override("panel", shared);
  kick->add_theme_stylebox_override("panel", shared);
  review->open_review();
  rig.step();
  // Different pointers show that the view copied the style per node before writing to it. The
  // radius check on kick further down shows that it did write, since the value is no longer 1.
  EXPECT_NE(jump->get_theme_stylebox("panel"), kick->get_theme_stylebox("panel"));
  EXPECT_EQ(shared->corner_radius_top_left, 1) << "the shared style itself is left alone";
  EXPECT_NE(std::dynamic_pointer_cast<StyleBoxFlat>(kick->get_theme_stylebox("panel"))->corner_radius_top_left, 1);
}

TEST(TutorialReviewViewLayout, AMissingHelpButtonIsReportedAndTheViewStaysHidden) {
  LogCapture log;
  // No overlays are requested, so the test can instantiate the scene itself and take the button
  // out before the scene enters the tree.
  LevelRig rig({{"mobile"}, {1280, 720}, {}, true, {}});
  std::unique_ptr<Node> scene = rig.tree().resources().instantiate_scene(kReview);
  scene->remove_child(scene->get_node_or_null(NodePath("HelpButton")));
  // The HUD takes ownership of the scene; the raw pointer is only for the checks below.
  auto* review = static_cast<GameplayTutorialReviewOverlay*>(rig.hud->add_child(std::move(scene)));
  rig.step();
  EXPECT_EQ(log.count("TutorialReviewView is missing authored node: HelpButton"), 1);
  EXPECT_FALSE(review->is_visible());
  // With a required node gone, each entry point must refuse by returning false, and the tree must
  // not be left paused by a review that cannot be seen or closed.
  EXPECT_FALSE(review->open_review());
  EXPECT_FALSE(review->show_step("look"));
  EXPECT_FALSE(review->close_review());
  EXPECT_FALSE(rig.tree().is_paused());
}

TEST(TutorialReviewViewLayout, AnInvalidSafeRectangleIsReportedOnceUntilAValidOneReturns) {
  LogCapture log;
  LevelRig rig({{"mobile"}, {1280, 720}, {}, true, {kReview}});
  auto& display = static_cast<HeadlessDisplayServer&>(rig.tree().display());
  // Lies wholly outside the 1280 by 720 window, so it shares no area with it.
  display.safe_area = Rect2(5000, 5000, 10, 10);
  rig.step(4);
  EXPECT_EQ(log.count("TutorialReviewView requires a valid mobile layout safe rect."), 1);
  // A valid rectangle arms the report again. Six frames run with the bad one, four and then two,
  // yet the count is 2: one for each spell.
  display.safe_area = Rect2(0, 0, 1280, 720);
  rig.step(2);
  display.safe_area = Rect2(5000, 5000, 10, 10);
  rig.step(2);
  EXPECT_EQ(log.count("TutorialReviewView requires a valid mobile layout safe rect."), 2);
}

}  // namespace
}  // namespace qv::test
