#pragma once

#include <string>

#include "engine/core/node.h"

namespace qv {

/// Handles the host hiding and showing the game: on hide it cancels live inputs, releases
/// actions, flushes the persistent stores, suspends audio and takes the pause; on show it lifts
/// only its own pause, resumes audio and releases actions again. Each handling completes inside
/// the host's callback.
class AppLifecycleService : public Node {
  QV_CLASS(AppLifecycleService, Node)

 public:
  static constexpr const char* PERSISTENT_STORE_GROUP = "quorvel_persistent_store";
  static constexpr const char* INPUT_RECEIVER_GROUP = "quorvel_lifecycle_input_receiver";

  // --- Events -----------------------------------------------------------------------------------
  Signal<bool> app_hidden;  ///< Last step of a handled hide; true when every store flushed.
  Signal<> app_shown;       ///< Last step of a handled show.
  Signal<std::string, std::string> persistence_failed;  ///< Store name, reason; per failure.
  Signal<> input_reset_requested;  ///< During a show, after the actions were released.

  bool is_background_active() const { return _background_active; }
  bool owns_tree_pause() const { return _owns_pause; }
  const std::string& get_last_persistence_error() const { return _last_persistence_error; }

  /// Debug builds only: run the hide or the show handling.
  void notify_hidden_for_tests();
  void notify_shown_for_tests();

 protected:
  void _ready() override;

 private:
  void _on_app_hidden();
  void _on_app_shown();
  void _cancel_live_inputs();
  void _release_pressed_actions();
  bool _flush_persistent_stores();
  void _report_store_failure(const std::string& store_name, const std::string& reason);
  void _set_audio_suspended(bool suspended);

  bool _background_active = false;
  bool _owns_pause = false;
  std::string _last_persistence_error;
};

}  // namespace qv
