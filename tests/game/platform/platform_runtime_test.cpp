// Distribution tags, capability answers, the host bridge set-up and its show/hide reports.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/translation.h"
#include "game/platform/platform_runtime.h"
#include "tests/game/platform/fake_host.h"
#include "tests/support/headless_stepper.h"

namespace qv {
namespace {

struct RuntimeRig {
  explicit RuntimeRig(std::set<std::string> features, std::shared_ptr<test::FakeHost> host = nullptr)
      : stepper(test::StepperOptions{std::move(features)}) {
    // The bridge and both signal handlers are in place before add_service, because the runtime
    // sets itself up during that call. A handler connected afterwards would miss a failure
    // reported there. The handlers capture this, so a rig must stay where it was built.
    if (host) stepper.tree().extension<HostBridgeAccess>().set_bridge(host);
    auto node = std::make_unique<PlatformRuntime>();
    node->set_name("PlatformRuntime");
    node->bridge_failed.connect(nullptr, [this](std::string r) { bridge_failures.push_back(r); });
    node->configuration_failed.connect(nullptr, [this](std::string r) { configuration_failures.push_back(r); });
    runtime = static_cast<PlatformRuntime*>(stepper.tree().add_service(std::move(node)));
  }
  test::HeadlessStepper stepper;
  PlatformRuntime* runtime = nullptr;
  std::vector<std::string> bridge_failures;
  std::vector<std::string> configuration_failures;
};

// One distribution: its tags, then the expected answers in the order the rows list them. The tags
// are a set, so their order within a row has no effect.
struct TagCase {
  std::set<std::string> features;
  bool discord, privacy, support, pointer, storage, lifecycle;
  const char* title;
  const char* config_error;
};

TEST(PlatformRuntimeTest, AnswersEachDistributionByItsTags) {
  // The last row meets both conflict conditions, and the one with wechat_minigame is the one
  // expected, so it ranks above the one with play_global.
  const TagCase cases[] = {
      {{}, true, true, true, true, true, false, "", ""},
      {{"play_global"}, true, true, true, true, true, false, "", ""},
      {{"taptap_cn"}, false, false, false, true, true, false, "Velmarch", ""},
      {{"taptap_cn", "play_global"}, false, false, false, true, true, false, "Velmarch",
       "taptap_cn_conflicts_with_play_global"},
      // The conflict wins before any bridge: no locale, no storage from the host.
      {{"taptap_cn", "wechat_minigame", "play_global"}, false, false, false, false, false, false, "Velmarch",
       "taptap_cn_conflicts_with_wechat_minigame"},
  };
  for (const TagCase& c : cases) {
    // Opened before the rig, since a configuration error is logged while the rig is being built.
    LogCapture log;
    // Each row gets a healthy fake host that would say yes to storage and lifecycle. Lifecycle is
    // still expected to be false throughout, and storage false in the last row, so the host's yes
    // must not leak into these builds.
    RuntimeRig rig(c.features, std::make_shared<test::FakeHost>());
    PlatformRuntime& rt = *rig.runtime;
    SCOPED_TRACE(c.config_error);
    EXPECT_EQ(rt.supports_discord(), c.discord);
    EXPECT_EQ(rt.supports_privacy_link(), c.privacy);
    EXPECT_EQ(rt.supports_support_link(), c.support);
    EXPECT_EQ(rt.supports_pointer_capture(), c.pointer);
    EXPECT_EQ(rt.supports_persistent_storage(), c.storage);
    EXPECT_EQ(rt.supports_lifecycle(), c.lifecycle);
    EXPECT_FALSE(rt.supports_share());
    EXPECT_FALSE(rt.supports_safe_area());
    EXPECT_EQ(rt.get_in_game_title_override(), c.title);
    EXPECT_EQ(rt.get_last_error(), c.config_error);
    // Wrapped in std::string to compare characters; comparing two const char pointers would
    // compare addresses.
    bool conflict = std::string(c.config_error) != "";
    // Readiness does not depend on having a host bridge: a build without the wechat_minigame tag
    // is ready as long as its tags do not conflict.
    EXPECT_EQ(rt.is_bridge_ready(), !conflict);
    if (conflict) {
      EXPECT_EQ(rig.configuration_failures, std::vector<std::string>{c.config_error});
      EXPECT_EQ(log.count(std::string("PlatformRuntime distribution configuration failed: ") + c.config_error + "."), 1);
      EXPECT_EQ(rig.stepper.tree().translation().get_locale(), "en");
    } else {
      EXPECT_TRUE(log.errors().empty());
    }
  }
}

TEST(PlatformRuntimeTest, RuntimeNameAndTagListQueries) {
  // With no tags the two ways of asking differ: the running service reports the operating system's
  // name, while the static query, which has no tree to ask, reports "standard".
  RuntimeRig standard({});
  EXPECT_EQ(standard.runtime->get_runtime_name(), standard.stepper.tree().os().get_name());
  EXPECT_EQ(PlatformRuntime::get_capabilities_for_features({}).runtime_name, "standard");
  // The static query still answers for a conflicting tag list, and the mini-game name wins over
  // taptap_cn. The conflict itself is reported by get_feature_configuration_error.
  EXPECT_EQ(PlatformRuntime::get_capabilities_for_features({"taptap_cn", "wechat_minigame"}).runtime_name,
            "wechat_minigame");
  FeatureCapabilities taptap = PlatformRuntime::get_capabilities_for_features({"taptap_cn"});
  EXPECT_EQ(taptap.runtime_name, "taptap_cn");
  EXPECT_FALSE(taptap.discord);
  EXPECT_FALSE(taptap.privacy_link);
  EXPECT_FALSE(taptap.support_link);
  EXPECT_TRUE(PlatformRuntime::get_capabilities_for_features({"wechat_minigame"}).privacy_link);
  EXPECT_EQ(PlatformRuntime::get_in_game_title_override_for_features({"taptap_cn"}), "Velmarch");
  // play_global clashes with taptap_cn but not with wechat_minigame.
  EXPECT_EQ(PlatformRuntime::get_feature_configuration_error({"wechat_minigame", "play_global"}), "");

  RuntimeRig taptap_build({"taptap_cn"});
  EXPECT_EQ(taptap_build.runtime->get_runtime_name(), "taptap_cn");
  PlatformCapabilities caps = taptap_build.runtime->get_capabilities();
  EXPECT_EQ(caps.runtime_name, "taptap_cn");
  EXPECT_TRUE(caps.persistent_storage);
  EXPECT_FALSE(caps.privacy_link);
  EXPECT_TRUE(caps.pointer_capture);
}

TEST(PlatformRuntimeTest, PointerModeIsLeftAloneOnlyOnTheMiniGame) {
  RuntimeRig desktop({});
  // The result tells whether the mode was applied. On the mini-game the call returns false and the
  // mouse mode keeps its earlier value, VISIBLE.
  EXPECT_TRUE(desktop.runtime->apply_pointer_mode(int(MouseMode::CAPTURED)));
  EXPECT_EQ(desktop.stepper.tree().input().get_mouse_mode(), MouseMode::CAPTURED);

  RuntimeRig wechat({"wechat_minigame"}, std::make_shared<test::FakeHost>());
  EXPECT_FALSE(wechat.runtime->apply_pointer_mode(int(MouseMode::CAPTURED)));
  EXPECT_EQ(wechat.stepper.tree().input().get_mouse_mode(), MouseMode::VISIBLE);
}

TEST(PlatformRuntimeTest, WeChatBridgeRegistersAndPassesHostReportsOn) {
  auto host = std::make_shared<test::FakeHost>();
  LogCapture log;
  RuntimeRig rig({"wechat_minigame"}, host);
  PlatformRuntime& rt = *rig.runtime;
  EXPECT_TRUE(rt.is_bridge_ready());
  EXPECT_EQ(rt.get_last_error(), "");
  EXPECT_TRUE(log.errors().empty());
  EXPECT_EQ(rig.stepper.tree().translation().get_locale(), "zh_Hans");
  // The whole call list is compared, so set-up must ask these four things once each and in this
  // order. This has to come before the capability queries below, which add further calls to the
  // same list.
  EXPECT_EQ(host->bridge->calls, (std::vector<std::string>{"getRuntimeName", "supportsPersistentStorage",
                                                           "supportsLifecycle", "registerLifecycleCallbacks"}));
  // These two are fatal checks because show() and hide() do nothing when no callback is
  // registered, and the counts below would then fail without saying why.
  ASSERT_NE(host->registered(0), nullptr);
  ASSERT_NE(host->registered(1), nullptr);
  EXPECT_NE(host->registered(0), host->registered(1));

  int hidden = 0, shown = 0;
  rt.app_hidden.connect(nullptr, [&] { ++hidden; });
  rt.app_shown.connect(nullptr, [&] { ++shown; });
  host->hide();
  host->hide();  // passed on unfiltered
  host->show();
  EXPECT_EQ(hidden, 2);
  EXPECT_EQ(shown, 1);

  // Storage and lifecycle are asked of the host on every query.
  EXPECT_TRUE(rt.supports_lifecycle());
  // The host's answer need not be a bool: the number 0 counts as no.
  host->bridge->answers["supportsLifecycle"] = Variant(0);
  host->bridge->answers["supportsPersistentStorage"] = Variant("");
  EXPECT_FALSE(rt.supports_lifecycle());
  EXPECT_FALSE(rt.supports_persistent_storage());
  EXPECT_FALSE(rt.supports_discord());
  EXPECT_TRUE(rt.supports_privacy_link());
}

// One way to break a healthy host and the reason the runtime must then give. With install_host
// false no bridge is set at all.
struct BridgeFailureCase {
  const char* reason;
  std::function<void(test::FakeHost&)> break_host;
  bool install_host = true;
};

TEST(PlatformRuntimeTest, EachBridgeFailureReportsItsReason) {
  // The rows follow the order of the set-up steps, and each leaves the earlier steps working so
  // that set-up gets as far as the broken one. A name mismatch carries the host's own answer after
  // the colon, and an erased answer comes back as nil and counts as no. A callback limit of 1 lets
  // the first lifecycle callback through and fails the second.
  const BridgeFailureCase cases[] = {
      {PlatformRuntime::HOST_BRIDGE_MISSING_REASON, [](test::FakeHost&) {}, false},
      {"wechat_game_global_missing", [](test::FakeHost& h) { h.has_global = false; }},
      {"wechat_quorvel_platform_bridge_missing", [](test::FakeHost& h) { h.global->children.clear(); }},
      {"wechat_runtime_name_mismatch:desktop_shell",
       [](test::FakeHost& h) { h.bridge->answers["getRuntimeName"] = Variant("desktop_shell"); }},
      {"wechat_persistent_storage_unavailable",
       [](test::FakeHost& h) { h.bridge->answers["supportsPersistentStorage"] = Variant(false); }},
      {"wechat_lifecycle_unavailable", [](test::FakeHost& h) { h.bridge->answers.erase("supportsLifecycle"); }},
      {"wechat_lifecycle_callback_creation_failed", [](test::FakeHost& h) { h.callback_limit = 1; }},
      {"wechat_lifecycle_callback_registration_failed",
       [](test::FakeHost& h) { h.bridge->answers["registerLifecycleCallbacks"] = Variant(0); }},
  };
  for (const BridgeFailureCase& c : cases) {
    SCOPED_TRACE(c.reason);
    auto host = std::make_shared<test::FakeHost>();
    // Called for every row, even the one without a host, which is why that row has an empty
    // lambda: calling an unset std::function throws.
    c.break_host(*host);
    LogCapture log;
    RuntimeRig rig({"wechat_minigame"}, c.install_host ? host : nullptr);
    EXPECT_FALSE(rig.runtime->is_bridge_ready());
    EXPECT_EQ(rig.runtime->get_last_error(), c.reason);
    // Comparing whole lists also checks that set-up stops at the first failure; a second reason or
    // log entry would fail the row.
    EXPECT_EQ(rig.bridge_failures, std::vector<std::string>{c.reason});
    EXPECT_EQ(log.errors(), std::vector<std::string>{std::string("PlatformRuntime WeChat bridge failed: ") + c.reason + "."});
    // The locale is forced whether or not the bridge comes up.
    EXPECT_EQ(rig.stepper.tree().translation().get_locale(), "zh_Hans");
    // In the last row the fake host still answers yes to both questions, so a bridge that failed
    // must turn the capabilities off whatever the host says.
    EXPECT_FALSE(rig.runtime->supports_persistent_storage());
    EXPECT_FALSE(rig.runtime->supports_lifecycle());
  }
}

TEST(PlatformRuntimeTest, DebugHooksNeedADebugBuild) {
  // Without the "debug" tag each hook logs an error and emits nothing, which gives the count of 2
  // for the two calls below.
  RuntimeRig release({});
  int hidden = 0;
  release.runtime->app_hidden.connect(nullptr, [&] { ++hidden; });
  LogCapture log;
  release.runtime->notify_hidden_for_tests();
  release.runtime->notify_shown_for_tests();
  EXPECT_EQ(hidden, 0);
  EXPECT_EQ(log.count("PlatformRuntime test lifecycle events require a debug build."), 2);

  RuntimeRig debug({"debug"});
  int shown = 0;
  debug.runtime->app_shown.connect(nullptr, [&] { ++shown; });
  debug.runtime->notify_shown_for_tests();
  EXPECT_EQ(shown, 1);
}

}  // namespace
}  // namespace qv
