#pragma once
/// The part of a shadow map that casters drawn over its kept layer may change, saved first so the
/// next frame can put the layer back there: the map itself keeps the layer, and a frame copies
/// only that patch instead of a whole second map.

#include <epoxy/gl.h>

#include <glm/glm.hpp>
#include <vector>

#include "engine/render/frame_scene.h"

namespace qv::gl_render {

/// Texels (x, y, width, height) of a `map_size` map that `casters`, drawn with the bones of
/// `scene`, can cover under `light_view_proj`, with a texel to spare; the whole map when a
/// caster's skin weights do not keep its vertices among the bone-moved copies of its bounds.
glm::ivec4 caster_texels(const std::vector<DrawItem>& casters, const FrameScene& scene,
                         const glm::mat4& light_view_proj, int map_size);

/// Saved depth texels of one rectangle of a shadow map, in the map's own format.
class ShadowPatch {
 public:
  ShadowPatch() = default;
  ShadowPatch(const ShadowPatch&) = delete;
  ShadowPatch& operator=(const ShadowPatch&) = delete;
  ~ShadowPatch() = default;  // destroy() with the context current

  /// Copies the saved texels back into the map of framebuffer `map_fbo` (left bound).
  void restore(GLuint map_fbo) const;
  /// Saves `rect` of the map of framebuffer `map_fbo` (left bound); an empty one saves nothing.
  void save(GLuint map_fbo, glm::ivec4 rect);
  /// Drops what was saved: the map was cleared or drawn anew.
  void forget() { _rect = glm::ivec4(0); }
  void destroy();

 private:
  GLuint _fbo = 0, _texture = 0;
  glm::ivec2 _capacity{0, 0};
  glm::ivec4 _rect{0};
};

}  // namespace qv::gl_render
