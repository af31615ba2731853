/*
 * Lays explanatory cards, highlight rings and arrows over the HUD and keeps them matched to the
 * controls they describe. A mode value and the current card key decide what is presented, and
 * opening REVIEW saves the earlier mode so that closing can return to it. Sizes come from the
 * viewport's short side, the usable safe rectangle and the live control rectangles. Order matters:
 * the help button is placed before the cards, the header before the REVIEW cards and the cards
 * before the arrows, because later steps read rectangles set by earlier ones. Derived views add
 * their parts through the virtual hooks.
 */
#pragma once
/// The base of the controls-explanation overlays: a round help button, a STEP presentation (one
/// card tied by highlights and pulsing arrows to what it explains) and a REVIEW presentation (every
/// card of the input mode at once). Touch or desktop mode picks the cards, texts and geometry.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/node_path.h"
#include "engine/core/signal.h"
#include "engine/ui/control.h"

namespace qv {

class BaseButton;
class Label;
class MobileControls;
class Panel;
class TextureRect;

class TutorialReviewView : public Control {
  QV_CLASS(TutorialReviewView, Control)

 public:
  // Values of `_presentation_mode`. NORMAL has no geometry of its own: desktop landscape lays it
  // out like STEP, touch landscape like REVIEW. A new mode therefore has to be checked against
  // each of those tests.
  static constexpr int PRESENTATION_NORMAL = 0;
  static constexpr int PRESENTATION_STEP = 1;
  static constexpr int PRESENTATION_REVIEW = 2;
  // Placed by the desktop landscape layout but absent from the touch placement table, where the
  // "pitch" card is the one tied to the kick control.
  static constexpr const char* CARD_KICK = "kick";
  static constexpr const char* KEY_HELP_TOOLTIP = "TUTORIAL_MOBILE_HELP_TOOLTIP";
  static constexpr const char* KEY_DESKTOP_HELP_TOOLTIP = "TUTORIAL_DESKTOP_HELP_TOOLTIP";
  static constexpr const char* KEY_OVERVIEW_TITLE = "TUTORIAL_MOBILE_OVERVIEW_TITLE";
  static constexpr const char* KEY_DESKTOP_OVERVIEW_TITLE = "TUTORIAL_DESKTOP_OVERVIEW_TITLE";
  static constexpr Color CAMERA_ARROW_COLOR{0.25f, 0.72f, 1.0f, 1.0f};
  static constexpr Color ACTION_ARROW_COLOR{1.0f, 0.5f, 0.14f, 1.0f};
  static constexpr Color HELP_ARROW_COLOR{0.74f, 0.28f, 1.0f, 1.0f};
  // Target names are resolved to rectangles by `_target_rect`. They are not always the keys of the
  // control map: "reset_button" is looked up there as "reset", while the board, hint and help
  // targets come from other nodes.
  static constexpr const char* MOBILE_TARGET_LOOK = "look";
  static constexpr const char* MOBILE_TARGET_JOYSTICK = "joystick";
  static constexpr const char* MOBILE_TARGET_KICK = "kick";
  static constexpr const char* MOBILE_TARGET_JUMP = "jump";
  static constexpr const char* MOBILE_TARGET_BOARD = "board";
  static constexpr const char* MOBILE_TARGET_HINT_BUTTON = "hint_button";
  static constexpr const char* MOBILE_TARGET_RESET_BUTTON = "reset_button";
  static constexpr const char* MOBILE_TARGET_HELP = "help";

  /// The cards in validation and presentation order: key and panel path (its label is /BodyLabel).
  static const std::vector<std::pair<std::string, std::string>> OVERVIEW_PANEL_PATHS;

  // --- Settings: nodes ------------------------------------------------------------------------
  NodePath mobile_controls_path{"../MobileControls"};
  // Paths that start with `..` lead to siblings of this view, so it has to share a parent with
  // those HUD nodes. The remaining paths name its own children.
  NodePath reward_hint_button_path{"../RewardHintPanel/HintButton"};
  NodePath top_objective_banner_path{"../TopObjectiveBanner"};
  NodePath objective_icons_path{"../TopObjectiveBanner/TutorialObjectiveIcons"};
  NodePath overview_layer_path{"OverviewLayer"};
  NodePath overview_header_panel_path{"OverviewLayer/HeaderPanel"};
  NodePath overview_title_path{"OverviewLayer/HeaderPanel/TitleLabel"};
  NodePath highlight_layer_path{"HighlightLayer"};
  NodePath joystick_highlight_path{"HighlightLayer/JoystickHighlight"};
  NodePath jump_highlight_path{"HighlightLayer/JumpHighlight"};
  NodePath kick_highlight_path{"HighlightLayer/KickHighlight"};
  NodePath help_highlight_path{"HighlightLayer/HelpHighlight"};
  NodePath arrow_layer_path{"ArrowLayer"};
  NodePath look_arrow_left_path{"ArrowLayer/LookArrowLeft"};
  NodePath look_arrow_right_path{"ArrowLayer/LookArrowRight"};
  NodePath hud_arrow_path{"ArrowLayer/HudArrow"};
  NodePath jump_arrow_path{"ArrowLayer/JumpArrow"};
  NodePath kick_arrow_path{"ArrowLayer/KickArrow"};
  NodePath vertical_arrow_up_path{"ArrowLayer/VerticalArrowUp"};
  NodePath vertical_arrow_down_path{"ArrowLayer/VerticalArrowDown"};
  NodePath aim_arrow_right_path{"ArrowLayer/AimArrowRight"};
  NodePath help_arrow_right_path{"ArrowLayer/HelpArrowRight"};
  NodePath hint_button_arrow_path{"ArrowLayer/HintButtonArrow"};
  NodePath reset_button_arrow_path{"ArrowLayer/ResetButtonArrow"};
  NodePath help_button_path{"HelpButton"};

  // --- Settings: sizes ------------------------------------------------------------------------
  bool external_help_button_layout = false;
  // Ratio, minimum and maximum work together: the side is the short side times the ratio, held
  // between the limits. A 720 short side gives 64.8, and 1080 gives 97.2, which is cut to 96.
  float top_button_short_side_ratio = 0.09f;
  float top_button_min_size = 64.0f;
  float top_button_max_size = 96.0f;
  // Space between the help button and its neighbour in the touch top row. Desktop placement does
  // not use it.
  float top_button_gap_short_side_ratio = 0.018f;
  float top_button_gap_min = 12.0f;
  float top_button_gap_max = 20.0f;
  // Distance from the top right corner of the safe rectangle, used on desktop only. In touch mode
  // the button takes its height on screen from the neighbouring top control instead.
  float top_padding_short_side_ratio = 0.045f;
  float top_padding_min = 30.0f;
  float top_padding_max = 64.0f;
  // Mobile tutorial readability.
  float mobile_step_font_short_side_ratio = 0.034f;
  // These limits are narrow, so step text hardly scales: the ratio decides only for short sides
  // from about 941 to 1000, and outside that range the size stays at 32 or 34.
  int mobile_step_font_min_size = 32;
  int mobile_step_font_max_size = 34;
  float mobile_review_font_short_side_ratio = 0.024f;
  // With the 0.024 ratio the minimum holds up to a short side of 1000 and the maximum is reached
  // at 1500.
  int mobile_review_font_min_size = 24;
  int mobile_review_font_max_size = 36;
  float mobile_review_minor_font_short_side_ratio = 0.021f;
  // The minor size is for the bottom tip. In STEP the tip takes the step font instead, so these
  // three settings have no effect there.
  int mobile_review_minor_font_min_size = 22;
  int mobile_review_minor_font_max_size = 30;
  // Multiplies a card width that has already been clamped to its own range. The metrics hold the
  // factor itself between 0.9 and 1.05.
  float mobile_step_card_width_scale = 1.05f;
  float mobile_review_card_width_scale = 1.15f;
  float mobile_step_arrow_short_side_ratio = 0.125f;
  // With the 0.125 ratio a short side of 800 gives 100, while 1080 gives 135 and is cut to the
  // maximum of 112.
  float mobile_step_arrow_min_size = 96.0f;
  float mobile_step_arrow_max_size = 112.0f;
  float mobile_review_arrow_short_side_ratio = 0.1f;
  float mobile_review_arrow_min_size = 76.0f;
  float mobile_review_arrow_max_size = 88.0f;

  // --- Events ---------------------------------------------------------------------------------
  Signal<> review_opened;
  Signal<> review_closed;

  TutorialReviewView();
  ~TutorialReviewView() override;

  // --- Operations -----------------------------------------------------------------------------
  /// STEP with `card_key` of the current step list; false (and reported) for any other key.
  bool show_step(const std::string& card_key);
  /// NORMAL from any mode, REVIEW included, without review_closed.
  void show_normal();
  /// REVIEW, remembering the mode before it; false when invalid or already open.
  virtual bool open_review();
  /// Back to the mode before REVIEW; false when REVIEW is not open.
  virtual bool close_review();
  bool is_review_open() const { return _presentation_mode == PRESENTATION_REVIEW; }

  // --- Queries --------------------------------------------------------------------------------
  std::string get_presentation_mode() const;
  const std::string& get_presentation_card_key() const { return _presentation_card_key; }
  std::string get_tutorial_input_mode() const { return _uses_mobile_tutorial_mode() ? "mobile" : "desktop"; }
  // Takes the mode as an argument, so either list can be asked for without switching the input
  // mode.
  std::vector<std::string> get_tutorial_step_card_keys_for_mode(bool uses_mobile_mode) const;
  std::vector<std::string> get_visible_overview_card_keys() const;
  std::map<std::string, Rect2> get_review_card_rects() const;
  std::string get_overview_text() const;
  std::string get_review_text() const { return get_overview_text(); }
  Rect2 get_help_button_rect() const;
  Rect2 get_hint_button_rect() const;
  Rect2 get_reset_button_rect() const;
  std::map<std::string, Rect2> get_top_control_rects() const;
  bool is_contract_valid() const { return _contract_valid; }
  /// The arrow nodes by their node names (for tests and screenshots).
  TextureRect* get_arrow(const std::string& name) const;

 protected:
  /// Touch-layout metrics, formed afresh for each touch layout pass.
  struct TouchLayoutMetrics {
    Vector2 viewport_size;
    // The smaller viewport dimension. Fonts, margins and card offsets scale with it, so a very
    // wide screen does not inflate them.
    float short_side = 0.0f;
    // Already taken off `safe_rect` on each side, so card code must not subtract it a second time.
    float margin = 0.0f;
    float gap = 0.0f;
    // Has a usable size whenever the metrics exist, because building them fails otherwise.
    Rect2 safe_rect;
    // False in NORMAL as well as in REVIEW, so both use the review fonts and width scale.
    bool step_mode = false;
    float width_scale = 1.0f;
    int body_font_size = 0;
    int minor_font_size = 0;
  };

  void _ready() override;
  void _exit_tree() override;
  void _process(double delta) override;
  void _input(InputEvent& event) override;
  void _size_changed() override;

  // --- Extension hooks (the base does nothing) ------------------------------------------------
  virtual void _cache_extension_nodes() {}
  // Receives the verdict reached so far and returns the new one. An override has to pass on a
  // false `valid`, or it would hide an earlier failure.
  virtual bool _validate_extension_contract(bool valid) { return valid; }
  virtual void _configure_extension_nodes() {}
  virtual void _connect_extension_buttons() {}
  virtual void _sync_extension_text() {}
  virtual void _sync_extension_visuals() {}
  virtual void _layout_extension(Vector2 /*viewport_size*/) {}
  virtual void _on_input_mode_changed(bool /*previous_mobile_mode*/, bool /*current_mobile_mode*/) {}

  // --- Members the variants use ---------------------------------------------------------------
  std::string _tr_required(const std::string& key) const;
  void _sync_text();
  void _sync_presentation();
  void _apply_layout(bool force = false);
  bool _uses_mobile_tutorial_mode() const;
  std::vector<std::string> _active_step_card_keys() const { return _step_card_keys_for_mode(_uses_mobile_tutorial_mode()); }
  static std::vector<std::string> _step_card_keys_for_mode(bool uses_mobile_mode);
  std::map<std::string, Rect2> _get_mobile_control_rects() const;
  // Empty when the safe rectangle vanishes once the margin is removed. Callers then return early
  // and leave nodes where the last layout put them.
  std::optional<TouchLayoutMetrics> _get_mobile_layout_metrics(Vector2 viewport_size) const;
  std::vector<Rect2> _layout_mobile_forbidden_rects(const TouchLayoutMetrics& metrics) const;
  static bool _rect_overlaps_any(const Rect2& rect, const std::vector<Rect2>& rects);
  // A side of one pixel or less counts as no rectangle. Lookups return an empty Rect2 for
  // something missing, and this test is how callers detect that.
  static bool _has_rect(const Rect2& rect) { return rect.size.x > 1.0f && rect.size.y > 1.0f; }
  static void _set_control_visible(CanvasItem* node, bool visible);
  static void _set_control_rect(Control* node, const Rect2& rect);
  void _hide_desktop_objective_icons();
  void _restore_desktop_objective_icons();
  Rect2 _get_layout_safe_rect() const;
  Rect2 _screen_rect(const Control* node) const;
  void _set_presentation_mode(int mode);

  bool _contract_valid = false;
  int _presentation_mode = PRESENTATION_NORMAL;
  // Keyed by card key. These are plain pointers, unlike the weak references around them, so they
  // do not notice when a node is freed.
  std::map<std::string, Panel*> _overview_panels;
  std::map<std::string, Label*> _overview_labels;
  WeakRef<Control> _mobile_controls;
  WeakRef<BaseButton> _help_button;
  WeakRef<Control> _top_objective_banner;

 private:
  // One row per arrow: node name, the setting that holds its path, and its tint.
  struct ArrowSlot {
    const char* name;
    // A pointer to member lets one static table serve each instance, with the path read from the
    // instance at hand, so a changed setting is respected.
    NodePath TutorialReviewView::*path;
    Color color;
  };
  static const std::vector<ArrowSlot>& _arrow_slots();

  void _cache_nodes();
  bool _validate();
  void _toggle_review();
  void _update_arrow_pulse(double delta);

  // --- Geometry -------------------------------------------------------------------------------
  void _layout_help_button(Vector2 viewport_size);
  void _layout_overview(Vector2 viewport_size);
  void _layout_overview_desktop_landscape(Vector2 viewport_size, float margin);
  void _layout_overview_portrait(Vector2 viewport_size, float margin, float header_height);
  void _layout_overview_mobile_landscape(Vector2 viewport_size);
  void _layout_mobile_overview_card(const std::string& key, const TouchLayoutMetrics& metrics,
                                    const std::vector<Rect2>& forbidden, const std::vector<Rect2>& placed);
  std::vector<Rect2> _layout_mobile_review_cards(const TouchLayoutMetrics& metrics);
  void _layout_mobile_bottom_tip(const TouchLayoutMetrics& metrics, const std::vector<Rect2>& placed);
  void _layout_highlights(const Rect2& joystick, const Rect2& jump, const Rect2& kick, const Rect2& help);
  void _layout_arrows(Vector2 viewport_size);
  Vector2 _mobile_card_size(const std::string& key, const TouchLayoutMetrics& metrics) const;
  float _mobile_card_height_for_text(const std::string& key, float width, float base_height, int font_size,
                                     float ceiling) const;
  void _set_card_rect(const std::string& key, const Rect2& rect, int font_size);
  static Vector2 _card_label_inset(const std::string& key);
  Rect2 _look_zone(Vector2 viewport_size) const;
  Rect2 _target_rect(const std::string& target, Vector2 viewport_size) const;
  static Rect2 _mobile_card_rect_for_side(const std::string& side, Vector2 card_size, const Rect2& target, float gap);
  static Rect2 _clamp_rect_into(const Rect2& rect, const Rect2& bounds);
  static Rect2 _choose_available_rect(const std::vector<Rect2>& candidates, const Rect2& safe,
                                      const std::vector<Rect2>& forbidden, const std::vector<Rect2>& placed);
  float _tutorial_arrow_size(float short_side) const;
  void _set_arrow_between(TextureRect* arrow, const Rect2& card, const Rect2& target, float side, const Rect2& bounds,
                          float base_angle);
  Rect2 _card_rect(const std::string& key) const;
  std::shared_ptr<StyleBoxFlat> _own_flat_style(Control* node, const std::string& name);

  // Holds the mode that `close_review` goes back to, so it has meaning only while REVIEW is open.
  int _presentation_before_review = PRESENTATION_NORMAL;
  std::string _presentation_card_key;
  // `_layout_highlights` takes the short side from here instead of from an argument, so this must
  // hold the new size before a layout pass starts.
  Vector2 _last_viewport_size{0.0f};
  std::vector<Rect2> _last_layout_dependency_rects;
  std::string _last_locale;
  bool _last_uses_mobile_mode = false;
  double _pulse_seconds = 0.0;
  bool _objective_icons_initial_visible = true;
  // Mutable so that a const geometry query can record that the error was already logged.
  mutable bool _safe_area_error_reported = false;

  WeakRef<Control> _reward_hint_button;
  WeakRef<Control> _objective_icons;
  WeakRef<Control> _overview_layer;
  WeakRef<Panel> _overview_header_panel;
  WeakRef<Label> _overview_title;
  WeakRef<Control> _highlight_layer;
  WeakRef<Panel> _joystick_highlight;
  WeakRef<Panel> _jump_highlight;
  WeakRef<Panel> _kick_highlight;
  WeakRef<Panel> _help_highlight;
  WeakRef<Control> _arrow_layer;
  // Keyed by node name, such as "HudArrow", the same string that `get_arrow` takes.
  std::map<std::string, WeakRef<TextureRect>> _arrows;
  // Private style copies by node and style name. `_own_flat_style` compares against them to tell
  // its own copy from a shared style.
  std::map<std::pair<const Control*, std::string>, std::shared_ptr<StyleBoxFlat>> _own_styles;
};

}  // namespace qv
