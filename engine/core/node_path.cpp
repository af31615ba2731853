/*
 * Splits a path at slashes into names, dropping empty and "." parts but keeping "..", and joins
 * them again: "/a//./b/" prints as "/a/b".
 */
#include "engine/core/node_path.h"

namespace qv {

NodePath::NodePath(std::string_view path) {
  if (!path.empty() && path.front() == '/') {
    _absolute = true;
    path.remove_prefix(1);
  }
  size_t start = 0;
  // After a trailing slash start equals the size, where substr still validly yields an empty part.
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string_view part = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (!part.empty() && part != ".") _names.emplace_back(part);
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
}

std::string NodePath::to_string() const {
  std::string out = _absolute ? "/" : "";
  for (size_t i = 0; i < _names.size(); ++i) {
    if (i) out += '/';
    out += _names[i];
  }
  return out;
}

}  // namespace qv
