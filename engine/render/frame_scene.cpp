/*
 * Walks the node tree and sorts what it finds into the lists of a FrameScene. collect_node visits
 * parents before children and files surfaces, particles, lights and the environment, calling
 * collect_bones for skinned meshes. The lists hold raw pointers into the tree and its resources,
 * so they are valid only while those nodes and resources live.
 */
#include "engine/render/frame_scene.h"

#include "engine/render/camera3d.h"
#include "engine/render/cpu_particles3d.h"
#include "engine/render/environment.h"
#include "engine/render/light3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance3d.h"
#include "engine/render/skeleton3d.h"

namespace qv::gl_render {

namespace {

/// Skinning matrices for a mesh instance (relative to the instance), or -1 when not skinned.
int collect_bones(FrameScene& scene, const MeshInstance3D& mi) {
  auto* skel = mi.get_node_as<Skeleton3D>(mi.skeleton);
  if (!skel) return -1;
  std::vector<Transform3D> xforms = skel->compute_skinning_transforms(mi.skin.get());
  // Vertices are in skeleton space once skinned; the instance's model matrix is applied after.
  glm::mat4 to_instance = (mi.get_global_transform().affine_inverse() * skel->get_global_transform()).to_mat4();
  // Every set has kMaxBones matrices: bones beyond 64 are dropped, and unused places stay
  // identity.
  std::vector<glm::mat4> bones(size_t(kMaxBones), glm::mat4(1.0f));
  for (size_t i = 0; i < xforms.size() && i < size_t(kMaxBones); ++i) bones[i] = to_instance * xforms[i].to_mat4();
  scene.bone_sets.push_back(std::move(bones));
  return int(scene.bone_sets.size()) - 1;
}

}  // namespace

void FrameScene::clear() {
  camera = nullptr;
  environment = nullptr;
  sun = nullptr;
  for (auto* list : {&opaque, &transparent, &casters, &shadow_layer}) list->clear();
  omnis.clear();
  particles.clear();
  bone_sets.clear();
  target_size = {0, 0};
  msaa_samples = 0;
  drawn_to_window = false;
  view_proj = light_view_proj = glm::mat4(1.0f);
  shadow_map_size = 0;
  shadow_from_layer = shadow_layer_drawn = false;
  shadow_layer_generation = 0;
  shadow_patch = glm::ivec4(0);
  sky_texture = 0;
}

const StandardMaterial3D* as_standard(const std::shared_ptr<Material>& m) {
  return dynamic_cast<const StandardMaterial3D*>(m.get());
}

// A null material means the default one, which counts as opaque.
bool is_blended(const StandardMaterial3D* m) { return m && m->is_transparent(); }

void collect_node(FrameScene& scene, Node* node, const Frustum& frustum, const glm::mat4& view) {
  // A hidden 3D node ends the walk here, so its whole subtree is left out, including lights and
  // environments. Nodes that are not Node3D have no visibility to test and are passed through.
  if (auto* n3 = dynamic_cast<Node3D*>(node); n3 && !n3->is_visible()) return;

  if (auto* mi = dynamic_cast<MeshInstance3D*>(node); mi && mi->mesh) {
    Mesh* mesh = mi->mesh.get();
    Transform3D global = mi->get_global_transform();
    bool skinned = false;
    // One surface with bones is enough to make the whole instance skinned; its surfaces then share
    // a single bone set.
    for (int s = 0; s < mesh->get_surface_count(); ++s) skinned |= !mesh->surface_get_arrays(s).bones.empty();
    int bones = skinned ? collect_bones(scene, *mi) : -1;
    AABB world_box = mesh->get_aabb().transformed(global);
    // Posed skinned meshes leave their rest bounds: never culled.
    bool visible = bones >= 0 || frustum.intersects(world_box);
    glm::vec3 center = world_box.get_center();
    // The view looks down negative z, so the sign is turned: a centre at view z -5 has depth 5.
    // All surfaces of the mesh share this depth.
    float depth = -(view * glm::vec4(center, 1.0f)).z;
    for (int s = 0; s < mesh->get_surface_count(); ++s) {
      if (mesh->surface_get_arrays(s).corner_count() == 0) continue;
      DrawItem item{mesh,
                    s,
                    as_standard(mi->get_active_material(s)),
                    global.to_mat4(),
                    bones,
                    depth,
                    mi->cast_shadow == GeometryInstance3D::SHADOW_CASTING_SETTING_ON};
      // Done before the visibility test, since a caster outside the view can still throw its
      // shadow into it. Blended surfaces cast none.
      if (item.cast_shadow && !is_blended(item.material)) scene.casters.push_back(item);
      if (!visible) continue;
      (is_blended(item.material) ? scene.transparent : scene.opaque).push_back(item);
    }
  } else if (auto* cp = dynamic_cast<CPUParticles3D*>(node)) {
    if (cp->get_active_count() > 0) {
      const StandardMaterial3D* m = as_standard(cp->material_override);
      // The override wins only if it is a StandardMaterial3D; otherwise the first surface of the
      // particle mesh supplies the material, and null remains if there is none.
      if (!m && cp->mesh && cp->mesh->get_surface_count() > 0) m = as_standard(cp->mesh->surface_get_material(0));
      float depth = -(view * glm::vec4(cp->get_global_position(), 1.0f)).z;
      scene.particles.push_back({cp, m, depth});
    }
  } else if (auto* sun = dynamic_cast<DirectionalLight3D*>(node)) {
    // Only the first directional light in tree order is used.
    if (!scene.sun) scene.sun = sun;
  } else if (auto* omni = dynamic_cast<OmniLight3D*>(node)) {
    // Lights that could add nothing are skipped. The list is not cut to kMaxOmniLights here, so
    // its length may exceed that.
    if (omni->light_energy > 0.0f && omni->omni_range > 0.0f) scene.omnis.push_back(omni);
  } else if (auto* we = dynamic_cast<WorldEnvironment*>(node)) {
    if (!scene.environment && we->environment) scene.environment = we->environment.get();
  }
  for (Node* child : node->get_children()) collect_node(scene, child, frustum, view);
}

// Depth first, testing the node itself before its children; visibility and the current flag play
// no part.
Camera3D* find_camera(Node* node) {
  if (auto* c = dynamic_cast<Camera3D*>(node)) return c;
  for (Node* child : node->get_children())
    if (Camera3D* c = find_camera(child)) return c;
  return nullptr;
}

}  // namespace qv::gl_render
