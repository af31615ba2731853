#pragma once
// Building blocks of the prop models: a palette of named materials, meshes made of coloured parts
// and one-model files.

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tools/gen_assets/gltf_builder.h"

namespace gen {

/// Materials by name, each added to the model once.
struct Palette {
  std::map<std::string, int> ids;
  GltfBuilder* gb;
  int operator()(const std::string& name, vec4 color, float metallic = 0.0f, float roughness = 0.6f,
                 vec3 emissive = vec3(0)) {
    auto it = ids.find(name);
    if (it != ids.end()) return it->second;
    return ids[name] = gb->add_material({name, color, metallic, roughness, emissive});
  }
};

using Parts = std::vector<std::pair<Geometry, int>>;

/// One model: a root node holding one mesh node per named part (no root node for an empty name:
/// the parts then sit right below the instanced model).
inline bool write_prop(const std::string& path, const std::string& root_name,
                       const std::function<void(GltfBuilder&, Palette&, int root)>& build) {
  GltfBuilder gb;
  Palette pal{{}, &gb};
  int root = root_name.empty() ? -1 : gb.add_node(root_name);
  build(gb, pal, root);
  return gb.write_glb(path);
}

inline void mesh_node(GltfBuilder& gb, int parent, const std::string& name, const Parts& parts, vec3 at = vec3(0.0f)) {
  std::vector<std::pair<const Geometry*, int>> prims;
  for (const auto& [g, m] : parts) prims.emplace_back(&g, m);
  gb.add_node(name, parent, at, quat(1, 0, 0, 0), gb.add_mesh(name, prims));
}

/// A door panel with its knob in a wooden frame, 2.3 m tall, facing +z.
inline void door_frame_node(GltfBuilder& gb, int parent, int frame_material, int door_material) {
  Geometry f;
  f.append(box({0.12f, 2.2f, 0.15f}, {-0.56f, 1.1f, 0}));
  f.append(box({0.12f, 2.2f, 0.15f}, {0.56f, 1.1f, 0}));
  f.append(box({1.24f, 0.12f, 0.15f}, {0, 2.26f, 0}));
  Geometry panel = box({1.0f, 2.15f, 0.06f}, {0, 1.075f, 0});
  Geometry knob = sphere(0.04f, 10, 6, {0.38f, 1.05f, 0.06f});
  mesh_node(gb, parent, "DoorFrame", {{f, frame_material}, {panel, door_material}, {knob, frame_material}});
}

/// 3x5 block letters and digits, rows top to bottom.
inline const char* glyph(char c) {
  switch (c) {
    case '0':
      return "111101101101111";
    case '1':
      return "010110010010111";
    case '2':
      return "111001111100111";
    case '3':
      return "111001111001111";
    case '4':
      return "101101111001001";
    case '5':
      return "111100111001111";
    case '6':
      return "111100111101111";
    case '7':
      return "111001001001001";
    case '8':
      return "111101111101111";
    case '9':
      return "111101111001111";
    case 'A':
      return "010101111101101";
    case 'D':
      return "110101101101110";
    case 'E':
      return "111100110100111";
    case 'G':
      return "111100101101111";
    case 'I':
      return "111010010010111";
    case 'L':
      return "100100100100111";
    case 'N':
      return "101111111111101";
    case 'O':
      return "111101101101111";
    case 'R':
      return "110101110101101";
    case 'S':
      return "111100111001111";
    case 'T':
      return "111010010010010";
    case 'X':
      return "101101010101101";
    default:
      return "000000000000000";
  }
}

/// A word of block characters centred on x = 0, bottom at y = 0, standing proud of z = 0.
inline Geometry block_word(const std::string& word, float pixel) {
  Geometry g;
  const float advance = pixel * 4.0f;
  const float left = -advance * float(word.size()) * 0.5f + pixel * 0.5f;
  for (size_t i = 0; i < word.size(); ++i) {
    const char* rows = glyph(word[i]);
    for (int r = 0; r < 5; ++r)
      for (int col = 0; col < 3; ++col)
        if (rows[r * 3 + col] == '1')
          g.append(box({pixel, pixel, pixel * 0.4f}, {left + advance * float(i) + pixel * float(col),
                                                      pixel * float(4 - r) + pixel * 0.5f, pixel * 0.2f}));
  }
  return g;
}

/// A door in its frame with a sign board carrying `word` above it.
}  // namespace gen
