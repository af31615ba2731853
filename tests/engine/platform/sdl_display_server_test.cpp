// The SDL window under an X server (a private Xvfb when DISPLAY is unset), and the clean failure
// without one.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "engine/core/input.h"
#include "engine/core/os.h"
#include "engine/core/project_settings.h"
#include "engine/core/scene_tree.h"
#include "engine/platform/sdl_display_server.h"
#include "tests/support/xvfb_session.h"

namespace qv {
namespace {

/// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  // The old value is copied before the change, because the pointer from getenv may not survive
  // setenv. A null value removes the variable for the scope.
  ScopedEnv(const char* name, const char* value) : _name(name) {
    if (const char* old = std::getenv(name)) _old = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    // An empty optional means the variable was not set before, so it is removed again; one that
    // was set to an empty string gets that string back.
    if (_old) setenv(_name.c_str(), _old->c_str(), 1);
    else unsetenv(_name.c_str());
  }

 private:
  std::string _name;
  std::optional<std::string> _old;
};

class SdlDisplayServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp also keeps the test body from running. The driver member below is set
    // during construction, so it is already in force at this point.
    if (!test::XvfbSession::ensure()) GTEST_SKIP() << "no X server could be started";
  }
  // Keep SDL on X11 so the driver name is predictable.
  ScopedEnv driver{"SDL_VIDEODRIVER", "x11"};
};

TEST_F(SdlDisplayServerTest, OpensAWindowWithAGl33CoreContext) {
  // The start hook runs once, with SDL's video up and before any window or context exists.
  int started = 0;
  // Each flag starts at the opposite of the expected value, so a hook that never ran cannot pass.
  bool video_up = false, window_before = true, context_before = true;
  SdlDisplayServer display({.size = {640, 360}, .vsync = false, .hidden = true, .video_started = [&] {
                              ++started;
                              video_up = SDL_WasInit(SDL_INIT_VIDEO) != 0;
                              window_before = SDL_GL_GetCurrentWindow() != nullptr;
                              context_before = SDL_GL_GetCurrentContext() != nullptr;
                            }});
  ASSERT_TRUE(display.ok()) << display.error();
  EXPECT_EQ(started, 1);
  EXPECT_TRUE(video_up);
  EXPECT_FALSE(window_before);
  EXPECT_FALSE(context_before);
  EXPECT_TRUE(display.has_window());
  EXPECT_EQ(display.get_name(), "x11");
  // epoxy reports the version as ten times the major number plus the minor, so 33 means 3.3. The
  // call needs a current context, which the display has made by now.
  EXPECT_GE(epoxy_gl_version(), 33);
  EXPECT_FALSE(epoxy_is_desktop_gl() == 0);
  EXPECT_EQ(display.window_get_size(), Vector2i(640, 360));
  EXPECT_EQ(display.get_display_safe_area(), Rect2(Vector2(0.0f), Vector2(640.0f, 360.0f)));
  EXPECT_FALSE(display.is_touchscreen_available());
  display.swap_buffers();
}

TEST_F(SdlDisplayServerTest, TheViewportFollowsAResizeAndQuitReachesTheTree) {
  SceneTreeOptions options;
  auto owned = std::make_unique<SdlDisplayServer>(SdlDisplayOptions{.size = {640, 360}, .vsync = false});
  ASSERT_TRUE(owned->ok()) << owned->error();
  // The tree takes ownership two lines below, so a plain pointer is kept to query the display; it
  // is valid as long as the tree lives.
  SdlDisplayServer* display = owned.get();
  options.display = std::move(owned);
  SceneTree tree(std::move(options));
  EXPECT_EQ(tree.get_root()->get_size(), Vector2(640, 360));

  // Resized through SDL and not through the display server, so the new size has to come back as a
  // window event.
  SDL_SetWindowSize(display->sdl_window(), 800, 500);
  // The window manager-less server confirms the resize asynchronously; poll until it lands.
  for (int i = 0; i < 200 && display->window_get_size() != Vector2i(800, 500); ++i) {
    tree.iteration(1.0 / 60.0);
    SDL_Delay(5);
  }
  EXPECT_EQ(display->window_get_size(), Vector2i(800, 500));
  // The loop can end as soon as the window reports its new size, before the tree has handled it,
  // so one more iteration lets the root follow.
  tree.iteration(1.0 / 60.0);
  EXPECT_EQ(tree.get_root()->get_size(), Vector2(800, 500));

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  // The event waits in SDL's queue until the next iteration polls it, which is why the request is
  // checked after that.
  SDL_PushEvent(&quit);
  tree.iteration(1.0 / 60.0);
  EXPECT_TRUE(tree.is_quit_requested());
}

TEST_F(SdlDisplayServerTest, CapturedMouseModeUsesRelativeMotion) {
  SdlDisplayServer display({.size = {320, 200}, .vsync = false});
  ASSERT_TRUE(display.ok()) << display.error();
  display.set_mouse_mode(MouseMode::CAPTURED);
  // Asks SDL itself, so the test sees the effect on the library and not a value stored by the
  // display server.
  EXPECT_EQ(SDL_GetRelativeMouseMode(), SDL_TRUE);
  display.set_mouse_mode(MouseMode::VISIBLE);
  EXPECT_EQ(SDL_GetRelativeMouseMode(), SDL_FALSE);
}

TEST_F(SdlDisplayServerTest, QueuedKeysAndAVirtualGamepadReachTheActions) {
  auto project = std::make_shared<ProjectSettings>();
  project->input_actions = {{"jump", 0.5f, {{InputBinding::Kind::KEY, SDLK_SPACE, 1}}},
                            {"kick", 0.5f, {{InputBinding::Kind::JOY_BUTTON, SDL_CONTROLLER_BUTTON_X, 1}}}};
  SceneTreeOptions options;
  options.project = project;
  auto owned = std::make_unique<SdlDisplayServer>(SdlDisplayOptions{.size = {320, 200}, .vsync = false});
  ASSERT_TRUE(owned->ok()) << owned->error();
  options.display = std::move(owned);
  SceneTree tree(std::move(options));

  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  // Only the keycode is filled in and the scancode stays zero, so the binding has to match by
  // keycode.
  key.key.keysym.sym = SDLK_SPACE;
  SDL_PushEvent(&key);
  tree.iteration(1.0 / 60.0);
  EXPECT_TRUE(tree.input().is_action_pressed("jump"));

  int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                        SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(index, 0) << SDL_GetError();
  tree.iteration(1.0 / 60.0);  // the pad is opened when its arrival is polled
  // The attach call returns a device index, while lookup goes by instance id. The lookup finds
  // only joysticks already opened, so a result proves that the display server opened the pad.
  SDL_Joystick* joystick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
  ASSERT_TRUE(joystick) << "the display server did not open the gamepad";
  SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_X, 1);
  // The button value set on a virtual joystick becomes an event at an update, and the next
  // iteration then polls it.
  SDL_JoystickUpdate();
  tree.iteration(1.0 / 60.0);
  EXPECT_TRUE(tree.input().is_action_pressed("kick"));
  // The pad is removed while the tree still runs, and the last iteration lets the display server
  // handle the removal.
  SDL_JoystickDetachVirtual(index);
  tree.iteration(1.0 / 60.0);
}

TEST(SdlDisplayServerNoDisplayTest, FailsCleanlyWithAMessage) {
  ScopedEnv driver("SDL_VIDEODRIVER", "x11");
  // Points at a display number where no X server is expected. With the driver forced to x11 and no
  // Wayland variable, SDL has no other display to turn to.
  ScopedEnv display_var("DISPLAY", ":4713");
  ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
  bool started = false;
  SdlDisplayServer display({.video_started = [&] { started = true; }});
  EXPECT_FALSE(display.ok());
  // The hook belongs to a working video system, so a failed start must not call it.
  EXPECT_FALSE(started);
  EXPECT_FALSE(display.has_window());
  EXPECT_FALSE(display.error().empty());
  // Still safe to use: events and presents do nothing.
  SceneTree tree;
  display.poll_events(tree);
  display.swap_buffers();
}

}  // namespace
}  // namespace qv
