#pragma once
/// The game's way of playing a feedback sound player: stamp it, stop it, play it from the start.

namespace qv {

class Node;

/// Stamps `last_feedback_play_time_msec` (the tree's tick clock, 0 outside a tree), then restarts
/// the sound from its beginning. Anything that is not a sound player (or null) is skipped.
void play_feedback_sound(Node* node);

}  // namespace qv
