#pragma once
// Straight-alpha RGBA pixels in floats, blended source-over and written as PNG: the ground that
// the 2D art generators draw their shapes on.

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <stb_image_write.h>

namespace gen {

struct Rgba {
  float r, g, b, a = 1.0f;
};

/// Writes `channels`-byte pixels as a PNG, creating the folder; false (with a line on stderr) when
/// the file cannot be written.
inline bool write_png_file(const std::string& path, int width, int height, int channels, const unsigned char* bytes) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  if (!stbi_write_png(path.c_str(), width, height, channels, bytes, width * channels)) {
    std::fprintf(stderr, "gen_assets: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

class RgbaCanvas {
 public:
  RgbaCanvas(int width, int height, Rgba fill = {0, 0, 0, 0})
      : w(width), h(height), px(size_t(width) * size_t(height), fill) {}

  /// Source-over of `c` at `coverage` (0 to 1) onto one pixel.
  void blend(int x, int y, Rgba c, float coverage) {
    Rgba& d = px[size_t(y) * size_t(w) + size_t(x)];
    float a = c.a * coverage;
    float out_a = a + d.a * (1.0f - a);
    if (out_a <= 0.0f) return;
    d.r = (c.r * a + d.r * d.a * (1.0f - a)) / out_a;
    d.g = (c.g * a + d.g * d.a * (1.0f - a)) / out_a;
    d.b = (c.b * a + d.b * d.a * (1.0f - a)) / out_a;
    d.a = out_a;
  }

  bool save(const std::string& path) const {
    std::vector<unsigned char> bytes(px.size() * 4);
    auto byte = [](float v) { return (unsigned char)(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    for (size_t i = 0; i < px.size(); ++i) {
      bytes[i * 4 + 0] = byte(px[i].r);
      bytes[i * 4 + 1] = byte(px[i].g);
      bytes[i * 4 + 2] = byte(px[i].b);
      bytes[i * 4 + 3] = byte(px[i].a);
    }
    return write_png_file(path, w, h, 4, bytes.data());
  }

  int w, h;
  std::vector<Rgba> px;
};

}  // namespace gen
