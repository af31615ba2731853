#include "engine/render/render_server.h"

#include "engine/core/scene_tree.h"
#include "engine/render/frame_capture.h"
#include "engine/render/gl_render_passes.h"

namespace qv {

RenderServer::RenderServer(SceneTree& tree) : _tree(tree) {}

RenderServer::~RenderServer() {
  if (!_gl) return;
  _gl->destroy();
  // The window and its context go with the tree: textures and meshes freed later must not call GL.
  gl_context::set_current(false);
}

void RenderServer::render() {
  _stats = RenderStats{};
  if (!_use_gl || !_gl || !_gl->ok) return;
  _gl->draw_frame(_tree, _stats);
}

std::shared_ptr<Image> RenderServer::capture_frame() {
  if (!_use_gl || !_gl || !_gl->ok) return nullptr;
  return _tree.extension<FrameCapture>().read();
}

}  // namespace qv
