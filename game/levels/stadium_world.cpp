/*
 * Builds static triangle-mesh bodies from the visible meshes under a model root, and swaps the sky
 * and materials of the same set for a lighter profile. A generation removes the earlier results,
 * makes a new holder, then sends each mesh through visibility, keyword and geometry tests before
 * it becomes a body. The static string helpers decide which meshes pass and how bodies are named.
 * The swap starts in _ready() and puts its changes into copies of the environment and the meshes,
 * so resources shared with other nodes stay as loaded.
 */
#include "game/levels/stadium_world.h"

#include <cmath>
#include <functional>
#include <sstream>

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/core/os.h"
#include "engine/core/resource.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/collision_shape3d.h"
#include "engine/physics/physics_body3d.h"
#include "engine/physics/shape3d.h"
#include "engine/render/environment.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance3d.h"
#include "engine/render/texture.h"
#include "game/app/minigame_asset_profile.h"

namespace qv {

QV_REGISTER_CLASS(StadiumWorld) {
  // generate_collisions goes through a setter and getter because writing it starts work; the other
  // five properties are plain fields.
  c.property("target_root_path", &StadiumWorld::target_root_path)
      .property("generated_collision_layer", &StadiumWorld::generated_collision_layer)
      .property("generated_collision_mask", &StadiumWorld::generated_collision_mask)
      .property("generate_collisions", &StadiumWorld::set_generate_collisions, &StadiumWorld::get_generate_collisions)
      .property("world_environment_path", &StadiumWorld::world_environment_path)
      .property("dovrenne_stadium_visuals_path", &StadiumWorld::dovrenne_stadium_visuals_path);
}

namespace {

constexpr const char* kEditorOnlyWarning = "StadiumWorld collision generation is editor-only and was ignored at runtime.";
constexpr const char* kCollisionSource = "Dovrenne_Stadium_Props.fbx";
// Removed together with the current holder before each generation. The paths are relative to this
// node, and the last one reaches into Visuals.
constexpr const char* kEarlierCollisionNodes[] = {"Walkable", "Blockers", "GameplayCollision",
                                                  "Visuals/WalkableCollisionOverlay"};

// The values from 0 up index kMaterialNames, kMaterialPaths and the arrays in _swap_materials(),
// so all of these must keep the same order. NONE is no index and has to be tested for first.
enum StadiumMaterial { PARKING = 0, M1 = 1, M2 = 2, NONE = -1 };
constexpr const char* kMaterialNames[] = {"M_Parking", "M_1", "M_2"};
constexpr const char* kMaterialPaths[] = {"assets/DovrenneStadium/Materials/M_Parking",
                                          "assets/DovrenneStadium/Materials/M_1",
                                          "assets/DovrenneStadium/Materials/M_2"};

// Compares the resource path with all three known paths before it looks at names, so a path match
// wins: a material with the path of M_1 but the name M_Parking gives M1. Both comparisons are
// exact, and null gives NONE.
StadiumMaterial stadium_material_of(const Material* material) {
  if (!material) return NONE;
  for (int i = 0; i < 3; ++i)
    if (material->get_path() == kMaterialPaths[i]) return StadiumMaterial(i);
  for (int i = 0; i < 3; ++i)
    if (material->resource_name == kMaterialNames[i]) return StadiumMaterial(i);
  return NONE;
}

// Depth-first, parents before children, siblings in child order.
void visit(Node* node, const std::function<void(Node*)>& fn) {
  // The child count is read again on each pass, so `fn` must not add, remove or reorder nodes in
  // the tree being walked. The callers here only collect nodes or change their resources.
  fn(node);
  for (int i = 0; i < node->get_child_count(); ++i) visit(node->get_child(i), fn);
}

// The g format drops trailing zeros: 1.0, 2.5, 1.0 is written as "(1, 2.5, 1)".
std::string vector_text(Vector3 v) { return fmt::format("({:g}, {:g}, {:g})", v.x, v.y, v.z); }

}  // namespace

// --- Keyword rules --------------------------------------------------------------------------------

std::string StadiumWorld::make_match_text(const std::string& node_name, const std::string& mesh_name) {
  // Node "SM_Wall-01" with mesh "Floor.002" gives "sm wall 01 floor 002". Separators become blanks
  // one for one, which is what lets find_exclude_keyword() split the text into whole words.
  std::string text = node_name;
  if (!mesh_name.empty()) text += " " + mesh_name;
  for (char& ch : text) {
    // The cast matters for bytes above 127, as in UTF-8 names: std::tolower is undefined for
    // negative values other than EOF.
    ch = char(std::tolower(static_cast<unsigned char>(ch)));
    switch (ch) {
      case '_': case '-': case '.': case '/': case '\\': case ':': case '(': case ')': case '[': case ']':
        ch = ' ';
        break;
      default:
        break;
    }
  }
  return text;
}

std::string StadiumWorld::find_exclude_keyword(const std::string& match_text) {
  // A plain substring search, so "net" also hits "cabinet". The order of the keyword list decides
  // which one is returned, not the place in the text: "tape seat" gives "seat", which is listed
  // earlier.
  for (std::string_view keyword : EXCLUDE_KEYWORDS)
    if (match_text.find(keyword) != std::string::npos) return std::string(keyword);
  std::istringstream words(match_text);
  std::string word;
  std::vector<std::string> tokens;
  while (words >> word) tokens.push_back(word);
  // These keywords must equal a whole word, because as substrings they would hit structural names:
  // "ad" is inside both "stadium" and "road". So "stadium ad 01" is excluded here and "stadium
  // road" is not.
  for (std::string_view keyword : TOKEN_ONLY_EXCLUDE_KEYWORDS)
    for (const std::string& token : tokens)
      if (token == keyword) return std::string(keyword);
  return {};
}

std::string StadiumWorld::find_include_keyword(const std::string& match_text, const std::string& source_path) {
  // Searches the raw path, with its case and separators intact, so a mesh below a structural node
  // is included even if its own name holds no keyword. The other list is searched in the
  // lower-cased text and must itself stay lower-case.
  for (std::string_view keyword : STRUCTURAL_SOURCE_PATH_KEYWORDS)
    if (source_path.find(keyword) != std::string::npos) return std::string(keyword);
  for (std::string_view keyword : INCLUDE_KEYWORDS)
    if (match_text.find(keyword) != std::string::npos) return std::string(keyword);
  return {};
}

std::string StadiumWorld::make_body_name(int index, const std::string& node_name) {
  // Index 7 and "Wall.001" give "Collision_007_Wall_001". The index keeps the names of one run
  // apart when two meshes share a name or differ only in replaced characters; from 1000 on it
  // simply takes more digits.
  std::string name = node_name;
  for (char& ch : name) {
    switch (ch) {
      case ' ': case '/': case '\\': case ':': case '.': case '(': case ')': case '[': case ']': case '@':
      case '"': case '\'':
        ch = '_';
        break;
      default:
        break;
    }
  }
  if (name.empty()) name = "Mesh";
  return fmt::sprintf("Collision_%03d_%s", index, name);
}

// --- Collision generation ---------------------------------------------------------------------------

bool StadiumWorld::_is_editor() const { return get_tree() && get_tree()->os().has_feature(EDITOR_FEATURE); }

void StadiumWorld::set_generate_collisions(bool value) {
  // Writing false does nothing; it does not cancel a generation that is already queued.
  if (!value) return;
  if (!_is_editor()) {
    log_warning(kEditorOnlyWarning);
    return;
  }
  // Generation removes and adds nodes, so it is put off until the property write is over. The
  // called method tests for the editor again, as it can also be called directly.
  call_deferred([this] { generate_stadium_collisions(); });
}

void StadiumWorld::generate_stadium_collisions() {
  if (!_is_editor()) {
    log_warning(kEditorOnlyWarning);
    return;
  }
  // The result is dropped here; bake_generated_collisions_for_scene_save() is the entry that
  // passes it on.
  _run_generation();
}

bool StadiumWorld::bake_generated_collisions_for_scene_save() { return _run_generation(); }

bool StadiumWorld::_run_generation() {
  auto* model_root = get_node_as<Node3D>(target_root_path);
  // Tested before anything is removed, so a wrong path leaves the earlier collision nodes in
  // place.
  if (!model_root) {
    log_error("StadiumWorld collision generation requires target_root_path: %s", target_root_path.to_string());
    return false;
  }
  // The owner is the root of the scene that the new nodes are to be saved with. That is this node,
  // or in the editor the current scene's root when this node is that root or lies below it.
  Node* saving_owner = this;
  if (_is_editor()) {
    Node* edited = get_tree()->get_current_scene();
    if (edited && (edited == this || edited->is_ancestor_of(this))) saving_owner = edited;
  }
  GenerationCounters counters;
  _remove_previous_collisions();

  // The holder must exist before the meshes are processed: _process_mesh() converts vertices into
  // its space and adds the bodies to it.
  auto* holder = create_child<Node3D>(GENERATED_COLLISIONS_NAME);
  holder->set_owner(saving_owner);
  holder->set_meta("generated_by", Variant(std::string(GENERATED_BY)));

  // The meshes are gathered first and processed afterwards, so the bodies are added when the walk
  // is over, even if the holder lies below the model root. The root itself is left out.
  std::vector<MeshInstance3D*> meshes;
  visit(model_root, [&](Node* node) {
    if (node == model_root) return;
    if (auto* mesh_node = dynamic_cast<MeshInstance3D*>(node)) meshes.push_back(mesh_node);
  });
  for (MeshInstance3D* mesh_node : meshes) _process_mesh(mesh_node, model_root, holder, saving_owner, counters);

  // Each mesh lands in exactly one of generated, skipped and excluded, so these three add up to
  // the number of meshes found. Warnings are counted on top: a mesh with an odd scale can still be
  // generated.
  print_line("STADIUM_COLLISION_GENERATION_COMPLETE generated=%d skipped=%d excluded=%d warnings=%d",
             counters.generated, counters.skipped, counters.excluded, counters.warnings);
  // When this is false the earlier bodies are gone all the same, and an empty holder stays in the
  // scene.
  return counters.generated > 0;
}

void StadiumWorld::_remove_previous_collisions() {
  // Detached and destroyed now, so the new holder takes the exact name.
  std::vector<std::string> paths = {GENERATED_COLLISIONS_NAME};
  paths.insert(paths.end(), std::begin(kEarlierCollisionNodes), std::end(kEarlierCollisionNodes));
  for (const std::string& path : paths) {
    // A path that leads to no node is normal, for example on the first run, and is passed over.
    Node* old = get_node_or_null(NodePath(path));
    if (old && old->get_parent()) old->get_parent()->remove_child(old);
  }
}

void StadiumWorld::_process_mesh(MeshInstance3D* mesh_node, Node3D* model_root, Node3D* holder, Node* saving_owner,
                                 GenerationCounters& counters) {
  // Relative to the model root, so the structural path keyword matches wherever the model hangs in
  // the scene. The same text goes into the log lines and the body's metadata.
  const std::string source_path = model_root->get_path_to(mesh_node).to_string();
  if (!mesh_node->is_visible_in_tree()) {
    ++counters.skipped;
    print_line("STADIUM_COLLISION_SKIPPED hidden %s", source_path);
    return;
  }
  const std::shared_ptr<Mesh>& mesh = mesh_node->get_mesh();
  // The mesh may still be null here; the text is then made from the node name alone.
  const std::string match_text = make_match_text(mesh_node->get_name(), mesh ? mesh->resource_name : std::string());
  const std::string exclude = find_exclude_keyword(match_text);
  // Exclusion is tested before inclusion and wins: "Stadium_Seat" holds the include keyword
  // "stadium", but "seat" drops it. Swapping the two tests would not change the outcome, only
  // which counter and log line a mesh gets when it fails both.
  if (!exclude.empty()) {
    ++counters.excluded;
    print_line("STADIUM_COLLISION_SKIPPED excluded=%s mesh=%s", exclude, source_path);
    return;
  }
  const std::string include = find_include_keyword(match_text, source_path);
  if (include.empty()) {
    ++counters.skipped;
    print_line("STADIUM_COLLISION_SKIPPED no_include mesh=%s", source_path);
    return;
  }
  // Reported only after the keyword tests, so the no_mesh line names nodes that were meant to
  // collide. The mesh is used without a check from here on.
  if (!mesh) {
    ++counters.skipped;
    print_line("STADIUM_COLLISION_SKIPPED no_mesh mesh=%s", source_path);
    return;
  }
  // A bad scale only warns; the mesh goes on to become a body.
  _check_scale(mesh_node, source_path, counters);

  std::vector<Vector3> faces = mesh->get_faces();
  // The faces are a flat list of corner points, three to a triangle, so fewer than three points
  // hold no triangle.
  if (faces.size() < 3) {
    ++counters.skipped;
    print_line("STADIUM_COLLISION_SKIPPED no_trimesh mesh=%s", source_path);
    return;
  }
  // Takes a vertex from mesh space to world space and on into holder space. With the mesh at x = 5
  // and the holder at x = 2, a vertex at x = 1 ends at 1 + 5 - 2 = 4. The body gets no transform
  // of its own, so position, rotation and scale all have to be in the vertices.
  const Transform3D to_holder = holder->get_global_transform().affine_inverse() * mesh_node->get_global_transform();
  for (Vector3& v : faces) v = to_holder.xform(v);
  auto shape = std::make_shared<ConcavePolygonShape3D>();
  // Lets the triangles collide from both sides, whichever way the source mesh winds them.
  shape->backface_collision = true;
  shape->set_faces(std::move(faces));

  // The counter goes up only after the body is added, hence the + 1. Skipped and excluded meshes
  // leave no gaps in the numbers.
  const std::string body_name = make_body_name(counters.generated + 1, mesh_node->get_name());
  auto body = std::make_unique<StaticBody3D>();
  body->set_name(body_name);
  body->set_collision_layer(uint32_t(generated_collision_layer));
  body->set_collision_mask(uint32_t(generated_collision_mask));
  body->set_meta("generated_by", Variant(std::string(GENERATED_BY)));
  body->set_meta("source_mesh_path", Variant(source_path));
  body->set_meta("include_keyword", Variant(include));
  body->set_meta("collision_source", Variant(std::string(kCollisionSource)));
  auto collision_shape = std::make_unique<CollisionShape3D>();
  collision_shape->set_name("CollisionShape3D");
  collision_shape->set_shape(std::move(shape));
  // The unique pointers are empty after the moves, so the pointers that add_child() returns are
  // used from here on. The owners are set last, once both nodes hang in the tree below the saving
  // owner.
  Node* shape_node = body->add_child(std::move(collision_shape));
  Node* added = holder->add_child(std::move(body));
  added->set_owner(saving_owner);
  shape_node->set_owner(saving_owner);

  ++counters.generated;
  print_line("STADIUM_COLLISION_GENERATED include=%s mesh=%s body=%s", include, source_path, added->get_name());
}

void StadiumWorld::_check_scale(MeshInstance3D* mesh_node, const std::string& source_path,
                                GenerationCounters& counters) {
  // The global scale includes the scales of all parents, so a scaled parent node warns for each
  // mesh below it that gets this far.
  const Vector3 scale = mesh_node->get_global_transform().get_scale();
  const auto near_one = [](float s) { return std::abs(s - 1.0f) <= SCALE_EPSILON; };
  if (near_one(scale.x) && near_one(scale.y) && near_one(scale.z)) return;
  // All three pairs are compared because small differences add up: for 1.000, 1.008 and 1.016 the
  // neighbours differ by 0.008, within the tolerance, but the first and last by 0.016. A scale of
  // (2, 2, 2) is uniform and takes the other message.
  const bool non_uniform = std::abs(scale.x - scale.y) > SCALE_EPSILON || std::abs(scale.y - scale.z) > SCALE_EPSILON ||
                           std::abs(scale.x - scale.z) > SCALE_EPSILON;
  std::string text;
  if (non_uniform) {
    text = fmt::sprintf(
        "Stadium collision source has non-uniform scale %s at %s. Apply Transform/Apply Scale in Blender/FBX; "
        "triangle-mesh collision shapes can be unstable with non-uniform source transforms.",
        vector_text(scale), source_path);
  } else {
    text = fmt::sprintf(
        "Stadium collision source has non-1 scale %s at %s. Apply Transform/Apply Scale in Blender/FBX for the most "
        "stable collision.",
        vector_text(scale), source_path);
  }
  log_warning(text);
  print_line("STADIUM_COLLISION_WARNING %s", text);
  ++counters.warnings;
}

// --- Light asset swap -------------------------------------------------------------------------------

void StadiumWorld::_ready() {
  SceneTree* tree = get_tree();
  if (!tree || !MinigameAssetProfileLoader::should_use_minigame_assets(*tree)) return;
  std::shared_ptr<MinigameAssetProfile> profile = MinigameAssetProfileLoader::load_required_profile(*tree);
  if (!profile) return;  // the loader has logged why
  apply_minigame_asset_profile(profile);
}

void StadiumWorld::apply_minigame_asset_profile(const std::shared_ptr<MinigameAssetProfile>& profile) {
  if (!profile) {
    log_error("StadiumWorld requires a valid MinigameAssetProfile.");
    return;
  }
  // The two swaps do not depend on each other: when the sky fails, the materials are still tried.
  // The metadata below is written in either case, with a count of 0 if no material was replaced.
  _swap_sky(profile->sky_panorama);
  const int count = _swap_materials(*profile);
  set_meta("minigame_asset_profile_path", Variant(profile->get_path()));
  set_meta("minigame_replaced_material_count", Variant(count));
}

void StadiumWorld::_swap_sky(const std::string& texture_path) {
  auto* world_environment = get_node_as<WorldEnvironment>(world_environment_path);
  if (!world_environment) {
    log_error("StadiumWorld cannot apply the minigame sky because the WorldEnvironment node is missing: %s",
              world_environment_path.to_string());
    return;
  }
  std::shared_ptr<Texture2D> texture;
  // Without a tree there is no resource loader; the texture stays null and the next test reports
  // it as not loaded.
  if (get_tree()) texture = get_tree()->resources().load_as<Texture2D>(texture_path);
  if (!texture) {
    log_error("StadiumWorld cannot load minigame sky texture: %s", texture_path);
    return;
  }
  const std::shared_ptr<Environment>& environment = world_environment->get_environment();
  if (!environment) {
    log_error("StadiumWorld cannot apply the minigame sky because the WorldEnvironment node has no Environment.");
    return;
  }
  if (!environment->sky) {
    log_error("StadiumWorld cannot apply the minigame sky because the Environment has no Sky.");
    return;
  }
  // The type test also covers a null sky material, so duplicate() below has an object to work on.
  // All tests come before the first change, and a failed one leaves the scene as it was.
  if (!std::dynamic_pointer_cast<PanoramaSkyMaterial>(environment->sky->sky_material)) {
    log_error("StadiumWorld requires a PanoramaSkyMaterial to apply the minigame sky.");
    return;
  }
  // Copies all the way down: other scenes sharing the environment keep their sky.
  auto material = std::static_pointer_cast<PanoramaSkyMaterial>(environment->sky->sky_material->duplicate());
  auto sky = std::static_pointer_cast<Sky>(environment->sky->duplicate());
  auto copied_environment = std::static_pointer_cast<Environment>(environment->duplicate());
  // The copies are linked from the inside out, and the node gets the finished environment in one
  // step.
  material->panorama = texture;
  sky->sky_material = material;
  copied_environment->sky = sky;
  world_environment->set_environment(copied_environment);
  set_meta("minigame_sky_panorama_path", Variant(texture_path));
}

int StadiumWorld::_swap_materials(const MinigameAssetProfile& profile) {
  // Paths, labels and replacements follow the order of StadiumMaterial, whose values index them.
  const std::string paths[] = {profile.parking_material, profile.stadium_m_1_material, profile.stadium_m_2_material};
  const char* labels[] = {"parking material", "stadium M_1 material", "stadium M_2 material"};
  std::shared_ptr<Material> replacements[3];
  bool complete = true;
  for (int i = 0; i < 3; ++i) {
    if (get_tree()) replacements[i] = get_tree()->resources().load_as<Material>(paths[i]);
    if (!replacements[i]) {
      log_error("StadiumWorld cannot load minigame %s: %s", labels[i], paths[i]);
      // The loop goes on after a failure so that each material that cannot be loaded is logged.
      // After it, one failure is enough to replace nothing, which avoids a stadium with mixed
      // material sets.
      complete = false;
    }
  }
  if (!complete) return 0;
  Node* model = get_node_or_null(dovrenne_stadium_visuals_path);
  if (!model) {
    log_error("StadiumWorld cannot apply minigame stadium materials because DovrenneStadiumVisuals is missing: %s",
              dovrenne_stadium_visuals_path.to_string());
    return 0;
  }
  const auto replacement_for = [&](const Material* material) -> std::shared_ptr<Material> {
    StadiumMaterial which = stadium_material_of(material);
    return which == NONE ? nullptr : replacements[which];
  };
  int count = 0;
  // Unlike the collision walk, this one includes the model root. Overrides and surfaces count
  // separately: a node with a matching override and two matching surfaces adds 3.
  visit(model, [&](Node* node) {
    auto* mesh_node = dynamic_cast<MeshInstance3D*>(node);
    if (!mesh_node) return;
    if (auto replacement = replacement_for(mesh_node->material_override.get())) {
      mesh_node->material_override = replacement;
      ++count;
    }
    if (!mesh_node->get_mesh()) return;
    bool copied = false;
    // The mesh is fetched anew each time because set_mesh() below exchanges it in mid-loop; a
    // pointer kept from before would still lead to the shared mesh.
    for (int s = 0; s < mesh_node->get_mesh()->get_surface_count(); ++s) {
      auto replacement = replacement_for(mesh_node->get_mesh()->surface_get_material(s).get());
      if (!replacement) continue;
      // The copy is made at the first matching surface and once per node, so a mesh without a
      // match stays shared.
      if (!copied) {
        // The shared mesh stays as loaded; this node gets its own copy.
        mesh_node->set_mesh(std::static_pointer_cast<Mesh>(mesh_node->get_mesh()->duplicate()));
        copied = true;
      }
      mesh_node->get_mesh()->surface_set_material(s, replacement);
      ++count;
    }
  });
  return count;
}

}  // namespace qv
