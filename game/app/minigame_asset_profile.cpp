/*
 * Turns ".profile.json" files into resource objects and accepts a profile only when its whole
 * asset set is present. A static initializer hands load_profile_file to ResourceLoader, so
 * load_required_profile reaches it through resources.load and not by a direct call. The parser
 * checks form alone: a type, and settings that the class knows. Completeness is judged afterwards
 * in load_required_profile, which returns a whole profile or null.
 */
#include "game/app/minigame_asset_profile.h"

#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/class_registry.h"
#include "engine/core/log.h"
#include "engine/core/os.h"
#include "engine/core/scene_tree.h"

namespace qv {

// These names are the keys that the "settings" object of a profile file uses. Renaming one makes
// files that still carry the old key fail as an unknown setting.
QV_REGISTER_CLASS(MinigameAssetProfile) {
  c.property("sky_panorama", &MinigameAssetProfile::sky_panorama);
  c.property("parking_material", &MinigameAssetProfile::parking_material);
  c.property("stadium_m_1_material", &MinigameAssetProfile::stadium_m_1_material);
  c.property("stadium_m_2_material", &MinigameAssetProfile::stadium_m_2_material);
  c.property("menu_music", &MinigameAssetProfile::menu_music);
  c.property("gameplay_music", &MinigameAssetProfile::gameplay_music);
}

namespace {

// A profile file names a registered resource class and its text settings.
std::shared_ptr<Resource> load_profile_file(const std::string& file_path, const std::string& /*resource_path*/,
                                            std::string& error) {
  std::ifstream in(file_path, std::ios::binary);
  if (!in) {
    error = "cannot open " + file_path;
    return nullptr;
  }
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions turned off, malformed or empty text gives a discarded value instead of a
  // throw, and the check below turns it into an error text.
  nlohmann::json data = nlohmann::json::parse(text.str(), nullptr, false);
  if (data.is_discarded() || !data.is_object() || !data.contains("type") || !data["type"].is_string()) {
    error = "not a resource file with a type: " + file_path;
    return nullptr;
  }
  std::string type = data["type"].get<std::string>();
  // The type comes from the file, so it must name a registered resource class with a factory; the
  // unchecked static_cast below relies on the is_resource test.
  const ClassInfo* info = ClassRegistry::find(type);
  if (!info || !info->is_resource || !info->factory) {
    error = "unknown resource class '" + type + "' in " + file_path;
    return nullptr;
  }
  std::shared_ptr<Resource> resource(static_cast<Resource*>(info->factory()));
  // A file without "settings" still loads, with its fields at their defaults. For this profile
  // those are empty paths, which load_required_profile refuses.
  nlohmann::json settings = data.value("settings", nlohmann::json::object());
  if (!settings.is_object()) {
    error = "settings must be an object in " + file_path;
    return nullptr;
  }
  for (const auto& [name, value] : settings.items()) {
    if (!value.is_string()) {
      error = "setting '" + name + "' must be text in " + file_path;
      return nullptr;
    }
    // One refused setting drops the half-filled resource, so callers get all the settings or
    // nothing.
    if (!resource->set(name, Variant(value.get<std::string>()))) {
      error = "unknown setting '" + name + "' in " + file_path;
      return nullptr;
    }
  }
  return resource;
}

// The comma expression makes the value true whatever the call gives back; the constant exists only
// so that the registration runs during static initialization.
[[maybe_unused]] const bool profile_loader_registered =
    (ResourceLoader::register_loader(".profile.json", load_profile_file), true);

}  // namespace

bool MinigameAssetProfileLoader::should_use_minigame_assets(const SceneTree& tree) {
  for (const char* tag : ENABLED_FEATURES)
    if (tree.os().has_feature(tag)) return true;
  return false;
}

std::shared_ptr<MinigameAssetProfile> MinigameAssetProfileLoader::load_required_profile(SceneTree& tree,
                                                                                       const std::string& profile_path) {
  ResourceLoader& resources = tree.resources();
  if (!resources.exists(profile_path)) {
    log_error("Minigame asset profile is missing: %s", profile_path);
    return nullptr;
  }
  // The cast gives null both for another resource class and for a load that returned null, so both
  // end in the branch below.
  auto profile = std::dynamic_pointer_cast<MinigameAssetProfile>(resources.load(profile_path));
  if (!profile) {
    log_error("Minigame asset profile has the wrong resource type: %s", profile_path);
    return nullptr;
  }
  // A new path field must be added to this list as well as to the registered properties, or its
  // absence goes unnoticed.
  const std::string* fields[] = {&profile->sky_panorama,        &profile->parking_material,
                                 &profile->stadium_m_1_material, &profile->stadium_m_2_material,
                                 &profile->menu_music,           &profile->gameplay_music};
  bool complete = true;
  // The loop goes on after a miss so that one run reports them all: two bad paths give two errors
  // and then null.
  for (const std::string* field : fields) {
    if (!field->empty() && resources.exists(*field)) continue;
    log_error("Minigame asset profile references a missing asset: %s", *field);
    complete = false;
  }
  return complete ? profile : nullptr;
}

}  // namespace qv
