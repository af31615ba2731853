#pragma once
/// Operating-system services: feature tags, environment, clock, URLs, the user data folder.

#include <cstdint>
#include <functional>
#include <optional>
#include <map>
#include <set>
#include <string>

namespace qv {

/// Feature tags, environment, clock, URLs and the user data folder of one tree.
class OS {
 public:
  /// Feature tags of this build (a CMake option), plus what follows from how the program runs.
  explicit OS(std::set<std::string> features = {});
  virtual ~OS() = default;

  bool has_feature(const std::string& tag) const { return _features.count(tag) != 0; }
  const std::set<std::string>& get_features() const { return _features; }
  void add_feature(const std::string& tag) { _features.insert(tag); }
  /// The feature tags the build was configured with (QUORVEL_FEATURES).
  static std::set<std::string> build_features();

  bool is_debug_build() const { return has_feature("debug"); }
  /// Lower-case operating system name ("linux").
  std::string get_name() const;

  /// An environment variable, or empty. Tests may override values.
  std::string get_environment(const std::string& name) const;
  bool has_environment(const std::string& name) const;
  void set_environment_override(const std::string& name, std::optional<std::string> value);

  /// Milliseconds since start; tests inject a fixed clock.
  uint64_t get_ticks_msec() const;
  void set_ticks_source(std::function<uint64_t()> source) { _ticks = std::move(source); }

  /// Frame-rate cap in frames per second (0: none).
  int max_fps = 0;

  /// Opens a URL in the system browser, without a shell and without waiting for the opener to
  /// finish; 0 once the opener started, its errno when it could not be started.
  virtual int shell_open(const std::string& url);
  /// The user data folder ($XDG_DATA_HOME/quorvel, default ~/.local/share/quorvel).
  std::string get_user_data_dir() const;
  void set_user_data_dir(const std::string& dir) { _user_data_dir = dir; }

 private:
  std::set<std::string> _features;
  std::function<uint64_t()> _ticks;
  std::string _user_data_dir;
  std::map<std::string, std::optional<std::string>> _env_overrides;
};

}  // namespace qv
