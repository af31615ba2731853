// Every translation key that a scene shows or the in-level code looks up has a text in English
// and in Chinese in the project's tables.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>

#include "engine/core/translation.h"
#include "game/app/level_catalog.h"
#include "game/ui/assist_push_reward_panel.h"

namespace qv::test {
namespace {

// Matches upper-case words joined by underscores, with at least one underscore. LEVEL_START
// passes; OK, Level_1 and plain sentences do not, so literal text in a scene is not looked up in
// the tables.
const std::regex kKeyPattern("^[A-Z][A-Z0-9]*(_[A-Z0-9]+)+$");

/// Texts of nodes that translate them (labels and buttons do unless told not to).
void collect_scene_keys(const nlohmann::json& node, std::set<std::string>& keys) {
  // A scene document without a root arrives here as null, since operator[] on a non-const object
  // adds a null entry, and the walk then ends with no keys.
  if (!node.is_object()) return;
  if (auto settings = node.find("settings"); settings != node.end() && settings->is_object()) {
    auto text = settings->find("text");
    auto translate = settings->find("auto_translate");
    // An absent auto_translate counts as true. A value that is present must be a boolean, or get
    // throws.
    const bool translates = translate == settings->end() || translate->get<bool>();
    if (text != settings->end() && text->is_string() && translates &&
        std::regex_match(text->get<std::string>(), kKeyPattern))
      keys.insert(text->get<std::string>());
  }
  if (auto children = node.find("children"); children != node.end())
    for (const auto& child : *children) collect_scene_keys(child, keys);
}

// Walks the scenes folder at every depth and gathers the keys into a set, so a text shared by
// several scenes is checked once.
std::set<std::string> scene_keys() {
  std::set<std::string> keys;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(QUORVEL_SOURCE_DIR) + "/scenes")) {
    const std::string path = entry.path().string();
    // The suffix is 11 characters long. The size test must come first: on a shorter path, size() -
    // 11 would wrap round and compare would throw.
    if (path.size() < 11 || path.compare(path.size() - 11, 11, ".scene.json") != 0) continue;
    std::ifstream in(path);
    // The false argument turns exceptions off, so broken JSON gives a discarded value. That is
    // recorded as a failure for its path and the scan goes on to the remaining scenes.
    nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    EXPECT_FALSE(doc.is_discarded()) << path;
    if (doc.is_discarded()) continue;
    collect_scene_keys(doc["root"], keys);
    // An override maps a node path to bare settings, so each is wrapped as a small node to reuse
    // the same walk. Only the override's own auto_translate is seen, not that of the node it
    // changes.
    if (auto overrides = doc.find("overrides"); overrides != doc.end())
      for (const auto& [node_path, settings] : overrides->items()) collect_scene_keys({{"settings", settings}}, keys);
  }
  return keys;
}

std::set<std::string> code_keys() {
  std::set<std::string> keys = {"LEVEL_START_GUIDANCE_OBJECTIVE", "LEVEL_START_GUIDANCE_HINT",
                                "LEVEL_START_GUIDANCE_ASSIST_PUSH", "LEVEL_START_GUIDANCE_RESET",
                                "LEVEL_START_GUIDANCE_KICK", AssistPushRewardPanel::TITLE_KEY,
                                AssistPushRewardPanel::UNLOCKED_KEY};
  for (const LevelRecord& level : LevelCatalog::get_levels()) keys.insert(level.hint_translation_key);
  return keys;
}

TEST(TranslationCoverage, EveryLookedUpKeyHasEnglishAndChinese) {
  TranslationServer tables;
  tables.load_folder(std::string(QUORVEL_SOURCE_DIR) + "/translations");
  std::set<std::string> keys = scene_keys();
  // Guards against a scan that finds nothing, which would leave the loops below with few keys to
  // check and let the test pass.
  EXPECT_GT(keys.size(), 3u) << "the HUD scene's banner, result and prompt texts are keys";
  keys.merge(code_keys());
  for (const char* locale : {"en", "zh"}) {
    tables.set_locale(locale);
    for (const std::string& key : keys) {
      const std::string text = tables.translate(key);
      // Relies on translate handing back the key itself when a locale has no text for it, so a
      // text spelled exactly like its key fails too.
      EXPECT_NE(text, key) << key << " is missing in " << locale;
      // An empty text and one of only spaces or tabs both give npos here.
      EXPECT_NE(text.find_first_not_of(" \t"), std::string::npos) << key << " is blank in " << locale;
    }
  }
}

TEST(TranslationCoverage, HintsDifferPerLevelAndChineseIsChinese) {
  TranslationServer tables;
  tables.load_folder(std::string(QUORVEL_SOURCE_DIR) + "/translations");
  std::set<std::string> seen;
  tables.set_locale("zh");
  for (const LevelRecord& level : LevelCatalog::get_levels()) {
    const std::string text = tables.translate(level.hint_translation_key);
    // insert reports false in second when the set already holds the text, so the later of two
    // levels with equal hints is the one named.
    EXPECT_TRUE(seen.insert(text).second) << level.key << " repeats another level's hint";
    // In UTF-8 a byte of 0xE4 or more can only start a character from U+4000 up: 中 is E4 B8 AD,
    // while é is C3 A9. One such character is enough. The cast matters because char may be signed,
    // and then no byte would compare as that large.
    const bool has_cjk = std::any_of(text.begin(), text.end(), [](char c) { return (unsigned char)c >= 0xE4; });
    EXPECT_TRUE(has_cjk) << level.key << ": " << text;
  }
}

}  // namespace
}  // namespace qv::test
