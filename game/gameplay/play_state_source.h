#pragma once

namespace qv {

/// The level root's play state, asked by the player's character and the level props.
class PlayStateSource {
 public:
  virtual ~PlayStateSource() = default;
  /// True while the level plays and no level reset is in progress.
  virtual bool is_playing() const = 0;
};

}  // namespace qv
