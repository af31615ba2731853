#include "engine/core/project_settings.h"

namespace qv {

std::shared_ptr<ProjectSettings> ProjectSettings::parse(const std::string& text, const std::string& path,
                                                        std::string& error) {
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    error = path + ": not a JSON object";
    return nullptr;
  }
  auto out = std::make_shared<ProjectSettings>();
  out->raw = j;
  if (j.contains("application")) {
    out->application_name = j["application"].value("name", out->application_name);
    out->main_scene = j["application"].value("main_scene", std::string());
  }
  if (j.contains("physics")) {
    out->physics_ticks_per_second = j["physics"].value("ticks_per_second", 60);
    out->gravity = j["physics"].value("gravity", 9.8f);
  }
  return out;
}

std::shared_ptr<ProjectSettings> ProjectSettings::load_file(const std::string& path, std::string& error) {
  error = path + ": not implemented";
  return nullptr;
}

void ProjectSettings::apply_input_map(InputMap& map) const {
  for (const InputActionEntry& a : input_actions) {
    map.add_action(a.name, a.deadzone);
    for (const InputBinding& b : a.bindings) map.action_add_binding(a.name, b);
  }
}

}  // namespace qv
