/*
 * Reads link addresses from the project settings when the node enters the tree and opens them
 * through the OS shell. The named openers share _open_link, which asks the platform runtime
 * whether the distribution allows the link, then hands over to open_external_link for the checks
 * on key and address. Every refusal ends in _refuse, which emits the failure signal with a reason
 * and gives the caller false.
 */
#include "game/app/app_links.h"

#include <cctype>

#include "engine/core/log.h"
#include "engine/core/os.h"
#include "engine/core/project_settings.h"
#include "engine/core/scene_tree.h"
#include "game/platform/platform_runtime.h"

namespace qv {

QV_REGISTER_CLASS(AppLinks) {
  c.property("DISCORD_URL", &AppLinks::DISCORD_URL);
  c.property("PRIVACY_POLICY_URL", &AppLinks::PRIVACY_POLICY_URL);
  c.property("SUPPORT_URL", &AppLinks::SUPPORT_URL);
}

namespace {
// The cast matters: isspace is undefined for negative values, which a plain char can hold for
// non-ASCII bytes.
bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
}  // namespace

void AppLinks::_enter_tree() {
  SceneTree* tree = get_tree();
  if (!tree) return;
  const nlohmann::json& raw = tree->project().raw;
  auto section = raw.find("links");
  // Without the section the properties keep the values they already have.
  if (section == raw.end()) return;
  if (!section->is_object()) {
    log_error("project.json \"links\" must be an object of addresses.");
    return;
  }
  const std::pair<const char*, std::string*> settings[] = {
      {"discord_url", &DISCORD_URL}, {"privacy_policy_url", &PRIVACY_POLICY_URL}, {"support_url", &SUPPORT_URL}};
  // Each entry is judged alone, so an unknown key or a non-string value is logged and the rest
  // still apply. The address itself is checked only when it is opened.
  for (auto it = section->begin(); it != section->end(); ++it) {
    std::string* target = nullptr;
    for (const auto& [key, member] : settings)
      if (it.key() == key) target = member;
    if (!target) log_error("project.json \"links\" has an unknown key '%s'.", it.key());
    else if (!it->is_string()) log_error("project.json links.%s must be an address.", it.key());
    else *target = it->get<std::string>();
  }
}

bool AppLinks::is_valid_url(const std::string& url) {
  // The empty test must come first, since front() and back() are undefined on an empty string.
  if (url.empty() || is_blank(url.front()) || is_blank(url.back())) return false;
  // rfind with position 0 matches only at the start, so this is a prefix test, and it is
  // case-sensitive.
  if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) return false;
  return url.size() > 8;
}

bool AppLinks::_refuse(const std::string& key, const std::string& reason) {
  external_link_open_failed.emit(key, reason);
  return false;
}

bool AppLinks::open_discord() {
  return _open_link("discord", "supports_discord", &PlatformRuntime::supports_discord, DISCORD_URL,
                    "discord_disabled_by_distribution_policy");
}

bool AppLinks::open_privacy_policy() {
  return _open_link("privacy_policy", "supports_privacy_link", &PlatformRuntime::supports_privacy_link,
                    PRIVACY_POLICY_URL, "privacy_policy_disabled_by_distribution_policy");
}

bool AppLinks::open_support() {
  return _open_link("support", "supports_support_link", &PlatformRuntime::supports_support_link, SUPPORT_URL,
                    "support_disabled_by_distribution_policy");
}

bool AppLinks::_open_link(const std::string& key, const char* capability, bool (PlatformRuntime::*query)() const,
                          const std::string& url, const std::string& refusal) {
  SceneTree* tree = get_tree();
  PlatformRuntime* runtime = tree ? tree->service<PlatformRuntime>("PlatformRuntime") : nullptr;
  bool discord = key == "discord";
  if (!runtime) {
    if (discord) log_error("AppLinks requires PlatformRuntime.supports_discord() before opening Discord.");
    else log_error("AppLinks requires PlatformRuntime.%s() before opening %s.", capability, key);
    return _refuse(key, "platform_runtime_contract_missing");
  }
  // Asked on each call and before the address is looked at, so a disabled link reports the policy
  // reason even when its address is invalid.
  if (!(runtime->*query)()) {
    if (discord) log_error("AppLinks refused Discord because the active distribution disables it.");
    else log_error("AppLinks refused %s because the active distribution disables it.", key);
    return _refuse(key, refusal);
  }
  return open_external_link(key, url);
}

bool AppLinks::open_external_link(const std::string& link_key, const std::string& url) {
  // A key of only whitespace counts as empty; any other key is passed on untrimmed.
  size_t first = link_key.find_first_not_of(" \t\n\r\f\v");
  if (first == std::string::npos) {
    log_error("AppLinks requires a non-empty link key.");
    return _refuse(link_key, "empty_link_key");
  }
  if (!is_valid_url(url)) {
    log_error("AppLinks refused invalid external URL for %s: %s", link_key, url);
    return _refuse(link_key, "invalid_url");
  }
  SceneTree* tree = get_tree();
  // Outside a tree the code is -1, which takes the same failure path and gives the reason
  // "shell_open_failed_-1".
  int code = tree ? tree->os().shell_open(url) : -1;
  if (code != 0) {
    log_error("AppLinks could not open %s URL: %s (error %d).", link_key, url, code);
    return _refuse(link_key, "shell_open_failed_" + std::to_string(code));
  }
  return true;
}

}  // namespace qv
