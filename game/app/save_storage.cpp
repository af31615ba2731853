#include "game/app/save_storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/core/os.h"
#include "engine/core/scene_tree.h"

namespace qv {

QV_REGISTER_CLASS(SaveStorage) {}

namespace fs = std::filesystem;

const std::map<std::string, std::string>& SaveStorage::registered_files() {
  static const std::map<std::string, std::string> files = {{"level_progress", "level_progress.json"}};
  return files;
}

bool SaveStorage::is_valid_utf8(const std::string& bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size();
  size_t i = 0;
  while (i < n) {
    unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    int extra = 0;
    uint32_t cp = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    for (int k = 1; k <= extra; ++k) {
      if (i + k >= n) return false;
      unsigned char cc = s[i + k];
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, UTF-16 surrogates and code points past U+10FFFF do not round-trip.
    if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || (cp >= 0xD800 && cp <= 0xDFFF) ||
        cp > 0x10FFFF)
      return false;
    i += size_t(extra) + 1;
  }
  return true;
}

std::string SaveStorage::_user_data_dir() const {
  SceneTree* tree = get_tree();
  return tree ? tree->os().get_user_data_dir() : OS().get_user_data_dir();
}

void SaveStorage::_clear_error() {
  _last_error.clear();
  _last_error_code.clear();
}

void SaveStorage::_fail(const std::string& operation, const std::string& path_key, const std::string& reason) {
  _last_error = reason;
  _last_error_code = reason.substr(0, reason.find(':'));
  log_error("SaveStorage %s failed for %s: %s.", operation, path_key, reason);
  storage_failed.emit(operation, path_key, reason);
}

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
  SceneTree* tree = get_tree();
  if (!tree || !tree->os().is_debug_build()) {
    _fail("resolve", path_key, "test_override_requires_debug_build");
    return false;
  }
  // The folder prefix is matched with its separator so a sibling folder ("quorvel2") is refused.
  std::string folder = _user_data_dir();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  bool inside = override_path.size() > folder.size() && override_path.compare(0, folder.size(), folder) == 0;
  if (!inside || override_path.find("..") != std::string::npos || override_path.back() == '/') {
    _fail("resolve", path_key, "invalid_test_override_path:" + override_path);
    return false;
  }
  out_path = override_path;
  return true;
}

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
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    result.ok = true;
    return result;
  }

  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return failure("read", "open_read_failed:" + path);
  struct stat st{};
  if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fclose(file);
    return failure("read", "open_read_failed:" + path);
  }
  std::string bytes(size_t(st.st_size), '\0');
  size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  if (got != bytes.size()) return failure("read", "read_truncated:" + path);

  if (!is_valid_utf8(bytes)) return failure("read", "invalid_utf8:" + path);

  nlohmann::json value;
  try {
    value = nlohmann::json::parse(bytes);
  } catch (const nlohmann::json::parse_error& e) {
    // The parser reports a byte position; the reason carries its 1-based line.
    size_t end = std::min(bytes.size(), e.byte > 0 ? size_t(e.byte - 1) : size_t(0));
    int line = 1;
    for (size_t k = 0; k < end; ++k)
      if (bytes[k] == '\n') ++line;
    std::string message = e.what();
    size_t colon = message.find(": ");
    size_t detail = message.find("syntax error");
    if (detail != std::string::npos) message = message.substr(detail);
    else if (colon != std::string::npos) message = message.substr(colon + 2);
    return failure("read", "invalid_json:" + path + ":" + std::to_string(line) + ":" + message);
  }
  if (!value.is_object()) return failure("read", "json_root_not_dictionary:" + path);

  result.ok = true;
  result.found = true;
  result.payload = std::move(value);
  return result;
}

bool SaveStorage::save_json(const std::string& path_key, const nlohmann::json& payload,
                            const std::string& test_override_path) {
  _clear_error();
  std::string path;
  if (!_resolve(path_key, test_override_path, path)) return false;

  std::error_code ec;
  fs::path target(path);
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);

  std::string text = payload.dump(1, '\t') + "\n";
  std::string temp = path + ".tmp";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    _fail("write", path_key, "open_write_failed:" + path);
    return false;
  }
  int error_number = 0;
  size_t written = 0;
  while (written < text.size()) {
    ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      error_number = errno;
      break;
    }
    written += size_t(n);
  }
  if (error_number == 0 && ::fsync(fd) != 0) error_number = errno;
  if (::close(fd) != 0 && error_number == 0) error_number = errno;
  // The old file is replaced only once the new text is safely on disk.
  if (error_number == 0 && std::rename(temp.c_str(), path.c_str()) != 0) error_number = errno;
  if (error_number != 0) {
    ::unlink(temp.c_str());
    _fail("write", path_key, "write_failed:" + path + ":error_" + std::to_string(error_number));
    return false;
  }
  return true;
}

}  // namespace qv
