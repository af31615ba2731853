// The sky panorama: an equirectangular afternoon sky with a sun and soft clouds.

#include <cmath>
#include <cstdio>
#include <vector>


#include "tools/gen_assets/assets.h"
#include "tools/gen_assets/rgba_canvas.h"
#include "tools/gen_assets/gltf_builder.h"

namespace gen {
namespace {

// Paints an equirectangular sky pixel by pixel and saves it as PNG at two sizes. Each pixel
// becomes a view direction, which picks a vertical gradient; clouds are mixed in above the
// horizon, and the sun's light is added last. The clouds are three layers of smoothed lattice
// noise, whose lattice values come from hashing integer coordinates. No random state is involved,
// so the same size gives the same picture on each run.
float hash(int x, int y) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return float(h ^ (h >> 16)) / 4294967295.0f;
}

/// Value noise that wraps around horizontally every `period` cells.
float noise(float x, float y, int period) {
  int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  float fx = x - float(x0), fy = y - float(y0);
  // Folds the cell index into 0 to period - 1, negative ones included. With period 16, cell 16
  // reads cell 0, so the image's left and right edges join without a seam.
  auto at = [&](int i, int j) { return hash(((i % period) + period) % period, j); };
  float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
  float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
  return a + (b - a) * sy;
}

}  // namespace

static bool write_panorama(const std::string& path, int width, int height) {
  std::vector<unsigned char> rgb(size_t(width) * height * 3);
  const vec3 sun_dir = glm::normalize(vec3(0.45f, 0.42f, -0.78f));
  const vec3 zenith(0.18f, 0.42f, 0.82f), horizon(0.72f, 0.85f, 0.96f), ground(0.36f, 0.4f, 0.38f);
  for (int y = 0; y < height; ++y) {
    float lat = float(M_PI) * (0.5f - (float(y) + 0.5f) / float(height));
    for (int x = 0; x < width; ++x) {
      float lon = 2.0f * float(M_PI) * ((float(x) + 0.5f) / float(width) - 0.5f);
      vec3 dir(std::cos(lat) * std::sin(lon), std::sin(lat), -std::cos(lat) * std::cos(lon));
      vec3 c;
      if (dir.y >= 0) {
        float t = std::pow(dir.y, 0.55f);
        c = glm::mix(horizon, zenith, t);
        // Clouds: layered noise, thicker near the horizon band, drawn in longitude and height.
        float u = (float(x) + 0.5f) / float(width) * 16.0f, v = dir.y * 12.0f;
        // Each period doubles along with its frequency because u spans exactly 16 cells; a
        // mismatch would show as a vertical seam. The weights sum to 0.875, so n never exceeds
        // that.
        float n = 0.5f * noise(u, v, 16) + 0.25f * noise(u * 2, v * 2, 32) + 0.125f * noise(u * 4, v * 4, 64);
        float cover = glm::smoothstep(0.5f, 0.78f, n) * glm::smoothstep(0.0f, 0.08f, dir.y) * (1.0f - 0.6f * t);
        c = glm::mix(c, vec3(0.97f, 0.97f, 0.99f), cover * 0.9f);
      } else {
        c = glm::mix(horizon, ground, std::pow(-dir.y, 0.4f));
      }
      float s = glm::dot(dir, sun_dir);
      // A tight disc plus a wide glow. Without the max, these even powers would light a second sun
      // opposite the first.
      c += vec3(1.0f, 0.95f, 0.8f) * (std::pow(glm::max(s, 0.0f), 900.0f) * 4.0f + std::pow(glm::max(s, 0.0f), 12.0f) * 0.25f);
      // The sun term can push channels past 1, which would not fit the byte conversion below.
      c = glm::clamp(c, 0.0f, 1.0f);
      unsigned char* p = &rgb[(size_t(y) * width + size_t(x)) * 3];
      p[0] = (unsigned char)(c.r * 255.0f + 0.5f);
      p[1] = (unsigned char)(c.g * 255.0f + 0.5f);
      p[2] = (unsigned char)(c.b * 255.0f + 0.5f);
    }
  }
  return write_png_file(path, width, height, 3, rgb.data());
}

bool write_sky(const std::string& out_root) {
  // The light asset set carries the same sky at a quarter of the pixels.
  return write_panorama(out_root + "/assets/DovrenneStadium/sky_panorama.png", 2048, 1024) &&
         write_panorama(out_root + "/assets/minigame/sky/stadium_sky_light.png", 1024, 512);
}

}  // namespace gen
