/*
 * Maps registered keys to files in the user data folder and moves whole JSON objects in and out of
 * them. load_json and save_json each clear the last error, resolve the key to a path and only then
 * touch the disk. Failures pass through _fail, which records, logs and emits the same reason. The
 * last error is shared by all operations, so a caller must read it before starting the next load
 * or save.
 */
#include "game/app/save_storage.h"

#include <filesystem>
#include <optional>

#include "engine/core/files.h"
#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/os.h"
#include "engine/core/scene_tree.h"

namespace qv {

QV_REGISTER_CLASS(SaveStorage) {}

namespace fs = std::filesystem;

// A new store needs an entry here before it can load or save; _resolve refuses other keys, even
// with an override path.
const std::map<std::string, std::string>& SaveStorage::registered_files() {
  static const std::map<std::string, std::string> files = {{"level_progress", "level_progress.json"}};
  return files;
}

std::string SaveStorage::_user_data_dir() const {
  SceneTree* tree = get_tree();
  return tree ? tree->os().get_user_data_dir() : OS().get_user_data_dir();
}

void SaveStorage::_ready() {
  for (const auto& [key, name] : registered_files()) {
    (void)key;
    // Only the registered names are swept, in the real user data folder; files left beside a test
    // override stay.
    int removed = remove_stale_temporary_files((fs::path(_user_data_dir()) / name).string());
    if (removed > 0) log_warning("SaveStorage removed %d temporary file(s) of an interrupted save of %s.", removed, name);
  }
}

void SaveStorage::_clear_error() {
  _last_error.clear();
  _last_error_code.clear();
}

// The code is the part before the first colon: "invalid_utf8:/data/a.json" gives "invalid_utf8". A
// reason without a colon, such as "test_override_requires_debug_build", is its own code, because
// substr with npos keeps the whole text. Both fields are set before the signal, so a listener can
// read them.
void SaveStorage::_fail(const std::string& operation, const std::string& path_key, const std::string& reason) {
  _last_error = reason;
  _last_error_code = reason.substr(0, reason.find(':'));
  log_error("SaveStorage %s failed for %s: %s.", operation, path_key, reason);
  storage_failed.emit(operation, path_key, reason);
}

// Writes out_path only on success; on failure the error is already reported, so callers just
// return.
bool SaveStorage::_resolve(const std::string& path_key, const std::string& override_path, std::string& out_path) {
  auto it = registered_files().find(path_key);
  if (it == registered_files().end()) {
    _fail("resolve", path_key, "unknown_path_key:" + path_key);
    return false;
  }
  if (override_path.empty()) {
    out_path = (fs::path(_user_data_dir()) / it->second).string();
    return true;
  }
  // Without a tree the build kind cannot be asked, so the override is refused as in a release
  // build.
  SceneTree* tree = get_tree();
  if (!tree || !tree->os().is_debug_build()) {
    _fail("resolve", path_key, "test_override_requires_debug_build");
    return false;
  }
  // Both sides are resolved (symbolic links followed) so a link inside the folder cannot lead a
  // write outside it; the prefix is matched with its separator so a sibling folder ("quorvel2")
  // is refused.
  std::error_code ec;
  std::string folder = fs::weakly_canonical(fs::path(_user_data_dir()), ec).string();
  // An error in either resolution leaves this empty, and an empty text can never be longer than
  // the folder, so the path counts as outside.
  std::string resolved = ec ? std::string() : fs::weakly_canonical(fs::path(override_path), ec).string();
  if (ec) resolved.clear();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  bool inside = resolved.size() > folder.size() && resolved.compare(0, folder.size(), folder) == 0;
  // The text checks look at the path as given, since that form is what the caller gets back.
  // Calling back() is valid because an empty override returned earlier.
  if (!inside || !fs::path(override_path).is_absolute() || override_path.find("..") != std::string::npos || override_path.back() == '/') {
    _fail("resolve", path_key, "invalid_test_override_path:" + override_path);
    return false;
  }
  out_path = override_path;
  return true;
}

// Does not clear the last error first, so after a success an older error may still be stored.
std::string SaveStorage::get_registered_path(const std::string& path_key) {
  std::string path;
  return _resolve(path_key, "", path) ? path : "";
}

StorageLoadResult SaveStorage::load_json(const std::string& path_key, const std::string& test_override_path) {
  _clear_error();
  StorageLoadResult result;
  auto failure = [&](const std::string& operation, const std::string& reason) {
    _fail(operation, path_key, reason);
    StorageLoadResult failed;
    failed.error = reason;
    return failed;
  };

  std::string path;
  if (!_resolve(path_key, test_override_path, path)) {
    result.error = _last_error;
    return result;
  }
  // No file at the path is the normal first run: ok is true, found stays false and the payload
  // stays an empty object.
  if (!file_exists(path)) {
    std::error_code ec;
    // Anything else standing at the path is a file that cannot be opened for reading.
    if (!fs::exists(path, ec)) {
      result.ok = true;
      return result;
    }
    return failure("read", "open_read_failed:" + path);
  }

  std::error_code size_error;
  // On failure file_size returns the largest possible number, so the error flag must be tested
  // too; such a file goes on to the read, which reports its own reason. A file of exactly 1048576
  // bytes passes, one byte more is refused.
  if (fs::file_size(path, size_error) > MAX_FILE_BYTES && !size_error) return failure("read", "file_too_large:" + path);
  std::string read_error;
  std::optional<std::string> bytes = read_text_file(path, &read_error, MAX_FILE_BYTES);
  if (!bytes) {
    // Tells a broken read from a failed open by the first word of read_text_file's message, so
    // rewording that message changes the code reported here.
    bool truncated = read_error.rfind("read ", 0) == 0;
    return failure("read", (truncated ? "read_truncated:" : "open_read_failed:") + path);
  }
  // Checked before parsing so that damaged bytes get their own code and not a JSON syntax error.
  if (!is_valid_utf8(*bytes)) return failure("read", "invalid_utf8:" + path);

  JsonParseResult parsed = parse_json(*bytes);
  if (!parsed.ok)
    return failure("read", "invalid_json:" + path + ":" + std::to_string(parsed.error_line) + ":" + parsed.error_message);
  nlohmann::json& value = parsed.value;
  if (!value.is_object()) return failure("read", "json_root_not_dictionary:" + path);

  result.ok = true;
  result.found = true;
  result.payload = std::move(value);
  return result;
}

// The payload should be a JSON object: it is not checked here, but load_json refuses a file with
// any other root.
bool SaveStorage::save_json(const std::string& path_key, const nlohmann::json& payload,
                            const std::string& test_override_path) {
  _clear_error();
  std::string path;
  if (!_resolve(path_key, test_override_path, path)) return false;

  fs::path target(path);
  // The folder may not exist before the first save, and the temporary file needs it.
  if (target.has_parent_path()) make_directories(target.parent_path().string());
  std::string error;
  int error_number = 0;
  if (!write_text_file_atomic(path, print_json(payload) + "\n", &error, &error_number)) {
    // Only the temporary file's creation is an open failure; every failure carries its errno.
    bool open_failed = error.rfind("cannot create a temporary file", 0) == 0;
    _fail("write", path_key,
          (open_failed ? "open_write_failed:" : "write_failed:") + path + ":error_" + std::to_string(error_number));
    return false;
  }
  return true;
}

}  // namespace qv
