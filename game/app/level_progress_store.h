#pragma once

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/node.h"
#include "game/app/lifecycle_contracts.h"

namespace qv {

class SaveStorage;

/// The player's progress (highest unlocked order, completed levels, tutorial flag), loaded from
/// and written through to `level_progress.json` by SaveStorage. Memory changes only together
/// with a successful save, and a file that failed to load is never written over.
class LevelProgressStore : public Node, public PersistentStore, public PersistenceErrorSource {
  QV_CLASS(LevelProgressStore, Node)

 public:
  static constexpr int SAVE_VERSION = 3;
  static constexpr int PREVIOUS_SAVE_VERSION = 2;
  static constexpr int LEGACY_SAVE_VERSION = 1;
  static constexpr int LEGACY_REAL_LEVEL_COUNT = 24;
  static constexpr const char* LEGACY_SPLIT_LEVEL_KEY = "level_03";
  static constexpr const char* SPLIT_INTRO_LEVEL_KEY = "level_03_1";
  static constexpr const char* SPLIT_ADVANCED_LEVEL_KEY = "level_03_2";
  static constexpr int LEGACY_SPLIT_LEVEL_ORDER = 3;
  static constexpr const char* STORAGE_KEY = "level_progress";
  static constexpr const char* PERSISTENT_STORE_GROUP = "quorvel_persistent_store";
  /// Reason recorded when no SaveStorage service runs.
  static constexpr const char* STORAGE_MISSING_REASON = "save_storage_service_missing";

  // --- Events -----------------------------------------------------------------------------------
  Signal<int> progress_changed;             ///< After every successful complete_level_key.
  Signal<bool> tutorial_completion_changed;  ///< After the tutorial flag was first set and saved.

  // --- Operations (each loads first when not loaded) --------------------------------------------
  bool complete_level_key(const std::string& level_key);
  bool complete_tutorial();
  bool is_level_unlocked(int order);
  bool is_level_completed(int order);
  bool is_coming_soon_unlocked(int current_real_level_count);
  bool is_tutorial_completed();
  int get_highest_unlocked_level();
  std::vector<std::string> get_completed_level_keys();
  std::string format_level_key(int order) const;
  int extract_level_index(const std::string& level_key) const;

  bool flush_persistent_state() override;
  std::string get_last_persistence_error() const override { return _last_error; }
  bool is_loaded() const { return _loaded; }

  bool load_progress();
  /// Writes memory to the file; refused while the last load refused the file.
  bool save_progress();

  // --- Test hooks -------------------------------------------------------------------------------
  void configure_storage_path_for_tests(const std::string& path);
  void clear_progress_for_tests();
  void set_highest_unlocked_level_for_tests(int order);

 protected:
  void _ready() override;

 private:
  bool _ensure_loaded();
  void _reset_memory();
  bool _fail(const std::string& reason);
  bool _read_version_3(const nlohmann::json& data, const std::string& path);
  bool _read_numbered(const nlohmann::json& data, const std::string& path);
  bool _read_version_1(const nlohmann::json& data, const std::string& path);
  bool _migrate_and_save();
  SaveStorage* _storage() const;
  std::string _override_path() const;
  std::string _path_for_messages() const;
  int _max_highest() const;

  bool _loaded = false;
  int _highest_unlocked = 1;
  std::map<std::string, bool> _completed;
  bool _tutorial_completed = false;
  std::string _last_error;
  std::string _storage_path;  ///< Empty: the registered file.
  std::string _refused_file;  ///< The file the last load refused; never written over while set.
};

}  // namespace qv
