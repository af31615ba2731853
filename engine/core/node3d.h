#pragma once
/// A node placed in 3D: a local transform relative to the nearest Node3D ancestor, and visibility
/// inherited from it.

#include "engine/core/math.h"
#include "engine/core/node.h"

namespace qv {

/// A node with a 3D transform and inherited visibility.
class Node3D : public Node {
  QV_CLASS(Node3D, Node)

 public:
  Node3D();
  ~Node3D() override;

  const Transform3D& get_transform() const { return _local; }
  void set_transform(const Transform3D& t);
  /// The transform in world space (cached; recomputed after any ancestor moved).
  Transform3D get_global_transform() const;
  void set_global_transform(const Transform3D& t);

  Vector3 get_position() const { return _local.origin; }
  void set_position(Vector3 p);
  Vector3 get_global_position() const { return get_global_transform().origin; }
  void set_global_position(Vector3 p);
  /// Euler angles in radians, YXZ order.
  Vector3 get_rotation() const;
  void set_rotation(Vector3 euler);
  Vector3 get_rotation_degrees() const;
  void set_rotation_degrees(Vector3 degrees);
  Vector3 get_scale() const { return _local.get_scale(); }
  void set_scale(Vector3 s);
  Basis get_basis() const { return _local.basis; }
  void set_basis(const Basis& b);

  /// Turns so that -Z points at `target` (world space).
  void look_at(const Vector3& target, const Vector3& up = {0, 1, 0});
  void translate(const Vector3& offset) { set_position(_local.origin + offset); }
  void rotate_y(float angle);
  void rotate_object_local_x(float angle);

  bool is_visible() const { return _visible; }
  void set_visible(bool visible);
  void show() { set_visible(true); }
  void hide() { set_visible(false); }
  /// Visible and every Node3D ancestor visible.
  bool is_visible_in_tree() const;
  Signal<> visibility_changed;

  /// Opt in to _transform_changed calls when the global transform changes.
  void set_notify_transform(bool enabled) { _notify_transform = enabled; }

  /// The nearest Node3D ancestor, or null.
  Node3D* get_parent_node_3d() const;

 protected:
  /// The global transform changed (this node or an ancestor moved); only with set_notify_transform.
  virtual void _transform_changed() {}
  virtual void _visibility_changed() {}
  void _enter_tree() override;

 private:
  void _invalidate_global();
  void _propagate_visibility();

  Transform3D _local;
  mutable Transform3D _global;
  mutable bool _global_dirty = true;
  bool _visible = true;
  bool _notify_transform = false;
};

/// A named position and orientation (spawn points, targets).
class Marker3D : public Node3D {
  QV_CLASS(Marker3D, Node3D)
};

}  // namespace qv
