#pragma once
/// The game's way of playing a feedback sound player: stamp it, stop it, play it from the start.

#include <cstdint>

#include "engine/audio/audio_stream_player.h"
#include "engine/core/node.h"
#include "engine/core/os.h"
#include "engine/core/scene_tree.h"

namespace qv {

/// Plays `node` when it is a sound player; anything else (or null) is skipped.
inline void play_feedback_sound(Node* node) {
  auto* playback = dynamic_cast<AudioPlayback*>(node);
  if (!playback) return;
  SceneTree* tree = node->get_tree();
  int64_t now = tree ? int64_t(tree->os().get_ticks_msec()) : 0;
  node->set_meta("last_feedback_play_time_msec", now);
  playback->stop();
  playback->play();
}

}  // namespace qv
