/*
 * Gives each test its own folder on disk and a scene tree whose user data points there, so
 * services work on real files without touching another test's. A rig creates the folder first,
 * then the tree. The test adds storage and progress itself, in whichever order it wants to
 * examine, and can plant a file before the store loads it.
 */
#pragma once
// A throw-away user data folder and a headless tree with the storage services booted in order.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "engine/core/os.h"
#include "game/app/level_progress_store.h"
#include "game/app/save_storage.h"
#include "tests/support/headless_stepper.h"

namespace qv::test {

class TempUserDir {
 public:
  TempUserDir() {
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a mutable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvel_services_XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    path = made ? made : "";
  }
  ~TempUserDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string file(const std::string& name) const { return path + "/" + name; }

  std::string path;
};

inline std::string read_bytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_bytes(const std::string& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

template <typename T>
T* add_service(SceneTree& tree, const std::string& name) {
  auto node = std::make_unique<T>();
  node->set_name(name);
  return static_cast<T*>(tree.add_service(std::move(node)));
}

/// A tree whose user data folder is a fresh temporary one; services are added by the test.
struct StorageRig {
  explicit StorageRig(std::set<std::string> features = {"debug"}) : stepper(StepperOptions{std::move(features)}) {
    stepper.tree().os().set_user_data_dir(dir.path);
  }
  SceneTree& tree() { return stepper.tree(); }
  SaveStorage* add_storage() { return add_service<SaveStorage>(tree(), "SaveStorage"); }
  LevelProgressStore* add_progress() { return add_service<LevelProgressStore>(tree(), "LevelProgressStore"); }
  std::string progress_file() const { return dir.file("level_progress.json"); }

  // Declared before the stepper, so it is destroyed after it: the tree is gone before the folder
  // is removed.
  TempUserDir dir;
  HeadlessStepper stepper;
};

}  // namespace qv::test
