/*
 * Each physics step walks the keeper toward one shared target point, and the state picks the speed
 * and the lean. reset_keeper, dodge_for_shot and block_shot each set the state, the blocker and
 * that target together, so the step only follows what they left behind. On patrol, reaching the
 * target swaps it for the other marker; a dodge or a block lasts until one of those three calls
 * replaces it.
 */
#include "game/levels/moving_decoy_keeper.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/physics/collision_object3d.h"
#include "engine/physics/collision_shape3d.h"

namespace qv {

QV_REGISTER_CLASS(MovingDecoyKeeper) {
  c.property("patrol_left_path", &MovingDecoyKeeper::patrol_left_path)
      .property("patrol_right_path", &MovingDecoyKeeper::patrol_right_path)
      .property("visual_root_path", &MovingDecoyKeeper::visual_root_path)
      .property("blocker_path", &MovingDecoyKeeper::blocker_path)
      .property("patrol_speed", &MovingDecoyKeeper::patrol_speed)
      .property("block_speed", &MovingDecoyKeeper::block_speed)
      .property("dodge_speed", &MovingDecoyKeeper::dodge_speed)
      .property("dodge_distance", &MovingDecoyKeeper::dodge_distance)
      .property("goal_half_width", &MovingDecoyKeeper::goal_half_width);
}

namespace {
constexpr float kTurnDistance = 0.05f;
constexpr float kTiltFraction = 0.18f;
constexpr float kDodgeTilt = 0.34f;
constexpr float kBlockTilt = -0.18f;
}  // namespace

void MovingDecoyKeeper::_ready() {
  // Taken before reset_keeper below, which writes this transform back; the shapes are gathered
  // first too, because the reset switches the blocker on through them.
  _initial_transform = get_global_transform();
  _shapes.clear();
  if (Node* blocker = get_node_or_null(blocker_path)) _collect_shapes(blocker);
  reset_keeper();
  // Missing markers are only logged: _patrol_target then answers with the keeper's own position,
  // so with neither marker he stands still.
  if (!get_node_as<Node3D>(patrol_left_path) || !get_node_as<Node3D>(patrol_right_path))
    log_error("MovingDecoyKeeper is missing authored patrol markers.");
  if (!get_node_as<CollisionObject3D>(blocker_path) || _shapes.empty())
    log_error("MovingDecoyKeeper is missing an authored blocker body and shape.");
}

void MovingDecoyKeeper::_collect_shapes(Node* node) {
  if (auto* shape = dynamic_cast<CollisionShape3D*>(node)) _shapes.emplace_back(shape);
  for (int i = 0; i < node->get_child_count(); ++i) _collect_shapes(node->get_child(i));
}

void MovingDecoyKeeper::reset_keeper() {
  set_global_transform(_initial_transform);
  _state = PATROL;
  _patrol_right = true;
  _target = _patrol_target(true);
  _set_blocker_enabled(true);
  if (auto* visual = get_node_as<Node3D>(visual_root_path)) visual->set_rotation(Vector3(0.0f));
}

void MovingDecoyKeeper::dodge_for_shot(Node3D* /*ball*/, Vector3 kick_direction) {
  _state = DODGING;
  _set_blocker_enabled(false);
  Vector3 position = get_global_position();
  float side = 1.0f;
  if (std::abs(position.x) > 0.15f)
    side = position.x > 0.0f ? -1.0f : 1.0f;  // toward the middle, past it when close
  else if (std::abs(kick_direction.x) > 0.05f)
    side = kick_direction.x > 0.0f ? -1.0f : 1.0f;  // away from where the ball goes
  // With the defaults, a keeper at x = 1.0 goes to 1.0 - 2.4 = -1.4. Within 0.15 of the middle the
  // kick decides, and a nearly straight one leaves side at 1, toward positive x.
  float x = clamp(position.x + side * dodge_distance, -goal_half_width, goal_half_width);
  _target = Vector3(x, position.y, position.z);
}

void MovingDecoyKeeper::block_shot(Node3D* ball, Vector3 kick_direction) {
  _state = BLOCKING;
  _set_blocker_enabled(true);
  Vector3 position = get_global_position();
  float x = position.x;
  Vector3 flat(kick_direction.x, 0.0f, kick_direction.z);
  // A kick almost parallel to the goal line would divide by nearly zero below, so the keeper then
  // stays at his own x.
  if (ball && glm::dot(flat, flat) > 0.001f && std::abs(flat.z) > 0.001f) {
    flat = glm::normalize(flat);
    Vector3 from = ball->get_global_position();
    // Distance along the kick to the keeper's plane: ball at x = 1, z = 0, direction (-0.6, -0.8)
    // and keeper at z = -4 give t = 5 and x = 1 - 3 = -2. A t of zero or less means the ball is
    // not heading for that plane.
    float t = (position.z - from.z) / flat.z;
    if (t > 0.0f) x = from.x + flat.x * t;
  }
  x = clamp(x, -goal_half_width, goal_half_width);
  _target = Vector3(x, position.y, position.z);
  // Placed at once rather than walked there, so later steps find him on the target and only add
  // the lean.
  set_global_position(_target);
}

Vector3 MovingDecoyKeeper::get_aim_position() const { return get_global_position() + Vector3(0.0f, 1.0f, 0.0f); }

std::string MovingDecoyKeeper::get_state_name() const {
  switch (_state) {
    case PATROL: return "patrol";
    case DODGING: return "dodging";
    case BLOCKING: return "blocking";
  }
  return "unknown";
}

bool MovingDecoyKeeper::is_blocker_enabled() const {
  auto* blocker = get_node_as<CollisionObject3D>(blocker_path);
  // Reads the body's layer, which changes at once, so it can answer ahead of the deferred shape
  // switch.
  return blocker && blocker->get_collision_layer() != 0;
}

void MovingDecoyKeeper::_physics_process(double delta) {
  switch (_state) {
    case PATROL:
      _move_toward_target(patrol_speed, delta);
      if (glm::distance(get_global_position(), _target) <= kTurnDistance) {
        _patrol_right = !_patrol_right;
        _target = _patrol_target(_patrol_right);
      }
      _tilt_toward(0.0f);
      break;
    case DODGING:
      _move_toward_target(dodge_speed, delta);
      _tilt_toward(kDodgeTilt);
      break;
    case BLOCKING:
      _move_toward_target(block_speed, delta);
      _tilt_toward(kBlockTilt);
      break;
  }
}

void MovingDecoyKeeper::_move_toward_target(float speed, double delta) {
  Vector3 position = get_global_position();
  Vector3 to_target = _target - position;
  float distance = glm::length(to_target);
  float step = speed * float(delta);
  set_global_position(distance <= step || distance == 0.0f ? _target : position + to_target * (step / distance));
}

void MovingDecoyKeeper::_tilt_toward(float angle) {
  auto* visual = get_node_as<Node3D>(visual_root_path);
  if (!visual) return;
  Vector3 rotation = visual->get_rotation();
  // Shorter arc: the difference wrapped into -pi..pi.
  float diff = std::remainder(angle - rotation.z, 2.0f * float(M_PI));
  // Closes 18 percent of the remaining angle per step: from 0 toward 0.34 gives about 0.061, then
  // 0.111.
  rotation.z += diff * kTiltFraction;
  visual->set_rotation(rotation);
}

Vector3 MovingDecoyKeeper::_patrol_target(bool right) const {
  auto* marker = get_node_as<Node3D>(right ? patrol_right_path : patrol_left_path);
  return marker ? marker->get_global_position() : get_global_position();
}

void MovingDecoyKeeper::_set_blocker_enabled(bool enabled) {
  if (auto* blocker = get_node_as<CollisionObject3D>(blocker_path)) {
    blocker->set_collision_layer(enabled ? 1u : 0u);
    blocker->set_collision_mask(enabled ? 4u : 0u);
  }
  // Shape switches wait for the end of the frame; they may be asked for inside the physics step.
  std::vector<WeakRef<CollisionShape3D>> shapes = _shapes;
  // The lambda holds weak references and not the keeper itself, so a shape freed before it runs is
  // skipped.
  call_deferred([shapes, enabled] {
    for (const auto& weak : shapes)
      if (CollisionShape3D* shape = weak.get()) shape->set_disabled(!enabled);
  });
}

}  // namespace qv
