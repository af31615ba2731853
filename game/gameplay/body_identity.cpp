/*
 * Accepts either a group or a type as proof, so a node without the expected class can still count
 * by joining the group.
 */
#include "game/gameplay/body_identity.h"

#include "engine/core/node.h"
#include "engine/physics/character_body3d.h"
#include "game/gameplay/ball_interfaces.h"

namespace qv {

bool is_ball_body(const Node* node) {
  if (!node) return false;
  return node->is_in_group("ball") || dynamic_cast<const Kickable*>(node) != nullptr;
}

bool is_player_body(const Node* node) {
  if (!node) return false;
  return node->is_in_group("player") || dynamic_cast<const CharacterBody3D*>(node) != nullptr;
}

}  // namespace qv
