/*
 * Stores a local transform per node and derives the global one lazily: local setters write _local
 * and mark the whole subtree dirty, and get_global_transform recomputes on the next read. Global
 * setters convert into the parent's space and end in set_transform. A change of the visible flag
 * starts a separate walk that notifies descendants.
 */
#include "engine/core/node3d.h"

namespace qv {

QV_REGISTER_CLASS(Node3D) {
  c.property("transform", &Node3D::set_transform, &Node3D::get_transform);
  c.property("position", &Node3D::set_position, &Node3D::get_position);
  c.property("rotation", &Node3D::set_rotation, &Node3D::get_rotation);
  c.property("rotation_degrees", &Node3D::set_rotation_degrees, &Node3D::get_rotation_degrees);
  c.property("scale", &Node3D::set_scale, &Node3D::get_scale);
  c.property("visible", &Node3D::set_visible, &Node3D::is_visible);
}

QV_REGISTER_CLASS(Marker3D) {}

// Tree walks tell a Node3D from a plain Node by this pointer, without a cast.
Node3D::Node3D() { _as_node_3d = this; }
// Cleared because the Node3D part is already gone while Node's destructor runs.
Node3D::~Node3D() { _as_node_3d = nullptr; }

Node3D* Node3D::get_parent_node_3d() const {
  for (Node* p = get_parent(); p; p = p->get_parent())
    if (p->_as_node_3d) return p->_as_node_3d;
  return nullptr;
}

void Node3D::set_transform(const Transform3D& t) {
  _local = t;
  _invalidate_global();
}

Transform3D Node3D::get_global_transform() const {
  if (_global_dirty) {
    Node3D* parent = get_parent_node_3d();
    // Recurses upward until it meets a clean cache or the topmost Node3D.
    _global = parent ? parent->get_global_transform() * _local : _local;
    _global_dirty = false;
  }
  return _global;
}

void Node3D::set_global_transform(const Transform3D& t) {
  Node3D* parent = get_parent_node_3d();
  // With an unrotated, unscaled parent at x = 10, a target of x = 12 stores a local x of 2.
  set_transform(parent ? parent->get_global_transform().affine_inverse() * t : t);
}

void Node3D::set_position(Vector3 p) {
  _local.origin = p;
  _invalidate_global();
}

void Node3D::set_global_position(Vector3 p) {
  Transform3D g = get_global_transform();
  g.origin = p;
  set_global_transform(g);
}

Vector3 Node3D::get_rotation() const { return basis_to_euler(_local.basis); }

void Node3D::set_rotation(Vector3 euler) {
  // The scale lives only in the basis, so it is read before the basis is replaced.
  Vector3 s = get_scale();
  _local.basis = basis_scaled(basis_from_euler(euler), s);
  _invalidate_global();
}

Vector3 Node3D::get_rotation_degrees() const {
  Vector3 r = get_rotation();
  return {rad_to_deg(r.x), rad_to_deg(r.y), rad_to_deg(r.z)};
}

void Node3D::set_rotation_degrees(Vector3 d) { set_rotation({deg_to_rad(d.x), deg_to_rad(d.y), deg_to_rad(d.z)}); }

void Node3D::set_scale(Vector3 s) {
  Transform3D t = _local;
  // Orthonormalizing strips the old scale: setting 2 and then 3 gives 3, not 6.
  _local.basis = basis_scaled(t.orthonormalized_basis(), s);
  _invalidate_global();
}

void Node3D::set_basis(const Basis& b) {
  _local.basis = b;
  _invalidate_global();
}

void Node3D::look_at(const Vector3& target, const Vector3& up) {
  Transform3D g = get_global_transform();
  Vector3 s = g.get_scale();
  Transform3D look = Transform3D::looking_at(g.origin, target, up);
  look.basis = basis_scaled(look.basis, s);
  set_global_transform(look);
}

void Node3D::rotate_y(float angle) {
  // Multiplying on the left turns about the parent's Y axis; rotate_object_local_x multiplies on
  // the right to use the node's own axis.
  _local.basis = basis_from_axis_angle({0, 1, 0}, angle) * _local.basis;
  _invalidate_global();
}

void Node3D::rotate_object_local_x(float angle) {
  _local.basis = _local.basis * basis_from_axis_angle({1, 0, 0}, angle);
  _invalidate_global();
}

void Node3D::set_visible(bool visible) {
  if (visible == _visible) return;
  _visible = visible;
  _propagate_visibility();
}

bool Node3D::is_visible_in_tree() const {
  for (const Node* n = this; n; n = n->get_parent()) {
    if (const Node3D* n3 = n->_as_node_3d; n3 && !n3->_visible) return false;
  }
  return true;
}

// New ancestors make any earlier cached global transform stale.
void Node3D::_enter_tree() { _invalidate_global(); }

void Node3D::_invalidate_global() {
  // Runs at every move: one stack per thread, shared by nested walks (a callback that moves
  // another node walks above this walk's part and leaves it as it was).
  thread_local std::vector<Node*> stack;
  const size_t base = stack.size();
  stack.push_back(this);
  while (stack.size() > base) {
    Node* n = stack.back();
    stack.pop_back();
    if (Node3D* n3 = n->_as_node_3d) {
      n3->_global_dirty = true;
      // Nodes from the moved one down to this one are already dirty, so a callback reading its
      // global transform gets the new value.
      if (n3->_notify_transform) n3->_transform_changed();
    }
    for (const auto& c : n->_children) stack.push_back(c.get());
  }
}

void Node3D::_propagate_visibility() {
  std::vector<Node*> stack{this};
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    if (Node3D* n3 = n->_as_node_3d) {
      n3->_visibility_changed();
      n3->visibility_changed.emit();
      // Below a child hidden by its own flag nothing changes; this node is exempt, since hiding it
      // must still reach its children.
      if (n3 != this && !n3->_visible) continue;
    }
    for (Node* c : n->get_children()) stack.push_back(c);
  }
}

}  // namespace qv
