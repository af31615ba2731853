#pragma once

#include <string>

#include "engine/core/node.h"

namespace qv {

class PlatformRuntime;

/// Opens the game's outside pages in the system browser when the distribution allows them.
class AppLinks : public Node {
  QV_CLASS(AppLinks, Node)

 public:
  /// The addresses come from project.json's "links" section ("discord_url", "privacy_policy_url",
  /// "support_url"); these defaults lie under domains reserved for examples, so an unconfigured
  /// build can never send a player to someone else's server.
  std::string DISCORD_URL = "https://example.com/community";
  std::string PRIVACY_POLICY_URL = "https://example.org/privacy";
  std::string SUPPORT_URL = "https://example.net/support";

  /// Emitted once for each refusal or failure: link key, reason.
  Signal<std::string, std::string> external_link_open_failed;

  bool open_discord();
  bool open_privacy_policy();
  bool open_support();
  /// Checks the key and the address and hands the address to the operating system.
  bool open_external_link(const std::string& link_key, const std::string& url);

  const std::string& get_discord_url() const { return DISCORD_URL; }
  const std::string& get_privacy_policy_url() const { return PRIVACY_POLICY_URL; }
  const std::string& get_support_url() const { return SUPPORT_URL; }

  /// No outer blanks, "https://" or "http://", and longer than 8 characters.
  static bool is_valid_url(const std::string& url);

 protected:
  /// Takes the addresses project.json sets; a value that is not text is an error and keeps the default.
  void _enter_tree() override;

 private:
  bool _open_link(const std::string& key, const char* capability, bool (PlatformRuntime::*query)() const,
                  const std::string& url, const std::string& refusal);
  bool _refuse(const std::string& key, const std::string& reason);
};

}  // namespace qv
