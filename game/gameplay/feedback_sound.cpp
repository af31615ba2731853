/*
 * Stamps the node with the play time, 0 outside a tree, then stops before playing so that a sound
 * still running starts over; nodes without AudioPlayback are ignored.
 */
#include "game/gameplay/feedback_sound.h"

#include <cstdint>

#include "engine/audio/audio_stream_player.h"
#include "engine/core/node.h"
#include "engine/core/os.h"
#include "engine/core/scene_tree.h"

namespace qv {

void play_feedback_sound(Node* node) {
  auto* playback = dynamic_cast<AudioPlayback*>(node);
  if (!playback) return;
  SceneTree* tree = node->get_tree();
  node->set_meta("last_feedback_play_time_msec", tree ? int64_t(tree->os().get_ticks_msec()) : int64_t(0));
  playback->stop();
  playback->play();
}

}  // namespace qv
