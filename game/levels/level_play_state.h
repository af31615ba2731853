#pragma once
/// What the player's character asks of the level root: whether gameplay input counts now.

namespace qv {

/// The level root's play state; the level manager implements it.
class LevelPlayState {
 public:
  virtual ~LevelPlayState() = default;
  /// True while the level plays and no level reset is in progress.
  virtual bool is_playing() const = 0;
};

}  // namespace qv
