// The progress store over real files: each reading and migration rule, each refusal reason,
// write-through with roll-back, and the retry while no progress is loaded.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/log.h"
#include "tests/game/app/app_test_support.h"

namespace qv {
namespace {

using test::StorageRig;

// Fixtures are read from the source tree. Tests copy the bytes into their temporary folder, so a
// migration or a save changes the copy and not the fixture.
std::string fixture(const std::string& name) {
  return std::string(QUORVEL_SOURCE_DIR) + "/tests/game/app/fixtures/level_progress/" + name;
}


// What one stored file has to look like after loading; the highest level is a catalogue order, not
// a display number.
struct ReadCase {
  const char* file;
  int highest;
  std::vector<std::string> completed;
  bool tutorial;
  bool rewritten;  ///< Migrated files are written back as version 3 at once.
};

TEST(LevelProgressStoreTest, ReadsAndMigratesEachFileVersion) {
  // A highest value of 28 is one past the 27 catalogue orders. It is a valid state, reached by
  // completing the last level.
  const ReadCase cases[] = {
      {"v3_filtered_members.json", 5, {"level_01", "level_02"}, true, false},
      {"v3_fractional_numbers.json", 7, {}, false, false},
      {"v3_missing_optional.json", 1, {}, false, false},
      {"v2_read_as_is.json", 9, {"level_07"}, false, true},
      {"v1_split_level_03.json", 5, {"level_03_1", "level_03_2"}, false, true},
      {"v1_below_split.json", 2, {"level_01"}, false, true},
      {"v1_last_legacy_order.json", 26, {}, false, true},
      {"v1_last_level_completed.json", 28, {"level_24"}, false, true},
      {"v1_drops_level_06.json", 11, {"level_07"}, false, true},
      {"v1_missing_fields.json", 1, {}, false, true},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.file);
    StorageRig rig;
    const std::string original = test::read_bytes(fixture(c.file));
    // The file has to be in place and the storage added before the progress store, because the
    // store loads as soon as it joins the tree.
    test::write_bytes(rig.progress_file(), original);
    rig.add_storage();
    LogCapture log;
    LevelProgressStore* store = rig.add_progress();
    EXPECT_TRUE(store->is_loaded());
    EXPECT_TRUE(log.errors().empty());
    EXPECT_EQ(store->get_highest_unlocked_level(), c.highest);
    EXPECT_EQ(store->get_completed_level_keys(), c.completed);
    EXPECT_EQ(store->is_tutorial_completed(), c.tutorial);
    const std::string now = test::read_bytes(rig.progress_file());
    if (!c.rewritten) {
      // A version 3 file stays identical byte for byte, even when the loader ignored some of its
      // members: loading alone is no reason to write.
      EXPECT_EQ(now, original);
      continue;
    }
    nlohmann::json written = nlohmann::json::parse(now);
    EXPECT_EQ(written["version"], 3);
    EXPECT_EQ(written["highest_unlocked_level"], c.highest);
    // A literal suffices, since each case that gets this far expects an unfinished tutorial.
    EXPECT_EQ(written["tutorial_completed"], false);
    EXPECT_EQ(written["completed_levels"].size(), c.completed.size());
  }
}

struct RefusalCase {
  const char* file;
  const char* reason;  ///< Followed by the storage path unless it ends in ':' already taken.
};

TEST(LevelProgressStoreTest, RefusesBadFilesWithTheirReasonAndNeverOverwritesThem) {
  // The rows run from files that cannot be parsed, through a wrong version, to single bad fields.
  // Version 1 fields have their own "legacy" reasons, so the error shows which format's rules
  // refused the file.
  const RefusalCase cases[] = {
      {"bad_not_json.json", "load_failed:invalid_json:"},
      {"bad_number_beyond_double.json", "load_failed:invalid_json:"},
      {"bad_nesting_too_deep.json", "load_failed:invalid_json:"},
      {"bad_array_root.json", "load_failed:json_root_not_dictionary:"},
      {"bad_not_utf8.json", "load_failed:invalid_utf8:"},
      {"bad_version_4.json", "version_mismatch:"},
      {"bad_version_missing.json", "version_mismatch:"},
      {"bad_version_text.json", "version_mismatch:"},
      {"bad_v3_tutorial_missing.json", "invalid_tutorial_completed:"},
      {"bad_v3_tutorial_not_bool.json", "invalid_tutorial_completed:"},
      {"bad_v3_highest_above.json", "invalid_highest_unlocked_level:"},
      {"bad_v3_highest_zero.json", "invalid_highest_unlocked_level:"},
      {"bad_v3_highest_text.json", "invalid_highest_unlocked_level:"},
      {"bad_v3_completed_list.json", "invalid_completed_levels:"},
      {"bad_v2_highest_above.json", "invalid_highest_unlocked_level:"},
      {"bad_v2_completed_text.json", "invalid_completed_levels:"},
      {"bad_v1_highest_above.json", "invalid_legacy_highest_unlocked_level:"},
      {"bad_v1_highest_zero.json", "invalid_legacy_highest_unlocked_level:"},
      {"bad_v1_completed_list.json", "invalid_legacy_completed_levels:"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.file);
    StorageRig rig;
    const std::string original = test::read_bytes(fixture(c.file));
    test::write_bytes(rig.progress_file(), original);
    rig.add_storage();
    LogCapture log;
    LevelProgressStore* store = rig.add_progress();
    const std::string expected = std::string(c.reason) + rig.progress_file();
    EXPECT_FALSE(store->is_loaded());
    // rfind with position 0 is a prefix test. The stored reason may carry further detail after the
    // path, so only its start is fixed.
    EXPECT_EQ(store->get_last_persistence_error().rfind(expected, 0), 0u) << store->get_last_persistence_error();
    EXPECT_TRUE(log.contains("LevelProgressStore persistence failed: " + expected));

    // Fallbacks; every query retries the load and fails again.
    EXPECT_TRUE(store->is_level_unlocked(1));
    // While nothing is loaded only the first level is open, which keeps the game playable without
    // claiming progress that could not be read.
    EXPECT_FALSE(store->is_level_unlocked(2));
    EXPECT_FALSE(store->is_level_completed(1));
    EXPECT_FALSE(store->is_coming_soon_unlocked(27));
    EXPECT_FALSE(store->is_tutorial_completed());
    EXPECT_EQ(store->get_highest_unlocked_level(), 1);
    EXPECT_TRUE(store->get_completed_level_keys().empty());
    // Changes are refused as well; accepting one would mean saving fallback values over the
    // player's file.
    EXPECT_FALSE(store->complete_level_key("level_01"));
    EXPECT_FALSE(store->complete_tutorial());
    // A flush sets its own reason and replaces the load error, so the load reason has to be
    // checked before this call.
    EXPECT_FALSE(store->flush_persistent_state());
    EXPECT_EQ(store->get_last_persistence_error(), "flush_refused_while_not_loaded");
    // The central rule: after all these calls the refused file still holds its original bytes.
    EXPECT_EQ(test::read_bytes(rig.progress_file()), original);
  }
}

TEST(LevelProgressStoreTest, NoPathWritesOverARefusedFile) {
  StorageRig rig;
  const std::string original = test::read_bytes(fixture("bad_version_4.json"));
  test::write_bytes(rig.progress_file(), original);
  rig.add_storage();
  LogCapture log;
  LevelProgressStore* store = rig.add_progress();
  ASSERT_FALSE(store->is_loaded());
  // A direct save is turned down too, and its reason names the failed load as the cause.
  EXPECT_FALSE(store->save_progress());
  EXPECT_EQ(store->get_last_persistence_error(), "save_refused_after_failed_load:" + rig.progress_file());
  // The test hooks change or clear progress, so they are two more ways in which the file could be
  // lost.
  store->set_highest_unlocked_level_for_tests(3);
  store->clear_progress_for_tests();
  EXPECT_EQ(test::read_bytes(rig.progress_file()), original);

  // Once the file is mended and loads, saving works again.
  test::write_bytes(rig.progress_file(), test::read_bytes(fixture("v3_missing_optional.json")));
  // The refusal is not permanent: one successful load lifts it, and the next completion can be
  // saved.
  ASSERT_TRUE(store->load_progress());
  EXPECT_TRUE(store->complete_level_key("level_01"));
}

TEST(LevelProgressStoreTest, NoFileStartsFreshAndWritesOnlyOnTheFirstChange) {
  StorageRig rig;
  rig.add_storage();
  LevelProgressStore* store = rig.add_progress();
  EXPECT_TRUE(store->is_loaded());
  EXPECT_TRUE(store->is_in_group("quorvel_persistent_store"));
  EXPECT_TRUE(store->is_level_unlocked(1));
  EXPECT_FALSE(store->is_level_unlocked(2));
  EXPECT_FALSE(store->is_tutorial_completed());
  // Starting without a file counts as loaded, but the defaults are not written out.
  EXPECT_FALSE(std::filesystem::exists(rig.progress_file()));

  std::vector<int> changes;
  store->progress_changed.connect(nullptr, [&](int highest) { changes.push_back(highest); });
  ASSERT_TRUE(store->complete_level_key("level_01"));
  // Pins the exact bytes on disk: keys in alphabetical order, tabs for indentation and a final
  // newline. Completing order 1 unlocks order 2.
  EXPECT_EQ(test::read_bytes(rig.progress_file()),
            "{\n\t\"completed_levels\": {\n\t\t\"level_01\": true\n\t},\n\t\"highest_unlocked_level\": 2,\n"
            "\t\"tutorial_completed\": false,\n\t\"version\": 3\n}\n");
  EXPECT_TRUE(store->is_level_completed(1));
  EXPECT_TRUE(store->is_level_unlocked(2));

  // Levels need not be completed in sequence. level_24 has order 27, so the highest unlocked level
  // jumps from 2 to 27 + 1 = 28.
  ASSERT_TRUE(store->complete_level_key("level_24"));
  EXPECT_EQ(store->get_highest_unlocked_level(), 28);
  // Coming Soon opens once the highest unlocked order is past the given count: 28 is past 27.
  EXPECT_TRUE(store->is_coming_soon_unlocked(27));
  // A replay below the highest order keeps it and still reports it.
  ASSERT_TRUE(store->complete_level_key("level_02"));
  EXPECT_EQ(changes, (std::vector<int>{2, 28, 28}));

  LogCapture log;
  // An unknown key is turned away before anything changes, so the signal count below stays at
  // three.
  EXPECT_FALSE(store->complete_level_key("level_03"));
  EXPECT_TRUE(log.contains("LevelProgressStore received a level key outside LevelCatalog: level_03"));
  EXPECT_EQ(changes.size(), 3u);
}

TEST(LevelProgressStoreTest, TutorialIsSavedOnceAndReportedOnce) {
  StorageRig rig;
  rig.add_storage();
  LevelProgressStore* store = rig.add_progress();
  int events = 0;
  // Adding 100 for false makes the sum tell two errors apart: exactly 1 means one signal, and that
  // it carried true.
  store->tutorial_completion_changed.connect(nullptr, [&](bool done) { events += done ? 1 : 100; });
  ASSERT_TRUE(store->complete_tutorial());
  // With the file gone, a second save would show itself by creating it again.
  std::filesystem::remove(rig.progress_file());
  EXPECT_TRUE(store->complete_tutorial());
  EXPECT_FALSE(std::filesystem::exists(rig.progress_file()));  // no second save
  EXPECT_EQ(events, 1);
}

TEST(LevelProgressStoreTest, FailedSaveRollsMemoryBack) {
  StorageRig rig;
  rig.add_storage();
  LevelProgressStore* store = rig.add_progress();
  ASSERT_TRUE(store->complete_level_key("level_01"));
  // The file has to go first, since a folder cannot be created under a name that is in use.
  std::filesystem::remove(rig.progress_file());
  std::filesystem::create_directory(rig.progress_file());  // the rename cannot replace a folder

  int changes = 0;
  store->progress_changed.connect(nullptr, [&](int) { ++changes; });
  LogCapture log;
  // level_05 has order 6 and would raise the highest level to 7. After the failed save both the
  // completion and the highest level, still 2, have to be as before.
  EXPECT_FALSE(store->complete_level_key("level_05"));
  EXPECT_FALSE(store->is_level_completed(6));
  EXPECT_EQ(store->get_highest_unlocked_level(), 2);
  // Roll-back has to restore the earlier state and not just erase the key, or a failed replay
  // would remove a completion that is already on disk.
  EXPECT_FALSE(store->complete_level_key("level_01"));
  EXPECT_TRUE(store->is_level_completed(1));  // it was completed before
  EXPECT_FALSE(store->complete_tutorial());
  EXPECT_FALSE(store->is_tutorial_completed());
  // Signals belong to saved changes only, so listeners do not hear of progress that was rolled
  // back.
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(store->get_last_persistence_error().rfind("save_failed:write_failed:" + rig.progress_file(), 0), 0u);
}

/// A store whose writes fail: each save is sent to a path outside the user data folder.
class RefusingStorage : public SaveStorage {
 public:
  // Replaces whatever path the caller gives. Loading is not overridden, so the store still reads
  // its file normally and only the write fails.
  bool save_json(const std::string& key, const nlohmann::json& payload, const std::string&) override {
    return SaveStorage::save_json(key, payload, "/elsewhere/level_progress.json");
  }
};

TEST(LevelProgressStoreTest, MigratedFileThatCannotBeWrittenStaysUnloaded) {
  StorageRig rig;
  const std::string original = test::read_bytes(fixture("v1_split_level_03.json"));
  test::write_bytes(rig.progress_file(), original);
  // Registered under the usual service name, so the progress store uses it like the real storage.
  test::add_service<RefusingStorage>(rig.tree(), "SaveStorage");
  LogCapture log;
  LevelProgressStore* store = rig.add_progress();
  // The old file reads well, but migration counts as done only once the new version is written.
  // Until then the store stays unloaded and answers 1, not the migrated 5.
  EXPECT_FALSE(store->is_loaded());
  EXPECT_EQ(store->get_last_persistence_error(),
            "save_failed:invalid_test_override_path:/elsewhere/level_progress.json");
  EXPECT_EQ(store->get_highest_unlocked_level(), 1);
  EXPECT_EQ(test::read_bytes(rig.progress_file()), original);
}

TEST(LevelProgressStoreTest, WithoutStorageItRetriesOnEveryCall) {
  StorageRig rig;
  test::write_bytes(rig.progress_file(), test::read_bytes(fixture("v2_read_as_is.json")));
  LogCapture log;
  LevelProgressStore* store = rig.add_progress();
  EXPECT_FALSE(store->is_loaded());
  EXPECT_EQ(store->get_last_persistence_error(), LevelProgressStore::STORAGE_MISSING_REASON);
  // The stored file does unlock level 9, so this answer comes from the missing storage and not
  // from the data.
  EXPECT_FALSE(store->is_level_unlocked(9));
  EXPECT_FALSE(store->flush_persistent_state());  // a flush does not retry
  rig.add_storage();
  // is_loaded only reports the state. The query on the next line makes the attempt that finally
  // loads the file.
  EXPECT_FALSE(store->is_loaded());
  EXPECT_TRUE(store->is_level_unlocked(9));
  EXPECT_TRUE(store->is_loaded());
}

TEST(LevelProgressStoreTest, OrderChecksAndKeyFormatting) {
  StorageRig rig;
  rig.add_storage();
  LevelProgressStore* store = rig.add_progress();
  LogCapture log;
  EXPECT_FALSE(store->is_level_unlocked(0));
  EXPECT_FALSE(store->is_level_completed(-1));
  // 28 is positive and passes the store's own check, so the miss is reported by LevelCatalog,
  // whereas -1 is stopped earlier with the store's message.
  EXPECT_FALSE(store->is_level_completed(28));
  EXPECT_FALSE(store->is_coming_soon_unlocked(0));
  EXPECT_FALSE(store->is_coming_soon_unlocked(28));
  EXPECT_EQ(store->format_level_key(0), "");
  // Indices here are catalogue orders: 4 is the second part of level 3, and level_06_3 gives 9.
  EXPECT_EQ(store->format_level_key(4), "level_03_2");
  EXPECT_EQ(store->extract_level_index("level_06_3"), 9);
  EXPECT_EQ(log.errors(), (std::vector<std::string>{
                              "LevelProgressStore cannot check an invalid level index: 0",
                              "LevelProgressStore cannot check completion for invalid level index: -1",
                              "LevelCatalog has no level order: 28",
                              "LevelProgressStore requires a positive real level count.",
                              "LevelProgressStore coming-soon check count exceeds LevelCatalog. Expected at most 27, got 28.",
                              "LevelProgressStore cannot format invalid level index: 0",
                          }));
}

TEST(LevelProgressStoreTest, TestHooks) {
  StorageRig rig;
  rig.add_storage();
  LevelProgressStore* store = rig.add_progress();
  LogCapture log;
  store->configure_storage_path_for_tests("");
  EXPECT_TRUE(log.contains("LevelProgressStore test storage path must not be empty."));

  const std::string other = rig.dir.file("other_progress.json");
  // Written before the path is switched, because the store loads from a new path straight away.
  test::write_bytes(other, test::read_bytes(fixture("v3_filtered_members.json")));
  store->configure_storage_path_for_tests(other);
  EXPECT_EQ(store->get_highest_unlocked_level(), 5);

  // 28 is the upper limit, one past the last real level, so 29 is refused.
  store->set_highest_unlocked_level_for_tests(29);
  EXPECT_TRUE(log.contains("LevelProgressStore cannot set an invalid highest unlocked level: 29"));
  store->set_highest_unlocked_level_for_tests(12);
  // The hook writes through to the configured file, just as a real completion does.
  EXPECT_EQ(nlohmann::json::parse(test::read_bytes(other))["highest_unlocked_level"], 12);

  int tutorial_events = 0;
  store->tutorial_completion_changed.connect(nullptr, [&](bool) { ++tutorial_events; });
  store->clear_progress_for_tests();
  // The loaded fixture had the tutorial completed, so clearing changes that flag and signals once.
  EXPECT_EQ(tutorial_events, 1);
  EXPECT_EQ(store->get_highest_unlocked_level(), 1);
  EXPECT_FALSE(std::filesystem::exists(rig.progress_file()));

  // A path that leaves the user data folder is refused by the store underneath.
  store->configure_storage_path_for_tests(rig.dir.path + "/../level_progress.json");
  // The path begins with the user data folder but its ".." leads out again, so comparing the start
  // of the string would not be enough to refuse it.
  EXPECT_FALSE(store->is_loaded());
  EXPECT_EQ(store->get_last_persistence_error(),
            "load_failed:invalid_test_override_path:" + rig.dir.path + "/../level_progress.json");
}

}  // namespace
}  // namespace qv
