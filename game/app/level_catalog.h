#pragma once

#include <string>
#include <vector>

namespace qv {

/// One row of the level table; lookups hand out copies.
struct LevelRecord {
  std::string key;
  int order = 0;
  std::string display_id;
  std::string card_node;
  std::string scene_path;
  std::string minigame_scene_path;
  std::string hud_path;
  std::string hint_translation_key;

  /// The record a missed lookup answers.
  bool is_empty() const { return key.empty(); }
  bool operator==(const LevelRecord&) const = default;
};

/// The static table of the catalogued levels (the tutorial is not one) and the lookups over it.
/// Stateless; the only side effects are error messages.
class LevelCatalog {
 public:
  static constexpr int FIRST_LEVEL_ORDER = 1;

  /// The table itself, in order.
  static const std::vector<LevelRecord>& LEVELS();

  // --- Lookups used by other components ----------------------------------------------------------
  static std::vector<LevelRecord> get_levels();
  static LevelRecord get_level_by_order(int order);
  static LevelRecord get_level_by_key(const std::string& key);
  static bool has_level_key(const std::string& key);
  static int get_order_for_key(const std::string& key);
  static std::string get_key_for_order(int order);
  static std::string get_hint_translation_key_for_key(const std::string& key);
  static int get_real_level_count();
  static int get_player_level_count();
  static std::string get_player_level_group_id_for_level_key(const std::string& key);
  static std::string get_coming_soon_display_id_for_player_level_count(int count);
  static std::string get_coming_soon_display_id();

  // --- The rest of the table's public face ------------------------------------------------------
  static std::vector<std::string> get_player_level_group_ids();
  static std::string get_player_level_group_id_for_display_id(const std::string& display_id);
  static LevelRecord get_level_by_scene_path(const std::string& path);
  static bool has_scene_path(const std::string& path);
  static std::string get_scene_path_for_key(const std::string& key);
  static std::string get_minigame_scene_path_for_key(const std::string& key);
  static std::string get_hud_path_for_key(const std::string& key);
  static std::string get_next_level_key(const std::string& key);
  static std::string get_next_minigame_scene_path(const std::string& key);
  static std::vector<std::string> get_all_level_keys();

 private:
  static const LevelRecord* _find_key(const std::string& key);
  static const LevelRecord* _find_order(int order);
  /// The two-digit group of a display id, or empty after logging why.
  static std::string _group_of(const std::string& display_id);
};

}  // namespace qv
