#include "engine/render/shadow_patch.h"

#include <algorithm>
#include <cmath>

#include "engine/render/gl_mesh.h"
#include "engine/render/mesh.h"

namespace qv::gl_render {

glm::ivec4 caster_texels(const std::vector<DrawItem>& casters, const FrameScene& scene,
                         const glm::mat4& light_view_proj, int map_size) {
  const glm::ivec4 whole(0, 0, map_size, map_size);
  glm::vec2 lo(INFINITY), hi(-INFINITY);
  for (const DrawItem& item : casters) {
    GLMesh* gm = upload_mesh(*item.mesh);
    if (item.surface >= int(gm->surfaces.size())) continue;
    const GLMesh::Surface& surface = gm->surfaces[size_t(item.surface)];
    const bool skinned = item.bones_index >= 0 && surface.skinned;
    // With weights that are never negative and never all zero, a skinned vertex is a weighted
    // mean of its bone-moved copies, so it stays within the bounds moved by each bone.
    if (skinned && !surface.convex_skin) return whole;
    const AABB box = item.mesh->get_aabb();
    const glm::mat4 to_light = light_view_proj * item.model;
    auto add = [&](const glm::mat4& bone) {
      for (int corner = 0; corner < 8; ++corner) {
        const Vector3 p = box.position + box.size * Vector3(float(corner & 1), float(corner >> 1 & 1), float(corner >> 2));
        const glm::vec4 clip = to_light * (bone * glm::vec4(p, 1.0f));
        if (!(clip.w > 0.0f)) return false;
        lo = glm::min(lo, glm::vec2(clip) / clip.w);
        hi = glm::max(hi, glm::vec2(clip) / clip.w);
      }
      return true;
    };
    if (!add(glm::mat4(1.0f))) return whole;
    if (skinned)
      for (const glm::mat4& bone : scene.bone_sets[size_t(item.bones_index)])
        if (!add(bone)) return whole;
  }
  if (!(lo.x <= hi.x && lo.y <= hi.y)) return glm::ivec4(0);
  // A texel more on each side than the bounds touch: rasterizing covers texels by their centres.
  const auto edge = [map_size](float ndc, float outward) {
    const float t = std::clamp((ndc * 0.5f + 0.5f) * float(map_size), 0.0f, float(map_size));
    return std::clamp(int(outward < 0 ? std::floor(t) : std::ceil(t)) + int(outward), 0, map_size);
  };
  const int x0 = edge(lo.x, -1.0f), y0 = edge(lo.y, -1.0f), x1 = edge(hi.x, 1.0f), y1 = edge(hi.y, 1.0f);
  if (x1 <= x0 || y1 <= y0) return glm::ivec4(0);
  return {x0, y0, x1 - x0, y1 - y0};
}

void ShadowPatch::restore(GLuint map_fbo) const {
  if (_rect.z <= 0 || _rect.w <= 0) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, _fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, map_fbo);
  glBlitFramebuffer(0, 0, _rect.z, _rect.w, _rect.x, _rect.y, _rect.x + _rect.z, _rect.y + _rect.w,
                    GL_DEPTH_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, map_fbo);
}

void ShadowPatch::save(GLuint map_fbo, glm::ivec4 rect) {
  _rect = rect;
  if (rect.z <= 0 || rect.w <= 0) return;
  if (rect.z > _capacity.x || rect.w > _capacity.y) {
    // Grown in steps of 64 texels, so a caster changing its size a little keeps the same storage.
    _capacity = glm::max(_capacity, (glm::ivec2(rect.z, rect.w) + 63) / 64 * 64);
    if (!_texture) {
      glGenTextures(1, &_texture);
      glGenFramebuffers(1, &_fbo);
    }
    glBindTexture(GL_TEXTURE_2D, _texture);
    // The map's format: depth blits need the same one on both sides.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, _capacity.x, _capacity.y, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
                 nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, _texture, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, map_fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _fbo);
  glBlitFramebuffer(rect.x, rect.y, rect.x + rect.z, rect.y + rect.w, 0, 0, rect.z, rect.w, GL_DEPTH_BUFFER_BIT,
                    GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, map_fbo);
}

void ShadowPatch::destroy() {
  if (_texture) {
    glDeleteFramebuffers(1, &_fbo);
    glDeleteTextures(1, &_texture);
  }
  _fbo = _texture = 0;
  _capacity = glm::ivec2(0);
  _rect = glm::ivec4(0);
}

}  // namespace qv::gl_render
