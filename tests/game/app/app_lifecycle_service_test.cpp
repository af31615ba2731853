// Host hide and show through the host double: input cancelling, store flushes, audio
// suspension and pause ownership, with every failure path.
#include <gtest/gtest.h>

#include "engine/core/input.h"
#include "engine/core/input_event.h"
#include "engine/core/log.h"
#include "engine/core/project_settings.h"
#include "game/app/app_lifecycle_service.h"
#include "game/app/lifecycle_contracts.h"
#include "game/platform/platform_runtime.h"
#include "tests/game/app/app_test_support.h"
#include "tests/game/platform/fake_host.h"

namespace qv {
namespace {

// Shared by the kick binding and the key event in the held-action test; the two must match for the
// press to register.
constexpr int kKickKey = 'f';

// The test nodes are created by the tree and know nothing of the rig, so they log through this
// pointer. It follows the rig built last and is null once that rig is gone, in which case trace()
// drops the entry.
std::vector<std::string>* g_trace = nullptr;
void trace(const std::string& s) {
  if (g_trace) g_trace->push_back(s);
}

// The service finds its receivers by group, so joining in _ready() is what gets this node called.
class Receiver : public Node, public LifecycleInputReceiver {
 public:
  void _ready() override { add_to_group("quorvel_lifecycle_input_receiver"); }
  void cancel_inputs_for_lifecycle() override { trace("cancel:" + get_name()); }
};

// A store whose flush result the test picks through answer. The flush is traced before the result
// is returned, so a failing store still shows up as tried.
class Store : public Node, public PersistentStore {
 public:
  bool answer = true;
  void _ready() override { add_to_group("quorvel_persistent_store"); }
  bool flush_persistent_state() override {
    trace("flush:" + get_name());
    return answer;
  }
};

// Gives a store failure its own reason; without this interface the service reports flush_failed.
class ExplainingStore : public Store, public PersistenceErrorSource {
 public:
  std::string get_last_persistence_error() const override { return "disk_full"; }
};

// Takes the place of the real audio service by being registered under the name AudioService.
class FakeAudio : public Node, public LifecycleAudioSuspension {
 public:
  void set_lifecycle_suspended(bool value) override { trace(value ? "audio:suspend" : "audio:resume"); }
};

// Builds a tree around a fake host and collects what happens in one ordered list, so a test can
// compare the sequence of steps and not merely their results. The host's hide() and show() reach
// the lifecycle service through PlatformRuntime. events and host are declared before stepper and
// therefore outlive the tree that uses them.
struct LifecycleRig {
  explicit LifecycleRig(bool with_runtime = true, bool with_audio = true, std::set<std::string> features = {"wechat_minigame"})
      : stepper(options(std::move(features))) {
    g_trace = &events;
    SceneTree& tree = stepper.tree();
    // The order matters: the bridge is set before the runtime is added, and the runtime is there
    // before the lifecycle service, which logs an error on joining a tree without one.
    tree.extension<HostBridgeAccess>().set_bridge(host);
    if (with_runtime) runtime = test::add_service<PlatformRuntime>(tree, "PlatformRuntime");
    if (with_audio) test::add_service<FakeAudio>(tree, "AudioService");
    service = test::add_service<AppLifecycleService>(tree, "AppLifecycleService");
    service->app_hidden.connect(nullptr, [this](bool ok) { trace(ok ? "app_hidden:ok" : "app_hidden:failed"); });
    service->app_shown.connect(nullptr, [this] { trace("app_shown"); });
    service->input_reset_requested.connect(nullptr, [this] { trace("input_reset_requested"); });
    service->persistence_failed.connect(nullptr, [this](std::string store, std::string reason) {
      trace("persistence_failed:" + store + ":" + reason);
    });
  }
  // Runs before the members are destroyed, so nodes torn down with the tree no longer write to
  // events.
  ~LifecycleRig() { g_trace = nullptr; }

  static test::StepperOptions options(std::set<std::string> features) {
    auto project = std::make_shared<ProjectSettings>();
    InputActionEntry kick{"kick"};
    kick.bindings.push_back(InputBinding{InputBinding::Kind::KEY, kKickKey});
    // kick can be pressed by a key event; jump has no binding, so a test presses it through
    // action_press().
    project->input_actions = {kick, InputActionEntry{"jump"}};
    return test::StepperOptions{std::move(features), project};
  }

  template <typename T>
  T* add_scene_node(const std::string& name) {
    // The scene root is made on first use and shared by later nodes, which become siblings in the
    // order they are added.
    if (!scene) scene = stepper.tree().set_current_scene(std::make_unique<Node>());
    return scene->create_child<T>(name);
  }

  std::vector<std::string> events;
  std::shared_ptr<test::FakeHost> host = std::make_shared<test::FakeHost>();
  test::HeadlessStepper stepper;
  PlatformRuntime* runtime = nullptr;
  AppLifecycleService* service = nullptr;
  Node* scene = nullptr;
};

TEST(AppLifecycleServiceTest, HideAndShowRunEveryStepInOrder) {
  LifecycleRig rig;
  rig.add_scene_node<Receiver>("KickInteractor");
  rig.add_scene_node<Receiver>("MobileControls");
  rig.add_scene_node<Store>("LevelProgressStore");
  SceneTree& tree = rig.stepper.tree();
  // Held down so that the hide has an action to release; otherwise the later check would pass by
  // itself.
  tree.input().action_press("jump");

  rig.host->hide();
  EXPECT_EQ(rig.events, (std::vector<std::string>{"cancel:KickInteractor", "cancel:MobileControls",
                                                  "flush:LevelProgressStore", "audio:suspend", "app_hidden:ok"}));
  EXPECT_TRUE(tree.is_paused());
  EXPECT_TRUE(rig.service->is_background_active());
  EXPECT_TRUE(rig.service->owns_tree_pause());
  EXPECT_FALSE(tree.input().is_action_pressed("jump"));
  EXPECT_EQ(rig.service->get_last_persistence_error(), "");
  // The services keep running under their own pause.
  EXPECT_TRUE(rig.service->can_process());
  EXPECT_TRUE(rig.runtime->can_process());

  // Cleared so that the show is compared on its own. input_reset_requested belongs to the show and
  // is absent from the hide list above.
  rig.events.clear();
  rig.host->show();
  EXPECT_EQ(rig.events, (std::vector<std::string>{"audio:resume", "input_reset_requested", "app_shown"}));
  EXPECT_FALSE(tree.is_paused());
  EXPECT_FALSE(rig.service->is_background_active());
  EXPECT_FALSE(rig.service->owns_tree_pause());
}

TEST(AppLifecycleServiceTest, RepeatedAndUnpairedReportsAreIgnored) {
  LifecycleRig rig;
  rig.add_scene_node<Store>("LevelProgressStore");
  rig.host->show();  // no hide before it
  EXPECT_TRUE(rig.events.empty());
  EXPECT_FALSE(rig.stepper.tree().is_paused());

  rig.host->hide();
  rig.host->hide();
  // The second hide must neither flush nor signal again.
  EXPECT_EQ(std::count(rig.events.begin(), rig.events.end(), "flush:LevelProgressStore"), 1);
  EXPECT_EQ(std::count(rig.events.begin(), rig.events.end(), "app_hidden:ok"), 1);
  rig.host->show();
  rig.host->show();
  EXPECT_EQ(std::count(rig.events.begin(), rig.events.end(), "app_shown"), 1);
}

TEST(AppLifecycleServiceTest, ForeignPauseIsNeitherTakenNorLifted) {
  LifecycleRig rig;
  rig.add_scene_node<Store>("LevelProgressStore");
  SceneTree& tree = rig.stepper.tree();
  tree.set_pause(true);  // the controls review holds the game
  rig.host->hide();
  // The tree was paused already, so the service does not claim the pause, and the show leaves it
  // in force. Audio is handled apart from this and still resumes.
  EXPECT_FALSE(rig.service->owns_tree_pause());
  rig.host->show();
  EXPECT_TRUE(tree.is_paused());
  EXPECT_EQ(rig.events.back(), "app_shown");
  EXPECT_NE(std::find(rig.events.begin(), rig.events.end(), "audio:resume"), rig.events.end());
}

// Nodes are visited in the order they were added. A group member without the store interface gives
// flush_method_missing, a plain refusal gives flush_failed, and a store that can explain itself
// gives its own text. One failure is enough to turn app_hidden into failed, although Healthy
// succeeded.
TEST(AppLifecycleServiceTest, EachStoreFailureIsReportedAndTheOthersStillFlush) {
  LifecycleRig rig;
  rig.add_scene_node<Node>("NotAStore")->add_to_group("quorvel_persistent_store");
  rig.add_scene_node<Store>("Silent")->answer = false;
  rig.add_scene_node<Store>("Healthy");
  rig.add_scene_node<ExplainingStore>("Explaining")->answer = false;
  LogCapture log;
  rig.host->hide();
  EXPECT_EQ(rig.events, (std::vector<std::string>{
                            "persistence_failed:NotAStore:flush_method_missing", "flush:Silent",
                            "persistence_failed:Silent:flush_failed", "flush:Healthy", "flush:Explaining",
                            "persistence_failed:Explaining:disk_full", "audio:suspend", "app_hidden:failed"}));
  // A later failure replaces an earlier one, so the last of the three remains.
  EXPECT_EQ(rig.service->get_last_persistence_error(), "Explaining:disk_full");
  EXPECT_TRUE(log.contains("AppLifecycleService persistence flush failed for Silent: flush_failed."));
  EXPECT_TRUE(rig.stepper.tree().is_paused());  // a failed flush stops nothing
}

TEST(AppLifecycleServiceTest, NoStoreMeansTheFlushFails) {
  LifecycleRig rig;
  LogCapture log;
  rig.host->hide();
  // An empty group counts as a failed flush, with a label for the group in place of a store name.
  EXPECT_EQ(rig.service->get_last_persistence_error(), "persistent_store_group:no_registered_persistent_stores");
  EXPECT_EQ(rig.events.back(), "app_hidden:failed");
  EXPECT_EQ(log.errors(), std::vector<std::string>{"AppLifecycleService persistence flush failed for "
                                                   "persistent_store_group: no_registered_persistent_stores."});
}

TEST(AppLifecycleServiceTest, UnloadedProgressStoreRefusesTheFlush) {
  LifecycleRig rig;
  SceneTree& tree = rig.stepper.tree();
  test::TempUserDir dir;
  // The folder and its file are in place before the store is added, so the store meets them when
  // it starts. Version 4 is above the version 3 that a migrated save carries, and the store stays
  // unloaded; the flush must then leave the file byte for byte as it was.
  tree.os().set_user_data_dir(dir.path);
  test::write_bytes(dir.file("level_progress.json"), "{\"version\": 4}");
  LogCapture log;
  test::add_service<SaveStorage>(tree, "SaveStorage");
  test::add_service<LevelProgressStore>(tree, "LevelProgressStore");
  rig.host->hide();
  EXPECT_EQ(rig.service->get_last_persistence_error(), "LevelProgressStore:flush_refused_while_not_loaded");
  EXPECT_TRUE(tree.is_paused());
  EXPECT_EQ(test::read_bytes(dir.file("level_progress.json")), "{\"version\": 4}");
}

TEST(AppLifecycleServiceTest, ReceiversWithoutTheOperationAreSkipped) {
  LifecycleRig rig;
  rig.add_scene_node<Store>("LevelProgressStore");
  // Added ahead of the real receiver to show that skipping it does not end the loop.
  rig.add_scene_node<Node>("Plain")->add_to_group("quorvel_lifecycle_input_receiver");
  rig.add_scene_node<Receiver>("PlayerController");
  LogCapture log;
  rig.host->hide();
  EXPECT_TRUE(log.contains("Lifecycle input receiver Plain is missing cancel_inputs_for_lifecycle()."));
  EXPECT_EQ(rig.events.front(), "cancel:PlayerController");
}

TEST(AppLifecycleServiceTest, MissingAudioIsReportedAtHideAndShow) {
  LifecycleRig rig(true, false);
  rig.add_scene_node<Store>("LevelProgressStore");
  LogCapture log;
  rig.host->hide();
  EXPECT_TRUE(rig.stepper.tree().is_paused());
  rig.host->show();
  EXPECT_FALSE(rig.stepper.tree().is_paused());
  // One report comes from the hide and one from the show; pausing and resuming the tree work
  // without audio.
  EXPECT_EQ(log.count("AppLifecycleService requires AudioService lifecycle suspension support."), 2);
}

TEST(AppLifecycleServiceTest, HeldActionsReadReleasedAfterHideAndAfterShow) {
  LifecycleRig rig;
  rig.add_scene_node<Store>("LevelProgressStore");
  SceneTree& tree = rig.stepper.tree();
  InputEventKey down;
  down.keycode = kKickKey;
  down.pressed = true;
  tree.dispatch_input(down);
  // An ASSERT, because the release check after the hide means nothing unless the key press worked.
  ASSERT_TRUE(tree.input().is_action_pressed("kick"));
  rig.host->hide();
  EXPECT_FALSE(tree.input().is_action_pressed("kick"));
  tree.input().action_press("kick");  // e.g. a touch while hidden
  // The show clears input a second time, which is what releases the press made while hidden.
  rig.host->show();
  EXPECT_FALSE(tree.input().is_action_pressed("kick"));
}

TEST(AppLifecycleServiceTest, WithoutPlatformRuntimeNothingIsHandled) {
  // Created before the rig because the error is logged while the rig is being built.
  LogCapture log;
  LifecycleRig rig(false);
  EXPECT_TRUE(log.contains("AppLifecycleService requires PlatformRuntime."));
  // The service hears of the host through the runtime, so this hide does not reach it and the tree
  // is not paused.
  rig.host->hide();
  EXPECT_FALSE(rig.stepper.tree().is_paused());
}

TEST(AppLifecycleServiceTest, DebugHooksNeedADebugBuild) {
  LifecycleRig release(true, true, {});
  LogCapture log;
  release.service->notify_hidden_for_tests();
  EXPECT_FALSE(release.service->is_background_active());
  EXPECT_EQ(log.count("AppLifecycleService test lifecycle events require a debug build."), 1);

  // Both rigs are alive from here, and g_trace now points at this one's events. The test therefore
  // checks state and logs, not traces.
  LifecycleRig debug(true, true, {"debug"});
  debug.add_scene_node<Store>("LevelProgressStore");
  debug.service->notify_hidden_for_tests();
  EXPECT_TRUE(debug.service->is_background_active());
  // The runtime's own debug hook reaches the service too.
  debug.runtime->notify_shown_for_tests();
  EXPECT_FALSE(debug.service->is_background_active());
}

}  // namespace
}  // namespace qv
