// Every kind of file the engine core reads is refused above its own size limit, before its
// content is read, with an error naming the file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/core/log.h"
#include "engine/core/scene_file.h"
#include "engine/core/project_settings.h"
#include "engine/core/translation.h"

namespace qv {
namespace {

TEST(FileSizeLimitsTest, EachKindIsRefusedAboveItsLimitNamingTheFile) {
  char tmpl[] = "/tmp/qv_size_limits_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  struct Case {
    const char* name;
    size_t limit;
    std::function<std::string(const std::string&)> load;  ///< The error, empty on success.
  };
  const Case cases[] = {
      {"project.json", ProjectSettings::kMaxFileBytes,
       [](const std::string& path) {
         std::string error;
         return ProjectSettings::load_file(path, error) ? std::string() : error;
       }},
      {"level.scene.json", SceneFile::MAX_FILE_BYTES,
       [](const std::string& path) {
         std::string error;
         return SceneFile::load_file(path, nullptr, error) ? std::string() : error;
       }},
      {"table.csv", TranslationServer::MAX_FILE_BYTES,
       [](const std::string& path) {
         LogCapture log;
         TranslationServer server;
         return server.load_csv(path) ? std::string() : log.errors().at(0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/" + c.name;
    std::ofstream(path) << "{";
    // Sparse: one byte past the limit costs no disk.
    ASSERT_EQ(::truncate(path.c_str(), off_t(c.limit + 1)), 0);
    std::string error = c.load(path);
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find("limit"), std::string::npos) << error;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qv
