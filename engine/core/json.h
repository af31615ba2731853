#pragma once
/// JSON text in the engine's fixed forms: parsing with the line of the first error, and printing
/// with tab indents, sorted keys and whole numbers without a fraction, so saved files diff cleanly.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace qv {

/// A parsed document, or the error with its line.
struct JsonParseResult {
  bool ok = false;
  nlohmann::json value;
  int error_line = 0;         ///< 1-based line of the byte where parsing failed; 0 when ok.
  std::string error_message;  ///< The parser's message, without position prefixes; empty when ok.
};

/// Deepest nesting of arrays and objects a document may have; deeper ones are refused before
/// parsing, so neither the parser nor any recursive reader of the value can exhaust the stack.
inline constexpr int kJsonMaxDepth = 128;

/// Parses one JSON document; never throws. Refuses nesting beyond kJsonMaxDepth and numbers
/// beyond the range of a double, with the line where they start.
JsonParseResult parse_json(std::string_view text);

/// Prints `value`: pretty with one tab per nesting level, object keys sorted by name, whole-valued
/// reals as integers ("3", not "3.0"), non-ASCII text kept as UTF-8. Compact when not pretty.
std::string print_json(const nlohmann::json& value, bool pretty = true);

}  // namespace qv
