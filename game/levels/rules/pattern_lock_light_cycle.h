#pragma once
/// The timed light cycle of level 24's three lock panels. Each panel has a frame of four lights
/// and a symbol drawn in lights, every light yellow or white. A panel shows its valid pattern (all
/// frame lights and exactly two symbol lights yellow) only in its own phase of a four-step
/// period; otherwise a seeded mix that never reads as valid. The patterns depend only on the seed,
/// the cycle index, the lock id and the lights' node names, so every attempt sees the same ones.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace qv {

class MeshInstance3D;
class Node;
class StandardMaterial3D;

class PatternLockLightCycle {
 public:
  static constexpr const char* LOCK_ID_CORNER = "corner";
  static constexpr const char* LOCK_ID_STRIPE = "stripe";
  static constexpr const char* LOCK_ID_FLAG = "flag";
  static constexpr int LIGHT_VALID_WINDOW_INTERVAL = 4;
  static constexpr int FRAME_LIGHT_COUNT = 4;

  /// The stable text hash: from 5381, value = (value * 33 + code point) mod 2147483647.
  static int64_t stable_hash(const std::string& text);

  PatternLockLightCycle();

  /// Makes the two shared materials and collects each lock's light meshes below `rule` (a lock's
  /// visual root sits at a fixed path from it); a missing root or light is reported and left out.
  void collect(Node& rule);
  /// The interval and the light-count checks of the authored contract.
  void validate_contract(double light_toggle_interval) const;

  /// Clears the light map, restarts the cycle at index 0 and shows index 0's patterns.
  void reset(int64_t seed);
  /// Adds `delta` while the rule is live; each whole interval passed raises the index (a long
  /// frame can skip steps) and shows the new index's patterns once.
  void advance(double delta, double light_toggle_interval, int64_t seed);
  /// Whether the lock's lights show the valid pattern now; a lock without four frame lights or
  /// without symbol lights is reported and never valid.
  bool is_valid(const std::string& lock_id) const;

  int64_t get_index() const { return _index; }
  double get_elapsed() const { return _elapsed; }
  /// The lock's frame lights followed by its symbol lights (empty for an unknown id).
  std::vector<MeshInstance3D*> get_lights(const std::string& lock_id) const;
  bool is_yellow(const MeshInstance3D* light) const;
  /// "<name>:<1 yellow | 0 white>;" for each light of the lock in order.
  std::string signature(const std::string& lock_id) const;
  /// Forces a lock's lights (all white, then the frame yellow when asked and the first
  /// `yellow_symbol_count` symbols yellow) and restarts the current step's time.
  void force_lights(const std::string& lock_id, bool frame_all_yellow, int yellow_symbol_count);

 private:
  struct Lock {
    const char* id;
    const char* visual_root;
    std::array<const char*, FRAME_LIGHT_COUNT> frame_names;
    std::vector<const char*> symbol_names;
    int valid_phase;
    std::vector<WeakRef<MeshInstance3D>> frame;
    std::vector<WeakRef<MeshInstance3D>> symbols;
  };

  const Lock* _find(const std::string& lock_id) const;
  void _apply_index(int64_t seed);
  void _show_valid(const Lock& lock, int64_t seed);
  void _show_seeded_invalid(const Lock& lock, int64_t seed);
  void _set(MeshInstance3D* light, bool yellow);

  std::vector<Lock> _locks;
  std::map<std::string, bool> _yellow;  ///< By the light's absolute node path; absent is white.
  std::shared_ptr<StandardMaterial3D> _yellow_material;
  std::shared_ptr<StandardMaterial3D> _white_material;
  double _elapsed = 0.0;
  int64_t _index = 0;
};

}  // namespace qv
