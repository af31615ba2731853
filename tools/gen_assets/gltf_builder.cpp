/*
 * Builds simple shapes as triangle lists and collects them, with materials, nodes, skins and
 * animations, in one glTF model that is saved as a binary file. Shape functions return a Geometry,
 * and append joins one to another with a transform baked in. The builder copies vertex, index,
 * matrix and key data into a single buffer through _accessor, so callers may drop their own
 * afterwards. Calls that return an index feed later ones, which sets the order: materials before
 * meshes, parents before children, joint nodes before skins, and write_glb last.
 */
#include "tools/gen_assets/gltf_builder.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>

namespace gen {

// The source must be a different Geometry, as the loop would never reach the end of a list it is
// extending. The matrix has to be invertible and must not mirror, since the triangles keep their
// winding.
void Geometry::append(const Geometry& o, const glm::mat4& m) {
  uint32_t base = uint32_t(positions.size());
  // The inverse transpose keeps normals at right angles to the surface under uneven scaling, where
  // the plain matrix would tilt them.
  glm::mat3 n = glm::transpose(glm::inverse(glm::mat3(m)));
  for (size_t i = 0; i < o.positions.size(); ++i) {
    positions.push_back(vec3(m * vec4(o.positions[i], 1.0f)));
    normals.push_back(glm::normalize(n * (i < o.normals.size() ? o.normals[i] : vec3(0, 1, 0))));
    uvs.push_back(i < o.uvs.size() ? o.uvs[i] : vec2(0.0f));
    // Joint data is copied just when the source has some. After appending an unbound shape to a
    // bound one, bind_rigid must fill in the new vertices.
    if (!o.joints.empty()) {
      joints.push_back(o.joints[i]);
      weights.push_back(o.weights[i]);
    }
  }
  // Indices count from the start of their own shape, so they move up by the vertices already
  // present: for a second box, 0 becomes 24.
  for (uint32_t i : o.indices) indices.push_back(base + i);
}

// Binds the vertices from `first` to the end fully to one joint, given as a position in the skin's
// joint list. Earlier vertices without a binding are filled up with joint 0, and existing bindings
// from `first` on are replaced, so both lists end up as long as positions.
void Geometry::bind_rigid(size_t first, uint16_t joint) {
  joints.resize(first, glm::u16vec4(0));
  weights.resize(first, vec4(1, 0, 0, 0));
  for (size_t i = first; i < positions.size(); ++i) {
    joints.emplace_back(joint, 0, 0, 0);
    weights.emplace_back(1, 0, 0, 0);
  }
}

glm::mat4 translate(vec3 t) { return glm::translate(glm::mat4(1.0f), t); }
glm::mat4 rotate(float degrees, vec3 axis) { return glm::rotate(glm::mat4(1.0f), glm::radians(degrees), glm::normalize(axis)); }

namespace {

// The corners must run around the edge in order, in either direction. Each face has its own four
// vertices, so neighbouring faces do not share normals and edges stay sharp.
void quad(Geometry& g, vec3 a, vec3 b, vec3 c, vec3 d, vec3 n) {
  // Swapping two opposite corners reverses the direction, which makes the face counter-clockwise
  // seen from the side n points to.
  if (glm::dot(glm::cross(b - a, c - a), n) < 0.0f) std::swap(b, d);
  uint32_t i = uint32_t(g.positions.size());
  for (vec3 p : {a, b, c, d}) {
    g.positions.push_back(p);
    g.normals.push_back(n);
  }
  g.uvs.insert(g.uvs.end(), {vec2(0, 1), vec2(1, 1), vec2(1, 0), vec2(0, 0)});
  g.indices.insert(g.indices.end(), {i, i + 1, i + 2, i, i + 2, i + 3});
}

}  // namespace

// Takes the full size and the centre. The lambda maps signs of -1 and 1 to corners, so a height of
// 2 around y = 1 spans 0 to 2.
Geometry box(vec3 s, vec3 c) {
  Geometry g;
  vec3 h = s * 0.5f;
  auto p = [&](float x, float y, float z) { return c + vec3(x * h.x, y * h.y, z * h.z); };
  quad(g, p(-1, -1, 1), p(1, -1, 1), p(1, 1, 1), p(-1, 1, 1), {0, 0, 1});
  quad(g, p(1, -1, -1), p(-1, -1, -1), p(-1, 1, -1), p(1, 1, -1), {0, 0, -1});
  quad(g, p(1, -1, 1), p(1, -1, -1), p(1, 1, -1), p(1, 1, 1), {1, 0, 0});
  quad(g, p(-1, -1, -1), p(-1, -1, 1), p(-1, 1, 1), p(-1, 1, -1), {-1, 0, 0});
  quad(g, p(-1, 1, 1), p(1, 1, 1), p(1, 1, -1), p(-1, 1, -1), {0, 1, 0});
  quad(g, p(-1, -1, -1), p(1, -1, -1), p(1, -1, 1), p(-1, -1, 1), {0, -1, 0});
  return g;
}

// Turns a profile of (radius, height) points around the y axis. The points should run upwards
// along the outside: a step of (0, 1) gives the normal (1, 0), outwards, and a downward profile
// would face inwards. The ends stay open unless the radius there is 0.
Geometry lathe(const std::vector<vec2>& profile, int segments) {
  Geometry g;
  int rings = int(profile.size());
  for (int r = 0; r < rings; ++r) {
    // The profile's slope gives the normal.
    vec2 prev = profile[size_t(std::max(r - 1, 0))], next = profile[size_t(std::min(r + 1, rings - 1))];
    vec2 t = next - prev;
    // Neighbours at the same spot give no slope, and normalising a zero vector would yield NaN, so
    // the normal then points straight out.
    vec2 n2 = glm::length(t) > 0 ? glm::normalize(vec2(t.y, -t.x)) : vec2(1, 0);
    // The first vertex is repeated at the end of the ring, so that u can reach 1 at the seam
    // instead of running back to 0.
    for (int s = 0; s <= segments; ++s) {
      float a = 2.0f * float(M_PI) * float(s) / float(segments);
      vec3 dir(std::sin(a), 0.0f, std::cos(a));
      g.positions.push_back(dir * profile[size_t(r)].x + vec3(0, profile[size_t(r)].y, 0));
      g.normals.push_back(glm::normalize(dir * n2.x + vec3(0, n2.y, 0)));
      g.uvs.emplace_back(float(s) / float(segments), float(r) / float(std::max(rings - 1, 1)));
    }
  }
  // Vertices per ring, including the repeated one: 17 for 16 segments. Vertex s of ring r is at r
  // * w + s.
  uint32_t w = uint32_t(segments + 1);
  for (int r = 0; r + 1 < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      uint32_t a = uint32_t(r) * w + uint32_t(s), b = a + 1, c = a + w, d = c + 1;
      g.indices.insert(g.indices.end(), {a, b, d, a, d, c});
    }
  return g;
}

// r0 is the bottom radius, r1 the top one, and base the centre of the bottom.
Geometry cylinder(float r0, float r1, float h, int segments, vec3 base) {
  Geometry g = lathe({{r0, 0.0f}, {r1, h}}, segments);
  for (int cap = 0; cap < 2; ++cap) {
    float r = cap ? r1 : r0, y = cap ? h : 0.0f;
    // A pointed end needs no cap.
    if (r <= 0.0f) continue;
    vec3 n(0, cap ? 1.0f : -1.0f, 0);
    // The caps get vertices of their own, since the rim of the side carries outward normals and
    // would shade the flat ends as if they were round.
    uint32_t c = uint32_t(g.positions.size());
    g.positions.emplace_back(0, y, 0);
    g.normals.push_back(n);
    g.uvs.emplace_back(0.5f, 0.5f);
    for (int s = 0; s <= segments; ++s) {
      float a = 2.0f * float(M_PI) * float(s) / float(segments);
      g.positions.emplace_back(r * std::sin(a), y, r * std::cos(a));
      g.normals.push_back(n);
      g.uvs.emplace_back(0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a));
    }
    for (int s = 0; s < segments; ++s) {
      uint32_t a = c + 1 + uint32_t(s), b = a + 1;
      // Counter-clockwise seen from the side the normal points to.
      if (cap) g.indices.insert(g.indices.end(), {c, a, b});
      else g.indices.insert(g.indices.end(), {c, b, a});
    }
  }
  Geometry out;
  out.append(g, translate(base));
  return out;
}

Geometry sphere(float radius, int segments, int rings, vec3 center) {
  std::vector<vec2> profile;
  for (int r = 0; r <= rings; ++r) {
    // Runs from -90 to 90 degrees, bottom to top as lathe expects. With 8 rings, r = 4 is the
    // equator.
    float a = float(M_PI) * (float(r) / float(rings) - 0.5f);
    profile.emplace_back(radius * std::cos(a), radius * std::sin(a));
  }
  Geometry g = lathe(profile, segments);
  // On a sphere around the origin the position itself gives the exact normal, better than lathe's
  // slope, which is one-sided at the poles. This has to happen before the move to center. The tiny
  // offset keeps a zero position from becoming NaN.
  for (size_t i = 0; i < g.positions.size(); ++i) g.normals[i] = glm::normalize(g.positions[i] + vec3(0, 0, 1e-7f));
  Geometry out;
  out.append(g, translate(center));
  return out;
}

// Lies flat around the y axis; radius reaches to the middle of the tube.
Geometry torus(float radius, float tube, int segments, int sides) {
  Geometry g;
  for (int s = 0; s <= segments; ++s) {
    float a = 2.0f * float(M_PI) * float(s) / float(segments);
    // The angle runs from +x to +z, the opposite way from lathe, and here the inner loop goes
    // around the tube. Together these let the same index pattern face outwards; changing one alone
    // would turn the surface inside out.
    vec3 dir(std::cos(a), 0.0f, std::sin(a));
    for (int k = 0; k <= sides; ++k) {
      float b = 2.0f * float(M_PI) * float(k) / float(sides);
      vec3 n = dir * std::cos(b) + vec3(0, std::sin(b), 0);
      g.positions.push_back(dir * radius + n * tube);
      g.normals.push_back(n);
      g.uvs.emplace_back(float(s) / float(segments), float(k) / float(sides));
    }
  }
  uint32_t w = uint32_t(sides + 1);
  for (int s = 0; s < segments; ++s)
    for (int k = 0; k < sides; ++k) {
      uint32_t a = uint32_t(s) * w + uint32_t(k), b = a + 1, c = a + w, d = c + 1;
      g.indices.insert(g.indices.end(), {a, b, d, a, d, c});
    }
  return g;
}

// A square bar with flat ends exactly at the two points, which must differ because the direction
// is divided by the length.
Geometry bar(vec3 from, vec3 to, float t) {
  vec3 d = to - from;
  float len = glm::length(d);
  Geometry b = box({t, len, t}, {0, len * 0.5f, 0});
  vec3 y(0, 1, 0), axis = glm::cross(y, d / len);
  float angle = std::acos(glm::clamp(glm::dot(y, d / len), -1.0f, 1.0f));
  glm::mat4 m = translate(from);
  // For a vertical bar the cross product vanishes and gives no axis: upwards needs no turn,
  // downwards gets a half turn.
  if (glm::length(axis) > 1e-5f) m = m * glm::rotate(glm::mat4(1.0f), angle, glm::normalize(axis));
  else if (d.y < 0) m = m * rotate(180.0f, {1, 0, 0});
  Geometry out;
  out.append(b, m);
  return out;
}

// --- Builder ------------------------------------------------------------------------------------

GltfBuilder::GltfBuilder() {
  _model.asset.version = "2.0";
  _model.asset.generator = "quorvel gen_assets";
  // The other methods use buffer 0 and scene 0 without checking, so both must exist from the
  // start.
  _model.buffers.emplace_back();
  _model.scenes.emplace_back();
  _model.defaultScene = 0;
}

int GltfBuilder::_accessor(const void* data, size_t bytes, int component_type, int type, size_t count, int target,
                           const std::vector<double>& min, const std::vector<double>& max) {
  // Each block is padded to start on a multiple of 4, as glTF requires for floats and 32-bit
  // indices: a buffer of 10 bytes grows to 12 first. The offset below must be read after the
  // padding and before the data goes in.
  auto& buf = _model.buffers[0].data;
  while (buf.size() % 4) buf.push_back(0);
  tinygltf::BufferView view;
  view.buffer = 0;
  view.byteOffset = buf.size();
  view.byteLength = bytes;
  // Callers pass 0 for data that is neither vertices nor indices, such as matrices and key times.
  view.target = target;
  buf.insert(buf.end(), static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + bytes);
  _model.bufferViews.push_back(view);
  tinygltf::Accessor a;
  a.bufferView = int(_model.bufferViews.size()) - 1;
  a.componentType = component_type;
  a.type = type;
  a.count = count;
  a.minValues = min;
  a.maxValues = max;
  _model.accessors.push_back(a);
  return int(_model.accessors.size()) - 1;
}

int GltfBuilder::add_material(const MaterialDesc& d) {
  tinygltf::Material m;
  m.name = d.name;
  m.pbrMetallicRoughness.baseColorFactor = {d.color.r, d.color.g, d.color.b, d.color.a};
  m.pbrMetallicRoughness.metallicFactor = d.metallic;
  m.pbrMetallicRoughness.roughnessFactor = d.roughness;
  m.emissiveFactor = {d.emissive.r, d.emissive.g, d.emissive.b};
  m.doubleSided = d.double_sided;
  m.alphaMode = d.blend ? "BLEND" : "OPAQUE";
  _model.materials.push_back(m);
  return int(_model.materials.size()) - 1;
}

int GltfBuilder::add_mesh(const std::string& name, const std::vector<std::pair<const Geometry*, int>>& prims) {
  tinygltf::Mesh mesh;
  mesh.name = name;
  for (const auto& [g, material] : prims) {
    // Empty shapes are skipped, since glTF does not allow accessors without elements.
    if (!g || g->empty()) continue;
    tinygltf::Primitive p;
    p.mode = TINYGLTF_MODE_TRIANGLES;
    p.material = material;
    // Starts inside out, so the first vertex sets both bounds. glTF requires them for positions.
    vec3 lo(1e30f), hi(-1e30f);
    for (vec3 v : g->positions) lo = glm::min(lo, v), hi = glm::max(hi, v);
    // This count is used for every attribute, so normals, uvs and any joints and weights must be
    // as long as positions, or the copy would read past their end.
    size_t n = g->positions.size();
    p.attributes["POSITION"] = _accessor(g->positions.data(), n * 12, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, n,
                                         TINYGLTF_TARGET_ARRAY_BUFFER, {lo.x, lo.y, lo.z}, {hi.x, hi.y, hi.z});
    p.attributes["NORMAL"] = _accessor(g->normals.data(), n * 12, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, n,
                                       TINYGLTF_TARGET_ARRAY_BUFFER);
    p.attributes["TEXCOORD_0"] = _accessor(g->uvs.data(), n * 8, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC2, n,
                                           TINYGLTF_TARGET_ARRAY_BUFFER);
    if (!g->joints.empty()) {
      p.attributes["JOINTS_0"] = _accessor(g->joints.data(), n * 8, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                                           TINYGLTF_TYPE_VEC4, n, TINYGLTF_TARGET_ARRAY_BUFFER);
      p.attributes["WEIGHTS_0"] = _accessor(g->weights.data(), n * 16, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC4,
                                            n, TINYGLTF_TARGET_ARRAY_BUFFER);
    }
    p.indices = _accessor(g->indices.data(), g->indices.size() * 4, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT,
                          TINYGLTF_TYPE_SCALAR, g->indices.size(), TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
    mesh.primitives.push_back(p);
  }
  _model.meshes.push_back(mesh);
  return int(_model.meshes.size()) - 1;
}

// The parent must have been added before; a negative one puts the node at the scene root. Default
// transforms are left out of the file.
int GltfBuilder::add_node(const std::string& name, int parent, vec3 t, quat r, int mesh, int skin, vec3 s) {
  tinygltf::Node n;
  n.name = name;
  if (t != vec3(0.0f)) n.translation = {t.x, t.y, t.z};
  if (r != quat(1, 0, 0, 0)) n.rotation = {r.x, r.y, r.z, r.w};
  if (s != vec3(1.0f)) n.scale = {s.x, s.y, s.z};
  n.mesh = mesh;
  n.skin = skin;
  _model.nodes.push_back(n);
  int index = int(_model.nodes.size()) - 1;
  if (parent < 0) _model.scenes[0].nodes.push_back(index);
  else _model.nodes[size_t(parent)].children.push_back(index);
  return index;
}

// Matrix i belongs to joint i, and vertices refer to joints by their place in this list, not by
// node index. A matrix takes 64 bytes, column by column in both glm and glTF.
int GltfBuilder::add_skin(const std::string& name, const std::vector<int>& joints, const std::vector<glm::mat4>& ibm) {
  tinygltf::Skin s;
  s.name = name;
  s.joints = joints;
  s.inverseBindMatrices = _accessor(ibm.data(), ibm.size() * 64, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_MAT4,
                                    ibm.size(), 0);
  _model.skins.push_back(s);
  return int(_model.skins.size()) - 1;
}

void GltfBuilder::add_animation(const std::string& name, bool loop, const std::vector<Channel>& channels) {
  tinygltf::Animation a;
  a.name = name;
  // glTF has no loop setting of its own, so the flag travels as extra data that the loader has to
  // look for.
  if (loop) a.extras = tinygltf::Value(tinygltf::Value::Object{{"loop", tinygltf::Value(true)}});
  for (const Channel& c : channels) {
    bool rotation = c.path == "rotation";
    // The first and last times serve as the minimum and maximum, so a channel needs at least one
    // key and rising times.
    float t0 = c.times.front(), t1 = c.times.back();
    tinygltf::AnimationSampler s;
    s.input = _accessor(c.times.data(), c.times.size() * 4, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_SCALAR,
                        c.times.size(), 0, {t0}, {t1});
    std::vector<float> flat;
    for (const vec4& v : c.values) {
      flat.insert(flat.end(), {v.x, v.y, v.z});
      // Values are kept as vec4 but packed tightly: six keys give 24 floats for a rotation and 18
      // for a translation.
      if (rotation) flat.push_back(v.w);
    }
    s.output = _accessor(flat.data(), flat.size() * 4, TINYGLTF_COMPONENT_TYPE_FLOAT,
                         rotation ? TINYGLTF_TYPE_VEC4 : TINYGLTF_TYPE_VEC3, c.values.size(), 0);
    s.interpolation = "LINEAR";
    a.samplers.push_back(s);
    tinygltf::AnimationChannel ch;
    ch.sampler = int(a.samplers.size()) - 1;
    ch.target_node = c.node;
    ch.target_path = c.path;
    a.channels.push_back(ch);
  }
  _model.animations.push_back(a);
}

bool GltfBuilder::write_glb(const std::string& path) {
  // With an empty uri the buffer is stored in the binary part of the .glb itself. The model is
  // otherwise left alone, so it can be written several times.
  _model.buffers[0].uri.clear();
  tinygltf::TinyGLTF writer;
  if (!writer.WriteGltfSceneToFile(&_model, path, true, true, false, true)) {
    std::fprintf(stderr, "gen_assets: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace gen
