/*
 * Cleans up strings, reduces a locale to one of two language keys and writes text onto UI nodes.
 * The language path runs from the tree's translation through trimming and lower-casing to a prefix
 * test, so " ZH_cn" gives "zh".
 */
#include "game/ui/ui_text.h"

#include <algorithm>
#include <cctype>

#include "engine/core/scene_tree.h"
#include "engine/core/translation.h"
#include "engine/ui/label.h"
#include "game/ui/menu_button.h"

namespace qv::ui_text {

std::string trim(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  // Text that is all whitespace leaves b equal to e, which yields an empty string.
  return text.substr(b, e - b);
}

std::string language_key_for_locale(const std::string& locale) {
  std::string lower = trim(locale);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return lower.rfind("zh", 0) == 0 ? "zh" : "en";
}

std::string language_key(SceneTree& tree) { return language_key_for_locale(tree.translation().get_locale()); }

void set_node_text(Node* node, const std::string& text) {
  // A null node makes every cast yield null, so it is skipped like an unsupported type.
  if (auto* label = dynamic_cast<Label*>(node)) {
    // Built-in texts are shown as they are, never looked up as translation keys.
    label->set_auto_translate(false);
    label->set_text(text);
  } else if (auto* menu_button = dynamic_cast<MenuButton*>(node)) {
    menu_button->set_label_text(text);
  } else if (auto* button = dynamic_cast<Button*>(node)) {
    button->set_auto_translate(false);
    button->set_text(text);
  }
}

}  // namespace qv::ui_text
