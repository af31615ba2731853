#pragma once
/// Reaching a collaborator for one operation: find the node or service, check that it offers the
/// operation's interface, and log the caller's message for whichever step fails.

#include <string>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/scene_tree.h"

namespace qv {

/// `found` as T. Logs `missing` when it is null and `lacks` when it does not offer T; an empty
/// message logs nothing.
template <typename T>
T* offered_operation(Node* found, const std::string& missing, const std::string& lacks) {
  if (!found) {
    if (!missing.empty()) log_message(LogLevel::ERROR, missing);
    return nullptr;
  }
  auto* offer = dynamic_cast<T*>(found);
  if (!offer && !lacks.empty()) log_message(LogLevel::ERROR, lacks);
  return offer;
}

/// The node at `path` from `from`, as T (see offered_operation).
template <typename T>
T* find_node_offering(const Node& from, const NodePath& path, const std::string& missing, const std::string& lacks) {
  return offered_operation<T>(from.get_node_or_null(path), missing, lacks);
}

/// The global service `name` of `from`'s tree, as T (see offered_operation).
template <typename T>
T* find_service_offering(const Node& from, const std::string& name, const std::string& missing,
                         const std::string& lacks) {
  SceneTree* tree = from.get_tree();
  return offered_operation<T>(tree ? tree->get_service(name) : nullptr, missing, lacks);
}

}  // namespace qv
