#pragma once
/// A path to a node: absolute ("/root/Level/Ball") or relative ("../Player", "UI/HUD"), with "..".

#include <string>
#include <string_view>
#include <vector>

namespace qv {

/// A parsed node path: its names and whether it is absolute.
class NodePath {
 public:
  NodePath() = default;
  NodePath(const char* path) : NodePath(std::string_view(path)) {}
  NodePath(std::string_view path);
  NodePath(const std::string& path) : NodePath(std::string_view(path)) {}

  bool is_empty() const { return _names.empty() && !_absolute; }
  bool is_absolute() const { return _absolute; }
  const std::vector<std::string>& names() const { return _names; }
  std::string to_string() const;
  bool operator==(const NodePath&) const = default;

 private:
  std::vector<std::string> _names;
  bool _absolute = false;
};

}  // namespace qv
