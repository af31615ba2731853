#pragma once
/// Scene files: a node tree described in JSON ("<path>.scene.json"), checked completely when it
/// loads and instanced as often as needed.
///
///   {"root": {"name": "Level", "type": "LevelManager", "settings": {...}, "groups": ["levels"],
///             "children": [{"name": "Ball", "instance": "scenes/parts/ball",
///                           "settings": {"position": [0, 0.33, 3]}, "children": [...]}]},
///    "overrides": {"Gameplay/GoalTarget/GoalArea": {"goal_type": "TARGET_GOAL"}}}
///
/// An "instance" entry builds another scene, sets its root's name and settings and appends its
/// "children"; "overrides" set settings of nodes anywhere below the root once everything is built.
/// Settings are applied in each class's registration order.
///
/// Bounds: a scene, with everything it instances expanded, holds at most MAX_NODES nodes;
/// instances nest at most MAX_INSTANCE_DEPTH scene files deep; one file's JSON nests at most
/// kJsonMaxDepth levels; a file is at most MAX_FILE_BYTES long. Beyond any of them the scene is
/// refused with an error naming the file.

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/resource.h"

namespace qv {

class Node;
struct PropertyInfo;

/// A scene file (".scene.json") checked at load and instanced on request.
class SceneFile : public SceneResource {
  QV_CLASS(SceneFile, SceneResource)

 public:
  static constexpr size_t MAX_NODES = 100000;
  static constexpr size_t MAX_INSTANCE_DEPTH = 32;
  static constexpr size_t MAX_FILE_BYTES = size_t(16) << 20;

  SceneFile();
  ~SceneFile() override;

  /// Checks and converts a scene document. Instanced scenes and resource paths load through
  /// `loader` (null: neither is allowed). Null with one error naming `label` (the file), the node
  /// path and the setting when anything is wrong; nothing is built.
  static std::shared_ptr<SceneFile> from_json(nlohmann::json document, const std::string& label,
                                                ResourceLoader* loader, std::string& error);
  /// Reads and checks a scene file; JSON syntax errors name the file and line.
  static std::shared_ptr<SceneFile> load_file(const std::string& file, ResourceLoader* loader, std::string& error);

  /// A complete new tree: the root's scene file path is this scene's path, every other node's
  /// owner is the root (nodes inside instanced scenes keep their own roots as owners). Null with
  /// one error if a node cannot be made; nothing half-built escapes.
  std::unique_ptr<Node> instantiate() const override;

  /// Describes a node tree as a scene: settings that differ from a fresh instance of the node's
  /// class, in-order children and groups. A node below the root with a scene file path is written
  /// as an instance of that scene; with a loader its settings and those of nodes inside it are
  /// compared with a fresh instance of that scene (the inner ones become overrides), and children
  /// it did not come with are appended. Without a loader the tree's loader is used, if any.
  static std::shared_ptr<SceneFile> pack(const Node* root, ResourceLoader* loader = nullptr);
  /// Writes the document (tab-indented, sorted keys) atomically; false with `error` on failure.
  bool save(const std::string& file, std::string* error = nullptr) const;

  /// The JSON document this scene was read from or packed into.
  const nlohmann::json& get_document() const { return _document; }

 private:
  struct NodeData;
  struct Shape;
  struct Override;
  struct Parser;

  std::unique_ptr<Node> _build(const NodeData& data, Node* owner, std::string& error) const;

  std::unique_ptr<NodeData> _root;
  std::vector<Override> _overrides;
  std::shared_ptr<const Shape> _shape;  // the built tree's names and classes, for outer scenes' checks
  nlohmann::json _document;
  std::string _build_error;  // why a packed document could not be made instanceable
};

}  // namespace qv
