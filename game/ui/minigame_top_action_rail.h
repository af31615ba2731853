#pragma once
/// The WeChat mini-game's top-row rail: on that build it takes the touch controls' reset,
/// level-select and music buttons out of their own corner layout and lines them up right of the
/// objective banner, where the HUD's top row puts it clear of the host's menu capsule. The
/// capsule's rectangle comes from the host through the platform bridge. On every other build the
/// rail stays hidden and the HUD keeps its standard row.

#include <string>
#include <vector>

#include "engine/core/node_path.h"
#include "engine/ui/control.h"
#include "game/ui/minigame_top_action_rail_contract.h"

namespace qv {

class MobileControls;

class MinigameTopActionRail : public Control, public MinigameTopActionRailContract {
  QV_CLASS(MinigameTopActionRail, Control)

 public:
  /// Host methods of the platform bridge: the capsule in host window units, and that window.
  static constexpr const char* CAPSULE_METHOD = "getMenuButtonBoundingClientRect";
  static constexpr const char* WINDOW_INFO_METHOD = "getWindowInfo";

  NodePath mobile_controls_path{"../MobileControls"};
  /// The touch controls' buttons the rail holds, left to right, by control key.
  std::vector<std::string> button_keys{"reset", "level_select", "music"};
  float preferred_button_size = 88.0f;
  float minimum_button_size = 56.0f;
  float button_gap = 8.0f;

  /// True on a WeChat mini-game build, where the rail serves the HUD's top row.
  bool is_active() const { return _active; }

  // --- What the HUD's WeChat row asks ------------------------------------------------------------
  /// The held buttons that exist among the touch controls.
  int get_button_count() const override;
  float get_preferred_button_size() const override { return preferred_button_size; }
  float get_minimum_button_size() const override { return minimum_button_size; }
  float get_button_gap() const override { return button_gap; }
  /// The held buttons' screen rectangles, left to right.
  Array get_button_rects() const override;
  /// The host's capsule in viewport pixels; no capsule (and no error) off the WeChat build.
  CapsuleRectAnswer resolve_capsule_rect(Vector2 viewport_size) override;
  /// Lines the held buttons up inside `rect` (screen pixels), `button_side` square, one gap apart.
  bool apply_global_layout(const Rect2& rect, float button_side) override;

 protected:
  void _enter_tree() override;

 private:
  MobileControls* _controls() const;

  bool _active = false;
};

}  // namespace qv
