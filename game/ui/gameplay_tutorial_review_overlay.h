#pragma once
/// The in-level controls review: a round help button that opens every control card and pauses
/// the game while open. It refuses to open on a game paused by another owner and lifts only the
/// pause it took itself.

#include "game/ui/tutorial_review_view.h"

namespace qv {

class GameplayTutorialReviewOverlay : public TutorialReviewView {
  QV_CLASS(GameplayTutorialReviewOverlay, TutorialReviewView)

 public:
  static constexpr int PLAYING_STATE = 0;

  NodePath level_manager_path{"../../.."};

  /// Cancels the controls' and the player's live inputs, shows the pointer, opens the review
  /// and pauses the game; false while not playing, already open or already paused.
  bool open_review() override;
  /// Closes the review and lifts its own pause, restoring the pointer mode of the opening.
  bool close_review() override;
  Rect2 get_review_button_rect() const { return get_help_button_rect(); }
  bool owns_pause() const { return _owns_pause; }

 protected:
  void _ready() override;
  void _exit_tree() override;
  void _process(double delta) override;
  void _cache_extension_nodes() override;
  bool _validate_extension_contract(bool valid) override;

 private:
  bool _level_is_playing() const;
  void _sync_visibility(bool force);
  void _on_level_state_changed(int state);
  void _release_owned_pause();

  WeakRef<Node> _level_manager;
  bool _owns_pause = false;
  int _pointer_mode_before_open = 0;
};

}  // namespace qv
