#pragma once
/// Images and textures: CPU-side RGBA8 pixels, uploaded to the GPU lazily on the main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/resource.h"

namespace qv {

/// An RGBA8 image in rows from the top, in CPU memory.
class Image : public Resource {
  QV_CLASS(Image, Resource)

 public:
  Image() = default;
  Image(int width, int height, std::vector<uint8_t> rgba);

  /// A width x height image filled with one colour.
  static std::shared_ptr<Image> create(int width, int height, Color fill = Color(0, 0, 0, 0));
  enum class Format { ANY, PNG, JPEG };

  /// Limits checked before any pixel memory is taken.
  static constexpr int MAX_SIDE = 8192;
  static constexpr int64_t MAX_PIXELS = int64_t(4096) * 4096;
  static constexpr size_t MAX_FILE_BYTES = size_t(32) << 20;

  /// Decodes a PNG (".png") or JPEG (".jpg", ".jpeg") file whose content is of the format its name
  /// gives; null with `error` naming the file when missing, too large or malformed.
  static std::shared_ptr<Image> load_from_file(const std::string& file_path, std::string& error);
  /// Decodes PNG or JPEG bytes (only `format` when not ANY, told apart by their signature); null
  /// with a reason in `error` when malformed or larger than the limits.
  static std::shared_ptr<Image> load_from_memory(const uint8_t* bytes, size_t size, std::string& error,
                                                 Format format = Format::ANY);

  int get_width() const { return _width; }
  int get_height() const { return _height; }
  bool is_empty() const { return _width <= 0 || _height <= 0; }
  /// The pixel at (x, y); transparent black outside the image.
  Color get_pixel(int x, int y) const;
  void set_pixel(int x, int y, Color c);
  const std::vector<uint8_t>& get_data() const { return _data; }
  /// Writes a PNG; false (with an error naming the file) when it cannot.
  bool save_png(const std::string& file_path) const;
  std::shared_ptr<Resource> duplicate() const override;

 private:
  int _width = 0;
  int _height = 0;
  std::vector<uint8_t> _data;
};

/// A 2D texture: an image plus its GPU copy, uploaded on first use by a renderer on the main
/// thread. Loading a .png/.jpg resource path yields one (decoded on the loader thread). A texture
/// read from a file lets its pixels go once uploaded and decodes the file again when they are
/// asked for (`get_image`, or an upload into a new context).
class Texture2D : public Resource {
  QV_CLASS(Texture2D, Resource)

 public:
  std::string resource_name;
  bool filter = true;   ///< Bilinear filtering with mipmaps; nearest when false.
  bool repeat = false;  ///< Wrap texture coordinates instead of clamping them.

  Texture2D() = default;
  ~Texture2D() override;

  static std::shared_ptr<Texture2D> create_from_image(std::shared_ptr<Image> image);
  /// Loads a .png/.jpg file directly (not through the resource cache); null with one error
  /// naming the file when it is missing or malformed.
  static std::shared_ptr<Texture2D> load_from_file(const std::string& file_path);
  /// The same, with the reason in `error` instead of the log.
  static std::shared_ptr<Texture2D> load_from_file(const std::string& file_path, std::string& error);

  int get_width() const { return _width; }
  int get_height() const { return _height; }
  Vector2 get_size() const { return Vector2(float(get_width()), float(get_height())); }
  /// The pixels, decoded from the texture's file again when only its GPU copy is kept (null when
  /// that file can no longer be read).
  std::shared_ptr<Image> get_image() const;
  /// Replaces the pixels; the GPU copy is refreshed at its next use. They stay in memory.
  void set_image(std::shared_ptr<Image> image);
  /// The GL texture name, uploading the image first when needed. Main thread, with the GL
  /// context current; 0 without an image or without a GL context.
  unsigned int get_gl_texture();
  std::shared_ptr<Resource> duplicate() const override;

 private:
  std::shared_ptr<Image> _image;  ///< null once uploaded when `_source_file` can give it back
  std::string _source_file;       ///< the file the pixels were decoded from; empty when made in code
  int _width = 0;
  int _height = 0;
  unsigned int _gl_texture = 0;
  uint64_t _gl_context_generation = 0;
  bool _gl_dirty = true;
};

/// Tells textures and meshes whether a GL context is current on this thread, so they upload and
/// release GPU copies only then. The GL renderer sets it from the thread that owns the context; a
/// new context invalidates old names.
namespace gl_context {
void set_current(bool current);
/// True only on the thread that last called set_current(true).
bool is_current();
/// Changes every time a context becomes current after none was.
uint64_t generation();
}  // namespace gl_context

}  // namespace qv
