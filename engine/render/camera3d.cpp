/*
 * Registers the camera's properties, decides which camera its viewport uses, and converts between
 * world points and viewport pixels. Whether it is current is really held by the viewport;
 * _wants_current remembers the wish while the node is outside the tree, and _enter_tree acts on
 * it. The conversions all build on get_view_matrix and get_projection_matrix, with _viewport_size
 * giving the pixel scale, so a change to either matrix moves drawing and picking together.
 */
#include "engine/render/camera3d.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/class_registry.h"
#include "engine/core/scene_tree.h"
#include "engine/core/viewport.h"

namespace qv {

QV_REGISTER_CLASS(Camera3D) {
  c.property("fov", &Camera3D::fov);
  c.property("near", &Camera3D::near);
  c.property("far", &Camera3D::far);
  c.property("h_offset", &Camera3D::h_offset);
  c.property("v_offset", &Camera3D::v_offset);
  c.property("cull_mask", &Camera3D::cull_mask);
  c.property("current", &Camera3D::set_current, &Camera3D::get_current);
}

bool Camera3D::is_current() const {
  if (!is_inside_tree()) return _wants_current;
  Viewport* vp = get_viewport();
  return vp && vp->get_camera_3d() == this;
}

void Camera3D::set_current(bool current) {
  if (current)
    make_current();
  else
    clear_current();
}

void Camera3D::make_current() {
  _wants_current = true;
  if (Viewport* vp = is_inside_tree() ? get_viewport() : nullptr) vp->set_camera_3d(this);
}

// Withdraws the wish even outside the tree. If another camera is current the viewport is left
// alone; otherwise the search below goes depth first from the viewport.
void Camera3D::clear_current() {
  _wants_current = false;
  if (!is_inside_tree()) return;
  Viewport* vp = get_viewport();
  if (!vp || vp->get_camera_3d() != this) return;
  vp->set_camera_3d(nullptr);
  // Hand over to the first other camera in the tree.
  std::vector<Node*> stack{vp};
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    if (auto* cam = dynamic_cast<Camera3D*>(n); cam && cam != this) {
      vp->set_camera_3d(cam);
      return;
    }
    auto children = n->get_children();
    // Pushed in reverse so the first child is popped first, which keeps the search in tree order.
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  }
}

// Takes over when asked to earlier, or when the viewport has no camera yet, so a lone camera works
// without make_current.
void Camera3D::_enter_tree() {
  Node3D::_enter_tree();
  Viewport* vp = get_viewport();
  if (vp && (_wants_current || !vp->get_camera_3d())) vp->set_camera_3d(this);
}

void Camera3D::_exit_tree() {
  Viewport* vp = get_viewport();
  if (vp && vp->get_camera_3d() == this) {
    // The wish outlives the removal, so a camera that was made current claims the viewport again
    // when it re-enters the tree.
    bool wanted = _wants_current;
    vp->set_camera_3d(nullptr);
    _wants_current = wanted;
  }
}

Vector2 Camera3D::_viewport_size() const {
  Viewport* vp = is_inside_tree() ? get_viewport() : nullptr;
  Vector2 size = vp ? vp->get_size() : Vector2(1280.0f, 720.0f);
  // At least one pixel each way, because the callers divide by this size.
  return glm::max(size, Vector2(1.0f));
}

glm::mat4 Camera3D::get_projection_matrix(Vector2 viewport_size) const {
  float aspect = viewport_size.y > 0 ? viewport_size.x / viewport_size.y : 1.0f;
  float fov_rad = deg_to_rad(clamp(fov, 1.0f, 179.0f));
  return glm::perspective(fov_rad, aspect, std::max(near, 1e-4f), std::max(far, near + 1e-3f));
}

glm::mat4 Camera3D::get_view_matrix() const {
  Transform3D eye = get_global_transform();
  eye.basis = eye.orthonormalized_basis();
  // The basis is already free of scale, so the offsets are world units along the camera's own
  // axes: h_offset 0.5 slides the eye half a unit to its right without turning it.
  eye.origin += eye.basis * Vector3(h_offset, v_offset, 0.0f);
  return eye.affine_inverse().to_mat4();
}

Vector2 Camera3D::unproject_position(const Vector3& world_point) const {
  Vector2 size = _viewport_size();
  glm::vec4 clip = get_projection_matrix(size) * get_view_matrix() * glm::vec4(world_point, 1.0f);
  // A point in the eye's plane has no projection; the viewport centre stands in for it.
  if (std::abs(clip.w) < 1e-9f) return size * 0.5f;
  glm::vec2 ndc = glm::vec2(clip) / clip.w;
  // NDC y points up and pixel y down, hence the flipped sign: in 1280x720, NDC (0.5, 0.5) gives
  // (960, 180).
  return {(ndc.x * 0.5f + 0.5f) * size.x, (0.5f - ndc.y * 0.5f) * size.y};
}

bool Camera3D::is_position_behind(const Vector3& world_point) const {
  Transform3D t = get_global_transform();
  Vector3 forward = -glm::normalize(t.basis[2]);
  return glm::dot(world_point - t.origin, forward) < 0.0f;
}

Vector3 Camera3D::project_ray_normal(Vector2 screen_point) const {
  Vector2 size = _viewport_size();
  glm::mat4 inv = glm::inverse(get_projection_matrix(size) * get_view_matrix());
  glm::vec2 ndc(screen_point.x / size.x * 2.0f - 1.0f, 1.0f - screen_point.y / size.y * 2.0f);
  glm::vec4 a = inv * glm::vec4(ndc, -1.0f, 1.0f);
  glm::vec4 b = inv * glm::vec4(ndc, 1.0f, 1.0f);
  // Subtracts the pixel's near plane point from its far plane point, each after its own divide by
  // w.
  return glm::normalize(Vector3(b) / b.w - Vector3(a) / a.w);
}

Vector3 Camera3D::project_ray_origin(Vector2 screen_point) const {
  Vector2 size = _viewport_size();
  glm::mat4 inv = glm::inverse(get_projection_matrix(size) * get_view_matrix());
  glm::vec2 ndc(screen_point.x / size.x * 2.0f - 1.0f, 1.0f - screen_point.y / size.y * 2.0f);
  glm::vec4 a = inv * glm::vec4(ndc, -1.0f, 1.0f);
  return Vector3(a) / a.w;
}

Vector3 Camera3D::project_position(Vector2 screen_point, float depth) const {
  // `depth` is measured along the view axis, as for a point on a plane at that distance.
  Transform3D t = get_global_transform();
  Vector3 forward = -glm::normalize(t.basis[2]);
  Vector3 dir = project_ray_normal(screen_point);
  Vector3 eye = t.origin + glm::normalize(t.basis[0]) * h_offset + glm::normalize(t.basis[1]) * v_offset;
  // The ray is longer than the depth away from the centre: with along 0.5, a depth of 10 needs 20
  // units of ray.
  float along = glm::dot(dir, forward);
  return eye + dir * (along > 1e-6f ? depth / along : depth);
}

}  // namespace qv
