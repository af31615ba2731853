// Translation tables from CSV files, locale fallback and the tree's start-up loading.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/core/display_server.h"
#include "engine/core/log.h"
#include "engine/core/os.h"
#include "engine/core/resource.h"
#include "engine/core/scene_tree.h"
#include "engine/core/translation.h"

namespace qv {
namespace {

// Each test gets an empty folder and a translation server with no tables loaded by an earlier
// test.
class TranslationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qv_tr_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // Returns the full path, since load_csv is given a file and not a name below a data root. Binary
  // mode leaves the line ends as the test wrote them.
  std::string write(const std::string& rel, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(dir + "/" + rel).parent_path());
    std::ofstream(dir + "/" + rel, std::ios::binary) << text;
    return dir + "/" + rel;
  }
  std::string dir;
  TranslationServer tr;
};

TEST_F(TranslationTest, CsvQuotingAndByteOrderMark) {
  // One table mixes the awkward forms: a leading byte order mark, both kinds of line end, quoted
  // commas and line breaks, doubled quotes, a blank line, and a last row that has no zh cell at
  // all.
  std::string path = write("t.csv",
                           "\xEF\xBB\xBFkey,en,zh\r\n"
                           "HELLO,Hello,\xe4\xbd\xa0\xe5\xa5\xbd\r\n"
                           "COMMA,\"One, two\",\"\xe4\xb8\x80\xef\xbc\x8c\xe4\xba\x8c\"\n"
                           "QUOTE,\"Say \"\"hi\"\"\",\n"
                           "LINES,\"first\nsecond\",\n"
                           "\n"
                           "ONLY_EN,English only\n");
  ASSERT_TRUE(tr.load_csv(path));
  struct Case {
    const char* locale;
    const char* key;
    const char* text;
  } cases[] = {
      {"en", "HELLO", "Hello"},
      {"en", "COMMA", "One, two"},
      {"en", "QUOTE", "Say \"hi\""},
      {"en", "LINES", "first\nsecond"},
      {"en", "ONLY_EN", "English only"},
      {"zh", "HELLO", "\xe4\xbd\xa0\xe5\xa5\xbd"},
      {"zh", "COMMA", "\xe4\xb8\x80\xef\xbc\x8c\xe4\xba\x8c"},
      {"zh_Hans", "HELLO", "\xe4\xbd\xa0\xe5\xa5\xbd"},  // falls back to the language
      {"zh", "QUOTE", "QUOTE"},                        // empty cell: missing, so the key
      {"en", "NOT_THERE", "NOT_THERE"},
  };
  for (const Case& c : cases) {
    // The locale changes after loading, so the table has to keep all its columns and not just the
    // current one.
    tr.set_locale(c.locale);
    EXPECT_EQ(tr.translate(c.key), c.text) << c.locale << " " << c.key;
  }
  tr.set_locale("en");
  EXPECT_TRUE(tr.has_message("HELLO"));
  EXPECT_FALSE(tr.has_message("NOT_THERE"));
}

TEST_F(TranslationTest, BadTablesFailWithOneErrorNamingTheFile) {
  // A null text means the file is never written. In open.csv the quote opens on the second line
  // and swallows the rest, and the error names the line where it opened. header.csv has a key
  // column but no locale.
  struct Case {
    const char* file;
    const char* text;
    const char* fragment;
  } cases[] = {
      {"open.csv", "key,en\nA,\"never closed\nB,b\n", "open.csv:2"},
      {"header.csv", "key\nA\n", "header.csv"},
      {"none.csv", nullptr, "none.csv"},
  };
  for (const Case& c : cases) {
    std::string path = c.text ? write(c.file, c.text) : dir + "/" + c.file;
    // A new capture for each case, so the count of one error starts from zero.
    LogCapture log;
    EXPECT_FALSE(tr.load_csv(path)) << c.file;
    ASSERT_EQ(log.errors().size(), 1u) << c.file;
    EXPECT_NE(log.errors()[0].find(c.fragment), std::string::npos) << log.errors()[0];
  }
}

TEST_F(TranslationTest, TreeLoadsEveryTableOfItsDataRoots) {
  write("translations/menu.csv", "key,en,zh\nSTART,Start,\xe5\xbc\x80\xe5\xa7\x8b\n");
  write("translations/hud.csv", "key,en\nGOAL,Goal!\n");
  write("translations/notes.txt", "key,en\nIGNORED,x\n");
  const char* previous = std::getenv("QUORVEL_DATA_DIR");
  // Copied because setenv may invalidate the pointer that getenv returned.
  std::string saved = previous ? previous : "";
  // Has to be set before the tree is built, as its constructor loads the tables. The old value is
  // put back right after, so later tests see the environment they started with; a variable that
  // was not set is removed again, not left empty.
  setenv("QUORVEL_DATA_DIR", dir.c_str(), 1);
  SceneTree tree;
  if (previous) setenv("QUORVEL_DATA_DIR", saved.c_str(), 1); else unsetenv("QUORVEL_DATA_DIR");
  // The folder from the environment is searched first.
  EXPECT_EQ(tree.resources().get_data_roots().front(), dir);
  EXPECT_EQ(tree.translation().translate("GOAL"), "Goal!");
  tree.translation().set_locale("zh_Hans");
  EXPECT_EQ(tree.translation().translate("START"), "\xe5\xbc\x80\xe5\xa7\x8b");
  EXPECT_EQ(tree.translation().translate("IGNORED"), "IGNORED") << "only .csv files are tables";
}

}  // namespace
}  // namespace qv
