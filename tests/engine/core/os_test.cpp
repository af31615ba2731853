// Operating-system services: feature tags, environment, ticks, URL opening, user data folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "engine/core/os.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

TEST(OSTest, FeatureTagsAreExactlyTheSetGiven) {
  OS os({"taptap_cn", "mobile"});
  EXPECT_TRUE(os.has_feature("taptap_cn"));
  EXPECT_TRUE(os.has_feature("mobile"));
  EXPECT_FALSE(os.has_feature("wechat_minigame"));
  EXPECT_FALSE(os.is_debug_build());
  os.add_feature("debug");
  EXPECT_TRUE(os.is_debug_build());
  EXPECT_EQ(os.get_features().size(), 3u);
#ifndef NDEBUG
  EXPECT_TRUE(OS::build_features().count("debug"));
#endif
}

TEST(OSTest, BuildFeaturesHoldEveryConfiguredTag) {
  const std::set<std::string> features = OS::build_features();
  std::stringstream configured(QUORVEL_CONFIGURED_FEATURES);
  std::string tag;
  while (std::getline(configured, tag, ',')) {
    if (tag.empty()) continue;
    EXPECT_TRUE(features.count(tag)) << tag;
  }
  for (const std::string& f : features) EXPECT_EQ(f.find_first_of(",;"), std::string::npos) << f;
}

TEST(OSTest, EnvironmentOverridesShadowTheProcessEnvironment) {
  ::setenv("QUORVEL_OS_TEST_VAR", "real", 1);
  OS os;
  EXPECT_EQ(os.get_environment("QUORVEL_OS_TEST_VAR"), "real");
  os.set_environment_override("QUORVEL_OS_TEST_VAR", "1");
  EXPECT_EQ(os.get_environment("QUORVEL_OS_TEST_VAR"), "1");
  os.set_environment_override("QUORVEL_OS_TEST_VAR", std::nullopt);
  EXPECT_FALSE(os.has_environment("QUORVEL_OS_TEST_VAR"));
  EXPECT_EQ(os.get_environment("QUORVEL_OS_TEST_VAR"), "");
  EXPECT_EQ(std::string(std::getenv("QUORVEL_OS_TEST_VAR")), "real");  // the process is untouched
  ::unsetenv("QUORVEL_OS_TEST_VAR");
}

TEST(OSTest, TicksComeFromAnInjectedClock) {
  OS os;
  uint64_t now = 1234;
  os.set_ticks_source([&] { return now; });
  EXPECT_EQ(os.get_ticks_msec(), 1234u);
  now += 16;
  EXPECT_EQ(os.get_ticks_msec(), 1250u);
}

TEST(OSTest, UserDataFolderFollowsXdgDataHome) {
  struct Case {
    std::optional<std::string> xdg;
    std::string expected;
  };
  // A relative XDG_DATA_HOME is invalid and ignored, as the base-directory rules say.
  const Case cases[] = {{"/tmp/xdg", "/tmp/xdg/quorvel"},
                        {"", "/home/tester/.local/share/quorvel"},
                        {std::nullopt, "/home/tester/.local/share/quorvel"},
                        {"relative/dir", "/home/tester/.local/share/quorvel"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xdg.value_or("(unset)"));
    OS os;
    os.set_environment_override("HOME", "/home/tester");
    os.set_environment_override("XDG_DATA_HOME", c.xdg);
    EXPECT_EQ(os.get_user_data_dir(), c.expected);
  }
  OS os;
  os.set_user_data_dir("/elsewhere");
  EXPECT_EQ(os.get_user_data_dir(), "/elsewhere");
}

/// A fake xdg-open first on PATH that records its arguments, one per line after their count. The
/// record appears whole (written aside, then renamed) once the script is done; with a gate, the
/// script first waits until the test writes a line to that FIFO.
class ShellOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("quorvel_os_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    record = dir / "argv.txt";
    write_script(0);
    const char* path = std::getenv("PATH");
    old_path = path ? path : "";
    ::setenv("PATH", (dir.string() + ":" + old_path).c_str(), 1);
  }
  void TearDown() override {
    ::setenv("PATH", old_path.c_str(), 1);
    fs::remove_all(dir);
  }
  void write_script(int exit_code, const std::string& gate = "") {
    fs::path script = dir / "xdg-open";
    std::ofstream out(script);
    out << "#!/bin/sh\n";
    if (!gate.empty()) out << "read line < '" << gate << "'\n";
    out << "printf '%s\\n' \"$#\" > '" << record.string() << ".part'\n"
        << "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << record.string() << ".part'; done\n"
        << "mv '" << record.string() << ".part' '" << record.string() << "'\n"
        << "exit " << exit_code << "\n";
    out.close();
    ::chmod(script.c_str(), 0755);
  }
  /// The record once the detached opener wrote it (it runs on its own; this waits for it).
  std::string recorded() {
    for (int i = 0; i < 3000 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(record);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  fs::path dir;
  fs::path record;
  std::string old_path;
};

TEST_F(ShellOpenTest, TheUrlArrivesAsOneArgumentAndNoShellParsesIt) {
  fs::path marker = dir / "pwned";
  std::string url = "https://example.com/a b;touch " + marker.string() + " 'q' \"d\" $(touch " + marker.string() +
                    ")&x=`id`";
  OS os;
  EXPECT_EQ(os.shell_open(url), 0);
  EXPECT_EQ(recorded(), "1\n" + url + "\n");
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(ShellOpenTest, TheGameDoesNotWaitForTheOpener) {
  // The opener blocks until the test lets it go: a call that waited for it would never return.
  fs::path gate = dir / "gate";
  ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
  write_script(3, gate.string());
  OS os;
  EXPECT_EQ(os.shell_open("https://example.com/x"), 0) << "an opener that started is a success";
  EXPECT_FALSE(fs::exists(record));
  std::ofstream(gate) << "go\n";
  EXPECT_EQ(recorded(), "1\nhttps://example.com/x\n");
}

TEST_F(ShellOpenTest, AnOpenerThatCannotStartIsReported) {
  ::setenv("PATH", dir.c_str(), 1);
  fs::remove(dir / "xdg-open");
  OS os;
  EXPECT_EQ(os.shell_open("https://example.com"), ENOENT);
  std::ofstream(dir / "xdg-open") << "#!/bin/sh\n";
  EXPECT_EQ(os.shell_open("https://example.com"), EACCES) << "present but not executable";
}

}  // namespace
}  // namespace qv
