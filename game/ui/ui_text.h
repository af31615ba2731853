#pragma once

#include <string>

namespace qv {

class Node;
class SceneTree;

/// Small text helpers shared by the menu screens.
namespace ui_text {

/// Without leading and trailing whitespace.
std::string trim(const std::string& text);
/// "zh" when the locale, trimmed and in lower case, begins with "zh"; "en" otherwise.
std::string language_key_for_locale(const std::string& locale);
/// The language key of the tree's current locale.
std::string language_key(SceneTree& tree);
/// Sets the shown text of a label, a menu button's label or a button; other nodes are skipped.
void set_node_text(Node* node, const std::string& text);

}  // namespace ui_text
}  // namespace qv
