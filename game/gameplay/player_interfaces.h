#pragma once
/// What the level root and the level props ask of the player's character and its kick. Each
/// operation is a small interface tested with dynamic_cast.

#include "engine/core/math.h"

namespace qv {

/// The player's aim; offering it marks a character body as the player for the level props.
class AimSource {
 public:
  virtual ~AimSource() = default;
  /// The flat unit direction the player aims along.
  virtual Vector3 get_aim_direction() const = 0;
  /// The aim with its pitch.
  virtual Vector3 get_full_aim_direction() const = 0;
};

/// The player's camera shake after a kick.
class KickImpactShakable {
 public:
  virtual ~KickImpactShakable() = default;
  virtual void play_kick_impact_shake(float strength_ratio) = 0;
};

/// The kick interactor's cancel: ends a charge and ignores a held kick press until its release.
class KickSuppressible {
 public:
  virtual ~KickSuppressible() = default;
  virtual void suppress_kick_until_released() = 0;
};

/// The player's assist push volume, unlocked by the level root from its first level on.
class AssistPushUnlockable {
 public:
  virtual ~AssistPushUnlockable() = default;
  /// True when the volume's authored nodes are complete; logs its own errors.
  virtual bool validate_authored_contract() = 0;
  virtual void set_unlocked(bool unlocked) = 0;
  virtual bool is_unlocked() const = 0;
};

}  // namespace qv
