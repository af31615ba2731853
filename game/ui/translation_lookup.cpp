/*
 * Translates a key and sorts the answer into found, empty or missing, together with the locale
 * used.
 */
#include "game/ui/translation_lookup.h"

#include "engine/core/node.h"
#include "engine/core/scene_tree.h"
#include "engine/core/translation.h"
#include "game/ui/ui_text.h"

namespace qv {

TranslationLookup look_up_translation(const Node* node, const std::string& key) {
  TranslationLookup result;
  SceneTree* tree = node ? node->get_tree() : nullptr;
  if (!tree) return result;
  const TranslationServer& server = tree->translation();
  result.locale = server.get_locale();
  const std::string translated = server.translate(key);
  // This runs before the trim, so a text of spaces ends as EMPTY, not MISSING.
  if (translated == key) return result;
  result.text = ui_text::trim(translated);
  result.status = result.text.empty() ? TranslationLookup::EMPTY : TranslationLookup::FOUND;
  return result;
}

}  // namespace qv
