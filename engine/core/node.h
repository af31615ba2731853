#pragma once
/// The scene tree's node: a named child of one parent, with groups, settings and callbacks.

#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/core/class_registry.h"
#include "engine/core/node_path.h"
#include "engine/core/object.h"
#include "engine/core/signal.h"

namespace qv {

class InputEvent;
class Node3D;
class Resource;
class SceneTree;
class Viewport;

/// A named node of the scene tree with children, groups, settings and callbacks.
class Node : public Object {
  QV_CLASS(Node, Object)

 public:
  enum class ProcessMode { INHERIT, PAUSABLE, WHEN_PAUSED, ALWAYS, DISABLED };

  /// Notifications sent through _notification, besides the dedicated callbacks.
  enum Notification {
    NOTIFICATION_PAUSED = 14,
    NOTIFICATION_UNPAUSED = 15,
    NOTIFICATION_WM_GO_BACK_REQUEST = 1007,
    NOTIFICATION_TRANSLATION_CHANGED = 2010,
    NOTIFICATION_WM_SIZE_CHANGED = 1008,
  };

  Node();
  ~Node() override;

  // --- Events -----------------------------------------------------------------------------------
  Signal<> ready;          ///< After _ready, once.
  Signal<> tree_entered;   ///< After _enter_tree.
  Signal<> tree_exiting;   ///< After _exit_tree (children already out), while still inside the tree.
  Signal<> tree_exited;    ///< After the node left the tree.
  Signal<Node*> child_entered_tree;
  Signal<Node*> child_exiting_tree;
  Signal<> renamed;

  // --- Structure --------------------------------------------------------------------------------
  const std::string& get_name() const { return _name; }
  /// Renames; a clash with a sibling gets a numeric suffix ("Ball2").
  void set_name(const std::string& name);

  /// Adds a child at the end (or at `index`); it enters the tree now if this node is inside one.
  Node* add_child(std::unique_ptr<Node> child, int index = -1);
  /// Creates, names and adds a child of type T.
  template <typename T, typename... CtorArgs>
  T* create_child(const std::string& name, CtorArgs&&... args) {
    auto node = std::make_unique<T>(std::forward<CtorArgs>(args)...);
    node->set_name(name);
    return static_cast<T*>(add_child(std::move(node)));
  }
  /// Detaches a child (it leaves the tree) and hands ownership back.
  std::unique_ptr<Node> remove_child(Node* child);
  /// Moves a child to another index among its siblings.
  void move_child(Node* child, int index);
  /// Moves this node under another parent, keeping it alive.
  void reparent(Node* new_parent);

  Node* get_parent() const { return _parent; }
  int get_child_count() const { return int(_children.size()); }
  Node* get_child(int index) const;
  std::vector<Node*> get_children() const;
  int get_index() const;
  bool is_ancestor_of(const Node* node) const;

  /// The node at a relative or absolute path, or null. ".." goes to the parent.
  Node* get_node_or_null(const NodePath& path) const;
  template <typename T>
  T* get_node_as(const NodePath& path) const {
    return dynamic_cast<T*>(get_node_or_null(path));
  }
  bool has_node(const NodePath& path) const { return get_node_or_null(path) != nullptr; }
  /// First descendant with this exact name (breadth first by level), or null.
  Node* find_child(const std::string& name, bool recursive = true) const;
  /// The absolute path while inside the tree ("/root/Level/Ball"); the relative path from the
  /// topmost ancestor otherwise.
  NodePath get_path() const;
  /// The path from this node to `node` ("../Ball").
  NodePath get_path_to(const Node* node) const;

  /// The node that saved this one in a scene (the scene root), or null.
  Node* get_owner() const { return _owner.get(); }
  void set_owner(Node* owner) { _owner = owner; }
  const std::string& get_scene_file_path() const { return _scene_file_path; }
  void set_scene_file_path(const std::string& path) { _scene_file_path = path; }
  /// Keeps the scene this node was instanced from alive while the node lives, so that the scene
  /// stays in the resource cache for the next instance (a retry, the way back from a menu).
  void keep_scene_resource(std::shared_ptr<const Resource> scene) { _scene_resource = std::move(scene); }

  // --- Tree -------------------------------------------------------------------------------------
  bool is_inside_tree() const { return _tree != nullptr; }
  SceneTree* get_tree() const { return _tree; }
  Viewport* get_viewport() const;
  bool is_node_ready() const { return _ready_done; }
  /// Calls _ready again the next time the node enters the tree.
  void request_ready() { _ready_done = false; }

  // --- Groups -----------------------------------------------------------------------------------
  void add_to_group(const std::string& group);
  void remove_from_group(const std::string& group);
  bool is_in_group(const std::string& group) const;
  const std::vector<std::string>& get_groups() const { return _groups; }

  // --- Processing -------------------------------------------------------------------------------
  void set_process(bool enabled);
  bool is_processing() const { return _process_enabled; }
  void set_physics_process(bool enabled);
  bool is_physics_processing() const { return _physics_process_enabled; }
  void set_process_input(bool enabled) { _process_input = enabled; }
  bool is_processing_input() const { return _process_input; }
  void set_process_unhandled_input(bool enabled) { _process_unhandled_input = enabled; }
  bool is_processing_unhandled_input() const { return _process_unhandled_input; }
  /// Lower priorities run first; equal priorities keep tree order.
  void set_process_priority(int priority);
  int get_process_priority() const { return _process_priority; }
  void set_physics_process_priority(int priority);
  int get_physics_process_priority() const { return _physics_priority; }
  void set_process_mode(ProcessMode mode);
  ProcessMode get_process_mode() const { return _process_mode; }
  /// Whether callbacks run now, given the process mode (inherited) and the tree's pause.
  bool can_process() const;

  // --- Freeing ----------------------------------------------------------------------------------
  /// Frees at the end of the frame, after deferred calls.
  void queue_free();
  bool is_queued_for_deletion() const { return _queued_for_deletion; }
  /// True from the start of free() on this node or an ancestor: exit callbacks can tell a node
  /// that is being freed from one that is only leaving the tree.
  bool is_being_freed() const { return _being_freed; }
  /// Leaves the tree and becomes invalid now (weak references, waits and connections drop);
  /// memory is released at the next safe point, so it is safe inside callbacks.
  void free();

  /// Runs `fn` at the next deferred flush, unless this node is freed before. Outside the tree
  /// the call is queued on the node and goes to the tree's queue when the node enters one.
  void call_deferred(std::function<void()> fn);

  /// Whether `tr(key)` and friends should translate (a UI label may turn it off).
  std::string tr(const std::string& key) const;

 protected:
  // --- Callbacks --------------------------------------------------------------------------------
  virtual void _enter_tree() {}
  /// Once, after every child is ready.
  virtual void _ready() {}
  virtual void _exit_tree() {}
  /// Every frame, after the physics ticks of that frame.
  virtual void _process(double /*delta*/) {}
  /// Every physics tick at the fixed rate.
  virtual void _physics_process(double /*delta*/) {}
  /// Raw input stage, ahead of the UI.
  virtual void _input(InputEvent& /*event*/) {}
  /// Input that neither the raw stage nor the UI handled.
  virtual void _unhandled_input(InputEvent& /*event*/) {}
  virtual void _notification(int /*what*/) {}

 private:
  friend class SceneTree;
  friend class Node3D;

  void _propagate_enter_tree(SceneTree* tree);
  void _propagate_ready();
  void _propagate_exit_tree();
  void _propagate_notification(int what);
  std::string _unique_child_name(const std::string& wanted, const Node* exclude) const;
  std::vector<WeakRef<Node>> _children_snapshot() const;

  std::string _name;
  Node* _parent = nullptr;
  std::vector<std::unique_ptr<Node>> _children;
  std::unordered_set<std::string> _child_names;  ///< The children's names, for constant-time checks.
  SceneTree* _tree = nullptr;
  WeakRef<Node> _owner;
  std::string _scene_file_path;
  std::shared_ptr<const Resource> _scene_resource;
  std::vector<std::string> _groups;
  std::vector<std::function<void()>> _deferred_until_entered;
  uint64_t _tree_visits = 0;  ///< Counts entries and exits, so a walk notices it was overtaken.

  ProcessMode _process_mode = ProcessMode::INHERIT;
  int _process_priority = 0;
  int _physics_priority = 0;
  bool _process_enabled = true;
  bool _physics_process_enabled = true;
  bool _process_input = true;
  bool _process_unhandled_input = true;
  bool _ready_done = false;
  bool _queued_for_deletion = false;
  bool _freed = false;
  bool _being_freed = false;
  /// This node as a Node3D, set while its Node3D part lives: transform walks run at every move
  /// and skip a dynamic_cast per node.
  Node3D* _as_node_3d = nullptr;
};

}  // namespace qv
