#pragma once
/// The GPU copies of meshes: the vertex layout every program reads, uploads kept per mesh
/// version and GL context, and drawing one surface.

#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

#include "engine/render/mesh.h"
#include "engine/render/texture.h"

namespace qv::gl_render {

struct Vertex {
  float position[3];
  float normal[3];
  float uv[2];
  float color[4];
  int32_t bones[4];
  float weights[4];
};

/// The optional streams of a vertex buffer; a stream left out reads as a constant (white, no
/// bones, no weights), which `draw_surface` sets before drawing.
struct VertexStreams {
  bool colors = true;
  bool skin = true;  ///< bones and weights
  /// Bytes per vertex: `Vertex` with the streams left out taken away.
  int stride() const { return int(sizeof(Vertex)) - (colors ? 0 : 16) - (skin ? 0 : 32); }
};

/// The GPU copy of a mesh: one vertex array per surface.
struct GLMesh : MeshGpuData {
  struct Surface {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
    bool indexed = false;
    bool skinned = false;
    /// Every skin weight is at least 0 and each vertex's sum above 0: a skinned vertex lies among
    /// its bone-moved copies.
    bool convex_skin = false;
    VertexStreams streams;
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

/// Declares the Vertex attributes (0 position .. 5 weights) on the bound vertex array: packed
/// without the streams `streams` leaves out, which stay disabled.
void set_vertex_layout(VertexStreams streams = {});
/// The mesh's GPU copy, uploaded again when the mesh changed or the context was replaced.
GLMesh* upload_mesh(const Mesh& mesh);
void draw_surface(const GLMesh::Surface& s);

}  // namespace qv::gl_render
