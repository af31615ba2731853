#pragma once
/// The desktop window: SDL2 with an OpenGL 3.3 core context, high-DPI aware, with keyboard,
/// mouse, touch and gamepad input.

#include <functional>
#include <map>
#include <string>

#include "engine/core/display_server.h"
#include "engine/platform/sdl_event_translator.h"

struct SDL_Window;
struct _SDL_GameController;

namespace qv {

/// How the window opens.
struct SdlDisplayOptions {
  Vector2i size{1280, 720};  ///< Window size in window coordinates.
  std::string title = "Quorvel";
  bool vsync = true;
  bool resizable = true;
  bool hidden = false;  ///< No visible window (tests still get a drawable).
  /// Runs once SDL's video has started, before the window and its GL context open (most of the
  /// time): the place to start threads whose work overlaps them. SDL's start can fork (D-Bus
  /// autolaunch), and a child forked while another thread allocates may hang in malloc.
  std::function<void()> video_started;
};

/// The SDL2 window with its GL 3.3 core context and input.
class SdlDisplayServer : public DisplayServer {
 public:
  /// Opens the window and its GL context; on failure ok() is false and error() says why, and
  /// nothing is left open.
  explicit SdlDisplayServer(const SdlDisplayOptions& options = {});
  ~SdlDisplayServer() override;
  SdlDisplayServer(const SdlDisplayServer&) = delete;
  SdlDisplayServer& operator=(const SdlDisplayServer&) = delete;

  bool ok() const { return _window != nullptr; }
  const std::string& error() const { return _error; }

  /// The SDL video driver ("x11", "wayland", ...).
  std::string get_name() const override { return _driver; }
  /// Drains SDL's queue: input goes through tree.dispatch_input in arrival order.
  void poll_events(SceneTree& tree) override;
  /// The drawable size in pixels (the viewport and GL viewport size).
  Vector2i window_get_size() const override { return _translator.get_viewport_size(); }
  bool is_touchscreen_available() const override;
  void set_mouse_mode(MouseMode mode) override;
  /// Shows one of SDL's system cursors for the UI's shape (kept per shape, freed with the window).
  void cursor_set_shape(int shape) override;
  void set_vsync(bool enabled) override;
  void swap_buffers() override;
  bool has_window() const override { return ok(); }

  /// The window's size in SDL window coordinates (smaller than the drawable on high-DPI).
  Vector2i get_window_size_points() const;
  SDL_Window* sdl_window() const { return _window; }

 private:
  void _refresh_sizes();
  void _open_controller(int device_index);
  void _close_controller(int instance_id);
  void _shutdown();

  SDL_Window* _window = nullptr;
  void* _gl_context = nullptr;
  bool _sdl_initialised = false;
  std::string _driver;
  std::string _error;
  SdlEventTranslator _translator;
  std::map<int, _SDL_GameController*> _controllers;  // by joystick instance id
  std::map<int, SDL_Cursor*> _cursors;                // by UI cursor shape
  int _cursor_shape = 0;
};

}  // namespace qv
