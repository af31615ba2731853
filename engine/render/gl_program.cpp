/*
 * Compiles a vertex and a fragment shader and links them into a program, passing the driver's log
 * back as text when a step fails. compile_stage handles one stage, link_program joins two, and
 * Program::build keeps the result and logs the error. Zero stands for failure at each level, and
 * the shader objects are released on both the success and the failure paths.
 */
#include "engine/render/gl_program.h"

#include "engine/core/log.h"

namespace qv::gl_render {

namespace {

GLuint compile_stage(GLenum stage, const std::string& source, const char* label, std::string& error) {
  GLuint s = glCreateShader(stage);
  const char* src = source.c_str();
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof(log), nullptr, log);
    error = std::string("the ") + label + " shader does not compile: " + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

GLuint link_program(const std::string& vs, const std::string& fs, const char* label, std::string& error) {
  GLuint v = compile_stage(GL_VERTEX_SHADER, vs, label, error);
  // The fragment stage is skipped after a vertex failure, so error keeps the first message.
  GLuint f = v ? compile_stage(GL_FRAGMENT_SHADER, fs, label, error) : 0;
  if (!v || !f) {
    if (v) glDeleteShader(v);
    if (f) glDeleteShader(f);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // Detached, the stages are freed now: an attached stage keeps its compiled form alive.
  glDetachShader(p, v);
  glDetachShader(p, f);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(p, sizeof(log), nullptr, log);
    error = std::string("the ") + label + " shader does not link: " + log;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

bool Program::build(const std::string& vs, const std::string& fs, const char* label) {
  // Uniform locations belong to one linked program, so the old ones must not outlive a rebuild.
  _locations.clear();
  std::string error;
  _id = link_program(vs, fs, label, error);
  if (!_id) log_error("Render: %s", error);
  return _id != 0;
}

}  // namespace qv::gl_render
