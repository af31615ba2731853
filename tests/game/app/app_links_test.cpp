// Outside links: distribution refusals, key and address checks, and what reaches the system.
#include <gtest/gtest.h>

#include "engine/core/display_server.h"
#include "engine/core/log.h"
#include "engine/core/os.h"
#include "engine/core/project_settings.h"
#include "engine/core/scene_tree.h"
#include "game/app/app_links.h"
#include "game/platform/platform_runtime.h"

namespace qv {
namespace {

// Keeps addresses in a list instead of opening them. answer is what shell_open() returns: 0 reads
// as success, and a value such as 3 as an error code. The address is recorded in both cases.
class RecordingOS : public OS {
 public:
  using OS::OS;
  int shell_open(const std::string& url) override {
    opened.push_back(url);
    return answer;
  }
  std::vector<std::string> opened;
  int answer = 0;
};

// Gives a test its own tree, OS and link service, so several rigs can exist side by side with
// different features. The signal handler captures this, so a rig must stay where it was built.
struct LinksRig {
  explicit LinksRig(std::set<std::string> features, bool with_runtime = true,
                    std::shared_ptr<ProjectSettings> project = nullptr) {
    auto recording = std::make_unique<RecordingOS>(std::move(features));
    // Taken before the unique_ptr is moved away. The tree ends up owning the object, so os is
    // valid as long as tree is.
    os = recording.get();
    SceneTreeOptions options;
    options.os = std::move(recording);
    options.project = std::move(project);
    tree = std::make_unique<SceneTree>(std::move(options));
    // The runtime joins ahead of AppLinks; leaving it out sets up the missing-contract case.
    if (with_runtime) {
      auto runtime = std::make_unique<PlatformRuntime>();
      runtime->set_name("PlatformRuntime");
      tree->add_service(std::move(runtime));
    }
    auto node = std::make_unique<AppLinks>();
    node->set_name("AppLinks");
    links = static_cast<AppLinks*>(tree->add_service(std::move(node)));
    links->external_link_open_failed.connect(nullptr, [this](std::string key, std::string reason) {
      failures.push_back(key + "/" + reason);
    });
  }
  std::unique_ptr<SceneTree> tree;
  RecordingOS* os = nullptr;
  AppLinks* links = nullptr;
  std::vector<std::string> failures;
};

TEST(AppLinksTest, StandardBuildOpensEveryLink) {
  LinksRig rig({});
  EXPECT_TRUE(rig.links->open_discord());
  EXPECT_TRUE(rig.links->open_privacy_policy());
  EXPECT_TRUE(rig.links->open_support());
  // Compared in call order, so a link opened with another link's address fails.
  EXPECT_EQ(rig.os->opened, (std::vector<std::string>{rig.links->get_discord_url(), rig.links->get_privacy_policy_url(),
                                                      rig.links->get_support_url()}));
  for (const std::string& url : rig.os->opened) EXPECT_TRUE(AppLinks::is_valid_url(url)) << url;
  EXPECT_TRUE(rig.failures.empty());
}

/// The host of an http(s) address.
std::string host_of(const std::string& url) {
  size_t start = url.find("://") + 3;
  return url.substr(start, url.find('/', start) - start);
}

TEST(AppLinksTest, AddressesComeFromTheProjectAndDefaultToReservedExampleDomains) {
  // Unconfigured, no link may reach a server someone else holds.
  LinksRig plain({});
  for (const std::string& url : {plain.links->get_discord_url(), plain.links->get_privacy_policy_url(),
                                 plain.links->get_support_url()}) {
    std::string host = host_of(url);
    // Compares whole hosts, so even a subdomain of these would fail as a default.
    EXPECT_TRUE(host == "example.com" || host == "example.org" || host == "example.net") << url;
  }

  const std::string root = std::string(QUORVEL_SOURCE_DIR) + "/tests/game/app/fixtures/links/";
  std::string error;
  auto configured = ProjectSettings::load_file(root + "configured.json", error);
  ASSERT_NE(configured, nullptr) << error;
  LinksRig rig({}, true, configured);
  EXPECT_EQ(rig.links->get_discord_url(), "https://chat.example.com/join");
  EXPECT_EQ(rig.links->get_privacy_policy_url(), "https://example.org/legal/privacy");
  EXPECT_EQ(rig.links->get_support_url(), "https://example.net/help");

  auto broken = ProjectSettings::load_file(root + "broken.json", error);
  ASSERT_NE(broken, nullptr) << error;
  // A bad links entry does not stop the file from loading. The errors come when AppLinks is set
  // up, so the capture starts before the rig.
  LogCapture log;
  LinksRig bad({}, true, broken);
  // The misspelt key leaves support at its default, while the good discord entry in the same file
  // still applies.
  EXPECT_EQ(bad.links->get_support_url(), plain.links->get_support_url());
  EXPECT_EQ(bad.links->get_discord_url(), "https://chat.example.com/join");
  EXPECT_EQ(log.errors(), (std::vector<std::string>{"project.json links.privacy_policy_url must be an address.",
                                                    "project.json \"links\" has an unknown key 'supprot_url'."}));

  auto shipped = ProjectSettings::load_file(std::string(QUORVEL_SOURCE_DIR) + "/project.json", error);
  ASSERT_NE(shipped, nullptr) << error;
  LinksRig game({}, true, shipped);
  // Just the form of the shipped support address is checked, so changing the address needs no edit
  // here.
  EXPECT_TRUE(AppLinks::is_valid_url(game.links->get_support_url()));
}

TEST(AppLinksTest, DistributionRefusalsNeverReachTheSystem) {
  LinksRig taptap({"taptap_cn"});
  LogCapture log;
  EXPECT_FALSE(taptap.links->open_privacy_policy());
  EXPECT_FALSE(taptap.links->open_support());
  EXPECT_FALSE(taptap.links->open_discord());
  // The refusal comes before the OS call, so opened stays empty. The signal carries the lower-case
  // key and a reason that begins with it, while the log writes Discord with a capital; the two
  // texts are compared separately.
  EXPECT_TRUE(taptap.os->opened.empty());
  EXPECT_EQ(taptap.failures, (std::vector<std::string>{"privacy_policy/privacy_policy_disabled_by_distribution_policy",
                                                       "support/support_disabled_by_distribution_policy",
                                                       "discord/discord_disabled_by_distribution_policy"}));
  EXPECT_EQ(log.errors(), (std::vector<std::string>{
                              "AppLinks refused privacy_policy because the active distribution disables it.",
                              "AppLinks refused support because the active distribution disables it.",
                              "AppLinks refused Discord because the active distribution disables it.",
                          }));

  // This distribution refuses Discord alone, so the three links are governed one by one.
  LinksRig wechat({"wechat_minigame"});
  EXPECT_FALSE(wechat.links->open_discord());
  EXPECT_TRUE(wechat.links->open_privacy_policy());
  EXPECT_TRUE(wechat.links->open_support());
  EXPECT_EQ(wechat.failures, std::vector<std::string>{"discord/discord_disabled_by_distribution_policy"});
}

TEST(AppLinksTest, WithoutPlatformRuntimeEveryLinkFails) {
  LinksRig rig({}, false);
  // Starts after the rig, so the list holds errors from the three calls alone.
  LogCapture log;
  EXPECT_FALSE(rig.links->open_discord());
  EXPECT_FALSE(rig.links->open_privacy_policy());
  EXPECT_FALSE(rig.links->open_support());
  EXPECT_TRUE(rig.os->opened.empty());
  // A missing runtime counts as a refusal, with a reason that differs from a distribution's ban.
  EXPECT_EQ(rig.failures, (std::vector<std::string>{"discord/platform_runtime_contract_missing",
                                                    "privacy_policy/platform_runtime_contract_missing",
                                                    "support/platform_runtime_contract_missing"}));
  EXPECT_EQ(log.errors(), (std::vector<std::string>{
                              "AppLinks requires PlatformRuntime.supports_discord() before opening Discord.",
                              "AppLinks requires PlatformRuntime.supports_privacy_link() before opening privacy_policy.",
                              "AppLinks requires PlatformRuntime.supports_support_link() before opening support.",
                          }));
}

TEST(AppLinksTest, KeyAndAddressChecks) {
  struct Case {
    const char* key;
    const char* url;
    const char* reason;  ///< null: opens
  };
  const Case cases[] = {
      {"support", "https://example.org/help", nullptr},
      {"support", "http://ab", nullptr},
      {"support", "http://a", "invalid_url"},
      {"support", "https://", "invalid_url"},
      {"support", " https://example.org", "invalid_url"},
      {"support", "https://example.org ", "invalid_url"},
      {"support", "ftp://example.org/file", "invalid_url"},
      {"support", "", "invalid_url"},
      {"  \t", "https://example.org", "empty_link_key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // A new rig per row keeps opened and failures to this row's call.
    LinksRig rig({});
    LogCapture log;
    bool opened = rig.links->open_external_link(c.key, c.url);
    EXPECT_EQ(opened, c.reason == nullptr);
    EXPECT_EQ(rig.os->opened.size(), c.reason ? 0u : 1u);
    if (c.reason) {
      // The signal passes the key on as given, so the blank key appears here with its spaces and
      // tab.
      EXPECT_EQ(rig.failures, std::vector<std::string>{std::string(c.key) + "/" + c.reason});
    }
  }
  // The log texts are checked apart from the table, one for the blank key and one for the bad
  // address.
  LinksRig rig({});
  LogCapture log;
  rig.links->open_external_link("  ", "https://example.org");
  EXPECT_TRUE(log.contains("AppLinks requires a non-empty link key."));
  rig.links->open_external_link("support", "https://");
  EXPECT_TRUE(log.contains("AppLinks refused invalid external URL for support: https://"));
}

TEST(AppLinksTest, SystemRefusalCarriesItsCode) {
  LinksRig rig({});
  // A non-zero result from the system. The code becomes part of the reason, shell_open_failed_3,
  // and of the log line.
  rig.os->answer = 3;
  // Set on the object to give the log line a known address.
  rig.links->SUPPORT_URL = "https://example.org/support";
  LogCapture log;
  EXPECT_FALSE(rig.links->open_support());
  EXPECT_EQ(rig.failures, std::vector<std::string>{"support/shell_open_failed_3"});
  EXPECT_EQ(log.errors(), std::vector<std::string>{"AppLinks could not open support URL: https://example.org/support (error 3)."});
  // The address is a setting scene data can change.
  EXPECT_TRUE(rig.links->set("DISCORD_URL", Variant("https://example.org/chat")));
  // The getter reads the current setting, so a change takes effect after the service has started.
  EXPECT_EQ(rig.links->get_discord_url(), "https://example.org/chat");
}

}  // namespace
}  // namespace qv
