#pragma once
/// The stadium set's root: swaps in the light sky and stadium materials in light-asset builds,
/// and generates static collision bodies from the stadium model's keyword-named meshes.

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/node3d.h"
#include "engine/core/node_path.h"

namespace qv {

class Material;
class MeshInstance3D;
class MinigameAssetProfile;

class StadiumWorld : public Node3D {
  QV_CLASS(StadiumWorld, Node3D)

 public:
  static constexpr const char* GENERATED_COLLISIONS_NAME = "GeneratedCollisions";
  static constexpr const char* GENERATED_BY = "scripts/levels/stadium_world";
  static constexpr float SCALE_EPSILON = 0.01f;
  /// The OS feature tag of a tree running as the scene editor (the collision baker sets it).
  static constexpr const char* EDITOR_FEATURE = "editor";
  static constexpr std::array<std::string_view, 26> INCLUDE_KEYWORDS = {
      "stadium", "tribune",  "floor",    "ground",   "field", "grass",    "turf",    "pitch",    "stand",
      "stands",  "bleacher", "stairs",   "stair",    "wall",  "rail",     "barrier", "concrete", "platform",
      "ramp",    "walkway",  "landing",  "concourse", "road", "parking",  "fence",   "football"};
  static constexpr std::array<std::string_view, 1> STRUCTURAL_SOURCE_PATH_KEYWORDS = {"SM_Stadium/SM_StadiumDoors"};
  static constexpr std::array<std::string_view, 27> EXCLUDE_KEYWORDS = {
      "chair", "seat",   "light", "lamp",  "banner", "sign",   "logo",    "decor",     "prop",
      "small", "net",    "tube",  "adboard", "tree", "bush",   "flower",  "plant",     "sofa",
      "table", "fridge", "safe",  "screen", "control", "reception", "limiting", "tape", "canopy"};
  static constexpr std::array<std::string_view, 1> TOKEN_ONLY_EXCLUDE_KEYWORDS = {"ad"};

  // --- Editor Collision Generation ----------------------------------------------------------------
  NodePath target_root_path{"Visuals/DovrenneStadiumVisuals"};
  int generated_collision_layer = 1;
  int generated_collision_mask = 6;
  /// Editor action: writing true starts a generation at the end of the frame; reads back false.
  void set_generate_collisions(bool value);
  bool get_generate_collisions() const { return false; }

  // --- Stadium Assets ---------------------------------------------------------------------------
  NodePath world_environment_path{"Lighting/WorldEnvironment"};
  NodePath dovrenne_stadium_visuals_path{"Visuals/DovrenneStadiumVisuals"};

  /// Regenerates the collision bodies; only in the editor (logs a warning elsewhere).
  void generate_stadium_collisions();
  /// The same generation without the editor guard, for saving a baked scene; true when at least
  /// one body was generated.
  bool bake_generated_collisions_for_scene_save();
  /// Swaps the sky panorama and the three stadium materials for the profile's light versions.
  void apply_minigame_asset_profile(const std::shared_ptr<MinigameAssetProfile>& profile);

  /// Text that keyword matching reads: node name and mesh name, lower-cased, separators blanked.
  static std::string make_match_text(const std::string& node_name, const std::string& mesh_name);
  /// The first exclude keyword found in `match_text`, or empty.
  static std::string find_exclude_keyword(const std::string& match_text);
  /// The first structural path keyword in `source_path`, else the first include keyword in
  /// `match_text`, or empty.
  static std::string find_include_keyword(const std::string& match_text, const std::string& source_path);
  /// "Collision_%03d_<sanitised name>" for the `index`-th (1-based) generated body.
  static std::string make_body_name(int index, const std::string& node_name);

 protected:
  void _ready() override;

 private:
  struct GenerationCounters {
    int generated = 0;
    int skipped = 0;
    int excluded = 0;
    int warnings = 0;
  };

  bool _run_generation();
  void _remove_previous_collisions();
  void _process_mesh(MeshInstance3D* mesh_node, Node3D* model_root, Node3D* holder, Node* saving_owner,
                     GenerationCounters& counters);
  void _check_scale(MeshInstance3D* mesh_node, const std::string& source_path, GenerationCounters& counters);
  void _swap_sky(const std::string& texture_path);
  int _swap_materials(const MinigameAssetProfile& profile);
  bool _is_editor() const;
};

}  // namespace qv
