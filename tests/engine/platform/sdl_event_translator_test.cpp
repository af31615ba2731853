// SDL events become the engine's input events, positions in viewport pixels, touches never mice.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/input_event.h"
#include "engine/core/project_settings.h"
#include "engine/core/scene_tree.h"
#include "engine/platform/sdl_event_translator.h"
#include "tests/support/headless_stepper.h"

namespace qv {
namespace {

/// Keeps a copy of every event the raw input stage sees.
class EventRecorder : public Node {
 public:
  // Owned clones in arrival order, so a test can inspect them after the dispatch that delivered
  // the originals has returned.
  std::vector<std::unique_ptr<InputEvent>> events;
  void _input(InputEvent& event) override { events.push_back(event.clone()); }
  template <typename T>
  const T* at(size_t i) const {
    // Null means either that too few events arrived or that the event at i has another type. Tests
    // therefore assert the pointer before reading through it.
    return i < events.size() ? dynamic_cast<const T*>(events[i].get()) : nullptr;
  }
};

// Each test gets a fresh tree, recorder and translator, so touch indices and pressed actions can't
// leak from one test to the next. The constructor builds them in a fixed order: the project
// settings go into the stepper, and the recorder hangs on the root that the stepper's tree
// provides.
class SdlEventTranslatorTest : public ::testing::Test {
 protected:
  SdlEventTranslatorTest() {
    auto project = std::make_shared<ProjectSettings>();
    // One action bound to a key and one to a pad button, so tests can follow an event past the
    // recorder to the action state.
    project->input_actions = {{"jump", 0.5f, {{InputBinding::Kind::KEY, SDLK_SPACE, 1}}},
                              {"kick", 0.5f, {{InputBinding::Kind::JOY_BUTTON, SDL_CONTROLLER_BUTTON_X, 1}}}};
    stepper = std::make_unique<test::HeadlessStepper>(test::StepperOptions{.project = project});
    recorder = stepper->tree().get_root()->create_child<EventRecorder>("Recorder");
    // A high-DPI window: 640x360 window coordinates, 1280x720 pixels.
    translator.set_sizes({640, 360}, {1280, 720});
  }
  bool send(const SDL_Event& e) { return translator.handle(e, stepper->tree()); }

  static SDL_Event key(uint32_t type, SDL_Keycode sym, int repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.repeat = uint8_t(repeat);
    return e;
  }
  // SDL gives finger positions and deltas as fractions of the window, 0 to 1, unlike the mouse
  // events below, which use whole window coordinates.
  static SDL_Event finger(uint32_t type, SDL_FingerID id, float x, float y, float dx = 0, float dy = 0) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    e.tfinger.dx = dx;
    e.tfinger.dy = dy;
    return e;
  }
  // The default which stands for an ordinary mouse; SDL_TOUCH_MOUSEID marks a mouse event that SDL
  // made up from a touch.
  static SDL_Event mouse_button(uint32_t type, uint8_t button, int x, int y, uint32_t which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    e.button.which = which;
    e.button.clicks = 1;
    return e;
  }

  std::unique_ptr<test::HeadlessStepper> stepper;
  // Owned by the tree inside stepper, so it must not be used once stepper is gone.
  EventRecorder* recorder = nullptr;
  SdlEventTranslator translator;
};

TEST_F(SdlEventTranslatorTest, KeysCarryTheirKeycodeAndRepeatsAreEchoes) {
  send(key(SDL_KEYDOWN, SDLK_SPACE));
  send(key(SDL_KEYDOWN, SDLK_SPACE, 1));
  send(key(SDL_KEYUP, SDLK_SPACE));
  ASSERT_EQ(recorder->events.size(), 3u);
  const auto* down = recorder->at<InputEventKey>(0);
  ASSERT_TRUE(down);
  // SDL keycodes of printable keys equal their character codes, hence the comparison with a space
  // character.
  EXPECT_EQ(down->keycode, ' ');
  EXPECT_TRUE(down->pressed);
  EXPECT_FALSE(down->echo);
  ASSERT_TRUE(recorder->at<InputEventKey>(1));
  EXPECT_TRUE(recorder->at<InputEventKey>(1)->echo);
  ASSERT_TRUE(recorder->at<InputEventKey>(2));
  EXPECT_FALSE(recorder->at<InputEventKey>(2)->pressed);
  // The echo must not leave the action held: a single release ends it after two key-down events.
  EXPECT_FALSE(stepper->tree().input().is_action_pressed("jump"));
}

TEST_F(SdlEventTranslatorTest, MouseUsesViewportPixelsAndIgnoresTouchEmulation) {
  send(mouse_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 20));
  send(mouse_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20, SDL_TOUCH_MOUSEID));
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.x = 100;
  motion.motion.y = 50;
  motion.motion.xrel = 3;
  motion.motion.yrel = -2;
  send(motion);
  // The same motion is sent again with only its source changed, so nothing else can explain why it
  // is dropped. Two of the four events sent are recorded.
  motion.motion.which = SDL_TOUCH_MOUSEID;
  send(motion);

  ASSERT_EQ(recorder->events.size(), 2u);
  const auto* button = recorder->at<InputEventMouseButton>(0);
  ASSERT_TRUE(button);
  EXPECT_EQ(button->button_index, MouseButton::RIGHT);
  EXPECT_EQ(button->position, Vector2(20, 40));
  const auto* move = recorder->at<InputEventMouseMotion>(1);
  ASSERT_TRUE(move);
  EXPECT_EQ(move->position, Vector2(200, 100));
  // Movement is scaled like position, by 1280/640 = 2: (3, -2) becomes (6, -4).
  EXPECT_EQ(move->relative, Vector2(6, -4));
  EXPECT_EQ(stepper->tree().get_root()->get_mouse_position(), Vector2(200, 100));
}

// An index belongs to a finger until it lifts, and a new finger takes a freed one: 501 gets 0, 502
// gets 1, 501 lifts, and 503 gets 0 while 502 keeps 1.
TEST_F(SdlEventTranslatorTest, FingersKeepTheirIndexFromDownToUp) {
  send(finger(SDL_FINGERDOWN, 501, 0.25f, 0.5f));   // index 0
  send(finger(SDL_FINGERDOWN, 502, 0.75f, 0.5f));   // index 1
  send(finger(SDL_FINGERMOTION, 502, 0.8f, 0.5f, 0.05f, 0.0f));
  send(finger(SDL_FINGERUP, 501, 0.25f, 0.5f));
  send(finger(SDL_FINGERDOWN, 503, 0.5f, 0.25f));   // reuses index 0
  send(finger(SDL_FINGERUP, 999, 0.5f, 0.5f));      // never went down: dropped
  // Fingers 502 and 503 are still down; the unknown finger's release must not lower the count.
  EXPECT_EQ(translator.active_touch_count(), 2);

  ASSERT_EQ(recorder->events.size(), 5u);
  struct Expect {
    int index;
    bool pressed;
    Vector2 position;
  };
  // Fractions times the pixel size: 0.25 * 1280 = 320, 0.75 * 1280 = 960 and 0.5 * 720 = 360.
  const Expect touches[] = {{0, true, {320, 360}}, {1, true, {960, 360}}};
  for (int i = 0; i < 2; ++i) {
    const auto* t = recorder->at<InputEventScreenTouch>(size_t(i));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->index, touches[i].index);
    EXPECT_EQ(t->pressed, touches[i].pressed);
    EXPECT_EQ(t->position, touches[i].position);
  }
  const auto* drag = recorder->at<InputEventScreenDrag>(2);
  ASSERT_TRUE(drag);
  EXPECT_EQ(drag->index, 1);
  // 0.8 * 1280 = 1024 and 0.05 * 1280 = 64, compared with a tolerance because neither fraction is
  // exact in a float.
  EXPECT_NEAR(drag->position.x, 1024.0f, 1e-3f);
  EXPECT_NEAR(drag->relative.x, 64.0f, 1e-3f);
  const auto* up = recorder->at<InputEventScreenTouch>(3);
  ASSERT_TRUE(up);
  EXPECT_EQ(up->index, 0);
  EXPECT_FALSE(up->pressed);
  ASSERT_TRUE(recorder->at<InputEventScreenTouch>(4));
  EXPECT_EQ(recorder->at<InputEventScreenTouch>(4)->index, 0);
}

TEST_F(SdlEventTranslatorTest, GamepadButtonsAndAxesPressActions) {
  SDL_Event button{};
  button.type = SDL_CONTROLLERBUTTONDOWN;
  button.cbutton.button = SDL_CONTROLLER_BUTTON_X;
  send(button);
  EXPECT_TRUE(stepper->tree().input().is_action_pressed("kick"));

  struct Case {
    int16_t raw;
    float value;
  };
  // The raw range is lopsided, yet both ends must reach exactly one unit, within the tolerance
  // used below.
  const Case axes[] = {{32767, 1.0f}, {-32768, -1.0f}, {0, 0.0f}, {16384, 0.5f}};
  for (const Case& c : axes) {
    SDL_Event axis{};
    axis.type = SDL_CONTROLLERAXISMOTION;
    axis.caxis.axis = SDL_CONTROLLER_AXIS_LEFTY;
    axis.caxis.value = c.raw;
    send(axis);
    // Each send must append an event, the centred stick included: if 0 were swallowed, back()
    // would still hold the -1 from the case before.
    const auto* m = dynamic_cast<const InputEventJoypadMotion*>(recorder->events.back().get());
    ASSERT_TRUE(m);
    EXPECT_EQ(m->axis, int(SDL_CONTROLLER_AXIS_LEFTY));
    EXPECT_NEAR(m->axis_value, c.value, 1e-4f);
  }
}

TEST_F(SdlEventTranslatorTest, QuitBackAndResizeReachTheTree) {
  SceneTree& tree = stepper->tree();
  int back_requests = 0;
  tree.go_back_requested.connect(nullptr, [&] { ++back_requests; });
  send(key(SDL_KEYDOWN, SDLK_AC_BACK));
  send(key(SDL_KEYDOWN, SDLK_AC_BACK, 1));
  send(key(SDL_KEYUP, SDLK_AC_BACK));
  // Press, repeat and release of the back key make one request, and none of them reaches the nodes
  // as a key event.
  EXPECT_EQ(back_requests, 1);
  EXPECT_TRUE(recorder->events.empty());

  SDL_Event resize{};
  resize.type = SDL_WINDOWEVENT;
  resize.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
  EXPECT_TRUE(send(resize));

  EXPECT_FALSE(tree.is_quit_requested());
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  send(quit);
  EXPECT_TRUE(tree.is_quit_requested());
  EXPECT_EQ(tree.get_exit_code(), 0);
}

}  // namespace
}  // namespace qv
