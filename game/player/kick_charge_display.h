#pragma once
/// The kick charge bar the kick interactor drives on the level HUD.

namespace qv {

class KickChargeDisplay {
 public:
  virtual ~KickChargeDisplay() = default;
  /// Shows the bar filled to `charge_ratio` (clamped to 0..1).
  virtual void show_kick_charge(float charge_ratio) = 0;
  /// Hides the bar and empties it; safe when it is already hidden.
  virtual void hide_kick_charge() = 0;
};

}  // namespace qv
