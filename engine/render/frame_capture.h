#pragma once

#include <epoxy/gl.h>

#include <memory>

#include "engine/core/math.h"
#include "engine/core/tree_extension.h"
#include "engine/render/texture.h"

namespace qv {

class SceneTree;

/// Copies each finished frame (UI included) before it is presented, so a screenshot taken after
/// the frame can still read it: after the swap the back buffer's contents are undefined.
class FrameCapture : public TreeExtension {
 public:
  explicit FrameCapture(SceneTree& tree) : _tree(tree) {}
  ~FrameCapture() override { release(); }

  bool enabled = false;
  int render_priority() const override { return 1000; }

  /// One framebuffer blit of the window into the copy.
  void render() override;
  /// The last copied frame with opaque alpha, top row first; null before the first copy or
  /// after its context was replaced.
  std::shared_ptr<Image> read();
  /// Deletes the copy, unless the context that made it is gone.
  void release();

 private:
  void _allocate(Vector2i size);

  SceneTree& _tree;
  GLuint _fbo = 0, _color = 0;
  Vector2i _size{0, 0};
  uint64_t _generation = 0;
  bool _has_frame = false;
};

}  // namespace qv
