/*
 * Answers what the running build supports, from the distribution tags of the OS and, under the
 * WeChat tag, from a bridge object of the host. _ready() first rejects conflicting tags, then sets
 * up the bridge or, without that tag, marks the service ready at once. Queries that need the
 * bridge answer false or nil until its set-up has succeeded. Host callbacks for show and hide are
 * passed on as the app_shown and app_hidden signals.
 */
#include "game/platform/platform_runtime.h"

#include <algorithm>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/os.h"
#include "engine/core/scene_tree.h"
#include "engine/core/translation.h"

namespace qv {

QV_REGISTER_CLASS(PlatformRuntime) {}

namespace {
bool contains(const std::vector<std::string>& list, const char* tag) {
  return std::find(list.begin(), list.end(), tag) != list.end();
}
}  // namespace

// --- Tags ------------------------------------------------------------------------------------------

bool PlatformRuntime::_has_feature(const std::string& tag) const {
  // Without a tree no tag is found, so a node outside it answers like a build with no distribution
  // tag.
  SceneTree* tree = get_tree();
  return tree && tree->os().has_feature(tag);
}

std::vector<std::string> PlatformRuntime::_active_distribution_tags() const {
  std::vector<std::string> tags;
  for (const char* tag : {WECHAT_FEATURE, TAPTAP_CN_FEATURE, PLAY_GLOBAL_FEATURE})
    if (_has_feature(tag)) tags.emplace_back(tag);
  return tags;
}

bool PlatformRuntime::is_wechat_minigame() const { return _has_feature(WECHAT_FEATURE); }
bool PlatformRuntime::is_taptap_cn() const { return _has_feature(TAPTAP_CN_FEATURE); }
bool PlatformRuntime::supports_discord() const { return !is_wechat_minigame() && !is_taptap_cn(); }
bool PlatformRuntime::supports_privacy_link() const { return !is_taptap_cn(); }
bool PlatformRuntime::supports_support_link() const { return !is_taptap_cn(); }
bool PlatformRuntime::supports_pointer_capture() const { return !is_wechat_minigame(); }

std::string PlatformRuntime::get_runtime_name() const {
  // WeChat is tested first and wins if both tags are set, the same order as in
  // get_capabilities_for_features().
  if (is_wechat_minigame()) return WECHAT_RUNTIME_NAME;
  if (is_taptap_cn()) return TAPTAP_CN_RUNTIME_NAME;
  SceneTree* tree = get_tree();
  return tree ? tree->os().get_name() : OS().get_name();
}

std::string PlatformRuntime::get_in_game_title_override() const {
  return get_in_game_title_override_for_features(_active_distribution_tags());
}

std::string PlatformRuntime::get_in_game_title_override_for_features(const std::vector<std::string>& features) {
  return contains(features, TAPTAP_CN_FEATURE) ? TAPTAP_CN_IN_GAME_TITLE : "";
}

FeatureCapabilities PlatformRuntime::get_capabilities_for_features(const std::vector<std::string>& features) {
  FeatureCapabilities caps;
  bool wechat = contains(features, WECHAT_FEATURE);
  bool taptap = contains(features, TAPTAP_CN_FEATURE);
  // Works from the given list alone, so it can describe a build other than the running one. That
  // is why the fallback is "standard" here, where get_runtime_name() asks the OS.
  caps.runtime_name = wechat ? WECHAT_RUNTIME_NAME : taptap ? TAPTAP_CN_RUNTIME_NAME : "standard";
  caps.discord = !wechat && !taptap;
  caps.privacy_link = !taptap;
  caps.support_link = !taptap;
  return caps;
}

std::string PlatformRuntime::get_feature_configuration_error(const std::vector<std::string>& features) {
  // Only lists with the TapTap tag can conflict. If both other tags are present too, the error
  // names the WeChat one, which is tested first.
  if (!contains(features, TAPTAP_CN_FEATURE)) return "";
  for (const char* other : {WECHAT_FEATURE, PLAY_GLOBAL_FEATURE})
    if (contains(features, other)) return std::string("taptap_cn_conflicts_with_") + other;
  return "";
}

// --- Bridge-backed queries -------------------------------------------------------------------------

bool PlatformRuntime::_ask_bridge(const char* method) const {
  // Both tests are needed: without the WeChat tag the service is ready but has no bridge, and
  // after a set-up that failed halfway the bridge is set but not ready.
  if (!_bridge_ready || !_bridge) return false;
  return host_value_is_truthy(_bridge->call(method));
}

Variant PlatformRuntime::call_host_bridge(const std::string& method, const Array& args) const {
  if (!_bridge_ready || !_bridge) return Variant();
  return _bridge->call(method, args);
}

bool PlatformRuntime::supports_persistent_storage() const {
  // Only the WeChat build asks the host; elsewhere storage is taken as given and lifecycle reports
  // as absent.
  return is_wechat_minigame() ? _ask_bridge("supportsPersistentStorage") : true;
}

bool PlatformRuntime::supports_lifecycle() const {
  return is_wechat_minigame() ? _ask_bridge("supportsLifecycle") : false;
}

PlatformCapabilities PlatformRuntime::get_capabilities() const {
  PlatformCapabilities caps;
  caps.runtime_name = get_runtime_name();
  caps.persistent_storage = supports_persistent_storage();
  caps.lifecycle = supports_lifecycle();
  caps.discord = supports_discord();
  caps.privacy_link = supports_privacy_link();
  caps.support_link = supports_support_link();
  caps.share = supports_share();
  caps.safe_area = supports_safe_area();
  caps.pointer_capture = supports_pointer_capture();
  return caps;
}

bool PlatformRuntime::apply_pointer_mode(int requested_mode) {
  // False tells the caller that the mode was not applied because this build has no pointer
  // capture.
  if (!supports_pointer_capture()) return false;
  if (SceneTree* tree = get_tree()) tree->input().set_mouse_mode(MouseMode(requested_mode));
  return true;
}

// --- Start-up --------------------------------------------------------------------------------------

void PlatformRuntime::_ready() {
  set_process_mode(ProcessMode::ALWAYS);
  // Checked before any set-up, so with conflicting tags neither the locale nor the bridge is
  // touched.
  std::string error = get_feature_configuration_error(_active_distribution_tags());
  if (!error.empty()) {
    _fail_configuration(error);
    return;
  }
  if (is_wechat_minigame()) {
    // Set before the bridge, so the locale holds even when the bridge fails.
    get_tree()->translation().set_locale(WECHAT_LOCALE);
    _setup_bridge();
    return;
  }
  // No bridge is needed here; _bridge stays null and call_host_bridge() returns nil.
  _bridge_ready = true;
}

void PlatformRuntime::_setup_bridge() {
  // Each step returns at its first failure, so one reason is reported, and _bridge_ready turns
  // true only after the last step.
  HostBridge* host = get_tree()->extension<HostBridgeAccess>().get_bridge();
  if (!host) return _fail_bridge(HOST_BRIDGE_MISSING_REASON);
  std::shared_ptr<HostObject> global = host->get_global_object(HOST_GLOBAL_OBJECT);
  if (!global) return _fail_bridge("wechat_game_global_missing");
  std::shared_ptr<HostObject> bridge = global->get_object(HOST_BRIDGE_OBJECT);
  if (!bridge) return _fail_bridge("wechat_quorvel_platform_bridge_missing");
  _bridge = bridge;

  Variant name = bridge->call("getRuntimeName");
  // A nil answer counts as an empty name and fails the comparison, with nothing after the colon in
  // the reason.
  std::string runtime_name = name.is_nil() ? "" : name.as_string();
  if (runtime_name != WECHAT_RUNTIME_NAME) return _fail_bridge("wechat_runtime_name_mismatch:" + runtime_name);
  if (!host_value_is_truthy(bridge->call("supportsPersistentStorage")))
    return _fail_bridge("wechat_persistent_storage_unavailable");
  if (!host_value_is_truthy(bridge->call("supportsLifecycle"))) return _fail_bridge("wechat_lifecycle_unavailable");

  // The callbacks hold only a weak reference: a host that outlives the service calls nothing.
  WeakRef<PlatformRuntime> self(this);
  // Both callbacks are kept in members, so the service holds on to them after this method returns.
  _show_callback = host->create_callback([self](const Array&) {
    if (PlatformRuntime* runtime = self.get()) runtime->_on_host_show();
    return Variant();
  });
  _hide_callback = host->create_callback([self](const Array&) {
    if (PlatformRuntime* runtime = self.get()) runtime->_on_host_hide();
    return Variant();
  });
  if (!_show_callback || !_hide_callback) return _fail_bridge("wechat_lifecycle_callback_creation_failed");

  // The order is part of the call: show first, hide second.
  Array args{Variant(std::static_pointer_cast<Resource>(_show_callback)),
             Variant(std::static_pointer_cast<Resource>(_hide_callback))};
  if (!host_value_is_truthy(bridge->call("registerLifecycleCallbacks", args)))
    return _fail_bridge("wechat_lifecycle_callback_registration_failed");

  _bridge_ready = true;
  _last_error.clear();
}

void PlatformRuntime::_fail_configuration(const std::string& reason) {
  _bridge_ready = false;
  // The state is stored before the signal goes out, so a listener already reads the new reason.
  _last_error = reason;
  log_error("PlatformRuntime distribution configuration failed: %s.", reason);
  configuration_failed.emit(reason);
}

void PlatformRuntime::_fail_bridge(const std::string& reason) {
  _bridge_ready = false;
  _last_error = reason;
  log_error("PlatformRuntime WeChat bridge failed: %s.", reason);
  bridge_failed.emit(reason);
}

// --- Host reports ----------------------------------------------------------------------------------

void PlatformRuntime::_on_host_show() { app_shown.emit(); }
void PlatformRuntime::_on_host_hide() { app_hidden.emit(); }

void PlatformRuntime::notify_hidden_for_tests() {
  SceneTree* tree = get_tree();
  // The test events skip the bridge and emit the signal directly; in a release build or outside a
  // tree they only log an error.
  if (!tree || !tree->os().is_debug_build()) {
    log_error("PlatformRuntime test lifecycle events require a debug build.");
    return;
  }
  app_hidden.emit();
}

void PlatformRuntime::notify_shown_for_tests() {
  SceneTree* tree = get_tree();
  if (!tree || !tree->os().is_debug_build()) {
    log_error("PlatformRuntime test lifecycle events require a debug build.");
    return;
  }
  app_shown.emit();
}

}  // namespace qv
