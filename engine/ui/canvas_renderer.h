#pragma once
/// The UI's GL 3.3 batch renderer: one vertex and index upload per frame, one draw per batch.

#include <string>

#include "engine/core/math.h"
#include "engine/ui/canvas.h"

namespace qv {

/// Draws recorded canvas batches with GL.
class CanvasRenderer {
 public:
  CanvasRenderer() = default;
  ~CanvasRenderer();
  CanvasRenderer(const CanvasRenderer&) = delete;
  CanvasRenderer& operator=(const CanvasRenderer&) = delete;

  /// Creates the GL objects; the context must be current. False with a reason on failure.
  bool init(std::string& error);
  /// Draws the list over the bound framebuffer of `viewport` pixels with alpha blending, then
  /// leaves blending and scissor off and no program, vertex array or texture bound.
  void draw(const DrawList& list, Vector2i viewport);

 private:
  unsigned int _texture_for(const DrawBatch& batch);

  unsigned int _program = 0;
  unsigned int _vao = 0, _vbo = 0, _ebo = 0;
  unsigned int _white = 0;
  int _u_viewport = -1, _u_mode = -1, _u_tex = -1;
  uint64_t _generation = 0;
};

}  // namespace qv
