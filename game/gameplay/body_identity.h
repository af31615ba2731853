#pragma once
/// How gameplay tells balls and players apart; every volume, prop and rule asks these.

namespace qv {

class Node;

/// A node in the group `ball` or one that offers a kick (Kickable); false for null.
bool is_ball_body(const Node* node);
/// A node in the group `player` or any character body; false for null.
bool is_player_body(const Node* node);

}  // namespace qv
