/*
 * Keeps an owning tree of named nodes and walks it to enter, ready, leave and free them. Entering
 * runs parent first; ready and exit run children first. Callbacks may move or free nodes, so these
 * walks use weak snapshots of the children and a visit counter, and check parent and tree again
 * before going on. A parent's _child_names must mirror its children's names. Groups and processing
 * settings live on the node and are reported to the SceneTree while the node is inside it.
 */
#include "engine/core/node.h"

#include <algorithm>
#include <deque>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/translation.h"

namespace qv {

QV_REGISTER_CLASS(Node) {
  c.property("name", &Node::set_name, &Node::get_name);
  // The numbers are the enumerators' positions in ProcessMode, so reordering that enum means
  // changing this table too.
  c.enum_property("process_mode", &Node::set_process_mode, &Node::get_process_mode,
                  {{"INHERIT", 0}, {"PAUSABLE", 1}, {"WHEN_PAUSED", 2}, {"ALWAYS", 3}, {"DISABLED", 4}});
  c.property("process_priority", &Node::set_process_priority, &Node::get_process_priority);
  c.property("physics_process_priority", &Node::set_physics_process_priority, &Node::get_physics_process_priority);
}

Node::Node() = default;

Node::~Node() {
  // Children go first, while this node is still valid for their exit callbacks.
  invalidate_handle();
  _children.clear();
}

void Node::set_name(const std::string& name) {
  std::string wanted = name.empty() ? std::string(get_class()) : name;
  // Passing itself as the exclusion keeps a node's current name from counting as a clash, so
  // renaming "Ball" to "Ball" ends at the next check without a signal.
  if (_parent) wanted = _parent->_unique_child_name(wanted, this);
  if (wanted == _name) return;
  if (_parent) {
    _parent->_child_names.erase(_name);
    _parent->_child_names.insert(wanted);
  }
  _name = wanted;
  renamed.emit();
}

std::string Node::_unique_child_name(const std::string& wanted, const Node* exclude) const {
  // A set lookup, so adding many siblings stays linear in their number.
  auto taken = [&](const std::string& n) {
    if (!_child_names.count(n)) return false;
    return !(exclude && exclude->_parent == this && exclude->_name == n);
  };
  if (!taken(wanted)) return wanted;
  // Strip a trailing number and count up from 2.
  size_t end = wanted.size();
  while (end > 0 && std::isdigit(static_cast<unsigned char>(wanted[end - 1]))) --end;
  // With "Ball7" taken the base is "Ball" and the search starts at "Ball2", not "Ball8". An
  // all-digit name leaves an empty base, so a taken "7" becomes "2" if that is free.
  std::string base = wanted.substr(0, end);
  for (int i = 2;; ++i) {
    std::string candidate = base + std::to_string(i);
    if (!taken(candidate)) return candidate;
  }
}

Node* Node::add_child(std::unique_ptr<Node> child, int index) {
  if (!child) return nullptr;
  if (child->_parent) {
    // The refused child is still owned by the parameter, which goes out of scope on return.
    log_error("Can't add child '%s' to '%s': it already has a parent.", child->_name, _name);
    return nullptr;
  }
  Node* raw = child.get();
  // The name is settled before the child joins the set; otherwise it would clash with itself. An
  // unnamed node takes its class name here.
  raw->_name = _unique_child_name(raw->_name.empty() ? std::string(raw->get_class()) : raw->_name, raw);
  raw->_parent = this;
  _child_names.insert(raw->_name);
  // An index equal to the current count or beyond it appends, as a negative one does.
  if (index < 0 || index >= int(_children.size())) {
    _children.push_back(std::move(child));
  } else {
    _children.insert(_children.begin() + index, std::move(child));
  }
  if (SceneTree* tree = _tree) {
    tree->_mark_tree_dirty();
    WeakRef<Node> ref(raw);
    // Its callbacks may free or move it; whoever took it over finishes its entry.
    auto still_here = [&] { return ref.get() && raw->_parent == this && raw->_tree == tree; };
    // The whole subtree enters before anything in it gets ready, so a _ready callback can reach
    // nodes anywhere below the new child. Outside a tree neither walk runs; both wait until an
    // ancestor enters.
    raw->_propagate_enter_tree(tree);
    if (still_here()) child_entered_tree.emit(raw);
    if (still_here()) raw->_propagate_ready();
  }
  return raw;
}

std::unique_ptr<Node> Node::remove_child(Node* child) {
  auto it = std::find_if(_children.begin(), _children.end(), [&](const auto& c) { return c.get() == child; });
  if (it == _children.end()) {
    log_error("Can't remove '%s' from '%s': not a child.", child ? child->_name : std::string("null"), _name);
    return nullptr;
  }
  // Remembered now because the exit walk clears child->_tree, and the tree must still be told when
  // the removal ends.
  SceneTree* tree = child->_tree;
  if (tree) {
    // The count is raised only while exit callbacks run. Each return below this point calls
    // _removal_finished, and a new early return has to do so too.
    ++tree->_removals_running;
    child_exiting_tree.emit(child);
    child->_propagate_exit_tree();
    --tree->_removals_running;
  }
  // The exit callbacks may have moved things; find it again.
  it = std::find_if(_children.begin(), _children.end(), [&](const auto& c) { return c.get() == child; });
  if (it == _children.end()) {
    if (tree) tree->_removal_finished();
    return nullptr;
  }
  std::unique_ptr<Node> owned = std::move(*it);
  _children.erase(it);
  // Name, parent link and ownership are undone only after the exit walk, so exit callbacks can
  // still use the child's path and parent.
  _child_names.erase(owned->_name);
  owned->_parent = nullptr;
  if (_tree) _tree->_mark_tree_dirty();
  if (tree) tree->_removal_finished();
  return owned;
}

void Node::move_child(Node* child, int index) {
  auto it = std::find_if(_children.begin(), _children.end(), [&](const auto& c) { return c.get() == child; });
  if (it == _children.end()) return;
  std::unique_ptr<Node> owned = std::move(*it);
  _children.erase(it);
  // The index counts positions after the child was taken out: in [A, B, C], moving A to 2 gives
  // [B, C, A]. The child stays in the tree throughout, so no enter or exit callbacks run.
  if (index < 0 || index > int(_children.size())) index = int(_children.size());
  _children.insert(_children.begin() + index, std::move(owned));
  if (_tree) _tree->_mark_tree_dirty();
}

void Node::reparent(Node* new_parent) {
  if (!_parent || !new_parent || new_parent == _parent) return;
  // This is a real exit and entry, with callbacks on both sides, though _ready does not run again
  // unless requested. If an exit callback already moved the node, remove_child returns null and
  // add_child ignores it.
  std::unique_ptr<Node> self = _parent->remove_child(this);
  new_parent->add_child(std::move(self));
}

Node* Node::get_child(int index) const {
  // Negative indices count from the end: with three children, -1 becomes 2, while -4 becomes -1
  // and yields null.
  if (index < 0) index += int(_children.size());
  if (index < 0 || index >= int(_children.size())) return nullptr;
  return _children[size_t(index)].get();
}

std::vector<Node*> Node::get_children() const {
  std::vector<Node*> out;
  out.reserve(_children.size());
  for (const auto& c : _children) out.push_back(c.get());
  return out;
}

int Node::get_index() const {
  if (!_parent) return -1;
  for (size_t i = 0; i < _parent->_children.size(); ++i)
    if (_parent->_children[i].get() == this) return int(i);
  return -1;
}

bool Node::is_ancestor_of(const Node* node) const {
  for (const Node* p = node ? node->_parent : nullptr; p; p = p->_parent)
    if (p == this) return true;
  return false;
}

Node* Node::get_node_or_null(const NodePath& path) const {
  const auto& names = path.names();
  const Node* current = this;
  size_t first = 0;
  // An absolute path starts at the topmost ancestor, even for a branch outside any tree.
  if (path.is_absolute()) {
    while (current->_parent) current = current->_parent;
    if (names.empty()) return const_cast<Node*>(current);
    // "/root/..." names the topmost node first.
    if (names[0] != current->_name) return nullptr;
    first = 1;
  }
  // A ".." above the topmost node sets current to null, which ends the loop and returns null. A
  // relative path without names returns this node itself.
  for (size_t i = first; i < names.size() && current; ++i) {
    const std::string& n = names[i];
    if (n == "..") {
      current = current->_parent;
      continue;
    }
    const Node* next = nullptr;
    for (const auto& c : current->_children)
      if (c->_name == n) {
        next = c.get();
        break;
      }
    current = next;
  }
  return const_cast<Node*>(current);
}

Node* Node::find_child(const std::string& name, bool recursive) const {
  // The starting node is only expanded, not compared. Without recursive nothing more is queued, so
  // the search ends after the direct children.
  std::deque<const Node*> queue{this};
  while (!queue.empty()) {
    const Node* n = queue.front();
    queue.pop_front();
    for (const auto& c : n->_children) {
      if (c->_name == name) return c.get();
      if (recursive) queue.push_back(c.get());
    }
  }
  return nullptr;
}

NodePath Node::get_path() const {
  std::vector<const Node*> chain;
  for (const Node* n = this; n; n = n->_parent) chain.push_back(n);
  std::string path = _tree ? "/" : "";
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (it != chain.rbegin()) path += "/";
    path += (*it)->_name;
  }
  return NodePath(path);
}

NodePath Node::get_path_to(const Node* node) const {
  if (!node) return {};
  if (node == this) return NodePath(".");
  std::vector<const Node*> mine, theirs;
  for (const Node* n = this; n; n = n->_parent) mine.push_back(n);
  for (const Node* n = node; n; n = n->_parent) theirs.push_back(n);
  const Node* common = nullptr;
  // Both chains run from the node upwards, so the first shared entry is the nearest common
  // ancestor. From /root/Level/Ball to /root/UI/Score that is root, giving two steps up and
  // "../../UI/Score". Nodes with no shared ancestor give an empty path.
  for (const Node* a : mine) {
    if (std::find(theirs.begin(), theirs.end(), a) != theirs.end()) {
      common = a;
      break;
    }
  }
  if (!common) return {};
  std::string path;
  for (const Node* n = this; n != common; n = n->_parent) path += path.empty() ? ".." : "/..";
  std::vector<const Node*> down;
  for (const Node* n = node; n != common; n = n->_parent) down.push_back(n);
  for (auto it = down.rbegin(); it != down.rend(); ++it) {
    if (!path.empty()) path += "/";
    path += (*it)->_name;
  }
  return NodePath(path);
}

Viewport* Node::get_viewport() const { return _tree ? _tree->get_root() : nullptr; }

void Node::add_to_group(const std::string& group) {
  if (is_in_group(group)) return;
  _groups.push_back(group);
  // The node's own list lasts across exits; the tree's record covers only the time inside, and the
  // enter and exit walks replay the list into it.
  if (_tree) _tree->_group_add(this, group);
}

void Node::remove_from_group(const std::string& group) {
  auto it = std::find(_groups.begin(), _groups.end(), group);
  if (it == _groups.end()) return;
  _groups.erase(it);
  if (_tree) _tree->_group_remove(this, group);
}

bool Node::is_in_group(const std::string& group) const {
  return std::find(_groups.begin(), _groups.end(), group) != _groups.end();
}

void Node::set_process(bool enabled) {
  if (_process_enabled == enabled) return;
  _process_enabled = enabled;
  // Slot 0 belongs to the per-frame order and slot 1 to the physics order, so a change to one
  // leaves the other valid.
  if (_tree) _tree->_order_dirty[0] = true;
}

void Node::set_physics_process(bool enabled) {
  if (_physics_process_enabled == enabled) return;
  _physics_process_enabled = enabled;
  if (_tree) _tree->_order_dirty[1] = true;
}

void Node::set_process_priority(int priority) {
  _process_priority = priority;
  if (_tree) _tree->_order_dirty[0] = true;
}

void Node::set_physics_process_priority(int priority) {
  _physics_priority = priority;
  if (_tree) _tree->_order_dirty[1] = true;
}

void Node::set_process_mode(ProcessMode mode) { _process_mode = mode; }

bool Node::can_process() const {
  if (!_tree) return false;
  ProcessMode mode = ProcessMode::PAUSABLE;
  // The nearest ancestor with an explicit mode decides, starting with the node itself: an ALWAYS
  // node under a DISABLED parent still runs. If the whole chain inherits, PAUSABLE applies.
  for (const Node* n = this; n; n = n->_parent) {
    if (n->_process_mode != ProcessMode::INHERIT) {
      mode = n->_process_mode;
      break;
    }
  }
  switch (mode) {
    case ProcessMode::DISABLED: return false;
    case ProcessMode::ALWAYS: return true;
    case ProcessMode::WHEN_PAUSED: return _tree->is_paused();
    default: return !_tree->is_paused();
  }
}

void Node::queue_free() {
  if (_queued_for_deletion || _freed) return;
  // Set before the request goes out, so repeated calls queue the node once.
  _queued_for_deletion = true;
  if (_tree) {
    _tree->_queue_free(this);
  } else {
    // Outside a tree there is no frame end to wait for.
    free();
  }
}

void Node::free() {
  if (_freed) return;
  // Read before the removal, which resets _tree; it later decides who takes over the memory.
  SceneTree* tree = _tree;
  // Marked first, so that exit callbacks of the subtree can tell a free from a removal.
  std::vector<Node*> freeing{this};
  while (!freeing.empty()) {
    Node* n = freeing.back();
    freeing.pop_back();
    n->_being_freed = true;
    for (auto& c : n->_children) freeing.push_back(c.get());
  }
  // Stays null for a parentless node, and also when an exit callback took the node away from its
  // parent during the removal.
  std::unique_ptr<Node> self;
  if (_parent) {
    self = _parent->remove_child(this);
  }
  // Invalidate the whole subtree now: weak references, waits and connections drop at once.
  std::vector<Node*> stack{this};
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    // Done after the exit walk, so handles to the subtree still resolve inside the exit callbacks.
    n->_freed = true;
    n->invalidate_handle();
    for (auto& c : n->_children) stack.push_back(c.get());
  }
  if (self) {
    if (tree) {
      // The tree takes ownership because free() may be running inside one of this node's own
      // callbacks, where deleting it at once would pull the object from under its caller.
      tree->_bury(std::move(self));
    }
    // else: self goes out of scope and is deleted here.
  } else if (!tree) {
    // A parentless node outside any tree owns itself only through whoever holds it; a free()
    // here marks it invalid and leaves the memory to its owner.
  }
}

void Node::call_deferred(std::function<void()> fn) {
  if (_tree) _tree->call_deferred(this, std::move(fn));
  else _deferred_until_entered.push_back(std::move(fn));
}

std::string Node::tr(const std::string& key) const { return _tree ? _tree->translation().translate(key) : key; }

// Weak references let a walk go on after a callback frees a sibling: its entry then reads as null.
// A moved child still resolves, so callers also compare its parent.
std::vector<WeakRef<Node>> Node::_children_snapshot() const {
  std::vector<WeakRef<Node>> out;
  out.reserve(_children.size());
  for (const auto& c : _children) out.emplace_back(c.get());
  return out;
}

void Node::_propagate_enter_tree(SceneTree* tree) {
  _tree = tree;
  // If _enter_tree removes the node and adds it again, the counter goes from 1 to 3 while this
  // walk still holds 1. It then stops, and the later visit alone emits the remaining signals.
  const uint64_t visit = ++_tree_visits;
  // Left (or left and came back) during its own callbacks: that visit took over.
  auto interrupted = [&] { return _freed || _tree_visits != visit; };
  // Groups and waiting deferred calls are handed over before _enter_tree, so that callback already
  // finds the node in its groups.
  for (const std::string& g : _groups) tree->_group_add(this, g);
  // The exchange empties the list first, so a later entry cannot queue the same calls again.
  for (auto& fn : std::exchange(_deferred_until_entered, {})) tree->call_deferred(this, std::move(fn));
  _enter_tree();
  if (interrupted()) return;
  tree_entered.emit();
  if (interrupted()) return;
  tree->node_added.emit(this);
  // A snapshot: callbacks may add, move, remove or free children. Added ones entered already.
  for (auto& ref : _children_snapshot()) {
    if (interrupted()) return;
    Node* c = ref.get();
    if (c && c->_parent == this && !c->_tree) c->_propagate_enter_tree(tree);
  }
}

// Descends even when this node is already ready, so that children still waiting for _ready get it.
void Node::_propagate_ready() {
  for (auto& ref : _children_snapshot()) {
    Node* c = ref.get();
    if (c && c->_parent == this && c->_tree) c->_propagate_ready();
  }
  // Checked after the children, because one of their callbacks may have removed or freed this
  // node.
  if (!_tree || _ready_done || _freed) return;
  // Set before the call, so a nested walk started from _ready does not run it twice; request_ready
  // inside _ready also keeps its effect.
  _ready_done = true;
  _ready();
  if (!_freed) ready.emit();
}

void Node::_propagate_exit_tree() {
  // Tells an entry walk still running on this node that it has been overtaken.
  ++_tree_visits;
  // Children leave first, last child first.
  std::vector<WeakRef<Node>> children = _children_snapshot();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    Node* c = it->get();
    if (c && c->_parent == this && c->_tree) c->_propagate_exit_tree();
  }
  // _tree stays set through _exit_tree, tree_exiting and node_removed, so their handlers can still
  // use the tree; only tree_exited sees the node outside.
  _exit_tree();
  tree_exiting.emit();
  SceneTree* tree = _tree;
  if (tree) {
    for (const std::string& g : _groups) tree->_group_remove(this, g);
    tree->node_removed.emit(this);
  }
  _tree = nullptr;
  tree_exited.emit();
}

void Node::_propagate_notification(int what) {
  _notification(what);
  // Runs parent first and indexes afresh at each step, because a callback that adds a child can
  // reallocate the vector and would invalidate iterators. Children appended meanwhile are notified
  // too.
  for (size_t i = 0; i < _children.size(); ++i) _children[i]->_propagate_notification(what);
}

}  // namespace qv
