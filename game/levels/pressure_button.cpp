/*
 * Turns bodies entering and leaving an area into one pressed flag. After start-up each change of
 * the flag goes through set_pressed, which keeps the visuals, the press sound and the signal in
 * step with it; the area handlers only decide whether a body counts and whether the button may
 * come up again.
 */
#include "game/levels/pressure_button.h"

#include "engine/audio/audio_stream_player.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/area3d.h"
#include "engine/physics/character_body3d.h"
#include "engine/render/material.h"
#include "game/gameplay/feedback_sound.h"
#include "game/gameplay/player_interfaces.h"
#include "game/levels/prop_materials.h"

namespace qv {

QV_REGISTER_CLASS(PressureButton) {
  c.property("button_area_path", &PressureButton::button_area_path)
      .property("visual_root_path", &PressureButton::visual_root_path)
      .property("press_audio_path", &PressureButton::press_audio_path)
      .property("inactive_material", &PressureButton::inactive_material)
      .property("active_material", &PressureButton::active_material)
      .property("hold_pressed", &PressureButton::hold_pressed)
      .property("pressed_visual_drop", &PressureButton::pressed_visual_drop);
}

bool PressureButton::is_button_player(const Node* body) {
  // A null body fails this cast as well, so the name is read only from a real character body.
  if (!dynamic_cast<const CharacterBody3D*>(body)) return false;
  return body->get_name() == "Player" || dynamic_cast<const AimSource*>(body) != nullptr;
}

void PressureButton::_ready() {
  add_to_group("pressure_button");
  auto* area = get_node_as<Area3D>(button_area_path);
  _area = area;
  if (!area) {
    log_error("PressureButton is missing its authored ButtonArea.");
  } else {
    area->body_entered.connect_once(this, &PressureButton::_on_body_entered);
    area->body_exited.connect_once(this, &PressureButton::_on_body_exited);
  }
  auto* player = get_node_as<AudioStreamPlayer>(press_audio_path);
  if (!player)
    log_error("PressureButton is missing its authored PressureButtonPressedPlayer.");
  else if (!player->stream)
    log_error("PressureButton PressureButtonPressedPlayer requires an authored audio stream.");
  // Read before the first refresh, which places the visual relative to this position.
  if (auto* visual = get_node_as<Node3D>(visual_root_path)) _released_position = visual->get_position();
  _pressed = false;
  _refresh_visuals();
}

void PressureButton::set_pressed(bool value) {
  if (value == _pressed) {
    _refresh_visuals();
    return;
  }
  // Stored before the signal goes out, so a listener sees the new state in is_pressed, and setting
  // the same value again from there emits nothing.
  _pressed = value;
  _refresh_visuals();
  if (_pressed) _play_press_sound();
  pressed_changed.emit(_pressed);
}

void PressureButton::_on_body_entered(Node* body) {
  if (is_button_player(body)) set_pressed(true);
}

void PressureButton::_on_body_exited(Node* body) {
  if (hold_pressed) return;
  if (!is_button_player(body)) return;
  if (Area3D* area = _area.get()) {
    // Another player body still on the button keeps it down; the leaving one is skipped in case
    // the list still holds it.
    for (Node* other : area->get_overlapping_bodies())
      if (other != body && is_button_player(other)) return;
  }
  set_pressed(false);
}

void PressureButton::_refresh_visuals() {
  auto* visual = get_node_as<Node3D>(visual_root_path);
  if (!visual) return;
  // Computed from the released position and not the current one, so repeated refreshes do not sink
  // the visual further.
  visual->set_position(_pressed ? _released_position - Vector3(0.0f, pressed_visual_drop, 0.0f) : _released_position);
  const std::shared_ptr<Material>& material = _pressed ? active_material : inactive_material;
  // An unset material leaves the meshes' overrides as they are.
  if (material) override_mesh_materials(visual, material);
}

void PressureButton::_play_press_sound() {
  auto* player = get_node_as<AudioStreamPlayer>(press_audio_path);
  if (!player) {
    log_error("PressureButton cannot play press feedback because the authored audio node is missing.");
    return;
  }
  play_feedback_sound(player);
}

}  // namespace qv
