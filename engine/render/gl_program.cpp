#include "engine/render/gl_program.h"

#include "engine/core/log.h"

namespace qv::gl_render {

namespace {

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

}  // namespace

bool Program::build(const std::string& vs, const std::string& fs, const char* label) {
  _locations.clear();
  _id = link_program(vs, fs, label);
  return _id != 0;
}

}  // namespace qv::gl_render
