#pragma once
/// project.json: application name, the first scene, global services in start order, the input
/// map, audio buses, physics rate and gravity, display size.

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/input.h"
#include "engine/core/math.h"

namespace qv {

/// One global service: a registered class or a scene, under a name.
struct GlobalServiceEntry {
  std::string name;   ///< The service's node name (how callers find it).
  std::string type;   ///< A registered class, or
  std::string scene;  ///< a scene path to instance.
};

/// One input action with its dead zone and events.
struct InputActionEntry {
  std::string name;
  float deadzone = 0.5f;
  std::vector<InputBinding> bindings;
};

/// One audio bus with its volume, mute and send.
struct AudioBusEntry {
  std::string name;
  float volume_db = 0.0f;
  bool mute = false;
  std::string send = "Master";
};

/// The settings read from project.json.
class ProjectSettings {
 public:
  std::string application_name = "Quorvel";
  std::string main_scene;
  std::vector<GlobalServiceEntry> services;
  std::vector<InputActionEntry> input_actions;
  std::vector<AudioBusEntry> audio_buses;
  int physics_ticks_per_second = 60;
  float gravity = 9.8f;
  float default_linear_damp = 0.1f;   ///< Added to every rigid body's own damping; per second.
  float default_angular_damp = 0.1f;
  Vector3 gravity_vector{0.0f, -1.0f, 0.0f};
  Vector2i window_size{1280, 720};
  /// Bounds of the whole-number settings and of the file itself.
  static constexpr int kMaxTicksPerSecond = 1000;
  static constexpr int kMaxWindowSide = 16384;
  static constexpr size_t kMaxFileBytes = size_t(1) << 20;

  /// Every other section, for modules that read their own settings.
  nlohmann::json raw = nlohmann::json::object();

  /// Parses project.json; null with an error naming the file and line on failure. Sections:
  /// "application" {name, main_scene}, "services" [{name, type | scene}] in start order,
  /// "input" {action: {deadzone, events: [{key} | {mouse_button} | {joy_button} | {joy_axis, sign}]}},
  /// "audio_buses" [{name, volume_db, mute, send}], "physics" {ticks_per_second, gravity,
  /// default_linear_damp, default_angular_damp}, "display" {width, height}. Other sections are
  /// kept in `raw`.
  static std::shared_ptr<ProjectSettings> load_file(const std::string& path, std::string& error);
  static std::shared_ptr<ProjectSettings> parse(const std::string& text, const std::string& path, std::string& error);
  /// The key code of a key name in the input map ("w", "7", "space", "escape", "enter", "tab",
  /// "shift", "ctrl", "alt", "left", "right", "up", "down", "f1".."f12"); 0 when unknown.
  static int keycode_from_name(const std::string& name);
  /// Fills an input map with the actions.
  void apply_input_map(InputMap& map) const;
};

}  // namespace qv
