/*
 * Loads a glTF file into a flat list of node descriptions with shared meshes, skins and a clip
 * library, from which a live node tree can be built repeatedly. load_from_file checks the bytes,
 * lets tinygltf parse them and hands the model to GltfImporter. Its run() fixes the order of the
 * stages: parents, scene-space transforms, skeletons, plain nodes, skins, skinned meshes, clips.
 * The stages share the importer's index tables, so later ones rely on what earlier ones filled in.
 * Failures travel up as false or null beside a message. The loaders at the end offer the whole
 * scene, its clips or one mesh, chosen by file suffix.
 */
#include "engine/render/gltf_scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>

// Before the glTF reader, which would otherwise bring the JSON library in with hidden visibility.
#include "engine/core/json.h"

#define TINYGLTF_IMPLEMENTATION
#include <tiny_gltf.h>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/node3d.h"
#include "engine/render/animation.h"
#include "engine/render/animation_player.h"
#include "engine/render/bone_attachment3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance3d.h"
#include "engine/render/skeleton3d.h"
#include "engine/render/texture.h"

namespace qv {

QV_REGISTER_CLASS(GltfScene) {}

namespace {

namespace fs = std::filesystem;

// External buffers and images must stay inside the model's own folder.
struct ContainedFiles {
  // Must be in canonical form, because contained_read compares it part by part with a canonical
  // path.
  fs::path root;
};

// The read callback given to tinygltf; user is the ContainedFiles passed along with it. A refusal
// or a failed read appends its reason to err, which load_from_file later puts into its own
// message.
bool contained_read(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
  auto* files = static_cast<ContainedFiles*>(user);
  std::error_code ec;
  // Resolves links and ".." before the comparison. The weak form accepts a path whose last parts
  // do not exist, so a missing file reaches the read below and gets its error message from there.
  fs::path full = fs::weakly_canonical(fs::path(path), ec);
  // With the root /models/car, the file /models/car/tex/a.png gives tex/a.png and is read, while
  // /models/carpet/a.png gives ../carpet/a.png and is refused. A plain string prefix test would
  // have let the second one through.
  auto rel = full.lexically_relative(files->root);
  if (ec || rel.empty() || *rel.begin() == "..") {
    if (err) *err += "refused to read '" + path + "' outside the model's folder\n";
    return false;
  }
  std::string read_error;
  std::optional<std::vector<uint8_t>> bytes = read_binary_file(full.string(), &read_error, GltfScene::MAX_FILE_BYTES);
  if (!bytes) {
    if (err) *err += read_error + "\n";
    return false;
  }
  *out = std::move(*bytes);
  return true;
}

// Existence is answered truthfully so that a file outside the folder gets the read's refusal.
bool contained_exists(const std::string& path, void*) {
  // With an error code the lookup does not throw; a path that cannot be examined counts as not
  // there.
  std::error_code ec;
  return fs::is_regular_file(fs::path(path), ec);
}

/// The JSON chunk of a binary glTF; empty when the container is malformed (the reader reports that).
std::string_view glb_json_chunk(const std::vector<uint8_t>& bytes) {
  // A binary glTF starts with a 12-byte header, then the first chunk's length at byte 12, its type
  // at byte 16 and its data at byte 20. The size test comes first so that the comparisons stay
  // inside the buffer.
  if (bytes.size() < 20 || std::memcmp(bytes.data(), "glTF", 4) != 0 || std::memcmp(bytes.data() + 16, "JSON", 4) != 0)
    return {};
  uint32_t length = 0;
  std::memcpy(&length, bytes.data() + 12, 4);
  // The subtraction cannot wrap, as at least 20 bytes are known to be there. A file of 100 bytes
  // may declare a chunk of at most 80. The returned view points into bytes and is valid only as
  // long as they are.
  if (length > bytes.size() - 20) return {};
  return std::string_view(reinterpret_cast<const char*>(bytes.data()) + 20, length);
}

// Hands the path back as it came, so "~" or a variable name in it stays literal text.
std::string expand_nothing(const std::string& path, void*) { return path; }

// Fills the write slot of the callbacks with a refusal, since importing only reads.
bool refuse_write(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
  if (err) *err += "writing is not allowed while loading\n";
  return false;
}

// The 16 numbers are stored column by column, and glm indexes the column first, so the order
// carries over: elements 12, 13 and 14 become out[3], the translation. The caller must pass at
// least 16 values.
Transform3D mat4_from(const std::vector<double>& m) {
  glm::mat4 out(1.0f);
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) out[c][r] = float(m[size_t(c * 4 + r)]);
  return Transform3D::from_mat4(out);
}

Transform3D local_transform(const tinygltf::Node& n) {
  // A full matrix takes precedence over the separate parts. Parts that are absent, or have the
  // wrong number of values, keep the identity values set below.
  if (n.matrix.size() == 16) return mat4_from(n.matrix);
  Vector3 t(0.0f), s(1.0f);
  Quaternion q(1.0f, 0.0f, 0.0f, 0.0f);
  if (n.translation.size() == 3) t = Vector3(float(n.translation[0]), float(n.translation[1]), float(n.translation[2]));
  // glTF stores x, y, z, w while the constructor takes w first. A quarter turn about Y, stored as
  // (0, 0.707, 0, 0.707), is passed as (0.707, 0, 0.707, 0).
  if (n.rotation.size() == 4)
    q = Quaternion(float(n.rotation[3]), float(n.rotation[0]), float(n.rotation[1]), float(n.rotation[2]));
  if (n.scale.size() == 3) s = Vector3(float(n.scale[0]), float(n.scale[1]), float(n.scale[2]));
  // The rotation is brought to unit length first, because a longer or shorter quaternion would not
  // describe a pure rotation.
  return compose_transform(t, glm::normalize(q), s);
}

}  // namespace

namespace {

/// An index read as a float: true with `out` set when it is a whole number from 0 below `limit`
/// (casting anything else to an integer is undefined).
bool whole_index(float f, size_t limit, uint32_t& out) {
  // Written as !(f >= 0) so that NaN is refused as well. The limit is compared as double, which
  // holds vertex counts exactly where a float would round. With limit 3, the value 2.0 passes
  // while 2.5, 3.0 and -1.0 fail.
  if (!(f >= 0.0f) || f != std::floor(f) || double(f) >= double(limit)) return false;
  out = uint32_t(f);
  return true;
}

}  // namespace

/// Turns a parsed glTF model into the scene description; every fault is one message.
struct GltfImporter {
  // Both are borrowed and must outlive the importer. The scene is filled in place, so after a
  // failed run it is left half built and the caller drops it.
  const tinygltf::Model& m;
  GltfScene& out;
  std::string error;

  std::vector<int> parent;               // glTF node -> parent glTF node (-1: scene root)
  std::vector<Transform3D> global;       // glTF node -> scene-space transform
  std::vector<int> group_of;             // glTF node -> skeleton group (-1: not a joint)
  std::vector<int> skin_group;           // skin -> skeleton group
  std::vector<int> group_skeleton_desc;  // group -> skeleton desc index
  std::vector<int> group_anchor;         // group -> glTF node the skeleton hangs from (-1: root)
  std::vector<std::map<int, int>> group_bone;  // group: glTF node -> bone index
  std::vector<std::vector<GltfScene::NodeDesc::Bone>> group_bones;
  std::vector<int> node_desc;            // glTF node -> desc index (-1: a joint or unvisited)
  std::vector<std::string> desc_path;    // desc -> path from the root
  std::map<int, std::set<std::string>> names_under;  // desc (-1 root) -> child names used
  std::map<int, std::shared_ptr<ArrayMesh>> meshes;
  std::map<std::pair<int, bool>, std::shared_ptr<Material>> materials;
  std::map<int, std::shared_ptr<Texture2D>> textures;
  // Filled in the order of the model's skins, so a node's skin number indexes it directly.
  std::vector<std::shared_ptr<Skin>> skins;

  // Keeps the first message, as later failures are often just consequences of it. Returning false
  // lets callers fail and return in one statement.
  bool fail(const std::string& why) {
    if (error.empty()) error = why;
    return false;
  }

  // --- Accessors ------------------------------------------------------------------------------
  bool read(int index, std::vector<float>& values, int& components, const std::string& what) {
    // Turns an accessor of any supported component type into one flat float array, where component
    // c of element i sits at i * components + c. Both output arguments are overwritten, so callers
    // can reuse one scratch vector from read to read.
    if (index < 0 || index >= int(m.accessors.size())) return fail(std::string(what) + ": missing accessor");
    const tinygltf::Accessor& a = m.accessors[size_t(index)];
    if (a.sparse.isSparse) return fail(std::string(what) + ": sparse accessors are not supported");
    components = tinygltf::GetNumComponentsInType(uint32_t(a.type));
    int size = tinygltf::GetComponentSizeInBytes(uint32_t(a.componentType));
    if (components <= 0 || size <= 0) return fail(std::string(what) + ": unknown accessor type");
    // No accessor of a real model comes near this; it keeps a corrupt count from exhausting memory.
    if (a.count > (size_t(1) << 26)) return fail(std::string(what) + ": implausible element count");
    if (a.bufferView < 0) {
      values.assign(a.count * size_t(components), 0.0f);  // All zeros, as the format says.
      return true;
    }
    if (a.bufferView >= int(m.bufferViews.size())) return fail(std::string(what) + ": missing buffer view");
    const tinygltf::BufferView& v = m.bufferViews[size_t(a.bufferView)];
    if (v.buffer < 0 || v.buffer >= int(m.buffers.size())) return fail(std::string(what) + ": missing buffer");
    const std::vector<unsigned char>& data = m.buffers[size_t(v.buffer)].data;
    // The stride is the buffer view's own or, when it gives none, the packed element size.
    // tinygltf reports an invalid layout as a negative number, which is refused before any size
    // arithmetic.
    int stride = a.ByteStride(v);
    size_t elem = size_t(size) * size_t(components);
    if (stride <= 0) return fail(std::string(what) + ": bad byte stride");
    if (a.count > 0) {
      // The last element needs only its own bytes, not a full stride. Three positions of 12 bytes
      // at stride 16 end at 16 * 2 + 12 = 44, not 48, so interleaved data that stops right after
      // its last element is accepted. The length is compared with the data size first, so that the
      // subtraction after it cannot wrap.
      size_t end = a.byteOffset + size_t(stride) * (a.count - 1) + elem;
      if (end > v.byteLength || v.byteLength > data.size() || v.byteOffset > data.size() - v.byteLength)
        return fail(std::string(what) + ": data runs past the end of its buffer");
    }
    values.assign(a.count * size_t(components), 0.0f);
    const unsigned char* base = data.data() + v.byteOffset + a.byteOffset;
    for (size_t i = 0; i < a.count; ++i) {
      const unsigned char* p = base + i * size_t(stride);
      for (int c = 0; c < components; ++c) {
        const unsigned char* q = p + size_t(c) * size_t(size);
        float f = 0.0f;
        switch (a.componentType) {
          case TINYGLTF_COMPONENT_TYPE_FLOAT: std::memcpy(&f, q, 4); break;
          // Normalized integers stand for fractions: the byte 51 becomes 0.2 and 255 becomes 1.0.
          // Without the flag the number is kept as it is, which joint indices rely on.
          case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: f = a.normalized ? *q / 255.0f : float(*q); break;
          case TINYGLTF_COMPONENT_TYPE_BYTE: {
            int8_t b;
            std::memcpy(&b, q, 1);
            // A signed byte reaches -128, which divided by 127 falls just below -1, so the result
            // is held at -1. The 16-bit case does the same with -32768.
            f = a.normalized ? std::max(b / 127.0f, -1.0f) : float(b);
            break;
          }
          case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            uint16_t s;
            std::memcpy(&s, q, 2);
            f = a.normalized ? s / 65535.0f : float(s);
            break;
          }
          case TINYGLTF_COMPONENT_TYPE_SHORT: {
            int16_t s;
            std::memcpy(&s, q, 2);
            f = a.normalized ? std::max(s / 32767.0f, -1.0f) : float(s);
            break;
          }
          // A float holds whole numbers exactly only up to 2^24: 16777217 turns into 16777216.
          // That is why read_indices copies 32-bit indices itself.
          case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
            uint32_t u;
            std::memcpy(&u, q, 4);
            f = float(u);
            break;
          }
          default: return fail(std::string(what) + ": unsupported component type");
        }
        values[i * size_t(components) + size_t(c)] = f;
      }
    }
    return true;
  }

  bool read_indices(int index, std::vector<uint32_t>& out, size_t vertex_count) {
    const tinygltf::Accessor* a = index >= 0 && index < int(m.accessors.size()) ? &m.accessors[size_t(index)] : nullptr;
    if (!a) return fail("a primitive refers to a missing index accessor");
    // Read 32-bit indices without the float round trip.
    if (a->componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT && a->bufferView >= 0 &&
        a->bufferView < int(m.bufferViews.size()) && !a->sparse.isSparse) {
      const tinygltf::BufferView& v = m.bufferViews[size_t(a->bufferView)];
      int stride = a->ByteStride(v);
      if (v.buffer < 0 || v.buffer >= int(m.buffers.size()) || stride <= 0) return fail("indices have a bad buffer view");
      const auto& data = m.buffers[size_t(v.buffer)].data;
      // The same bounds rule as in read(), with 4 bytes as the element size. It must pass before
      // the copy loop, which does no checks of its own.
      if (a->count > (size_t(1) << 26) ||
          (a->count > 0 && (a->byteOffset + size_t(stride) * (a->count - 1) + 4 > v.byteLength ||
                            v.byteLength > data.size() || v.byteOffset > data.size() - v.byteLength)))
        return fail("indices read past the end of their buffer");
      out.resize(a->count);
      for (size_t i = 0; i < a->count; ++i)
        std::memcpy(&out[i], data.data() + v.byteOffset + a->byteOffset + i * size_t(stride), 4);
    } else {
      if (a->componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
          a->componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT && a->componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)
        return fail("indices must be unsigned integers");
      // Takes 8-bit and 16-bit indices, whose values a float holds exactly, and 32-bit accessors
      // without a buffer view, which read() fills with zeros.
      std::vector<float> f;
      int comps = 0;
      if (!read(index, f, comps, std::string("indices"))) return false;
      out.resize(f.size());
      for (size_t i = 0; i < f.size(); ++i)
        if (!whole_index(f[i], vertex_count, out[i])) return fail("an index is not a whole number below the vertex count");
    }
    // For indices copied directly this is the only range check. Those that came through
    // whole_index pass it again at little cost.
    for (uint32_t i : out)
      if (i >= vertex_count) return fail("an index points past the end of the vertices");
    if (out.size() % 3 != 0) return fail("a triangle list has a number of indices that is not a multiple of 3");
    return true;
  }

  // --- Materials and meshes ---------------------------------------------------------------------
  std::shared_ptr<Texture2D> texture(int index) {
    if (index < 0 || index >= int(m.textures.size())) return nullptr;
    // Textures are cached by glTF index, so materials that name the same texture share one object.
    auto it = textures.find(index);
    if (it != textures.end()) return it->second;
    const tinygltf::Texture& t = m.textures[size_t(index)];
    std::shared_ptr<Texture2D> tex;
    if (t.source >= 0 && t.source < int(m.images.size())) {
      const tinygltf::Image& img = m.images[size_t(t.source)];
      // Only 8-bit images with three or four channels are converted. The size test makes sure the
      // pixel loop finds all the data it reads. Anything else leaves tex null, and the material
      // simply has no texture.
      if (img.width > 0 && img.height > 0 && img.bits == 8 && (img.component == 3 || img.component == 4) &&
          img.image.size() >= size_t(img.width) * size_t(img.height) * size_t(img.component)) {
        // Starting from 255 gives images without an alpha channel an opaque one, since the loop
        // writes only the channels the image has.
        std::vector<uint8_t> rgba(size_t(img.width) * size_t(img.height) * 4, 255);
        for (size_t p = 0; p < size_t(img.width) * size_t(img.height); ++p)
          for (int c = 0; c < img.component; ++c) rgba[p * 4 + size_t(c)] = img.image[p * size_t(img.component) + size_t(c)];
        tex = Texture2D::create_from_image(std::make_shared<Image>(img.width, img.height, std::move(rgba)));
        tex->resource_name = img.name;
        // The horizontal wrap mode decides for both axes, and anything but plain repeat turns
        // tiling off. A texture without a sampler repeats, which is the format's default.
        if (t.sampler >= 0 && t.sampler < int(m.samplers.size()))
          tex->repeat = m.samplers[size_t(t.sampler)].wrapS == TINYGLTF_TEXTURE_WRAP_REPEAT;
        else
          tex->repeat = true;
      }
    }
    // A null result is stored too, so an unusable image is examined only once.
    textures[index] = tex;
    return tex;
  }

  std::shared_ptr<Material> material(int index, bool vertex_colors) {
    // The flag is part of the key because it is stored in the material itself. If one glTF
    // material is used by a surface with vertex colours and one without, each gets its own copy,
    // and neither changes the other.
    auto key = std::make_pair(index, vertex_colors);
    auto it = materials.find(key);
    if (it != materials.end()) return it->second;
    std::shared_ptr<StandardMaterial3D> mat;
    if (index >= 0 && index < int(m.materials.size())) {
      const tinygltf::Material& g = m.materials[size_t(index)];
      mat = std::make_shared<StandardMaterial3D>();
      mat->resource_name = g.name;
      const auto& pbr = g.pbrMetallicRoughness;
      if (pbr.baseColorFactor.size() == 4)
        mat->albedo_color = Color(float(pbr.baseColorFactor[0]), float(pbr.baseColorFactor[1]),
                                  float(pbr.baseColorFactor[2]), float(pbr.baseColorFactor[3]));
      mat->albedo_texture = texture(pbr.baseColorTexture.index);
      mat->metallic = float(pbr.metallicFactor);
      mat->roughness = float(pbr.roughnessFactor);
      // Emission is switched on only when at least one channel is above zero; a factor of black
      // leaves it off.
      if (g.emissiveFactor.size() == 3 && (g.emissiveFactor[0] > 0 || g.emissiveFactor[1] > 0 || g.emissiveFactor[2] > 0)) {
        mat->emission_enabled = true;
        mat->emission = Color(float(g.emissiveFactor[0]), float(g.emissiveFactor[1]), float(g.emissiveFactor[2]));
      }
      if (g.alphaMode == "BLEND") mat->transparency = StandardMaterial3D::TRANSPARENCY_ALPHA;
      if (g.doubleSided) mat->cull_mode = StandardMaterial3D::CULL_DISABLED;
      if (g.extensions.count("KHR_materials_unlit")) mat->shading_mode = StandardMaterial3D::SHADING_MODE_UNSHADED;
    } else if (vertex_colors) {
      // A surface without a material still needs one to show its vertex colours. Without colours,
      // mat stays null, and that null is cached and returned as well.
      mat = std::make_shared<StandardMaterial3D>();
    }
    if (mat) mat->vertex_color_use_as_albedo = vertex_colors;
    materials[key] = mat;
    return mat;
  }

  std::shared_ptr<ArrayMesh> mesh(int index) {
    auto it = meshes.find(index);
    if (it != meshes.end()) return it->second;
    // fail() yields a bool, so the comma runs it for its message and then returns null as the
    // pointer. The same form recurs through this method.
    if (index < 0 || index >= int(m.meshes.size())) return fail("a node refers to a missing mesh"), nullptr;
    const tinygltf::Mesh& g = m.meshes[size_t(index)];
    auto am = std::make_shared<ArrayMesh>();
    am->resource_name = g.name;
    for (size_t pi = 0; pi < g.primitives.size(); ++pi) {
      const tinygltf::Primitive& p = g.primitives[pi];
      if (p.mode != TINYGLTF_MODE_TRIANGLES && p.mode != -1) {  // -1: absent, triangles by default.
        log_warning("glTF mesh %s: primitive %d is not a triangle list and is left out.", g.name.c_str(), int(pi));
        continue;
      }
      // Gives -1 for an attribute the primitive does not have; read() would treat that as an
      // error, so callers test for it first.
      auto attr = [&](const char* name) {
        auto a = p.attributes.find(name);
        return a == p.attributes.end() ? -1 : a->second;
      };
      SurfaceArrays s;
      std::vector<float> f;
      int comps = 0;
      if (attr("POSITION") < 0) return fail("mesh " + g.name + " has a primitive without positions"), nullptr;
      if (!read(attr("POSITION"), f, comps, "mesh " + g.name + " positions") || comps != 3)
        return fail(error.empty() ? "positions are not 3D vectors" : error), nullptr;
      size_t n = f.size() / 3;
      // The positions are copied out now because f is a scratch buffer that the next attribute
      // overwrites. Their number n is what the other attributes must match.
      for (size_t i = 0; i < n; ++i) s.vertices.emplace_back(f[i * 3], f[i * 3 + 1], f[i * 3 + 2]);
      // False means either that the attribute is absent, which is fine, or that reading it failed,
      // which sets error. Callers skip the attribute in both cases, and the test of error further
      // down tells the two apart. A want of 0 accepts any number of components.
      auto read_exact = [&](const char* name, int want, const std::string& label) -> bool {
        std::string what = "mesh " + g.name + " " + label;
        if (attr(name) < 0) return false;
        if (!read(attr(name), f, comps, what)) return false;
        if ((want > 0 && comps != want) || f.size() / size_t(comps) != n) return fail(std::string(what) + ": count or size does not match the positions");
        return true;
      };
      if (read_exact("NORMAL", 3, "normals"))
        for (size_t i = 0; i < n; ++i) s.normals.emplace_back(f[i * 3], f[i * 3 + 1], f[i * 3 + 2]);
      if (read_exact("TEXCOORD_0", 2, "texture coordinates"))
        for (size_t i = 0; i < n; ++i) s.uvs.emplace_back(f[i * 2], f[i * 2 + 1]);
      if (read_exact("COLOR_0", 0, "vertex colours")) {
        if (comps != 3 && comps != 4) return fail("vertex colours must have 3 or 4 components"), nullptr;
        for (size_t i = 0; i < n; ++i)
          s.colors.emplace_back(f[i * size_t(comps)], f[i * size_t(comps) + 1], f[i * size_t(comps) + 2],
                                comps == 4 ? f[i * 4 + 3] : 1.0f);
      }
      if (read_exact("JOINTS_0", 4, "joint indices")) {
        uint32_t j[4];
        for (size_t i = 0; i < n; ++i) {
          // The limit keeps the later cast to int in range. Whether the skin really has that many
          // joints is not known here; run() checks it once mesh and skin are paired.
          for (size_t c = 0; c < 4; ++c)
            if (!whole_index(f[i * 4 + c], size_t(INT32_MAX), j[c]))
              return fail("mesh " + g.name + " has a joint index that is not a whole number in range"), nullptr;
          s.bones.emplace_back(int(j[0]), int(j[1]), int(j[2]), int(j[3]));
        }
      }
      if (read_exact("WEIGHTS_0", 4, "joint weights")) {
        for (size_t i = 0; i < n; ++i) {
          Vector4 w(f[i * 4], f[i * 4 + 1], f[i * 4 + 2], f[i * 4 + 3]);
          float sum = w.x + w.y + w.z + w.w;
          // Weights are scaled to sum to 1, as the vertex shader blends them unscaled: (2, 1, 1,
          // 0) becomes (0.5, 0.25, 0.25, 0). A vertex whose weights sum to zero follows its first
          // joint fully, because dividing would give NaN and a zero blend would collapse it.
          s.weights.push_back(sum > 0.0f ? w / sum : Vector4(1, 0, 0, 0));
        }
      }
      // Catches a failure in any optional attribute above before the arrays are used.
      if (!error.empty()) return nullptr;
      if (p.indices >= 0 && !read_indices(p.indices, s.indices, n)) return nullptr;
      // Without indices the vertices themselves are taken three at a time, so their count must
      // divide by 3.
      if (p.indices < 0 && n % 3 != 0) return fail("mesh " + g.name + " has a triangle list whose length is not a multiple of 3"), nullptr;
      std::string bad = s.validate();
      if (!bad.empty()) return fail("mesh " + g.name + ": " + bad), nullptr;
      // Noted before the call below, which moves s away while also choosing the material; function
      // arguments have no fixed order of evaluation.
      bool colors = !s.colors.empty();
      if (!am->add_surface_from_arrays(std::move(s), material(p.material, colors), g.name))
        return fail("mesh " + g.name + " has inconsistent arrays"), nullptr;
    }
    // Stored only once complete. Nodes that name the same mesh then share one ArrayMesh.
    meshes[index] = am;
    return am;
  }

  // --- Hierarchy --------------------------------------------------------------------------------
  int add_desc(GltfScene::NodeDesc d, int parent_desc) {
    std::string base = d.name.empty() ? "Node" : d.name;
    // Names clashing among siblings get a suffix here, so track paths match the built tree.
    auto& used = names_under[parent_desc];
    // Counting starts at 2 and skips names already taken: three siblings called Arm become Arm,
    // Arm2 and Arm3. The set is kept per parent, so the same name may appear under different
    // parents.
    std::string name = base;
    for (int i = 2; used.count(name); ++i) name = base + std::to_string(i);
    used.insert(name);
    d.name = name;
    d.parent = parent_desc;
    out._nodes.push_back(std::move(d));
    // Builds on the parent's stored path, so a parent must be added before its children. The list
    // therefore has parents first, which instantiate() depends on. The scene's root node is not
    // part of the path.
    desc_path.push_back(parent_desc < 0 ? name : desc_path[size_t(parent_desc)] + "/" + name);
    return int(out._nodes.size()) - 1;
  }

  void attach_skeletons(int gltf_anchor, int parent_desc) {
    for (size_t g = 0; g < group_anchor.size(); ++g) {
      // Skips skeletons that already have a description, so a repeated call for the same anchor
      // adds nothing. An anchor of -1 selects the skeletons whose topmost joint has no parent.
      if (group_anchor[g] != gltf_anchor || group_skeleton_desc[g] >= 0) continue;
      GltfScene::NodeDesc d;
      d.kind = GltfScene::NodeDesc::SKELETON;
      d.name = "Skeleton3D";
      d.bones = group_bones[g];
      group_skeleton_desc[g] = add_desc(std::move(d), parent_desc);
    }
  }

  void visit(int node, int parent_desc, std::vector<int>& deferred) {
    // Walks the tree depth first and sorts nodes three ways: joints add no node of their own,
    // skinned meshes are put off, and the rest become descriptions. It returns nothing, so callers
    // look at error afterwards.
    const tinygltf::Node& n = m.nodes[size_t(node)];
    int group = group_of[size_t(node)];
    if (group >= 0) {
      // A joint: a bone, not a node. Its non-joint children hang from an attachment.
      int attachment = -1;
      for (int child : n.children) {
        // Joints of the same skeleton pass parent_desc on unchanged, as the bones are already
        // described in the skeleton.
        if (group_of[size_t(child)] == group) {
          visit(child, parent_desc, deferred);
          continue;
        }
        // Made on the first child that needs it and reused for the rest, so a hand joint holding
        // two objects gets one attachment with two children.
        if (attachment < 0) {
          GltfScene::NodeDesc d;
          d.kind = GltfScene::NodeDesc::BONE_ATTACHMENT;
          d.name = n.name.empty() ? "BoneAttachment3D" : n.name;
          d.bone_name = group_bones[size_t(group)][size_t(group_bone[size_t(group)][node])].name;
          attachment = add_desc(std::move(d), group_skeleton_desc[size_t(group)]);
        }
        visit(child, attachment, deferred);
      }
      return;
    }
    if (n.mesh >= 0 && n.skin >= 0) {
      // Skinned meshes wait until run() has built the skins and given each skeleton a description.
      // Their children wait with them and are visited from there.
      deferred.push_back(node);
      return;
    }
    GltfScene::NodeDesc d;
    d.name = n.name;
    d.transform = local_transform(n);
    if (n.mesh >= 0) {
      d.kind = GltfScene::NodeDesc::MESH;
      d.mesh = mesh(n.mesh);
      if (!d.mesh) return;
    }
    int self = add_desc(std::move(d), parent_desc);
    node_desc[size_t(node)] = self;
    // Must come before the children are visited: joints among them look up their skeleton's
    // description as the parent for attachments.
    attach_skeletons(node, self);
    for (int child : n.children) visit(child, self, deferred);
  }

  bool build_skeletons() {
    size_t nn = m.nodes.size();
    group_of.assign(nn, -1);
    skin_group.assign(m.skins.size(), -1);
    // Skins sharing a joint share one skeleton.
    std::vector<int> group_parent;
    // Follows the links to the group's representative and shortens the chain on the way back, so
    // repeated lookups stay quick.
    std::function<int(int)> find = [&](int g) { return group_parent[size_t(g)] == g ? g : group_parent[size_t(g)] = find(group_parent[size_t(g)]); };
    for (size_t s = 0; s < m.skins.size(); ++s) {
      int g = int(group_parent.size());
      group_parent.push_back(g);
      skin_group[s] = g;
      for (int j : m.skins[s].joints) {
        if (j < 0 || j >= int(nn)) return fail("skin " + m.skins[s].name + " names a missing joint");
        // If skin 0 lists joints 1 and 2 and skin 1 lists 2 and 3, joint 2 is found in group 0,
        // group 0 is linked to group 1, and both skins end up with one representative.
        if (group_of[size_t(j)] >= 0) group_parent[size_t(find(group_of[size_t(j)]))] = g;
        group_of[size_t(j)] = g;
      }
    }
    std::map<int, int> compact;
    for (size_t s = 0; s < m.skins.size(); ++s) {
      int root = find(skin_group[s]);
      // Renumbers the surviving groups from 0 without gaps so they can index vectors. The right
      // side is evaluated before the left inserts its entry, so the first group gets 0, not 1.
      if (!compact.count(root)) compact[root] = int(compact.size());
      skin_group[s] = compact[root];
    }
    for (size_t j = 0; j < nn; ++j)
      if (group_of[j] >= 0) group_of[j] = compact[find(group_of[j])];
    size_t groups = compact.size();
    group_skeleton_desc.assign(groups, -1);
    group_anchor.assign(groups, -2);
    group_bone.assign(groups, {});
    // Each skeleton hangs from the parent of its shallowest joint.
    std::vector<int> depth(nn, 0);
    // Counts the ancestors of each node. The walk ends because run() refuses cycles before it
    // calls this method.
    for (size_t j = 0; j < nn; ++j)
      for (int p = parent[j]; p >= 0; p = parent[size_t(p)]) ++depth[j];
    std::vector<int> best(groups, -1);
    for (size_t j = 0; j < nn; ++j) {
      int g = group_of[j];
      // The strict comparison keeps the lower node index when two joints lie at the same depth.
      if (g >= 0 && (best[size_t(g)] < 0 || depth[j] < depth[size_t(best[size_t(g)])])) best[size_t(g)] = int(j);
    }
    for (size_t g = 0; g < groups; ++g) group_anchor[g] = parent[size_t(best[g])];
    group_bones.assign(groups, {});
    fill_bones();
    return true;
  }

  void fill_bones() {
    // Bones in the order the skins list their joints.
    for (size_t s = 0; s < m.skins.size(); ++s) {
      int g = skin_group[s];
      auto& bones = group_bones[size_t(g)];
      for (int j : m.skins[s].joints) {
        // A joint that several skins list keeps the bone from its first listing.
        if (group_bone[size_t(g)].count(j)) continue;
        std::string name = m.nodes[size_t(j)].name.empty() ? "Bone" : m.nodes[size_t(j)].name;
        // Poses, attachments and clip tracks find a bone by name, so names are made unique within
        // the skeleton: a second joint called Bone becomes Bone2.
        std::string unique = name;
        for (int k = 2; std::any_of(bones.begin(), bones.end(), [&](const auto& b) { return b.name == unique; }); ++k)
          unique = name + std::to_string(k);
        group_bone[size_t(g)][j] = int(bones.size());
        bones.push_back({unique, -1, {}});
      }
      for (const auto& [node, bone] : group_bone[size_t(g)]) {
        int p = parent[size_t(node)];
        while (p >= 0 && group_of[size_t(p)] != g) p = parent[size_t(p)];
        int anchor = group_anchor[size_t(g)];
        Transform3D base = p >= 0 ? global[size_t(p)] : (anchor >= 0 ? global[size_t(anchor)] : Transform3D());
        bones[size_t(bone)].parent = p >= 0 ? group_bone[size_t(g)][p] : -1;
        // Solves base * rest = global for the rest. With only translations, a base at height 1 and
        // a joint at height 3 give a rest of height 2. Placement of nodes that lie between the two
        // is folded in this way.
        bones[size_t(bone)].rest = base.affine_inverse() * global[size_t(node)];
      }
    }
  }

  bool build_skins() {
    for (size_t s = 0; s < m.skins.size(); ++s) {
      const tinygltf::Skin& gs = m.skins[s];
      auto skin = std::make_shared<Skin>();
      std::vector<float> ibm;
      int comps = 16;
      if (gs.inverseBindMatrices >= 0) {
        if (!read(gs.inverseBindMatrices, ibm, comps, "inverse bind matrices")) return false;
        // More matrices than joints are accepted and the surplus is not read; fewer would make the
        // loop below run past the data.
        if (comps != 16 || ibm.size() / 16 < gs.joints.size()) return fail("skin " + gs.name + " has too few inverse bind matrices");
      }
      const auto& bones = group_bones[size_t(skin_group[s])];
      for (size_t i = 0; i < gs.joints.size(); ++i) {
        // Stays the identity when the skin brings no matrices, which is the format's default.
        Transform3D pose;
        if (!ibm.empty()) {
          std::vector<double> mat(ibm.begin() + long(i * 16), ibm.begin() + long(i * 16 + 16));
          pose = mat4_from(mat);
        }
        // Binds are added in the order of the skin's joint list, so joint index i in a mesh means
        // bind i. The bone is given by name because its number in a merged skeleton can differ
        // from i.
        skin->add_named_bind(bones[size_t(group_bone[size_t(skin_group[s])][gs.joints[i]])].name, pose);
      }
      skins.push_back(skin);
    }
    return true;
  }

  // --- Clips ------------------------------------------------------------------------------------
  bool build_animations() {
    if (m.animations.empty()) return true;
    auto lib = std::make_shared<AnimationLibrary>();
    for (size_t ai = 0; ai < m.animations.size(); ++ai) {
      const tinygltf::Animation& ga = m.animations[ai];
      auto anim = std::make_shared<Animation>();
      anim->resource_name = ga.name.empty() ? "Animation_" + std::to_string(ai) : ga.name;
      // A clip loops only if its extras hold "loop" as a true boolean; a number or a string is
      // ignored. The type is tested before the value is fetched.
      if (ga.extras.IsObject() && ga.extras.Has("loop") && ga.extras.Get("loop").IsBool() && ga.extras.Get("loop").Get<bool>())
        anim->loop_mode = Animation::LOOP_LINEAR;
      float length = 0.0f;
      for (const tinygltf::AnimationChannel& ch : ga.channels) {
        // Morph target weights have no track type here, so these channels are left out without
        // failing the clip.
        if (ch.target_path == "weights") continue;
        if (ch.sampler < 0 || ch.sampler >= int(ga.samplers.size()) || ch.target_node < 0 || ch.target_node >= int(m.nodes.size()))
          return fail("clip " + anim->resource_name + " has a channel with a missing sampler or node");
        const tinygltf::AnimationSampler& sm = ga.samplers[size_t(ch.sampler)];
        std::vector<float> times, values;
        int tc = 0, vc = 0;
        if (!read(sm.input, times, tc, "clip key times") || !read(sm.output, values, vc, "clip key values")) return false;
        Animation::TrackType type;
        int want;
        if (ch.target_path == "translation") type = Animation::TYPE_POSITION_3D, want = 3;
        else if (ch.target_path == "rotation") type = Animation::TYPE_ROTATION_3D, want = 4;
        else if (ch.target_path == "scale") type = Animation::TYPE_SCALE_3D, want = 3;
        else return fail("clip " + anim->resource_name + " animates an unknown property '" + ch.target_path + "'");
        bool cubic = sm.interpolation == "CUBICSPLINE";
        // A cubic key stores three values where others store one. For a translation, key 2 keeps
        // its value at float (2 * 3 + 1) * 3 = 21, right after the in-tangent.
        size_t per_key = cubic ? 3 : 1;
        // Guarantees that the key loop below stays inside values: one time per key, the right
        // width for the property and the expected number of entries.
        if (tc != 1 || vc != want || values.size() / size_t(want) != times.size() * per_key)
          return fail("clip " + anim->resource_name + " has keys that do not match their times");
        int node = ch.target_node;
        std::string path;
        int g = group_of[size_t(node)];
        // A joint has no node of its own, so its track names the skeleton's path and, after a
        // colon, the bone. Other nodes are addressed by their path alone.
        if (g >= 0)
          path = desc_path[size_t(group_skeleton_desc[size_t(g)])] + ":" + group_bones[size_t(g)][size_t(group_bone[size_t(g)][node])].name;
        else if (node_desc[size_t(node)] >= 0)
          path = desc_path[size_t(node_desc[size_t(node)])];
        else
          continue;  // A node outside the scene.
        int track = anim->add_track(type, path);
        if (sm.interpolation == "STEP") anim->track_set_interpolation_type(track, Animation::INTERPOLATION_NEAREST);
        for (size_t k = 0; k < times.size(); ++k) {
          // Cubic keys hold in-tangent, value, out-tangent: keep the value, blend linearly.
          const float* v = values.data() + (k * per_key + (cubic ? 1 : 0)) * size_t(want);
          // The clip ends at the latest key of any track that was kept, even if other tracks stop
          // sooner.
          length = std::max(length, times[k]);
          if (type == Animation::TYPE_ROTATION_3D) anim->rotation_track_insert_key(track, times[k], Quaternion(v[3], v[0], v[1], v[2]));
          else if (type == Animation::TYPE_POSITION_3D) anim->position_track_insert_key(track, times[k], {v[0], v[1], v[2]});
          else anim->scale_track_insert_key(track, times[k], {v[0], v[1], v[2]});
        }
      }
      anim->length = length;
      if (!lib->add_animation(anim->resource_name, anim)) return fail("clip name '" + anim->resource_name + "' cannot be used");
    }
    out._library = lib;
    return true;
  }

  bool run() {
    size_t nn = m.nodes.size();
    parent.assign(nn, -1);
    for (size_t i = 0; i < nn; ++i) {
      for (int c : m.nodes[i].children) {
        if (c < 0 || c >= int(nn)) return fail("node " + m.nodes[i].name + " has a missing child");
        // Also refuses a node that lists itself. Afterwards a node has at most one parent, so
        // following parents is a simple chain, though it may still form a loop, which the next
        // step looks for.
        if (parent[size_t(c)] != -1 || c == int(i)) return fail("node " + m.nodes[size_t(c)].name + " has more than one parent");
        parent[size_t(c)] = int(i);
      }
    }
    // Scene-space transforms; a cycle never reaches a root and is refused.
    global.assign(nn, Transform3D());
    // 0 is untouched, 1 is being resolved and 2 is done. If nodes 0 and 1 are each other's parent,
    // resolving 0 asks for 1, which asks for 0 again, finds it at 1 and fails. Parents are
    // finished before their children multiply onto them.
    std::vector<int> state(nn, 0);
    std::function<bool(int)> resolve = [&](int i) {
      if (state[size_t(i)] == 2) return true;
      if (state[size_t(i)] == 1) return false;
      state[size_t(i)] = 1;
      int p = parent[size_t(i)];
      if (p >= 0 && !resolve(p)) return false;
      global[size_t(i)] = (p >= 0 ? global[size_t(p)] : Transform3D()) * local_transform(m.nodes[size_t(i)]);
      state[size_t(i)] = 2;
      return true;
    };
    for (size_t i = 0; i < nn; ++i)
      if (!resolve(int(i))) return fail("the node hierarchy has a cycle");
    if (!build_skeletons()) return false;

    // A file that names no default scene uses its first one. One without scenes takes the nodes
    // that have no parent as roots.
    int scene = m.defaultScene >= 0 ? m.defaultScene : 0;
    std::vector<int> roots;
    if (scene < int(m.scenes.size())) roots = m.scenes[size_t(scene)].nodes;
    else
      for (size_t i = 0; i < nn; ++i)
        if (parent[i] < 0) roots.push_back(int(i));
    node_desc.assign(nn, -1);
    // Describes the skeletons that hang from the root before the walk, so that their joints find
    // them when visited.
    attach_skeletons(-1, -1);
    std::vector<int> deferred;
    for (int r : roots) {
      if (r < 0 || r >= int(nn)) return fail("the scene lists a missing node");
      visit(r, -1, deferred);
    }
    if (!error.empty()) return false;
    for (size_t g = 0; g < group_skeleton_desc.size(); ++g)
      if (group_skeleton_desc[g] < 0) attach_skeletons(group_anchor[g], -1);  // Joints outside the scene.
    // The skins must exist before the loop below hands them to the skinned meshes.
    if (!build_skins()) return false;
    // Skinned meshes go under their skeleton: their own placement does not apply.
    for (size_t i = 0; i < deferred.size(); ++i) {
      // The loop goes by index and copies the node number, because visiting the children can
      // append further skinned meshes to deferred and move its storage.
      int node = deferred[i];
      const tinygltf::Node& n = m.nodes[size_t(node)];
      GltfScene::NodeDesc d;
      d.kind = GltfScene::NodeDesc::MESH;
      d.name = n.name;
      d.mesh = mesh(n.mesh);
      if (!d.mesh) return false;
      // Only the upper end needs a test, as visit() defers only nodes whose skin number is 0 or
      // more.
      if (n.skin >= int(skins.size())) return fail("node " + n.name + " refers to a missing skin");
      d.skin = skins[size_t(n.skin)];
      // The mesh was read without knowing its skin, so its joint indices are compared with the
      // skin's number of binds here. One mesh may be used with several skins, hence the check per
      // node.
      for (int si = 0; si < d.mesh->get_surface_count(); ++si)
        for (const glm::ivec4& b : d.mesh->surface_get_arrays(si).bones)
          if (glm::any(glm::greaterThanEqual(b, glm::ivec4(d.skin->get_bind_count()))) || glm::any(glm::lessThan(b, glm::ivec4(0))))
            return fail("mesh " + d.mesh->resource_name + " uses a joint its skin does not have");
      int self = add_desc(std::move(d), group_skeleton_desc[size_t(skin_group[size_t(n.skin)])]);
      node_desc[size_t(node)] = self;
      for (int child : n.children) visit(child, self, deferred);
    }
    if (!error.empty()) return false;
    // Comes last because track paths need the final description of each node, skinned meshes
    // included.
    return build_animations();
  }
};

std::shared_ptr<GltfScene> GltfScene::load_from_file(const std::string& file_path, std::string& error) {
  std::error_code ec;
  if (!fs::is_regular_file(file_path, ec)) {
    error = "glTF file " + file_path + " does not exist";
    return nullptr;
  }
  // The parent folder of the canonical file path bounds all external reads. The loader gets a
  // pointer to this object, so it must live until parsing is done.
  ContainedFiles files{fs::weakly_canonical(fs::path(file_path), ec).parent_path()};
  tinygltf::TinyGLTF loader;
  loader.SetFsCallbacks({&contained_exists, &expand_nothing, &contained_read, &refuse_write, &files});
  tinygltf::Model model;
  std::string err, warn;
  // Decided by the last four characters alone and case-sensitive, so "walk.clips.glb" counts as
  // binary and "WALK.GLB" is parsed as text.
  bool binary = file_path.size() >= 4 && file_path.compare(file_path.size() - 4, 4, ".glb") == 0;
  std::optional<std::vector<uint8_t>> bytes = read_binary_file(file_path, &err, MAX_FILE_BYTES);
  if (!bytes) {
    error = "cannot read glTF file " + file_path + ": " + err;
    return nullptr;
  }
  // The document first goes through the engine's own JSON checks (depth, number range), which the
  // glTF reader's recursive conversion relies on.
  std::string_view json_text = binary ? glb_json_chunk(*bytes)
                                      : std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  // Only the outcome of this parse is used; tinygltf reads the bytes again itself. An empty text
  // is let through on purpose, so that the reader below reports what is wrong with the container.
  JsonParseResult checked = parse_json(json_text);
  if (!checked.ok && !json_text.empty()) {
    error = "cannot read glTF file " + file_path + ":" + std::to_string(checked.error_line) + ": " + checked.error_message;
    return nullptr;
  }
  const std::string base_dir = files.root.string();
  bool ok = binary ? loader.LoadBinaryFromMemory(&model, &err, &warn, bytes->data(), unsigned(bytes->size()), base_dir)
                   : loader.LoadASCIIFromString(&model, &err, &warn, reinterpret_cast<const char*>(bytes->data()),
                                                unsigned(bytes->size()), base_dir);
  if (!ok) {
    while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
    error = "cannot read glTF file " + file_path + ": " + (err.empty() ? "malformed file" : err);
    return nullptr;
  }
  auto scene = std::make_shared<GltfScene>();
  // Drops only the last extension: "walk.clips.glb" gives "walk.clips".
  scene->_root_name = fs::path(file_path).stem().string();
  GltfImporter importer{model, *scene, {}};
  if (!importer.run()) {
    error = "cannot import glTF file " + file_path + ": " + importer.error;
    return nullptr;
  }
  return scene;
}

// Builds a fresh set of nodes on each call, while meshes, skins and the clip library are shared
// with the scene and with other instances. The caller owns the returned tree.
std::unique_ptr<Node> GltfScene::instantiate() const {
  auto root = std::make_unique<Node3D>();
  root->set_name(_root_name.empty() ? "Model" : _root_name);
  std::vector<Node*> built(_nodes.size(), nullptr);
  for (size_t i = 0; i < _nodes.size(); ++i) {
    const NodeDesc& d = _nodes[i];
    std::unique_ptr<Node3D> node;
    switch (d.kind) {
      case NodeDesc::NODE3D: node = std::make_unique<Node3D>(); break;
      case NodeDesc::MESH: {
        auto mi = std::make_unique<MeshInstance3D>();
        mi->mesh = d.mesh;
        mi->skin = d.skin;
        node = std::move(mi);
        break;
      }
      case NodeDesc::SKELETON: {
        auto sk = std::make_unique<Skeleton3D>();
        // All bones are added before any parent is set, because a skin may list a child joint
        // ahead of its parent, and a parent number must refer to a bone that exists.
        for (const auto& b : d.bones) sk->add_bone(b.name);
        for (size_t b = 0; b < d.bones.size(); ++b) {
          if (d.bones[b].parent >= 0) sk->set_bone_parent(int(b), d.bones[b].parent);
          sk->set_bone_rest(int(b), d.bones[b].rest);
        }
        // Comes after the loop so that every rest is in place when the poses are reset.
        sk->reset_bone_poses();
        node = std::move(sk);
        break;
      }
      case NodeDesc::BONE_ATTACHMENT: {
        auto at = std::make_unique<BoneAttachment3D>();
        at->bone_name = d.bone_name;
        node = std::move(at);
        break;
      }
    }
    node->set_name(d.name);
    node->set_transform(d.transform);
    // The parent has a lower index than its child, so its entry in built is already filled. The
    // raw pointers stay valid because each node is owned by the tree under root.
    Node* parent = d.parent < 0 ? root.get() : built[size_t(d.parent)];
    built[i] = parent->add_child(std::move(node));
    built[i]->set_owner(root.get());
  }
  if (_library) {
    // The player sits directly under the root, and the track paths in the library start one level
    // below that root too.
    auto* player = root->create_child<AnimationPlayer>("AnimationPlayer");
    player->add_animation_library("", _library);
    player->set_owner(root.get());
  }
  return root;
}

namespace {

std::shared_ptr<Resource> load_gltf_resource(const std::string& file_path, const std::string&, std::string& error) {
  return GltfScene::load_from_file(file_path, error);
}

// Imports the whole file but returns only its clip library, which stays alive through shared
// ownership after the scene is dropped. A file without clips is an error here, while the full
// scene loader accepts it.
std::shared_ptr<Resource> load_gltf_clips(const std::string& file_path, const std::string&, std::string& error) {
  auto scene = GltfScene::load_from_file(file_path, error);
  if (!scene) return nullptr;
  if (!scene->get_animation_library()) {
    error = "glTF file " + file_path + " holds no clips";
    return nullptr;
  }
  return scene->get_animation_library();
}

std::shared_ptr<Resource> load_gltf_mesh(const std::string& file_path, const std::string&, std::string& error) {
  auto scene = GltfScene::load_from_file(file_path, error);
  if (!scene) return nullptr;
  // Takes the first described mesh. Skinned meshes are described after the plain walk, so an
  // unskinned one there wins over them. The node's own transform is not applied to the result.
  for (const GltfScene::NodeDesc& d : scene->get_nodes())
    if (d.mesh) return d.mesh;
  error = "glTF file " + file_path + " holds no mesh";
  return nullptr;
}

// Runs when this source's static objects are initialised, and the variable exists only to trigger
// the calls. The longer suffixes pick another result from the same kind of file: "walk.clips.glb"
// gives its clips, "rock.mesh.glb" its first mesh.
[[maybe_unused]] const bool registered_loaders = [] {
  ResourceLoader::register_loader(".glb", load_gltf_resource);
  ResourceLoader::register_loader(".gltf", load_gltf_resource);
  ResourceLoader::register_loader(".clips.glb", load_gltf_clips);
  ResourceLoader::register_loader(".clips.gltf", load_gltf_clips);
  ResourceLoader::register_loader(".mesh.glb", load_gltf_mesh);
  ResourceLoader::register_loader(".mesh.gltf", load_gltf_mesh);
  return true;
}();

}  // namespace

}  // namespace qv
