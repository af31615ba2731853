#include "game/ui/translation_lookup.h"

#include "engine/core/node.h"
#include "engine/core/scene_tree.h"
#include "engine/core/translation.h"

namespace qv {

std::string trim_whitespace(std::string_view text) {
  const char* spaces = " \t\r\n\v\f";
  const size_t first = text.find_first_not_of(spaces);
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(spaces);
  return std::string(text.substr(first, last - first + 1));
}

TranslationLookup look_up_translation(const Node* node, const std::string& key) {
  TranslationLookup result;
  SceneTree* tree = node ? node->get_tree() : nullptr;
  if (!tree) return result;
  const TranslationServer& server = tree->translation();
  result.locale = server.get_locale();
  const std::string translated = server.translate(key);
  if (translated == key) return result;
  result.text = trim_whitespace(translated);
  result.status = result.text.empty() ? TranslationLookup::EMPTY : TranslationLookup::FOUND;
  return result;
}

}  // namespace qv
