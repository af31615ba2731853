#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/display_server.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/viewport.h"
#include "engine/render/camera3d.h"
#include "engine/render/cpu_particles3d.h"
#include "engine/render/environment.h"
#include "engine/render/gl_shaders.h"
#include "engine/render/light3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance3d.h"
#include "engine/render/render_module.h"
#include "engine/render/skeleton3d.h"

namespace qv {

namespace {

constexpr int kMaxOmniLights = 8;
constexpr int kMaxBones = 64;
constexpr int kShadowMapSize = 2048;

// --- GL helpers -----------------------------------------------------------------------------------

GLuint compile_stage(GLenum stage, const std::string& source, const char* label) {
  GLuint s = glCreateShader(stage);
  const char* src = source.c_str();
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof(log), nullptr, log);
    log_error("Render: the %s shader does not compile: %s", label, log);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

GLuint link_program(const std::string& vs, const std::string& fs, const char* label) {
  GLuint v = compile_stage(GL_VERTEX_SHADER, vs, label);
  GLuint f = compile_stage(GL_FRAGMENT_SHADER, fs, label);
  if (!v || !f) {
    if (v) glDeleteShader(v);
    if (f) glDeleteShader(f);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(p, sizeof(log), nullptr, log);
    log_error("Render: the %s shader does not link: %s", label, log);
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

/// A program with its uniform locations looked up once by name.
class Program {
 public:
  bool build(const std::string& vs, const std::string& fs, const char* label) {
    _locations.clear();
    _id = link_program(vs, fs, label);
    return _id != 0;
  }
  void destroy() {
    if (_id) glDeleteProgram(_id);
    _id = 0;
    _locations.clear();
  }
  GLuint id() const { return _id; }
  /// Keyed by the name's address: callers pass literals, so a lookup is one hash of a pointer.
  GLint loc(const char* name) {
    auto it = _locations.find(name);
    if (it != _locations.end()) return it->second;
    GLint l = glGetUniformLocation(_id, name);
    _locations.emplace(name, l);
    return l;
  }
  void set(const char* n, int v) { glUniform1i(loc(n), v); }
  void set(const char* n, bool v) { glUniform1i(loc(n), v ? 1 : 0); }
  void set(const char* n, float v) { glUniform1f(loc(n), v); }
  void set(const char* n, const glm::vec2& v) { glUniform2fv(loc(n), 1, glm::value_ptr(v)); }
  void set(const char* n, const glm::vec3& v) { glUniform3fv(loc(n), 1, glm::value_ptr(v)); }
  void set(const char* n, const glm::vec4& v) { glUniform4fv(loc(n), 1, glm::value_ptr(v)); }
  void set(const char* n, const glm::mat3& v) { glUniformMatrix3fv(loc(n), 1, GL_FALSE, glm::value_ptr(v)); }
  void set(const char* n, const glm::mat4& v) { glUniformMatrix4fv(loc(n), 1, GL_FALSE, glm::value_ptr(v)); }

 private:
  GLuint _id = 0;
  std::unordered_map<const char*, GLint> _locations;
};

struct Vertex {
  float position[3];
  float normal[3];
  float uv[2];
  float color[4];
  int32_t bones[4];
  float weights[4];
};

/// The GPU copy of a mesh: one vertex array per surface.
struct GLMesh : MeshGpuData {
  struct Surface {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
    bool indexed = false;
    bool skinned = false;
  };
  uint64_t version = 0;
  uint64_t context_generation = 0;
  std::vector<Surface> surfaces;

  ~GLMesh() override { release(); }
  void release() {
    if (gl_context::is_current() && context_generation == gl_context::generation()) {
      for (Surface& s : surfaces) {
        glDeleteVertexArrays(1, &s.vao);
        glDeleteBuffers(1, &s.vbo);
        if (s.ibo) glDeleteBuffers(1, &s.ibo);
      }
    }
    surfaces.clear();
  }
};

void set_vertex_layout() {
  const auto stride = GLsizei(sizeof(Vertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, uv)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, color)));
  glEnableVertexAttribArray(4);
  glVertexAttribIPointer(4, 4, GL_INT, stride, reinterpret_cast<void*>(offsetof(Vertex, bones)));
  glEnableVertexAttribArray(5);
  glVertexAttribPointer(5, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, weights)));
}

GLMesh* upload_mesh(const Mesh& mesh) {
  auto& slot = mesh.gpu_data();
  // Reading the arrays first lets a primitive mesh rebuild (and bump its version) before the check.
  const int count = mesh.get_surface_count();
  for (int i = 0; i < count; ++i) (void)mesh.surface_get_arrays(i);
  auto* gl = dynamic_cast<GLMesh*>(slot.get());
  if (gl && gl->version == mesh.get_version() && gl->context_generation == gl_context::generation()) return gl;
  if (!gl) {
    slot = std::make_unique<GLMesh>();
    gl = static_cast<GLMesh*>(slot.get());
  }
  if (gl->context_generation != gl_context::generation()) gl->surfaces.clear();  // names of an old context
  gl->release();
  gl->version = mesh.get_version();
  gl->context_generation = gl_context::generation();
  for (int i = 0; i < count; ++i) {
    const SurfaceArrays& a = mesh.surface_get_arrays(i);
    GLMesh::Surface s;
    std::vector<Vertex> verts(a.vertices.size());
    for (size_t v = 0; v < verts.size(); ++v) {
      Vertex& out = verts[v];
      const Vector3& p = a.vertices[v];
      Vector3 n = v < a.normals.size() ? a.normals[v] : Vector3(0, 1, 0);
      Vector2 uv = v < a.uvs.size() ? a.uvs[v] : Vector2(0.0f);
      Color c = v < a.colors.size() ? a.colors[v] : Color();
      glm::ivec4 b = v < a.bones.size() ? a.bones[v] : glm::ivec4(0);
      Vector4 w = v < a.weights.size() ? a.weights[v] : Vector4(0.0f);
      out = Vertex{{p.x, p.y, p.z}, {n.x, n.y, n.z}, {uv.x, uv.y}, {c.r, c.g, c.b, c.a}, {b.x, b.y, b.z, b.w},
                   {w.x, w.y, w.z, w.w}};
    }
    s.skinned = !a.bones.empty();
    glGenVertexArrays(1, &s.vao);
    glBindVertexArray(s.vao);
    glGenBuffers(1, &s.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(Vertex)), verts.data(), GL_STATIC_DRAW);
    set_vertex_layout();
    if (!a.indices.empty()) {
      glGenBuffers(1, &s.ibo);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.ibo);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(a.indices.size() * sizeof(uint32_t)), a.indices.data(),
                   GL_STATIC_DRAW);
      s.indexed = true;
    }
    s.count = GLsizei(a.corner_count());
    glBindVertexArray(0);
    gl->surfaces.push_back(s);
  }
  return gl;
}

void draw_surface(const GLMesh::Surface& s) {
  glBindVertexArray(s.vao);
  if (s.indexed)
    glDrawElements(GL_TRIANGLES, s.count, GL_UNSIGNED_INT, nullptr);
  else
    glDrawArrays(GL_TRIANGLES, 0, s.count);
}

// --- The frame's scene ----------------------------------------------------------------------------

struct DrawItem {
  Mesh* mesh = nullptr;
  int surface = 0;
  const StandardMaterial3D* material = nullptr;  // null: the default material
  glm::mat4 model{1.0f};
  int bones_index = -1;  // into FrameScene::bone_sets
  float depth = 0.0f;    // view distance, for sorting transparent surfaces
  bool cast_shadow = true;
};

struct ParticleItem {
  CPUParticles3D* node = nullptr;
  const StandardMaterial3D* material = nullptr;
  float depth = 0.0f;
};

struct FrameScene {
  Camera3D* camera = nullptr;
  const Environment* environment = nullptr;
  DirectionalLight3D* sun = nullptr;
  std::vector<OmniLight3D*> omnis;
  std::vector<DrawItem> opaque;
  std::vector<DrawItem> transparent;
  std::vector<DrawItem> casters;
  std::vector<ParticleItem> particles;
  std::vector<std::vector<glm::mat4>> bone_sets;
};

struct Frustum {
  std::array<glm::vec4, 6> planes;

  static Frustum from(const glm::mat4& m) {
    Frustum f;
    glm::mat4 t = glm::transpose(m);
    f.planes = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
    for (auto& p : f.planes) p /= glm::length(glm::vec3(p));
    return f;
  }
  bool intersects(const AABB& box) const {
    for (const auto& p : planes) {
      glm::vec3 n(p);
      glm::vec3 positive = box.position + glm::vec3(n.x >= 0 ? box.size.x : 0, n.y >= 0 ? box.size.y : 0,
                                                    n.z >= 0 ? box.size.z : 0);
      if (glm::dot(n, positive) + p.w < 0.0f) return false;
    }
    return true;
  }
};

const StandardMaterial3D* as_standard(const std::shared_ptr<Material>& m) {
  return dynamic_cast<const StandardMaterial3D*>(m.get());
}

bool is_blended(const StandardMaterial3D* m) { return m && m->is_transparent(); }

/// Skinning matrices for a mesh instance (relative to the instance), or -1 when not skinned.
int collect_bones(FrameScene& scene, const MeshInstance3D& mi) {
  auto* skel = mi.get_node_as<Skeleton3D>(mi.skeleton);
  if (!skel) return -1;
  std::vector<Transform3D> xforms = skel->compute_skinning_transforms(mi.skin.get());
  // Vertices are in skeleton space once skinned; the instance's model matrix is applied after.
  glm::mat4 to_instance = (mi.get_global_transform().affine_inverse() * skel->get_global_transform()).to_mat4();
  std::vector<glm::mat4> bones(size_t(kMaxBones), glm::mat4(1.0f));
  for (size_t i = 0; i < xforms.size() && i < size_t(kMaxBones); ++i) bones[i] = to_instance * xforms[i].to_mat4();
  scene.bone_sets.push_back(std::move(bones));
  return int(scene.bone_sets.size()) - 1;
}

void collect_node(FrameScene& scene, Node* node, const Frustum& frustum, const glm::mat4& view) {
  if (auto* n3 = dynamic_cast<Node3D*>(node); n3 && !n3->is_visible()) return;

  if (auto* mi = dynamic_cast<MeshInstance3D*>(node); mi && mi->mesh) {
    Mesh* mesh = mi->mesh.get();
    Transform3D global = mi->get_global_transform();
    bool skinned = false;
    for (int s = 0; s < mesh->get_surface_count(); ++s) skinned |= !mesh->surface_get_arrays(s).bones.empty();
    int bones = skinned ? collect_bones(scene, *mi) : -1;
    AABB world_box = mesh->get_aabb().transformed(global);
    // Posed skinned meshes leave their rest bounds: never culled.
    bool visible = bones >= 0 || frustum.intersects(world_box);
    glm::vec3 center = world_box.get_center();
    float depth = -(view * glm::vec4(center, 1.0f)).z;
    for (int s = 0; s < mesh->get_surface_count(); ++s) {
      if (mesh->surface_get_arrays(s).corner_count() == 0) continue;
      DrawItem item{mesh, s, as_standard(mi->get_active_material(s)), global.to_mat4(), bones, depth,
                    mi->cast_shadow == GeometryInstance3D::SHADOW_CASTING_SETTING_ON};
      if (item.cast_shadow && !is_blended(item.material)) scene.casters.push_back(item);
      if (!visible) continue;
      (is_blended(item.material) ? scene.transparent : scene.opaque).push_back(item);
    }
  } else if (auto* cp = dynamic_cast<CPUParticles3D*>(node)) {
    if (cp->get_active_count() > 0) {
      const StandardMaterial3D* m = as_standard(cp->material_override);
      if (!m && cp->mesh && cp->mesh->get_surface_count() > 0) m = as_standard(cp->mesh->surface_get_material(0));
      float depth = -(view * glm::vec4(cp->get_global_position(), 1.0f)).z;
      scene.particles.push_back({cp, m, depth});
    }
  } else if (auto* sun = dynamic_cast<DirectionalLight3D*>(node)) {
    if (!scene.sun) scene.sun = sun;
  } else if (auto* omni = dynamic_cast<OmniLight3D*>(node)) {
    if (omni->light_energy > 0.0f && omni->omni_range > 0.0f) scene.omnis.push_back(omni);
  } else if (auto* we = dynamic_cast<WorldEnvironment*>(node)) {
    if (!scene.environment && we->environment) scene.environment = we->environment.get();
  }
  for (Node* child : node->get_children()) collect_node(scene, child, frustum, view);
}

Camera3D* find_camera(Node* node) {
  if (auto* c = dynamic_cast<Camera3D*>(node)) return c;
  for (Node* child : node->get_children())
    if (Camera3D* c = find_camera(child)) return c;
  return nullptr;
}

glm::vec3 rgb(const Color& c, float energy = 1.0f) { return glm::vec3(c.r, c.g, c.b) * energy; }

}  // namespace

// --- The GL backend -------------------------------------------------------------------------------

struct RenderServer::GL {
  bool ok = false;
  Program mesh, depth, sky, blit, particles;
  GLuint empty_vao = 0;
  GLuint quad_vao = 0, quad_vbo = 0;
  GLuint instance_vbo = 0;
  GLuint shadow_fbo = 0, shadow_texture = 0;
  GLuint scene_fbo = 0, scene_color = 0, scene_depth = 0;
  glm::ivec2 scene_size{0, 0};
  // The multisampled target the 3D passes draw into when samples > 1, resolved into scene_fbo.
  GLuint msaa_fbo = 0, msaa_color = 0, msaa_depth = 0;
  int msaa_samples = 0;
  uint64_t context_generation = 0;
  float shadow_texel_world = 0.0f;  // of the last shadow pass
  float shadow_depth_range = 1.0f;

  bool init() {
    const std::string common = std::string("#version 330 core\n") + gl_shaders::kCommonFragment;
    ok = mesh.build(gl_shaders::kMeshVertex, common + gl_shaders::kMeshFragment, "mesh") &&
         depth.build(gl_shaders::kMeshVertex, gl_shaders::kDepthFragment, "shadow") &&
         sky.build(gl_shaders::kFullscreenVertex, common + gl_shaders::kSkyFragment, "sky") &&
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
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowMapSize, kShadowMapSize, 0, GL_DEPTH_COMPONENT,
                 GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadow_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_texture, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
  }

  void destroy() {
    if (!gl_context::is_current() || context_generation != gl_context::generation()) return;
    for (Program* p : {&mesh, &depth, &sky, &blit, &particles}) p->destroy();
    glDeleteVertexArrays(1, &empty_vao);
    glDeleteVertexArrays(1, &quad_vao);
    glDeleteBuffers(1, &quad_vbo);
    glDeleteBuffers(1, &instance_vbo);
    glDeleteFramebuffers(1, &shadow_fbo);
    glDeleteTextures(1, &shadow_texture);
    release_scene_target();
  }

  void release_scene_target() {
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

  /// Samples the context can give: `requested` clamped to GL_MAX_SAMPLES, 0 when off.
  static int supported_samples(int requested) {
    if (requested <= 1) return 0;
    GLint max_samples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
    return max_samples > 1 ? std::min(requested, int(max_samples)) : 0;
  }

  void ensure_scene_target(glm::ivec2 size, int samples) {
    if (size == scene_size && scene_fbo && samples == msaa_samples) return;
    release_scene_target();
    scene_size = size;
    msaa_samples = samples;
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
        log_warning("Render: no %dx multisampled %dx%d 3D target; drawing without multisampling.", samples,
                    size.x, size.y);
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

  void draw_frame(SceneTree& tree, RenderStats& stats);

 private:
  void _set_environment_uniforms(Program& p, const FrameScene& scene);
  void _set_material(Program& p, const StandardMaterial3D* m, bool blend_pass);
  void _apply_cull(const StandardMaterial3D* m, const glm::mat4& model);
  glm::mat4 _shadow_pass(FrameScene& scene, const glm::mat4& view, Camera3D& cam, float aspect, RenderStats& stats);
  void _draw_items(const std::vector<DrawItem>& items, FrameScene& scene, bool blend, RenderStats& stats);
  void _draw_particles(FrameScene& scene, const glm::mat4& view_proj, const glm::mat4& view, RenderStats& stats);
};

void RenderServer::GL::_set_environment_uniforms(Program& p, const FrameScene& scene) {
  const Environment* env = scene.environment;
  p.set("u_fog_enabled", env && env->fog_enabled);
  p.set("u_fog_color", env ? rgb(env->fog_light_color) : glm::vec3(0.0f));
  p.set("u_fog_density", env ? std::max(env->fog_density, 0.0f) : 0.0f);
  p.set("u_tonemap", env ? int(env->tonemap_mode) : 0);
  p.set("u_exposure", env ? env->tonemap_exposure : 1.0f);
  p.set("u_white", env ? std::max(env->tonemap_white, 0.01f) : 1.0f);
}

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

glm::mat4 RenderServer::GL::_shadow_pass(FrameScene& scene, const glm::mat4& view, Camera3D& cam, float aspect,
                                         RenderStats& stats) {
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
      for (float sx : {-1.0f, 1.0f}) corners[k++] = glm::vec3(inv_view * glm::vec4(sx * t * aspect * d, sy * t * d, -d, 1));
  glm::vec3 center(0.0f);
  for (const auto& c : corners) center += c / 8.0f;
  float radius = 0.0f;
  for (const auto& c : corners) radius = std::max(radius, glm::length(c - center));
  radius = std::ceil(radius);
  glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  glm::mat4 light_view = glm::lookAt(glm::vec3(0.0f), dir, up);
  // Snap the centre to whole shadow texels so shadows do not shimmer as the camera moves.
  float texel = 2.0f * radius / float(kShadowMapSize);
  glm::vec3 lc = glm::vec3(light_view * glm::vec4(center, 1.0f));
  lc.x = std::floor(lc.x / texel) * texel;
  lc.y = std::floor(lc.y / texel) * texel;
  // Reach 200 units toward the light so casters outside the view still shadow it.
  glm::mat4 proj = glm::ortho(lc.x - radius, lc.x + radius, lc.y - radius, lc.y + radius, -lc.z - radius - 200.0f,
                              -lc.z + radius);
  glm::mat4 light_vp = proj * light_view;
  shadow_texel_world = texel;
  shadow_depth_range = 2.0f * radius + 200.0f;

  glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
  glViewport(0, 0, kShadowMapSize, kShadowMapSize);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 2.0f);
  glUseProgram(depth.id());
  depth.set("u_view_proj", light_vp);
  depth.set("u_uv_scale", glm::vec2(1.0f));
  Frustum light_frustum = Frustum::from(light_vp);
  for (const DrawItem& item : scene.casters) {
    GLMesh* gm = upload_mesh(*item.mesh);
    if (item.surface >= int(gm->surfaces.size())) continue;
    if (item.bones_index < 0 && !light_frustum.intersects(item.mesh->get_aabb().transformed(Transform3D::from_mat4(item.model))))
      continue;
    depth.set("u_model", item.model);
    depth.set("u_normal_matrix", glm::mat3(1.0f));
    bool skinned = item.bones_index >= 0 && gm->surfaces[size_t(item.surface)].skinned;
    depth.set("u_skinned", skinned);
    if (skinned)
      glUniformMatrix4fv(depth.loc("u_bones"), kMaxBones, GL_FALSE,
                         glm::value_ptr(scene.bone_sets[size_t(item.bones_index)][0]));
    draw_surface(gm->surfaces[size_t(item.surface)]);
    ++stats.shadow_casters;
    ++stats.draw_calls;
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  return light_vp;
}

void RenderServer::GL::_draw_items(const std::vector<DrawItem>& items, FrameScene& scene, bool blend,
                                   RenderStats& stats) {
  for (const DrawItem& item : items) {
    GLMesh* gm = upload_mesh(*item.mesh);
    if (item.surface >= int(gm->surfaces.size())) continue;
    _set_material(mesh, item.material, blend);
    _apply_cull(item.material, item.model);
    mesh.set("u_model", item.model);
    mesh.set("u_normal_matrix", glm::mat3(glm::transpose(glm::inverse(item.model))));
    bool skinned = item.bones_index >= 0 && gm->surfaces[size_t(item.surface)].skinned;
    mesh.set("u_skinned", skinned);
    if (skinned)
      glUniformMatrix4fv(mesh.loc("u_bones"), kMaxBones, GL_FALSE,
                         glm::value_ptr(scene.bone_sets[size_t(item.bones_index)][0]));
    draw_surface(gm->surfaces[size_t(item.surface)]);
    ++stats.draw_calls;
    ++(blend ? stats.transparent_surfaces : stats.opaque_surfaces);
  }
}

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

void RenderServer::GL::draw_frame(SceneTree& tree, RenderStats& stats) {
  Viewport* root = tree.get_root();
  Vector2i window = tree.display().window_get_size();
  if (window.x <= 0 || window.y <= 0) window = Vector2i(root->get_size());
  window = glm::max(window, Vector2i(1));
  float scale = clamp(root->scaling_3d_scale, 0.1f, 2.0f);
  glm::ivec2 target = glm::max(glm::ivec2(glm::round(Vector2(window) * scale)), glm::ivec2(1));
  ensure_scene_target(target, supported_samples(root->msaa_3d));
  stats.msaa_samples = msaa_samples;

  auto* cam = dynamic_cast<Camera3D*>(root->get_camera_3d());
  if (!cam) {
    cam = find_camera(root);
    if (cam) cam->make_current();
  }

  FrameScene scene;
  scene.camera = cam;
  glm::mat4 view(1.0f), proj(1.0f);
  float aspect = float(target.x) / float(target.y);
  if (cam) {
    view = cam->get_view_matrix();
    proj = cam->get_projection_matrix(Vector2(target));
  }
  glm::mat4 view_proj = proj * view;
  Frustum frustum = Frustum::from(view_proj);
  collect_node(scene, root, frustum, view);

  // The omni lights nearest the camera (by the edge of their range) light the frame.
  if (cam && int(scene.omnis.size()) > kMaxOmniLights) {
    Vector3 eye = cam->get_global_position();
    auto reach = [&eye](OmniLight3D* o) { return glm::length(o->get_global_position() - eye) - o->omni_range; };
    std::stable_sort(scene.omnis.begin(), scene.omnis.end(),
                     [&reach](OmniLight3D* a, OmniLight3D* b) { return reach(a) < reach(b); });
  }
  if (int(scene.omnis.size()) > kMaxOmniLights) scene.omnis.resize(kMaxOmniLights);

  const Environment* env = scene.environment;
  Color bg = env && env->background_mode != Environment::BG_CLEAR_COLOR ? env->background_color
                                                                        : Color(0.3f, 0.3f, 0.3f, 1.0f);
  glm::mat4 light_vp(1.0f);
  bool shadows = cam && scene.sun && scene.sun->shadow_enabled;
  if (shadows) light_vp = _shadow_pass(scene, view, *cam, aspect, stats);

  glBindFramebuffer(GL_FRAMEBUFFER, msaa_fbo ? msaa_fbo : scene_fbo);
  glViewport(0, 0, target.x, target.y);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  float bg_energy = env ? env->background_energy_multiplier : 1.0f;
  glClearColor(bg.r * bg_energy, bg.g * bg_energy, bg.b * bg_energy, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  if (cam) {
    // Sky behind everything.
    const PanoramaSkyMaterial* sky_mat =
        env && env->background_mode == Environment::BG_SKY && env->sky
            ? dynamic_cast<const PanoramaSkyMaterial*>(env->sky->sky_material.get())
            : nullptr;
    GLuint pano = sky_mat && sky_mat->panorama ? sky_mat->panorama->get_gl_texture() : 0;
    if (pano) {
      glDisable(GL_DEPTH_TEST);
      glDisable(GL_CULL_FACE);
      glUseProgram(sky.id());
      _set_environment_uniforms(sky, scene);
      sky.set("u_inverse_view_proj", glm::inverse(proj * glm::mat4(glm::mat3(view))));
      sky.set("u_energy", sky_mat->energy_multiplier * bg_energy);
      sky.set("u_panorama", 0);
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, pano);
      glBindVertexArray(empty_vao);
      glDrawArrays(GL_TRIANGLES, 0, 3);
      ++stats.draw_calls;
    }

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glUseProgram(mesh.id());
    _set_environment_uniforms(mesh, scene);
    mesh.set("u_view_proj", view_proj);
    mesh.set("u_camera_position", glm::vec3(glm::inverse(view)[3]));
    glm::vec3 ambient = env ? rgb(env->ambient_light_color, env->ambient_light_energy) : glm::vec3(0.25f);
    mesh.set("u_ambient", ambient);
    mesh.set("u_has_sun", scene.sun != nullptr);
    if (scene.sun) {
      mesh.set("u_sun_direction", -glm::normalize(scene.sun->get_global_transform().basis[2]));
      mesh.set("u_sun_color", rgb(scene.sun->light_color, scene.sun->light_energy));
    }
    mesh.set("u_sun_shadow", shadows);
    mesh.set("u_light_view_proj", light_vp);
    // Offsets of about one shadow texel keep lit surfaces from shadowing themselves.
    float normal_offset = std::max(scene.sun ? scene.sun->shadow_bias : 0.0f, shadow_texel_world * 0.75f);
    mesh.set("u_shadow_normal_offset", normal_offset);
    mesh.set("u_shadow_depth_bias", shadow_texel_world / std::max(shadow_depth_range, 1e-3f));
    mesh.set("u_shadow_texel", 1.0f / float(kShadowMapSize));
    mesh.set("u_albedo_texture", 0);
    mesh.set("u_shadow_map", 1);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadow_texture);
    glActiveTexture(GL_TEXTURE0);
    std::array<glm::vec4, kMaxOmniLights> omni_pos{}, omni_col{};
    for (size_t i = 0; i < scene.omnis.size(); ++i) {
      OmniLight3D* o = scene.omnis[i];
      omni_pos[i] = glm::vec4(o->get_global_position(), std::max(o->omni_range, 0.001f));
      omni_col[i] = glm::vec4(rgb(o->light_color, o->light_energy), o->omni_attenuation);
    }
    mesh.set("u_omni_count", int(scene.omnis.size()));
    glUniform4fv(mesh.loc("u_omni_position_range"), kMaxOmniLights, glm::value_ptr(omni_pos[0]));
    glUniform4fv(mesh.loc("u_omni_color_attenuation"), kMaxOmniLights, glm::value_ptr(omni_col[0]));
    stats.omni_lights = int(scene.omnis.size());

    // Opaque: front to back so depth rejects hidden fragments early.
    std::sort(scene.opaque.begin(), scene.opaque.end(),
              [](const DrawItem& a, const DrawItem& b) { return a.depth < b.depth; });
    glDisable(GL_BLEND);
    _draw_items(scene.opaque, scene, false, stats);

    // Transparent: back to front, blended, without depth writes.
    std::stable_sort(scene.transparent.begin(), scene.transparent.end(),
                     [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    _draw_items(scene.transparent, scene, true, stats);
    glDepthMask(GL_TRUE);

    _draw_particles(scene, view_proj, view, stats);
  }

  if (msaa_fbo) {
    // Resolve the samples into the texture the upscale reads.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msaa_fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scene_fbo);
    glBlitFramebuffer(0, 0, target.x, target.y, 0, 0, target.x, target.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }

  // Upscale (or copy) the 3D image into the window, then leave GL as later passes expect.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, window.x, window.y);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  glUseProgram(blit.id());
  blit.set("u_source", 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, scene_color);
  glBindVertexArray(empty_vao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats.draw_calls;
  glBindVertexArray(0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glUseProgram(0);
  glDepthMask(GL_TRUE);
}

// --- RenderServer ---------------------------------------------------------------------------------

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

namespace {

/// Copies each finished frame (UI included) before it is presented, so a screenshot taken after
/// the frame can still read it: after the swap the back buffer's contents are undefined.
class FrameCapture : public TreeExtension {
 public:
  explicit FrameCapture(SceneTree& tree) : _tree(tree) {}
  ~FrameCapture() override { release(); }

  bool enabled = false;
  int render_priority() const override { return 1000; }

  void render() override {
    if (!enabled || !gl_context::is_current()) return;
    Vector2i size = glm::max(_tree.display().window_get_size(), Vector2i(1));
    if (size != _size || !_fbo || _generation != gl_context::generation()) _allocate(size);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _fbo);
    glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    _has_frame = true;
  }

  std::shared_ptr<Image> read() {
    if (!_has_frame || !gl_context::is_current() || _generation != gl_context::generation()) return nullptr;
    std::vector<uint8_t> pixels(size_t(_size.x) * size_t(_size.y) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, _fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, _size.x, _size.y, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL rows start at the bottom; images start at the top.
    std::vector<uint8_t> flipped(pixels.size());
    const size_t row = size_t(_size.x) * 4;
    for (int y = 0; y < _size.y; ++y)
      std::copy_n(&pixels[size_t(_size.y - 1 - y) * row], row, &flipped[size_t(y) * row]);
    for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
    return std::make_shared<Image>(_size.x, _size.y, std::move(flipped));
  }

  void release() {
    if (gl_context::is_current() && _generation == gl_context::generation()) {
      if (_fbo) glDeleteFramebuffers(1, &_fbo);
      if (_color) glDeleteRenderbuffers(1, &_color);
    }
    _fbo = _color = 0;
    _has_frame = false;
  }

 private:
  void _allocate(Vector2i size) {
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

  SceneTree& _tree;
  GLuint _fbo = 0, _color = 0;
  Vector2i _size{0, 0};
  uint64_t _generation = 0;
  bool _has_frame = false;
};

}  // namespace

std::shared_ptr<Image> RenderServer::capture_frame() {
  if (!_use_gl || !_gl || !_gl->ok) return nullptr;
  return _tree.extension<FrameCapture>().read();
}

void install_render(SceneTree& tree, bool use_gl) {
  RenderServer& rs = tree.extension<RenderServer>();
  FrameCapture& capture = tree.extension<FrameCapture>();
  capture.release();
  capture.enabled = false;
  if (rs._gl) {
    rs._gl->destroy();
    rs._gl.reset();
    gl_context::set_current(false);
  }
  rs._use_gl = false;
  if (!use_gl) return;
  gl_context::set_current(true);
  rs._gl = std::make_unique<RenderServer::GL>();
  if (!rs._gl->init()) {
    log_error("Render: the GL renderer could not start; 3D is not drawn.");
    return;
  }
  rs._use_gl = true;
  capture.enabled = true;
}

bool save_screenshot(SceneTree& tree, const std::string& png_path) {
  RenderServer* rs = tree.find_extension<RenderServer>();
  if (!rs || !rs->uses_gl()) {
    log_error("Cannot save screenshot '%s': no frame is drawn without a GL renderer.", png_path);
    return false;
  }
  auto image = rs->capture_frame();
  return image && image->save_png(png_path);
}

}  // namespace qv
