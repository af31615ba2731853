/*
 * Turns a seed and a step counter into yellow and white lights, and judges the result. collect
 * must run first, because the other methods work on the mesh references it stores; reset then
 * shows step 0, and advance moves the counter and repaints. Painting goes through _set, which
 * records the colour in a map and swaps the material, while is_valid, is_yellow and signature read
 * only that map. Random-looking choices come from hashing text built from the seed, step and lock
 * id, so no generator state is kept between calls.
 */
#include "game/levels/rules/pattern_lock_light_cycle.h"

#include <cmath>
#include <set>

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance3d.h"

namespace qv {

namespace {

// Each remainder stays below 2^31, so multiplying by 33 and adding a code point cannot overflow 64
// bits.
constexpr int64_t kHashModulus = 2147483647;
constexpr int kValidSymbolCount = 2;
/// Salts tried for the valid pattern's symbols before the lowest free ones are taken: the hash
/// can repeat itself for a lock with few symbols, and the search must end.
constexpr int kMaxSymbolSalts = 64;
/// Out of 100: the share of yellow lights in a seeded invalid pattern.
constexpr int64_t kInvalidYellowPercent = 48;

/// The next Unicode code point of UTF-8 `text` at `i` (a stray byte counts as itself).
uint32_t next_code_point(const std::string& text, size_t& i) {
  // Going through uint8_t keeps bytes of 0x80 and above from being sign-extended where char is
  // signed.
  const auto byte = [&](size_t k) { return uint32_t(uint8_t(text[k])); };
  const uint32_t lead = byte(i);
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  if (i + size_t(extra) >= text.size()) extra = 0;  // a cut-off sequence: the byte stands alone
  // The mask drops the length bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
  // extra bytes. For C3 A9, the lead gives 3, and (3 << 6) | 0x29 is 0xE9.
  uint32_t point = extra == 0 ? lead : lead & (0x3Fu >> extra);
  for (int k = 1; k <= extra; ++k) point = (point << 6) | (byte(i + size_t(k)) & 0x3F);
  i += size_t(extra) + 1;
  return point;
}

std::shared_ptr<StandardMaterial3D> light_material(Color albedo, Color emission, float energy) {
  auto material = std::make_shared<StandardMaterial3D>();
  material->albedo_color = albedo;
  material->emission_enabled = true;
  material->emission = emission;
  material->emission_energy = energy;
  material->roughness = 0.62f;
  return material;
}

}  // namespace

// The result is never negative, so callers can use it directly with a modulo as an index. Empty
// text gives 5381, and "a" gives 5381 * 33 + 97 = 177670. Changing the formula changes the seeded
// patterns.
int64_t PatternLockLightCycle::stable_hash(const std::string& text) {
  int64_t value = 5381;
  for (size_t i = 0; i < text.size();) value = (value * 33 + int64_t(next_code_point(text, i))) % kHashModulus;
  return value;
}

PatternLockLightCycle::PatternLockLightCycle() {
  const char* corner = "../FakeGoalPuzzle/PatternLockPanels/CornerLockPanel/CornerLockPanelVisual";
  const char* stripe = "../FakeGoalPuzzle/PatternLockPanels/StripeLockPanel/StripeLockPanelVisual";
  const char* flag = "../FakeGoalPuzzle/PatternLockPanels/FlagLockPanel/FlagLockPanelVisual";
  // The number after the symbol names is valid_phase. With phases 1, 2 and 3 in a period of four,
  // step 0 has no valid lock, step 1 the corner, step 2 the stripe, step 3 the flag, and step 4
  // none again. The two empty lists are filled by collect.
  _locks = {
      {LOCK_ID_CORNER, corner,
       {"CornerLockPanelFrameTop", "CornerLockPanelFrameBottom", "CornerLockPanelFrameLeft", "CornerLockPanelFrameRight"},
       {"CornerLockPanelCornerSymbolLeft", "CornerLockPanelCornerSymbolBottom", "CornerLockPanelCornerSymbolShortTop"},
       1, {}, {}},
      {LOCK_ID_STRIPE, stripe,
       {"StripeLockPanelFrameTop", "StripeLockPanelFrameBottom", "StripeLockPanelFrameLeft", "StripeLockPanelFrameRight"},
       {"StripeLockPanelStripeSymbol00", "StripeLockPanelStripeSymbol01", "StripeLockPanelStripeSymbol02",
        "StripeLockPanelStripeSymbol03"},
       2, {}, {}},
      {LOCK_ID_FLAG, flag,
       {"FlagLockPanelFrameTop", "FlagLockPanelFrameBottom", "FlagLockPanelFrameLeft", "FlagLockPanelFrameRight"},
       {"FlagLockPanelFlagSymbolPole", "FlagLockPanelFlagSymbolFlag"},
       3, {}, {}},
  };
}

void PatternLockLightCycle::collect(Node& rule) {
  // Lights of one colour share one material object, so editing it later would change them all.
  _yellow_material = light_material({1.0f, 0.82f, 0.08f, 1.0f}, {1.0f, 0.62f, 0.04f, 1.0f}, 0.95f);
  _white_material = light_material({0.94f, 0.97f, 0.9f, 1.0f}, {0.72f, 0.82f, 0.72f, 1.0f}, 0.18f);
  for (Lock& lock : _locks) {
    // Emptied first, so that collecting again does not list a light twice.
    lock.frame.clear();
    lock.symbols.clear();
    Node* root = rule.get_node_or_null(NodePath(lock.visual_root));
    if (!root) {
      log_error("Level24Rule is missing authored light visual root for %s.", lock.id);
      // The other locks are still collected; this one keeps empty lists, which validate_contract
      // then reports.
      continue;
    }
    auto find = [&](const char* name, std::vector<WeakRef<MeshInstance3D>>& list) {
      auto* mesh = dynamic_cast<MeshInstance3D*>(root->get_node_or_null(NodePath(name)));
      if (mesh)
        list.emplace_back(mesh);
      else
        log_error("Level24Rule is missing authored light mesh: %s/%s.", root->get_path().to_string(), name);
    };
    for (const char* name : lock.frame_names) find(name, lock.frame);
    for (const char* name : lock.symbol_names) find(name, lock.symbols);
  }
}

// Meaningful only after collect, since it compares the lists found in the scene with the names
// expected.
void PatternLockLightCycle::validate_contract(double light_toggle_interval) const {
  if (!(light_toggle_interval > 0.0)) log_error("Level24Rule requires light_toggle_interval > 0.");
  for (const Lock& lock : _locks) {
    if (lock.frame.empty() && lock.symbols.empty())
      log_error("Level24Rule expects authored yellow-white light meshes for %s.", lock.id);
    if (lock.frame.size() != size_t(FRAME_LIGHT_COUNT))
      log_error("Level24Rule expects %d frame light meshes for %s.", FRAME_LIGHT_COUNT, lock.id);
    if (lock.symbols.size() != lock.symbol_names.size())
      log_error("Level24Rule expects %d symbol light meshes for %s.", int(lock.symbol_names.size()), lock.id);
  }
}

const PatternLockLightCycle::Lock* PatternLockLightCycle::_find(const std::string& lock_id) const {
  for (const Lock& lock : _locks)
    if (lock_id == lock.id) return &lock;
  return nullptr;
}

// Freed meshes are dropped, so the list can be shorter than the stored one. _show_seeded_invalid
// relies on the order when it corrects the first light.
std::vector<MeshInstance3D*> PatternLockLightCycle::get_lights(const std::string& lock_id) const {
  std::vector<MeshInstance3D*> lights;
  if (const Lock* lock = _find(lock_id)) {
    for (const auto& ref : lock->frame)
      if (MeshInstance3D* mesh = ref.get()) lights.push_back(mesh);
    for (const auto& ref : lock->symbols)
      if (MeshInstance3D* mesh = ref.get()) lights.push_back(mesh);
  }
  return lights;
}

bool PatternLockLightCycle::is_yellow(const MeshInstance3D* light) const {
  if (!light) return false;
  // The map decides, not the material on the mesh, so a material changed elsewhere does not affect
  // validity.
  auto found = _yellow.find(light->get_path().to_string());
  return found != _yellow.end() && found->second;
}

void PatternLockLightCycle::_set(MeshInstance3D* light, bool yellow) {
  if (!light) return;
  // Map and material change together here, which keeps what the player sees equal to what is_valid
  // judges. The key is the node path, so a light renamed or moved afterwards reads as white until
  // it is painted again.
  _yellow[light->get_path().to_string()] = yellow;
  light->material_override = yellow ? _yellow_material : _white_material;
}

// --- The cycle ------------------------------------------------------------------------------------

void PatternLockLightCycle::reset(int64_t seed) {
  _yellow.clear();
  _elapsed = 0.0;
  _index = 0;
  _apply_index(seed);
}

void PatternLockLightCycle::advance(double delta, double light_toggle_interval, int64_t seed) {
  // Stops before the division below; a zero or NaN interval would give no usable step count.
  if (!(light_toggle_interval > 0.0)) {
    log_error("Level24Rule requires light_toggle_interval > 0.");
    return;
  }
  _elapsed += delta;
  if (_elapsed < light_toggle_interval) return;
  // With an interval of 1.5 and 3.2 elapsed, two steps pass and 0.2 is carried over, so the rhythm
  // does not drift. From index 5 the cycle goes to 7, and the patterns of 6 are never painted.
  const auto steps = int64_t(std::floor(_elapsed / light_toggle_interval));
  _elapsed = std::fmod(_elapsed, light_toggle_interval);
  _index += steps;
  _apply_index(seed);
}

void PatternLockLightCycle::_apply_index(int64_t seed) {
  for (const Lock& lock : _locks) {
    // Index 5 gives 5 % 4 = 1, the corner lock's phase, so the other two get invalid mixes.
    if (_index % LIGHT_VALID_WINDOW_INTERVAL == lock.valid_phase)
      _show_valid(lock, seed);
    else
      _show_seeded_invalid(lock, seed);
  }
}

void PatternLockLightCycle::_show_valid(const Lock& lock, int64_t seed) {
  for (const auto& ref : lock.frame) _set(ref.get(), true);
  const size_t count = lock.symbols.size();
  // Capped by the symbols present, or the fill loop below could never reach its target and would
  // not end.
  const size_t wanted = std::min<size_t>(kValidSymbolCount, count);
  std::set<size_t> chosen;
  // The stop test comes before the modulo, so a lock without symbols never divides by zero.
  for (int salt = 0; chosen.size() < wanted && salt < kMaxSymbolSalts; ++salt) {
    const std::string text = fmt::format("{}:{}:{}:valid:{}", seed, _index, lock.id, salt);
    // The set swallows repeats, so draws of 1, 1 and 3 need three salts to yield the two symbols 1
    // and 3.
    chosen.insert(size_t(stable_hash(text)) % count);
  }
  // Fills up from the lowest index if the salts ran out: {2} becomes {0, 2}.
  for (size_t i = 0; chosen.size() < wanted; ++i) chosen.insert(i);
  for (size_t i = 0; i < count; ++i) _set(lock.symbols[i].get(), chosen.count(i) > 0);
}

void PatternLockLightCycle::_show_seeded_invalid(const Lock& lock, int64_t seed) {
  std::vector<MeshInstance3D*> lights = get_lights(lock.id);
  int yellow = 0;
  for (MeshInstance3D* light : lights) {
    // The light's name is part of the text, so each light gets its own draw; remainders 0 to 47
    // are yellow, 48 to 99 white.
    const std::string text = fmt::format("{}:{}:{}:{}", seed, _index, lock.id, light->get_name());
    const bool lit = stable_hash(text) % 100 < kInvalidYellowPercent;
    _set(light, lit);
    yellow += lit ? 1 : 0;
  }
  // Keeps the mix from being one flat colour: if all are white the first light turns yellow, if
  // all are yellow it turns white.
  if (lights.size() >= 2 && (yellow == 0 || yellow == int(lights.size()))) _set(lights.front(), yellow == 0);
  // The draw can hit the valid pattern by chance. Whitening one frame light is enough to break it,
  // because validity needs all four, and the modulo keeps the pick within the frame list.
  if (is_valid(lock.id)) {  // true only with four frame lights
    const std::string text = fmt::format("{}:{}:{}:break", seed, _index, lock.id);
    _set(lock.frame[size_t(stable_hash(text)) % lock.frame.size()].get(), false);
  }
}

bool PatternLockLightCycle::is_valid(const std::string& lock_id) const {
  const Lock* lock = _find(lock_id);
  if (!lock || lock->frame.size() != size_t(FRAME_LIGHT_COUNT)) {
    log_error("Level24Rule expected four frame lights for %s.", lock_id);
    return false;
  }
  if (lock->symbols.empty()) {
    log_error("Level24Rule expected symbol lights for %s.", lock_id);
    return false;
  }
  // A freed light resolves to null, which is_yellow answers with false, so a lock that lost a
  // frame light cannot be valid.
  for (const auto& ref : lock->frame)
    if (!is_yellow(ref.get())) return false;
  int yellow_symbols = 0;
  for (const auto& ref : lock->symbols) yellow_symbols += is_yellow(ref.get()) ? 1 : 0;
  // An exact match: four yellow frame lights with three yellow symbols are as invalid as with one.
  return yellow_symbols == kValidSymbolCount;
}

// --- Inspection -----------------------------------------------------------------------------------

std::string PatternLockLightCycle::signature(const std::string& lock_id) const {
  std::string text;
  // A light named FrameTop that is yellow adds "FrameTop:1;", so two equal strings mean the same
  // lights in the same colours.
  for (MeshInstance3D* light : get_lights(lock_id)) text += fmt::format("{}:{};", light->get_name(), is_yellow(light) ? 1 : 0);
  return text;
}

void PatternLockLightCycle::force_lights(const std::string& lock_id, bool frame_all_yellow, int yellow_symbol_count) {
  const Lock* lock = _find(lock_id);
  // Both checks come before any painting, so a refused call leaves the lights and the elapsed time
  // as they were.
  if (!lock || lock->frame.empty() || lock->symbols.empty()) {
    log_error("Level24Rule QA light helper received unknown lock id: %s", lock_id);
    return;
  }
  if (yellow_symbol_count < 0 || yellow_symbol_count > int(lock->symbols.size())) {
    log_error("Level24Rule QA light helper symbol count is out of range for %s: %d", lock_id, yellow_symbol_count);
    return;
  }
  for (MeshInstance3D* light : get_lights(lock_id)) _set(light, false);
  // The index is kept, so the forced pattern lasts until advance completes a whole interval and
  // repaints the lock.
  _elapsed = 0.0;
  for (const auto& ref : lock->frame) _set(ref.get(), frame_all_yellow);
  for (size_t i = 0; i < lock->symbols.size(); ++i) _set(lock->symbols[i].get(), int(i) < yellow_symbol_count);
}

}  // namespace qv
