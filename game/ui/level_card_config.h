#pragma once

#include <memory>
#include <optional>
#include <string>

namespace qv {

class Texture2D;

/// The keyed record a level-select screen configures a card with; an absent key takes its default.
struct LevelCardConfig {
  std::optional<std::string> node;       ///< The card's node name in the grid (the screen's).
  std::optional<std::string> level_key;  ///< For the screen's progress count.
  std::optional<int> level_order;        ///< For the screen's progress lookups.
  std::string level_id;
  std::string scene_path;
  bool is_available = false;
  std::shared_ptr<Texture2D> objective_texture;
  std::string fallback_text;
  /// A card with neither picture nor text is accepted without an error.
  bool allow_blank = false;
};

}  // namespace qv
