#pragma once
// A small front end over tinygltf for writing generated models: geometry with named parts,
// materials, node hierarchies, skins and clips, saved as one binary .glb file.

#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <tiny_gltf.h>

namespace gen {

using glm::quat;
using glm::vec2;
using glm::vec3;
using glm::vec4;

/// Triangle geometry, counter-clockwise front faces; joints/weights only for skinned parts.
struct Geometry {
  std::vector<vec3> positions;
  std::vector<vec3> normals;
  std::vector<vec2> uvs;
  std::vector<glm::u16vec4> joints;
  std::vector<vec4> weights;
  std::vector<uint32_t> indices;

  bool empty() const { return indices.empty(); }
  /// Appends `other` moved by `m` (normals by its rotation part).
  void append(const Geometry& other, const glm::mat4& m = glm::mat4(1.0f));
  /// Gives every vertex added since `first_vertex` full weight on `joint`.
  void bind_rigid(size_t first_vertex, uint16_t joint);
};

struct MaterialDesc {
  std::string name;
  vec4 color{1.0f};
  float metallic = 0.0f;
  float roughness = 0.8f;
  vec3 emissive{0.0f};
  bool double_sided = false;
  bool blend = false;
};

/// One animated property of a node: times and values (vec3 for translation/scale, quat as xyzw).
struct Channel {
  int node = -1;
  std::string path;  ///< "translation", "rotation" or "scale".
  std::vector<float> times;
  std::vector<vec4> values;
};

class GltfBuilder {
 public:
  GltfBuilder();

  int add_material(const MaterialDesc& m);
  /// A mesh of one primitive per (geometry, material) pair; empty geometries are skipped.
  int add_mesh(const std::string& name, const std::vector<std::pair<const Geometry*, int>>& primitives);
  /// A node under `parent` (-1: a root of the scene).
  int add_node(const std::string& name, int parent = -1, vec3 translation = vec3(0.0f), quat rotation = quat(1, 0, 0, 0),
               int mesh = -1, int skin = -1, vec3 scale = vec3(1.0f));
  int add_skin(const std::string& name, const std::vector<int>& joints, const std::vector<glm::mat4>& inverse_binds);
  void add_animation(const std::string& name, bool loop, const std::vector<Channel>& channels);
  /// Writes the model; false (with a message on stderr) when the file cannot be written.
  bool write_glb(const std::string& path);

  tinygltf::Model& model() { return _model; }

 private:
  int _accessor(const void* data, size_t bytes, int component_type, int type, size_t count, int target,
                const std::vector<double>& min = {}, const std::vector<double>& max = {});

  tinygltf::Model _model;
};

// --- Shapes (all centred as described, in metres) -----------------------------------------------
Geometry box(vec3 size, vec3 center = vec3(0.0f));
/// A capped cylinder or cone along +y from `base`, `segments` around.
Geometry cylinder(float bottom_radius, float top_radius, float height, int segments = 24, vec3 base = vec3(0.0f));
Geometry sphere(float radius, int segments = 24, int rings = 12, vec3 center = vec3(0.0f));
/// A surface of revolution about +y through (radius, y) profile points, bottom to top.
Geometry lathe(const std::vector<vec2>& profile, int segments = 24);
/// A ring about +y (a torus), tube radius `tube`.
Geometry torus(float radius, float tube, int segments = 24, int sides = 10);
/// A thin bar between two points with a square cross-section of `thickness`.
Geometry bar(vec3 from, vec3 to, float thickness);
glm::mat4 translate(vec3 t);
glm::mat4 rotate(float degrees, vec3 axis);

}  // namespace gen
