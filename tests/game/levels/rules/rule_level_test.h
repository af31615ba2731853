#pragma once
// A rule of one class on the small rule level: started last so it finds everything the test built,
// the moves its tests make, and the reset commit as the game makes it.

#include <functional>
#include <memory>

#include "engine/audio/audio_stream.h"
#include "tests/game/levels/rules/rule_frame_fixture.h"

namespace qv::test {

/// A tenth of a second of silence, enough for a sound player to count as authored.
inline std::shared_ptr<AudioStreamWAV> short_sound() {
  AudioPCM pcm;
  pcm.samples.assign(441, 0);
  return AudioStreamWAV::from_pcm(pcm);
}

template <typename R>
class RuleLevelTest : public RuleFixture {
 protected:
  /// Adds the rule (after `configure` set its settings) and steps one frame.
  R* start(const std::function<void(R&)>& configure = {}) {
    auto made = std::make_unique<R>();
    made->set_name(R::static_class_name());
    if (configure) configure(*made);
    rule = static_cast<R*>(gameplay->add_child(std::move(made)));
    step();
    return rule;
  }
  /// Places the ball or the player and steps two frames, so the volumes report.
  void move_ball(Vector3 p) {
    ball->set_global_position(p);
    step(2);
  }
  void move_player(Vector3 p) {
    player->set_global_position(p);
    step(2);
  }
  /// The commit runs from a deferred call in the game, so the rule's deferred re-arm runs in the
  /// same flush, before the next physics step.
  void commit_reset() {
    root->commit_reset();
    tree().flush_deferred();
  }

  R* rule = nullptr;
};

}  // namespace qv::test
