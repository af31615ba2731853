#pragma once
/// The screen layer of every level at UI/HUD: the objective banner and prompt strip while playing,
/// the failed and completed results with their two actions, the feedback flash, the kick charge
/// bar, and the layout of the top action row and of the result display. It displays and never
/// decides: the level root tells it what to show and acts on its three request events.

#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/core/node_path.h"
#include "engine/core/variant.h"
#include "engine/ui/control.h"
#include "game/gameplay/hud_views.h"

namespace qv {

class BaseButton;
class ColorRect;
class Texture2D;

class LevelHUD : public Control, public LevelHudView {
  QV_CLASS(LevelHUD, Control)

 public:
  static constexpr const char* RETRY_PANEL_TEXTURE_PATH = "assets/UI/HUD/shared/panels/panel_red_depth_flat.png";
  static constexpr const char* RETRY_ICON_TEXTURE_PATH = "assets/UI/HUD/shared/icons/icon_return.png";

  static inline const Color FAILED_FLASH{1.0f, 0.05f, 0.02f, 0.35f};
  static inline const Color COMPLETED_FLASH{0.1f, 1.0f, 0.25f, 0.32f};
  static inline const Color RESET_FLASH{0.25f, 0.55f, 1.0f, 0.18f};

  // --- Settings: authored nodes (relative to the HUD) -------------------------------------------
  NodePath overlay_path{"FeedbackOverlay"};
  NodePath top_objective_banner_path{"TopObjectiveBanner"};
  NodePath center_result_banner_path{"CenterResultBanner"};
  NodePath failed_result_texture_path{"CenterResultBanner/FailedResultTexture"};
  NodePath completed_result_texture_path{"CenterResultBanner/CompletedResultTexture"};
  NodePath bottom_prompt_strip_path{"BottomPromptStrip"};
  NodePath completion_actions_path{"CompletionActions"};
  NodePath level_select_button_path{"CompletionActions/LevelSelectButton"};
  NodePath next_level_button_path{"CompletionActions/NextLevelButton"};
  NodePath result_bottom_reserve_path{"ResultBottomReserve"};
  NodePath kick_charge_root_path{"KickChargeBarRoot"};
  NodePath kick_charge_fill_clip_path{
      "KickChargeBarRoot/KickChargeBarFrame/KickChargeBarTrack/KickChargeBarFillClip"};
  NodePath mobile_controls_path{"MobileControls"};
  NodePath reward_hint_panel_path{"RewardHintPanel"};
  NodePath assist_push_reward_panel_path{"AssistPushRewardPanel"};
  NodePath top_objective_content_root_path;
  NodePath minigame_top_action_rail_path;

  // --- Settings: flash and charge bar -----------------------------------------------------------
  float overlay_fade_speed = 1.8f;
  float kick_charge_full_pulse_duration = 0.22f;
  float kick_charge_full_pulse_scale = 1.12f;

  // --- Settings: top row and result layout ------------------------------------------------------
  Vector2 top_objective_base_size{560.0f, 160.0f};
  float top_objective_short_side_height_ratio = 0.19f;
  float top_objective_min_height = 160.0f;
  float top_objective_max_height = 230.0f;
  float top_objective_top_margin_short_side_ratio = 0.02f;
  float top_objective_top_margin_min = 18.0f;
  float top_objective_top_margin_max = 28.0f;
  float top_action_button_size = 104.0f;
  float top_action_min_button_size = 64.0f;
  float top_action_button_gap = 12.0f;
  float top_action_banner_gap = 20.0f;
  float top_action_safe_margin = 20.0f;
  float minigame_capsule_gap = 20.0f;
  float result_bottom_reserve_height = 80.0f;
  float result_bottom_reserve_gap = 18.0f;

  /// Screen rectangles of the top row, for the overlays that point at it and for tests.
  struct TopActionLayoutRects {
    Rect2 hint;
    Rect2 assist_push;
    Rect2 objective;
    bool has_minigame = false;
    Array minigame;
  };

  LevelHUD();
  ~LevelHUD() override;

  // --- Operations (the level root and the kick interactor call these) ---------------------------
  void show_playing() override;
  void show_result_pending() override;
  void show_failed() override;
  void show_completed() override;
  void show_reset_feedback() override;
  void set_next_level_available(bool value) override;
  void show_kick_charge(float charge_ratio) override;
  void hide_kick_charge() override;
  bool is_kick_charge_full_pulse_active() const { return _pulse_time_left > 0.0; }

  TopActionLayoutRects get_top_action_layout_rects() const;
  /// Runs the top layout again in a debug build; refused elsewhere.
  void refresh_minigame_top_layout_for_qa();

  // --- Queries for tests and overlays -----------------------------------------------------------
  bool has_next_level() const { return _has_next_level; }
  bool is_retry_action_active() const { return _retry_action_active; }
  bool is_top_layout_contract_valid() const { return _top_layout_contract_valid; }

 protected:
  void _ready() override;
  void _process(double delta) override;
  void _size_changed() override;

 private:
  struct StateView;

  // Set-up and state steps.
  void _show_state(const StateView& view);
  void _lookup_nodes();
  bool _has_required_nodes() const;
  void _capture_authored_positions();
  void _capture_next_button_textures();
  void _connect_buttons();
  void _apply_completed_actions();
  void _apply_failed_actions();
  void _set_next_button_textures(const std::shared_ptr<Texture2D>& panel, const std::shared_ptr<Texture2D>& icon);
  void _set_next_button_disabled(bool disabled);
  void _center_level_select_button();
  void _restore_level_select_position();
  void _focus_primary_result_action();
  void _set_flash(Color color);
  void _start_pulse();
  void _end_pulse();
  void _advance_pulse(double delta);
  void _on_level_select_pressed();
  void _on_next_level_pressed();

  // Top row and result layout (level_hud_layout.cpp).
  bool _check_top_layout_contract();
  void _run_top_layout();
  bool _usable_rect(const char* failure_message, Rect2& out) const;
  bool _layout_objective_banner();
  void _layout_standard_row();
  void _layout_minigame_row();
  int _entry_panel_count() const;
  Rect2 _viewport_rect() const;
  void _place_entry_button(int index, const Rect2& rect);
  void _configure_bottom_reserve();
  void _restore_result_layout();
  void _apply_result_layout();

  WeakRef<ColorRect> _overlay;
  WeakRef<Control> _top_objective_banner;
  WeakRef<Control> _center_result_banner;
  WeakRef<Control> _failed_result_texture;
  WeakRef<Control> _completed_result_texture;
  WeakRef<Control> _bottom_prompt_strip;
  WeakRef<Control> _completion_actions;
  WeakRef<BaseButton> _level_select_button;
  WeakRef<BaseButton> _next_level_button;
  WeakRef<Control> _result_bottom_reserve;
  WeakRef<Control> _kick_charge_root;
  WeakRef<Control> _kick_charge_fill_clip;
  WeakRef<Control> _mobile_controls;
  WeakRef<Control> _reward_hint_panel;
  WeakRef<Control> _assist_push_reward_panel;
  WeakRef<Control> _top_objective_content_root;
  WeakRef<Node> _minigame_top_action_rail;

  std::shared_ptr<Texture2D> _retry_panel_texture;
  std::shared_ptr<Texture2D> _retry_icon_texture;
  std::shared_ptr<Texture2D> _authored_next_panel_texture;
  std::shared_ptr<Texture2D> _authored_next_icon_texture;
  Vector2 _authored_center_result_banner_position{0.0f};
  Vector2 _authored_completion_actions_position{0.0f};
  Vector2 _authored_level_select_button_position{0.0f};

  bool _has_next_level = false;
  bool _retry_action_active = false;
  bool _full_pulse_fired = false;
  double _pulse_time_left = 0.0;
  bool _top_layout_contract_valid = false;
  bool _set_up = false;
};

}  // namespace qv
