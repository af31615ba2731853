#include "engine/render/texture.h"

#include <epoxy/gl.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/core/class_registry.h"
#include "engine/core/log.h"

namespace qv {

QV_REGISTER_CLASS(Image) {}

QV_REGISTER_CLASS(Texture2D) {
  c.property("resource_name", &Texture2D::resource_name);
  c.property("filter", &Texture2D::filter);
  c.property("repeat", &Texture2D::repeat);
}

namespace {

uint8_t to_byte(float v) { return uint8_t(clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

std::shared_ptr<Resource> load_texture_resource(const std::string& file_path, const std::string& resource_path,
                                                std::string& error) {
  auto image = Image::load_from_file(file_path, error);
  if (!image) return nullptr;
  auto tex = Texture2D::create_from_image(std::move(image));
  tex->set_path(resource_path);
  return tex;
}

[[maybe_unused]] const bool registered_loaders = [] {
  for (const char* ext : {".png", ".jpg", ".jpeg"}) ResourceLoader::register_loader(ext, load_texture_resource);
  return true;
}();

bool g_context_current = false;
uint64_t g_context_generation = 0;
std::thread::id g_context_thread;

}  // namespace

namespace gl_context {
void set_current(bool current) {
  if (current && !g_context_current) ++g_context_generation;
  g_context_current = current;
  g_context_thread = std::this_thread::get_id();
}
// Only the thread that owns the context may call GL (a loader thread may drop the last reference).
bool is_current() { return g_context_current && std::this_thread::get_id() == g_context_thread; }
uint64_t generation() { return g_context_generation; }
}  // namespace gl_context

// --- Image ----------------------------------------------------------------------------------------

Image::Image(int width, int height, std::vector<uint8_t> rgba) : _width(width), _height(height), _data(std::move(rgba)) {
  if (_width < 0 || _height < 0 || _data.size() != size_t(_width) * size_t(_height) * 4) {
    _width = _height = 0;
    _data.clear();
  }
}

std::shared_ptr<Image> Image::create(int width, int height, Color fill) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  std::vector<uint8_t> data(size_t(width) * size_t(height) * 4);
  const uint8_t px[4] = {to_byte(fill.r), to_byte(fill.g), to_byte(fill.b), to_byte(fill.a)};
  for (size_t i = 0; i < data.size(); i += 4) std::memcpy(&data[i], px, 4);
  return std::make_shared<Image>(width, height, std::move(data));
}

std::shared_ptr<Image> Image::load_from_memory(const uint8_t* bytes, size_t size, std::string& error) {
  if (!bytes || size == 0) {
    error = "empty image data";
    return nullptr;
  }
  int w = 0, h = 0, channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(bytes, int(size), &w, &h, &channels, 4);
  if (!pixels) {
    const char* reason = stbi_failure_reason();
    error = std::string("cannot decode image: ") + (reason ? reason : "unknown format");
    return nullptr;
  }
  std::vector<uint8_t> data(pixels, pixels + size_t(w) * size_t(h) * 4);
  stbi_image_free(pixels);
  return std::make_shared<Image>(w, h, std::move(data));
}

std::shared_ptr<Image> Image::load_from_file(const std::string& file_path, std::string& error) {
  std::ifstream in(file_path, std::ios::binary);
  if (!in) {
    error = "cannot open image file '" + file_path + "'";
    return nullptr;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string reason;
  auto image = load_from_memory(bytes.data(), bytes.size(), reason);
  if (!image) {
    error = "malformed image file '" + file_path + "': " + reason;
    return nullptr;
  }
  return image;
}

Color Image::get_pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= _width || y >= _height) return Color(0, 0, 0, 0);
  const uint8_t* p = &_data[(size_t(y) * _width + x) * 4];
  return Color(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f);
}

void Image::set_pixel(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= _width || y >= _height) return;
  uint8_t* p = &_data[(size_t(y) * _width + x) * 4];
  p[0] = to_byte(c.r);
  p[1] = to_byte(c.g);
  p[2] = to_byte(c.b);
  p[3] = to_byte(c.a);
}

bool Image::save_png(const std::string& file_path) const {
  if (is_empty()) {
    log_error("Cannot save an empty image to '%s'.", file_path);
    return false;
  }
  if (!stbi_write_png(file_path.c_str(), _width, _height, 4, _data.data(), _width * 4)) {
    log_error("Cannot write PNG file '%s'.", file_path);
    return false;
  }
  return true;
}

std::shared_ptr<Resource> Image::duplicate() const { return std::make_shared<Image>(_width, _height, _data); }

// --- Texture2D ------------------------------------------------------------------------------------

Texture2D::~Texture2D() {
  if (_gl_texture && gl_context::is_current() && _gl_context_generation == gl_context::generation())
    glDeleteTextures(1, &_gl_texture);
}

std::shared_ptr<Texture2D> Texture2D::create_from_image(std::shared_ptr<Image> image) {
  auto tex = std::make_shared<Texture2D>();
  tex->set_image(std::move(image));
  return tex;
}

std::shared_ptr<Texture2D> Texture2D::load_from_file(const std::string& file_path) {
  std::string error;
  auto image = Image::load_from_file(file_path, error);
  if (!image) {
    log_error("%s", error);
    return nullptr;
  }
  return create_from_image(std::move(image));
}

void Texture2D::set_image(std::shared_ptr<Image> image) {
  _image = std::move(image);
  _gl_dirty = true;
}

unsigned int Texture2D::get_gl_texture() {
  if (!gl_context::is_current() || !_image || _image->is_empty()) return 0;
  if (_gl_texture && _gl_context_generation != gl_context::generation()) _gl_texture = 0;  // context was replaced
  if (_gl_texture && !_gl_dirty) return _gl_texture;
  if (!_gl_texture) glGenTextures(1, &_gl_texture);
  _gl_context_generation = gl_context::generation();
  glBindTexture(GL_TEXTURE_2D, _gl_texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, _image->get_width(), _image->get_height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
               _image->get_data().data());
  if (filter) glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter ? GL_LINEAR : GL_NEAREST);
  GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  _gl_dirty = false;
  return _gl_texture;
}

std::shared_ptr<Resource> Texture2D::duplicate() const {
  auto copy = std::make_shared<Texture2D>();
  copy->resource_name = resource_name;
  copy->filter = filter;
  copy->repeat = repeat;
  copy->_image = _image;
  return copy;
}

}  // namespace qv
