// Whole-file reads, atomic replacement, UTF-8 checks, and the JSON parser and printer forms.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/files.h"
#include "engine/core/json.h"

namespace qv {
namespace {

// Gives each test an empty folder of its own under /tmp and deletes it with its contents
// afterwards.
class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/qv_files_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  // Write permission is restored first, because remove_all could not delete the entries of a
  // folder that a test left read-only.
  void TearDown() override {
    ::chmod(dir.c_str(), 0755);
    std::filesystem::remove_all(dir);
  }
  std::string dir;
};

using FilesTest = TempDir;

TEST_F(FilesTest, AtomicWriteReplacesWholeFileAndLeavesNoTemporaries) {
  std::string path = dir + "/save.json";
  ASSERT_TRUE(write_text_file_atomic(path, "first"));
  ASSERT_TRUE(write_text_file_atomic(path, "second, longer text"));
  std::string error;
  EXPECT_EQ(read_text_file(path, &error).value_or("<none>"), "second, longer text") << error;
  int entries = 0;
  // Only the count matters: a temporary left beside save.json would make it 2.
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST_F(FilesTest, FailedAtomicWriteKeepsTheOldFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
  std::string path = dir + "/save.json";
  ASSERT_TRUE(write_text_file_atomic(path, "old"));
  // Without write permission on the folder, no entry can be created or replaced in it, although
  // save.json itself stays writable. The write therefore has to fail with EACCES and leave the old
  // content alone.
  ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
  std::string error;
  int number = 0;
  EXPECT_FALSE(write_text_file_atomic(path, "new", &error, &number));
  EXPECT_NE(error.find(path), std::string::npos) << error;
  EXPECT_EQ(number, EACCES);
  ::chmod(dir.c_str(), 0755);
  EXPECT_EQ(read_text_file(path).value_or(""), "old");
}

TEST_F(FilesTest, WriteFailingMidwayKeepsTheOldFileAndRemovesTheTemporary) {
  std::string path = dir + "/save.json";
  ASSERT_TRUE(write_text_file_atomic(path, "old"));
  // A file size limit makes the write itself fail, as a full disk would (and works as root).
  auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
  // With SIGXFSZ ignored, a write past the limit fails with an error, where the signal's default
  // action would end the test program.
  rlimit previous{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
  rlimit small = previous;
  // Only the soft limit is lowered, so the process may raise it again without privileges. The 4096
  // bytes written below go well past 64.
  small.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  // The result is kept and checked only after the limit is lifted, since the limit covers the
  // whole process and would also hit test output redirected to a file.
  bool written = write_text_file_atomic(path, std::string(4096, 'x'), &error);
  ::setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, previous_handler);
  EXPECT_FALSE(written);
  EXPECT_NE(error.find(path), std::string::npos) << error;
  EXPECT_EQ(read_text_file(path).value_or(""), "old");
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++entries;
  EXPECT_EQ(entries, 1) << "no temporary file is left behind";
}

TEST_F(FilesTest, ReadMissingFileAndFolderHelpers) {
  std::string error;
  EXPECT_FALSE(read_text_file(dir + "/nope.txt", &error).has_value());
  EXPECT_NE(error.find("nope.txt"), std::string::npos);
  EXPECT_FALSE(read_text_file(dir, &error).has_value()) << "a folder is not a text file";

  std::string nested = dir + "/a/b/c";
  EXPECT_TRUE(make_directories(nested));
  EXPECT_TRUE(make_directories(nested)) << "an existing folder is fine";
  EXPECT_FALSE(file_exists(nested));
  // An empty file is a valid file: the fallback "x" below tells empty content from a failed read.
  ASSERT_TRUE(write_text_file_atomic(nested + "/f.txt", ""));
  EXPECT_TRUE(file_exists(nested + "/f.txt"));
  EXPECT_EQ(read_text_file(nested + "/f.txt").value_or("x"), "");
  EXPECT_TRUE(remove_file(nested + "/f.txt"));
  EXPECT_FALSE(file_exists(nested + "/f.txt"));
  EXPECT_TRUE(remove_file(nested + "/f.txt")) << "already gone";
}

TEST_F(FilesTest, ReadsRefuseFilesAboveTheirLimitBeforeTakingMemory) {
  // Sparse, so 100 GB cost no disk; reading it whole would end the program.
  std::string path = dir + "/huge.json";
  ASSERT_TRUE(write_text_file_atomic(path, ""));
  // The cast comes before the shift because 100 << 30 does not fit in an int.
  ASSERT_EQ(::truncate(path.c_str(), off_t(100) << 30), 0);
  std::string error;
  EXPECT_FALSE(read_text_file(path, &error).has_value());
  EXPECT_NE(error.find(path), std::string::npos) << error;
  EXPECT_NE(error.find("limit"), std::string::npos) << error;

  ASSERT_EQ(::truncate(path.c_str(), 64), 0);
  // The limit is inclusive: 64 bytes pass with a limit of 64 and are refused with 63.
  EXPECT_TRUE(read_text_file(path, &error, 64).has_value());
  EXPECT_FALSE(read_binary_file(path, &error, 63).has_value());
  // A failed read would fall back to an empty vector and show up as size 0.
  EXPECT_EQ(read_binary_file(path, &error, 64).value_or(std::vector<uint8_t>{}).size(), 64u);
}

TEST_F(FilesTest, TemporaryNamesDoNotDependOnTheProcessAndStaleOnesAreRemoved) {
  std::string path = dir + "/save.json";
  // What an earlier run with this process id would have left after dying mid-write.
  for (int n = 0; n < 8; ++n)
    ASSERT_TRUE(write_text_file_atomic(dir + "/.save.json.tmp" + std::to_string(::getpid()) + "_" + std::to_string(n), "{"));
  // This belongs to another file and must survive the cleanup for save.json.
  ASSERT_TRUE(write_text_file_atomic(dir + "/.other.json.tmp1_0", "{"));
  std::string error;
  // The write must succeed although eight leftover names are already in the folder. It does not
  // clear them itself, as the cleanup after it still finds all 8.
  EXPECT_TRUE(write_text_file_atomic(path, "new", &error)) << error;
  EXPECT_EQ(remove_stale_temporary_files(path), 8);
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir)) left.push_back(e.path().filename());
  // directory_iterator gives no fixed order, so the names are sorted before the comparison; '.'
  // sorts ahead of 's'.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{".other.json.tmp1_0", "save.json"})) << "only this file's temporaries go";
}

// Besides broken sequences, the check must refuse ones that have the right shape but a forbidden
// value. C0 AF spells '/' (0x2F) in two bytes where one is enough, ED A0 80 would be the surrogate
// U+D800, and F4 90 80 80 would be U+110000.
TEST(Utf8Test, AcceptsWellFormedAndRejectsMalformedSequences) {
  struct Case {
    const char* label;
    std::string bytes;
    bool valid;
  } cases[] = {
      {"ascii", "plain {}", true},
      {"chinese", "\xe5\x85\xb3\xe5\x8d\xa1", true},
      {"four-byte emoji", "\xf0\x9f\x98\x80", true},
      {"lone continuation", "\x80", false},
      {"truncated sequence", "\xe5\x85", false},
      {"overlong slash", "\xc0\xaf", false},
      {"surrogate", "\xed\xa0\x80", false},
      {"past U+10FFFF", "\xf4\x90\x80\x80", false},
      {"latin-1 byte", "caf\xe9", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.label;
}

TEST(JsonTest, ParseErrorReportsLineAndMessage) {
  JsonParseResult ok = parse_json("{\"a\": [1, 2]}");
  ASSERT_TRUE(ok.ok);
  EXPECT_EQ(ok.value["a"][1], 2);

  JsonParseResult bad = parse_json("{\n\t\"a\": 1,\n\t\"b\": ,\n}");
  EXPECT_FALSE(bad.ok);
  EXPECT_EQ(bad.error_line, 3);
  EXPECT_FALSE(bad.error_message.empty());
  // The JSON library starts its exception texts with this tag, which must not reach the reported
  // message.
  EXPECT_EQ(bad.error_message.find("[json.exception"), std::string::npos) << bad.error_message;

  JsonParseResult truncated = parse_json("{\n\"a\": [1,\n");
  EXPECT_FALSE(truncated.ok);
  EXPECT_EQ(truncated.error_line, 3);
}

TEST(JsonTest, RefusesNumbersBeyondDoubleAndNestingBeyondTheLimit) {
  const std::string deep(1'000'000, '[');  // unclosed: refused on depth before syntax
  // A double ends near 1.8e308, so 1e400 is an error, while 1e-400 merely becomes zero.
  // 18446744073709551616 is 2^64, one more than an unsigned 64-bit integer holds. In the last
  // case, brackets and numbers inside a string must not count, and the escaped quote must not end
  // that string.
  struct Case {
    const char* label;
    std::string text;
    int line;  ///< 0: the text parses
  } cases[] = {
      {"huge exponent", "{\n\"a\": 1e400}", 2},
      {"huge negative", "[\n\n-1.5e999]", 3},
      {"400 digits", "[1" + std::string(400, '0') + "]", 1},
      {"tiny underflows to zero", "[1e-400]", 0},
      {"big integer kept as real", "[18446744073709551616]", 0},
      {"million deep", deep, 1},
      {"one past the limit", std::string(kJsonMaxDepth + 1, '[') + std::string(kJsonMaxDepth + 1, ']'), 1},
      {"brackets and numbers inside text", "{\"a\": \"" + std::string(500, '[') + " 1e400 \\\" [\"}", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    JsonParseResult r = parse_json(c.text);
    EXPECT_EQ(r.ok, c.line == 0) << r.error_message;
    // A successful parse leaves the error line at 0, so one column states both the outcome and the
    // place.
    EXPECT_EQ(r.error_line, c.line);
    if (c.line) {
      EXPECT_FALSE(r.error_message.empty());
    }
  }
  // Exactly kJsonMaxDepth levels still parse; the case above with one more level is refused.
  std::string nested;
  for (int i = 0; i < kJsonMaxDepth; ++i) nested += "[";
  nested += std::string(size_t(kJsonMaxDepth), ']');
  EXPECT_TRUE(parse_json(nested).ok);
}

TEST(JsonTest, PrinterUsesTabsSortedKeysAndWholeNumbers) {
  // Braces become an object only when every element is a pair starting with a string, so "list" is
  // an array. The empty containers are built by name because empty braces would not tell which
  // kind is meant.
  nlohmann::json v = {{"zeta", 3.0}, {"alpha", {{"b", true}, {"a", nullptr}}}, {"list", {1, 2.5, -0.0}},
                      {"empty", nlohmann::json::object()}, {"none", nlohmann::json::array()},
                      {"text", "\xe5\x85\xb3 \"q\""}};
  EXPECT_EQ(print_json(v),
            "{\n"
            "\t\"alpha\": {\n\t\t\"a\": null,\n\t\t\"b\": true\n\t},\n"
            "\t\"empty\": {},\n"
            "\t\"list\": [\n\t\t1,\n\t\t2.5,\n\t\t0\n\t],\n"
            "\t\"none\": [],\n"
            "\t\"text\": \"\xe5\x85\xb3 \\\"q\\\"\",\n"
            "\t\"zeta\": 3\n"
            "}");
  // Passing false gives the compact form on one line; whole reals still lose their fraction and
  // -0.0 still prints as 0.
  EXPECT_EQ(print_json(v["list"], false), "[1,2.5,0]");
  EXPECT_EQ(print_json(0.1), "0.1");
  // The printed 3 may read back as an integer where dump() wrote 3.0; the library compares numbers
  // by value, so the two are still equal.
  EXPECT_EQ(parse_json(print_json(v)).value, parse_json(v.dump()).value) << "printing round-trips";
}

}  // namespace
}  // namespace qv
