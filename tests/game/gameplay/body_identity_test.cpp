/*
 * Runs is_ball_body and is_player_body over one table of nodes and expects a fixed pair of answers
 * for each. The rows separate the ways to qualify: group membership, the Kickable interface, or
 * being a character body. Null and a plain rigid body must get no from both. The nodes are never
 * added to a tree, so the answers have to come from the node alone.
 */
#include <gtest/gtest.h>

#include "engine/core/node.h"
#include "engine/physics/character_body3d.h"
#include "engine/physics/physics_body3d.h"
#include "game/gameplay/ball_interfaces.h"
#include "game/gameplay/body_identity.h"

namespace qv {
namespace {

// In no group, so only the interface can make it a ball.
class KickableBody : public RigidBody3D, public Kickable {
 public:
  void kick(Vector3, float, float) override {}
};

TEST(BodyIdentity, BallsByGroupOrKickPlayersByGroupOrCharacterBody) {
  RigidBody3D plain_body;
  RigidBody3D ball_in_group;
  ball_in_group.add_to_group("ball");
  KickableBody kickable;
  CharacterBody3D character;
  Node player_in_group;
  player_in_group.add_to_group("player");
  struct Case {
    const char* what;
    const Node* node;
    bool ball;
    bool player;
  } cases[] = {
      {"null", nullptr, false, false},
      {"a plain rigid body", &plain_body, false, false},
      {"a body in group ball", &ball_in_group, true, false},
      {"a kickable body", &kickable, true, false},
      {"a character body", &character, false, true},
      {"a node in group player", &player_in_group, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_ball_body(c.node), c.ball) << c.what;
    EXPECT_EQ(is_player_body(c.node), c.player) << c.what;
  }
}

}  // namespace
}  // namespace qv
