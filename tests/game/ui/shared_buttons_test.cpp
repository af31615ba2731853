// The shared press answer of MenuButton, HudIconButton and TouchButton: click, shrink and spring
// back, touch-down presses, focus frames, the icon-only layout and the HUD texture swap.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/render/texture.h"
#include "engine/ui/label.h"
#include "engine/ui/panels.h"
#include "game/ui/edge_swipe_back.h"
#include "game/ui/hud_icon_button.h"
#include "game/ui/menu_button.h"
#include "game/ui/navigation_back_target.h"
#include "game/ui/touch_button.h"
#include "tests/game/ui/menu_test_support.h"

namespace qv {
namespace {

// Drives the three button kinds with simulated touches, mouse input and stepped time, and checks
// presses, scale, focus frames and the time of the last click sound. ButtonRig puts a
// back-counting screen into a MenuRig, builds menu buttons under it and counts the presses of each
// watched button in one shared counter. Scale checks depend on how much time was stepped since the
// press, so the order and length of the steps matter. A button can also be held back from the
// tree, to test what is set on it before it is ready.
constexpr float kTol = 1e-4f;

// Each call makes a new object, so comparing texture pointers tells two textures apart even at the
// same size.
std::shared_ptr<Texture2D> texture(int w = 8, int h = 8) { return Texture2D::create_from_image(Image::create(w, h)); }

/// A screen root that counts back requests.
class BackScreen : public Control, public NavigationBackTarget {
 public:
  // Counting, not just flagging, lets the swipe test see that each swipe goes back exactly once.
  void request_navigation_back() override { ++backs; }
  int backs = 0;
};

/// Pointer input goes to the button itself, as the scenes author it.
void ignore_pointer_below(Node* node) {
  // Walks the whole subtree, going through nodes that are not Controls too. The node passed in
  // keeps its own filter, so it still receives the input its children now let through.
  for (Node* child : node->get_children()) {
    if (auto* c = dynamic_cast<Control*>(child)) c->set_mouse_filter(Control::MouseFilter::IGNORE);
    ignore_pointer_below(child);
  }
}

/// A screen root with buttons built as the menu scenes author them.
struct ButtonRig {
  explicit ButtonRig(test::MenuRigOptions o = {}) : rig(std::move(o)) {
    auto root = std::make_unique<BackScreen>();
    root->set_name("Screen");
    // The tree takes ownership of the root. The pointer kept here is only for access and ends with
    // the tree.
    screen = static_cast<BackScreen*>(rig.tree().set_current_scene(std::move(root)));
    screen->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
  }

  // With ready false the button stays outside the tree, owned by pending, until add_pending is
  // called. Its presses are not counted before that.
  MenuButton* add_menu_button(bool ready = true) {
    auto owned = std::make_unique<MenuButton>();
    owned->set_name("StartButton");
    owned->set_position({400, 300});
    owned->set_size({280, 80});
    auto* panel = owned->create_child<Panel>("Panel");
    panel->set_size({280, 80});
    auto* content = owned->create_child<Control>("Content");
    content->set_size({280, 80});
    auto* backdrop = content->create_child<Control>("IconBackdrop");
    // The edges 12, 10, 72 and 70 give a 60 x 60 backdrop at (12, 10). The icon's 4 to 56 gives 52
    // x 52. The icon-only test expects exactly these rectangles to come back.
    backdrop->set_offset(SIDE_LEFT, 12), backdrop->set_offset(SIDE_TOP, 10);
    backdrop->set_offset(SIDE_RIGHT, 72), backdrop->set_offset(SIDE_BOTTOM, 70);
    auto* icon = backdrop->create_child<TextureRect>("IconTexture");
    icon->set_offset(SIDE_LEFT, 4), icon->set_offset(SIDE_TOP, 4);
    icon->set_offset(SIDE_RIGHT, 56), icon->set_offset(SIDE_BOTTOM, 56);
    auto* label = content->create_child<Label>("Label");
    label->set_position({84, 20});
    owned->create_child<Control>("FocusFrame");
    owned->create_child<Control>("DisabledOverlay");
    ignore_pointer_below(owned.get());
    // Moving the unique_ptr does not move the button, so the returned pointer stays valid after
    // add_pending hands it to the screen.
    if (!ready) {
      pending = std::move(owned);
      return static_cast<MenuButton*>(pending.get());
    }
    auto* button = static_cast<MenuButton*>(screen->add_child(std::move(owned)));
    watch(button);
    return button;
  }
  // Needs a button held in pending and empties it, so it may be called once for each button built
  // with ready false.
  void add_pending() { watch(static_cast<BaseButton*>(screen->add_child(std::move(pending)))); }
  // The handler captures the rig's address, so the rig must stay where it was built while its
  // buttons can still emit.
  void watch(BaseButton* button) {
    button->pressed.connect(nullptr, [this] { ++presses; });
  }
  CanvasItem* item(Node* button, const char* path) { return button->get_node_as<CanvasItem>(NodePath(path)); }

  // Declared before pending and so destroyed after it: a button never added goes away while the
  // rig still exists.
  test::MenuRig rig;
  BackScreen* screen = nullptr;
  std::unique_ptr<Node> pending;
  int presses = 0;
};

TEST(SharedButtonsTest, TouchPressesOnceWhileDownAndSpringsBackWithoutTheFingerLifting) {
  ButtonRig b;
  MenuButton* button = b.add_menu_button();
  b.rig.step(3);
  const Vector2 at = test::MenuRig::centre(button);
  b.rig.touch(0, at, true);
  EXPECT_EQ(b.presses, 1) << "the press comes on touch-down";
  EXPECT_TRUE(button->has_focus());
  EXPECT_EQ(b.rig.last_click_msec(), int64_t(b.rig.now_msec()));

  // Covers the whole shrink time. The finger is still down here, so the growth checked next cannot
  // come from a release.
  b.rig.step_seconds(0.06);
  EXPECT_NEAR(button->get_scale().x, 0.96f, kTol) << "shrunk to base x pressed_scale after 0.06 s";
  b.rig.step_seconds(0.02);
  EXPECT_GT(button->get_scale().x, 0.96f + kTol) << "the release tween started by itself";
  b.rig.step_seconds(0.2);
  EXPECT_NEAR(button->get_scale().x, 1.0f, kTol);

  b.rig.touch(0, at, false);
  b.rig.step(2);
  EXPECT_EQ(b.presses, 1) << "lifting the finger presses nothing more";
}

TEST(SharedButtonsTest, ClickPressesOnReleaseWithFeedbackOnTheWayDown) {
  ButtonRig b;
  MenuButton* button = b.add_menu_button();
  b.rig.step(3);
  const Vector2 at = test::MenuRig::centre(button);
  b.rig.mouse_move(at);
  b.rig.mouse_button(at, true);
  EXPECT_EQ(b.presses, 0);
  EXPECT_EQ(b.rig.last_click_msec(), int64_t(b.rig.now_msec()));
  // Longer than the 0.08 s after which a touched button is already growing again, so this shows
  // that the mouse press waits for its release.
  b.rig.step_seconds(0.1);
  EXPECT_NEAR(button->get_scale().x, 0.96f, kTol) << "held down: stays shrunk";
  b.rig.mouse_button(at, false);
  EXPECT_EQ(b.presses, 1);
  b.rig.step_seconds(0.15);
  EXPECT_NEAR(button->get_scale().x, 1.0f, kTol);
}

TEST(SharedButtonsTest, SecondPressRestartsFromTheCurrentScaleAndEndsAtTheBase) {
  ButtonRig b;
  MenuButton* button = b.add_menu_button(false);
  // Set before the button enters the tree, so that 1.5 becomes its base scale. The shrink target
  // is then 1.5 x 0.96 = 1.44.
  button->set_scale({1.5f, 1.5f});
  b.add_pending();
  b.rig.step(3);
  ASSERT_EQ(button->get_base_scale(), Vector2(1.5f, 1.5f));
  const Vector2 at = test::MenuRig::centre(button);
  b.rig.touch(0, at, true);
  b.rig.step(2);
  // Two steps leave the shrink unfinished, somewhere between 1.44 and 1.5.
  const float mid = button->get_scale().x;
  EXPECT_LT(mid, 1.5f);
  EXPECT_GT(mid, 1.5f * 0.96f);
  // Lift and second press come with no step between them, so the scale still stands at the value
  // in mid.
  b.rig.touch(0, at, false);
  b.rig.touch(0, at, true);
  // One step is enough to tell the cases apart: a restart from 1.5 would still be above mid, which
  // took two steps to reach.
  b.rig.step(1);
  EXPECT_LT(button->get_scale().x, mid) << "the second shrink goes on from where the first stood";
  EXPECT_EQ(b.presses, 2);
  b.rig.step_seconds(0.4);
  EXPECT_NEAR(button->get_scale().x, 1.5f, kTol);
}

TEST(SharedButtonsTest, DisabledButtonGivesNoClickNoScaleNoFrameAndIgnoresTouches) {
  ButtonRig b;
  MenuButton* button = b.add_menu_button();
  b.rig.step(1);
  button->set_menu_disabled(true);
  // Focus is given on purpose, so a hidden frame must be due to the disabled state. The same focus
  // brings the frame back once the button is enabled.
  button->grab_focus();
  b.rig.step(1);
  EXPECT_FALSE(b.item(button, "FocusFrame")->is_visible()) << "no frame even while focused";
  EXPECT_TRUE(b.item(button, "DisabledOverlay")->is_visible());
  EXPECT_EQ(button->mouse_default_cursor_shape, Control::CursorShape::ARROW);

  const Vector2 at = test::MenuRig::centre(button);
  b.rig.touch(0, at, true);
  b.rig.touch(0, at, false);
  b.rig.click(at);
  // Calls the feedback directly, past the input path, to show that it checks the disabled state
  // itself.
  button->play_press_feedback();
  b.rig.step_seconds(0.1);
  EXPECT_EQ(b.presses, 0);
  // Zero means that no click was played in this rig.
  EXPECT_EQ(b.rig.last_click_msec(), 0);
  EXPECT_EQ(button->get_scale(), Vector2(1.0f));

  button->set_menu_disabled(false);
  EXPECT_TRUE(b.item(button, "FocusFrame")->is_visible()) << "enabled and focused";
  EXPECT_FALSE(b.item(button, "DisabledOverlay")->is_visible());
  EXPECT_EQ(button->mouse_default_cursor_shape, Control::CursorShape::POINTING_HAND);
}

TEST(SharedButtonsTest, HoverShowsTheFocusFrameOnlyOffPhonesAndTablets) {
  struct Case {
    std::set<std::string> features;
    bool frame_on_hover;
  };
  // Any one of the three features turns the hover frame off. An empty set stands for a desktop.
  const Case cases[] = {{{}, true}, {{"mobile"}, false}, {{"android"}, false}, {{"ios"}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.features.empty() ? "desktop" : *c.features.begin());
    // A fresh rig for each case, as the features are given at construction and focus from the last
    // round would show the frame.
    ButtonRig b(test::MenuRigOptions{c.features});
    MenuButton* button = b.add_menu_button();
    b.rig.step(1);
    EXPECT_FALSE(b.item(button, "FocusFrame")->is_visible());
    b.rig.mouse_move(test::MenuRig::centre(button));
    EXPECT_EQ(b.item(button, "FocusFrame")->is_visible(), c.frame_on_hover);
    // Well outside the button, which starts at (400, 300), so the hover ends and the frame must
    // go.
    b.rig.mouse_move({5, 5});
    EXPECT_FALSE(b.item(button, "FocusFrame")->is_visible());
    button->grab_focus();
    EXPECT_TRUE(b.item(button, "FocusFrame")->is_visible()) << "focus shows the frame everywhere";
  }
}

TEST(SharedButtonsTest, BlankLabelGivesTheIconOnlyLayoutAndTextRestoresTheAuthoredOne) {
  ButtonRig b;
  // Configured before it is ready, as a screen may do while building.
  MenuButton* button = b.add_menu_button(false);
  auto icon_tex = texture();
  // Two spaces count as blank. The button is not in the tree yet, so the settings must be kept and
  // applied when it becomes ready.
  button->configure("  ", icon_tex);
  b.add_pending();
  b.rig.step(1);
  auto* label = button->get_node_as<Label>(NodePath("Content/Label"));
  auto* backdrop = button->get_node_as<Control>(NodePath("Content/IconBackdrop"));
  auto* icon = button->get_node_as<TextureRect>(NodePath("Content/IconBackdrop/IconTexture"));
  auto* panel = button->get_node_as<Control>(NodePath("Panel"));
  EXPECT_TRUE(button->is_icon_only());
  EXPECT_FALSE(label->is_visible());
  EXPECT_TRUE(panel->is_visible());
  EXPECT_EQ(icon->get_texture(), icon_tex);
  // On the 280 x 80 button this leaves 20 px at each side, 8 above and 14 below: 280 - 40 = 240
  // and 80 - 22 = 58.
  EXPECT_EQ(backdrop->get_rect(), Rect2(20, 8, 240, 58));
  EXPECT_EQ(icon->get_rect(), Rect2(0, 0, 240, 58)) << "the icon fills its backdrop";

  button->configure("Start", icon_tex);
  EXPECT_FALSE(button->is_icon_only());
  EXPECT_TRUE(label->is_visible());
  EXPECT_EQ(label->get_text(), "Start");
  EXPECT_EQ(backdrop->get_rect(), Rect2(12, 10, 60, 60));
  EXPECT_EQ(icon->get_rect(), Rect2(4, 4, 52, 52));

  // While this flag was off the panel stayed visible in the icon-only layout above. It takes
  // effect at the next configure call.
  button->hide_panel_in_icon_only = true;
  // An empty label chooses the icon-only layout even without an icon, and the third argument
  // disables the button.
  button->configure("", nullptr, true);
  EXPECT_FALSE(panel->is_visible());
  EXPECT_TRUE(button->is_disabled());
  button->configure("Levels", nullptr);
  EXPECT_TRUE(panel->is_visible()) << "the panel's authored visibility comes back";
}

TEST(SharedButtonsTest, HudIconButtonClearsItsTextShowsAndSwapsItsTextures) {
  ButtonRig b;
  auto panel_tex = texture(), icon_tex = texture(4, 4);
  auto owned = std::make_unique<HudIconButton>();
  owned->set_name("NextButton");
  // Set so that the check for an empty text proves it was cleared and was not just empty from the
  // start.
  owned->set_text("authored");
  owned->panel_texture = panel_tex;
  owned->icon_texture = icon_tex;
  owned->set_size({96, 96});
  owned->create_child<TextureRect>("PanelTexture");
  owned->create_child<TextureRect>("IconTexture");
  owned->create_child<Control>("FocusFrame");
  owned->create_child<Control>("DisabledOverlay");
  ignore_pointer_below(owned.get());
  auto* button = static_cast<HudIconButton*>(b.screen->add_child(std::move(owned)));
  b.watch(button);
  auto* panel = button->get_node_as<TextureRect>(NodePath("PanelTexture"));
  auto* icon = button->get_node_as<TextureRect>(NodePath("IconTexture"));
  EXPECT_EQ(button->get_text(), "");
  EXPECT_EQ(panel->get_texture(), panel_tex);
  EXPECT_EQ(icon->get_texture(), icon_tex);
  // Half of the 96 x 96 size, so the press shrinks the button around its centre.
  EXPECT_EQ(button->get_pivot_offset(), Vector2(48, 48));

  // Null is a real value here: it clears both pictures instead of keeping the old ones.
  button->set_hud_textures(nullptr, nullptr);
  EXPECT_EQ(panel->get_texture(), nullptr);
  EXPECT_EQ(icon->get_texture(), nullptr);
  EXPECT_EQ(button->icon_texture, nullptr);

  b.rig.touch(0, test::MenuRig::centre(button), true);
  b.rig.step_seconds(0.06);
  // This button shrinks to 0.94 of its base, further than the 0.96 of MenuButton.
  EXPECT_NEAR(button->get_scale().x, 0.94f, kTol);
  EXPECT_EQ(b.presses, 1);
  // Done while the finger is still down, so disabling must hide the frame in the middle of a
  // press.
  button->set_hud_disabled(true);
  EXPECT_TRUE(b.item(button, "DisabledOverlay")->is_visible());
  EXPECT_FALSE(b.item(button, "FocusFrame")->is_visible());
}

TEST(SharedButtonsTest, TouchButtonPressesOnTouchDownWithoutClickOrAnimation) {
  ButtonRig b;
  auto* button = b.screen->create_child<TouchButton>("Jump");
  button->set_position({100, 100});
  button->set_size({120, 120});
  b.watch(button);
  b.rig.step(1);
  const Vector2 at = test::MenuRig::centre(button);
  // Finger index 3 shows that the press is not tied to the first finger. The release has to use
  // the same index.
  b.rig.touch(3, at, true);
  EXPECT_EQ(b.presses, 1);
  EXPECT_TRUE(button->has_focus());
  b.rig.touch(3, at, false);
  // Long enough for a shrink and spring back, had one been started, and for a late second press to
  // be counted.
  b.rig.step_seconds(0.2);
  EXPECT_EQ(b.presses, 1);
  EXPECT_EQ(b.rig.last_click_msec(), 0);
  EXPECT_EQ(button->get_scale(), Vector2(1.0f));
  button->set_disabled(true);
  b.rig.touch(3, at, true);
  EXPECT_EQ(b.presses, 1);
}

TEST(SharedButtonsTest, MissingAudioServiceIsReportedAtEachPressAndTheButtonStillShrinks) {
  ButtonRig b(test::MenuRigOptions{.services = false});
  MenuButton* button = b.add_menu_button();
  b.rig.step(1);
  // Starts after the button is ready, so only messages from the two presses are counted.
  LogCapture log;
  b.rig.click(test::MenuRig::centre(button));
  // One mouse click and one touch give two presses and two messages: the report is not limited to
  // the first time.
  b.rig.touch(0, test::MenuRig::centre(button), true);
  EXPECT_EQ(log.count("MenuButton cannot play click feedback because AudioService is missing."), 2);
  EXPECT_EQ(b.presses, 2);
  // Half of the 0.06 s shrink, so the scale must be below 1 if the animation runs without the
  // sound.
  b.rig.step_seconds(0.03);
  EXPECT_LT(button->get_scale().x, 1.0f);
}

TEST(SharedButtonsTest, ButtonFreedBeforeItsReleaseTimerIsLeftAlone) {
  ButtonRig b;
  MenuButton* button = b.add_menu_button();
  b.rig.step(1);
  b.rig.touch(0, test::MenuRig::centre(button), true);
  // Freed right after the press, while the shrink and the release that follows it are still to
  // come.
  button->queue_free();
  // Steps past the moment when the release would start. A callback still using the freed button
  // would run in this span.
  b.rig.step_seconds(0.2);
  EXPECT_EQ(b.screen->get_node_or_null(NodePath("StartButton")), nullptr);
}

TEST(SharedButtonsTest, EdgeSwipeStartingOnAButtonGoesBackWithoutPressingIt) {
  ButtonRig b;
  b.screen->create_child<EdgeSwipeBack>("EdgeSwipeBack");
  MenuButton* button = b.add_menu_button();
  // Spans x 10 to 290, so this one button covers both the edge point at 40 and the point at 200
  // used at the end.
  button->set_position({10, 300});
  auto* touch = b.screen->create_child<TouchButton>("Edge");
  touch->set_position({1200, 100});
  touch->set_size({70, 70});
  b.watch(touch);
  b.rig.step(1);

  // A finished swipe: the swipe claims the release, the button never acts.
  b.rig.touch(0, {40, 340}, true);
  EXPECT_EQ(b.presses, 0) << "a finger that may become an edge swipe waits";
  // The release itself carries the distance: 160 px inward from the left here, and 180 px inward
  // from the right for the other button. No drag is sent between.
  b.rig.touch(0, {200, 350}, false);
  b.rig.touch(1, {1230, 130}, true);
  b.rig.touch(1, {1050, 130}, false);
  EXPECT_EQ(b.presses, 0);
  EXPECT_EQ(b.rig.last_click_msec(), 0);
  EXPECT_EQ(b.screen->backs, 2);

  // A tap at the edge is no swipe: the button presses once, at the release.
  b.rig.touch(0, {40, 340}, true);
  // Moves only 2 px, too little for a swipe, so the press that was held back is delivered now.
  b.rig.touch(0, {42, 341}, false);
  EXPECT_EQ(b.presses, 1);
  b.rig.touch(1, {1230, 130}, true);
  b.rig.touch(1, {1231, 131}, false);
  EXPECT_EQ(b.presses, 2);
  // Away from the edges the press still comes on touch-down.
  b.rig.touch(0, {200, 340}, true);
  EXPECT_EQ(b.presses, 3);
  EXPECT_EQ(b.screen->backs, 2);
}

}  // namespace
}  // namespace qv
