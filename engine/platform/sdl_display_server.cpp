/*
 * Opens an SDL window with a current OpenGL context, then feeds SDL's event queue to the scene
 * tree through the translator. The constructor does the whole start in order: SDL subsystems,
 * window, context, sizes, gamepads. A failing step stores a message in _error and leaves _window
 * null, the state ok() reports and the other methods check. Window and drawable sizes are kept in
 * the translator, so _refresh_sizes has to run before window_get_size or a scaled position means
 * anything.
 */
#include "engine/platform/sdl_display_server.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <epoxy/gl.h>
#include <link.h>

#include <string_view>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"

namespace qv {

namespace {
constexpr uint32_t kSubsystems = SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS;

/// Keeps the GL driver loaded until the process ends. Closing the window would unload it, a later
/// window would load it again, and memory the driver releases only at exit could no longer be
/// traced to it by leak checkers.
void pin_gl_driver() {
  // The names are gathered first and reopened after the walk, so dlopen is not called from inside
  // the loader's own callback. They are copied because the loader owns the strings it passes.
  std::vector<std::string> libraries;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        std::string_view name = info->dlpi_name ? info->dlpi_name : "";
        for (std::string_view part : {"/dri/", "libLLVM", "libGLX_mesa", "libgallium"})
          if (name.find(part) != std::string_view::npos) {
            static_cast<std::vector<std::string>*>(out)->emplace_back(name);
            break;
          }
        // Zero tells dl_iterate_phdr to go on to the next loaded object.
        return 0;
      },
      &libraries);
  // RTLD_NOLOAD loads nothing new: it finds the copy already in memory, and RTLD_NODELETE then
  // marks that copy to stay.
  for (const std::string& library : libraries) dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

/// Whether SDL_VIDEODRIVER names this driver (SDL accepts a comma-separated list).
bool video_driver_requested(const std::string& driver) {
  const char* requested = SDL_getenv("SDL_VIDEODRIVER");
  if (!requested) return false;
  std::string list = requested;
  size_t start = 0;
  // With "x11,offscreen" (13 characters) the parts start at 0 and 4; the last sets start to 14,
  // which ends the loop. Names are compared without regard to case.
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    if (SDL_strcasecmp(list.substr(start, end - start).c_str(), driver.c_str()) == 0) return true;
    start = end + 1;
  }
  return false;
}
}  // namespace

SdlDisplayServer::SdlDisplayServer(const SdlDisplayOptions& options) {
  // Touches must not arrive a second time as mouse events, nor the mouse as touches.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
  if (SDL_InitSubSystem(kSubsystems) != 0) {
    _error = std::string("SDL video could not start: ") + SDL_GetError();
    return;
  }
  // From here on _shutdown has subsystems to quit; the flag keeps it from quitting them when they
  // never started, or twice.
  _sdl_initialised = true;
  if (const char* driver = SDL_GetCurrentVideoDriver()) _driver = driver;
  // Without a display SDL falls back to drivers that show nothing; only an explicit choice keeps them.
  if ((_driver == "offscreen" || _driver == "dummy") && !video_driver_requested(_driver)) {
    _error = "there is no display (SDL found only its " + _driver + " video driver)";
    _shutdown();
    return;
  }
  if (options.video_started) options.video_started();

  // SDL reads these attributes while it creates the window and the context, so they must be set
  // before both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

  uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  _window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             options.size.x, options.size.y, flags);
  if (!_window) {
    _error = std::string("the window could not be created: ") + SDL_GetError();
    _shutdown();
    return;
  }
  _gl_context = SDL_GL_CreateContext(_window);
  if (!_gl_context) {
    _error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
    _shutdown();
    return;
  }
  // The calls from here to glClear act on the current context. pin_gl_driver also has to wait
  // until now, since it finds just the libraries that creating the context has loaded.
  SDL_GL_MakeCurrent(_window, _gl_context);
  pin_gl_driver();
  // epoxy gives the version as ten times the major number plus the minor, so 3.3 is 33.
  if (epoxy_gl_version() < 33) {
    _error = "the OpenGL context is older than 3.3";
    _shutdown();
    return;
  }
  set_vsync(options.vsync);
  // Must come before window_get_size, which would otherwise return the translator's default 1280 x
  // 720.
  _refresh_sizes();
  // A defined first frame until the renderer draws.
  Vector2i size = window_get_size();
  glViewport(0, 0, size.x, size.y);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  // Opens the pads already plugged in; later ones arrive as events in poll_events.
  for (int i = 0; i < SDL_NumJoysticks(); ++i) _open_controller(i);
}

SdlDisplayServer::~SdlDisplayServer() { _shutdown(); }

void SdlDisplayServer::cursor_set_shape(int shape) {
  if (!_window || shape == _cursor_shape) return;
  // In the order of the UI's cursor shapes; shapes SDL has no cursor for fall back to the arrow.
  static constexpr SDL_SystemCursor kSystemCursors[] = {
      SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_IBEAM,    SDL_SYSTEM_CURSOR_HAND,     SDL_SYSTEM_CURSOR_CROSSHAIR,
      SDL_SYSTEM_CURSOR_WAIT,     SDL_SYSTEM_CURSOR_WAITARROW, SDL_SYSTEM_CURSOR_HAND,    SDL_SYSTEM_CURSOR_HAND,
      SDL_SYSTEM_CURSOR_NO,       SDL_SYSTEM_CURSOR_SIZENS,   SDL_SYSTEM_CURSOR_SIZEWE,   SDL_SYSTEM_CURSOR_SIZENESW,
      SDL_SYSTEM_CURSOR_SIZENWSE, SDL_SYSTEM_CURSOR_SIZEALL,  SDL_SYSTEM_CURSOR_SIZENS,   SDL_SYSTEM_CURSOR_SIZEWE,
      SDL_SYSTEM_CURSOR_ARROW};
  // The table has 17 entries, so shapes 0 to 16 map to their own entry, while -1 or 17 uses entry
  // 0, the arrow.
  int index = shape >= 0 && shape < int(std::size(kSystemCursors)) ? shape : 0;
  // The entry starts as null and is filled on first use. If SDL cannot create the cursor it stays
  // null, and the next switch to this shape tries again.
  SDL_Cursor*& cursor = _cursors[index];
  if (!cursor) cursor = SDL_CreateSystemCursor(kSystemCursors[index]);
  if (cursor) SDL_SetCursor(cursor);
  _cursor_shape = shape;
}

// Runs both from a failed constructor and from the destructor, so each handle is cleared once
// released and a second call does nothing. Cursors and controllers go before SDL quits, and the
// context goes before its window.
void SdlDisplayServer::_shutdown() {
  for (auto& [shape, cursor] : _cursors)
    if (cursor) SDL_FreeCursor(cursor);
  _cursors.clear();
  for (auto& [id, controller] : _controllers) SDL_GameControllerClose(controller);
  _controllers.clear();
  if (_gl_context) SDL_GL_DeleteContext(_gl_context);
  _gl_context = nullptr;
  if (_window) SDL_DestroyWindow(_window);
  _window = nullptr;
  if (_sdl_initialised) SDL_QuitSubSystem(kSubsystems);
  _sdl_initialised = false;
}

void SdlDisplayServer::_refresh_sizes() {
  int w = 0, h = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(_window, &w, &h);
  SDL_GL_GetDrawableSize(_window, &pw, &ph);
  // Without a usable drawable size the window size stands in, which makes the position scale 1.
  if (pw <= 0 || ph <= 0) {
    pw = w;
    ph = h;
  }
  _translator.set_sizes({w, h}, {pw, ph});
}

Vector2i SdlDisplayServer::get_window_size_points() const {
  int w = 0, h = 0;
  if (_window) SDL_GetWindowSize(_window, &w, &h);
  return {w, h};
}

void SdlDisplayServer::_open_controller(int device_index) {
  if (!SDL_IsGameController(device_index)) return;
  SDL_GameController* controller = SDL_GameControllerOpen(device_index);
  if (!controller) {
    log_warning("Gamepad %d could not be opened: %s", device_index, SDL_GetError());
    return;
  }
  // Controllers are stored by instance id because a device index can shift as pads come and go.
  // SDL counts opens of the same pad, so closing a duplicate below drops the extra reference and
  // the stored pointer stays valid.
  int id = int(SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller)));
  if (_controllers.count(id)) {
    SDL_GameControllerClose(controller);  // already open: SDL reports present pads again at start
    return;
  }
  _controllers[id] = controller;
}

void SdlDisplayServer::_close_controller(int instance_id) {
  auto it = _controllers.find(instance_id);
  if (it == _controllers.end()) return;
  SDL_GameControllerClose(it->second);
  _controllers.erase(it);
}

void SdlDisplayServer::poll_events(SceneTree& tree) {
  if (!_window) return;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    // The field cdevice.which holds a device index when a pad is added but an instance id when it
    // is removed, hence the different helpers.
    if (event.type == SDL_CONTROLLERDEVICEADDED) {
      _open_controller(event.cdevice.which);
      continue;
    }
    if (event.type == SDL_CONTROLLERDEVICEREMOVED) {
      _close_controller(event.cdevice.which);
      continue;
    }
    // Sizes are refreshed inside the loop, so events queued behind a resize are already scaled
    // with the new size.
    if (_translator.handle(event, tree)) _refresh_sizes();
  }
}

bool SdlDisplayServer::is_touchscreen_available() const { return _window && SDL_GetNumTouchDevices() > 0; }

void SdlDisplayServer::set_mouse_mode(MouseMode mode) {
  if (!_window) return;
  // All three settings are written on every change, so nothing carries over from the previous
  // mode. CONFINED keeps the pointer visible but inside the window.
  SDL_SetRelativeMouseMode(mode == MouseMode::CAPTURED ? SDL_TRUE : SDL_FALSE);
  SDL_SetWindowGrab(_window, mode == MouseMode::CONFINED ? SDL_TRUE : SDL_FALSE);
  SDL_ShowCursor(mode == MouseMode::VISIBLE || mode == MouseMode::CONFINED ? SDL_ENABLE : SDL_DISABLE);
}

// The swap interval belongs to the current GL context, so the constructor calls this after making
// its context current.
void SdlDisplayServer::set_vsync(bool enabled) {
  if (!_window) return;
  // Adaptive vsync first where the driver has it, plain vsync otherwise.
  if (enabled && SDL_GL_SetSwapInterval(-1) == 0) return;
  SDL_GL_SetSwapInterval(enabled ? 1 : 0);
}

void SdlDisplayServer::swap_buffers() {
  if (_window) SDL_GL_SwapWindow(_window);
}

}  // namespace qv
