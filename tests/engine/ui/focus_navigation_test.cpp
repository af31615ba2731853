// Keyboard focus movement: Tab order, arrow neighbours, and what is never a target.
#include <SDL2/SDL_keycode.h>
#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/panels.h"
#include "tests/engine/ui/ui_test_util.h"

namespace qv {
namespace {

class FocusNavigationTest : public test::UiFixture {
 protected:
  // A 3 x 2 grid of buttons, 100 px apart: row 0 is A B C, row 1 is D E F.
  void SetUp() override {
    const char* names[] = {"A", "B", "C", "D", "E", "F"};
    for (int i = 0; i < 6; ++i) {
      auto* b = scene->create_child<Button>(names[i]);
      b->set_position({50.0f + 100.0f * float(i % 3), 50.0f + 100.0f * float(i / 3)});
      b->set_size({80, 80});
      buttons.push_back(b);
    }
  }
  void key(int code, bool pressed = true) {
    InputEventKey e;
    e.keycode = code;
    e.pressed = pressed;
    tree().dispatch_input(e);
  }
  void press(int code) {
    key(code, true);
    key(code, false);
  }
  std::string focused() {
    Control* f = ui().get_focus_owner();
    return f ? f->get_name() : "";
  }
  std::vector<Button*> buttons;
};

TEST_F(FocusNavigationTest, TabWalksTreeOrderAndWrapsShiftTabWalksBack) {
  press(SDLK_TAB);
  EXPECT_EQ(focused(), "A") << "Tab starts the focus at the first control";
  for (const char* expected : {"B", "C", "D", "E", "F", "A"}) {
    press(SDLK_TAB);
    EXPECT_EQ(focused(), expected);
  }
  key(SDLK_LSHIFT);
  press(SDLK_TAB);
  EXPECT_EQ(focused(), "F");
}

TEST_F(FocusNavigationTest, ArrowsMoveToTheNearestControlInTheirDirection) {
  press(SDLK_DOWN);
  EXPECT_EQ(focused(), "") << "arrows alone never start the focus";
  buttons[4]->grab_focus();  // E, in the middle of the bottom row
  struct Step {
    int key;
    const char* expected;
  };
  const Step steps[] = {{SDLK_UP, "B"}, {SDLK_RIGHT, "C"}, {SDLK_RIGHT, "C"}, {SDLK_DOWN, "F"},
                        {SDLK_LEFT, "E"}, {SDLK_LEFT, "D"}, {SDLK_UP, "A"}};
  for (const Step& s : steps) {
    press(s.key);
    EXPECT_EQ(focused(), s.expected);
  }
}

TEST_F(FocusNavigationTest, DisabledHiddenAndCoveredControlsAreSkipped) {
  buttons[1]->set_disabled(true);  // B
  buttons[2]->hide();              // C
  // A modal overlay over D: the pointer cannot reach it, nor can the keyboard.
  auto* overlay = scene->create_child<ColorRect>("Overlay");
  overlay->set_position({140, 140});
  overlay->set_size({100, 100});
  buttons[0]->grab_focus();
  press(SDLK_RIGHT);
  EXPECT_EQ(focused(), "F") << "B is disabled, C hidden, E covered: F is the one to the right";
  buttons[0]->grab_focus();
  press(SDLK_TAB);
  EXPECT_EQ(focused(), "D");
  press(SDLK_TAB);
  EXPECT_EQ(focused(), "F") << "E lies under the overlay";
}

TEST_F(FocusNavigationTest, KeysTheFocusedControlTakesDoNotMoveTheFocus) {
  bool pressed = false;
  buttons[0]->pressed.connect(nullptr, [&] { pressed = true; });
  buttons[0]->grab_focus();
  press(SDLK_RETURN);
  EXPECT_TRUE(pressed);
  EXPECT_EQ(focused(), "A");
}

}  // namespace
}  // namespace qv
