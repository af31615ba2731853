/*
 * Lays out and fills a text readout of the touch controls, the player and the ball for one
 * MobileControls. resolve looks up the panel and label, update_visibility turns the answer of
 * should_show into panel visibility, and update_text fills the label. Panel visibility is the gate
 * between the last two: while the panel is hidden, update_text builds no text and drops its ball
 * connection. Nodes are held by weak reference, so the methods fetch and test them again on each
 * call.
 */
#include "game/ui/mobile_controls_debug_overlay.h"

#include <algorithm>
#include <cmath>

#include <fmt/printf.h>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/os.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/area3d.h"
#include "engine/physics/physics_body3d.h"
#include "engine/ui/label.h"
#include "game/gameplay/ball_interfaces.h"
#include "game/player/kick_interactor.h"
#include "game/ui/mobile_controls.h"

namespace qv {

namespace {
const char* flag(bool v) { return v ? "true" : "false"; }
}  // namespace

std::string debug_vector_text(Vector2 v) { return fmt::sprintf("(%.2f, %.2f)", v.x, v.y); }
std::string debug_vector_text(Vector3 v) { return fmt::sprintf("(%.2f, %.2f, %.2f)", v.x, v.y, v.z); }

MobileControlsDebugOverlay::~MobileControlsDebugOverlay() = default;

// Both paths are looked up from the controls node. With report false a missing node goes unlogged,
// and the methods using the panel or label then skip their work.
void MobileControlsDebugOverlay::resolve(bool report) {
  _panel = _controls.get_node_as<Control>(_controls.debug_panel_path);
  _label = _controls.get_node_as<Label>(_controls.debug_label_path);
  if (!report) return;
  if (!_panel) log_error("MobileControls is missing DebugPanel.");
  if (!_label) log_error("MobileControls is missing DebugPanel/DebugLabel.");
}

// The tree must be known to exist before its feature flags are read. With
// debug_overlay_requires_debug_build off, the feature is not consulted at all.
bool MobileControlsDebugOverlay::should_show() const {
  if (!_controls.debug_overlay_enabled) return false;
  SceneTree* tree = _controls.get_tree();
  if (!tree) return false;
  if (_controls.debug_overlay_requires_debug_build && !tree->os().has_feature("debug_overlay")) return false;
  return _controls._is_level_playing();
}

void MobileControlsDebugOverlay::event_line(const std::string& message) const {
  if (should_show()) print_line("QUORVEL_DEBUG %s", message);
}

// The 48 px are the 24 px left margin counted on both sides. A 1280x720 viewport gives 640 by
// 201.6: the width is cut from 1232, and 28% of 720 already lies between 160 and 210.
Rect2 MobileControlsDebugOverlay::panel_rect(Vector2 viewport) {
  return {24.0f, 84.0f, std::min(640.0f, std::max(viewport.x - 48.0f, 280.0f)),
          std::min(210.0f, std::max(viewport.y * 0.28f, 160.0f))};
}

void MobileControlsDebugOverlay::layout(Vector2 viewport) {
  Control* panel = _panel.get();
  if (!panel || viewport.x <= 0.0f || viewport.y <= 0.0f) return;
  const Rect2 rect = panel_rect(viewport);
  panel->set_anchors_preset(Control::PRESET_TOP_LEFT, true);
  panel->set_position(rect.position);
  panel->set_size(rect.size);
  panel->set_custom_minimum_size(rect.size);
  panel->set_pivot_offset(rect.size * 0.5f);
  // Margins of 12 px at the sides and 10 px above and below leave a label of 616 by 181.6 in a 640
  // by 201.6 panel.
  if (Label* label = _label.get()) {
    label->set_position(Vector2(12.0f, 10.0f));
    label->set_size(Vector2(std::max(rect.size.x - 24.0f, 1.0f), std::max(rect.size.y - 20.0f, 1.0f)));
  }
}

void MobileControlsDebugOverlay::update_visibility(bool force) {
  Control* panel = _panel.get();
  if (!panel || !_label) return;
  const bool show = should_show();
  // Laying out on each call while shown picks up a changed viewport size, and does so before the
  // panel appears.
  if (show) layout(_controls.get_viewport()->get_size());
  if (force || panel->is_visible() != show) panel->set_visible(show);
  // Resetting the timer while hidden makes the first reading line after a reappearance wait a full
  // interval.
  if (!show) _log_time = 0.0;
}

// The first RigidBody3D in the group wins, and other kinds of node in it are passed over. The
// controls must be in the tree when this runs.
Node3D* MobileControlsDebugOverlay::_find_ball() const {
  for (Node* node : _controls.get_tree()->get_nodes_in_group("ball"))
    if (auto* body = dynamic_cast<RigidBody3D*>(node)) return body;
  return nullptr;
}

void MobileControlsDebugOverlay::_connect_ball(Node3D* ball) {
  // The second test covers a ball that has gone away: the weak reference reads null and so equals
  // a null argument, but the old connection id is still set and must be cleared.
  if (ball == _debug_ball.get() && (ball || !_kicked_connection)) return;
  if (auto* old = dynamic_cast<KickedSource*>(_debug_ball.get())) old->kicked.disconnect(_kicked_connection);
  _kicked_connection = 0;
  // A ball that is no KickedSource is remembered as well, with id 0, so the next call with it
  // returns early.
  _debug_ball = ball;
  if (auto* source = dynamic_cast<KickedSource*>(ball))
    _kicked_connection = source->kicked.connect(&_controls, [this](Node3D* b, Vector3 d, Vector3 i, Vector3 c) {
      _on_ball_kicked(b, d, i, c);
    });
}

void MobileControlsDebugOverlay::_on_ball_kicked(Node3D* ball, Vector3 direction, Vector3 impulse, Vector3 contact) {
  event_line(fmt::sprintf("ball_kicked ball=%s dir=%s impulse=%s contact=%s", ball ? ball->get_name() : "",
                          debug_vector_text(direction), debug_vector_text(impulse), debug_vector_text(contact)));
}

void MobileControlsDebugOverlay::update_text(double delta) {
  Control* panel = _panel.get();
  Label* label = _label.get();
  if (!panel || !label || !panel->is_visible()) {
    _connect_ball(nullptr);
    return;
  }
  _connect_ball(_find_ball());
  _log_time += delta;
  const std::string text = build_text();
  label->set_text(text);
  // The floor keeps a zero or negative interval from printing every frame. Time beyond the
  // interval is dropped, not carried over.
  if (_log_time >= std::max(double(_controls.debug_log_interval), double(MIN_LOG_INTERVAL))) {
    _log_time = 0.0;
    std::string line = text;
    // The replacement is three characters long, so the search resumes three further on, just
    // behind it.
    for (size_t at = line.find('\n'); at != std::string::npos; at = line.find('\n', at + 3)) line.replace(at, 1, " | ");
    print_line("QUORVEL_DEBUG %s", line);
  }
}

// Missing nodes do not stop the readout: positions, velocity and charge fall back to zero, so a
// zero there can also mean that the node was not found.
std::string MobileControlsDebugOverlay::build_text() const {
  SceneTree* tree = _controls.get_tree();
  const Input& input = tree->input();
  Node* player = _controls._player.get();
  auto* kick = player ? dynamic_cast<KickInteractor*>(player->get_node_or_null(NodePath("KickInteractor"))) : nullptr;
  auto* player3d = dynamic_cast<Node3D*>(player);
  auto* ball = dynamic_cast<RigidBody3D*>(_find_ball());
  auto* toe = player ? dynamic_cast<Area3D*>(player->get_node_or_null(_controls.debug_toe_hitbox_path)) : nullptr;

  std::string toe_monitoring = "missing", toe_bodies = "missing";
  if (toe) {
    toe_monitoring = flag(toe->is_monitoring());
    // Overlaps are asked for only while the area monitors, so "off" stays distinct from "[]",
    // which means monitoring without contact.
    if (!toe->is_monitoring()) {
      toe_bodies = "off";
    } else {
      std::string names;
      for (Node* body : toe->get_overlapping_bodies()) names += (names.empty() ? "" : ", ") + body->get_name();
      toe_bodies = "[" + names + "]";
    }
  }
  const std::string lines[] = {
      _controls.debug_build_id,
      fmt::sprintf("fps=%d mobile=%s level=%s", int(std::lround(tree->get_frames_per_second())),
                   flag(_controls.are_touch_controls_wanted()), flag(_controls._is_level_playing())),
      fmt::sprintf("kick=%s jump=%s reset=%s held=%s charge=%.2f", flag(input.is_action_pressed(_controls.kick_action)),
                   flag(input.is_action_pressed(_controls.jump_action)),
                   flag(input.is_action_pressed(_controls.reset_action)), flag(_controls.is_kick_button_held()),
                   kick ? kick->get_charge_ratio() : 0.0f),
      fmt::sprintf("joy=%s lookScale=%.2f kickDrag=%.2f", debug_vector_text(_controls.get_joystick_vector()),
                   _controls.touch_look_scale, _controls.kick_drag_look_scale),
      fmt::sprintf("player=%s ball=%s ballVel=%s kickActive=%s window=%s",
                   debug_vector_text(player3d ? player3d->get_global_position() : Vector3(0.0f)),
                   debug_vector_text(ball ? ball->get_global_position() : Vector3(0.0f)),
                   debug_vector_text(ball ? ball->get_linear_velocity() : Vector3(0.0f)),
                   kick ? flag(kick->is_kick_attempt_active()) : "n/a",
                   kick ? flag(kick->is_kick_contact_window_open()) : "n/a"),
      fmt::sprintf("toeMon=%s toeBodies=%s", toe_monitoring, toe_bodies)};
  std::string text;
  // The separator depends on the text so far, so an empty debug_build_id leaves no blank first
  // line.
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

}  // namespace qv
