#pragma once
/// The touch controls' playtest readout: a panel with live readings of the controls, the kick and
/// the ball, a reading line printed once per interval and one line per kick touch and ball kick.

#include <string>

#include "engine/core/math.h"
#include "engine/core/node_path.h"
#include "engine/core/object.h"

namespace qv {

class Control;
class Label;
class MobileControls;
class Node;
class Node3D;

/// The debug overlay's settings, part of the touch controls' settings.
struct MobileControlsDebugSettings {
  bool debug_overlay_enabled = true;
  bool debug_overlay_requires_debug_build = true;
  std::string debug_build_id{"QUORVEL_BUILD_ID mobile-playtest-performance-20260627-01"};
  float debug_log_interval = 1.0f;
  NodePath debug_panel_path{"DebugPanel"};
  NodePath debug_label_path{"DebugPanel/DebugLabel"};
  NodePath debug_toe_hitbox_path{"SoccerPlayerVisual/PlayerModel/ToeKickHitbox"};
};

class MobileControlsDebugOverlay {
 public:
  static constexpr float MIN_LOG_INTERVAL = 0.1f;

  explicit MobileControlsDebugOverlay(MobileControls& controls) : _controls(controls) {}
  ~MobileControlsDebugOverlay();

  /// Resolves the panel and label; reports them missing when the overlay is enabled.
  void resolve(bool report);
  /// Enabled, allowed by the build, and the level is playing.
  bool should_show() const;
  /// Prints "QUORVEL_DEBUG <message>" while the overlay should show.
  void event_line(const std::string& message) const;
  /// The panel's own visibility, laid out while it should show.
  void update_visibility(bool force);
  /// The panel rectangle for a viewport.
  static Rect2 panel_rect(Vector2 viewport_size);
  void layout(Vector2 viewport_size);
  /// The readings into the label, the ball connection, and the periodic reading line.
  void update_text(double delta);
  /// The six lines of readings.
  std::string build_text() const;

 private:
  Node3D* _find_ball() const;
  void _connect_ball(Node3D* ball);
  void _on_ball_kicked(Node3D* ball, Vector3 direction, Vector3 impulse, Vector3 contact);

  MobileControls& _controls;
  WeakRef<Control> _panel;
  WeakRef<Label> _label;
  WeakRef<Node3D> _debug_ball;
  uint64_t _kicked_connection = 0;
  double _log_time = 0.0;
};

/// "(x.xx, y.yy)" and "(x.xx, y.yy, z.zz)".
std::string debug_vector_text(Vector2 v);
std::string debug_vector_text(Vector3 v);

}  // namespace qv
