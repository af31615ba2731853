// The keyed JSON store: resolution rules, each read and write reason code, the file's form.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "tests/game/app/app_test_support.h"

namespace qv {
namespace {

using test::StorageRig;
using test::TempUserDir;

// Checks the keyed JSON store against real files in a temporary user folder. The fixture adds the
// store to a rig and records every storage_failed signal, so a test can compare the return value,
// the last error and the signal for the same failure. Reads, writes and leftover temporary files
// share that fixture; the override rules build their own rigs because the answer depends on the
// debug feature.
struct Failure {
  std::string operation, key, reason;
};

struct StorageFixture : ::testing::Test {
  void SetUp() override {
    storage = rig.add_storage();
    // The signal is recorded in the order it fires, so failures.back() belongs to the most recent
    // failing call.
    storage->storage_failed.connect(nullptr, [this](std::string op, std::string key, std::string reason) {
      failures.push_back({op, key, reason});
    });
  }
  StorageRig rig;
  SaveStorage* storage = nullptr;
  std::vector<Failure> failures;
};

// A save that does not exist yet is no error: ok is true while found is false. Callers have to
// look at found to tell this from a loaded but empty object.
TEST_F(StorageFixture, MissingFileIsASuccessWithoutPayload) {
  StorageLoadResult r = storage->load_json("level_progress");
  EXPECT_TRUE(r.ok);
  EXPECT_FALSE(r.found);
  EXPECT_TRUE(r.payload.empty());
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(storage->get_last_error(), "");
  EXPECT_TRUE(failures.empty());
}

TEST_F(StorageFixture, UnknownKeyFailsEveryOperation) {
  LogCapture log;
  EXPECT_FALSE(storage->load_json("settings").ok);
  EXPECT_EQ(storage->get_last_error(), "unknown_path_key:settings");
  // The code is the part of the error before its first colon; the rest names the key or path
  // concerned.
  EXPECT_EQ(storage->get_last_error_code(), "unknown_path_key");
  EXPECT_FALSE(storage->save_json("settings", nlohmann::json::object()));
  EXPECT_EQ(storage->get_registered_path("settings"), "");
  // One failure each from the load, the save and the plain path lookup. All three stop while
  // resolving the key, before a file is touched, hence the operation name below.
  ASSERT_EQ(failures.size(), 3u);
  for (const Failure& f : failures) {
    EXPECT_EQ(f.operation, "resolve");
    EXPECT_EQ(f.reason, "unknown_path_key:settings");
  }
  EXPECT_EQ(log.count("SaveStorage resolve failed for settings: unknown_path_key:settings."), 3);
  EXPECT_EQ(storage->get_registered_path("level_progress"), rig.progress_file());
}

TEST_F(StorageFixture, ReadFailuresCarryTheirReasonAndNoPayload) {
  struct Case {
    const char* bytes;
    const char* expected_prefix;
  };
  const std::string path = rig.progress_file();
  const Case cases[] = {
      {"[1, 2]", "json_root_not_dictionary:"},
      {"{\"a\": \"\xff\"}", "invalid_utf8:"},
      {"{\"a\": \"\xc0\xaf\"}", "invalid_utf8:"},        // overlong "/"
      {"{\"a\": \"\xed\xa0\x80\"}", "invalid_utf8:"},    // a UTF-16 surrogate
      {"{\n\t\"version\": 3,\n\t\"x\": }\n", "invalid_json:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected_prefix);
    test::write_bytes(path, c.bytes);
    StorageLoadResult r = storage->load_json("level_progress");
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.found);
    EXPECT_TRUE(r.payload.empty());
    // A reverse search limited to position 0 returns 0 only when the error begins with the prefix
    // and path; what follows them is left open.
    EXPECT_EQ(r.error.rfind(std::string(c.expected_prefix) + path, 0), 0u) << r.error;
    EXPECT_EQ(storage->get_last_error(), r.error);
    // Has to stop the test when nothing was recorded, since back() on an empty vector is
    // undefined.
    ASSERT_FALSE(failures.empty());
    EXPECT_EQ(failures.back().operation, "read");
  }
  // The parse error names the line it happened on.
  EXPECT_EQ(storage->get_last_error().rfind("invalid_json:" + path + ":3:", 0), 0u) << storage->get_last_error();
  EXPECT_EQ(storage->get_last_error_code(), "invalid_json");

  std::filesystem::remove(path);
  // A folder under the file's name exists but cannot be read as a file, so the result is an open
  // failure and not the success of a missing file.
  std::filesystem::create_directory(path);
  EXPECT_EQ(storage->load_json("level_progress").error, "open_read_failed:" + path);
}

TEST_F(StorageFixture, SavedFileIsTabIndentedSortedAndWholeNumbered) {
  LogCapture log;
  EXPECT_FALSE(storage->load_json("nothing").ok);
  // The keys are given out of order at both levels (zeta before alpha, b before a), so the sorted
  // text below cannot come from insertion order.
  nlohmann::json payload = {{"zeta", 1}, {"alpha", {{"b", true}, {"a", 2}}}, {"text", "球门"}};
  ASSERT_TRUE(storage->save_json("level_progress", payload));
  EXPECT_EQ(storage->get_last_error(), "");  // a success clears the earlier failure
  EXPECT_EQ(test::read_bytes(rig.progress_file()),
            "{\n\t\"alpha\": {\n\t\t\"a\": 2,\n\t\t\"b\": true\n\t},\n\t\"text\": \"球门\",\n\t\"zeta\": 1\n}\n");
  EXPECT_FALSE(std::filesystem::exists(rig.progress_file() + ".tmp"));
  StorageLoadResult back = storage->load_json("level_progress");
  EXPECT_TRUE(back.found);
  EXPECT_EQ(back.payload, payload);
}

TEST_F(StorageFixture, FailedWritesReportWhereTheyFailed) {
  // Leaves a good file whose bytes are compared again at the end, after both failures.
  ASSERT_TRUE(storage->save_json("level_progress", {{"version", 3}}));
  const std::string before = test::read_bytes(rig.progress_file());
  LogCapture log;

  // Renaming over a folder fails after the text was written: the error number is reported.
  std::filesystem::create_directory(rig.dir.file("folder"));
  std::filesystem::create_directory(rig.dir.file("folder/level_progress.json"));
  // Moving the user folder changes where the same key resolves to, so the store needs no new
  // registration between the two failures.
  rig.tree().os().set_user_data_dir(rig.dir.file("folder"));
  EXPECT_FALSE(storage->save_json("level_progress", {{"version", 4}}));
  EXPECT_EQ(storage->get_last_error(), "write_failed:" + rig.dir.file("folder/level_progress.json") + ":error_21");
  EXPECT_EQ(storage->get_last_error_code(), "write_failed");
  EXPECT_EQ(failures.back().operation, "write");

  // No temporary file can be made inside a "folder" that is a plain file.
  test::write_bytes(rig.dir.file("plain"), "x");
  rig.tree().os().set_user_data_dir(rig.dir.file("plain"));
  EXPECT_FALSE(storage->save_json("level_progress", {{"version", 4}}));
  EXPECT_EQ(storage->get_last_error(), "open_write_failed:" + rig.dir.file("plain/level_progress.json") + ":error_20");

  // Neither failure touched the file in the real folder or left anything behind.
  EXPECT_EQ(test::read_bytes(rig.progress_file()), before);
  int entries = 0;
  // Only regular files count, because the level_progress.json folder made above is meant to be
  // there. Each true adds 1, so a temporary file left by the failed rename would show.
  for (const auto& e : std::filesystem::directory_iterator(rig.dir.file("folder"))) entries += e.is_regular_file();
  EXPECT_EQ(entries, 0);
}

TEST_F(StorageFixture, SavesSucceedWhateverTemporaryFilesAnEarlierRunLeft) {
  // An earlier run with this process id died mid-save (every start in a PID namespace has the
  // same id): its temporary file must neither block the save nor be left lying around.
  for (int n = 0; n < 4; ++n)
    test::write_bytes(rig.dir.file(".level_progress.json.tmp" + std::to_string(::getpid()) + "_" + std::to_string(n)), "{");
  EXPECT_TRUE(storage->save_json("level_progress", {{"version", 3}})) << storage->get_last_error();

  // Joining the tree gives a second store the chance to clear leftovers. The check comes after
  // both the save and this start, so it does not say which of them removed a given file.
  SaveStorage* next_run = test::add_service<SaveStorage>(rig.tree(), "SaveStorage2");
  (void)next_run;
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(rig.dir.path)) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"level_progress.json"});
}

TEST_F(StorageFixture, OversizedFilesAreRefusedBeforeTheyAreRead) {
  // A sparse file of 100 GB takes no disk, but reading it whole would.
  {
    // Opening and closing the stream creates the empty file that truncate needs; the block ends
    // the stream's life before the size is changed.
    std::ofstream out(rig.progress_file(), std::ios::binary);
  }
  // The cast comes before the shift because 100 << 30 is 107374182400, far beyond a 32-bit int.
  ASSERT_EQ(::truncate(rig.progress_file().c_str(), off_t(100) << 30), 0);
  LogCapture log;
  StorageLoadResult r = storage->load_json("level_progress");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "file_too_large:" + rig.progress_file());
}

TEST(SaveStorageOverrideTest, OverridePathsStayInsideTheUserDataFolder) {
  // The debug feature is what makes the store consider an override path at all.
  StorageRig debug({"debug"});
  SaveStorage* storage = debug.add_storage();
  const std::string dir = debug.dir.path;
  // The folder name with a 2 appended shares its leading text with the user folder but is a
  // sibling, so comparing plain prefixes would wrongly accept it. The entries ending in a slash
  // name no file.
  const std::string refused[] = {dir + "/../escape.json", dir + "/sub/", dir + "2/level_progress.json",
                                 "/tmp/level_progress.json", "relative.json", dir + "/"};
  LogCapture log;
  for (const std::string& override_path : refused) {
    SCOPED_TRACE(override_path);
    EXPECT_FALSE(storage->save_json("level_progress", {{"a", 1}}, override_path));
    EXPECT_EQ(storage->get_last_error(), "invalid_test_override_path:" + override_path);
  }
  // A link inside the folder that leads out of it is judged by where it leads.
  TempUserDir outside;
  std::filesystem::create_directory_symlink(outside.path, dir + "/link");
  LogCapture link_log;
  EXPECT_FALSE(storage->save_json("level_progress", {{"a", 1}}, dir + "/link/escape.json"));
  EXPECT_EQ(storage->get_last_error(), "invalid_test_override_path:" + dir + "/link/escape.json");
  // Looks at the far side of the link as well, which proves that the refusal came before any
  // write.
  EXPECT_FALSE(std::filesystem::exists(outside.file("escape.json")));

  EXPECT_TRUE(storage->save_json("level_progress", {{"a", 1}}, dir + "/other.json"));
  EXPECT_TRUE(storage->load_json("level_progress", dir + "/other.json").found);
  // An accepted override replaces the registered path for that call; nothing is written to both
  // places.
  EXPECT_FALSE(std::filesystem::exists(debug.progress_file()));

  StorageRig release(std::set<std::string>{});
  SaveStorage* release_storage = release.add_storage();
  // The path lies inside this rig's own folder, so the build kind is the only ground for refusing
  // it.
  EXPECT_FALSE(release_storage->load_json("level_progress", release.dir.path + "/other.json").ok);
  EXPECT_EQ(release_storage->get_last_error(), "test_override_requires_debug_build");
}

}  // namespace
}  // namespace qv
