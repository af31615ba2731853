#pragma once
/// Text helpers of the in-level overlays: trimming and the translation lookup that tells a
/// missing key (the tables answer the key itself) from an empty text.

#include <string>
#include <string_view>

namespace qv {

class Node;

/// `text` without surrounding white space.
std::string trim_whitespace(std::string_view text);

struct TranslationLookup {
  enum Status { FOUND, EMPTY, MISSING };
  Status status = MISSING;
  std::string text;    ///< The trimmed translation when FOUND.
  std::string locale;  ///< The locale it was looked up in.
};

/// Looks `key` up in the tables of `node`'s tree, in the current locale.
TranslationLookup look_up_translation(const Node* node, const std::string& key);

}  // namespace qv
