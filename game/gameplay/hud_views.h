#pragma once
/// What the level root and the kick ask of the in-level HUD, its two entry-button panels and the
/// touch controls. Each is a small interface the UI classes implement; a node that does not
/// implement one does not offer those operations.

#include <string>

#include "engine/core/signal.h"
#include "game/app/lifecycle_contracts.h"

namespace qv {

/// The level HUD at "UI/HUD": play and result displays, the kick charge bar, navigation requests.
class LevelHudView {
 public:
  virtual ~LevelHudView() = default;

  Signal<> level_select_requested;  ///< The level-select button was pressed.
  Signal<> next_level_requested;    ///< The next-level button was pressed while a next level exists.
  Signal<> retry_requested;         ///< The next-level button was pressed while it shows the retry action.

  /// Objective and prompt shown; results, completion actions and the overlay colour cleared.
  virtual void show_playing() = 0;
  /// Hides everything of play and result between an outcome and its result display.
  virtual void show_result_pending() = 0;
  /// The failed result with the retry action.
  virtual void show_failed() = 0;
  /// The completed result; the next-level button only when a next level is available.
  virtual void show_completed() = 0;
  /// A short blue flash of the feedback overlay.
  virtual void show_reset_feedback() = 0;
  /// Stores whether a next level exists and configures the next-level button unless retry shows.
  virtual void set_next_level_available(bool available) = 0;
  /// Shows the kick charge bar filled to `charge_ratio` (clamped to 0..1).
  virtual void show_kick_charge(float charge_ratio) = 0;
  /// Hides and empties the kick charge bar; safe when already hidden.
  virtual void hide_kick_charge() = 0;
};

/// The touch controls at "UI/HUD/MobileControls".
class MobileControlsView : public LifecycleInputReceiver {
 public:
  /// A touch began on the level-select button (after its click sound and pressed look).
  Signal<> level_select_requested;
};

/// The hint panel's access mode: direct panels show their own authored hint text.
class HintAccessModeSource {
 public:
  virtual ~HintAccessModeSource() = default;
  virtual bool is_direct_hint_mode() const = 0;
};

/// The keyed hint panel at "UI/HUD/RewardHintPanel".
class RewardHintPanelView {
 public:
  virtual ~RewardHintPanelView() = default;

  /// The hint button was pressed after set_unlocked(true); carries the panel's level key.
  Signal<std::string> hint_replay_requested;

  /// True when the authored nodes are complete and the hint translation(s) resolve; logs its own errors.
  virtual bool validate_authored_contract(const std::string& level_key = "") = 0;
  virtual void set_level_key(const std::string& level_key) = 0;
  virtual void set_unlocked(bool unlocked) = 0;
};

/// The hint card of the hint panel.
class HintCardView {
 public:
  virtual ~HintCardView() = default;
  /// Opens the hint card of `level_key` (empty: the panel's own key).
  virtual void show_hint(const std::string& level_key = "") = 0;
};

/// The assist-push entry button at "UI/HUD/AssistPushRewardPanel".
class AssistPushRewardPanelView {
 public:
  virtual ~AssistPushRewardPanelView() = default;
  virtual bool validate_authored_contract(const std::string& level_key, const std::string& ability_key) = 0;
  virtual void set_level_key(const std::string& level_key) = 0;
  virtual void set_ability_key(const std::string& ability_key) = 0;
  virtual void set_unlocked(bool unlocked) = 0;
};

}  // namespace qv
