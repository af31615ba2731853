// The application runner: command line, boot order of services and the first scene, headless runs.
#include <gtest/gtest.h>

#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_keycode.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/application.h"
#include "engine/core/display_server.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/os.h"
#include "engine/core/project_settings.h"
#include "engine/core/scene_tree.h"
#include "tests/support/xvfb_session.h"

namespace qv {

// Points at the running fixture's list, and is null outside fixture tests so that probes then
// record nothing. It is global because probes are created from type names in JSON, which leaves a
// test no chance to hand them the list.
std::vector<std::string>* g_boot_trace = nullptr;

/// A node that notes when it becomes ready and counts its updates.
class AppProbe : public Node {
  QV_CLASS(AppProbe, Node)

 public:
  int ticks = 0;
  int frames = 0;
  void _ready() override {
    if (g_boot_trace) g_boot_trace->push_back(get_name() + ":ready");
  }
  void _physics_process(double) override { ++ticks; }
  void _process(double) override { ++frames; }
};

QV_REGISTER_CLASS(AppProbe) {}

/// Quits the tree with exit code 3 in its third frame.
class AppQuitter : public Node {
  QV_CLASS(AppQuitter, Node)

 public:
  int frames = 0;
  void _process(double) override {
    // The counter rises before the comparison, so frames one and two pass and the third asks to
    // quit. The count stays at 3 only if no further frame runs after that request.
    if (++frames == 3) get_tree()->quit(3);
  }
};

QV_REGISTER_CLASS(AppQuitter) {}

namespace {

namespace fs = std::filesystem;

// --- Command line ----------------------------------------------------------------------------

TEST(AppOptionsTest, ParsesTheDocumentedOptions) {
  // The count passed to the parser includes the program name: one name, the lone --headless flag
  // and four options with a value each make 10.
  const char* argv[] = {"quorvel", "--headless", "--frames", "10", "--scene", "scenes/levels/level_01",
                        "--size", "640x360", "--data-dir", "/data"};
  AppOptions o;
  std::string error;
  ASSERT_TRUE(parse_app_options(10, argv, o, error)) << error;
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.frames, 10);
  EXPECT_EQ(o.scene, "scenes/levels/level_01");
  EXPECT_EQ(o.size, Vector2i(640, 360));
  EXPECT_EQ(o.data_dir, "/data");

  const char* shot[] = {"quorvel", "--screenshot", "out.png", "--frames", "3"};
  AppOptions s;
  ASSERT_TRUE(parse_app_options(5, shot, s, error)) << error;
  EXPECT_FALSE(s.headless);
  EXPECT_EQ(s.screenshot, "out.png");
}

// Each case must fail to parse and also give its own reason, so a rejection for the wrong cause
// does not pass.
TEST(AppOptionsTest, RejectsUnknownAndMalformedOptions) {
  struct Case {
    std::vector<const char*> args;
    // Searched for as a substring, so the full message may say more around it.
    const char* fragment;
  };
  // "0x10" has the WIDTHxHEIGHT form but a width of zero, so it checks the range and not just the
  // shape. The last case holds two options that are valid alone and conflict only together.
  const Case cases[] = {
      {{"--fullscreen"}, "unknown option '--fullscreen'"},
      {{"--frames"}, "--frames needs a value"},
      {{"--frames", "ten"}, "--frames needs a whole number"},
      {{"--frames", "-3"}, "--frames needs a whole number"},
      {{"--size", "640"}, "--size needs WIDTHxHEIGHT"},
      {{"--size", "0x10"}, "--size needs WIDTHxHEIGHT"},
      {{"--headless", "--screenshot", "a.png"}, "--screenshot needs a window"},
  };
  for (const Case& c : cases) {
    // The program name takes index 0, as in a real argv, so the case's own options start at index
    // 1.
    std::vector<const char*> argv{"quorvel"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.fragment);
    // Fresh options and error text for each case keep an earlier failure from satisfying a later
    // check.
    AppOptions o;
    std::string error;
    EXPECT_FALSE(parse_app_options(int(argv.size()), argv.data(), o, error));
    EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
  }
  EXPECT_NE(app_usage("quorvel").find("--headless"), std::string::npos);
}

// --- Boot and run ----------------------------------------------------------------------------

/// A data folder with a project.json and scenes written by the test.
class AppFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    g_boot_trace = &trace;
    // The process id keeps test programs running at the same time out of each other's folders.
    // Tests within one process reuse the same path, which is why TearDown removes it.
    dir = fs::temp_directory_path() / ("quorvel_app_test_" + std::to_string(::getpid()));
    fs::create_directories(dir / "scenes");
    write("scenes/probe_scene.scene.json",
          R"({"root": {"name": "Level", "type": "AppProbe", "children": [{"name": "Child", "type": "AppProbe"}]}})");
    // The root's name differs on purpose from the service entry that loads this scene: the trace
    // must show the entry's name, FromScene, and not Ignored.
    write("scenes/scene_service.scene.json", R"({"root": {"name": "Ignored", "type": "AppProbe"}})");
  }
  void TearDown() override {
    // Cleared before the fixture and its list are destroyed, so no probe can write through a
    // dangling pointer.
    g_boot_trace = nullptr;
    fs::remove_all(dir);
  }
  void write(const std::string& relative, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // an application reads it. The parent folder has to exist already, since a failed open goes
    // unreported here.
    std::ofstream(dir / relative) << text;
  }
  // The services argument is pasted in as raw JSON and must be a whole array, "[]" for none. The
  // main scene is pasted between quotes, without the .scene.json ending, and may be empty.
  void write_project(const std::string& services, const std::string& main_scene) {
    write("project.json", R"({"application": {"name": "AppTest", "main_scene": ")" + main_scene +
                              R"("}, "services": )" + services + R"(, "physics": {"ticks_per_second": 60}})");
  }
  // Base options for the fixture's runs. A count of -1 sets no frame limit, and tests that want a
  // window switch headless off afterwards.
  AppOptions headless(int frames) {
    AppOptions o;
    o.headless = true;
    o.frames = frames;
    o.data_dir = dir.string();
    return o;
  }

  fs::path dir;
  std::vector<std::string> trace;
};

TEST_F(AppFixture, ServicesAreReadyInListOrderBeforeTheFirstScene) {
  // The entry that cannot be made sits in the middle of the list, so the services after it prove
  // that boot carries on.
  write_project(R"([{"name": "First", "type": "AppProbe"}, {"name": "Missing", "type": "NoSuchClass"},
                   {"name": "FromScene", "scene": "scenes/scene_service"}, {"name": "Last", "type": "AppProbe"}])",
                "scenes/probe_scene");
  // Created before the run so that errors logged during boot are captured.
  LogCapture log;
  Application app(headless(10));
  ASSERT_EQ(app.run(), 0);
  // Services come first in list order, then the scene from the bottom up: Child is ready before
  // its parent Level.
  EXPECT_EQ(trace, (std::vector<std::string>{"First:ready", "FromScene:ready", "Last:ready", "Child:ready",
                                             "Level:ready"}));
  // A service that cannot be made is reported and skipped; the others still start.
  EXPECT_EQ(log.errors().size(), 1u);
  EXPECT_TRUE(log.contains("Missing")) << testing::PrintToString(log.errors());

  // The tree outlives run(), which lets the tests inspect services, scene and counters after the
  // loop has ended.
  SceneTree& tree = *app.tree();
  ASSERT_TRUE(tree.get_service("First"));
  EXPECT_EQ(tree.get_service("Missing"), nullptr);
  EXPECT_TRUE(tree.service<AppProbe>("FromScene"));
  auto* level = dynamic_cast<AppProbe*>(tree.get_current_scene());
  ASSERT_TRUE(level);
  EXPECT_EQ(level->get_name(), "Level");
}

TEST_F(AppFixture, HeadlessRunsTheGivenFramesAtTheFixedRate) {
  // The project names no main scene, so the probe scene can only come from the scene option.
  write_project("[]", "");
  AppOptions o = headless(10);
  o.scene = "scenes/probe_scene";
  Application app(o);
  ASSERT_EQ(app.run(), 0);
  SceneTree& tree = *app.tree();
  auto* level = dynamic_cast<AppProbe*>(tree.get_current_scene());
  ASSERT_TRUE(level);
  EXPECT_EQ(level->ticks, 10);
  EXPECT_EQ(level->frames, 10);
  // Ten steps last 10 * 1000 / 60 = 166.67 ms, cut down to whole milliseconds.
  EXPECT_EQ(tree.os().get_ticks_msec(), 166u);  // ten steps of 1/60 s on the fixed clock
  EXPECT_TRUE(tree.os().has_feature("headless"));
  EXPECT_FALSE(tree.display().has_window());
}

TEST_F(AppFixture, AnUnboundedRunEndsWhenTheTreeQuitsWithItsExitCode) {
  write("scenes/quitter.scene.json", R"({"root": {"name": "Quitter", "type": "AppQuitter"}})");
  write_project("[]", "scenes/quitter");
  // Without a frame limit, only the quitter's request ends this run, and its code 3 must come back
  // from run().
  Application app(headless(-1));
  EXPECT_EQ(app.run(), 3);
  auto* quitter = dynamic_cast<AppQuitter*>(app.tree()->get_current_scene());
  ASSERT_TRUE(quitter);
  EXPECT_EQ(quitter->frames, 3);
}

TEST_F(AppFixture, NoMainSceneRunsAnEmptyTree) {
  write_project("[]", "");
  Application app(headless(3));
  EXPECT_EQ(app.run(), 0);
  EXPECT_EQ(app.tree()->get_current_scene(), nullptr);
  // Frames are still counted without a scene, so the limit of 3 is what ends the run.
  EXPECT_EQ(app.tree()->get_process_frames(), 3);
}

TEST_F(AppFixture, AMissingProjectOrFirstSceneFailsTheRun) {
  {
    // SetUp writes scenes but no project.json, so this block has to come before the first
    // write_project call.
    LogCapture log;
    Application app(headless(1));
    EXPECT_EQ(app.run(), 1);
    EXPECT_TRUE(log.contains("project.json")) << testing::PrintToString(log.errors());
  }
  write_project("[]", "scenes/not_there");
  {
    LogCapture log;
    Application app(headless(1));
    EXPECT_EQ(app.run(), 1);
    EXPECT_TRUE(log.contains("scenes/not_there"));
  }
  // A first scene that exists but cannot be built (a windowed run loads it while the window
  // opens): its reason is reported once.
  write("scenes/broken.scene.json", R"({"root": {"name": "Level", "type": "NoSuchType"}})");
  write_project("[]", "scenes/broken");
  for (bool windowed : {false, true}) {
    // Skips just the windowed pass when no X server can be had, which keeps the headless result;
    // GTEST_SKIP would mark the whole test as skipped.
    if (windowed && !test::XvfbSession::ensure()) continue;
    SCOPED_TRACE(windowed ? "windowed" : "headless");
    AppOptions o = headless(1);
    o.headless = !windowed;
    o.size = {160, 120};
    LogCapture log;
    Application app(o);
    EXPECT_EQ(app.run(), 1);
    size_t reasons = 0;
    // Adds 1 for each error that names the type, so a reason logged twice would give 2 and fail
    // the check below.
    for (const std::string& e : log.errors()) reasons += e.find("NoSuchType") != std::string::npos;
    EXPECT_EQ(reasons, 1u) << testing::PrintToString(log.errors());
    EXPECT_TRUE(log.contains("The first scene scenes/broken could not be loaded"));
  }
}

TEST_F(AppFixture, WithoutADisplayTheAppFallsBackToHeadlessWithOneWarning) {
  struct Env {
    const char* name;
    const char* value;
    // Empty means the variable was not set, which differs from being set to an empty string and
    // decides between setenv and unsetenv on restore.
    std::optional<std::string> old;
  };
  // An unreachable X server, and no display at all (SDL would pick its invisible offscreen driver).
  const std::vector<std::vector<Env>> cases = {
      {{"SDL_VIDEODRIVER", "x11", {}}, {"DISPLAY", ":4713", {}}, {"WAYLAND_DISPLAY", nullptr, {}}},
      {{"SDL_VIDEODRIVER", nullptr, {}}, {"DISPLAY", nullptr, {}}, {"WAYLAND_DISPLAY", nullptr, {}}},
  };
  // Taken by value because the loop stores the old values in the entries, while the table itself
  // is const.
  for (std::vector<Env> env : cases) {
    write_project("[]", "");
    for (Env& e : env) {
      // The value is copied into a string at once, since the pointer from getenv may not survive
      // the setenv that follows.
      if (const char* old = std::getenv(e.name)) e.old = old;
      if (e.value) setenv(e.name, e.value, 1);
      else unsetenv(e.name);
    }
    LogCapture log;
    AppOptions o = headless(2);
    // A window is asked for, so running headless can only be the result of the fallback.
    o.headless = false;
    Application app(o);
    int code = app.run();
    // The environment is restored straight after the run, before the checks, so later tests in
    // this process see the original display settings.
    for (Env& e : env) {
      if (e.old) setenv(e.name, e.old->c_str(), 1);
      else unsetenv(e.name);
    }
    // Relies on SDL_VIDEODRIVER being the first entry of each case.
    const std::string driver = env[0].value ? env[0].value : "(default)";
    EXPECT_EQ(code, 0) << driver;
    EXPECT_EQ(log.warnings().size(), 1u) << driver;
    EXPECT_TRUE(log.contains("running headless")) << driver;
    EXPECT_TRUE(app.tree()->os().has_feature("headless")) << driver;
  }
}

TEST_F(AppFixture, AWindowedBoundedRunOpensTheWindowAndRunsTheFrames) {
  if (!test::XvfbSession::ensure()) GTEST_SKIP() << "no X server could be started";
  write_project("[]", "scenes/probe_scene");
  AppOptions o = headless(5);
  o.headless = false;
  o.size = {320, 240};
  Application app(o);
  ASSERT_EQ(app.run(), 0);
  SceneTree& tree = *app.tree();
  EXPECT_TRUE(tree.display().has_window());
  EXPECT_FALSE(tree.os().has_feature("headless"));
  // The root takes the requested window size, here 320 by 240.
  EXPECT_EQ(tree.get_root()->get_size(), Vector2(320, 240));
  auto* level = dynamic_cast<AppProbe*>(tree.get_current_scene());
  ASSERT_TRUE(level);
  EXPECT_EQ(level->frames, 5);
}

/// Width and height from a PNG file's header, or {0, 0} when it is not a PNG.
Vector2i png_size(const fs::path& file) {
  // The first 24 bytes are enough: an 8-byte signature, the chunk length, the type "IHDR" at
  // offset 12, then the width at 16 and the height at 20.
  std::ifstream in(file, std::ios::binary);
  unsigned char h[24] = {};
  in.read(reinterpret_cast<char*>(h), sizeof h);
  // A file shorter than 24 bytes sets the stream's fail state, so a missing or cut-off file also
  // ends up as {0, 0}.
  if (!in || h[1] != 'P' || h[2] != 'N' || h[3] != 'G' || std::string(reinterpret_cast<char*>(h + 12), 4) != "IHDR")
    return {0, 0};
  // PNG stores integers with the highest byte first. A width of 320 is the bytes 0, 0, 1, 64,
  // which gives 1 << 8 | 64 = 320.
  auto be32 = [&](int at) { return int(h[at]) << 24 | int(h[at + 1]) << 16 | int(h[at + 2]) << 8 | int(h[at + 3]); };
  return {be32(16), be32(20)};
}

TEST_F(AppFixture, AScreenshotRunWritesTheLastFrameAtTheWindowSize) {
  if (!test::XvfbSession::ensure()) GTEST_SKIP() << "no X server could be started";
  write_project("[]", "scenes/probe_scene");
  AppOptions o = headless(3);
  o.headless = false;
  o.size = {320, 200};
  o.screenshot = (dir / "shot.png").string();
  Application app(o);
  ASSERT_EQ(app.run(), 0);
  EXPECT_EQ(png_size(dir / "shot.png"), Vector2i(320, 200));

  LogCapture log;
  // The folder in this path is never created, so the write must fail and turn an otherwise good
  // run into exit code 1.
  o.screenshot = (dir / "no_such_folder" / "shot.png").string();
  Application unwritable(o);
  EXPECT_EQ(unwritable.run(), 1);
  EXPECT_TRUE(log.contains("shot.png"));
}

/// The quorvel executable beside this test program's folder, or empty when it is not built.
std::string quorvel_executable() {
  std::error_code ec;
  // The link gives the program's real path whatever the working directory is. The error_code form
  // reports failure without throwing, and the return below then yields an empty string.
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  // Goes up two levels: /build/tests/app_test leads to /build/quorvel.
  fs::path exe = self.parent_path().parent_path() / "quorvel";
  return !ec && fs::exists(exe) ? exe.string() : std::string();
}

/// Runs a command line, returning its exit status and what it wrote to stdout and stderr.
int run_command(const std::string& command, std::string& output) {
  // Error output is merged into the pipe because popen passes on stdout alone.
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  // Called after the output has been read to its end; pclose waits for the command and returns a
  // wait status, not the plain exit code.
  int status = pclose(pipe);
  // A command killed by a signal gives -1, so a crash cannot be mistaken for an expected 0 or 2.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(QuorvelExecutableTest, HeadlessFramesExitZeroAndBadOptionsExitTwo) {
  std::string exe = quorvel_executable();
  if (exe.empty()) GTEST_SKIP() << "the quorvel executable is not built";
  std::string out;
  // The first scene of the project, whatever it reports, runs to the end.
  EXPECT_EQ(run_command("'" + exe + "' --headless --frames 10", out), 0) << out;
  // run_command appends to the string, so it is emptied between runs to keep earlier output out of
  // the next search.
  out.clear();
  EXPECT_EQ(run_command("'" + exe + "' --headless --frames 10 --scene tests/fixtures/scenes/empty", out), 0) << out;
  EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
  out.clear();
  // The missing value must give 2, which keeps a bad command line apart from a failed run's 1.
  EXPECT_EQ(run_command("'" + exe + "' --headless --frames", out), 2);
  EXPECT_NE(out.find("Usage: quorvel"), std::string::npos) << out;
}

// The repository's own project boots with the game's services; that run is tested with the game
// library linked (tests/game/app). Here: the input map every control relies on.
TEST(AppProjectTest, TheRepositoryProjectBindsEveryAction) {
  using K = InputBinding::Kind;
  struct Case {
    const char* action;
    std::vector<InputBinding> bindings;
  };
  // Bindings are compared in order, so each list follows the project's order. The last number is
  // the axis direction: SDL's stick Y axis is negative upwards, hence -1 for forward, and keys and
  // buttons carry 1.
  const Case cases[] = {
      {"move_left", {{K::KEY, 'a', 1}, {K::KEY, SDLK_LEFT, 1}, {K::JOY_AXIS, SDL_CONTROLLER_AXIS_LEFTX, -1}}},
      {"move_right", {{K::KEY, 'd', 1}, {K::KEY, SDLK_RIGHT, 1}, {K::JOY_AXIS, SDL_CONTROLLER_AXIS_LEFTX, 1}}},
      {"move_forward", {{K::KEY, 'w', 1}, {K::KEY, SDLK_UP, 1}, {K::JOY_AXIS, SDL_CONTROLLER_AXIS_LEFTY, -1}}},
      {"move_back", {{K::KEY, 's', 1}, {K::KEY, SDLK_DOWN, 1}, {K::JOY_AXIS, SDL_CONTROLLER_AXIS_LEFTY, 1}}},
      {"jump", {{K::KEY, SDLK_SPACE, 1}, {K::JOY_BUTTON, SDL_CONTROLLER_BUTTON_A, 1}}},
      {"kick", {{K::KEY, 'f', 1}, {K::JOY_BUTTON, SDL_CONTROLLER_BUTTON_X, 1}}},
      {"approach_ball", {{K::KEY, 'e', 1}}},
      {"assist_push", {{K::KEY, 'q', 1}}},
      {"reset_level", {{K::KEY, 'r', 1}}},
      {"ui_cancel", {{K::KEY, SDLK_ESCAPE, 1}, {K::JOY_BUTTON, SDL_CONTROLLER_BUTTON_B, 1}}},
      {"ui_accept", {{K::KEY, SDLK_RETURN, 1}}},
  };
  std::string error;
  // The path is built from the source folder, so the test does not depend on the directory it is
  // started from.
  auto project = ProjectSettings::load_file(std::string(QUORVEL_SOURCE_DIR) + "/project.json", error);
  ASSERT_TRUE(project) << error;
  EXPECT_EQ(project->physics_ticks_per_second, 60);
  EXPECT_EQ(project->window_size, Vector2i(1280, 720));
  InputMap map;
  project->apply_input_map(map);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    ASSERT_TRUE(map.has_action(c.action));
    const auto& got = map.action_get_bindings(c.action);
    // Has to stop the test on a mismatch, because the loop below uses one index for both lists.
    ASSERT_EQ(got.size(), c.bindings.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].kind, c.bindings[i].kind) << i;
      EXPECT_EQ(got[i].code, c.bindings[i].code) << i;
      EXPECT_EQ(got[i].axis_sign, c.bindings[i].axis_sign) << i;
    }
  }
  // The kick is never a mouse button: a click recaptures the pointer instead.
  for (const InputBinding& b : map.action_get_bindings("kick")) EXPECT_NE(b.kind, K::MOUSE_BUTTON);
  std::vector<std::string> buses;
  for (const AudioBusEntry& bus : project->audio_buses) buses.push_back(bus.name);
  // The order counts as well as the names, with Master first.
  EXPECT_EQ(buses, (std::vector<std::string>{"Master", "Music", "UI", "SFX"}));
}

}  // namespace
}  // namespace qv
