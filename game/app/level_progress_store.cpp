/*
 * Keeps the player's progress in memory and mirrors it through SaveStorage as one JSON object.
 * Loading starts in _ready, and queries that find nothing loaded try again through _ensure_loaded.
 * A payload is checked in full before it replaces the state, and older versions are converted and
 * saved at once. Completing a level or the tutorial changes memory, saves, and takes the change
 * back if saving fails, so the signal follows only a stored change. While _refused_file is set,
 * save_progress will not write, which protects a file that could not be understood.
 */
#include "game/app/level_progress_store.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "game/app/level_catalog.h"
#include "game/app/save_storage.h"

namespace qv {

QV_REGISTER_CLASS(LevelProgressStore) {}

namespace {

/// A JSON number cut to a whole number; false for anything else.
bool whole_number(const nlohmann::json& value, long long& out) {
  if (value.is_number_integer()) {
    // is_number_integer also holds for unsigned values, and one above INT64_MAX would turn
    // negative in a signed read, so it is capped first.
    out = value.is_number_unsigned() ? (long long)std::min<uint64_t>(value.get<uint64_t>(), uint64_t(INT64_MAX))
                                     : value.get<long long>();
    return true;
  }
  if (value.is_number_float()) {
    // Cuts toward zero: 3.9 becomes 3 and -0.5 becomes 0. Infinity and NaN are refused below.
    double d = std::trunc(value.get<double>());
    if (!std::isfinite(d)) return false;
    // Casting a double outside the target range is undefined, so the value is held within 9e18
    // either way.
    out = d > 9e18 ? (long long)9e18 : d < -9e18 ? (long long)-9e18 : (long long)d;
    return true;
  }
  return false;
}

/// A completed-levels member counts when its value is true or a non-zero number.
bool counts_as_true(const nlohmann::json& value) {
  if (value.is_boolean()) return value.get<bool>();
  // 1 and 0.5 count, 0 does not; text, null and containers fall through to false.
  if (value.is_number()) return value.get<double>() != 0.0;
  return false;
}

}  // namespace

void LevelProgressStore::_ready() {
  // Joins the group before loading, so the store is a member even when the load fails.
  add_to_group(PERSISTENT_STORE_GROUP);
  load_progress();
}

// Looked up afresh on each use, so no pointer to the service is kept; null outside a tree.
SaveStorage* LevelProgressStore::_storage() const {
  SceneTree* tree = get_tree();
  return tree ? tree->service<SaveStorage>("SaveStorage") : nullptr;
}

// One more than the last order, 28 for 27 levels: the value reached once the last level is
// completed.
int LevelProgressStore::_max_highest() const { return LevelCatalog::get_real_level_count() + 1; }

// An empty answer means the path registered under STORAGE_KEY. A configured path equal to that one
// is not treated as an override.
std::string LevelProgressStore::_override_path() const {
  if (_storage_path.empty()) return "";
  SaveStorage* storage = _storage();
  if (storage && _storage_path == storage->get_registered_path(STORAGE_KEY)) return "";
  return _storage_path;
}

std::string LevelProgressStore::_path_for_messages() const {
  if (!_storage_path.empty()) return _storage_path;
  SaveStorage* storage = _storage();
  return storage ? storage->get_registered_path(STORAGE_KEY) : "";
}

// Leaves _refused_file and _storage_path alone; load_progress clears the former itself.
void LevelProgressStore::_reset_memory() {
  _loaded = false;
  _completed.clear();
  _highest_unlocked = LevelCatalog::FIRST_LEVEL_ORDER;
  _tutorial_completed = false;
  _last_error.clear();
}

// Returns false so that callers can record, log and leave in one statement.
bool LevelProgressStore::_fail(const std::string& reason) {
  _last_error = reason;
  log_error("LevelProgressStore persistence failed: %s.", reason);
  return false;
}

// A failed load is not remembered as final: the next call reads the storage again.
bool LevelProgressStore::_ensure_loaded() { return _loaded || load_progress(); }

// --- Loading -------------------------------------------------------------------------------------

bool LevelProgressStore::load_progress() {
  _reset_memory();
  _refused_file.clear();
  SaveStorage* storage = _storage();
  if (!storage) return _fail(STORAGE_MISSING_REASON);
  StorageLoadResult result = storage->load_json(STORAGE_KEY, _override_path());
  if (!result.ok) {
    // The storage could not deliver the file, so its content is unknown and later saves must not
    // replace it. A missing storage service, above, sets no such block.
    _refused_file = _path_for_messages();
    return _fail("load_failed:" + result.error);
  }
  // No file yet is a normal first start: the defaults count as loaded and nothing is written until
  // something changes.
  if (!result.found) {
    _loaded = true;
    return true;
  }
  const std::string path = _path_for_messages();
  // Every refusal below keeps the file as it is: no later save may write over it.
  _refused_file = path;
  const nlohmann::json& data = result.payload;
  if (!data.is_object()) return _fail("payload_not_dictionary:" + path);

  long long version = 0;
  // A version that is absent or not a number is treated as 0 and goes through the same switch.
  if (data.contains("version") && !whole_number(data["version"], version)) version = 0;
  switch (version) {
    case SAVE_VERSION:
      if (!_read_version_3(data, path)) return false;
      _refused_file.clear();
      _loaded = true;
      return true;
    case PREVIOUS_SAVE_VERSION:
      if (!_read_numbered(data, path)) return false;
      // Must be cleared before migrating, because save_progress refuses to write while it is set.
      _refused_file.clear();
      // This version's reader takes no tutorial flag from the file, so the tutorial starts as not
      // completed.
      _tutorial_completed = false;
      return _migrate_and_save();
    case LEGACY_SAVE_VERSION:
      if (!_read_version_1(data, path)) return false;
      _refused_file.clear();
      return _migrate_and_save();
    default:
      // Comes before _fail, since the reset would wipe the error text that _fail records.
      _reset_memory();
      return _fail("version_mismatch:" + path);
  }
}

// Converted progress counts as loaded only once it is stored. If the save fails, _loaded drops
// back and the next access loads and converts again.
bool LevelProgressStore::_migrate_and_save() {
  _loaded = true;
  if (save_progress()) return true;
  _loaded = false;
  return false;
}

bool LevelProgressStore::_read_version_3(const nlohmann::json& data, const std::string& path) {
  auto it = data.find("tutorial_completed");
  // Strict on purpose of type: a 1 in place of true is refused, unlike in completed_levels. The
  // flag is assigned only after the remaining fields have passed.
  if (it == data.end() || !it->is_boolean()) return _fail("invalid_tutorial_completed:" + path);
  if (!_read_numbered(data, path)) return false;
  _tutorial_completed = it->get<bool>();
  return true;
}

bool LevelProgressStore::_read_numbered(const nlohmann::json& data, const std::string& path) {
  // An absent field means only the first level is open; a present one of the wrong type refuses
  // the file.
  long long highest = 1;
  if (data.contains("highest_unlocked_level") && !whole_number(data["highest_unlocked_level"], highest))
    return _fail("invalid_highest_unlocked_level:" + path);
  // With 27 levels, 1 to 28 pass, while 0 and 29 refuse the whole file instead of being clamped.
  if (highest < LevelCatalog::FIRST_LEVEL_ORDER || highest > _max_highest())
    return _fail("invalid_highest_unlocked_level:" + path);
  nlohmann::json completed = data.value("completed_levels", nlohmann::json::object());
  if (!completed.is_object()) return _fail("invalid_completed_levels:" + path);

  // Gathered aside so that the members change only after all checks. Unknown keys and false
  // entries are dropped without a message and are therefore gone from the file after the next
  // save.
  std::map<std::string, bool> kept;
  for (const auto& [key, value] : completed.items())
    if (LevelCatalog::has_level_key(key) && counts_as_true(value)) kept[key] = true;
  _highest_unlocked = int(highest);
  _completed = std::move(kept);
  return true;
}

bool LevelProgressStore::_read_version_1(const nlohmann::json& data, const std::string& path) {
  long long highest = 1;
  // The file is judged by the old level count, because its orders were written in the old
  // numbering; the shift to the new one follows the check.
  const int legacy_max = LEGACY_REAL_LEVEL_COUNT + 1;
  if (data.contains("highest_unlocked_level") && !whole_number(data["highest_unlocked_level"], highest))
    return _fail("invalid_legacy_highest_unlocked_level:" + path);
  if (highest < LevelCatalog::FIRST_LEVEL_ORDER || highest > legacy_max)
    return _fail("invalid_legacy_highest_unlocked_level:" + path);
  // Level 3 became two levels, so every later order moves up by one.
  if (highest > LEGACY_SPLIT_LEVEL_ORDER) highest = std::min<long long>(highest + 1, _max_highest());

  nlohmann::json completed = data.value("completed_levels", nlohmann::json::object());
  if (!completed.is_object()) return _fail("invalid_legacy_completed_levels:" + path);
  std::map<std::string, bool> kept;
  for (const auto& [key, value] : completed.items()) {
    if (!counts_as_true(value)) continue;
    // The old single level stands for both of its successors, so a player who finished it has to
    // repeat neither.
    if (key == LEGACY_SPLIT_LEVEL_KEY) {
      kept[SPLIT_INTRO_LEVEL_KEY] = true;
      kept[SPLIT_ADVANCED_LEVEL_KEY] = true;
    } else if (LevelCatalog::has_level_key(key)) {
      kept[key] = true;
    }
  }
  for (const auto& [key, done] : kept) {
    (void)done;
    // Completed levels also open the one after them: a kept "level_03_2" has order 4, so the
    // highest becomes at least 5 even if the shifted number was lower.
    highest = std::max<long long>(highest, LevelCatalog::get_order_for_key(key) + 1);
  }
  _highest_unlocked = int(std::min<long long>(highest, _max_highest()));
  _completed = std::move(kept);
  _tutorial_completed = false;
  return true;
}

// --- Saving --------------------------------------------------------------------------------------

bool LevelProgressStore::save_progress() {
  // Comes first, so that no route to saving can replace a file that the last load refused.
  if (!_refused_file.empty()) return _fail("save_refused_after_failed_load:" + _refused_file);
  nlohmann::json data = nlohmann::json::object();
  data["version"] = SAVE_VERSION;
  data["tutorial_completed"] = _tutorial_completed;
  data["highest_unlocked_level"] = _highest_unlocked;
  nlohmann::json completed = nlohmann::json::object();
  // Only true entries are written, and the readers take an absent key as not completed.
  for (const auto& [key, done] : _completed)
    if (done) completed[key] = true;
  data["completed_levels"] = std::move(completed);

  SaveStorage* storage = _storage();
  if (!storage) return _fail(STORAGE_MISSING_REASON);
  if (!storage->save_json(STORAGE_KEY, data, _override_path()))
    return _fail("save_failed:" + storage->get_last_error());
  // A successful save also clears the text of an earlier failure.
  _last_error.clear();
  return true;
}

bool LevelProgressStore::flush_persistent_state() {
  // Unloaded memory holds only defaults, and flushing those could replace real progress.
  if (!_loaded) return _fail("flush_refused_while_not_loaded");
  return save_progress();
}

// --- Operations ----------------------------------------------------------------------------------

bool LevelProgressStore::complete_level_key(const std::string& level_key) {
  if (!_ensure_loaded()) return false;
  int order = extract_level_index(level_key);
  if (order < 0) return false;
  // Remembered for the rollback: on a replayed level the earlier completion must survive a failed
  // save.
  bool was_completed = _completed.count(level_key) != 0;
  int previous_highest = _highest_unlocked;
  _completed[level_key] = true;
  // The highest only rises here. Completing order 5 while it stands at 5 makes it 6; replaying
  // order 2 leaves it. Completing order 27 gives 28, which no level has.
  if (order + 1 > _highest_unlocked) _highest_unlocked = order + 1;
  if (!save_progress()) {
    _highest_unlocked = previous_highest;
    if (!was_completed) _completed.erase(level_key);
    return false;
  }
  // Sent after a replay too, even when the number is unchanged.
  progress_changed.emit(_highest_unlocked);
  return true;
}

bool LevelProgressStore::complete_tutorial() {
  if (!_ensure_loaded()) return false;
  // Already done counts as success, with no second save and no signal.
  if (_tutorial_completed) return true;
  _tutorial_completed = true;
  if (!save_progress()) {
    _tutorial_completed = false;
    return false;
  }
  tutorial_completion_changed.emit(true);
  return true;
}

bool LevelProgressStore::is_level_unlocked(int order) {
  if (order < 1) {
    log_error("LevelProgressStore cannot check an invalid level index: %d", order);
    return false;
  }
  // When the save cannot be loaded the first level stays open, so the game remains playable.
  if (!_ensure_loaded()) return order == LevelCatalog::FIRST_LEVEL_ORDER;
  return order <= _highest_unlocked;
}

bool LevelProgressStore::is_level_completed(int order) {
  if (order < 1) {
    log_error("LevelProgressStore cannot check completion for invalid level index: %d", order);
    return false;
  }
  if (!_ensure_loaded()) return false;
  // An order past the table gives an empty key, logged by the catalog, and so answers false.
  std::string key = LevelCatalog::get_key_for_order(order);
  return !key.empty() && _completed.count(key) != 0;
}

bool LevelProgressStore::is_coming_soon_unlocked(int current_real_level_count) {
  if (current_real_level_count < 1) {
    log_error("LevelProgressStore requires a positive real level count.");
    return false;
  }
  if (current_real_level_count > LevelCatalog::get_real_level_count()) {
    log_error("LevelProgressStore coming-soon check count exceeds LevelCatalog. Expected at most %d, got %d.",
              LevelCatalog::get_real_level_count(), current_real_level_count);
    return false;
  }
  if (!_ensure_loaded()) return false;
  // For 27 levels this needs 28, reached by completing order 27. A smaller count such as 10 is
  // already met at 11.
  return _highest_unlocked > current_real_level_count;
}

bool LevelProgressStore::is_tutorial_completed() { return _ensure_loaded() && _tutorial_completed; }

int LevelProgressStore::get_highest_unlocked_level() {
  // Falls back to the first level after a failed load, matching is_level_unlocked.
  return _ensure_loaded() ? _highest_unlocked : LevelCatalog::FIRST_LEVEL_ORDER;
}

std::vector<std::string> LevelProgressStore::get_completed_level_keys() {
  std::vector<std::string> keys;
  // An empty list can also mean that the load failed.
  if (!_ensure_loaded()) return keys;
  for (const auto& [key, done] : _completed)
    if (done) keys.push_back(key);
  return keys;  // the map keeps them sorted
}

std::string LevelProgressStore::format_level_key(int order) const {
  if (order < 1) {
    log_error("LevelProgressStore cannot format invalid level index: %d", order);
    return "";
  }
  return LevelCatalog::get_key_for_order(order);
}

int LevelProgressStore::extract_level_index(const std::string& level_key) const {
  // Checked here first so that a bad key gives one message naming this store, and -1 for
  // complete_level_key to stop on.
  if (!LevelCatalog::has_level_key(level_key)) {
    log_error("LevelProgressStore received a level key outside LevelCatalog: %s", level_key);
    return -1;
  }
  return LevelCatalog::get_order_for_key(level_key);
}

// --- Test hooks ----------------------------------------------------------------------------------

void LevelProgressStore::configure_storage_path_for_tests(const std::string& path) {
  if (path.empty()) {
    log_error("LevelProgressStore test storage path must not be empty.");
    return;
  }
  // Stays in force for later loads and saves, which reach it through _override_path.
  _storage_path = path;
  _reset_memory();
  load_progress();
}

void LevelProgressStore::clear_progress_for_tests() {
  _reset_memory();
  // Marks the defaults as current; otherwise the next access would load the file and could bring
  // old progress back.
  _loaded = true;
  save_progress();
  progress_changed.emit(_highest_unlocked);
  tutorial_completion_changed.emit(_tutorial_completed);
}

void LevelProgressStore::set_highest_unlocked_level_for_tests(int order) {
  if (order < LevelCatalog::FIRST_LEVEL_ORDER || order > _max_highest()) {
    log_error("LevelProgressStore cannot set an invalid highest unlocked level: %d", order);
    return;
  }
  // Only the number changes; the completed levels stay as they are, so the two need not agree. The
  // signal below is sent whatever the save returns.
  _highest_unlocked = order;
  _loaded = true;
  save_progress();
  progress_changed.emit(_highest_unlocked);
}

}  // namespace qv
