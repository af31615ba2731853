#pragma once
/// The window and its events. The headless server has no window and needs no display.

#include <memory>
#include <string>

#include "engine/core/input.h"
#include "engine/core/math.h"

namespace qv {

class SceneTree;

/// The window, its size, cursor and event queue, behind one interface.
class DisplayServer {
 public:
  virtual ~DisplayServer() = default;

  /// "headless", "x11", "wayland", ...
  virtual std::string get_name() const = 0;
  /// Turns pending window-system events into input events and tree notifications.
  virtual void poll_events(SceneTree& tree) = 0;
  virtual Vector2i window_get_size() const = 0;
  /// The display's usable area in display pixels (the whole window on desktops).
  virtual Rect2 get_display_safe_area() const { return Rect2(Vector2(0.0f), Vector2(window_get_size())); }
  virtual bool is_touchscreen_available() const { return false; }
  virtual void set_mouse_mode(MouseMode /*mode*/) {}
  /// Shows the pointer in a UI cursor shape (the order of Control::CursorShape: 0 arrow,
  /// 1 I-beam, 2 pointing hand, ...). The UI calls it when the hovered control's shape changes.
  virtual void cursor_set_shape(int /*shape*/) {}
  virtual void set_vsync(bool /*enabled*/) {}
  /// Presents the drawn frame.
  virtual void swap_buffers() {}
  virtual bool has_window() const { return false; }
};

/// No window: a fixed size, scriptable for tests (safe area, touch screen).
class HeadlessDisplayServer : public DisplayServer {
 public:
  explicit HeadlessDisplayServer(Vector2i size = {1280, 720}) : size(size) {}

  std::string get_name() const override { return "headless"; }
  void poll_events(SceneTree& /*tree*/) override {}
  Vector2i window_get_size() const override { return size; }
  Rect2 get_display_safe_area() const override { return safe_area.size.x > 0 ? safe_area : DisplayServer::get_display_safe_area(); }
  bool is_touchscreen_available() const override { return touchscreen; }
  void set_mouse_mode(MouseMode mode) override { mouse_mode = mode; }
  void cursor_set_shape(int shape) override { cursor_shape = shape; }

  Vector2i size;
  Rect2 safe_area;
  bool touchscreen = false;
  MouseMode mouse_mode = MouseMode::VISIBLE;
  int cursor_shape = 0;
};

}  // namespace qv
