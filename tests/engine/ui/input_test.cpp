/*
 * Feeds mouse, touch and key events through the scene tree and checks which control receives them
 * and what it does in response. An event first goes to the focused control or to the topmost one
 * under the pointer, then up through parents whose filter passes it on, and reaches unhandled
 * input if nobody takes it. Recorders log deliveries, and ButtonEvents counts a button's signals.
 * Some effects show at once, while others, such as losing hover or focus after hiding, are checked
 * after a stepped frame.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/display_server.h"
#include "engine/core/input.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "tests/engine/ui/ui_test_util.h"

namespace qv::test {
namespace {

/// Records what reaches it, in local coordinates.
struct Recorder : Control {
  std::vector<Vector2> presses;
  // Shared by the recorders of one test, so the order of names in it is the order of delivery.
  std::vector<std::string>* log = nullptr;
  void _gui_input(InputEvent& e) override {
    // Releases and motion are left out, so one click adds a single entry.
    if (auto* b = dynamic_cast<InputEventMouseButton*>(&e); b && b->pressed) {
      presses.push_back(b->position);
      if (log) log->push_back(get_name());
    }
  }
};

class UiInputTest : public UiFixture {
 protected:
  // Hooks the new control to the fixture's log; later calls under the same parent end up on top of
  // earlier ones.
  Recorder* recorder(Node* parent, const std::string& name, Rect2 rect) {
    auto* r = parent->create_child<Recorder>(name);
    r->set_position(rect.position);
    r->set_size(rect.size);
    r->log = &log;
    return r;
  }
  std::vector<std::string> log;
  int unhandled = 0;
};

TEST_F(UiInputTest, HitTestingFollowsScaledAndRotatedParents) {
  // With the scene and the parent ignoring the mouse, the child is the only control a point can
  // find.
  scene->set_mouse_filter(Control::MouseFilter::IGNORE);
  auto* parent = add<Control>(scene, {100, 100, 100, 100});
  parent->set_mouse_filter(Control::MouseFilter::IGNORE);
  parent->set_pivot_offset({50, 50});
  parent->set_rotation_degrees(90);
  parent->set_scale({2, 2});
  // The child covers the parent's top-left quarter; rotated 90 degrees clockwise about the
  // centre (150, 150) and doubled, that quarter lands at x 150..250, y 50..150 on screen.
  auto* child = recorder(parent, "Child", {0, 0, 50, 50});
  struct Case {
    Vector2 point;
    bool hit;
  } cases[] = {{{200, 100}, true}, {{240, 60}, true}, {{120, 120}, false}, {{200, 200}, false}, {{60, 60}, false}};
  // (120, 120) lies inside the child's rectangle as it would be without rotation and scale, so it
  // catches a hit test that skips them: undone properly, it is (35, 65) in the parent, below the
  // child.
  for (const Case& c : cases) EXPECT_EQ(ui().find_control_at(c.point) == child, c.hit) << to_string(c.point);
  click({240, 60});
  ASSERT_EQ(child->presses.size(), 1u);
  // Screen (240, 60) is 90 px right of and 90 px above the pivot: local (5, 5) after undoing it.
  EXPECT_NEAR(child->presses[0].x, 5.0f, 1e-3f);
  // The offset (90, -90) halves to (45, -45), turns back by 90 degrees to (-45, -45), and adding
  // the pivot (50, 50) gives (5, 5).
  EXPECT_NEAR(child->presses[0].y, 5.0f, 1e-3f);
}

TEST_F(UiInputTest, MouseFiltersStopPassAndIgnore) {
  // Passing goes up to the parent, never across to a sibling underneath: with Top and Middle both
  // passing, Sibling gets nothing. Ignoring is different, as the control is not hit at all, so
  // with both ignoring the point falls through to Sibling, whose default filter stops it.
  struct Case {
    Control::MouseFilter top;
    Control::MouseFilter middle;
    std::vector<std::string> received;
    bool handled;
  } cases[] = {
      {Control::MouseFilter::STOP, Control::MouseFilter::STOP, {"Top"}, true},
      {Control::MouseFilter::PASS, Control::MouseFilter::STOP, {"Top", "Middle"}, true},
      {Control::MouseFilter::PASS, Control::MouseFilter::PASS, {"Top", "Middle"}, false},
      {Control::MouseFilter::IGNORE, Control::MouseFilter::STOP, {"Middle"}, true},
      {Control::MouseFilter::IGNORE, Control::MouseFilter::IGNORE, {"Sibling"}, true},
  };
  // The scene is the last parent on the way up; if it stopped events, the case where both controls
  // pass would count as handled.
  scene->set_mouse_filter(Control::MouseFilter::PASS);
  for (const Case& c : cases) {
    log.clear();
    auto* sibling = recorder(scene, "Sibling", {0, 0, 200, 200});
    auto* middle = recorder(scene, "Middle", {0, 0, 200, 200});
    auto* top = recorder(middle, "Top", {50, 50, 50, 50});
    middle->set_mouse_filter(c.middle);
    top->set_mouse_filter(c.top);
    InputEventMouseButton e;
    e.position = {60, 60};
    e.button_index = MouseButton::LEFT;
    e.pressed = true;
    // Only the press is sent here, as the handled flag describes the latest event and a release
    // would overwrite it.
    tree().dispatch_input(e);
    EXPECT_EQ(log, c.received);
    EXPECT_EQ(tree().is_input_handled(), c.handled);
    // Ends the press before its controls are freed, so the next case starts with no button held.
    mouse_button({60, 60}, false);
    // The cases reuse the same names and places, so controls left over from one would be hit in
    // the next.
    sibling->free();
    middle->free();
  }
}

TEST_F(UiInputTest, LaterSiblingsAndHigherLayersAreOnTop) {
  auto* low = recorder(scene, "Low", {0, 0, 100, 100});
  auto* high = recorder(scene, "High", {0, 0, 100, 100});
  EXPECT_EQ(ui().find_control_at({10, 10}), high);
  auto* layer = tree().get_root()->create_child<CanvasLayer>("Overlay");
  layer->set_layer(5);
  auto* over = recorder(layer, "Over", {0, 0, 50, 50});
  EXPECT_EQ(ui().find_control_at({10, 10}), over);
  // The layer number outranks tree order: the overlay comes after the scene in the tree, yet at -1
  // it falls behind it.
  layer->set_layer(-1);
  EXPECT_EQ(ui().find_control_at({10, 10}), high) << "a lower layer draws below the scene's default layer";
  high->hide();
  EXPECT_EQ(ui().find_control_at({10, 10}), low);
}

TEST_F(UiInputTest, ClippingParentsHideTheirChildrenFromThePointer) {
  auto* clip = add<Control>(scene, {0, 0, 100, 100});
  clip->set_clip_contents(true);
  clip->set_mouse_filter(Control::MouseFilter::IGNORE);
  auto* wide = recorder(clip, "Wide", {0, 0, 300, 50});
  EXPECT_EQ(ui().find_control_at({50, 10}), wide);
  // x 200 is within the child's 300 px but outside the parent's 100. The scene itself may be hit
  // there, so the check only rules out the child.
  EXPECT_NE(ui().find_control_at({200, 10}), wide);
}

// Counts a button's signals separately, so a test can tell a press that was begun and dropped from
// one that acted.
struct ButtonEvents {
  int down = 0, up = 0, pressed = 0;
  std::vector<bool> toggles;
  // The handlers capture this object's address, so it must stay in place for as long as the button
  // can emit.
  void watch(BaseButton* b) {
    b->button_down.connect(nullptr, [this] { ++down; });
    b->button_up.connect(nullptr, [this] { ++up; });
    b->pressed.connect(nullptr, [this] { ++pressed; });
    b->toggled.connect(nullptr, [this](bool on) { toggles.push_back(on); });
  }
};

TEST_F(UiInputTest, ButtonActsOnReleaseInsideOrOnPressByActionMode) {
  auto* button = add<Button>(scene, {10, 10, 100, 40});
  ButtonEvents ev;
  ev.watch(button);
  mouse_button({20, 20}, true);
  EXPECT_EQ(ev.down, 1);
  EXPECT_EQ(ev.pressed, 0) << "release mode waits for the release";
  EXPECT_TRUE(button->is_pressing());
  mouse_button({20, 20}, false);
  EXPECT_EQ(ev.up, 1);
  EXPECT_EQ(ev.pressed, 1);

  mouse_button({20, 20}, true);
  // The second argument is the motion since the last position: 300 - 20 = 280 on both axes.
  mouse_move({300, 300}, {280, 280});
  mouse_button({300, 300}, false);
  EXPECT_EQ(ev.pressed, 1) << "released outside: no action";
  // button_up fires even when the release lands outside, so each button_down gets its partner
  // although nothing was pressed.
  EXPECT_EQ(ev.up, 2);

  button->action_mode = BaseButton::ActionMode::BUTTON_PRESS;
  mouse_button({20, 20}, true);
  EXPECT_EQ(ev.pressed, 2) << "press mode acts when the pointer goes down";
  mouse_button({20, 20}, false);
  // In press mode the release must not act a second time.
  EXPECT_EQ(ev.pressed, 2);

  button->set_disabled(true);
  click({20, 20});
  // Three presses came before the button was disabled, two in release mode and one in press mode;
  // the last click adds none.
  EXPECT_EQ(ev.down, 3) << "a disabled button ignores presses";
}

TEST_F(UiInputTest, ToggleButtonsFlipAndReportTheirState) {
  auto* button = add<Button>(scene, {10, 10, 100, 40});
  button->set_toggle_mode(true);
  ButtonEvents ev;
  ev.watch(button);
  click({20, 20});
  click({20, 20});
  EXPECT_EQ(ev.toggles, (std::vector<bool>{true, false}));
  EXPECT_EQ(ev.pressed, 2);
  // From code, the change is still reported through toggled, but pressed stays reserved for the
  // user.
  button->set_pressed(true);
  EXPECT_EQ(ev.toggles.back(), true);
  EXPECT_EQ(ev.pressed, 2) << "setting the state from code is no press";
  button->set_pressed_no_signal(false);
  // Two clicks and one set_pressed made three reports; the silent setter adds no fourth, although
  // the state does change.
  EXPECT_EQ(ev.toggles.size(), 3u);
  EXPECT_FALSE(button->is_pressed());
}

TEST_F(UiInputTest, TouchesRoutePerIndexAndNeverActAsTheMouse) {
  auto* a = add<Button>(scene, {0, 0, 100, 100});
  auto* b = add<Button>(scene, {200, 0, 100, 100});
  ButtonEvents ea, eb;
  ea.watch(a);
  eb.watch(b);
  int mouse_events = 0;
  a->gui_input.connect(nullptr, [&](InputEvent& e) {
    // The base class covers mouse buttons and motion alike, so a touch turned into either would be
    // counted.
    if (dynamic_cast<InputEventMouse*>(&e)) ++mouse_events;
  });
  // Both fingers are down at once, so each button must remember which index presses it.
  touch(0, {50, 50}, true);
  touch(1, {250, 50}, true);
  EXPECT_EQ(ea.down, 1);
  EXPECT_EQ(eb.down, 1);
  touch(1, {250, 50}, false);
  EXPECT_EQ(eb.pressed, 1);
  EXPECT_EQ(ea.pressed, 0) << "finger 0 still holds button a";
  // The finger moves but stays inside the button, so its release still counts as a press.
  drag(0, {60, 60}, {10, 10});
  touch(0, {60, 60}, false);
  EXPECT_EQ(ea.pressed, 1);
  EXPECT_EQ(mouse_events, 0);
  EXPECT_FALSE(ui().get_hovered_control()) << "touches do not hover";
}

TEST_F(UiInputTest, HoverEntersAndExitsTheTopControl) {
  auto* a = recorder(scene, "A", {0, 0, 100, 100});
  auto* b = recorder(scene, "B", {100, 0, 100, 100});
  b->mouse_default_cursor_shape = Control::CursorShape::POINTING_HAND;
  std::vector<std::string> seen;
  a->mouse_entered.connect(nullptr, [&] { seen.push_back("enter A"); });
  a->mouse_exited.connect(nullptr, [&] { seen.push_back("exit A"); });
  b->mouse_entered.connect(nullptr, [&] { seen.push_back("enter B"); });
  mouse_move({10, 10});
  // A second motion inside A must not emit mouse_entered again.
  mouse_move({20, 10});
  mouse_move({150, 10});
  EXPECT_EQ(seen, (std::vector<std::string>{"enter A", "exit A", "enter B"}));
  EXPECT_TRUE(b->is_hovered());
  EXPECT_EQ(ui().get_cursor_shape(), Control::CursorShape::POINTING_HAND);
  // The shape is checked twice: as the UI computes it, and as the display server was told to show
  // it.
  EXPECT_EQ(dynamic_cast<HeadlessDisplayServer&>(tree().display()).cursor_shape, int(Control::CursorShape::POINTING_HAND))
      << "the display shows the hovered control's cursor";
  b->mouse_default_cursor_shape = Control::CursorShape::ARROW;
  mouse_move({151, 10});
  EXPECT_EQ(ui().get_cursor_shape(), Control::CursorShape::ARROW) << "a changed shape shows at the next motion";
  b->hide();
  // The pointer does not move after the hide, so it is the frame step that has to drop the hover.
  stepper.step_frames(1);
  EXPECT_EQ(ui().get_hovered_control(), nullptr);
}

TEST_F(UiInputTest, TooltipShowsAfterTheDelay) {
  auto* button = add<Button>(scene, {0, 0, 100, 40});
  button->tooltip_text = "Replay the hint";
  mouse_move({10, 10});
  // Three frames are shorter than the delay, while the 0.6 seconds stepped afterwards carry the
  // pointer's rest past it.
  stepper.step_frames(3);
  EXPECT_EQ(ui().get_visible_tooltip(), "");
  stepper.step_seconds(0.6);
  EXPECT_EQ(ui().get_visible_tooltip(), "Replay the hint");
  mouse_move({500, 500});
  // Leaving the button hides the tooltip at once, with no frame in between.
  EXPECT_EQ(ui().get_visible_tooltip(), "");
}

TEST_F(UiInputTest, FocusByClickAndFromCode) {
  auto* a = add<Button>(scene, {0, 0, 100, 40});
  auto* b = add<Button>(scene, {0, 100, 100, 40});
  auto* plain = add<Control>(scene, {0, 200, 100, 40});
  std::vector<std::string> seen;
  a->focus_entered.connect(nullptr, [&] { seen.push_back("a in"); });
  a->focus_exited.connect(nullptr, [&] { seen.push_back("a out"); });
  b->focus_entered.connect(nullptr, [&] { seen.push_back("b in"); });
  click({10, 10});
  EXPECT_TRUE(a->has_focus());
  b->grab_focus();
  EXPECT_TRUE(b->has_focus());
  // A plain Control has no focus mode by default; the refused call must also leave the present
  // owner alone.
  plain->grab_focus();
  EXPECT_TRUE(b->has_focus()) << "a control without a focus mode cannot take focus";
  // The old owner's exit comes before the new owner's entry, and the refused grab adds nothing.
  EXPECT_EQ(seen, (std::vector<std::string>{"a in", "a out", "b in"}));
  b->hide();
  stepper.step_frames(1);
  EXPECT_EQ(ui().get_focus_owner(), nullptr) << "a hidden control loses focus";
  a->grab_focus();
  a->free();
  // Freeing the owner clears the focus at once, unlike hiding, which is checked after a frame;
  // otherwise the UI would hold a pointer to a deleted control.
  EXPECT_EQ(ui().get_focus_owner(), nullptr);
}

TEST_F(UiInputTest, TextureButtonsShowTheTextureOfTheirState) {
  auto tex = [](Color c) { return Texture2D::create_from_image(Image::create(32, 16, c)); };
  auto normal = tex(Color(1, 0, 0)), hover = tex(Color(0, 1, 0)), pressed = tex(Color(0, 0, 1)), disabled = tex(Color());
  // Added without a rectangle, so its size has to come from the texture.
  auto* button = add<TextureButton>(scene);
  button->set_texture_normal(normal);
  button->set_texture_hover(hover);
  button->set_texture_pressed(pressed);
  button->set_texture_disabled(disabled);
  EXPECT_EQ(button->get_size(), Vector2(32, 16)) << "sized by its normal texture";
  // Fetches the draw list each time, so a change of state has to have queued a new recording by
  // itself. The comparison is by texture object, not by colour.
  auto shown = [&] { return button->get_draw_list().batches.at(0).texture; };
  EXPECT_EQ(shown(), normal);
  mouse_move({5, 5});
  EXPECT_EQ(shown(), hover);
  mouse_button({5, 5}, true);
  // The pointer is still over the button, so pressed takes precedence over hover.
  EXPECT_EQ(shown(), pressed);
  mouse_button({5, 5}, false);
  button->set_disabled(true);
  // Still hovered as well: disabled takes precedence too.
  EXPECT_EQ(shown(), disabled);
}

TEST_F(UiInputTest, TheFocusedButtonActsOnAcceptKeys) {
  auto* button = add<Button>(scene, {0, 0, 100, 40});
  ButtonEvents ev;
  ev.watch(button);
  // Sends one key event and returns whether anything took it.
  auto key = [&](int code, bool pressed) {
    InputEventKey e;
    e.keycode = code;
    e.pressed = pressed;
    tree().dispatch_input(e);
    return tree().is_input_handled();
  };
  EXPECT_FALSE(key(13, true)) << "without focus the key goes on";
  key(13, false);
  EXPECT_EQ(ev.pressed, 0);
  button->grab_focus();
  EXPECT_TRUE(key(13, true));
  // The release is taken as well, though the pair counts as one press; otherwise half of the
  // keystroke would leak to the game.
  EXPECT_TRUE(key(13, false));
  EXPECT_EQ(ev.pressed, 1);
  EXPECT_FALSE(key('x', true)) << "other keys are not taken";
}

TEST_F(UiInputTest, AcceptedEventsAndUnhandledInput) {
  struct Sink : Node {
    int* count = nullptr;
    // Marks nothing as handled, so it only observes the events that got past the controls.
    void _unhandled_input(InputEvent&) override { ++*count; }
  };
  auto* sink = tree().get_root()->create_child<Sink>("Sink");
  sink->count = &unhandled;
  scene->set_mouse_filter(Control::MouseFilter::IGNORE);
  auto* pass = add<Control>(scene, {0, 0, 100, 100});
  pass->set_mouse_filter(Control::MouseFilter::PASS);
  click({10, 10});
  // A click is two events, press and release, and both get through.
  EXPECT_EQ(unhandled, 2) << "a passing control lets the event on";
  // From here on this control takes every event that reaches it, although its filter still passes.
  pass->gui_input.connect(nullptr, [&](InputEvent&) { pass->accept_event(); });
  click({10, 10});
  EXPECT_EQ(unhandled, 2) << "accepting stops it";
  click({500, 500});
  // The scene ignores the mouse, so both events of this click go straight to the sink: 2 + 2.
  EXPECT_EQ(unhandled, 4) << "no control under the pointer";
  // A child of the passing control, so its events would travel up to that parent next unless they
  // are stopped.
  auto* viewport_handled = add<Control>(pass, {0, 0, 10, 10});
  viewport_handled->set_mouse_filter(Control::MouseFilter::PASS);
  viewport_handled->gui_input.connect(nullptr, [&](InputEvent&) { viewport_handled->get_viewport()->set_input_as_handled(); });
  int reached_parent = 0;
  pass->gui_input.connect(nullptr, [&](InputEvent&) { ++reached_parent; });
  click({5, 5});
  EXPECT_EQ(reached_parent, 0) << "handling through the viewport also stops the event";
}

TEST_F(UiInputTest, DraggingInAScrollContainerTakesOverTheButtonPress) {
  auto* scroll = add<ScrollContainer>(scene, {0, 0, 200, 200});
  auto* list = add<VBoxContainer>(scroll);
  std::vector<Button*> buttons;
  for (int i = 0; i < 6; ++i) {
    buttons.push_back(add<Button>(list));
    // Six buttons of 80 px make at least 480 px of content in a 200 px view, enough room for the
    // scrolling below.
    buttons.back()->set_custom_minimum_size({0, 80});
  }
  ButtonEvents ev;
  ev.watch(buttons[1]);
  // y 100 falls on the second button, the one being watched.
  touch(0, {50, 100}, true);
  EXPECT_EQ(ev.down, 1);
  drag(0, {50, 96}, {0, -4});
  EXPECT_FLOAT_EQ(scroll->get_v_scroll(), 0.0f) << "inside the dead zone nothing scrolls";
  drag(0, {50, 70}, {0, -26});
  drag(0, {50, 40}, {0, -30});
  // An up without a pressed is how a cancelled press looks from outside; the finger has not been
  // lifted yet.
  EXPECT_EQ(ev.up, 1) << "the press was taken over";
  // The finger travelled 60 px in all; the first 4 stayed in the dead zone and are not made up for
  // later: 26 + 30 = 56.
  EXPECT_FLOAT_EQ(scroll->get_v_scroll(), 56.0f) << "everything after the dead zone scrolls";
  touch(0, {50, 40}, false);
  EXPECT_EQ(ev.pressed, 0);

  mouse_button({50, 50}, true, MouseButton::WHEEL_DOWN);
  // The wheel scrolls from where the drag ended, by one wheel_step per event.
  EXPECT_FLOAT_EQ(scroll->get_v_scroll(), 56.0f + scroll->wheel_step);
  EXPECT_TRUE(tree().is_input_handled());
}

TEST_F(UiInputTest, ACapturedMousePassesTheControlsBy) {
  // Covers the whole area clicked, so only the mouse mode can explain a missed press.
  auto* button = add<Button>(scene, {0, 0, 800, 600});
  ButtonEvents ev;
  ev.watch(button);
  tree().input().set_mouse_mode(MouseMode::CAPTURED);
  click({400, 300});
  EXPECT_EQ(ev.down, 0);
  EXPECT_FALSE(tree().is_input_handled()) << "the game's unhandled input gets it";
  // The same click works again once the mouse is released, so capturing leaves no lasting state on
  // the button.
  tree().input().set_mouse_mode(MouseMode::VISIBLE);
  click({400, 300});
  EXPECT_EQ(ev.pressed, 1);
}

TEST_F(UiInputTest, PausedTreeRoutesOnlyToControlsThatAlwaysProcess) {
  auto* paused = add<Button>(scene, {0, 0, 100, 100});
  auto* overlay_root = add<Control>(scene, {200, 0, 100, 100});
  // Set on the parent only: the button below keeps its default mode and inherits this one.
  overlay_root->set_process_mode(Node::ProcessMode::ALWAYS);
  auto* always = add<Button>(overlay_root, {0, 0, 100, 100});
  ButtonEvents ep, ea;
  ep.watch(paused);
  ea.watch(always);
  tree().set_pause(true);
  click({50, 50});
  click({250, 50});
  EXPECT_EQ(ep.pressed, 0);
  // The second click lands at local (50, 50) of the button on the overlay, which goes on working
  // during the pause.
  EXPECT_EQ(ea.pressed, 1);
}

}  // namespace
}  // namespace qv::test
