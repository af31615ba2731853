/*
 * Draws a finished DrawList over the current framebuffer with one shader program, one vertex array
 * and two buffers refilled on each call. init must succeed before draw is used, with a GL context
 * current. Each batch becomes one draw call with its own texture, shader mode and scissor
 * rectangle. Font atlas pages are uploaded on demand while textures are resolved, before any
 * drawing state is set.
 */
#include "engine/ui/canvas_renderer.h"

#include <epoxy/gl.h>

#include "engine/render/gl_program.h"
#include "engine/render/texture.h"

namespace qv {

namespace {

// Maps pixels with y down to clip space with y up: in an 800 by 600 viewport, (0,0) becomes (-1,1)
// and (800,600) becomes (1,-1).
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform vec2 u_viewport;
out vec2 v_uv;
out vec4 v_color;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  gl_Position = vec4(a_position.x / u_viewport.x * 2.0 - 1.0, 1.0 - a_position.y / u_viewport.y * 2.0, 0.0, 1.0);
}
)";

// Mode 1 is for glyph pages, whose single red channel holds coverage: it becomes alpha over white,
// so the vertex colour gives the text its colour. Clamping limits vertex colours above 1 after the
// multiplication.
const char* kFragment = R"(#version 330 core
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_tex;
uniform int u_mode;
out vec4 o_color;
void main() {
  vec4 t = texture(u_tex, v_uv);
  if (u_mode == 1) t = vec4(1.0, 1.0, 1.0, t.r);
  o_color = clamp(t * v_color, 0.0, 1.0);
}
)";

}  // namespace

CanvasRenderer::~CanvasRenderer() {
  // GL names belong to the context they were made in. After a context change the same numbers
  // could name other objects, so nothing is deleted then.
  if (!_program || !gl_context::is_current() || _generation != gl_context::generation()) return;
  glDeleteProgram(_program);
  glDeleteVertexArrays(1, &_vao);
  glDeleteBuffers(1, &_vbo);
  glDeleteBuffers(1, &_ebo);
  glDeleteTextures(1, &_white);
}

bool CanvasRenderer::init(std::string& error) {
  _program = gl_render::link_program(kVertex, kFragment, "UI", error);
  if (!_program) return false;
  _u_viewport = glGetUniformLocation(_program, "u_viewport");
  _u_mode = glGetUniformLocation(_program, "u_mode");
  _u_tex = glGetUniformLocation(_program, "u_tex");

  glGenVertexArrays(1, &_vao);
  glGenBuffers(1, &_vbo);
  glGenBuffers(1, &_ebo);
  glBindVertexArray(_vao);
  glBindBuffer(GL_ARRAY_BUFFER, _vbo);
  // The element buffer binding is stored in the vertex array, so it must be bound while _vao is.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ebo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(DrawVertex), reinterpret_cast<void*>(offsetof(DrawVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(DrawVertex), reinterpret_cast<void*>(offsetof(DrawVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(DrawVertex), reinterpret_cast<void*>(offsetof(DrawVertex, color)));
  glBindVertexArray(0);

  // A single white texel lets solid shapes use the same shader: multiplying by 1 leaves the vertex
  // colour as it is.
  const uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &_white);
  glBindTexture(GL_TEXTURE_2D, _white);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, 0);
  _generation = gl_context::generation();
  return true;
}

// Falls back to the white texture when there is nothing to sample, so the shape is still drawn in
// its vertex colour.
unsigned int CanvasRenderer::_texture_for(const DrawBatch& batch) {
  switch (batch.kind) {
    case DrawBatch::Kind::SOLID: return _white;
    case DrawBatch::Kind::TEXTURE: {
      unsigned int t = batch.texture ? batch.texture->get_gl_texture() : 0;
      return t ? t : _white;
    }
    case DrawBatch::Kind::GLYPHS: {
      if (!batch.font || batch.page >= batch.font->get_page_count()) return _white;
      Font::AtlasPage& page = batch.font->get_page(batch.page);
      // Atlas rows are packed at one byte per pixel; the default alignment of 4 would skew pages
      // whose width is not a multiple of four.
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      // A texture from an earlier context generation is unusable, so the whole page is uploaded
      // again from its pixels and no rows remain dirty.
      if (!page.gl_texture || page.gl_generation != gl_context::generation()) {
        glGenTextures(1, &page.gl_texture);
        page.gl_generation = gl_context::generation();
        glBindTexture(GL_TEXTURE_2D, page.gl_texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, page.width, page.height, 0, GL_RED, GL_UNSIGNED_BYTE, page.pixels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        page.dirty_top = page.dirty_bottom = 0;
      } else if (page.dirty_bottom > page.dirty_top) {
        glBindTexture(GL_TEXTURE_2D, page.gl_texture);
        // Sends only the changed rows, with dirty_bottom exclusive: 10 to 14 uploads four rows,
        // starting 10 * width bytes in.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, page.dirty_top, page.width, page.dirty_bottom - page.dirty_top, GL_RED,
                        GL_UNSIGNED_BYTE, page.pixels.data() + size_t(page.dirty_top) * size_t(page.width));
        page.dirty_top = page.dirty_bottom = 0;
      }
      return page.gl_texture;
    }
  }
  return _white;
}

void CanvasRenderer::draw(const DrawList& list, Vector2i viewport) {
  if (list.empty() || viewport.x <= 0 || viewport.y <= 0) return;
  // Resolve textures first: uploads bind textures of their own.
  std::vector<unsigned int> textures;
  // One entry per batch, empty ones included, so the index i below matches both arrays.
  textures.reserve(list.batches.size());
  for (const DrawBatch& b : list.batches) textures.push_back(_texture_for(b));

  glViewport(0, 0, viewport.x, viewport.y);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha has its own factors so that the target's alpha builds up as coverage instead of being
  // multiplied by source alpha twice.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(_program);
  glUniform2f(_u_viewport, float(viewport.x), float(viewport.y));
  glUniform1i(_u_tex, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(_vao);
  glBindBuffer(GL_ARRAY_BUFFER, _vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(list.vertices.size() * sizeof(DrawVertex)), list.vertices.data(), GL_STREAM_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(list.indices.size() * sizeof(uint32_t)), list.indices.data(),
               GL_STREAM_DRAW);
  bool scissor = false;
  for (size_t i = 0; i < list.batches.size(); ++i) {
    const DrawBatch& b = list.batches[i];
    if (b.index_count == 0) continue;
    if (b.clipped) {
      // An empty clip hides the whole batch, and glScissor rejects negative sizes.
      if (b.clip.size.x <= 0.0f || b.clip.size.y <= 0.0f) continue;
      if (!scissor) glEnable(GL_SCISSOR_TEST);
      scissor = true;
      // Rounds outward so that partly covered pixels stay: a clip from 10.4 to 15.6 becomes x =
      // 10, w = 6.
      int x = int(std::floor(b.clip.position.x)), y = int(std::floor(b.clip.position.y));
      int w = int(std::ceil(b.clip.end().x)) - x, h = int(std::ceil(b.clip.end().y)) - y;
      // GL measures the scissor from the bottom: a clip from y 100 to 150 in a 600 pixel high
      // viewport starts at 450.
      glScissor(x, viewport.y - (y + h), w, h);
    } else if (scissor) {
      glDisable(GL_SCISSOR_TEST);
      scissor = false;
    }
    glUniform1i(_u_mode, b.kind == DrawBatch::Kind::GLYPHS ? 1 : 0);
    glBindTexture(GL_TEXTURE_2D, textures[i]);
    glDrawElements(GL_TRIANGLES, GLsizei(b.index_count), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(size_t(b.first_index) * sizeof(uint32_t)));
  }
  // A scissor left on would also cut later drawing and clears. Depth testing and face culling stay
  // disabled after this call, so later passes that need them must enable them.
  if (scissor) glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindVertexArray(0);
  glUseProgram(0);
}

}  // namespace qv
