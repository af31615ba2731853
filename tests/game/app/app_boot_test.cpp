// The project's global services booted by the application runner, as `quorvel --headless`.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/app/application.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "game/app/app_lifecycle_service.h"
#include "game/app/audio_service.h"
#include "game/app/scene_transition.h"
#include "game/platform/platform_runtime.h"
#include "tests/game/app/app_test_support.h"
#include "tests/support/temp_user_data.h"

namespace qv {
namespace {

/// Points XDG_DATA_HOME at a folder for the test's lifetime.
TEST(AppBootTest, HeadlessRunBootsTheServicesInOrderAndMigratesTheSave) {
  // Declared before the application so that the temporary data folder outlives it.
  test::TempUserData home;
  ASSERT_TRUE(home.ok());
  const std::string save = home.progress_file();
  std::filesystem::create_directories(std::filesystem::path(save).parent_path());
  // A version 1 save, which has to be upgraded on the way through; the values expected at the end
  // come from it.
  test::write_bytes(save, "{\"version\": 1, \"highest_unlocked_level\": 3, \"completed_levels\": {\"level_03\": true}}");

  AppOptions options;
  options.headless = true;
  options.frames = 10;
  options.data_dir = QUORVEL_SOURCE_DIR;
  options.scene = "tests/fixtures/scenes/empty";  // the services alone, without a level's own reports
  // Starts capturing before boot(), so errors from service start-up count in the check after
  // run().
  LogCapture log;
  Application app(options);
  ASSERT_TRUE(app.boot());
  SceneTree& tree = *app.tree();

  const char* order[] = {"PlatformRuntime", "SaveStorage", "LevelProgressStore", "AudioService", "AppLinks",
                         "AppLifecycleService", "MobilePerformanceSettings", "SceneTransition"};
  // Indices must rise strictly but may leave gaps. Starting at -1 lets the first service sit at
  // index 0.
  int previous = -1;
  for (const char* name : order) {
    Node* service = tree.get_service(name);
    ASSERT_NE(service, nullptr) << name;
    EXPECT_STREQ(service->get_class(), name);
    EXPECT_GT(service->get_index(), previous) << name;
    previous = service->get_index();
  }
  EXPECT_TRUE(tree.service<PlatformRuntime>()->is_bridge_ready());
  EXPECT_TRUE(tree.service<LevelProgressStore>()->is_loaded());
  EXPECT_EQ(app.run(), 0);
  // gtest evaluates the streamed message just on failure, so front() is not called on an empty
  // list.
  EXPECT_TRUE(log.errors().empty()) << log.errors().front();

  // Read again after run() to see what reached the disk: the highest level goes from 3 to 5, and
  // the single level_03 entry is replaced by level_03_1 and level_03_2.
  nlohmann::json written = nlohmann::json::parse(test::read_bytes(save));
  EXPECT_EQ(written["version"], 3);
  EXPECT_EQ(written["highest_unlocked_level"], 5);
  EXPECT_EQ(written["completed_levels"], nlohmann::json({{"level_03_1", true}, {"level_03_2", true}}));
}

}  // namespace
}  // namespace qv
