#pragma once

#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/node.h"

namespace qv {

/// What load_json answers: a missing file is a success with found false.
struct StorageLoadResult {
  bool ok = false;
  bool found = false;
  nlohmann::json payload = nlohmann::json::object();
  std::string error;
};

/// Whole JSON objects in files of the user data folder, named by registered keys. Every failure
/// carries a reason code ("code:detail"), is logged and emitted, and is kept as the last error.
class SaveStorage : public Node {
  QV_CLASS(SaveStorage, Node)

 public:
  /// Emitted on every failure: operation ("resolve", "read", "write"), key, reason.
  Signal<std::string, std::string, std::string> storage_failed;

  /// Reads the file of `path_key` (or the test override, debug builds only). Virtual so tests can
  /// stand in a store that fails on cue.
  virtual StorageLoadResult load_json(const std::string& path_key, const std::string& test_override_path = "");
  /// Writes `payload` tab-indented with sorted keys; a temporary file is renamed over the old one,
  /// so a failed write leaves the previous file whole.
  virtual bool save_json(const std::string& path_key, const nlohmann::json& payload, const std::string& test_override_path = "");
  /// The registered file in the user data folder, or empty after an "unknown_path_key:" failure.
  std::string get_registered_path(const std::string& path_key);

  const std::string& get_last_error() const { return _last_error; }
  const std::string& get_last_error_code() const { return _last_error_code; }

  /// Registered keys and their file names inside the user data folder.
  static const std::map<std::string, std::string>& registered_files();

  /// Largest file a load reads; a bigger one is refused with "file_too_large:" and its path.
  static constexpr size_t MAX_FILE_BYTES = size_t(1) << 20;

 protected:
  /// Removes temporary files an interrupted save of an earlier run left beside the registered files.
  void _ready() override;

 private:
  bool _resolve(const std::string& path_key, const std::string& override_path, std::string& out_path);
  void _fail(const std::string& operation, const std::string& path_key, const std::string& reason);
  void _clear_error();
  std::string _user_data_dir() const;

  std::string _last_error;
  std::string _last_error_code;
};

}  // namespace qv
