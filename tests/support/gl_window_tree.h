#pragma once
// A tree that draws into an SDL window with a GL 3.3 core context, on the display in DISPLAY or a
// private Xvfb: what the screenshot tests and the render benchmark set up before installing their
// renderers.

#include <memory>
#include <string>

#include "engine/core/scene_tree.h"
#include "engine/platform/sdl_display_server.h"
#include "tests/support/xvfb_session.h"

namespace qv::test {

/// The windowed tree, or null with `error` saying why no window could be had.
inline std::unique_ptr<SceneTree> make_gl_window_tree(Vector2i size, std::string& error) {
  if (!XvfbSession::ensure()) {
    error = "no X server could be started";
    return nullptr;
  }
  SdlDisplayOptions options;
  options.size = size;
  options.vsync = false;
  options.resizable = false;
  auto display = std::make_unique<SdlDisplayServer>(options);
  if (!display->ok()) {
    error = "no GL window: " + display->error();
    return nullptr;
  }
  SceneTreeOptions tree_options;
  tree_options.display = std::move(display);
  return std::make_unique<SceneTree>(std::move(tree_options));
}

}  // namespace qv::test
