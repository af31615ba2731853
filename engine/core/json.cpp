#include "engine/core/json.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qv {

namespace {

bool is_number_char(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

/// Finds what the parser itself would not survive or would throw for: nesting beyond the limit and
/// numbers that overflow a double. Strings are skipped; syntax is left to the parser.
bool precheck(std::string_view text, JsonParseResult& result) {
  int depth = 0;
  int line = 1;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\n') {
      ++line;
    } else if (c == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\') ++i;
        else if (text[i] == '\n') ++line;
      }
    } else if (c == '[' || c == '{') {
      if (++depth > kJsonMaxDepth) {
        result.error_line = line;
        result.error_message = "nesting deeper than " + std::to_string(kJsonMaxDepth) + " levels";
        return false;
      }
    } else if (c == ']' || c == '}') {
      --depth;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      size_t end = i;
      while (end < text.size() && is_number_char(text[end])) ++end;
      std::string token(text.substr(i, end - i));
      double value = std::strtod(token.c_str(), nullptr);
      if (std::isinf(value)) {
        result.error_line = line;
        result.error_message = "number out of range: " + (token.size() > 40 ? token.substr(0, 40) + "..." : token);
        return false;
      }
      i = end - 1;
    }
  }
  return true;
}

}  // namespace

JsonParseResult parse_json(std::string_view text) {
  JsonParseResult result;
  if (!precheck(text, result)) {
    result.value = nullptr;
    return result;
  }
  try {
    result.value = nlohmann::json::parse(text.begin(), text.end());
    result.ok = true;
  } catch (const nlohmann::json::parse_error& e) {
    // The byte offset is 1-based and points at the offending byte (or one past the end).
    size_t end = std::min(text.size(), e.byte > 0 ? size_t(e.byte - 1) : size_t(0));
    result.error_line = 1 + int(std::count(text.begin(), text.begin() + std::ptrdiff_t(end), '\n'));
    std::string what = e.what();
    // "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error ..."
    size_t colon = what.find(": ", what.find("parse error"));
    result.error_message = colon == std::string::npos ? what : what.substr(colon + 2);
    result.value = nullptr;
  } catch (const nlohmann::json::exception& e) {
    // Anything the check above let through (the parser's other range errors) is still a refusal.
    result.error_line = 1;
    result.error_message = e.what();
    result.value = nullptr;
  }
  return result;
}

namespace {

void print_number(double d, std::string& out) {
  if (!std::isfinite(d)) {
    out += "null";
  } else if (d == std::floor(d) && std::abs(d) < 1e15) {
    out += fmt::format("{:.0f}", d == 0.0 ? 0.0 : d);
  } else {
    out += fmt::format("{}", d);
  }
}

void print_value(const nlohmann::json& v, bool pretty, int depth, std::string& out) {
  auto newline = [&](int level) {
    if (!pretty) return;
    out += '\n';
    out.append(size_t(level), '\t');
  };
  switch (v.type()) {
    case nlohmann::json::value_t::object: {
      if (v.empty()) {
        out += "{}";
        return;
      }
      out += '{';
      bool first = true;
      // nlohmann's object is an ordered std::map, so keys come sorted.
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (!first) out += ',';
        first = false;
        newline(depth + 1);
        out += nlohmann::json(it.key()).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        out += pretty ? ": " : ":";
        print_value(it.value(), pretty, depth + 1, out);
      }
      newline(depth);
      out += '}';
      return;
    }
    case nlohmann::json::value_t::array: {
      if (v.empty()) {
        out += "[]";
        return;
      }
      out += '[';
      bool first = true;
      for (const auto& item : v) {
        if (!first) out += ',';
        first = false;
        newline(depth + 1);
        print_value(item, pretty, depth + 1, out);
      }
      newline(depth);
      out += ']';
      return;
    }
    case nlohmann::json::value_t::number_float: print_number(v.get<double>(), out); return;
    default: out += v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); return;
  }
}

}  // namespace

std::string print_json(const nlohmann::json& value, bool pretty) {
  std::string out;
  print_value(value, pretty, 0, out);
  return out;
}

}  // namespace qv
