#pragma once
/// The root of the tree: the window's drawing area, in viewport pixels.

#include "engine/core/math.h"
#include "engine/core/node.h"

namespace qv {

/// The root node: the window's drawing area and its current 3D camera.
class Viewport : public Node {
  QV_CLASS(Viewport, Node)

 public:
  /// Emitted after the size changed (window resize); nodes also get NOTIFICATION_WM_SIZE_CHANGED.
  Signal<> size_changed;

  Vector2 get_size() const { return _size; }
  void set_size(Vector2 size);
  /// The rectangle UI lays out in: origin at the top-left, in viewport pixels.
  Rect2 get_visible_rect() const { return {Vector2(0.0f), _size}; }

  /// Scale of the 3D render target relative to the viewport (the UI stays at full resolution).
  float scaling_3d_scale = 1.0f;
  /// Samples per pixel of the 3D target's multisampling (clamped to what the GL context offers);
  /// 0 or 1 turns it off.
  int msaa_3d = 4;
  /// Largest edge of the sun's shadow map in texels. Below it the map follows the 3D target: the
  /// smallest power of two not below the target's longer side, at least 1024 (so a reduced
  /// render scale also gets a smaller map).
  int directional_shadow_size = 2048;

  /// The last pointer position seen by input, in viewport pixels.
  Vector2 get_mouse_position() const { return _mouse_position; }
  void set_mouse_position(Vector2 p) { _mouse_position = p; }

  void set_input_as_handled();
  bool is_input_handled() const;

  /// The current 3D camera, set by the presentation module (opaque here).
  Node* get_camera_3d() const { return _camera.get(); }
  void set_camera_3d(Node* camera) { _camera = camera; }

 private:
  Vector2 _size{1280.0f, 720.0f};
  Vector2 _mouse_position{0.0f};
  WeakRef<Node> _camera;
};

}  // namespace qv
