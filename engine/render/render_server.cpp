#include "engine/render/render_server.h"

#include <algorithm>
#include <vector>

#include "engine/core/display_server.h"

#include "engine/core/scene_tree.h"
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

const gl_render::FrameScene* RenderServer::last_frame() const {
  if (!_use_gl || !_gl || !_gl->ok || _gl->frame.target_size.x == 0) return nullptr;
  return &_gl->frame;
}

std::shared_ptr<Image> RenderServer::capture_frame() {
  if (!_use_gl || !_gl || !_gl->ok || !gl_context::is_current()) return nullptr;
  // The presented buffer's contents are undefined after the swap: draw the frame once more into
  // the back buffer and read it before anything presents it.
  _tree.draw_frame();
  Vector2i size = glm::max(_tree.display().window_get_size(), Vector2i(1));
  std::vector<uint8_t> pixels(size_t(size.x) * size_t(size.y) * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // GL rows start at the bottom; images start at the top.
  std::vector<uint8_t> flipped(pixels.size());
  const size_t row = size_t(size.x) * 4;
  for (int y = 0; y < size.y; ++y) std::copy_n(&pixels[size_t(size.y - 1 - y) * row], row, &flipped[size_t(y) * row]);
  for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
  return std::make_shared<Image>(size.x, size.y, std::move(flipped));
}

}  // namespace qv
