#pragma once
/// The tutorial level's controls tour: the step cards one by one behind a next-step button, the
/// review on the help button from any step, and the completion callout of the tutorial stages.

#include "engine/ui/button.h"
#include "engine/ui/panels.h"
#include "game/gameplay/tutorial_stage_view.h"
#include "game/ui/tutorial_review_view.h"

namespace qv {

class BaseButton;
class Button;
class Label;

class MobileTutorialOverlay : public TutorialReviewView, public TutorialStageView {
  QV_CLASS(MobileTutorialOverlay, TutorialReviewView)

 public:
  static constexpr int STAGE_MOVE = 0;
  static constexpr int STAGE_APPROACH_BALL = 1;
  static constexpr int STAGE_KICK = 2;
  static constexpr int STAGE_COMPLETED = 3;
  static constexpr int NEXT_STEP_BUTTON_SHRINK_ITERATIONS = 14;

  NodePath top_hint_label_path{"TopHintLabel"};
  NodePath callout_panel_path{"CalloutPanel"};
  NodePath callout_title_path{"CalloutPanel/TitleLabel"};
  NodePath callout_body_path{"CalloutPanel/BodyLabel"};
  NodePath next_step_button_path{"NextStepButton"};
  float mobile_step_button_width_short_side_ratio = 0.24f;
  float mobile_step_button_width_min = 148.0f;
  float mobile_step_button_width_max = 230.0f;
  float mobile_step_button_height_short_side_ratio = 0.075f;
  float mobile_step_button_height_min = 52.0f;
  float mobile_step_button_height_max = 68.0f;
  float mobile_step_button_bottom_margin_short_side_ratio = 0.07f;
  float mobile_step_button_bottom_margin_min = 48.0f;
  float mobile_step_button_bottom_margin_max = 76.0f;
  float mobile_step_button_minimum_width = 140.0f;
  float mobile_step_button_minimum_height = 48.0f;

  /// The tutorial root's stage: texts follow it; the completed stage shows the callout.
  void set_tutorial_stage(int stage) override;
  int get_tutorial_stage() const { return _stage; }
  /// "completed" while the callout shows, else the presentation name.
  std::string get_tutorial_display_mode() const;
  std::string get_current_step_card_key() const;
  int get_current_step_index() const { return _step_index; }
  bool is_step_tour_finished() const { return _tour_finished; }
  /// Refused while the tutorial is completed.
  bool open_review() override;
  bool close_review() override;
  bool open_help_panel() { return open_review(); }
  bool close_help_panel() { return close_review(); }
  bool is_help_panel_open() const { return is_review_open(); }
  std::string get_callout_text() const;
  /// The step button's press: the next card, or the end of the tour after the last.
  void advance_step();
  BaseButton* get_next_step_button() const { return _next_step_button.get(); }

  /// The step button's rectangle in touch landscape STEP for the given bounds, forbidden areas
  /// and preferred size; empty (with its report) when the contract or the bounds cannot hold it.
  Rect2 place_bottom_step_button(const Rect2& bounds, const std::vector<Rect2>& forbidden, Vector2 preferred,
                                 float short_side) const;

 protected:
  void _ready() override;
  void _cache_extension_nodes() override;
  bool _validate_extension_contract(bool valid) override;
  void _configure_extension_nodes() override;
  void _connect_extension_buttons() override;
  void _sync_extension_text() override;
  void _sync_extension_visuals() override;
  void _layout_extension(Vector2 viewport_size) override;
  void _on_input_mode_changed(bool previous_mobile_mode, bool current_mobile_mode) override;

 private:
  void _show_step_display();
  void _show_normal_display();
  void _show_completed_display();
  void _finish_display_switch();
  void _set_step_button_text();
  void _layout_step_button(Vector2 viewport_size);

  WeakRef<Label> _top_hint_label;
  WeakRef<Control> _callout_panel;
  WeakRef<Label> _callout_title;
  WeakRef<Label> _callout_body;
  WeakRef<Button> _next_step_button;
  int _stage = STAGE_MOVE;
  int _step_index = 0;
  bool _tour_finished = false;
  bool _completed_display = false;
};

}  // namespace qv
