#pragma once
/// The translation lookup of the in-level overlays, which tells a missing key (the tables answer
/// the key itself) from an empty text.

#include <string>

namespace qv {

class Node;

struct TranslationLookup {
  enum Status { FOUND, EMPTY, MISSING };
  Status status = MISSING;
  std::string text;    ///< The trimmed translation when FOUND.
  std::string locale;  ///< The locale it was looked up in.
};

/// Looks `key` up in the tables of `node`'s tree, in the current locale.
TranslationLookup look_up_translation(const Node* node, const std::string& key);

}  // namespace qv
