#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/host_bridge.h"
#include "engine/core/node.h"

namespace qv {

/// What the running distribution allows, in the order callers list it.
struct PlatformCapabilities {
  std::string runtime_name;
  bool persistent_storage = false;
  bool lifecycle = false;
  bool discord = false;
  bool privacy_link = false;
  bool support_link = false;
  bool share = false;
  bool safe_area = false;
  bool pointer_capture = false;
};

/// The link capabilities judged from a tag list alone.
struct FeatureCapabilities {
  std::string runtime_name;
  bool discord = false;
  bool privacy_link = false;
  bool support_link = false;
};

/// Distribution tags, capability queries, pointer mode and the mini-game host's show and hide
/// reports. Start-up ends ready, configuration-failed or bridge-failed before the next service.
class PlatformRuntime : public Node {
  QV_CLASS(PlatformRuntime, Node)

 public:
  static constexpr const char* WECHAT_FEATURE = "wechat_minigame";
  static constexpr const char* WECHAT_RUNTIME_NAME = "wechat_minigame";
  static constexpr const char* WECHAT_LOCALE = "zh_Hans";
  static constexpr const char* TAPTAP_CN_FEATURE = "taptap_cn";
  static constexpr const char* TAPTAP_CN_RUNTIME_NAME = "taptap_cn";
  static constexpr const char* TAPTAP_CN_IN_GAME_TITLE = "Velmarch";
  static constexpr const char* PLAY_GLOBAL_FEATURE = "play_global";
  /// Reason of a WeChat build running where the platform offers no bridge to host scripts.
  static constexpr const char* HOST_BRIDGE_MISSING_REASON = "wechat_host_script_bridge_missing";
  static constexpr const char* HOST_GLOBAL_OBJECT = "GameGlobal";
  static constexpr const char* HOST_BRIDGE_OBJECT = "QuorvelPlatformBridge";

  // --- Events -----------------------------------------------------------------------------------
  Signal<> app_hidden;  ///< Emitted inside the host's hide call (or the debug hook).
  Signal<> app_shown;   ///< Emitted inside the host's show call (or the debug hook).
  Signal<std::string> bridge_failed;
  Signal<std::string> configuration_failed;

  // --- Tag queries (answer by the build's tags at any time) --------------------------------------
  bool is_wechat_minigame() const;
  bool is_taptap_cn() const;
  bool supports_discord() const;
  bool supports_privacy_link() const;
  bool supports_support_link() const;
  bool supports_pointer_capture() const;
  bool supports_share() const { return false; }
  bool supports_safe_area() const { return false; }
  /// "wechat_minigame", "taptap_cn", else the operating system's lower-case name.
  std::string get_runtime_name() const;
  std::string get_in_game_title_override() const;
  static std::string get_in_game_title_override_for_features(const std::vector<std::string>& features);
  static FeatureCapabilities get_capabilities_for_features(const std::vector<std::string>& features);
  /// Empty, or "taptap_cn_conflicts_with_<tag>" for the first conflicting distribution tag.
  static std::string get_feature_configuration_error(const std::vector<std::string>& features);

  // --- Bridge-backed queries (on the WeChat build they ask the host on every call) ---------------
  bool supports_persistent_storage() const;
  bool supports_lifecycle() const;
  PlatformCapabilities get_capabilities() const;

  bool is_bridge_ready() const { return _bridge_ready; }
  /// Asks the WeChat host's bridge object; nil unless that bridge is ready.
  Variant call_host_bridge(const std::string& method, const Array& args = {}) const;
  const std::string& get_last_error() const { return _last_error; }

  /// Sets the platform's mouse mode when pointer capture is supported; false (unchanged) otherwise.
  bool apply_pointer_mode(int requested_mode);

  /// Debug builds only: emit app_hidden / app_shown as the host would.
  void notify_hidden_for_tests();
  void notify_shown_for_tests();

 protected:
  void _ready() override;

 private:
  std::vector<std::string> _active_distribution_tags() const;
  bool _has_feature(const std::string& tag) const;
  void _setup_bridge();
  bool _ask_bridge(const char* method) const;
  void _fail_configuration(const std::string& reason);
  void _fail_bridge(const std::string& reason);
  void _on_host_show();
  void _on_host_hide();

  std::shared_ptr<HostObject> _bridge;
  std::shared_ptr<HostCallback> _show_callback;
  std::shared_ptr<HostCallback> _hide_callback;
  bool _bridge_ready = false;
  std::string _last_error;
};

}  // namespace qv
