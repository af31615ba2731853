// The touch controls on a level double: touches become action presses, look drags and button
// requests; the controls show only while wanted and playing; bad input never leaves a stuck action.
#include <gtest/gtest.h>

#include "tests/game/ui/ui_test_support.h"

namespace qv::test {
namespace {

constexpr float kTol = 1e-4f;

// Each test gets its own rig, so touches and presses can't leak from one test into the next. The
// derived fixtures only pass other options for building the level.
class MobileControlsTest : public ::testing::Test {
 protected:
  explicit MobileControlsTest(LevelRigOptions options = {}) : rig(std::move(options)) {}

  bool pressed(const std::string& action) { return rig.input().is_action_pressed(action); }
  float strength(const std::string& action) { return rig.input().get_action_strength(action); }
  // The rectangle is fetched anew on each call, so it follows a new layout. A control missing from
  // the scene gives an empty rectangle, which the missing-control test below relies on.
  Rect2 rect(TouchControl c) { return rig.controls->get_control_rects()[touch_control_key(c)]; }

  // The log must stay declared before the rig. Members are built in this order, so messages
  // written while the level is being set up are captured, and tests can count them.
  LogCapture log;
  LevelRig rig;
};

TEST_F(MobileControlsTest, ShowsOnPhonesWithPlacedControlsAndHidesTheBottomPrompt) {
  EXPECT_TRUE(rig.controls->is_visible());
  EXPECT_TRUE(rig.controls->is_layout_valid());
  EXPECT_FALSE(rig.bottom_prompt->is_visible());
  EXPECT_TRUE(rig.controls->is_in_group("quorvel_lifecycle_input_receiver"));
  const auto rects = rig.controls->get_control_rects();
  ASSERT_EQ(rects.size(), 8u);
  EXPECT_EQ(rig.controls->get_layout_safe_rect(), Rect2(0, 0, 1280, 720));
  // All eight rectangles have a size, including that of the assist push button, which is hidden in
  // this level. A present rectangle therefore says nothing about visibility.
  for (const auto& [key, r] : rects) EXPECT_TRUE(r.is_present()) << key;
  EXPECT_FALSE(rig.controls->get_control(TouchControl::ASSIST_PUSH)->is_visible()) << "locked before level 05";
  for (const std::string& e : controls_errors(log)) ADD_FAILURE() << e;

  // The HUD showing its prompt again (its playing state) is undone the next frame.
  rig.bottom_prompt->set_visible(true);
  // The prompt is hidden again by the per-frame update and not by a reaction to the visibility
  // change, so one step is needed before the check.
  rig.step();
  EXPECT_FALSE(rig.bottom_prompt->is_visible());
}

// Screen y grows downwards, so a negative y offset means forward and a positive one means back.
// The last four fields are the strengths expected for the actions.
struct StickCase {
  const char* name;
  Vector2 offset;  ///< From the base's centre, in radii.
  float left, right, forward, back;
};

TEST_F(MobileControlsTest, JoystickPressesMoveActionsWithTheAxisStrength) {
  const Rect2 base = rect(TouchControl::JOYSTICK);
  const float radius = base.size.x * 0.5f;
  // The first offset has length 0.94, below 1, and passes unchanged. In the second, x = 0.1 is
  // dropped on its own while y keeps its full 0.9. Offsets outside the base are shortened to
  // length 1, so (3, -3) gives 0.70711 on both axes. The last has length 0.11 and the whole stick
  // reads as resting.
  const StickCase cases[] = {
      {"right and up", {0.5f, -0.8f}, 0, 0.5f, 0.8f, 0},
      {"x inside the axis dead zone", {0.1f, 0.9f}, 0, 0, 0, 0.9f},
      {"far outside straight up", {0.0f, -3.0f}, 0, 0, 1.0f, 0},
      {"far outside diagonally", {3.0f, -3.0f}, 0, 0.70711f, 0.70711f, 0},
      {"inside the stick dead zone", {0.1f, 0.05f}, 0, 0, 0, 0},
  };
  for (const StickCase& c : cases) {
    const Vector2 point = base.center() + c.offset * radius;
    // The touch begins at the centre because a touch must land on the stick to own it. Once owned,
    // the finger may be dragged far outside the base and still steers.
    EXPECT_TRUE(rig.touch(0, base.center(), true)) << c.name;
    rig.drag(0, point, point - base.center());
    EXPECT_NEAR(strength("move_left"), c.left, kTol) << c.name;
    EXPECT_NEAR(strength("move_right"), c.right, kTol) << c.name;
    EXPECT_NEAR(strength("move_forward"), c.forward, kTol) << c.name;
    EXPECT_NEAR(strength("move_back"), c.back, kTol) << c.name;
    // The lift happens at the dragged point, in some rows well outside the base, and must still
    // release all four actions.
    rig.touch(0, point, false);
    for (const char* a : {"move_left", "move_right", "move_forward", "move_back"}) EXPECT_FALSE(pressed(a)) << c.name;
  }
  // At exactly the dead zone the stick still counts (strictly below drops it) but its axis
  // presses nothing (strictly beyond presses).
  const Vector2 edge = base.center() + Vector2(0.14f * radius, 0.0f);
  rig.touch(0, edge, true);
  // The dead zone is taken from the value the stick itself has just computed, so the comparison is
  // exactly equal and does not depend on rounding. The drag without movement that follows makes
  // the stick evaluate the same point again with the new dead zone.
  rig.controls->joystick_deadzone = rig.controls->get_joystick_vector().x;
  rig.drag(0, edge, {0, 0});
  EXPECT_GT(rig.controls->get_joystick_vector().x, 0.0f);
  EXPECT_FALSE(pressed("move_right"));
  rig.touch(0, base.center(), false);
}

TEST_F(MobileControlsTest, SecondFingerTakesTheStickOverAndTheFirstLiftLeavesIt) {
  const Rect2 base = rect(TouchControl::JOYSTICK);
  const float radius = base.size.x * 0.5f;
  rig.touch(1, base.center() + Vector2(radius * 0.9f, 0), true);
  EXPECT_TRUE(pressed("move_right"));
  rig.touch(2, base.center() + Vector2(0, -radius * 0.9f), true);
  // The first finger no longer owns the stick, so its lift must not stop the movement. Without an
  // owner check the player would halt while the second finger is still down.
  rig.touch(1, base.center(), false);
  EXPECT_TRUE(pressed("move_forward")) << "the second finger holds the stick";
  EXPECT_FALSE(pressed("move_right"));
  rig.touch(2, base.center(), false);
  EXPECT_FALSE(pressed("move_forward"));
}

TEST_F(MobileControlsTest, KickHoldsWhileTheFingerStaysAndDragTurnsTheCameraAtItsScale) {
  rig.touch(0, rig.centre_of(TouchControl::KICK), true);
  EXPECT_TRUE(rig.controls->is_kick_button_held());
  EXPECT_EQ(rig.player->get_queued_touch_look(), Vector2(0.0f)) << "a touch-down alone does not look";
  // Thirty updates are far more than the two a tap lasts, which shows that the kick is tied to the
  // finger and not to a timer.
  rig.step(30);
  EXPECT_TRUE(pressed("kick"));
  EXPECT_FLOAT_EQ(rig.controls->get_control(TouchControl::KICK)->get_scale().x, 0.96f);
  rig.drag(0, rig.centre_of(TouchControl::KICK) + Vector2(50, 0), {50, 0});
  // A drag that starts on the kick button turns the camera at 0.72 of the finger's movement: 50 *
  // 0.72 = 36.
  EXPECT_NEAR(rig.player->get_queued_touch_look().x, 36.0f, kTol);
  rig.touch(0, rig.centre_of(TouchControl::KICK), false);
  EXPECT_FALSE(pressed("kick"));
  EXPECT_FLOAT_EQ(rig.controls->get_control(TouchControl::KICK)->get_scale().x, 1.0f);

  // This empties the queued look, so that the free-screen drag is measured alone: 20 * 0.85 = 17.
  // The 36 from the kick drag would otherwise be part of the sum.
  rig.player->cancel_inputs_for_lifecycle();
  rig.touch(3, {640, 300}, true);
  rig.drag(3, {660, 300}, {20, 0});
  EXPECT_NEAR(rig.player->get_queued_touch_look().x, 17.0f, kTol) << "free screen looks at 0.85";
  rig.touch(3, {660, 300}, false);
}

TEST_F(MobileControlsTest, AnOverlapOfKickAndJumpTakesTheKick) {
  Control* jump = rig.controls->get_control(TouchControl::JUMP);
  // Moving the jump button onto the kick makes one touch point hit both, so the result depends
  // only on which button is asked first.
  jump->set_position(rig.controls->get_control(TouchControl::KICK)->get_position());
  rig.touch(0, rig.centre_of(TouchControl::KICK), true);
  EXPECT_TRUE(pressed("kick"));
  EXPECT_FALSE(pressed("jump"));
  rig.touch(0, rig.centre_of(TouchControl::KICK), false);
}

TEST_F(MobileControlsTest, TapHoldsItsActionForTwoPhysicsUpdatesAndThePressedLookUntilTheLift) {
  rig.touch(0, rig.centre_of(TouchControl::JUMP), true);
  EXPECT_TRUE(pressed("jump"));
  rig.step(1);
  EXPECT_TRUE(pressed("jump"));
  // The finger is still down here, so the release comes from counting updates and not from a lift.
  // A held finger does not repeat or prolong the jump.
  rig.step(1);
  EXPECT_FALSE(pressed("jump")) << "released at the second physics update";
  rig.step(60);
  // The look follows the finger and not the action: the jump ended long ago, yet the button stays
  // dimmed to 0.92 until the lift.
  EXPECT_FLOAT_EQ(rig.controls->get_control(TouchControl::JUMP)->get_modulate().a, 0.92f);
  rig.touch(0, rig.centre_of(TouchControl::JUMP), false);
  EXPECT_FLOAT_EQ(rig.controls->get_control(TouchControl::JUMP)->get_modulate().a, 1.0f);

  // Two taps in one physics update: one press, released two updates after the second.
  rig.touch(1, rig.centre_of(TouchControl::RESET), true);
  rig.touch(1, rig.centre_of(TouchControl::RESET), false);
  // No update runs between the two taps, so the second one meets an action that is still pressed.
  // It restarts the count instead of adding to it: the action ends after two updates, not four.
  rig.touch(2, rig.centre_of(TouchControl::RESET), true);
  rig.step(1);
  EXPECT_TRUE(pressed("reset_level"));
  rig.step(1);
  EXPECT_FALSE(pressed("reset_level"));
  rig.touch(2, rig.centre_of(TouchControl::RESET), false);
}

TEST_F(MobileControlsTest, LiftingOneOfTwoButtonFingersClearsBothPressedLooks) {
  rig.touch(0, rig.centre_of(TouchControl::JUMP), true);
  rig.touch(1, rig.centre_of(TouchControl::APPROACH_BALL), true);
  rig.touch(0, rig.centre_of(TouchControl::JUMP), false);
  // The second finger is still on this button, yet its look is already back to normal. A lift
  // resets the looks of all tap buttons and does not ask which finger pressed which one.
  EXPECT_FLOAT_EQ(rig.controls->get_control(TouchControl::APPROACH_BALL)->get_scale().x, 1.0f);
  EXPECT_FLOAT_EQ(rig.controls->get_control(TouchControl::JUMP)->get_scale().x, 1.0f);
  rig.touch(1, rig.centre_of(TouchControl::APPROACH_BALL), false);
}

TEST_F(MobileControlsTest, LevelSelectTouchAsksToLeave) {
  int requests = 0;
  rig.controls->level_select_requested.connect(nullptr, [&] { ++requests; });
  rig.touch(0, rig.centre_of(TouchControl::LEVEL_SELECT), true);
  // The request is counted before the lift, so it is sent at touch-down, and just once.
  EXPECT_EQ(requests, 1);
  rig.touch(0, rig.centre_of(TouchControl::LEVEL_SELECT), false);
}

TEST_F(MobileControlsTest, MusicButtonShowsTheMusicStateAndTogglesIt) {
  auto* audio = rig.tree().service<AudioService>("AudioService");
  ASSERT_NE(audio, nullptr);
  Control* music = rig.controls->get_control(TouchControl::MUSIC);
  auto* icon = dynamic_cast<TextureRect*>(music->get_node_or_null(NodePath("Icon")));
  ASSERT_NE(icon, nullptr);
  // The state is changed behind the button's back, directly at the service. The button does not
  // have to notice by itself, which is why the refresh on the next line is needed before the icon
  // is checked.
  audio->toggle_music_enabled();
  rig.controls->cancel_active_inputs_for_modal();  // re-applies the button state
  EXPECT_EQ(icon->get_texture(), rig.controls->music_off_icon);
  EXPECT_FLOAT_EQ(music->get_modulate().a, 0.68f);
  rig.touch(0, rig.centre_of(TouchControl::MUSIC), true);
  EXPECT_TRUE(audio->is_music_enabled());
  EXPECT_EQ(icon->get_texture(), rig.controls->music_on_icon);
  // While the finger is down the pressed look of 0.92 wins over the look for the music state. The
  // lift then shows that state: 1.0 with music on, where it was 0.68 with music off.
  EXPECT_FLOAT_EQ(music->get_modulate().a, 0.92f);
  rig.touch(0, rig.centre_of(TouchControl::MUSIC), false);
  EXPECT_FLOAT_EQ(music->get_modulate().a, 1.0f);
}

TEST_F(MobileControlsTest, HiddenAssistPushButtonLetsTheTouchFallThroughUntilUnlocked) {
  // The place of a hidden button is still known, so the same point can be touched before and after
  // unlocking.
  const Vector2 at = rig.centre_of(TouchControl::ASSIST_PUSH);
  EXPECT_TRUE(rig.touch(0, at, true)) << "claimed as a look touch";
  EXPECT_FALSE(pressed("assist_push"));
  rig.touch(0, at, false);
  // The unlock is read during the per-frame update, so the button appears only after a step. The
  // same holds for locking it again further down.
  rig.assist->unlocked = true;
  rig.step();
  EXPECT_TRUE(rig.controls->get_control(TouchControl::ASSIST_PUSH)->is_visible());
  rig.touch(0, at, true);
  EXPECT_TRUE(pressed("assist_push"));
  rig.assist->unlocked = false;
  rig.step();
  EXPECT_FALSE(pressed("assist_push")) << "hiding the button releases its tap";
  rig.touch(0, at, false);
}

TEST_F(MobileControlsTest, CompletionHidesTheControlsReleasesEverythingAndIgnoresTheLaterLifts) {
  const Rect2 base = rect(TouchControl::JOYSTICK);
  // An offset of 0.45 of the whole side is 0.9 of the radius: well beyond the dead zone, yet still
  // inside the base, so the touch lands on the stick.
  rig.touch(0, base.center() + Vector2(0, -base.size.y * 0.45f), true);
  rig.touch(1, rig.centre_of(TouchControl::KICK), true);
  ASSERT_TRUE(pressed("move_forward"));
  ASSERT_TRUE(pressed("kick"));
  rig.completion_actions->set_visible(true);  // a result shows while the root may still report playing
  rig.step();
  EXPECT_FALSE(rig.controls->is_visible());
  EXPECT_FALSE(pressed("move_forward"));
  EXPECT_FALSE(pressed("kick"));
  // Hiding also forgets which finger owned what. The later lifts find no owner, return false and
  // are left for others to handle.
  EXPECT_FALSE(rig.touch(0, base.center(), false));
  EXPECT_FALSE(rig.touch(1, rig.centre_of(TouchControl::KICK), false));
  rig.completion_actions->set_visible(false);
  rig.step();
  EXPECT_TRUE(rig.controls->is_visible());
  // Showing the controls again must not bring back a press from before they were hidden. The
  // player has to touch the button anew.
  EXPECT_FALSE(pressed("kick"));
}

TEST_F(MobileControlsTest, ReleasesOnlyItsOwnPressesSoAHeldKeyKeepsMoving) {
  InputEventKey w;
  w.keycode = 'w';
  w.pressed = true;
  // The key and the stick feed the same action. The controls therefore have to remember which
  // presses are their own, since releasing by action name alone would also cancel the key.
  rig.tree().dispatch_input(w);
  ASSERT_TRUE(pressed("move_forward"));
  rig.step(5);  // the stick rests: its per-frame axes release nothing they did not press
  EXPECT_TRUE(pressed("move_forward"));
  const Rect2 base = rect(TouchControl::JOYSTICK);
  rig.touch(0, base.center() + Vector2(0, -base.size.y * 0.45f), true);
  rig.touch(0, base.center(), false);
  EXPECT_TRUE(pressed("move_forward")) << "the stick's release leaves the key's press";
  // The modal cancel follows the same rule: it ends the touches and their presses but not what the
  // keyboard holds.
  rig.controls->cancel_active_inputs_for_modal();
  EXPECT_TRUE(pressed("move_forward"));
}

TEST_F(MobileControlsTest, UnknownTouchesAndReleasesWithoutPressAreIgnored) {
  EXPECT_FALSE(rig.drag(7, {640, 300}, {10, 0})) << "a drag without an owner is left alone";
  EXPECT_FALSE(rig.touch(8, rig.centre_of(TouchControl::KICK), false)) << "a lift without a press";
  // A negative index was never pressed either and must go through the same lookup without harm.
  EXPECT_FALSE(rig.touch(-3, rig.centre_of(TouchControl::JOYSTICK), false));
  // A few updates run before the check, so a press that was only queued by one of the stray events
  // would have time to show up.
  rig.step(3);
  for (const char* a : {"kick", "jump", "move_left", "move_right", "move_forward", "move_back", "reset_level"})
    EXPECT_FALSE(pressed(a)) << a;
  EXPECT_EQ(rig.player->get_queued_touch_look(), Vector2(0.0f));
}

TEST_F(MobileControlsTest, ExcludedOverlayButtonsKeepTheirTouches) {
  int downs = 0;
  rig.hint_button->button_down.connect(nullptr, [&] { ++downs; });
  const Vector2 on_hint = rig.hint_button->get_global_rect().center();
  rig.touch(0, on_hint, true);
  // The controls leave a touch alone when it falls on a visible overlay button. If they claimed it
  // as a look touch, the hint could not be opened on a phone.
  EXPECT_EQ(downs, 1) << "the hint button received the touch";
  rig.touch(0, on_hint, false);
  // The exclusion depends on visibility at the time of the touch. Once the panel is hidden, the
  // same point belongs to the free screen again and must not remain a dead spot.
  rig.hint_panel->set_visible(false);
  rig.touch(1, on_hint, true);
  rig.drag(1, on_hint + Vector2(10, 0), {10, 0});
  EXPECT_GT(rig.player->get_queued_touch_look().x, 0.0f) << "a hidden panel's place is a look touch";
  rig.touch(1, on_hint, false);
}

TEST_F(MobileControlsTest, LifecycleCancelSuppressesTheKickAndDropsEveryTouch) {
  rig.touch(0, rig.centre_of(TouchControl::KICK), true);
  rig.controls->cancel_inputs_for_lifecycle();
  // Releasing the action could otherwise count as letting go of a charged kick, so the kick
  // component is told to suppress it, exactly once per cancel.
  EXPECT_EQ(rig.kick->suppressed, 1);
  EXPECT_FALSE(pressed("kick"));
  EXPECT_FALSE(rig.controls->is_kick_button_held());
  // Touch 0 was dropped by the cancel, so a finger that is still on the glass and moves on has no
  // owner and adds no look.
  rig.drag(0, {700, 500}, {30, 0});
  EXPECT_EQ(rig.player->get_queued_touch_look(), Vector2(0.0f)) << "the dropped touch drags nothing";
}

TEST_F(MobileControlsTest, LeavingTheSceneReleasesTheHeldKick) {
  rig.touch(0, rig.centre_of(TouchControl::KICK), true);
  ASSERT_TRUE(pressed("kick"));
  // The input state belongs to the rig and outlives the controls' time in the tree. A kick still
  // held at this moment would stay pressed with no node left to release it.
  rig.hud->remove_child(rig.controls);
  EXPECT_FALSE(pressed("kick"));
}

TEST_F(MobileControlsTest, PortraitTurnRelaysEveryControlFromTheNewShortSide) {
  // Only the display size changes here. The controls have to notice it by themselves in the next
  // frame and lay everything out again.
  static_cast<HeadlessDisplayServer&>(rig.tree().display()).size = {720, 1280};
  rig.step();
  const Rect2 usable = rig.controls->get_layout_safe_rect();
  EXPECT_EQ(usable, Rect2(0, 0, 720, 1280));
  MobileControlsPlacement placed;
  // The live rectangles are copied into a placement, indexed by the control's enum value, so the
  // same fits check that guards the geometry can judge what is really on screen.
  for (int i = 0; i < TOUCH_CONTROL_COUNT; ++i) placed.rects[size_t(i)] = rect(TouchControl(i));
  EXPECT_TRUE(MobileControlsLayout::fits(placed, usable, true));
  // The controls object itself is passed as the settings, so the expected rectangle uses the
  // values of this scene and not the defaults.
  EXPECT_EQ(rect(TouchControl::KICK), MobileControlsLayout::place(*rig.controls, {720, 1280}, usable)[TouchControl::KICK]);
}

TEST_F(MobileControlsTest, StylesAreCopiedPerNodeBeforeRounding) {
  auto style = [&](TouchControl c) { return rig.controls->get_control(c)->get_theme_stylebox("panel"); };
  // The corner radius depends on each button's size. If two buttons shared one style object,
  // rounding the second would also change the first, so the pointers must differ.
  EXPECT_NE(style(TouchControl::RESET), style(TouchControl::MUSIC));
  auto reset = std::dynamic_pointer_cast<StyleBoxFlat>(style(TouchControl::RESET));
  ASSERT_NE(reset, nullptr);
  // Half the side as corner radius turns the square panel into a circle. The radius is an integer,
  // hence the rounding.
  EXPECT_EQ(reset->corner_radius_top_left, int(std::lround(rect(TouchControl::RESET).size.x * 0.5f)));
  auto kick = std::dynamic_pointer_cast<StyleBoxFlat>(style(TouchControl::KICK));
  EXPECT_EQ(kick->border_width_left, 3);
}

class DesktopControlsTest : public MobileControlsTest {
 protected:
  // The options are, in order, the platform features, the viewport size, the nodes left out of the
  // scene and whether an AudioService exists. Without the "mobile" feature the level counts as
  // desktop.
  DesktopControlsTest() : MobileControlsTest({{}, {1280, 720}, {}, true}) {}
};

TEST_F(DesktopControlsTest, HiddenWithoutTouchScreenUntilForcedOrPreviewed) {
  EXPECT_FALSE(rig.controls->is_visible());
  EXPECT_FALSE(rig.touch(0, rig.centre_of(TouchControl::KICK), true)) << "hidden controls leave touches alone";
  EXPECT_FALSE(pressed("kick"));
  // The leading space and the capital letter are deliberate: the value is trimmed and compared
  // without regard to case. The variable is read again each frame, so it can also be turned off
  // while running.
  rig.tree().os().set_environment_override(MobileControls::MOBILE_PREVIEW_ENV, " Yes");
  rig.step();
  EXPECT_TRUE(rig.controls->is_visible());
  rig.tree().os().set_environment_override(MobileControls::MOBILE_PREVIEW_ENV, "0");
  rig.step();
  EXPECT_FALSE(rig.controls->is_visible());
  // Forcing takes effect at once, without a step, unlike the environment variable. Switching it
  // off below also re-evaluates at once and then finds the touch screen.
  rig.controls->set_force_visible(true);
  EXPECT_TRUE(rig.controls->is_visible());
  static_cast<HeadlessDisplayServer&>(rig.tree().display()).touchscreen = true;
  rig.controls->set_force_visible(false);
  EXPECT_TRUE(rig.controls->is_visible()) << "a touch screen wants the controls";
}

using InvalidSafeAreaTest = MobileControlsTest;

TEST_F(InvalidSafeAreaTest, ASafeAreaMissingTheViewportHidesTheControlsAndIsReportedOnce) {
  auto& display = static_cast<HeadlessDisplayServer&>(rig.tree().display());
  // This area shares no part with the 1280x720 viewport, so the usable rectangle is empty and
  // there is nowhere to place the controls.
  display.safe_area = Rect2(5000, 5000, 10, 10);
  rig.step(5);
  EXPECT_FALSE(rig.controls->is_visible());
  EXPECT_EQ(rig.controls->get_layout_safe_rect(), Rect2());
  int reports = 0;
  // Searching backwards from position 0 matches only at the start of the line, so this tests for a
  // prefix. Each match adds 1. Five invalid frames must still give one report.
  for (const std::string& e : log.errors()) reports += e.rfind("MobileControls received an invalid mobile display safe area", 0) == 0;
  EXPECT_EQ(reports, 1);
  // A valid area brings the controls back in the next frame, so the error state must not be
  // permanent.
  display.safe_area = Rect2(0, 0, 1280, 700);
  rig.step();
  EXPECT_TRUE(rig.controls->is_visible());
}

class MissingControlTest : public MobileControlsTest {
 protected:
  // Leaving out both the kick button and the audio service checks that setup goes on after the
  // first problem and reports each one.
  MissingControlTest() : MobileControlsTest({{"mobile"}, {1280, 720}, {"KickButton"}, false}) {}
};

TEST_F(MissingControlTest, AMissingControlIsReportedAndTheControlsNeverShow) {
  EXPECT_EQ(log.count("MobileControls is missing KickButton."), 1);
  EXPECT_EQ(log.count("MobileControls is missing the AudioService service."), 1);
  EXPECT_FALSE(rig.controls->is_layout_valid());
  EXPECT_FALSE(rig.controls->is_visible());
  // The key stays in the result with an empty rectangle, so callers that walk over the controls
  // must expect entries without a size.
  EXPECT_EQ(rig.controls->get_control_rects()["kick"], Rect2());
  EXPECT_TRUE(rig.bottom_prompt->is_visible()) << "the keyboard prompt stays";
  InputEventKey space;
  space.keycode = ' ';
  space.pressed = true;
  rig.tree().dispatch_input(space);
  EXPECT_TRUE(pressed("jump")) << "keyboard play is untouched";
}

TEST_F(MobileControlsTest, DebugOverlayStaysSilentWithoutItsBuildTag) {
  // The panel node exists in the scene in any case, so it is its visibility that has to be checked
  // and not its presence.
  Control* panel = rig.controls->get_node_as<Control>(NodePath("DebugPanel"));
  ASSERT_NE(panel, nullptr);
  rig.touch(0, rig.centre_of(TouchControl::KICK), true);
  rig.step(70);
  rig.touch(0, rig.centre_of(TouchControl::KICK), false);
  EXPECT_FALSE(panel->is_visible());
  EXPECT_FALSE(log.contains("QUORVEL_DEBUG"));
}

TEST_F(MobileControlsTest, DebugOverlayReadingsAndKickLinesWhenAllowed) {
  // This lifts the build requirement for the one test, so the overlay's output can be checked in
  // an ordinary test build.
  rig.controls->debug_overlay_requires_debug_build = false;
  rig.controls->debug_log_interval = 0.0f;
  rig.step();
  Control* panel = rig.controls->get_node_as<Control>(NodePath("DebugPanel"));
  EXPECT_TRUE(panel->is_visible());
  // The panel takes half the width (1280 / 2 = 640) and 0.28 of the height (720 * 0.28 = 201.6),
  // starting at (24, 84).
  EXPECT_EQ(panel->get_rect(), Rect2(24, 84, 640, 201.6f));
  rig.touch(2, rig.centre_of(TouchControl::KICK), true);
  // The text stops before the coordinates, so the check does not depend on where the layout puts
  // the button.
  EXPECT_TRUE(log.contains("QUORVEL_DEBUG kick_touch_press index=2 pos=("));
  rig.step(7);
  int readings = 0;
  // Only the fixed start of the line is compared, because the frame rate and the values after it
  // differ from run to run.
  for (const std::string& l : log.lines())
    if (l.rfind("QUORVEL_DEBUG QUORVEL_BUILD_ID mobile-playtest-performance-20260627-01 | fps=", 0) == 0) ++readings;
  EXPECT_GE(readings, 1);
  EXPECT_LE(readings, 2) << "an interval of 0 prints at most every 0.1 s";
  EXPECT_TRUE(log.contains("kick=true jump=false reset=false held=true charge=0.00"));
  EXPECT_TRUE(log.contains("kickActive=n/a window=n/a"));
  EXPECT_TRUE(log.contains("toeMon=missing toeBodies=missing"));
  rig.touch(2, rig.centre_of(TouchControl::KICK), false);
  EXPECT_TRUE(log.contains("QUORVEL_DEBUG kick_touch_release index=2"));
  // The overlay is bound to play as the controls are: it goes away when the level stops playing,
  // even though it is still allowed.
  rig.level->playing = false;
  rig.step();
  EXPECT_FALSE(panel->is_visible());
  // On a small viewport the shares would give 150 by 140, so the minimum size of 280 by 160
  // applies.
  EXPECT_EQ(MobileControlsDebugOverlay::panel_rect({300, 500}), Rect2(24, 84, 280, 160));
}

}  // namespace
}  // namespace qv::test
