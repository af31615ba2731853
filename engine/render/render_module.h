#pragma once
/// The 3D presentation module: installs the renderer (RenderServer, render priority 0) on a tree
/// and saves the frames it presents.

#include <memory>
#include <string>

#include "engine/render/render_server.h"

namespace qv {

class SceneTree;

/// Installs the renderer: GL when `use_gl` (the caller's GL 3.3 core context must be current
/// on this thread), else the null backend. Installing again switches the backend.
void install_render(SceneTree& tree, bool use_gl);
/// Writes the last presented frame, UI included, as a PNG; false (with an error) without GL
/// or when the file cannot be written. The frame is drawn again for it (RenderServer::capture_frame):
/// frames are not copied aside while no screenshot is asked for.
bool save_screenshot(SceneTree& tree, const std::string& png_path);

}  // namespace qv
