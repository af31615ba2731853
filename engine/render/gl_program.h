#pragma once

#include <epoxy/gl.h>

#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <string>
#include <unordered_map>

namespace qv::gl_render {

/// Compiles and links a vertex and a fragment stage; 0 with `error` set ("the <label> shader does
/// not compile: ...") when either fails.
GLuint link_program(const std::string& vs, const std::string& fs, const char* label, std::string& error);

/// A linked shader program of the renderer, with its uniform locations looked up once by name.
class Program {
 public:
  /// Compiles and links the two stages; false (with an error naming `label`) when either fails.
  bool build(const std::string& vs, const std::string& fs, const char* label);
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

}  // namespace qv::gl_render
