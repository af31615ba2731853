/*
 * Forces a fixed look and clip set onto an imported character at ready, whatever the import put
 * there. The visual half swaps the surface mesh and overrides material slot 0 on surface and
 * joints; the clip half installs the library and then starts the idle clip. The halves share no
 * state, and each reports a gap through the log rather than to a caller.
 */
#include "game/player/xbot_visual_contract.h"

#include "engine/core/log.h"
#include "engine/render/animation.h"
#include "engine/render/animation_player.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance3d.h"

namespace qv {

QV_REGISTER_CLASS(XBotVisualContract) {
  c.property("surface_path", &XBotVisualContract::surface_path)
      .property("joints_path", &XBotVisualContract::joints_path)
      .property("animation_player_path", &XBotVisualContract::animation_player_path)
      .property("required_surface_mesh", &XBotVisualContract::required_surface_mesh)
      .property("required_surface_material", &XBotVisualContract::required_surface_material)
      .property("required_joints_material", &XBotVisualContract::required_joints_material)
      .property("required_animation_library", &XBotVisualContract::required_animation_library)
      .property("idle_animation", &XBotVisualContract::idle_animation);
}

void XBotVisualContract::_ready() {
  // Each half stops at its first gap; a gap in the visuals does not stop the clips.
  _apply_visuals();
  _apply_animations();
}

// All five checks come before the first setter, so a gap leaves the model exactly as imported
// instead of half dressed.
void XBotVisualContract::_apply_visuals() {
  auto* surface = get_node_as<MeshInstance3D>(surface_path);
  auto* joints = get_node_as<MeshInstance3D>(joints_path);
  if (!surface) return log_error("XBot visual contract missing surface node: %s.", surface_path.to_string());
  if (!joints) return log_error("XBot visual contract missing joints node: %s.", joints_path.to_string());
  if (!required_surface_mesh) return log_error("XBot visual contract missing required_surface_mesh.");
  if (!required_surface_material) return log_error("XBot visual contract missing required_surface_material.");
  if (!required_joints_material) return log_error("XBot visual contract missing required_joints_material.");
  surface->set_mesh(required_surface_mesh);
  surface->set_surface_override_material(0, required_surface_material);
  joints->set_surface_override_material(0, required_joints_material);
}

void XBotVisualContract::_apply_animations() {
  auto* player = get_node_as<AnimationPlayer>(animation_player_path);
  if (!player)
    return log_error("XBot visual contract missing animation player node: %s.", animation_player_path.to_string());
  if (!required_animation_library) return log_error("XBot visual contract missing required_animation_library.");
  // Three cases meet here. A different default library is removed first to free the empty name;
  // the required one already in place is kept and the add below is skipped; with no default
  // library, only the add runs.
  if (player->has_animation_library("") && player->get_animation_library("") != required_animation_library)
    player->remove_animation_library("");
  if (!player->has_animation_library("")) {
    int error = player->add_animation_library("", required_animation_library);
    if (error != AnimationPlayer::OK)
      return log_error("XBot visual contract could not assign animation library; error=%d.", error);
  }
  // Checked after the install because the clip is expected to come from the library just put in
  // place; a library under the empty name lets its clips be addressed without a prefix.
  if (!player->has_animation(idle_animation))
    return log_error("XBot visual contract missing idle animation: %s.", idle_animation);
  player->play(idle_animation);
}

}  // namespace qv
