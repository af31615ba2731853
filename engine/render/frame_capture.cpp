/*
 * Keeps a copy of the window's last frame in an offscreen framebuffer and turns it into an image
 * on request. render makes the copy on the GPU each frame, and read does the slow transfer only
 * when asked. The stored context generation tells whether the GL names still belong to the current
 * context.
 */
#include "engine/render/frame_capture.h"

#include <algorithm>
#include <vector>

#include "engine/core/display_server.h"
#include "engine/core/scene_tree.h"

namespace qv {

void FrameCapture::render() {
  if (!enabled || !gl_context::is_current()) return;
  Vector2i size = glm::max(_tree.display().window_get_size(), Vector2i(1));
  // A resized window, a first use or a replaced context each need new storage.
  if (size != _size || !_fbo || _generation != gl_context::generation()) _allocate(size);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _fbo);
  glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  _has_frame = true;
}

std::shared_ptr<Image> FrameCapture::read() {
  if (!_has_frame || !gl_context::is_current() || _generation != gl_context::generation()) return nullptr;
  std::vector<uint8_t> pixels(size_t(_size.x) * size_t(_size.y) * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, _fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, _size.x, _size.y, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // GL rows start at the bottom; images start at the top.
  std::vector<uint8_t> flipped(pixels.size());
  const size_t row = size_t(_size.x) * 4;
  // Copies rows in reverse order: with 3 rows, image row 0 comes from GL row 2.
  for (int y = 0; y < _size.y; ++y) std::copy_n(&pixels[size_t(_size.y - 1 - y) * row], row, &flipped[size_t(y) * row]);
  for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
  return std::make_shared<Image>(_size.x, _size.y, std::move(flipped));
}

void FrameCapture::release() {
  // Names from an earlier context are only forgotten, since the same numbers may name other
  // objects in the new one.
  if (gl_context::is_current() && _generation == gl_context::generation()) {
    if (_fbo) glDeleteFramebuffers(1, &_fbo);
    if (_color) glDeleteRenderbuffers(1, &_color);
  }
  _fbo = _color = 0;
  _has_frame = false;
}

void FrameCapture::_allocate(Vector2i size) {
  // Must come before _generation is overwritten, because release compares it to decide whether the
  // old names can be deleted.
  release();
  _size = size;
  _generation = gl_context::generation();
  glGenRenderbuffers(1, &_color);
  glBindRenderbuffer(GL_RENDERBUFFER, _color);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
  glGenFramebuffers(1, &_fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _color);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace qv
