#pragma once

#include <memory>
#include <string>

#include "engine/core/resource.h"

namespace qv {

class SceneTree;

/// The light asset set of web and mini-game builds: six asset paths. Stored as a resource file
/// ("<name>.profile.json": {"type": "MinigameAssetProfile", "settings": {...}}).
class MinigameAssetProfile : public Resource {
  QV_CLASS(MinigameAssetProfile, Resource)

 public:
  std::string sky_panorama;
  std::string parking_material;
  std::string stadium_m_1_material;
  std::string stadium_m_2_material;
  std::string menu_music;
  std::string gameplay_music;
};

/// Decides whether the light set applies and loads a profile, refusing any incomplete one.
class MinigameAssetProfileLoader {
 public:
  static constexpr const char* DEFAULT_PROFILE_PATH = "assets/minigame/profiles/minigame_asset_profile.profile.json";
  static constexpr const char* ENABLED_FEATURES[] = {"web_baseline", "wechat_minigame", "minigame_light_assets"};

  /// True when the build has at least one of ENABLED_FEATURES.
  static bool should_use_minigame_assets(const SceneTree& tree);
  /// The profile, or null after logging why (missing file, wrong type, each missing asset).
  static std::shared_ptr<MinigameAssetProfile> load_required_profile(SceneTree& tree,
                                                                     const std::string& profile_path = DEFAULT_PROFILE_PATH);
};

}  // namespace qv
