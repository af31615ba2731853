/*
 * Copies the surfaces of a mesh into OpenGL buffers and draws one surface from them. upload_mesh
 * packs the arrays into interleaved vertices, and set_vertex_layout tells the vertex array where
 * each attribute starts. The copy hangs on the mesh itself and is reused until the mesh version or
 * the GL context generation changes. Packing and layout both follow the same VertexStreams, so a
 * change to one must be made in the other; draw_surface supplies constants for the streams that
 * were left out.
 */
#include "engine/render/gl_mesh.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

namespace qv::gl_render {

void set_vertex_layout(VertexStreams streams) {
  const GLsizei stride = streams.stride();
  auto at = [](size_t offset) { return reinterpret_cast<void*>(offset); };
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, uv)));
  // A full Vertex is 80 bytes, with colour at 32, bones at 48 and weights at 64. Without colours
  // the stride is 64, and bones move down to 32 and weights to 48.
  size_t offset = offsetof(Vertex, color);
  if (streams.colors) {
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, at(offset));
    offset += sizeof(Vertex::color);
  } else {
    glDisableVertexAttribArray(3);
  }
  if (streams.skin) {
    glEnableVertexAttribArray(4);
    glVertexAttribIPointer(4, 4, GL_INT, stride, at(offset));
    glEnableVertexAttribArray(5);
    glVertexAttribPointer(5, 4, GL_FLOAT, GL_FALSE, stride, at(offset + sizeof(Vertex::bones)));
  } else {
    glDisableVertexAttribArray(4);
    glDisableVertexAttribArray(5);
  }
}

// The mesh's gpu_data slot owns the result, so callers must not delete it, and pointers into its
// surfaces end with the next upload.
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
    // Surfaces without vertex colours or bones leave those streams out (most of the bytes of a
    // vertex); drawing reads the same constants the full layout would have held.
    s.streams.colors = !a.colors.empty();
    s.streams.skin = !a.bones.empty();
    const size_t stride = size_t(s.streams.stride());
    std::vector<uint8_t> verts(a.vertices.size() * stride);
    for (size_t v = 0; v < a.vertices.size(); ++v) {
      const Vector3& p = a.vertices[v];
      Vector3 n = v < a.normals.size() ? a.normals[v] : Vector3(0, 1, 0);
      Vector2 uv = v < a.uvs.size() ? a.uvs[v] : Vector2(0.0f);
      Color c = v < a.colors.size() ? a.colors[v] : Color();
      glm::ivec4 b = v < a.bones.size() ? a.bones[v] : glm::ivec4(0);
      Vector4 w = v < a.weights.size() ? a.weights[v] : Vector4(0.0f);
      const Vertex full{{p.x, p.y, p.z},      {n.x, n.y, n.z},      {uv.x, uv.y},
                        {c.r, c.g, c.b, c.a}, {b.x, b.y, b.z, b.w}, {w.x, w.y, w.z, w.w}};
      uint8_t* out = &verts[v * stride];
      size_t at = offsetof(Vertex, color);
      std::memcpy(out, &full, at);
      if (s.streams.colors) {
        std::memcpy(out + at, full.color, sizeof full.color);
        at += sizeof full.color;
      }
      // One copy takes bones and weights together, 32 bytes, which relies on weights following
      // bones directly in Vertex.
      if (s.streams.skin) std::memcpy(out + at, full.bones, sizeof full.bones + sizeof full.weights);
    }
    s.skinned = !a.bones.empty();
    // Weights (0.7, 0.3, 0, 0) pass; (1.2, -0.2, 0, 0) sum to 1 but fail on the negative one.
    // Vertices lacking weights are packed as zeros, so too short an array fails as well.
    s.convex_skin = s.skinned && a.weights.size() >= a.vertices.size() &&
                    std::all_of(a.weights.begin(), a.weights.end(), [](const Vector4& w) {
                      return glm::all(glm::greaterThanEqual(w, Vector4(0.0f))) && w.x + w.y + w.z + w.w > 0.0f;
                    });
    glGenVertexArrays(1, &s.vao);
    glBindVertexArray(s.vao);
    glGenBuffers(1, &s.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size()), verts.data(), GL_STATIC_DRAW);
    set_vertex_layout(s.streams);
    if (!a.indices.empty()) {
      glGenBuffers(1, &s.ibo);
      // The element buffer binding is stored in the vertex array, so s.vao must still be bound
      // here.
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
  // The values of attributes without a stream are context state, not the vertex array's.
  if (!s.streams.colors) glVertexAttrib4f(3, 1.0f, 1.0f, 1.0f, 1.0f);
  if (!s.streams.skin) {
    glVertexAttribI4i(4, 0, 0, 0, 0);
    glVertexAttrib4f(5, 0.0f, 0.0f, 0.0f, 0.0f);
  }
  if (s.indexed)
    glDrawElements(GL_TRIANGLES, s.count, GL_UNSIGNED_INT, nullptr);
  else
    glDrawArrays(GL_TRIANGLES, 0, s.count);
}

}  // namespace qv::gl_render
