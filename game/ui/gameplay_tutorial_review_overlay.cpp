/*
 * Ties the controls review to the level's playing state and to the scene tree's pause. _process
 * and the level's state signal both lead to _sync_visibility(), which shows the overlay during
 * play and closes an open review once play ends. Opening records the pointer mode and takes the
 * pause; closing or leaving the tree gives both back through _release_owned_pause(), guarded by
 * _owns_pause.
 */
#include "game/ui/gameplay_tutorial_review_overlay.h"

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "game/levels/level_manager.h"
#include "game/platform/platform_runtime.h"
#include "game/ui/mobile_controls.h"

namespace qv {

QV_REGISTER_CLASS(GameplayTutorialReviewOverlay) {
  c.property("level_manager_path", &GameplayTutorialReviewOverlay::level_manager_path);
}

void GameplayTutorialReviewOverlay::_ready() {
  // A scene whose own controls view serves the review (the tutorial's tour) switches this one off.
  if (get_process_mode() == ProcessMode::DISABLED) {
    // Returning here skips the base set-up and the signal connection as well, so the overlay stays
    // hidden.
    set_visible(false);
    return;
  }
  // The overlay pauses the tree itself, so it must keep processing during that pause to be able to
  // close again.
  set_process_mode(ProcessMode::ALWAYS);
  TutorialReviewView::_ready();
  if (!_contract_valid) return;
  if (auto* level = dynamic_cast<LevelManager*>(_level_manager.get());
      level && !level->level_state_changed.is_connected(this, &GameplayTutorialReviewOverlay::_on_level_state_changed))
    level->level_state_changed.connect(this, &GameplayTutorialReviewOverlay::_on_level_state_changed);
  show_normal();
  _sync_visibility(true);
}

void GameplayTutorialReviewOverlay::_cache_extension_nodes() { _level_manager = get_node_or_null(level_manager_path); }

// Takes the verdict reached so far and can turn it to false but not back to true. A missing level
// manager ends the check at once, while the later failures are collected so that one run logs them
// together.
bool GameplayTutorialReviewOverlay::_validate_extension_contract(bool valid) {
  Node* level = _level_manager.get();
  if (!level) {
    log_error("GameplayTutorialReviewOverlay is missing its level manager.");
    return false;
  }
  // The level root's event and operations belong to LevelManager; another node offers none of them.
  if (!dynamic_cast<LevelManager*>(level)) {
    log_error("GameplayTutorialReviewOverlay requires level_state_changed on the level manager.");
    log_error("GameplayTutorialReviewOverlay requires level manager %s().", "is_playing");
    log_error("GameplayTutorialReviewOverlay requires level manager %s().", "cancel_active_player_interactions_for_modal");
    valid = false;
  }
  // Absent touch controls pass; a node of another type in their place fails the contract.
  if (_mobile_controls && !dynamic_cast<MobileControls*>(_mobile_controls.get())) {
    log_error("GameplayTutorialReviewOverlay requires MobileControls.cancel_active_inputs_for_modal().");
    valid = false;
  }
  return valid;
}

bool GameplayTutorialReviewOverlay::_level_is_playing() const {
  auto* level = dynamic_cast<LevelManager*>(_level_manager.get());
  return level && level->is_playing();
}

void GameplayTutorialReviewOverlay::_process(double delta) {
  _sync_visibility(false);
  TutorialReviewView::_process(delta);
}

void GameplayTutorialReviewOverlay::_sync_visibility(bool force) {
  if (!_contract_valid) return;
  const bool show = _level_is_playing();
  // Closing comes before hiding: a review hidden while open would keep its pause with no visible
  // way out. close_review() calls back into this method with force set.
  if (!show && is_review_open()) close_review();
  if (force || is_visible() != show) set_visible(show);
  // Without force the layout is still applied on each frame of play; force is handed on to it.
  if (show) _apply_layout(force);
}

bool GameplayTutorialReviewOverlay::open_review() {
  if (!_contract_valid || is_review_open() || !_level_is_playing()) return false;
  SceneTree* tree = get_tree();
  // A pause already in place belongs to someone else. Taking it over would make close_review()
  // lift a pause this overlay did not set.
  if (tree->is_paused()) {
    log_error("GameplayTutorialReviewOverlay cannot open the controls review while the game is already paused by another owner.");
    return false;
  }
  // Held touch inputs and player interactions are cancelled before the pause starts, while the
  // level is still playing.
  if (auto* controls = dynamic_cast<MobileControls*>(_mobile_controls.get())) controls->cancel_active_inputs_for_modal();
  if (auto* level = dynamic_cast<LevelManager*>(_level_manager.get())) level->cancel_active_player_interactions_for_modal();
  // Read before VISIBLE is applied; the other way round, closing would restore VISIBLE instead of
  // the mode used in play.
  _pointer_mode_before_open = int(tree->input().get_mouse_mode());
  if (auto* platform = tree->service<PlatformRuntime>("PlatformRuntime")) platform->apply_pointer_mode(int(MouseMode::VISIBLE));
  TutorialReviewView::open_review();
  _owns_pause = true;
  tree->set_pause(true);
  return true;
}

bool GameplayTutorialReviewOverlay::close_review() {
  if (!is_review_open()) return false;
  const bool closed = TutorialReviewView::close_review();
  // The pause is lifted before the visibility sync, which then works on the level state with the
  // review's pause gone.
  _release_owned_pause();
  _sync_visibility(true);
  return closed;
}

void GameplayTutorialReviewOverlay::_release_owned_pause() {
  // The flag makes a second call harmless: closing the review and then leaving the tree unpauses
  // once, and a pause set by another owner in between is left alone.
  if (!_owns_pause) return;
  _owns_pause = false;
  SceneTree* tree = get_tree();
  if (!tree) return;
  tree->set_pause(false);
  if (auto* platform = tree->service<PlatformRuntime>("PlatformRuntime")) platform->apply_pointer_mode(_pointer_mode_before_open);
}

void GameplayTutorialReviewOverlay::_on_level_state_changed(int state) {
  if (state != PLAYING_STATE && is_review_open()) close_review();
  _sync_visibility(true);
}

void GameplayTutorialReviewOverlay::_exit_tree() {
  // A scene change never leaves the game paused behind a review that is gone.
  _release_owned_pause();
  TutorialReviewView::_exit_tree();
}

}  // namespace qv
