/*
 * Holds the level table and answers questions about it by scanning its rows. The table is built on
 * first use and not changed afterwards, so the private finders can hand out pointers into it,
 * while public lookups for a record return copies. Rows are reached by key, by order or by scene
 * path. Several rows may form one player level: the part of the display id before the dot names
 * the group, and those groups, not the rows, give the player level count and the Coming Soon
 * number.
 */
#include "game/app/level_catalog.h"

#include <cctype>

#include "engine/core/log.h"

namespace qv {

namespace {

// Derives the paths and the hint key from the short names. For "level_03_1" with scene
// "level_03_1_rebound_intro" and hud "level3_1" it yields
// "scenes/levels/level_03_1_rebound_intro", the same with "_minigame" added,
// "assets/UI/HUD/level3_1.png" and "REWARD_HINT_LEVEL_03_1".
LevelRecord row(const char* key, int order, const char* display_id, const char* card_node, const char* scene,
                const char* hud) {
  std::string scene_path = std::string("scenes/levels/") + scene;
  // substr throws when the key is shorter than 6 characters, so each key needs the full "level_"
  // prefix.
  std::string suffix = std::string(key).substr(6);  // after "level_"
  return LevelRecord{key,
                     order,
                     display_id,
                     card_node,
                     scene_path,
                     scene_path + "_minigame",
                     std::string("assets/UI/HUD/") + hud + ".png",
                     "REWARD_HINT_LEVEL_" + suffix};
}

// Text made only of blanks gives an empty string. The casts matter because isspace is undefined
// for negative char values.
std::string trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// Pads to at least two digits and keeps the sign in front: 3 gives "03", 24 gives "24", -3 gives
// "-03".
std::string two_digits(long long value) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
  return value < 0 ? "-" + digits : digits;
}

}  // namespace

// Orders must run from 1 without gaps or repeats, since get_next_level_key takes the row count as
// the last order. Order is not the displayed number: "3.2" has order 4 and "04" has order 5.
// Inserting a row shifts the orders after it, and LevelProgressStore saves its highest unlocked
// level as an order, so such a change needs a migration there.
const std::vector<LevelRecord>& LevelCatalog::LEVELS() {
  static const std::vector<LevelRecord> table = {
      row("level_01", 1, "01", "LevelCard01", "level_01_own_goal", "level1"),
      row("level_02", 2, "02", "LevelCard02", "level_02_moving_decoy", "level2"),
      row("level_03_1", 3, "3.1", "LevelCard03", "level_03_1_rebound_intro", "level3_1"),
      row("level_03_2", 4, "3.2", "LevelCard03_2", "level_03_reverse_goal", "level3_2"),
      row("level_04", 5, "04", "LevelCard04", "level_04_dont_kick", "level4"),
      row("level_05", 6, "05", "LevelCard05", "level_05_referee_whistle", "level5"),
      row("level_06_1", 7, "6.1", "LevelCard06", "level_06_1_goal_side_sign", "level6_1"),
      row("level_06_2", 8, "6.2", "LevelCard06_2", "level_06_2_two_door_signs", "level6_2"),
      row("level_06_3", 9, "6.3", "LevelCard06_3", "level_06_read_the_sign", "level6_3"),
      row("level_07", 10, "07", "LevelCard07", "level_07_true_false_ball", "level7"),
      row("level_08", 11, "08", "LevelCard08", "level_08_equals_what", "level8"),
      row("level_09", 12, "09", "LevelCard09", "level_09_relay_rebound", "level9"),
      row("level_10", 13, "10", "LevelCard10", "level_10_trophy_gate", "level10"),
      row("level_11", 14, "11", "LevelCard11", "level_11_onside_return", "level11"),
      row("level_12", 15, "12", "LevelCard12", "level_12_goal_frame", "level12"),
      row("level_13", 16, "13", "LevelCard13", "level_13_stand_goal", "level13"),
      row("level_14", 17, "14", "LevelCard14", "level_14_corner_flag_not_corner", "level14"),
      row("level_15", 18, "15", "LevelCard15", "level_15_missing_penalty_spot", "level15"),
      row("level_16", 19, "16", "LevelCard16", "level_16_goalkeeper_mvp", "level16"),
      row("level_17", 20, "17", "LevelCard17", "level_17_soccer_bowling", "level17"),
      row("level_18", 21, "18", "LevelCard18", "level_18_own_goal_master", "level18"),
      row("level_19", 22, "19", "LevelCard19", "level_19_dont_shoot_too_accurately", "level19"),
      row("level_20", 23, "20", "LevelCard20", "level_20_air_goal", "level20"),
      row("level_21", 24, "21", "LevelCard21", "level_21_shy_goal", "level21"),
      row("level_22", 25, "22", "LevelCard22", "level_22_celebrate_first", "level22"),
      row("level_23", 26, "23", "LevelCard23", "level_23_bomb_ball", "level23"),
      row("level_24", 27, "24", "LevelCard24", "level_24_fake_goals", "level24"),
  };
  return table;
}

// Null on a miss, without a message, so that has_level_key can probe quietly and the other callers
// can log what they were after.
const LevelRecord* LevelCatalog::_find_key(const std::string& key) {
  for (const LevelRecord& r : LEVELS())
    if (r.key == key) return &r;
  return nullptr;
}

const LevelRecord* LevelCatalog::_find_order(int order) {
  for (const LevelRecord& r : LEVELS())
    if (r.order == order) return &r;
  return nullptr;
}

std::vector<LevelRecord> LevelCatalog::get_levels() { return LEVELS(); }

// A miss is silent and gives a default record with order 0; test it with is_empty.
LevelRecord LevelCatalog::get_level_by_order(int order) {
  const LevelRecord* r = _find_order(order);
  return r ? *r : LevelRecord{};
}

LevelRecord LevelCatalog::get_level_by_key(const std::string& key) {
  const LevelRecord* r = _find_key(key);
  return r ? *r : LevelRecord{};
}

bool LevelCatalog::has_level_key(const std::string& key) { return _find_key(key) != nullptr; }

// -1 lies below FIRST_LEVEL_ORDER, so callers can tell a miss with a plain range check.
int LevelCatalog::get_order_for_key(const std::string& key) {
  if (const LevelRecord* r = _find_key(key)) return r->order;
  log_error("LevelCatalog has no level key: %s", key);
  return -1;
}

std::string LevelCatalog::get_key_for_order(int order) {
  if (const LevelRecord* r = _find_order(order)) return r->key;
  log_error("LevelCatalog has no level order: %d", order);
  return "";
}

std::string LevelCatalog::get_hint_translation_key_for_key(const std::string& key) {
  if (const LevelRecord* r = _find_key(key)) return r->hint_translation_key;
  log_error("LevelCatalog cannot resolve hint translation key for missing key: %s", key);
  return "";
}

int LevelCatalog::get_real_level_count() { return int(LEVELS().size()); }

std::string LevelCatalog::_group_of(const std::string& display_id) {
  std::string trimmed = trim(display_id);
  if (trimmed.empty()) {
    log_error("LevelCatalog cannot resolve player level group from an empty display id.");
    return "";
  }
  // Without a dot, find gives npos and substr keeps the whole text: "6.2" leaves "6", "10" stays
  // "10".
  std::string head = trimmed.substr(0, trimmed.find('.'));
  size_t start = (!head.empty() && (head[0] == '+' || head[0] == '-')) ? 1 : 0;
  // At least one digit must follow an optional sign, and at most 18 may, which keeps stoll within
  // a 64-bit range so it cannot throw.
  bool whole = head.size() > start && head.size() - start <= 18;
  for (size_t i = start; whole && i < head.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(head[i]))) whole = false;
  if (!whole) {
    log_error("LevelCatalog display id must start with an integer group: %s", display_id);
    return "";
  }
  // stoll drops leading zeros and two_digits restores them, so "3.1" and "03" both end up in group
  // "03".
  return two_digits(std::stoll(head));
}

std::string LevelCatalog::get_player_level_group_id_for_display_id(const std::string& display_id) {
  return _group_of(display_id);
}

// Groups come in table order, each once. The 27 rows give 24 groups, because 3.1 and 3.2 share
// "03" and 6.1 to 6.3 share "06".
std::vector<std::string> LevelCatalog::get_player_level_group_ids() {
  std::vector<std::string> groups;
  for (const LevelRecord& r : LEVELS()) {
    std::string group = _group_of(r.display_id);
    // One unreadable display id voids the whole list, so the player level count becomes 0 instead
    // of slightly wrong.
    if (group.empty()) return {};
    bool seen = false;
    for (const std::string& g : groups) seen = seen || g == group;
    if (!seen) groups.push_back(group);
  }
  return groups;
}

int LevelCatalog::get_player_level_count() { return int(get_player_level_group_ids().size()); }

std::string LevelCatalog::get_player_level_group_id_for_level_key(const std::string& key) {
  const LevelRecord* r = _find_key(key);
  if (!r) {
    log_error("LevelCatalog cannot resolve player level group for missing key: %s", key);
    return "";
  }
  return _group_of(r->display_id);
}

std::string LevelCatalog::get_coming_soon_display_id_for_player_level_count(int count) {
  if (count < 1) {
    log_error("LevelCatalog requires a positive player level count for Coming Soon.");
    return "";
  }
  // The card after the last player level: a count of 24 gives "25", 9 gives "10".
  return two_digits(count + 1);
}

// A group list that failed arrives here as count 0, which is logged and answered with an empty
// string.
std::string LevelCatalog::get_coming_soon_display_id() {
  return get_coming_soon_display_id_for_player_level_count(get_player_level_count());
}

// Either form of the path finds the row, so a running scene is recognised in both variants. A miss
// is silent.
LevelRecord LevelCatalog::get_level_by_scene_path(const std::string& path) {
  for (const LevelRecord& r : LEVELS())
    if (r.scene_path == path || r.minigame_scene_path == path) return r;
  return {};
}

bool LevelCatalog::has_scene_path(const std::string& path) { return !get_level_by_scene_path(path).is_empty(); }

std::string LevelCatalog::get_scene_path_for_key(const std::string& key) {
  if (const LevelRecord* r = _find_key(key)) return r->scene_path;
  log_error("LevelCatalog cannot resolve scene path for missing key: %s", key);
  return "";
}

std::string LevelCatalog::get_minigame_scene_path_for_key(const std::string& key) {
  const LevelRecord* r = _find_key(key);
  if (!r) {
    log_error("LevelCatalog cannot resolve minigame scene path for missing key: %s", key);
    return "";
  }
  // A path of blanks counts as empty: it is logged, and the empty text is still returned.
  std::string path = trim(r->minigame_scene_path);
  if (path.empty()) log_error("LevelCatalog has an empty minigame scene path for key: %s", key);
  return path;
}

std::string LevelCatalog::get_hud_path_for_key(const std::string& key) {
  if (const LevelRecord* r = _find_key(key)) return r->hud_path;
  log_error("LevelCatalog cannot resolve HUD path for missing key: %s", key);
  return "";
}

// "level_03_1" has order 3, so order 4 gives "level_03_2". The last level, order 27, has no
// successor and gives an empty string without a message; an unknown key gives the same after
// get_order_for_key has logged it.
std::string LevelCatalog::get_next_level_key(const std::string& key) {
  int order = get_order_for_key(key);
  if (order < FIRST_LEVEL_ORDER || order + 1 > get_real_level_count()) return "";
  return get_key_for_order(order + 1);
}

// Empty after the last level as well as for an unknown key, so callers need only one test.
std::string LevelCatalog::get_next_minigame_scene_path(const std::string& key) {
  std::string next = get_next_level_key(key);
  return next.empty() ? "" : get_level_by_key(next).minigame_scene_path;
}

std::vector<std::string> LevelCatalog::get_all_level_keys() {
  std::vector<std::string> keys;
  for (const LevelRecord& r : LEVELS()) keys.push_back(r.key);
  return keys;
}

}  // namespace qv
