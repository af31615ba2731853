#pragma once

#include <memory>
#include <string>

#include "engine/ui/button.h"

namespace qv {

class SceneTree;
class Tween;

/// The shared physical answer of menu and HUD buttons: the interface click and a shrink about the
/// centre while held, a spring back when let go, and on touch screens the press on touch-down.
/// Subclasses add their nodes and decide when the focus frame shows.
class FeedbackButton : public Button {
  QV_CLASS(FeedbackButton, Button)

 public:
  // --- Settings ---------------------------------------------------------------------------------
  float pressed_scale = 0.96f;
  float press_feedback_seconds = 0.06f;
  float release_feedback_seconds = 0.1f;

  /// Whether the focus frame may follow the pointer's hover (off phones and tablets).
  static bool is_hover_feedback_available(const SceneTree& tree);

  /// Click and shrink towards base scale x pressed_scale; nothing while disabled.
  void play_press_feedback();
  /// Springs back to the base scale (also while disabled).
  void play_release_feedback();
  Vector2 get_base_scale() const { return _base_scale; }

 protected:
  void _ready() override;
  void _gui_input(InputEvent& event) override;
  /// Looks up the authored child nodes; called at ready and on demand before it.
  virtual void _lookup_nodes() {}
  /// Shows the focus frame and the state overlay for the current state.
  virtual void _refresh_visuals() {}
  /// Whether the button counts as enabled for the press feedback (a level card: open).
  virtual bool _feedback_enabled() const { return !is_disabled(); }
  /// The component's name in messages.
  virtual const char* _component_name() const { return "FeedbackButton"; }
  /// Enabled and focused, or hovered where hover feedback is available.
  bool _wants_focus_frame() const;

 private:
  void _on_touch_down(int touch_index);
  void _play_click();
  void _start_scale_tween(Vector2 target, float seconds, bool pressing);
  static float _clamped(float value, float lo, float hi);

  Vector2 _base_scale{1.0f};
  std::shared_ptr<Tween> _tween;
  /// A touch whose press waits for its release because an edge swipe may claim it.
  int _deferred_touch = -1;
};

}  // namespace qv
