/*
 * Draws one frame of 3D: shadow map, opaque surfaces, sky, transparent surfaces, particles, then a
 * copy into the window where an offscreen target was used. draw_frame runs the passes and keeps
 * what they share in one FrameScene, cleared and refilled before the passes read it. The shadow
 * pass comes first because the mesh programs sample its map and need the texel size and depth
 * range it leaves in the members. init makes the fixed GL objects, while further shader variants
 * and the offscreen target are made when a frame needs them.
 */
#include "engine/render/gl_render_passes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <string>

#include "engine/core/display_server.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/viewport.h"
#include "engine/render/camera3d.h"
#include "engine/render/cpu_particles3d.h"
#include "engine/render/environment.h"
#include "engine/render/gl_mesh.h"
#include "engine/render/gl_shaders.h"
#include "engine/render/light3d.h"
#include "engine/render/material.h"

namespace qv {

using namespace gl_render;

namespace {

// Below this the shadow of a character-sized caster blurs away over a typical shadow distance.
constexpr int kMinShadowMapSize = 1024;

glm::vec3 rgb(const Color& c, float energy = 1.0f) { return glm::vec3(c.r, c.g, c.b) * energy; }

/// Gives the depth texture `texture` storage of `size` x `size` texels.
void allocate_depth_texture(GLuint texture, int size) {
  // The null data pointer leaves the texels undefined, so the map must be cleared before use.
  // Storage is replaced under the same texture name, which keeps the attachment to shadow_fbo.
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
}

}  // namespace

// The longer side of the target is rounded up to a power of two, raised to kMinShadowMapSize, then
// capped by max_size. A 1280 x 720 target gives 2048 and an 800 x 600 one gives 1024 when the cap
// allows it. The cap wins over the minimum: max_size 512 gives 512, and a max_size of 0 still
// leaves 64.
int gl_render::shadow_map_size(glm::ivec2 target, int max_size) {
  const int fit = int(std::bit_ceil(unsigned(std::max({target.x, target.y, 1}))));
  return std::min(std::max(fit, kMinShadowMapSize), std::max(max_size, 64));
}

// Variants are built on first use and found by a three-bit index: omni lights count 4, the sun
// shadow 2, skinning 1, so (true, false, true) is slot 5. An id of 0 marks a variant not built
// yet. Callers must handle the null returned when the shaders fail.
gl_render::Program* RenderServer::GL::mesh_program(bool omni_lights, bool sun_shadow, bool skinned) {
  Program& p = mesh_variants[size_t(omni_lights) * 4 + size_t(sun_shadow) * 2 + size_t(skinned)];
  if (!p.id() &&
      !p.build(gl_shaders::mesh_vertex(skinned), gl_shaders::mesh_fragment(omni_lights, sun_shadow), "mesh"))
    return nullptr;
  return &p;
}

// Shares the vertex source of the mesh pass, so the same code places a caster in the map and in
// the view.
gl_render::Program* RenderServer::GL::depth_program(bool skinned) {
  Program& p = depth_variants[size_t(skinned)];
  if (!p.id() && !p.build(gl_shaders::mesh_vertex(skinned), gl_shaders::kDepthFragment, "shadow")) return nullptr;
  return &p;
}

bool gl_render::is_software_renderer(std::string_view gl_renderer) {
  for (std::string_view name : {"llvmpipe", "softpipe", "swrast", "SwiftShader", "Software Rasterizer", "Software Renderer",
                                 "Basic Render Driver"})
    if (gl_renderer.find(name) != std::string_view::npos) return true;
  return false;
}

// Needs a current GL context. The chain stops at the first program that fails and returns false
// before the buffers, textures and framebuffer are generated. The shadow map gets no storage here,
// since its size depends on the frame's target.
bool RenderServer::GL::init() {
  const std::string common = std::string("#version 330 core\n") + gl_shaders::kCommonFragment;
  // The sunlit variant every stadium draws is built now, the others when a frame needs them.
  ok = mesh_program(false, true, false) && depth_program(false) &&
       sky.build(gl_shaders::kSkyVertex, common + gl_shaders::kSkyFragment, "sky") &&
       blit.build(gl_shaders::kFullscreenVertex, gl_shaders::kBlitFragment, "upscale") &&
       particles.build(gl_shaders::kParticleVertex, common + gl_shaders::kParticleFragment, "particle");
  if (!ok) return false;
  context_generation = gl_context::generation();
  glGenVertexArrays(1, &empty_vao);

  // A unit quad facing +Z for billboards, with per-instance centre/scale and colour.
  const Vertex quad[6] = {
      {{-0.5f, -0.5f, 0}, {0, 0, 1}, {0, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {{0.5f, -0.5f, 0}, {0, 0, 1}, {1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {{0.5f, 0.5f, 0}, {0, 0, 1}, {1, 0}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {{-0.5f, -0.5f, 0}, {0, 0, 1}, {0, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {{0.5f, 0.5f, 0}, {0, 0, 1}, {1, 0}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {{-0.5f, 0.5f, 0}, {0, 0, 1}, {0, 0}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  glGenVertexArrays(1, &quad_vao);
  glBindVertexArray(quad_vao);
  glGenBuffers(1, &quad_vbo);
  glBindBuffer(GL_ARRAY_BUFFER, quad_vbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
  set_vertex_layout();
  glGenBuffers(1, &instance_vbo);
  glBindVertexArray(0);

  glGenTextures(1, &shadow_texture);
  glBindTexture(GL_TEXTURE_2D, shadow_texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Compare mode makes a lookup return the result of testing a reference depth against the stored
  // one, passing when the reference is less or equal. With linear filtering the driver can blend
  // neighbouring results, which softens the shadow's edge.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &shadow_fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_texture, 0);
  // This framebuffer holds depth alone. Without a colour attachment, the draw and read buffers
  // must be off for it to count as complete.
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return true;
}

// Deletes nothing when no context is current or another generation has replaced the one init() ran
// in, because the stored numbers could then name other objects. When it does run, resetting the
// shadow size and both layer keys makes a later shadow pass allocate and draw from scratch.
void RenderServer::GL::destroy() {
  if (!gl_context::is_current() || context_generation != gl_context::generation()) return;
  for (Program* p : {&sky, &blit, &particles}) p->destroy();
  for (Program& p : mesh_variants) p.destroy();
  for (Program& p : depth_variants) p.destroy();
  glDeleteVertexArrays(1, &empty_vao);
  glDeleteVertexArrays(1, &quad_vao);
  glDeleteBuffers(1, &quad_vbo);
  glDeleteBuffers(1, &instance_vbo);
  glDeleteFramebuffers(1, &shadow_fbo);
  glDeleteTextures(1, &shadow_texture);
  shadow_size = 0;
  shadow_patch.destroy();
  shadow_layer_in_map = false;
  shadow_layer_key = shadow_last_key = {};
  release_scene_target();
}

void RenderServer::GL::release_scene_target() {
  if (scene_fbo) glDeleteFramebuffers(1, &scene_fbo);
  if (scene_color) glDeleteTextures(1, &scene_color);
  if (scene_depth) glDeleteRenderbuffers(1, &scene_depth);
  if (msaa_fbo) glDeleteFramebuffers(1, &msaa_fbo);
  for (GLuint* rb : {&msaa_color, &msaa_depth})
    if (*rb) glDeleteRenderbuffers(1, rb);
  scene_fbo = scene_color = scene_depth = msaa_fbo = msaa_color = msaa_depth = 0;
  scene_size = {0, 0};
  msaa_samples = 0;
}

// Returns 0, not 1, for no multisampling, and draw_frame tests for that value. A request for 8 on
// a driver with a maximum of 4 gives 4.
int RenderServer::GL::supported_samples(int requested) {
  if (requested <= 1) return 0;
  GLint max_samples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
  return max_samples > 1 ? std::min(requested, int(max_samples)) : 0;
}

void RenderServer::GL::ensure_scene_target(glm::ivec2 size, int samples) {
  if (size == scene_size && scene_fbo && samples == msaa_samples) return;
  release_scene_target();
  scene_size = size;
  msaa_samples = samples;
  // Multisampled drawing needs two targets: the samples go into these renderbuffers and are later
  // resolved into scene_color, since the upscale reads an ordinary texture.
  if (samples > 1) {
    glGenRenderbuffers(1, &msaa_color);
    glBindRenderbuffer(GL_RENDERBUFFER, msaa_color);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, size.x, size.y);
    glGenRenderbuffers(1, &msaa_depth);
    glBindRenderbuffer(GL_RENDERBUFFER, msaa_depth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, size.x, size.y);
    glGenFramebuffers(1, &msaa_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, msaa_fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaa_color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msaa_depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      log_warning("Render: no %dx multisampled %dx%d 3D target; drawing without multisampling.", samples, size.x,
                  size.y);
      glDeleteFramebuffers(1, &msaa_fbo);
      glDeleteRenderbuffers(1, &msaa_color);
      glDeleteRenderbuffers(1, &msaa_depth);
      msaa_fbo = msaa_color = msaa_depth = 0;
      msaa_samples = 0;
    }
  }
  glGenTextures(1, &scene_color);
  glBindTexture(GL_TEXTURE_2D, scene_color);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenRenderbuffers(1, &scene_depth);
  glBindRenderbuffer(GL_RENDERBUFFER, scene_depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
  glGenFramebuffers(1, &scene_fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, scene_fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, scene_color, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, scene_depth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    log_error("Render: the %dx%d 3D target is incomplete.", size.x, size.y);
}

// Uniforms go to the program in use, so p must be bound before the call. Without an environment,
// fog is off, the tone mapping mode is 0, and exposure and white are 1.
void RenderServer::GL::_set_environment_uniforms(Program& p, const FrameScene& scene) {
  const Environment* env = scene.environment;
  p.set("u_fog_enabled", env && env->fog_enabled);
  p.set("u_fog_color", env ? rgb(env->fog_light_color) : glm::vec3(0.0f));
  p.set("u_fog_density", env ? std::max(env->fog_density, 0.0f) : 0.0f);
  p.set("u_tonemap", env ? int(env->tonemap_mode) : 0);
  p.set("u_exposure", env ? env->tonemap_exposure : 1.0f);
  p.set("u_white", env ? std::max(env->tonemap_white, 0.01f) : 1.0f);
}

// Expects p to be in use. A surface without a material gets the defaults of StandardMaterial3D,
// and the values are written again for each item, since uniforms keep what the previous one left.
void RenderServer::GL::_set_material(Program& p, const StandardMaterial3D* m, bool blend_pass) {
  static const StandardMaterial3D kDefault;
  if (!m) m = &kDefault;
  p.set("u_albedo", m->albedo_color.to_vec4());
  GLuint tex = m->albedo_texture ? m->albedo_texture->get_gl_texture() : 0;
  p.set("u_has_texture", tex != 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, tex);
  p.set("u_use_vertex_color", m->vertex_color_use_as_albedo);
  p.set("u_emission", m->emission_enabled ? rgb(m->emission, m->emission_energy) : glm::vec3(0.0f));
  p.set("u_unshaded", m->shading_mode == StandardMaterial3D::SHADING_MODE_UNSHADED);
  p.set("u_roughness", m->roughness);
  p.set("u_metallic", m->metallic);
  p.set("u_uv_scale", glm::vec2(m->uv1_scale.x, m->uv1_scale.y));
  p.set("u_blend", blend_pass);
}

// Sets the state in full for each item, since GL keeps it from one draw to the next. Scaling by
// (-1, 1, 1) gives a determinant of -1, so clockwise triangles then count as front faces and the
// same side stays visible.
void RenderServer::GL::_apply_cull(const StandardMaterial3D* m, const glm::mat4& model) {
  auto mode = m ? m->cull_mode : StandardMaterial3D::CULL_BACK;
  if (mode == StandardMaterial3D::CULL_DISABLED) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
    glCullFace(mode == StandardMaterial3D::CULL_FRONT ? GL_FRONT : GL_BACK);
  }
  // A mirroring transform turns the winding around.
  glFrontFace(glm::determinant(glm::mat3(model)) < 0.0f ? GL_CW : GL_CCW);
}

// Fits an orthographic projection to the view, drops casters that cannot matter, and draws the
// rest into the shadow map, reusing unchanged ones already in it where it can. It edits
// scene.casters and sets the texel size and depth range that draw_frame turns into shadow offsets.
// Returns the matrix from world space to the map's clip space.
glm::mat4 RenderServer::GL::_shadow_pass(FrameScene& scene, const glm::mat4& view, Camera3D& cam, float aspect,
                                         int map_size, RenderStats& stats) {
  DirectionalLight3D& sun = *scene.sun;
  Transform3D lt = sun.get_global_transform();
  glm::vec3 dir = -glm::normalize(lt.basis[2]);
  // Fit a sphere around the camera's view slice up to the shadow distance.
  float far_d = std::min(cam.far, std::max(sun.shadow_max_distance, 1.0f));
  float near_d = std::max(cam.near, 0.01f);
  float t = std::tan(deg_to_rad(cam.fov) * 0.5f);
  glm::mat4 inv_view = glm::inverse(view);
  glm::vec3 corners[8];
  int k = 0;
  for (float d : {near_d, far_d})
    for (float sy : {-1.0f, 1.0f})
      for (float sx : {-1.0f, 1.0f})
        corners[k++] = glm::vec3(inv_view * glm::vec4(sx * t * aspect * d, sy * t * d, -d, 1));
  glm::vec3 center(0.0f);
  for (const auto& c : corners) center += c / 8.0f;
  float radius = 0.0f;
  for (const auto& c : corners) radius = std::max(radius, glm::length(c - center));
  // Rounding up absorbs tiny float differences in the corners that would otherwise change the
  // radius, and with it the texel size, from frame to frame. A sphere also keeps its size when the
  // camera turns.
  radius = std::ceil(radius);
  // lookAt needs an up vector that is not parallel to the direction, so a near-vertical sun uses
  // Z.
  glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  glm::mat4 light_view = glm::lookAt(glm::vec3(0.0f), dir, up);
  // Snap the centre to whole shadow texels so shadows do not shimmer as the camera moves.
  float texel = 2.0f * radius / float(map_size);
  // Snapping is done in light space, whose x and y run along the map's axes. With a radius of 50
  // and a 2048 map, a texel is 100 / 2048, about 0.049 units, and the centre moves in steps of
  // that size.
  glm::vec3 lc = glm::vec3(light_view * glm::vec4(center, 1.0f));
  lc.x = std::floor(lc.x / texel) * texel;
  lc.y = std::floor(lc.y / texel) * texel;
  // Reach 200 units toward the light so casters outside the view still shadow it.
  glm::mat4 proj =
      glm::ortho(lc.x - radius, lc.x + radius, lc.y - radius, lc.y + radius, -lc.z - radius - 200.0f, -lc.z + radius);
  glm::mat4 light_vp = proj * light_view;
  shadow_texel_world = texel;
  shadow_depth_range = 2.0f * radius + 200.0f;

  // Reallocating loses any layer kept in the map. The map size is part of the layer key, so a
  // resized map does not pass as current.
  if (map_size != shadow_size) {
    allocate_depth_texture(shadow_texture, map_size);
    shadow_size = map_size;
  }
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  // With culling off, both sides of a triangle cast. The polygon offset pushes the stored depth
  // away from the light, more on steep slopes, to counter self-shadowing.
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 2.0f);
  // Uniforms shared by the casters are set once per program here, so _draw_casters sets just what
  // differs per item. The skinned variant is not asked for while no caster has bones.
  for (bool skinned : {false, true}) {
    if (skinned && std::none_of(scene.casters.begin(), scene.casters.end(),
                                [](const DrawItem& item) { return item.bones_index >= 0; }))
      continue;
    if (Program* depth = depth_program(skinned)) {
      glUseProgram(depth->id());
      depth->set("u_view_proj", light_vp);
      depth->set("u_uv_scale", glm::vec2(1.0f));
    }
  }
  // A caster is drawn when it lies in the map and its shadow, swept along the light, can reach the
  // view (every surface in view that the map covers samples it, past the shadow distance too).
  Frustum light_frustum = Frustum::from(light_vp);
  Frustum view_frustum = Frustum::from(scene.view_proj);
  std::erase_if(scene.casters, [&](const DrawItem& item) {
    // The mesh's box does not follow the bones, so skinned casters are kept untested.
    if (item.bones_index >= 0) return false;
    AABB box = item.mesh->get_aabb().transformed(Transform3D::from_mat4(item.model));
    return !light_frustum.intersects(box) || !view_frustum.intersects_swept(box, dir);
  });
  scene.light_view_proj = light_vp;
  scene.shadow_map_size = map_size;
  stats.shadow_map_size = map_size;
  stats.shadow_casters = int(scene.casters.size());

  // Casters that are not skinned go into a layer kept in the map from frame to frame: once they,
  // the light's projection and the map size stayed the same for two frames, the map keeps them and
  // only the skinned casters are drawn over it, after saving the texels they can cover; the next
  // frame puts those back first.
  ShadowLayerKey key{light_vp, map_size, {}};
  for (const DrawItem& item : scene.casters)
    if (item.bones_index < 0) key.casters.push_back({item.mesh, item.mesh->get_version(), item.surface, item.model});
  // Both comparisons must come before the move below, which hands over key's contents. For a scene
  // at rest, frame 1 finds no match and draws everything, frame 2 matches shadow_last_key and
  // draws the layer, and frame 3 matches shadow_layer_key and reuses it. A change in a rigid
  // caster's mesh version or matrix, in the light's projection or in the map size starts this
  // again.
  const bool layer_current = shadow_layer_in_map && key == shadow_layer_key;
  const bool draw_layer = !layer_current && key == shadow_last_key;
  shadow_last_key = std::move(key);
  if (layer_current || draw_layer) {
    // Rigid casters move to the front and then into shadow_layer, so scene.casters holds just the
    // skinned ones from here on. The caster count in stats was taken before the split and covers
    // both.
    auto skinned = std::stable_partition(scene.casters.begin(), scene.casters.end(),
                                         [](const DrawItem& item) { return item.bones_index < 0; });
    scene.shadow_layer.assign(scene.casters.begin(), skinned);
    scene.casters.erase(scene.casters.begin(), skinned);
    scene.shadow_from_layer = true;
    scene.shadow_layer_drawn = draw_layer;
  }

  glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
  glViewport(0, 0, map_size, map_size);
  if (layer_current) {
    // The map still shows the skinned casters drawn over the layer last time; putting the saved
    // texels back leaves the bare layer.
    shadow_patch.restore(shadow_fbo);
  } else {
    glClear(GL_DEPTH_BUFFER_BIT);
    // The clear wipes the whole map, so texels saved earlier no longer belong to it and must not
    // be restored.
    shadow_patch.forget();
    shadow_layer_in_map = draw_layer;
    if (draw_layer) {
      _draw_casters(scene.shadow_layer, scene, stats);
      // key was moved from, so the copy comes from shadow_last_key. The counter then marks this as
      // a new layer for readers of scene.shadow_layer_generation.
      shadow_layer_key = shadow_last_key;
      ++shadow_layer_generation_counter;
    }
  }
  scene.shadow_layer_generation = shadow_layer_generation_counter;
  if (scene.shadow_from_layer) {
    scene.shadow_patch = caster_texels(scene.casters, scene, light_vp, map_size);
    // Saving must come before the skinned casters are drawn, or the copy would hold them too. The
    // scissor keeps the drawing inside the saved rectangle, so a later restore can undo everything
    // this step changed.
    shadow_patch.save(shadow_fbo, scene.shadow_patch);
    glEnable(GL_SCISSOR_TEST);
    glScissor(scene.shadow_patch.x, scene.shadow_patch.y, scene.shadow_patch.z, scene.shadow_patch.w);
    _draw_casters(scene.casters, scene, stats);
    glDisable(GL_SCISSOR_TEST);
  } else {
    _draw_casters(scene.casters, scene, stats);
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  return light_vp;
}

// Needs the shadow framebuffer bound and the shared uniforms of the depth programs set. If the
// skinned program could not be built, a skinned surface is drawn by the rigid one in its unposed
// shape; without that one too, it is skipped.
void RenderServer::GL::_draw_casters(const std::vector<DrawItem>& casters, FrameScene& scene, RenderStats& stats) {
  Program* rigid = depth_program(false);
  GLuint bound = 0;
  for (const DrawItem& item : casters) {
    GLMesh* gm = upload_mesh(*item.mesh);
    if (item.surface >= int(gm->surfaces.size())) continue;
    const bool skinned_surface = item.bones_index >= 0 && gm->surfaces[size_t(item.surface)].skinned;
    Program* depth = skinned_surface ? depth_program(true) : nullptr;
    const bool skinned = depth != nullptr;
    if (!depth) depth = rigid;
    if (!depth) continue;
    if (depth->id() != bound) glUseProgram(bound = depth->id());
    depth->set("u_model", item.model);
    if (skinned)
      glUniformMatrix4fv(depth->loc("u_bones"), kMaxBones, GL_FALSE,
                         glm::value_ptr(scene.bone_sets[size_t(item.bones_index)][0]));
    draw_surface(gm->surfaces[size_t(item.surface)]);
    ++stats.draw_calls;
  }
}

// Draws items in the order given, so the caller sorts them. The frame's uniforms must already be
// set on both programs, since this sets just material, transform and bones. A null skinned_program
// draws posed items unposed.
void RenderServer::GL::_draw_items(Program& rigid, Program* skinned_program, const std::vector<DrawItem>& items,
                                   FrameScene& scene, bool blend, RenderStats& stats) {
  GLuint bound = 0;
  for (const DrawItem& item : items) {
    GLMesh* gm = upload_mesh(*item.mesh);
    if (item.surface >= int(gm->surfaces.size())) continue;
    const bool skinned = skinned_program && item.bones_index >= 0 && gm->surfaces[size_t(item.surface)].skinned;
    Program& mesh = skinned ? *skinned_program : rigid;
    if (mesh.id() != bound) glUseProgram(bound = mesh.id());
    _set_material(mesh, item.material, blend);
    _apply_cull(item.material, item.model);
    mesh.set("u_model", item.model);
    // The inverse transpose keeps normals perpendicular to the surface under uneven scaling: with
    // a scale of (2, 1, 1) a normal's x is halved, not doubled.
    mesh.set("u_normal_matrix", glm::mat3(glm::transpose(glm::inverse(item.model))));
    if (skinned)
      glUniformMatrix4fv(mesh.loc("u_bones"), kMaxBones, GL_FALSE,
                         glm::value_ptr(scene.bone_sets[size_t(item.bones_index)][0]));
    draw_surface(gm->surfaces[size_t(item.surface)]);
    ++stats.draw_calls;
    ++(blend ? stats.transparent_surfaces : stats.opaque_surfaces);
  }
}

// Draws one instanced batch per particle node, farthest node first, since blending depends on
// order; particles inside a node are not sorted. With no nodes it returns before touching GL
// state. Otherwise blending stays on, and draw_frame turns it off afterwards.
void RenderServer::GL::_draw_particles(FrameScene& scene, const glm::mat4& view_proj, const glm::mat4& view,
                                       RenderStats& stats) {
  if (scene.particles.empty()) return;
  std::sort(scene.particles.begin(), scene.particles.end(),
            [](const ParticleItem& a, const ParticleItem& b) { return a.depth > b.depth; });
  glm::mat4 inv_view = glm::inverse(view);
  glUseProgram(particles.id());
  _set_environment_uniforms(particles, scene);
  particles.set("u_view_proj", view_proj);
  particles.set("u_camera_right", glm::vec3(inv_view[0]));
  particles.set("u_camera_up", glm::vec3(inv_view[1]));
  particles.set("u_camera_position", glm::vec3(inv_view[3]));
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  std::vector<float> data;
  for (const ParticleItem& item : scene.particles) {
    CPUParticles3D& cp = *item.node;
    data.clear();
    int live = 0;
    for (const auto& p : cp.get_particles()) {
      if (!p.active) continue;
      Color c = cp.color_at(p.age / p.life);
      // Eight floats per particle, position and scale then colour, match the 32-byte stride and
      // the 16-byte colour offset of attributes 6 and 7 below.
      data.insert(data.end(), {p.position.x, p.position.y, p.position.z, p.scale, c.r, c.g, c.b, c.a});
      ++live;
    }
    if (live == 0) continue;
    static const StandardMaterial3D kDefault;
    const StandardMaterial3D* m = item.material ? item.material : &kDefault;
    particles.set("u_albedo", m->albedo_color.to_vec4());
    GLuint tex = m->albedo_texture ? m->albedo_texture->get_gl_texture() : 0;
    particles.set("u_has_texture", tex != 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex);
    particles.set("u_albedo_texture", 0);
    particles.set("u_emission", m->emission_enabled ? rgb(m->emission, m->emission_energy) : glm::vec3(0.0f));
    particles.set("u_blend", true);
    particles.set("u_model", cp.local_coords ? cp.get_global_transform().to_mat4() : glm::mat4(1.0f));

    const GLMesh::Surface* surface = nullptr;
    GLuint vao = quad_vao;
    GLsizei count = 6;
    if (cp.mesh && cp.mesh->get_surface_count() > 0) {
      GLMesh* gm = upload_mesh(*cp.mesh);
      if (!gm->surfaces.empty()) {
        surface = &gm->surfaces[0];
        vao = surface->vao;
        count = surface->count;
      }
    }
    particles.set("u_billboard", surface == nullptr);
    glBindVertexArray(vao);
    // Binding another array buffer leaves attributes 0 to 5 alone, because each keeps the buffer
    // that was bound when its pointer was set. A divisor of 1 advances 6 and 7 once per instance
    // instead of once per vertex.
    glBindBuffer(GL_ARRAY_BUFFER, instance_vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.data(), GL_STREAM_DRAW);
    glEnableVertexAttribArray(6);
    glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
    glVertexAttribDivisor(6, 1);
    glEnableVertexAttribArray(7);
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), reinterpret_cast<void*>(4 * sizeof(float)));
    glVertexAttribDivisor(7, 1);
    if (surface && surface->indexed)
      glDrawElementsInstanced(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr, live);
    else
      glDrawArraysInstanced(GL_TRIANGLES, 0, count, live);
    // Mesh vertex arrays are shared with normal drawing: leave them without instance streams.
    glDisableVertexAttribArray(6);
    glDisableVertexAttribArray(7);
    glBindVertexArray(0);
    stats.particles += live;
    ++stats.draw_calls;
  }
  glDepthMask(GL_TRUE);
}

// Without a camera or a usable lit program, the window gets just the background colour. On return
// the window framebuffer is bound, and depth test, blending and culling are off.
void RenderServer::GL::draw_frame(SceneTree& tree, RenderStats& stats) {
  Viewport* root = tree.get_root();
  Vector2i window = tree.display().window_get_size();
  if (window.x <= 0 || window.y <= 0) window = Vector2i(root->get_size());
  window = glm::max(window, Vector2i(1));
  float scale = clamp(root->scaling_3d_scale, 0.1f, 2.0f);
  // A 1920 x 1080 window at scale 0.5 gives a 960 x 540 target; at 1.0 the two are equal and,
  // without multisampling, no offscreen target is needed.
  glm::ivec2 target = glm::max(glm::ivec2(glm::round(Vector2(window) * scale)), glm::ivec2(1));
  const int samples = supported_samples(root->msaa_3d);
  // At the window's own size without multisampling the passes draw straight into the window: an
  // offscreen target would only be copied over unchanged.
  const bool to_window = target == glm::ivec2(window) && samples == 0;
  if (to_window)
    release_scene_target();
  else
    ensure_scene_target(target, samples);
  stats.msaa_samples = msaa_samples;

  auto* cam = dynamic_cast<Camera3D*>(root->get_camera_3d());
  if (!cam) {
    cam = find_camera(root);
    if (cam) cam->make_current();
  }

  FrameScene& scene = frame;
  scene.clear();
  scene.camera = cam;
  scene.target_size = target;
  scene.msaa_samples = msaa_samples;
  scene.drawn_to_window = to_window;
  glm::mat4 view(1.0f), proj(1.0f);
  float aspect = float(target.x) / float(target.y);
  if (cam) {
    view = cam->get_view_matrix();
    proj = cam->get_projection_matrix(Vector2(target));
  }
  glm::mat4 view_proj = proj * view;
  scene.view_proj = view_proj;
  Frustum frustum = Frustum::from(view_proj);
  collect_node(scene, root, frustum, view);

  // The omni lights nearest the camera (by the edge of their range) light the frame.
  if (cam && int(scene.omnis.size()) > kMaxOmniLights) {
    Vector3 eye = cam->get_global_position();
    // An omni light 30 units away with range 25 has a reach of 5 and ranks before one 10 units
    // away with range 2, whose reach is 8. A negative value means the camera is inside the range.
    auto reach = [&eye](OmniLight3D* o) { return glm::length(o->get_global_position() - eye) - o->omni_range; };
    std::stable_sort(scene.omnis.begin(), scene.omnis.end(),
                     [&reach](OmniLight3D* a, OmniLight3D* b) { return reach(a) < reach(b); });
  }
  if (int(scene.omnis.size()) > kMaxOmniLights) scene.omnis.resize(kMaxOmniLights);

  const Environment* env = scene.environment;
  // In sky mode background_color is still the clear colour, so it shows when the sky has no
  // panorama texture.
  Color bg = env && env->background_mode != Environment::BG_CLEAR_COLOR ? env->background_color
                                                                        : Color(0.3f, 0.3f, 0.3f, 1.0f);
  const PanoramaSkyMaterial* sky_mat = env && env->background_mode == Environment::BG_SKY && env->sky
                                           ? dynamic_cast<const PanoramaSkyMaterial*>(env->sky->sky_material.get())
                                           : nullptr;
  // Textures upload before the shadow map exists: one read from a file frees its decoded pixels
  // once uploaded, so the peak never holds those pixels, their GPU copy and the map at once.
  for (const auto* items : {&scene.opaque, &scene.transparent})
    for (const DrawItem& item : *items)
      if (item.material && item.material->albedo_texture) item.material->albedo_texture->get_gl_texture();
  if (sky_mat && sky_mat->panorama) sky_mat->panorama->get_gl_texture();
  glm::mat4 light_vp(1.0f);
  bool shadows = cam && scene.sun && scene.sun->shadow_enabled;
  if (shadows)
    light_vp = _shadow_pass(scene, view, *cam, aspect, shadow_map_size(target, root->directional_shadow_size), stats);

  glBindFramebuffer(GL_FRAMEBUFFER, to_window ? 0 : msaa_fbo ? msaa_fbo : scene_fbo);
  glViewport(0, 0, target.x, target.y);
  glDisable(GL_BLEND);
  // glClear obeys the depth mask, so depth writes must be on before the clear or old depth would
  // remain.
  glDepthMask(GL_TRUE);
  float bg_energy = env ? env->background_energy_multiplier : 1.0f;
  glClearColor(bg.r * bg_energy, bg.g * bg_energy, bg.b * bg_energy, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  const bool omni_lights = !scene.omnis.empty();
  Program* lit = cam ? mesh_program(omni_lights, shadows, false) : nullptr;
  auto posed = [](const DrawItem& item) { return item.bones_index >= 0; };
  Program* lit_skinned = lit && (std::any_of(scene.opaque.begin(), scene.opaque.end(), posed) ||
                                 std::any_of(scene.transparent.begin(), scene.transparent.end(), posed))
                             ? mesh_program(omni_lights, shadows, true)
                             : nullptr;
  if (lit) {
    Program& mesh = *lit;
    glEnable(GL_DEPTH_TEST);
    // Less-or-equal lets the sky, drawn at the far plane, pass against the cleared depth of 1.0.
    glDepthFunc(GL_LEQUAL);
    const glm::vec3 camera_position = glm::vec3(glm::inverse(view)[3]);
    const glm::vec3 ambient = env ? rgb(env->ambient_light_color, env->ambient_light_energy) : glm::vec3(0.25f);
    // Offsets of about one shadow texel keep lit surfaces from shadowing themselves.
    const float normal_offset = std::max(scene.sun ? scene.sun->shadow_bias : 0.0f, shadow_texel_world * 0.75f);
    std::array<glm::vec4, kMaxOmniLights> omni_pos{}, omni_col{};
    for (size_t i = 0; i < scene.omnis.size(); ++i) {
      OmniLight3D* o = scene.omnis[i];
      omni_pos[i] = glm::vec4(o->get_global_position(), std::max(o->omni_range, 0.001f));
      omni_col[i] = glm::vec4(rgb(o->light_color, o->light_energy), o->omni_attenuation);
    }
    for (Program* p : {lit_skinned, lit}) {
      if (!p) continue;
      // Uniform values are stored per program, so both get the full set. A variant whose shader
      // lacks a name gets location -1, which GL silently ignores.
      glUseProgram(p->id());
      _set_environment_uniforms(*p, scene);
      p->set("u_view_proj", view_proj);
      p->set("u_camera_position", camera_position);
      p->set("u_ambient", ambient);
      p->set("u_has_sun", scene.sun != nullptr);
      if (scene.sun) {
        p->set("u_sun_direction", -glm::normalize(scene.sun->get_global_transform().basis[2]));
        p->set("u_sun_color", rgb(scene.sun->light_color, scene.sun->light_energy));
      }
      p->set("u_light_view_proj", light_vp);
      p->set("u_shadow_normal_offset", normal_offset);
      // Orthographic depth is linear, so dividing by the range turns a world length into map
      // depth. A radius of 50 gives a range of 2 * 50 + 200 = 300, and a texel of 0.049 becomes
      // about 0.00016.
      p->set("u_shadow_depth_bias", shadow_texel_world / std::max(shadow_depth_range, 1e-3f));
      p->set("u_shadow_texel", 1.0f / float(std::max(shadow_size, 1)));
      p->set("u_albedo_texture", 0);
      p->set("u_shadow_map", 1);
      p->set("u_omni_count", int(scene.omnis.size()));
      glUniform4fv(p->loc("u_omni_position_range"), kMaxOmniLights, glm::value_ptr(omni_pos[0]));
      glUniform4fv(p->loc("u_omni_color_attenuation"), kMaxOmniLights, glm::value_ptr(omni_col[0]));
    }
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadow_texture);
    glActiveTexture(GL_TEXTURE0);
    stats.omni_lights = int(scene.omnis.size());

    // Opaque: front to back so depth rejects hidden fragments early.
    std::sort(scene.opaque.begin(), scene.opaque.end(),
              [](const DrawItem& a, const DrawItem& b) { return a.depth < b.depth; });
    glDisable(GL_BLEND);
    _draw_items(mesh, lit_skinned, scene.opaque, scene, false, stats);

    // The sky after the opaque surfaces, at the far plane: only pixels nothing covers shade it.
    GLuint pano = sky_mat && sky_mat->panorama ? sky_mat->panorama->get_gl_texture() : 0;
    scene.sky_texture = pano;
    if (pano) {
      glDisable(GL_CULL_FACE);
      glDepthMask(GL_FALSE);
      glUseProgram(sky.id());
      _set_environment_uniforms(sky, scene);
      // Dropping the view's translation keeps the sky infinitely far away: it turns with the
      // camera but does not shift as the camera moves.
      sky.set("u_inverse_view_proj", glm::inverse(proj * glm::mat4(glm::mat3(view))));
      sky.set("u_energy", sky_mat->energy_multiplier * bg_energy);
      sky.set("u_panorama", 0);
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, pano);
      // The sky triangle reads no vertex buffers, but the core profile still refuses to draw
      // without a vertex array bound.
      glBindVertexArray(empty_vao);
      glDrawArrays(GL_TRIANGLES, 0, 3);
      glDepthMask(GL_TRUE);
      ++stats.draw_calls;
    }

    // Transparent: back to front, blended, without depth writes.
    std::stable_sort(scene.transparent.begin(), scene.transparent.end(),
                     [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });
    glEnable(GL_BLEND);
    // Colour blends by source alpha, but alpha itself uses a factor of GL_ONE so that the target
    // stays opaque: over alpha 1, a source of 0.5 gives 0.5 + 1 * 0.5 = 1, where GL_SRC_ALPHA
    // would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    _draw_items(mesh, lit_skinned, scene.transparent, scene, true, stats);
    glDepthMask(GL_TRUE);

    _draw_particles(scene, view_proj, view, stats);
  }

  if (msaa_fbo) {
    // Resolve the samples into the texture the upscale reads.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msaa_fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scene_fbo);
    // Both rectangles must have the same size when samples are resolved, so scaling is left to the
    // blit program below. Depth is not copied, as the steps below do not test it.
    glBlitFramebuffer(0, 0, target.x, target.y, 0, 0, target.x, target.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }

  // Upscale (or copy) the 3D image into the window, then leave GL as later passes expect.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, window.x, window.y);
  // Depth test or culling left on by the passes above could reject the full-window triangle, and a
  // mirrored item may have left clockwise as the front face.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  if (!to_window) {
    glUseProgram(blit.id());
    blit.set("u_source", 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, scene_color);
    glBindVertexArray(empty_vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.draw_calls;
  }
  glBindVertexArray(0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glUseProgram(0);
  glDepthMask(GL_TRUE);
}

}  // namespace qv
