/*
 * Reacts to the platform runtime's hide and show signals with a matched pair of transitions.
 * _background_active guards both: a second hide in a row does nothing, nor does a show without a
 * hide before it. The hide records in _owns_pause whether it paused the tree, and the show reads
 * that to decide whether to resume. Failures on the way are logged and the remaining steps still
 * run.
 */
#include "game/app/app_lifecycle_service.h"

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/os.h"
#include "engine/core/scene_tree.h"
#include "game/app/lifecycle_contracts.h"
#include "game/platform/platform_runtime.h"

namespace qv {

QV_REGISTER_CLASS(AppLifecycleService) {}

void AppLifecycleService::_ready() {
  // The hide pauses the tree, so this node must not stop with it.
  set_process_mode(ProcessMode::ALWAYS);
  auto* runtime = get_tree()->service<PlatformRuntime>("PlatformRuntime");
  // Without the runtime nothing is connected, and host events never reach this node.
  if (!runtime) {
    log_error("AppLifecycleService requires PlatformRuntime.");
    return;
  }
  runtime->app_hidden.connect_once(this, &AppLifecycleService::_on_app_hidden);
  runtime->app_shown.connect_once(this, &AppLifecycleService::_on_app_shown);
}

void AppLifecycleService::_on_app_hidden() {
  if (_background_active) return;
  _background_active = true;
  _cancel_live_inputs();
  _release_pressed_actions();
  bool persistence_ok = _flush_persistent_stores();
  _set_audio_suspended(true);
  SceneTree* tree = get_tree();
  // A tree that is already paused, say by a menu, is not claimed, so the later show leaves it
  // paused.
  if (!tree->is_paused()) {
    tree->set_pause(true);
    _owns_pause = true;
  } else {
    _owns_pause = false;
  }
  app_hidden.emit(persistence_ok);
}

void AppLifecycleService::_on_app_shown() {
  if (!_background_active) return;
  _background_active = false;
  if (_owns_pause) get_tree()->set_pause(false);
  _owns_pause = false;
  _set_audio_suspended(false);
  _release_pressed_actions();
  input_reset_requested.emit();
  app_shown.emit();
}

void AppLifecycleService::_cancel_live_inputs() {
  // Weak references are gathered first, because cancelling one receiver may free another; a freed
  // one reads as null and is skipped.
  std::vector<WeakRef<Node>> members;
  for (Node* n : get_tree()->get_nodes_in_group(INPUT_RECEIVER_GROUP)) members.emplace_back(n);
  for (const WeakRef<Node>& ref : members) {
    Node* node = ref.get();
    if (!node) continue;
    if (auto* receiver = dynamic_cast<LifecycleInputReceiver*>(node)) {
      receiver->cancel_inputs_for_lifecycle();
    } else {
      log_error("Lifecycle input receiver %s is missing cancel_inputs_for_lifecycle().", node->get_name());
    }
  }
}

void AppLifecycleService::_release_pressed_actions() {
  Input& input = get_tree()->input();
  for (const std::string& action : input.map().get_actions())
    if (input.is_action_pressed(action)) input.action_release(action);
  input.flush_buffered_events();
}

bool AppLifecycleService::_flush_persistent_stores() {
  _last_persistence_error.clear();
  std::vector<WeakRef<Node>> members;
  for (Node* n : get_tree()->get_nodes_in_group(PERSISTENT_STORE_GROUP)) members.emplace_back(n);
  // An empty group counts as a failure, so the hide reports false instead of claiming that
  // progress was saved.
  if (members.empty()) {
    _report_store_failure("persistent_store_group", "no_registered_persistent_stores");
    return false;
  }
  bool all_saved = true;
  for (const WeakRef<Node>& ref : members) {
    Node* node = ref.get();
    if (!node) continue;
    auto* store = dynamic_cast<PersistentStore*>(node);
    if (!store) {
      _report_store_failure(node->get_name(), "flush_method_missing");
      all_saved = false;
      continue;
    }
    // A failing store does not end the loop. If A fails, B saves and C fails, two failures are
    // signalled, the result is false and the last error kept is C's.
    if (store->flush_persistent_state()) continue;
    all_saved = false;
    // A store that cannot name its own error is reported with a general reason.
    auto* source = dynamic_cast<PersistenceErrorSource*>(node);
    _report_store_failure(node->get_name(), source ? source->get_last_persistence_error() : "flush_failed");
  }
  return all_saved;
}

void AppLifecycleService::_report_store_failure(const std::string& store_name, const std::string& reason) {
  _last_persistence_error = store_name + ":" + reason;
  log_error("AppLifecycleService persistence flush failed for %s: %s.", store_name, reason);
  persistence_failed.emit(store_name, reason);
}

void AppLifecycleService::_set_audio_suspended(bool suspended) {
  // A missing service and one without the suspension interface both give null here.
  auto* audio = dynamic_cast<LifecycleAudioSuspension*>(get_tree()->get_service("AudioService"));
  if (!audio) {
    log_error("AppLifecycleService requires AudioService lifecycle suspension support.");
    return;
  }
  audio->set_lifecycle_suspended(suspended);
}

void AppLifecycleService::notify_hidden_for_tests() {
  // The tree is tested first because the OS object is reached through it.
  if (!get_tree() || !get_tree()->os().is_debug_build()) {
    log_error("AppLifecycleService test lifecycle events require a debug build.");
    return;
  }
  _on_app_hidden();
}

void AppLifecycleService::notify_shown_for_tests() {
  if (!get_tree() || !get_tree()->os().is_debug_build()) {
    log_error("AppLifecycleService test lifecycle events require a debug build.");
    return;
  }
  _on_app_shown();
}

}  // namespace qv
