#pragma once
/// The camera the 3D scene is drawn from: perspective projection and screen/world conversion.

#include "engine/core/node3d.h"

namespace qv {

/// A perspective camera the 3D scene is drawn from.
class Camera3D : public Node3D {
  QV_CLASS(Camera3D, Node3D)

 public:
  float fov = 75.0f;    ///< Vertical field of view in degrees.
  float near = 0.05f;
  float far = 4000.0f;
  /// Shifts the view sideways and up (in view units at unit distance), e.g. for camera shake.
  float h_offset = 0.0f;
  float v_offset = 0.0f;
  uint32_t cull_mask = 0xFFFFF;

  /// Whether this is the viewport's current camera.
  bool is_current() const;
  void set_current(bool current);
  bool get_current() const { return is_current(); }
  /// Makes this the camera the scene is drawn from.
  void make_current();
  /// Stops being current; another camera in the tree takes over if there is one.
  void clear_current();

  /// The world-to-clip matrix pieces for a viewport of `size` pixels.
  glm::mat4 get_projection_matrix(Vector2 viewport_size) const;
  glm::mat4 get_view_matrix() const;
  /// Where a world point appears, in viewport pixels (origin top-left).
  Vector2 unproject_position(const Vector3& world_point) const;
  /// Whether a world point is in front of the camera (not necessarily on screen).
  bool is_position_behind(const Vector3& world_point) const;
  /// The ray through a viewport pixel: origin on the near plane, unit direction.
  Vector3 project_ray_origin(Vector2 screen_point) const;
  Vector3 project_ray_normal(Vector2 screen_point) const;
  /// The world point at `depth` along the ray through a viewport pixel.
  Vector3 project_position(Vector2 screen_point, float depth) const;

 protected:
  void _enter_tree() override;
  void _exit_tree() override;

 private:
  Vector2 _viewport_size() const;
  bool _wants_current = false;
};

}  // namespace qv
