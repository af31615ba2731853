/*
 * Decodes PNG and JPEG data into tightly packed RGBA8 images and uploads them to GL as textures on
 * first use. Bytes pass signature, chunk and size checks before the decoder sees them in full. A
 * Texture2D creates its GL texture in get_gl_texture, which needs the thread that made the context
 * current, and a generation counter tells it when a stored texture name belongs to a replaced
 * context. A texture loaded from a file drops its CPU pixels after the upload and reads the file
 * again when they are asked for.
 */
#include "engine/render/texture.h"

#include <epoxy/gl.h>
#include <stb_image.h>
#include <stb_image_write.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>

#include "engine/core/class_registry.h"
#include "engine/core/files.h"
#include "engine/core/log.h"

namespace qv {

QV_REGISTER_CLASS(Image) {}

QV_REGISTER_CLASS(Texture2D) {
  c.property("resource_name", &Texture2D::resource_name);
  c.property("filter", &Texture2D::filter);
  c.property("repeat", &Texture2D::repeat);
}

namespace {

// Clamps, then rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128, where plain truncation would give
// 127.
uint8_t to_byte(float v) { return uint8_t(clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

std::shared_ptr<Resource> load_texture_resource(const std::string& file_path, const std::string& resource_path,
                                                std::string& error) {
  auto tex = Texture2D::load_from_file(file_path, error);
  if (tex) tex->set_path(resource_path);
  return tex;
}

// The initializer's side effect is the point: it registers the extensions during static
// initialization, and the constant only gives it somewhere to run.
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
  // Only a change from not current to current counts as a new context; repeated calls with true
  // keep the generation, and with it the textures already uploaded.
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
  // Keeps the invariant that the data holds exactly width * height * 4 bytes: a 2x2 image needs
  // 16. Any mismatch gives an empty image, so pixel access can rely on the bounds of the size
  // alone.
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

namespace {

// The answer is found once and kept, so the first call needs a current context.
bool has_texture_storage() {
  static const bool has = epoxy_gl_version() >= 42 || epoxy_has_gl_extension("GL_ARB_texture_storage");
  return has;
}

/// Gives the bound texture storage for `levels` levels, when the context can make it immutable:
/// levels specified one by one, software GL keeps level 0 in storage of its own until the
/// texture is first drawn, and so holds it twice meanwhile.
bool allocate_storage(int width, int height, int levels) {
  if (!has_texture_storage()) return false;
  glTexStorage2D(GL_TEXTURE_2D, levels, GL_RGBA8, width, height);
  return true;
}

// Immutable storage can only be filled, not specified again, so the two cases need different
// calls. Without it, each call also defines its level.
void upload_level(bool allocated, int level, int width, int height, const uint8_t* pixels) {
  if (allocated)
    glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  else
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
}

// Uploads every mip level, each a 2x2 box average of the one above. Software GL builds mipmaps
// through its blit path, which costs a shader compile and far more than this loop.
void upload_mip_chain(int width, int height, const uint8_t* pixels) {
  // The level count must equal the number of levels the loop below uploads. For 5x3, the bit width
  // of 5 is 3, matching 5x3, 2x1 and 1x1.
  const bool allocated = allocate_storage(width, height, std::bit_width(unsigned(std::max(width, height))));
  upload_level(allocated, 0, width, height, pixels);
  // Level 1 reads the image itself; each later level reads the one built before it.
  const uint8_t* above = pixels;
  std::vector<uint8_t> below, previous;
  for (int level = 1; width > 1 || height > 1; ++level) {
    // Halving rounds down but stops at 1, so a long thin image keeps shrinking along its longer
    // side until both sides are 1.
    const int next_width = std::max(1, width / 2), next_height = std::max(1, height / 2);
    below.resize(size_t(next_width) * size_t(next_height) * 4);
    for (int y = 0; y < next_height; ++y) {
      const size_t row0 = size_t(std::min(2 * y, height - 1)) * size_t(width);
      // The clamp matters once a side is 1: from a 2x1 level both rows are row 0, so its two
      // pixels are each counted twice and the average stays right. On larger odd sides the last
      // row or column is not sampled.
      const size_t row1 = size_t(std::min(2 * y + 1, height - 1)) * size_t(width);
      for (int x = 0; x < next_width; ++x) {
        const size_t col0 = size_t(std::min(2 * x, width - 1)), col1 = size_t(std::min(2 * x + 1, width - 1));
        uint8_t* out = &below[(size_t(y) * size_t(next_width) + size_t(x)) * 4];
        // The added 2 rounds to nearest: values 1, 1, 0 and 0 give (2 + 2) / 4 = 1 instead of 0.
        for (size_t c = 0; c < 4; ++c)
          out[c] = uint8_t((unsigned(above[(row0 + col0) * 4 + c]) + above[(row0 + col1) * 4 + c] +
                            above[(row1 + col0) * 4 + c] + above[(row1 + col1) * 4 + c] + 2) / 4);
      }
    }
    upload_level(allocated, level, next_width, next_height, below.data());
    // The level just built becomes the source of the next one, and the older buffer is reused as
    // its target. Reading and writing one buffer would overwrite texels that are still needed.
    previous.swap(below);
    above = previous.data();
    width = next_width;
    height = next_height;
  }
}

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

Image::Format format_of_content(const uint8_t* bytes, size_t size) {
  if (size >= 8 && std::memcmp(bytes, kPngSignature, 8) == 0) return Image::Format::PNG;
  if (size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return Image::Format::JPEG;
  return Image::Format::ANY;
}

// Knows no name for ANY, so callers must pass a definite format.
const char* format_name(Image::Format f) { return f == Image::Format::PNG ? "PNG" : "JPEG"; }

uint32_t read_be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

/// Walks the PNG chunks the decoder would read and refuses what sends it down an unsafe or costly
/// path: a chunk longer than the data (the decoder reserves its claimed length first), an
/// image-data chunk of length zero (it copies from a null buffer), and image data that inflates
/// past the size its header gives (the decoder inflates without bound).
bool png_chunks_safe(const uint8_t* bytes, size_t size, std::string& error) {
  uint64_t raw_limit = 0;
  z_stream zs{};
  bool inflating = false;
  // Every return goes through here, so the inflate state is released exactly when it was set up.
  auto finish = [&](bool ok) {
    if (inflating) inflateEnd(&zs);
    return ok;
  };
  uint64_t inflated = 0;
  // A corrupt stream is the decoder's to report, but the chunks after it are still checked: the
  // decoder gathers every image-data chunk before it inflates any.
  bool stream_unreadable = false;
  // Starts after the signature, which the caller has already matched.
  size_t pos = 8;
  while (pos + 8 <= size) {
    uint32_t length = read_be32(bytes + pos);
    const uint8_t* type = bytes + pos + 4;
    // A chunk takes 12 bytes besides its data: length, type and checksum. The first test has to
    // come before the second, whose unsigned subtraction would wrap with fewer than 12 bytes left.
    if (pos + 12 > size || length > size - pos - 12) {
      error = "PNG chunk runs past the end of the data";
      return finish(false);
    }
    const uint8_t* data = bytes + pos + 8;
    // Until a header is seen the limit stays 0, so image data placed before it is refused as soon
    // as it inflates to anything.
    if (std::memcmp(type, "IHDR", 4) == 0 && length >= 13) {
      static constexpr int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
      uint64_t width = read_be32(data), height = read_be32(data + 4);
      // A colour type above 6 counts as no channels. For 100x50 pixels at depth 8 with 4 channels,
      // a row takes 1 + 400 bytes, so the limit is 50 * 401 + 14 * 50 = 20750.
      int depth = data[8], color = data[9] <= 6 ? kChannels[data[9]] : 0;
      // Rows of every pass with their filter bytes, rounded up; interlacing adds at most 14 bytes a row.
      raw_limit = height * (1 + (width * uint64_t(color * depth) + 7) / 8) + 14 * height;
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      if (length == 0) {
        error = "empty PNG image-data chunk";
        return finish(false);
      }
      if (stream_unreadable) {
        // The jump skips the advance at the end of the loop, so the position is moved here.
        pos += 12 + size_t(length);
        continue;
      }
      // Consecutive image-data chunks carry one compressed stream, so the inflate state is set up
      // at the first and carried on through the rest.
      if (!inflating) {
        if (inflateInit(&zs) != Z_OK) return finish(true);  // left to the decoder
        inflating = true;
      }
      // The output is only counted: each round overwrites the buffer, so memory stays fixed
      // however far the data expands.
      uint8_t sink[16384];
      zs.next_in = const_cast<Bytef*>(data);
      zs.avail_in = length;
      int rc = Z_OK;
      while (zs.avail_in > 0 && rc == Z_OK) {
        zs.next_out = sink;
        zs.avail_out = sizeof(sink);
        rc = inflate(&zs, Z_NO_FLUSH);
        inflated += sizeof(sink) - zs.avail_out;
        // Tested after every round, so inflating stops at most one buffer past the limit.
        if (inflated > raw_limit) {
          error = "PNG image data inflates past the size its header gives";
          return finish(false);
        }
      }
      // Running out of input with Z_OK is normal, since the stream may go on in the next chunk.
      if (rc != Z_OK && rc != Z_STREAM_END) stream_unreadable = true;
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      break;
    }
    pos += 12 + size_t(length);
  }
  return finish(true);
}

}  // namespace

// The cheap checks run first, and the full decode comes only after the header's size is within the
// limits. On failure it returns null with the reason in the error string.
std::shared_ptr<Image> Image::load_from_memory(const uint8_t* bytes, size_t size, std::string& error, Format format) {
  if (!bytes || size == 0) {
    error = "empty image data";
    return nullptr;
  }
  // Only the signature picks the decoder: the library would otherwise guess formats without one
  // (a few bytes taken for a TGA header can ask for gigabytes).
  Format content = format_of_content(bytes, size);
  // ANY as the requested format accepts either kind, but content that is neither is refused even
  // then.
  if (content == Format::ANY || (format != Format::ANY && content != format)) {
    error = format == Format::ANY ? "not a PNG or JPEG image" : std::string("content is not a ") + format_name(format) + " image";
    return nullptr;
  }
  // The decoder takes the length as an int, so a larger size would not survive the casts below.
  if (size > size_t(INT32_MAX)) {
    error = "image data too large";
    return nullptr;
  }
  if (content == Format::PNG && !png_chunks_safe(bytes, size, error)) return nullptr;
  int w = 0, h = 0, channels = 0;
  // Reads the dimensions without decoding the pixels, so an oversized image is refused before
  // memory is spent on it.
  if (!stbi_info_from_memory(bytes, int(size), &w, &h, &channels)) {
    const char* reason = stbi_failure_reason();
    error = std::string("cannot decode image: ") + (reason ? reason : "unknown format");
    return nullptr;
  }
  // The product is taken in 64 bits, since two sides that each fit an int can overflow it.
  if (w <= 0 || h <= 0 || w > MAX_SIDE || h > MAX_SIDE || int64_t(w) * h > MAX_PIXELS) {
    error = "image of " + std::to_string(w) + "x" + std::to_string(h) + " pixels is larger than the limit of " +
            std::to_string(MAX_SIDE) + " pixels a side and " + std::to_string(MAX_PIXELS) + " pixels";
    return nullptr;
  }
  // The final 4 asks for RGBA whatever the file holds, which makes the size of the copy below
  // right; the channel count returned is still the file's.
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
  std::string extension = std::filesystem::path(file_path).extension().string();
  // Lowercased so that .PNG is accepted too; the unsigned char parameter matters because tolower
  // is undefined for negative values.
  std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  Format format = extension == ".png" ? Format::PNG : (extension == ".jpg" || extension == ".jpeg") ? Format::JPEG : Format::ANY;
  if (format == Format::ANY) {
    error = "image file '" + file_path + "' is neither .png nor .jpg";
    return nullptr;
  }
  std::string read_error;
  std::optional<std::vector<uint8_t>> bytes = read_binary_file(file_path, &read_error, MAX_FILE_BYTES);
  if (!bytes) {
    error = "cannot read image file: " + read_error;
    return nullptr;
  }
  std::string reason;
  // The format from the extension is passed on, so a .png file holding JPEG data is refused.
  auto image = load_from_memory(bytes->data(), bytes->size(), reason, format);
  if (!image) {
    error = "malformed image file '" + file_path + "': " + reason;
    return nullptr;
  }
  return image;
}

// Outside the image it returns transparent black, and set_pixel ignores the write, so callers may
// step over the edges.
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

// Copies the pixels, so editing the duplicate leaves this image alone.
std::shared_ptr<Resource> Image::duplicate() const { return std::make_shared<Image>(_width, _height, _data); }

// --- Texture2D ------------------------------------------------------------------------------------

Texture2D::~Texture2D() {
  // Another thread may not call GL, and in a newer context the same name may belong to an
  // unrelated texture; in both cases the name is left alone.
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
  auto tex = load_from_file(file_path, error);
  if (!tex) log_error("%s", error);
  return tex;
}

std::shared_ptr<Texture2D> Texture2D::load_from_file(const std::string& file_path, std::string& error) {
  auto image = Image::load_from_file(file_path, error);
  if (!image) return nullptr;
  auto tex = create_from_image(std::move(image));
  // Set after creation, because set_image clears the source file.
  tex->_source_file = file_path;
  return tex;
}

void Texture2D::set_image(std::shared_ptr<Image> image) {
  _image = std::move(image);
  // The file no longer describes these pixels. Were it kept, the upload would drop the new image
  // and get_image would read the old one back.
  _source_file.clear();
  _width = _image ? _image->get_width() : 0;
  _height = _image ? _image->get_height() : 0;
  _gl_dirty = true;
}

std::shared_ptr<Image> Texture2D::get_image() const {
  // A file-backed texture has no image here after its upload, so each later call decodes the file
  // again; the result is not stored.
  if (_image || _source_file.empty()) return _image;
  std::string error;
  auto image = Image::load_from_file(_source_file, error);
  if (!image) log_error("Texture %s: %s", _source_file, error);
  return image;
}

// Returns 0 when there is nothing to draw with: no usable context, an empty texture, or pixels
// that cannot be read. Creating the texture leaves it bound to the active unit.
unsigned int Texture2D::get_gl_texture() {
  if (!gl_context::is_current() || _width <= 0 || _height <= 0) return 0;
  // The old name is forgotten without a delete, since it means nothing in the new context.
  if (_gl_texture && _gl_context_generation != gl_context::generation()) _gl_texture = 0;  // context was replaced
  // The filter and repeat settings are applied only during an upload, so changing them later has
  // no effect on a texture returned here.
  if (_gl_texture && !_gl_dirty) return _gl_texture;
  std::shared_ptr<Image> image = get_image();
  // The file may have changed since it was first loaded; its pixels are used only if the size
  // still matches. The texture stays dirty, so the next call tries again.
  if (!image || image->get_width() != _width || image->get_height() != _height) return 0;
  // Immutable storage cannot be given again: new pixels take a new texture.
  if (_gl_texture && has_texture_storage()) glDeleteTextures(1, &_gl_texture);
  // With immutable storage a fresh name replaces the one just deleted; otherwise the existing name
  // is kept and its levels are specified again.
  if (!_gl_texture || has_texture_storage()) glGenTextures(1, &_gl_texture);
  _gl_context_generation = gl_context::generation();
  glBindTexture(GL_TEXTURE_2D, _gl_texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (filter) {
    upload_mip_chain(_width, _height, image->get_data().data());
  } else {
    upload_level(allocate_storage(_width, _height, 1), 0, _width, _height, image->get_data().data());
  }
  // The linear filter reads the whole mip chain, while nearest reads only level 0, the single
  // level uploaded for it.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter ? GL_LINEAR : GL_NEAREST);
  GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  _gl_dirty = false;
  // The file can give the pixels back: keep only the GPU copy.
  if (!_source_file.empty()) _image.reset();
  return _gl_texture;
}

// The image object is shared, not copied, while the GL name is left out: with two owners, both
// destructors would delete it. The copy uploads its own texture when first asked.
std::shared_ptr<Resource> Texture2D::duplicate() const {
  auto copy = std::make_shared<Texture2D>();
  copy->resource_name = resource_name;
  copy->filter = filter;
  copy->repeat = repeat;
  copy->_image = _image;
  copy->_source_file = _source_file;
  copy->_width = _width;
  copy->_height = _height;
  return copy;
}

}  // namespace qv
