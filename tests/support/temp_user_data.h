#pragma once
// A throw-away user data folder made XDG_DATA_HOME for as long as it lives; the old value comes
// back and the folder is removed afterwards.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace qv::test {

class TempUserData {
 public:
  TempUserData() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvel_user_data_XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    _dir = pattern;
    if (const char* old = std::getenv("XDG_DATA_HOME")) _old = old, _had_old = true;
    setenv("XDG_DATA_HOME", _dir.c_str(), 1);
  }
  ~TempUserData() {
    if (_dir.empty()) return;
    if (_had_old)
      setenv("XDG_DATA_HOME", _old.c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
    std::error_code ec;
    std::filesystem::remove_all(_dir, ec);
  }
  TempUserData(const TempUserData&) = delete;
  TempUserData& operator=(const TempUserData&) = delete;

  bool ok() const { return !_dir.empty(); }
  const std::string& path() const { return _dir; }
  /// The game's saved progress file in this folder.
  std::string progress_file() const { return _dir + "/quorvel/level_progress.json"; }

 private:
  std::string _dir;
  std::string _old;
  bool _had_old = false;
};

}  // namespace qv::test
