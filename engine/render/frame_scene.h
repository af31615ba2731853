#pragma once
/// What one frame draws: the visible surfaces, shadow casters, particles and lights found under the
/// root, culled against the camera's view, with the skinning matrices of posed meshes.

#include <array>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/mesh.h"

namespace qv {
class Camera3D;
class CPUParticles3D;
class DirectionalLight3D;
class Environment;
class Material;
class Node;
class OmniLight3D;
class StandardMaterial3D;
}  // namespace qv

namespace qv::gl_render {

constexpr int kMaxOmniLights = 8;
constexpr int kMaxBones = 64;

/// One surface of a mesh instance, as drawn or cast into the shadow map.
struct DrawItem {
  Mesh* mesh = nullptr;
  int surface = 0;
  const StandardMaterial3D* material = nullptr;  // null: the default material
  glm::mat4 model{1.0f};
  int bones_index = -1;  // into FrameScene::bone_sets
  float depth = 0.0f;    // view distance, for sorting transparent surfaces
  bool cast_shadow = true;
};

/// A particle emitter with live particles.
struct ParticleItem {
  CPUParticles3D* node = nullptr;
  const StandardMaterial3D* material = nullptr;
  float depth = 0.0f;
};

/// Everything one frame draws, found by collect_node; after the frame, exactly what it drew.
struct FrameScene {
  /// Empties the lists for the next frame, keeping their storage.
  void clear();

  Camera3D* camera = nullptr;
  const Environment* environment = nullptr;
  DirectionalLight3D* sun = nullptr;
  std::vector<OmniLight3D*> omnis;
  std::vector<DrawItem> opaque;
  std::vector<DrawItem> transparent;
  std::vector<DrawItem> casters;
  std::vector<ParticleItem> particles;
  std::vector<std::vector<glm::mat4>> bone_sets;
  // Set while drawing.
  glm::ivec2 target_size{0, 0};  ///< The 3D target's resolution.
  int msaa_samples = 0;          ///< Its samples per pixel; 0 without multisampling.
  bool drawn_to_window = false;  ///< The passes drew into the window itself, not an offscreen target.
  glm::mat4 view_proj{1.0f};
  glm::mat4 light_view_proj{1.0f};
  int shadow_map_size = 0;      ///< 0 when no shadow pass ran.
  /// When set, the shadow map held a layer of `shadow_layer` (the casters that are not skinned),
  /// kept or drawn anew, and `casters` holds only the ones drawn over it.
  bool shadow_from_layer = false;
  bool shadow_layer_drawn = false;  ///< The layer was drawn in this frame, not kept from an earlier one.
  uint64_t shadow_layer_generation = 0;  ///< Changes each time the layer is drawn.
  /// With a layer: the texels (x, y, width, height) `casters` were drawn within, saved before.
  glm::ivec4 shadow_patch{0};
  std::vector<DrawItem> shadow_layer;
  unsigned int sky_texture = 0;  ///< The panorama drawn behind, 0 for none.
};

/// The six planes of a view-projection, for culling boxes.
struct Frustum {
  std::array<glm::vec4, 6> planes;

  static Frustum from(const glm::mat4& m) {
    Frustum f;
    glm::mat4 t = glm::transpose(m);
    f.planes = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
    for (auto& p : f.planes) p /= glm::length(glm::vec3(p));
    return f;
  }
  bool intersects(const AABB& box) const {
    for (const auto& p : planes)
      if (_outside(p, box)) return false;
    return true;
  }
  /// Whether the box, swept without end along `direction`, may enter the frustum: false only
  /// when a plane has the box outside and the sweep moving away from (or along) it.
  bool intersects_swept(const AABB& box, const glm::vec3& direction) const {
    for (const auto& p : planes)
      if (_outside(p, box) && glm::dot(glm::vec3(p), direction) <= 0.0f) return false;
    return true;
  }

 private:
  static bool _outside(const glm::vec4& p, const AABB& box) {
    glm::vec3 n(p);
    glm::vec3 positive =
        box.position + glm::vec3(n.x >= 0 ? box.size.x : 0, n.y >= 0 ? box.size.y : 0, n.z >= 0 ? box.size.z : 0);
    return glm::dot(n, positive) + p.w < 0.0f;
  }
};

/// The material as a StandardMaterial3D, or null (drawn with the default material).
const StandardMaterial3D* as_standard(const std::shared_ptr<Material>& m);
bool is_blended(const StandardMaterial3D* m);
/// Adds `node` and its visible descendants to the frame; surfaces outside `frustum` still cast
/// shadows. `view` gives the depth that sorts them.
void collect_node(FrameScene& scene, Node* node, const Frustum& frustum, const glm::mat4& view);
/// The first camera under `node` in tree order, or null.
Camera3D* find_camera(Node* node);

}  // namespace qv::gl_render
