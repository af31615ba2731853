/*
 * Turns a press of the assist push action into one small shove of a ball overlapping this volume.
 * Start-up resolves the player, level manager and contact shape, logs authoring gaps and leaves
 * the volume locked, so nothing is pushed before set_unlocked(true). From then on the physics step
 * runs down the cooldown and passes a fresh press to request_assist_push, which picks a ball,
 * works out a direction and hands contact point, force and lift to the ball's own controller. A
 * push that goes through updates the counters, starts the cooldown and emits the signal.
 */
#include "game/player/assist_push_hitbox.h"

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/os.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/character_body3d.h"
#include "engine/physics/collision_shape3d.h"
#include "engine/physics/physics_body3d.h"
#include "game/app/level_catalog.h"
#include "game/gameplay/ball_interfaces.h"
#include "game/gameplay/body_identity.h"
#include "game/gameplay/play_state_source.h"

namespace qv {

QV_REGISTER_CLASS(AssistPushHitbox) {
  c.property("level_key", &AssistPushHitbox::level_key)
      .property("ability_key", &AssistPushHitbox::ability_key)
      .property("assist_push_action", &AssistPushHitbox::assist_push_action)
      .property("player_path", &AssistPushHitbox::player_path)
      .property("level_manager_path", &AssistPushHitbox::level_manager_path)
      .property("contact_shape_path", &AssistPushHitbox::contact_shape_path)
      .property("assist_push_force", &AssistPushHitbox::assist_push_force)
      .property("assist_push_lift", &AssistPushHitbox::assist_push_lift)
      .property("push_cooldown", &AssistPushHitbox::push_cooldown)
      .property("min_player_speed_for_velocity_direction", &AssistPushHitbox::min_player_speed_for_velocity_direction)
      .property("max_ball_speed_for_assist", &AssistPushHitbox::max_ball_speed_for_assist);
}

namespace {

// Compared with squared lengths below, so the real cut-off is a length of about 0.032.
constexpr float kTiny = 0.001f;
constexpr float kDefaultBallRadius = 0.33f;
constexpr uint32_t kBallLayer = 4;

Vector3 flat(Vector3 v) { return {v.x, 0.0f, v.z}; }

std::string trimmed(const std::string& text) {
  const char* blanks = " \t\r\n\f\v";
  size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

void AssistPushHitbox::_ready() {
  set_monitorable(false);
  _player = get_node_as<CharacterBody3D>(player_path);
  _level_manager = get_node_or_null(level_manager_path);
  _contact_shape = get_node_as<CollisionShape3D>(contact_shape_path);
  // Comes after the lookups because it reads the resolved contact shape. The result is not used: a
  // gap is logged but does not stop the node.
  validate_authored_contract();
  set_unlocked(false);
}

// Leaves the cooldown alone, so locking and unlocking again does not shorten the wait after a
// push.
void AssistPushHitbox::set_unlocked(bool value) {
  _unlocked = value;
  set_monitoring(value);
  if (CollisionShape3D* shape = _contact_shape.get()) shape->set_disabled(!value);
}

void AssistPushHitbox::_physics_process(double delta) {
  // Runs down even while locked, and before the press is read, so a press on the step that reaches
  // zero is accepted. With 0.34 s at 60 steps a second, that is the 21st step after the push.
  if (_cooldown_left > 0.0) _cooldown_left = std::max(_cooldown_left - delta, 0.0);
  SceneTree* tree = get_tree();
  if (!tree || !tree->input().map().has_action(assist_push_action)) return;
  if (tree->input().is_action_just_pressed(assist_push_action)) request_assist_push();
}

RigidBody3D* AssistPushHitbox::_find_ball() const {
  for (Node* body : get_overlapping_bodies()) {
    auto* rigid = dynamic_cast<RigidBody3D*>(body);
    if (rigid && is_ball_body(rigid)) return rigid;
  }
  return nullptr;
}

// Prefers the player's horizontal velocity; a player slower than the minimum pushes along the line
// from player to ball instead. Falling speed does not count, since the vertical part is dropped
// first. The result is a flat unit vector, or zero when even the volume's own forward axis is
// vertical.
Vector3 AssistPushHitbox::_push_direction(const RigidBody3D& ball) const {
  Vector3 d;
  if (CharacterBody3D* player = _player.get()) {
    d = flat(player->velocity);
    if (glm::length(d) < min_player_speed_for_velocity_direction) d = ball.get_global_position() - player->get_global_position();
  } else {
    d = ball.get_global_position() - get_global_position();
  }
  d = flat(d);
  if (glm::dot(d, d) < kTiny) d = flat(-get_global_transform().basis[2]);
  return glm::dot(d, d) > 0.0f ? glm::normalize(d) : d;
}

bool AssistPushHitbox::request_assist_push() {
  if (!_unlocked || _cooldown_left > 0.0) return false;
  // Only a level manager that reports play state can refuse here; without one the request goes on.
  if (auto* level = dynamic_cast<PlayStateSource*>(_level_manager.get()); level && !level->is_playing()) return false;
  RigidBody3D* ball = _find_ball();
  if (!ball) return false;
  if (glm::length(ball->get_linear_velocity()) > max_ball_speed_for_assist) return false;
  const Vector3 direction = _push_direction(*ball);
  if (glm::dot(direction, direction) < kTiny) return false;
  auto* controller = dynamic_cast<ContactKickable*>(ball);
  const float radius = controller ? controller->get_contact_radius() : kDefaultBallRadius;
  // Steps back from the ball's centre against the push, to the side being pushed: a ball at x = 2
  // with radius 0.33, pushed along +x, is touched at x = 1.67.
  const Vector3 contact = ball->get_global_position() - direction * radius;
  if (!controller) {
    log_error("AssistPushHitbox requires Ball.assist_push_from_contact(contact_point, direction, force, lift).");
    return false;
  }
  controller->assist_push_from_contact(contact, direction, assist_push_force, assist_push_lift);
  // Kept for the getter and the signal; the ball was given force and lift separately. A push along
  // +x with the default settings reports (2.35, 0.08, 0).
  const Vector3 impulse = direction * assist_push_force + Vector3(0.0f, 1.0f, 0.0f) * assist_push_lift;
  ++_push_count;
  SceneTree* tree = get_tree();
  _last_push_msec = tree ? int64_t(tree->os().get_ticks_msec()) : 0;
  _last_impulse = impulse;
  _cooldown_left = push_cooldown;
  // Emitted last, so a listener that reads the count or last impulse sees this push, and a new
  // request from it meets the cooldown.
  assist_push_applied.emit(ball, direction, impulse, contact);
  return true;
}

bool AssistPushHitbox::is_supported_level_key(const std::string& key) {
  if (key.empty() || trimmed(key) != key || !LevelCatalog::has_level_key(key)) return false;
  const int first = LevelCatalog::get_order_for_key(FIRST_ASSIST_PUSH_LEVEL_KEY);
  // Refuses every key when the catalog gives the first assist level an order below its range;
  // otherwise that low order would let earlier levels through.
  if (first < LevelCatalog::FIRST_LEVEL_ORDER) return false;
  return LevelCatalog::get_order_for_key(key) >= first;
}

bool AssistPushHitbox::validate_authored_contract() {
  bool ok = true;
  // Records the failure without returning, so one run logs all the gaps.
  auto fail = [&ok](const std::string& message) {
    log_error(message);
    ok = false;
  };
  if (!is_supported_level_key(level_key))
    fail(fmt::sprintf("AssistPushHitbox should be authored only for level_05 or later; got %s.", level_key));
  if (ability_key != DEFAULT_ABILITY_KEY)
    fail(fmt::sprintf("AssistPushHitbox ability_key must be %s; got %s.", DEFAULT_ABILITY_KEY, ability_key));
  SceneTree* tree = get_tree();
  if (!tree || !tree->input().map().has_action(assist_push_action))
    fail(fmt::sprintf("AssistPushHitbox is missing the input action: %s.", assist_push_action));
  if (get_collision_layer() != 0) fail("AssistPushHitbox collision_layer must be 0.");
  // Compares the whole mask, so an extra layer beside the ball's fails too.
  if (get_collision_mask() != kBallLayer) fail("AssistPushHitbox collision_mask must scan only the ball layer.");
  if (is_monitorable()) fail("AssistPushHitbox must not be monitorable.");
  CollisionShape3D* shape = _contact_shape.get();
  if (!shape)
    fail(fmt::sprintf("AssistPushHitbox is missing its authored collision shape node: %s.", contact_shape_path.to_string()));
  else if (!shape->get_shape())
    fail(fmt::sprintf("AssistPushHitbox collision shape node must have an authored shape: %s.", contact_shape_path.to_string()));
  // Written as a negated comparison so that NaN fails as well as zero and negatives.
  if (!(assist_push_force > 0.0f)) fail("AssistPushHitbox requires assist_push_force > 0.");
  if (!(push_cooldown > 0.0f)) fail("AssistPushHitbox requires push_cooldown > 0.");
  return ok;
}

}  // namespace qv
