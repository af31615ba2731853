// Level 01 in a 1280x720 window as the game runs it (services, HUD, the whole main loop), one frame
// timed interleaved with two floors on the same window and context: a bare clear-and-swap
// (`frame_over_clear_swap`) and a bare GL program that replays the surfaces the renderer drew in
// that frame, with the same shaders, passes, shadow map, resolution and multisampling but none of the engine's
// bookkeeping (`frame_over_bare_draw`). Runs on the display in DISPLAY or a private Xvfb.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <glm/gtc/type_ptr.hpp>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/application.h"
#include "engine/core/display_server.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/render/frame_scene.h"
#include "engine/render/gl_mesh.h"
#include "engine/render/gl_program.h"
#include "engine/render/gl_shaders.h"
#include "engine/render/material.h"
#include "engine/render/render_server.h"
#include "engine/render/shadow_patch.h"
#include "tests/support/xvfb_session.h"

namespace {

using namespace qv;
using Clock = std::chrono::steady_clock;

constexpr double kFrame = 1.0 / 60.0;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

/// Level 01 booted in a window, saves in a throw-away folder, the log kept quiet.
struct WindowedLevel01 {
  // Each failed step leaves `tree` null, which is the one thing a caller has to check. The data
  // folder is put into the environment before the application exists, so a lookup during boot
  // already finds it.
  WindowedLevel01() {
    if (!test::XvfbSession::ensure()) return;
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvel_frame_bench_XXXXXX").string();
    // mkdtemp replaces the XXXXXX inside the string itself, so `pattern` holds the real folder
    // name afterwards.
    if (mkdtemp(pattern.data())) home = pattern;
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    AppOptions options;
    options.size = {1280, 720};
    options.scene = "scenes/levels/level_01_own_goal";
    app = std::make_unique<Application>(options);
    if (!app->boot()) return;
    tree = app->tree();
    renderer = tree->find_extension<RenderServer>();
    // The floors issue GL calls on this window's context, so a renderer without GL counts as a
    // failed boot.
    if (!renderer || !renderer->uses_gl()) tree = nullptr;
  }
  ~WindowedLevel01() {
    // The application goes first, so that files it writes while shutting down are removed with the
    // folder. The error code overload keeps a failed removal from throwing out of the destructor.
    app.reset();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
  }

  // Declared before the application, so it is already capturing when the constructor boots the
  // level.
  LogCapture quiet;
  std::string home;
  std::unique_ptr<Application> app;
  SceneTree* tree = nullptr;
  RenderServer* renderer = nullptr;
};

/// The floor program: the renderer's shaders, its own targets, and one frame's surfaces drawn
/// straight from a flat list.
class BareDraw {
 public:
  // Builds the programs that do not depend on the frame's lights; the two mesh programs wait for
  // capture(), which knows the variant. Needs a current GL context.
  bool init() {
    const std::string common = std::string("#version 330 core\n") + gl_shaders::kCommonFragment;
    bool ok = _depth.build(gl_shaders::mesh_vertex(false), gl_shaders::kDepthFragment, "bare shadow") &&
              _depth_skinned.build(gl_shaders::mesh_vertex(true), gl_shaders::kDepthFragment, "bare shadow") &&
              _sky.build(gl_shaders::kSkyVertex, common + gl_shaders::kSkyFragment, "bare sky") &&
              _blit.build(gl_shaders::kFullscreenVertex, gl_shaders::kBlitFragment, "bare upscale");
    // A core profile context draws nothing without a bound vertex array, even for the sky and
    // upscale triangles, which use no vertex buffers.
    glGenVertexArrays(1, &_empty_vao);
    return ok;
  }
  // Deletes GL objects, so the window's context must still exist when this runs.
  ~BareDraw() {
    for (gl_render::Program* p : {&_mesh, &_mesh_skinned, &_depth, &_depth_skinned, &_sky, &_blit}) p->destroy();
    glDeleteVertexArrays(1, &_empty_vao);
    _release_targets();
  }

  /// Takes the surfaces of the frame just drawn (untimed).
  void capture(const gl_render::FrameScene& frame) {
    // Kept as a pointer, like the bone matrices below, so the frame must stay alive and unchanged
    // until draw() has replayed it.
    _frame = &frame;
    // Resolves meshes, materials and bones into plain values once, so the timed draw() only walks
    // flat lists.
    auto flatten = [&frame](const std::vector<gl_render::DrawItem>& items, std::vector<Item>& out) {
      out.clear();
      for (const auto& item : items) {
        gl_render::GLMesh* gm = gl_render::upload_mesh(*item.mesh);
        // An item whose surface index lies past the uploaded mesh's surfaces is dropped.
        if (item.surface >= int(gm->surfaces.size())) continue;
        const StandardMaterial3D* m = item.material;
        Item it;
        it.surface = gm->surfaces[size_t(item.surface)];
        it.model = item.model;
        // The inverse transpose keeps normals perpendicular to their surface under uneven scale: a
        // model scaled by (2, 1, 1) gives the diagonal (0.5, 1, 1).
        it.normal = glm::mat3(glm::transpose(glm::inverse(item.model)));
        // Bones are set only when the surface itself carries skinning data; a non-null pointer is
        // what makes _use() pick the skinned program.
        if (item.bones_index >= 0 && it.surface.skinned) it.bones = frame.bone_sets[size_t(item.bones_index)].data();
        // Without a material the item keeps its defaults: white, no texture, no emission, shaded.
        if (m) {
          it.albedo = m->albedo_color.to_vec4();
          it.texture = m->albedo_texture ? m->albedo_texture->get_gl_texture() : 0;
          it.emission = m->emission_enabled ? glm::vec3(m->emission.r, m->emission.g, m->emission.b) : glm::vec3(0);
          it.unshaded = m->shading_mode == StandardMaterial3D::SHADING_MODE_UNSHADED;
        }
        out.push_back(it);
      }
    };
    // The renderer's program for this frame's lights.
    const bool omni_lights = !frame.omnis.empty(), sun_shadow = frame.shadow_map_size > 0;
    // The first capture finds no program and builds both; later ones rebuild only when omni lights
    // or the sun's shadow appear or vanish. Compiling here keeps it out of the timed draw.
    if (!_mesh.id() || omni_lights != _omni_lights || sun_shadow != _sun_shadow) {
      _mesh.destroy();
      _mesh_skinned.destroy();
      _mesh.build(gl_shaders::mesh_vertex(false), gl_shaders::mesh_fragment(omni_lights, sun_shadow), "bare mesh");
      _mesh_skinned.build(gl_shaders::mesh_vertex(true), gl_shaders::mesh_fragment(omni_lights, sun_shadow),
                          "bare mesh");
      _omni_lights = omni_lights;
      _sun_shadow = sun_shadow;
    }
    flatten(frame.casters, _casters);
    flatten(frame.shadow_layer, _layer_casters);
    flatten(frame.opaque, _opaque);
    flatten(frame.transparent, _transparent);
    // Has to come before the layer is drawn below, since it creates the shadow map and resets the
    // layer generation when the map is new.
    _ensure_targets(frame.target_size, frame.msaa_samples, frame.shadow_map_size);
    // A layer the renderer kept from an earlier frame is drawn here, untimed, as the renderer did then.
    if (frame.shadow_from_layer && !frame.shadow_layer_drawn && frame.shadow_layer_generation != _layer_generation) {
      // Happens, for example, when the layer was drawn in a warm-up frame and the first captured
      // frame merely reuses it: this map has never held that layer, so draw() would have nothing
      // to restore.
      _begin_shadow(_shadow_fbo);
      _draw_layer();
      glDisable(GL_POLYGON_OFFSET_FILL);
    }
    // Also right when the renderer drew the layer in this very frame, because draw() will then
    // draw it into this map too.
    _layer_generation = frame.shadow_layer_generation;
  }

  // Replays the captured frame in this order: shadow map, opaque surfaces, sky, transparent
  // surfaces, multisample resolve, upscale to the window. capture() must have run first, and the
  // caller swaps the buffers.
  void draw(glm::ivec2 window) {
    const gl_render::FrameScene& f = *_frame;
    if (f.shadow_map_size > 0) {
      _begin_shadow(_shadow_fbo);
      // The map starts in one of three ways: the layer drawn anew, the kept layer with its
      // disturbed texels put back, or a plain clear when no layer is in use.
      if (f.shadow_layer_drawn)
        _draw_layer();
      else if (f.shadow_from_layer)
        _patch.restore(_shadow_fbo);
      else
        glClear(GL_DEPTH_BUFFER_BIT);
      if (f.shadow_from_layer) {
        // Saves the layer's texels before the remaining casters draw over them, so that the next
        // frame can restore them instead of drawing the layer again.
        _patch.save(_shadow_fbo, f.shadow_patch);
        glEnable(GL_SCISSOR_TEST);
        // Confines the casters to the saved rectangle; depth written outside it would stay in the
        // kept layer, as the restore covers only the patch.
        glScissor(f.shadow_patch.x, f.shadow_patch.y, f.shadow_patch.z, f.shadow_patch.w);
        _draw_casters(_casters);
        glDisable(GL_SCISSOR_TEST);
      } else {
        _draw_casters(_casters);
      }
      glDisable(GL_POLYGON_OFFSET_FILL);
    }
    // Target 0 is the window itself. Otherwise the multisampled buffer is used if there is one,
    // else the single-sample scene buffer.
    glBindFramebuffer(GL_FRAMEBUFFER, f.drawn_to_window ? 0 : _msaa_fbo ? _msaa_fbo : _scene_fbo);
    glViewport(0, 0, f.target_size.x, f.target_size.y);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    // Uniforms belong to a program, so both variants need the full set. Exposure, ambient light
    // and the sun's direction and colour are fixed values here, so the shading need not match the
    // renderer's picture.
    for (gl_render::Program* p : {&_mesh_skinned, &_mesh}) {
      glUseProgram(p->id());
      p->set("u_view_proj", f.view_proj);
      p->set("u_exposure", 1.0f);
      p->set("u_ambient", glm::vec3(0.3f));
      p->set("u_has_sun", f.sun != nullptr);
      p->set("u_sun_direction", glm::normalize(glm::vec3(0.3f, -1.0f, -0.4f)));
      p->set("u_sun_color", glm::vec3(1.0f));
      p->set("u_light_view_proj", f.light_view_proj);
      // The size of one texel in texture coordinates, such as 1/2048 for a map 2048 wide; the test
      // avoids dividing by zero when there is no map.
      p->set("u_shadow_texel", f.shadow_map_size > 0 ? 1.0f / float(f.shadow_map_size) : 0.0f);
      // Names texture unit 1, where the shadow map is bound below. Unit 0 is made active again
      // afterwards because _draw_list() and the sky bind their textures to it.
      p->set("u_shadow_map", 1);
      p->set("u_omni_count", int(f.omnis.size()));
      p->set("u_uv_scale", glm::vec2(1.0f));
    }
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, _shadow_texture);
    glActiveTexture(GL_TEXTURE0);
    _draw_list(_opaque, false);
    if (f.sky_texture) {
      // Culling is off so that the winding of the full-screen triangle does not matter, and depth
      // writes are off so that the sky leaves the opaque depth as it is for the transparent pass.
      glDisable(GL_CULL_FACE);
      glDepthMask(GL_FALSE);
      glUseProgram(_sky.id());
      _sky.set("u_inverse_view_proj", glm::inverse(f.view_proj));
      _sky.set("u_energy", 1.0f);
      _sky.set("u_exposure", 1.0f);
      glBindTexture(GL_TEXTURE_2D, f.sky_texture);
      glBindVertexArray(_empty_vao);
      glDrawArrays(GL_TRIANGLES, 0, 3);
      glDepthMask(GL_TRUE);
      glEnable(GL_CULL_FACE);
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Transparent surfaces are still tested against the opaque depth but write none, so one of
    // them cannot hide another drawn after it. They blend in the order captured from the renderer.
    glDepthMask(GL_FALSE);
    _draw_list(_transparent, true);
    // glClear obeys the depth mask, so leaving it off would stop the next depth clear from doing
    // anything.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    // The upscale samples a texture, which a multisampled renderbuffer is not, so the samples are
    // resolved into the scene buffer first. GL requires equal source and destination sizes for
    // such a blit.
    if (_msaa_fbo) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, _msaa_fbo);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _scene_fbo);
      glBlitFramebuffer(0, 0, f.target_size.x, f.target_size.y, 0, 0, f.target_size.x, f.target_size.y,
                        GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // From here the viewport is the window's, which may differ from the target size the scene was
    // drawn at.
    glViewport(0, 0, window.x, window.y);
    if (!f.drawn_to_window) {
      glUseProgram(_blit.id());
      glBindTexture(GL_TEXTURE_2D, _scene_color);
      glBindVertexArray(_empty_vao);
      glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    glBindVertexArray(0);
    glUseProgram(0);
  }

 private:
  // What one surface needs for its draw. The values are copies, but `bones` points into the
  // captured frame and is valid only as long as that is.
  struct Item {
    gl_render::GLMesh::Surface surface;
    glm::mat4 model{1.0f};
    glm::mat3 normal{1.0f};
    glm::vec4 albedo{1.0f};
    glm::vec3 emission{0.0f};
    GLuint texture = 0;
    bool unshaded = false;
    const glm::mat4* bones = nullptr;  // the skinning matrices of a posed surface
  };

  /// Binds `fbo` for depth-only drawing from the light.
  void _begin_shadow(GLuint fbo) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, _frame->shadow_map_size, _frame->shadow_map_size);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depth away from the light, more so on steep slopes, so that lit surfaces
    // do not shadow themselves. The caller turns the offset off after drawing its casters.
    glPolygonOffset(1.5f, 2.0f);
    for (gl_render::Program* p : {&_depth_skinned, &_depth}) {
      glUseProgram(p->id());
      p->set("u_view_proj", _frame->light_view_proj);
    }
  }
  /// Binds the rigid or the skinned variant of `rigid` for `it`, with its bones.
  static gl_render::Program& _use(gl_render::Program& rigid, gl_render::Program& skinned, const Item& it) {
    gl_render::Program& p = it.bones ? skinned : rigid;
    glUseProgram(p.id());
    // Uploads kMaxBones matrices whatever the size of the skeleton, so the bone set must hold at
    // least that many.
    if (it.bones)
      glUniformMatrix4fv(p.loc("u_bones"), gl_render::kMaxBones, GL_FALSE, glm::value_ptr(it.bones[0]));
    return p;
  }
  void _draw_casters(const std::vector<Item>& casters) {
    for (const Item& it : casters) {
      _use(_depth, _depth_skinned, it).set("u_model", it.model);
      gl_render::draw_surface(it.surface);
    }
  }
  /// The shadow map's layer of casters that are not skinned, as the renderer keeps it in the map.
  void _draw_layer() {
    glClear(GL_DEPTH_BUFFER_BIT);
    _draw_casters(_layer_casters);
    // Texels saved earlier belong to the previous layer; restoring them over the new one would
    // bring back old shadows.
    _patch.forget();
  }

  void _draw_list(const std::vector<Item>& items, bool blend) {
    // The flag stays in the program between calls, so the opaque list has to clear what the last
    // transparent list set.
    for (gl_render::Program* p : {&_mesh_skinned, &_mesh}) {
      glUseProgram(p->id());
      p->set("u_blend", blend);
    }
    for (const Item& it : items) {
      gl_render::Program& mesh = _use(_mesh, _mesh_skinned, it);
      mesh.set("u_model", it.model);
      mesh.set("u_normal_matrix", it.normal);
      mesh.set("u_albedo", it.albedo);
      mesh.set("u_emission", it.emission);
      mesh.set("u_unshaded", it.unshaded);
      mesh.set("u_has_texture", it.texture != 0);
      glBindTexture(GL_TEXTURE_2D, it.texture);
      gl_render::draw_surface(it.surface);
    }
  }

  void _ensure_targets(glm::ivec2 size, int samples, int shadow_size) {
    // The buffers are kept while nothing changes. The first call always gets past this, as no
    // scene buffer exists yet and the stored sizes start out impossible.
    if (size == _size && samples == _samples && shadow_size == _shadow_size && _scene_fbo) return;
    _release_targets();
    _size = size;
    _samples = samples;
    _shadow_size = shadow_size;
    // With one sample or fewer `_msaa_fbo` stays 0, which draw() reads as "draw straight into the
    // scene buffer, no resolve".
    if (samples > 1) {
      glGenRenderbuffers(1, &_msaa_color);
      glBindRenderbuffer(GL_RENDERBUFFER, _msaa_color);
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, size.x, size.y);
      glGenRenderbuffers(1, &_msaa_depth);
      glBindRenderbuffer(GL_RENDERBUFFER, _msaa_depth);
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, size.x, size.y);
      glGenFramebuffers(1, &_msaa_fbo);
      glBindFramebuffer(GL_FRAMEBUFFER, _msaa_fbo);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _msaa_color);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _msaa_depth);
    }
    glGenTextures(1, &_scene_color);
    glBindTexture(GL_TEXTURE_2D, _scene_color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter expects mipmaps, and with only level 0 present the texture
    // would be incomplete and could not be sampled. The shadow map needs the same setting.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glGenRenderbuffers(1, &_scene_depth);
    glBindRenderbuffer(GL_RENDERBUFFER, _scene_depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
    glGenFramebuffers(1, &_scene_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, _scene_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _scene_color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _scene_depth);
    if (shadow_size > 0) {
      glGenTextures(1, &_shadow_texture);
      glBindTexture(GL_TEXTURE_2D, _shadow_texture);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadow_size, shadow_size, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
                   nullptr);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      // A lookup now yields the result of comparing a reference depth with the stored one instead
      // of the depth itself.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
      glGenFramebuffers(1, &_shadow_fbo);
      glBindFramebuffer(GL_FRAMEBUFFER, _shadow_fbo);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, _shadow_texture, 0);
      // The framebuffer has no colour attachment, so its draw and read buffers are set to none to
      // make it complete.
      glDrawBuffer(GL_NONE);
      glReadBuffer(GL_NONE);
      // A new map holds no layer, so the next reused layer with a nonzero generation makes
      // capture() draw it here.
      _layer_generation = 0;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  void _release_targets() {
    for (GLuint* fbo : {&_scene_fbo, &_shadow_fbo, &_msaa_fbo})
      if (*fbo) glDeleteFramebuffers(1, fbo);
    for (GLuint* tex : {&_scene_color, &_shadow_texture})
      if (*tex) glDeleteTextures(1, tex);
    // The saved texels were taken from the shadow map deleted above and mean nothing for its
    // successor.
    _patch.destroy();
    for (GLuint* rb : {&_scene_depth, &_msaa_color, &_msaa_depth})
      if (*rb) glDeleteRenderbuffers(1, rb);
    // Zeroed names make a second release harmless and tell _ensure_targets() and draw() what does
    // not exist.
    _scene_fbo = _shadow_fbo = _msaa_fbo = 0;
    _scene_color = _shadow_texture = _scene_depth = _msaa_color = _msaa_depth = 0;
  }

  gl_render::Program _mesh, _mesh_skinned, _depth, _depth_skinned, _sky, _blit;
  // The variant the two mesh programs were last built for; it has meaning only once `_mesh` has
  // been built.
  bool _omni_lights = false, _sun_shadow = false;
  GLuint _empty_vao = 0;
  GLuint _scene_fbo = 0, _scene_color = 0, _scene_depth = 0, _shadow_fbo = 0, _shadow_texture = 0;
  gl_render::ShadowPatch _patch;   // the layer's texels under the skinned casters, as the renderer saves them
  uint64_t _layer_generation = 0;  // of the renderer's layer the map holds
  GLuint _msaa_fbo = 0, _msaa_color = 0, _msaa_depth = 0;
  glm::ivec2 _size{0, 0};
  int _samples = -1;
  int _shadow_size = -1;
  const gl_render::FrameScene* _frame = nullptr;
  std::vector<Item> _casters, _layer_casters, _opaque, _transparent;
};

// Each iteration runs the engine's frame, the clear and the bare draw in turn, so that slow drift
// in machine speed touches all three alike. Only the engine's frame is reported as the iteration
// time; the floors feed the ratios.
void BM_Level01WindowedFrame(benchmark::State& state) {
  WindowedLevel01 level;
  if (!level.tree) {
    state.SkipWithError("level 01 did not open a GL window");
    return;
  }
  // Declared after the level and therefore destroyed before it, while the GL context its
  // destructor needs still exists.
  BareDraw bare;
  if (!bare.init()) {
    state.SkipWithError("the floor's shaders did not build");
    return;
  }
  SceneTree& tree = *level.tree;
  DisplayServer& display = tree.display();
  // Ten untimed frames let first-use work such as uploads happen before the measurement.
  for (int i = 0; i < 10; ++i) tree.iteration(kFrame);
  glm::ivec2 window = display.window_get_size();
  double frame_total = 0.0, clear_total = 0.0, bare_total = 0.0;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    tree.iteration(kFrame);
    // Waits until the GPU has finished, so the time covers the drawing itself and not just the
    // queuing of commands. Both floors end the same way.
    glFinish();
    double frame = seconds_since(start);
    state.SetIterationTime(frame);
    frame_total += frame;

    const gl_render::FrameScene* drawn = level.renderer->last_frame();
    if (!drawn) {
      state.SkipWithError("the renderer drew no frame");
      return;
    }
    // Runs between two timed spans, so flattening, shader builds and a missing shadow layer count
    // towards none of them.
    bare.capture(*drawn);

    start = Clock::now();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, window.x, window.y);
    glClearColor(0.3f, 0.3f, 0.3f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    display.swap_buffers();
    glFinish();
    clear_total += seconds_since(start);

    start = Clock::now();
    bare.draw(window);
    display.swap_buffers();
    glFinish();
    bare_total += seconds_since(start);
  }
  const RenderStats& stats = level.renderer->get_stats();
  // A ratio of totals, not a mean of per-frame ratios: 300 ms of frames over 200 ms of floor gives
  // 1.5. The lower bound guards against dividing by zero.
  state.counters["frame_over_clear_swap"] = frame_total / std::max(clear_total, 1e-12);
  state.counters["frame_over_bare_draw"] = frame_total / std::max(bare_total, 1e-12);
  // The draw counts come from the renderer's stats as they stand after the loop and are not
  // averaged over the iterations.
  state.counters["draw_calls"] = stats.draw_calls;
  state.counters["shadow_casters"] = stats.shadow_casters;
  state.counters["surfaces"] = stats.opaque_surfaces + stats.transparent_surfaces;
}
BENCHMARK(BM_Level01WindowedFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
