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

}  // namespace gen
