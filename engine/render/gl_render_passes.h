#pragma once
/// The GL backend of RenderServer: its programs and render targets, and the passes of a frame
/// (shadow map, sky, opaque, transparent, particles, upscale into the window).

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <string_view>
#include <vector>

#include "engine/render/frame_scene.h"
#include "engine/render/gl_program.h"
#include "engine/render/render_server.h"
#include "engine/render/shadow_patch.h"

namespace qv {

namespace gl_render {
/// The sun's shadow map edge for a 3D target of `target` pixels under a cap of `max_size`.
int shadow_map_size(glm::ivec2 target, int max_size);
/// Whether a context whose GL_RENDERER reads `gl_renderer` rasterizes on the CPU.
bool is_software_renderer(std::string_view gl_renderer);
}  // namespace gl_render

class Camera3D;
class SceneTree;
class StandardMaterial3D;

/// Owns every GL object of the renderer; made and destroyed with the renderer's context current.
struct RenderServer::GL {
  bool ok = false;
  gl_render::Program sky, blit, particles;
  /// The lit surface programs per light set and skinning, and the shadow map's programs with and
  /// without skinning; each built on first use.
  std::array<gl_render::Program, 8> mesh_variants;
  std::array<gl_render::Program, 2> depth_variants;
  GLuint empty_vao = 0;
  GLuint quad_vao = 0, quad_vbo = 0;
  GLuint instance_vbo = 0;
  GLuint shadow_fbo = 0, shadow_texture = 0;
  int shadow_size = 0;  // the edge of shadow_texture's storage, 0 before the first shadow pass
  /// What the shadow map's layer of casters that are not skinned was drawn from.
  struct ShadowLayerKey {
    struct Caster {
      const Mesh* mesh = nullptr;
      uint64_t version = 0;
      int surface = 0;
      glm::mat4 model{1.0f};
      bool operator==(const Caster&) const = default;
    };
    glm::mat4 light_view_proj{1.0f};
    int map_size = 0;
    std::vector<Caster> casters;
    bool operator==(const ShadowLayerKey&) const = default;
  };
  bool shadow_layer_in_map = false;  // the map holds the layer but where shadow_patch saved it
  gl_render::ShadowPatch shadow_patch;  // the layer's texels under the last skinned casters
  ShadowLayerKey shadow_layer_key;  // of the layer as drawn
  ShadowLayerKey shadow_last_key;   // of the last frame's casters
  uint64_t shadow_layer_generation_counter = 0;
  GLuint scene_fbo = 0, scene_color = 0, scene_depth = 0;
  glm::ivec2 scene_size{0, 0};
  // The multisampled target the 3D passes draw into when samples > 1, resolved into scene_fbo.
  GLuint msaa_fbo = 0, msaa_color = 0, msaa_depth = 0;
  int msaa_samples = 0;
  uint64_t context_generation = 0;
  float shadow_texel_world = 0.0f;  // of the last shadow pass
  float shadow_depth_range = 1.0f;
  gl_render::FrameScene frame;  // reused from frame to frame

  /// Builds the programs, the billboard quad and the shadow map; false when a program fails.
  bool init();
  /// The lit surface program for frames with or without omni lights and the sun's shadow, for
  /// skinned surfaces or all others, built when first asked for; null when it does not build.
  gl_render::Program* mesh_program(bool omni_lights, bool sun_shadow, bool skinned);
  /// The shadow map's depth-only program, with or without skinning; null when it does not build.
  gl_render::Program* depth_program(bool skinned);
  /// Deletes every GL object, unless the context that made them is gone.
  void destroy();
  void release_scene_target();
  /// Samples the context can give: `requested` clamped to GL_MAX_SAMPLES, 0 when off.
  static int supported_samples(int requested);
  /// The offscreen 3D target at `size` with `samples` (multisampled when above 1), made again
  /// when either changed.
  void ensure_scene_target(glm::ivec2 size, int samples);
  /// Draws the current camera's view and upscales it into the window.
  void draw_frame(SceneTree& tree, RenderStats& stats);

 private:
  void _set_environment_uniforms(gl_render::Program& p, const gl_render::FrameScene& scene);
  void _set_material(gl_render::Program& p, const StandardMaterial3D* m, bool blend_pass);
  void _apply_cull(const StandardMaterial3D* m, const glm::mat4& model);
  glm::mat4 _shadow_pass(gl_render::FrameScene& scene, const glm::mat4& view, Camera3D& cam, float aspect,
                         int map_size, RenderStats& stats);
  void _draw_casters(const std::vector<gl_render::DrawItem>& casters, gl_render::FrameScene& scene,
                     RenderStats& stats);
  /// Draws `items` with `rigid`, or `skinned` (when it built) for the surfaces a skeleton poses.
  void _draw_items(gl_render::Program& rigid, gl_render::Program* skinned, const std::vector<gl_render::DrawItem>& items,
                   gl_render::FrameScene& scene, bool blend, RenderStats& stats);
  void _draw_particles(gl_render::FrameScene& scene, const glm::mat4& view_proj, const glm::mat4& view,
                       RenderStats& stats);
};

}  // namespace qv
