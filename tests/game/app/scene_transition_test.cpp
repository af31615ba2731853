// The scene cover's phases and timings on the fixed clock, background loads and their cache,
// and every refusal.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/core/log.h"
#include "engine/render/texture.h"
#include "engine/ui/control.h"
#include "engine/ui/panels.h"
#include "game/app/scene_transition.h"
#include "tests/game/app/app_test_support.h"
#include "tests/support/headless_stepper.h"

namespace qv {
namespace {

using Phase = SceneTransition::TransitionPhase;

// Steps the scene cover frame by frame and records its phase, opacity, visibility, the current
// scene and the clock after each frame, then checks the recorded sequence. CoverRig writes tiny
// scene files and holds the cover back until boot(), so a test can change settings or leave nodes
// out first. The diagnostic log gives a second view, the order of events, which tells blocking,
// threaded and cached loads apart. The last tests load the project's authored cover instead.
struct Sample {
  Phase phase;
  float opacity;
  bool root_visible;
  std::string scene;
  uint64_t msec;
};

// Without a root the cover lacks its whole node tree; without dots only the Dots container stays
// empty. The debug feature is on by default because events() reads diagnostics that are printed
// only then.
struct CoverRig {
  explicit CoverRig(bool with_root = true, bool with_dots = true, std::set<std::string> features = {"debug"})
      : stepper(test::StepperOptions{std::move(features)}) {
    std::filesystem::create_directories(dir.file("scenes"));
    // Each scene's root node carries the file's own name, so scene() tells which file is current.
    for (const char* name : {"first", "second", "third"})
      test::write_bytes(dir.file(std::string("scenes/") + name + ".scene.json"),
                        std::string("{\"root\": {\"name\": \"") + name + "\", \"type\": \"Node\"}}");
    // A resource that exists but is no scene: it passes the check for a missing file and fails
    // later, in the load or the switch.
    test::write_bytes(dir.file("plain.profile.json"), "{\"type\": \"MinigameAssetProfile\"}");
    tree().resources().set_data_roots({dir.path});
    // A refused switch must leave this node, recognised by its name, as the current scene.
    tree().set_current_scene(std::make_unique<Node>())->set_name("start");

    owned = std::make_unique<SceneTransition>();
    owned->set_name("SceneTransition");
    // The plain pointer stays usable after boot(), which hands ownership to the tree and leaves
    // owned empty. For that reason boot() can be called only once per rig.
    cover = owned.get();
    if (with_root) {
      auto* root = owned->create_child<Control>("Root");
      auto* center = root->create_child<Control>("CenterRoot");
      // The sizes matter to the pivot checks: half of 40 is 20 for the spinner, half of 16 is 8
      // for a dot.
      center->create_child<Control>("BallSpinner")->set_size(Vector2(40.0f, 40.0f));
      auto* dots = center->create_child<Control>("Dots");
      if (with_dots)
        for (const char* d : {"Dot1", "Dot2", "Dot3"}) dots->create_child<Control>(d)->set_size(Vector2(16.0f, 16.0f));
    }
  }
  /// Adds the service once the test has adjusted its settings.
  void boot() { tree().add_service(std::move(owned)); }

  SceneTree& tree() { return stepper.tree(); }
  Control* root() { return cover->get_node_as<Control>(NodePath("Root")); }
  Control* dot(int i) { return cover->get_node_as<Control>(NodePath("Root/CenterRoot/Dots/Dot" + std::to_string(i))); }
  std::string scene() { return tree().get_current_scene() ? tree().get_current_scene()->get_name() : ""; }

  /// Steps frames until the cover is idle, sampling after each frame.
  std::vector<Sample> run(int max_frames = 600) {
    std::vector<Sample> samples;
    // Frames spent waiting on the threaded load do not count: a loaded machine may take seconds.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // The index grows only in the frames below that are not spent loading, so max_frames limits
    // the animated part while the real-time deadline limits the whole. An idle cover yields no
    // samples.
    for (int i = 0; i < max_frames && cover->is_transitioning() && std::chrono::steady_clock::now() < give_up;) {
      stepper.step_frames(1);
      Control* r = root();
      // Taken after the frame has run, so the first sample is the state one frame after the
      // request. A cover without a root counts as hidden with opacity 0.
      samples.push_back({cover->get_phase(), r ? r->get_modulate().a : 0.0f, r && r->is_visible(), scene(),
                         stepper.now_msec()});
      // The stepped clock does not wait for the loader, so a short real sleep gives the loading
      // thread time to finish.
      if (cover->get_phase() == Phase::LOADING_SCENE)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      else
        ++i;
    }
    return samples;
  }
  /// Steps until a background load has ended (its diagnostic was printed).
  void wait_for_line(const LogCapture& log, const std::string& fragment) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!log.contains(fragment) && std::chrono::steady_clock::now() < give_up) {
      stepper.step_frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A fatal check inside a helper leaves only the helper; the calling test carries on after it.
    ASSERT_TRUE(log.contains(fragment)) << fragment;
  }
  std::vector<std::string> events(const LogCapture& log) {
    std::vector<std::string> out;
    // The prefix is 18 characters long with its space. For "[SceneTransition] start +0ms" the next
    // space is at 23, so 5 characters are taken: start. With no further space the rest of the line
    // is taken.
    for (const std::string& line : log.lines())
      if (line.rfind("[SceneTransition] ", 0) == 0) out.push_back(line.substr(18, line.find(' ', 18) - 18));
    return out;
  }

  // Members are destroyed in reverse order: a cover that was never booted goes first, then the
  // tree, then the folder its files came from.
  test::TempUserDir dir;
  test::HeadlessStepper stepper;
  std::unique_ptr<SceneTransition> owned;
  SceneTransition* cover = nullptr;
};

TEST(SceneTransitionTest, BlockingTransitionRunsEveryPhaseOnTheFixedClock) {
  CoverRig rig;
  // Set before boot(). A blocking load takes no frames of its own, which makes the frame counts
  // below exact.
  rig.cover->threaded_loading_enabled = false;
  rig.boot();
  ASSERT_FALSE(rig.root()->is_visible());
  LogCapture log;
  // Moves the clock off its start, so the times below have to be measured from the request.
  rig.stepper.step_frames(3);
  const uint64_t start = rig.stepper.now_msec();
  rig.cover->change_scene_to_file("scenes/first", "first level");
  // The request itself changes the phase and shows the root, fully transparent, before another
  // frame runs.
  EXPECT_EQ(rig.cover->get_phase(), Phase::INPUT_DELAY);
  EXPECT_TRUE(rig.root()->is_visible());
  EXPECT_FLOAT_EQ(rig.root()->get_modulate().a, 0.0f);

  std::vector<Sample> s = rig.run();
  ASSERT_FALSE(s.empty());
  auto count = [&](Phase p) { return std::count_if(s.begin(), s.end(), [&](const Sample& x) { return x.phase == p; }); };
  // Three frames are 0.05 s, still short of the delay.
  EXPECT_EQ(count(Phase::INPUT_DELAY), 3);  // the 4th frame reaches 0.06 s and starts the fade
  size_t switched = 0;
  while (switched < s.size() && s[switched].scene != "first") ++switched;
  // Guards the indexing that follows. The sample before the switch exists because the input delay
  // alone has filled three.
  ASSERT_LT(switched, s.size());
  // The switch happens in the fade-in's last frame, behind the full cover (the new scene is in
  // place at that frame's end); the hold begins in the second frame after it.
  EXPECT_EQ(s[switched - 1].phase, Phase::FADING_IN);
  EXPECT_EQ(s[switched].phase, Phase::POST_CHANGE_FRAMES);
  EXPECT_FLOAT_EQ(s[switched].opacity, 1.0f);
  EXPECT_EQ(s[switched + 1].phase, Phase::POST_CHANGE_FRAMES);
  EXPECT_EQ(s[switched + 2].phase, Phase::HOLDING);
  // Begins at 1 because each fade sample is compared with the one before it: opacity may stand
  // still between two frames but must not turn back.
  for (size_t i = 1; i < s.size(); ++i) {
    if (s[i].phase == Phase::FADING_IN) {
      EXPECT_GE(s[i].opacity, s[i - 1].opacity);
    } else if (s[i].phase == Phase::HOLDING) {
      EXPECT_FLOAT_EQ(s[i].opacity, 1.0f);
    } else if (s[i].phase == Phase::FADING_OUT) {
      EXPECT_LE(s[i].opacity, s[i - 1].opacity);
    }
  }
  EXPECT_EQ(s.back().phase, Phase::IDLE);
  EXPECT_FALSE(s.back().root_visible);
  EXPECT_FLOAT_EQ(s.back().opacity, 0.0f);
  // 0.06 + 0.12 + 0.3 + 0.15 s plus the two frames, each phase rounded up to whole frames.
  uint64_t elapsed = s.back().msec - start;
  // The four phases sum to 630 ms and two frames add 33, so 663 ms is the least. Five frames of 17
  // ms are allowed for rounding, which makes 748 ms the most.
  EXPECT_GE(elapsed, 630u + 33u);
  EXPECT_LE(elapsed, 630u + 33u + 5 * 17u);
  EXPECT_EQ(rig.events(log), (std::vector<std::string>{"start", "load_begin", "change_scene_sync", "change_scene_done",
                                                       "finish"}));
  EXPECT_TRUE(log.contains("[SceneTransition] start +0ms target=scenes/first"));
  EXPECT_TRUE(log.contains("[SceneTransition] finish +" + std::to_string(elapsed) + "ms elapsed=" +
                           std::to_string(elapsed) + "ms"));
  // With threaded loading off a preload does nothing at all.
  rig.cover->preload_scene("scenes/second", "first level");
  // Gives a request that might be issued a little later the time to show up in the log.
  rig.stepper.step_frames(3);
  EXPECT_FALSE(log.contains("threaded_request"));
}

TEST(SceneTransitionTest, PreloadedSceneIsTakenWhenTheFadeInEndsAndOnlyOnce) {
  CoverRig rig;
  rig.boot();
  LogCapture log;
  rig.cover->preload_scene("scenes/second", "first level");
  EXPECT_TRUE(log.contains("[SceneTransition] threaded_request +0ms preload target=scenes/second"));
  // The load must have ended before the change is requested; otherwise the transition would join a
  // running load, which is a different path.
  rig.wait_for_line(log, "threaded_loaded");
  EXPECT_TRUE(log.contains("threaded_loaded +0ms first level target=scenes/second elapsed="));

  // Drops the preload's lines, so the event list below holds the transition alone and shows that
  // no second request was made.
  log.clear();
  rig.cover->change_scene_to_file("scenes/second", "first level");
  std::vector<Sample> s = rig.run();
  EXPECT_EQ(rig.events(log), (std::vector<std::string>{"start", "load_begin", "load_cache_hit", "change_scene_packed",
                                                       "change_scene_done", "finish"}));
  // The fade-in's last frame goes straight to the post-change frames.
  for (size_t i = 1; i < s.size(); ++i)
    if (s[i].phase == Phase::POST_CHANGE_FRAMES) {
      // No loading phase may appear between the two, since the scene was ready when the fade
      // ended.
      EXPECT_EQ(s[i - 1].phase, Phase::FADING_IN);
      break;
    }
  EXPECT_EQ(rig.scene(), "second");

  log.clear();
  // The cached scene was handed over by the first change, so going to the same file again has to
  // request a new load.
  rig.cover->change_scene_to_file("scenes/second", "next level");
  rig.run();
  EXPECT_TRUE(log.contains("threaded_request"));  // loaded again
  EXPECT_FALSE(log.contains("load_cache_hit"));
}

TEST(SceneTransitionTest, TransitionJoinsAPreloadStillInFlight) {
  CoverRig rig;
  rig.boot();
  LogCapture log;
  rig.cover->preload_scene("scenes/third", "first level");
  // Asked for with no frame in between, so the preload's result has not been picked up yet.
  rig.cover->change_scene_to_file("scenes/third", "first level");
  rig.run();
  EXPECT_EQ(rig.scene(), "third");
  auto events = rig.events(log);
  // A single request proves that the transition waited for the running load and did not start its
  // own.
  EXPECT_EQ(std::count(events.begin(), events.end(), "threaded_request"), 1);
  EXPECT_EQ(std::count(events.begin(), events.end(), "change_scene_packed"), 1);
}

TEST(SceneTransitionTest, ASecondRequestIsRefusedAndTheFirstEndsOnItsTarget) {
  CoverRig rig;
  rig.boot();
  LogCapture log;
  rig.cover->change_scene_to_file("scenes/first", "level select");
  // Two frames are still within the input delay, so the first request has not reached its load
  // when the second arrives.
  rig.stepper.step_frames(2);
  rig.cover->change_scene_to_file("scenes/third", "next level");
  // The warning names the label of the refused request, not of the running one.
  EXPECT_EQ(log.warnings(), std::vector<std::string>{"Scene transition is already in progress; ignoring request to next level."});
  rig.run();
  EXPECT_EQ(rig.scene(), "first");
  EXPECT_FALSE(rig.cover->is_transitioning());
}

TEST(SceneTransitionTest, FailedBackgroundLoadFallsBackAndIsRequestedAgain) {
  CoverRig rig;
  rig.boot();
  LogCapture log;
  rig.cover->preload_scene("plain.profile.json", "selected level");
  // Waits until the failure is on record, so that the change below meets a finished, failed
  // preload.
  rig.wait_for_line(log, "threaded_loaded_invalid");
  log.clear();
  rig.cover->change_scene_to_file("plain.profile.json", "selected level");
  rig.run();
  // The recorded failure was dropped by a new request; that load fails too, so the blocking
  // switch runs and the platform refuses it.
  EXPECT_EQ(rig.events(log), (std::vector<std::string>{"start", "load_begin", "threaded_request", "threaded_loaded_invalid",
                                                       "load_threaded_failed", "change_scene_sync", "finish"}));
  EXPECT_TRUE(log.contains("Could not transition to selected level: plain.profile.json (error 1)."));
  EXPECT_EQ(rig.scene(), "start");
  EXPECT_FALSE(rig.root()->is_visible());
  // A new request is accepted at once.
  rig.cover->change_scene_to_file("scenes/third", "main menu");
  // A failed change must leave the cover idle, or this request would be ignored as a second one.
  EXPECT_TRUE(rig.cover->is_transitioning());
}

TEST(SceneTransitionTest, RefusedSwitchDropsTheCoverAtOnce) {
  CoverRig rig;
  rig.cover->threaded_loading_enabled = false;
  rig.boot();
  LogCapture log;
  rig.cover->change_scene_to_file("plain.profile.json", "selected level");
  std::vector<Sample> s = rig.run();
  // With no new scene to reveal, the cover is hidden directly; fading it out would show in at
  // least one sample.
  EXPECT_FALSE(std::any_of(s.begin(), s.end(), [](const Sample& x) { return x.phase == Phase::FADING_OUT; }));
  EXPECT_FALSE(rig.root()->is_visible());
  EXPECT_EQ(log.count("Could not transition to selected level: plain.profile.json (error 1)."), 1);
}

TEST(SceneTransitionTest, ZeroDelayFadesFromTheFirstFrameAndPauseDoesNotStopIt) {
  CoverRig rig;
  // A delay of zero skips the input phase within the request itself, so the fade is already the
  // current phase before a frame has run.
  rig.cover->input_feedback_delay = 0.0;
  rig.boot();
  // Paused before the request, so the fade, the load and the switch all have to work in a paused
  // tree.
  rig.tree().set_pause(true);
  rig.cover->change_scene_to_file("scenes/third", "main menu");
  EXPECT_EQ(rig.cover->get_phase(), Phase::FADING_IN);
  rig.stepper.step_frames(1);
  EXPECT_GT(rig.root()->get_modulate().a, 0.0f);
  rig.run();
  EXPECT_EQ(rig.scene(), "third");
}

TEST(SceneTransitionTest, RequestsAreCheckedInOrder) {
  CoverRig rig;
  rig.boot();
  LogCapture log;
  // The empty path is tested before the file's existence, so it gets its own message. Preloading
  // follows the same order with its own wording.
  rig.cover->change_scene_to_file("", "first level");
  rig.cover->change_scene_to_file("scenes/missing", "selected level");
  rig.cover->preload_scene("", "first level");
  rig.cover->preload_scene("scenes/missing", "first level");
  EXPECT_EQ(log.errors(), (std::vector<std::string>{
                              "Cannot transition to first level because the scene path is empty.",
                              "Cannot transition to selected level because the scene does not exist: scenes/missing",
                              "Cannot preload first level because the scene path is empty.",
                              "Cannot preload first level because the scene does not exist: scenes/missing",
                          }));
  EXPECT_FALSE(rig.cover->is_transitioning());

  // Opened before the rig boots, because the missing nodes are reported at start-up.
  LogCapture start_log;
  CoverRig bare(false);
  bare.boot();
  // The three missing dots share one message, while the root and the spinner are reported
  // separately.
  EXPECT_EQ(start_log.errors(), (std::vector<std::string>{"SceneTransition is missing authored Root.",
                                                          "SceneTransition is missing authored BallSpinner.",
                                                          "SceneTransition must author every loading dot."}));
  // The scene file exists, so the missing root is what refuses this request.
  bare.cover->change_scene_to_file("scenes/first", "level select");
  EXPECT_TRUE(start_log.contains("Cannot transition to level select because SceneTransition is missing Root."));
  EXPECT_FALSE(bare.cover->is_transitioning());
}

TEST(SceneTransitionTest, DotWaveAndSpinner) {
  CoverRig rig;
  rig.boot();
  // At rest the bright spot sits on the first dot, and a dot out of its reach keeps a base opacity
  // of 0.22.
  EXPECT_FLOAT_EQ(rig.dot(1)->get_modulate().a, 1.0f);
  EXPECT_FLOAT_EQ(rig.dot(2)->get_modulate().a, 0.22f);
  EXPECT_EQ(rig.dot(1)->get_pivot_offset(), Vector2(8.0f, 8.0f));
  Control* spinner = rig.cover->get_node_as<Control>(NodePath("Root/CenterRoot/BallSpinner"));
  EXPECT_EQ(spinner->get_pivot_offset(), Vector2(20.0f, 20.0f));
  // Read beforehand, so the check below measures the turn of one frame whatever the starting angle
  // is.
  float angle = spinner->get_rotation();

  rig.cover->change_scene_to_file("scenes/first", "level select");
  rig.stepper.step_frames(1);  // dot time 1/60 s: the spot has moved 0.0926 dots on
  // The spot passes one dot every 0.18 s and its light fades to nothing over 0.8 dots. With p =
  // 0.0926 the first dot gets 0.22 + 0.78 * (1 - 0.1157) = 0.910. The second is 0.907 away, beyond
  // the reach, so the maximum with 0 leaves it at 0.22.
  float p = float((1.0 / 60.0) / 0.18);
  EXPECT_NEAR(rig.dot(1)->get_modulate().a, 0.22f + 0.78f * (1.0f - p / 0.8f), 1e-4f);
  EXPECT_NEAR(rig.dot(2)->get_modulate().a, 0.22f + 0.78f * std::max(0.0f, 1.0f - (1.0f - p) / 0.8f), 1e-4f);
  EXPECT_NEAR(rig.dot(3)->get_modulate().a, 0.22f, 1e-4f);  // wrapped distance 1 + p
  // The spinner turns by 5.4 a second, which is 0.09 in a frame of 1/60 s.
  EXPECT_NEAR(spinner->get_rotation() - angle, 5.4f / 60.0f, 1e-5f);
  rig.run();

  LogCapture log;
  // Missing dots are logged but do not block a change, unlike a missing root.
  CoverRig dotless(true, false);
  dotless.boot();
  EXPECT_EQ(log.count("SceneTransition must author every loading dot."), 1);
  dotless.cover->change_scene_to_file("scenes/second", "level select");
  dotless.run();
  EXPECT_EQ(dotless.scene(), "second");
}

TEST(SceneTransitionTest, DiagnosticsOnlyInDebugBuilds) {
  // An empty feature set turns the diagnostics off, and the change still has to end on its target.
  CoverRig rig(true, true, {});
  rig.boot();
  LogCapture log;
  rig.cover->change_scene_to_file("scenes/first", "level select");
  rig.run();
  EXPECT_TRUE(rig.events(log).empty());
  EXPECT_EQ(rig.scene(), "first");
}

TEST(SceneTransitionSceneTest, ProjectCoverMeetsTheContract) {
  test::HeadlessStepper stepper;
  // Opened before the scene is built, so errors from loading it and from its start-up are both
  // caught.
  LogCapture log;
  std::unique_ptr<Node> cover = stepper.tree().resources().instantiate_scene("scenes/ui/scene_transition");
  ASSERT_NE(cover, nullptr);
  // The cast yields null if the authored scene's root is some other type of node.
  auto* service = dynamic_cast<SceneTransition*>(stepper.tree().add_service(std::move(cover)));
  ASSERT_NE(service, nullptr);
  EXPECT_TRUE(log.errors().empty());
  EXPECT_FALSE(service->get_node_as<Control>(NodePath("Root"))->is_visible());
  EXPECT_GT(service->get_layer(), 1);  // above every screen
}

}  // namespace
TEST(SceneTransitionTest, TheAuthoredSpinnerIsARoundBall) {
  test::HeadlessStepper stepper;
  // The cover is only built here, never added to the tree, because the picture can be examined
  // without running it.
  std::unique_ptr<Node> cover(stepper.tree().resources().instantiate_scene("scenes/ui/scene_transition"));
  ASSERT_NE(cover, nullptr);
  auto* spinner = cover->get_node_as<TextureRect>(NodePath("Root/CenterRoot/BallSpinner"));
  ASSERT_NE(spinner, nullptr) << "the spinner is a picture";
  // Both pointers are followed in the next line, so a missing texture or image has to end the test
  // here.
  ASSERT_TRUE(spinner->get_texture() && spinner->get_texture()->get_image());
  const Image& ball = *spinner->get_texture()->get_image();
  const int w = ball.get_width(), h = ball.get_height();
  // Samples one pixel in from two opposite corners, where a square picture would be opaque.
  EXPECT_LT(ball.get_pixel(1, 1).a, 0.05f) << "transparent corners: a round ball, not a square";
  EXPECT_LT(ball.get_pixel(w - 2, h - 2).a, 0.05f);
  const Color centre = ball.get_pixel(w / 2, h / 2);
  EXPECT_GT(centre.a, 0.95f);
  EXPECT_LT(centre.r, 0.3f) << "a dark pentagon in the middle";
  int white = 0;
  // Walks the middle row and counts opaque, bright pixels, each true adding 1. In an image 64
  // pixels wide more than 8 of them are needed.
  for (int x = 0; x < w; ++x) white += ball.get_pixel(x, h / 2).a > 0.95f && ball.get_pixel(x, h / 2).r > 0.8f;
  EXPECT_GT(white, w / 8) << "white panels around it";
}

}  // namespace qv
