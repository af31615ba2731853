#pragma once

#include <memory>

#include "engine/core/node3d.h"
#include "engine/core/node_path.h"
#include "engine/core/signal.h"

namespace qv {

class Area3D;
class AudioStreamPlayer;
class Material;

/// A floor button the player presses by stepping on it; by default it latches until reset.
class PressureButton : public Node3D {
  QV_CLASS(PressureButton, Node3D)

 public:
  // --- Settings ---------------------------------------------------------------------------------
  NodePath button_area_path{"ButtonArea"};
  NodePath visual_root_path{"ButtonVisual"};
  NodePath press_audio_path{"../FeedbackAudio/PressureButtonPressedPlayer"};
  std::shared_ptr<Material> inactive_material;
  std::shared_ptr<Material> active_material;
  /// Stays pressed when the player leaves.
  bool hold_pressed = true;
  /// How far the visual sinks when pressed.
  float pressed_visual_drop = 0.08f;

  // --- Events -----------------------------------------------------------------------------------
  /// After a change of the pressed state (and after the press sound started).
  Signal<bool> pressed_changed;

  // --- Operations -------------------------------------------------------------------------------
  bool is_pressed() const { return _pressed; }
  /// The same state only refreshes the visuals; a change plays the press sound (when pressed)
  /// and emits pressed_changed.
  void set_pressed(bool value);
  /// Released, with pressed_changed false when it was pressed, and no sound.
  void reset_button() { set_pressed(false); }
  /// A character body named `Player`, or one that offers the player's aim (AimSource).
  static bool is_button_player(const Node* body);

 protected:
  void _ready() override;

 private:
  void _on_body_entered(Node* body);
  void _on_body_exited(Node* body);
  void _refresh_visuals();
  void _play_press_sound();

  WeakRef<Area3D> _area;
  bool _pressed = false;
  Vector3 _released_position{0.0f};
};

}  // namespace qv
