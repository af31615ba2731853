/*
 * Boots a scene headless and plays it through input actions and look motion. Every wait ends up in
 * step, which moves the tick counter and the tree together. A kick runs from aiming through
 * approach and charge_for to release, which watches a count raised by the balls' kicked signals.
 * The player and the ball are looked up by path on each call rather than cached.
 */
#include "tests/support/level_session.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/input.h"
#include "engine/core/os.h"
#include "engine/physics/physics_body3d.h"
#include "game/gameplay/ball_interfaces.h"
#include "game/player/player_controller.h"

namespace qv::test {

namespace {

// Yaw is 0 along -z and grows toward -x, so direction (1, 0, 0) gives -pi/2.
float flat_yaw(Vector3 direction) { return std::atan2(-direction.x, -direction.z); }

// Keeps a turn on the short way round: yaws 3.0 and -3.0 differ by 6.0, which wraps to about
// -0.28.
float wrap_angle(float angle) {
  while (angle > float(M_PI)) angle -= 2.0f * float(M_PI);
  while (angle < -float(M_PI)) angle += 2.0f * float(M_PI);
  return angle;
}

}  // namespace

LevelSession::LevelSession(const std::string& scene_path) {
  // Each early return leaves _level null, so callers check booted() before using tree() or
  // stepping.
  if (!_user_data.ok()) return;

  AppOptions options;
  options.headless = true;
  options.data_dir = QUORVEL_SOURCE_DIR;
  options.scene = scene_path;
  _app = std::make_unique<Application>(options);
  if (!_app->boot()) return;
  // The tick clock follows the stepped frames, not the wall clock: a session runs many times
  // faster than real time (and at another speed in each build), and timers that read ticks (a
  // bounce wall's repeat guard, hold times) must see the time the game saw.
  _clock_usec = tree().os().get_ticks_msec() * 1000;
  // The counter starts from the current ticks, so time does not jump back when the source is
  // swapped.
  tree().os().set_ticks_source([this] { return _clock_usec / 1000; });
  _level = dynamic_cast<LevelManager*>(_app->tree()->get_current_scene());
  if (!_level) return;
  // Only balls in the group at this moment are connected; one added later would not raise the
  // count.
  for (Node* node : tree().get_nodes_in_group("ball"))
    if (auto* source = dynamic_cast<KickedSource*>(node))
      source->kicked.connect(nullptr, [this](Node3D*, Vector3, Vector3, Vector3) { ++_kicks; });
  step(30);  // balls settle on the pitch, the opening reset commits
}

LevelSession::~LevelSession() {
  // The application must go before _user_data, which is declared later and would otherwise be
  // destroyed first, removing the folder while the game still exists.
  _app.reset();
}

PlayerController* LevelSession::player() const {
  return _level ? _level->get_node_as<PlayerController>(_level->player_path) : nullptr;
}

RigidBody3D* LevelSession::ball() const {
  return _level ? _level->get_node_as<RigidBody3D>(_level->ball_path) : nullptr;
}

void LevelSession::step(int frames) {
  for (int i = 0; i < frames; ++i) {
    _clock_usec += uint64_t(std::llround(kFrame * 1e6));
    tree().iteration(kFrame);
  }
}

void LevelSession::step_seconds(double seconds) { step(int(std::lround(seconds / kFrame))); }

int LevelSession::wait_until_judged(double seconds) {
  const int frames = int(seconds / kFrame);
  for (int i = 0; i < frames && state() == LevelManager::PLAYING; ++i) step(1);
  // Still PLAYING here means the time ran out.
  return state();
}

bool LevelSession::wait_until_ball_rests(double seconds) {
  RigidBody3D* body = ball();
  if (!body) return false;
  const int frames = int(seconds / kFrame);
  // A ball that has not started moving counts as resting at once, with no frame run.
  for (int i = 0; i < frames && glm::length(body->get_linear_velocity()) > 0.1f; ++i) step(1);
  return glm::length(body->get_linear_velocity()) <= 0.1f;
}

void LevelSession::turn_toward(Vector3 point) {
  if (PlayerController* body = player()) aim_along(point - body->get_global_position());
}

bool LevelSession::walk_to(Vector3 point, double timeout, float tolerance) {
  PlayerController* body = player();
  if (!body) return false;
  auto flat_distance = [&] {
    Vector3 d = point - body->get_global_position();
    d.y = 0.0f;
    return glm::length(d);
  };
  bool arrived = false;
  const int frames = int(timeout / kFrame);
  for (int i = 0; i < frames; ++i) {
    if (flat_distance() < tolerance) {
      arrived = true;
      break;
    }
    // Re-aiming steps a frame of its own, so six passes normally run seven frames.
    if (i % 6 == 0) turn_toward(point);
    tree().input().action_press("move_forward");
    step(1);
  }
  tree().input().action_release("move_forward");
  step(20);  // the character slows to a stop
  // Coasting can finish the walk after a timeout: with tolerance 0.35, stopping within 0.7 still
  // counts.
  return arrived || flat_distance() < tolerance * 2.0f;
}

bool LevelSession::walk_around_ball_to(Vector3 point, double timeout) {
  PlayerController* body = player();
  RigidBody3D* level_ball = ball();
  if (!body || !level_ball) return walk_to(point, timeout);
  auto flat = [](Vector3 v) { return Vector3(v.x, 0.0f, v.z); };
  const Vector3 from = flat(body->get_global_position());
  const Vector3 way = flat(point) - from;
  const Vector3 at = flat(level_ball->get_global_position());
  const float length2 = glm::dot(way, way);
  // t is the point of the way nearest the ball, as a fraction. Walking from the origin to (0, 0,
  // -10) past a ball at (0.5, 0, -5) gives t = 0.5 and a gap of 0.5, under the clearance. The side
  // then flips to -x and the detour goes to (-1.6, 0, -5).
  const float t = length2 > 1e-6f ? clamp(glm::dot(at - from, way) / length2, 0.0f, 1.0f) : 0.0f;
  const Vector3 closest = from + way * t;
  constexpr float kClearance = 1.3f;
  // Step around the ball on the side the straight way passes it.
  if (t > 0.0f && t < 1.0f && glm::length(closest - at) < kClearance) {
    Vector3 side = glm::normalize(Vector3(-way.z, 0.0f, way.x));
    if (glm::dot(closest - at, side) < 0.0f) side = -side;
    walk_to(at + side * (kClearance + 0.8f), timeout);
  }
  return walk_to(point, timeout);
}

void LevelSession::tap(const std::string& action) {
  tree().input().action_press(action);
  // Frames must run between press and release, or no iteration would see the action held.
  step(2);
  tree().input().action_release(action);
  step(2);
}

void LevelSession::approach() { tap("approach_ball"); }

void LevelSession::charge_for(double seconds) {
  // The kick stays pressed on return; release() lets it go.
  tree().input().action_press("kick");
  step_seconds(seconds);
}

bool LevelSession::hold_until(const std::function<bool()>& ready, double max_seconds) {
  const int frames = int(max_seconds / kFrame);
  for (int i = 0; i < frames; ++i) {
    if (ready()) return true;
    step(1);
  }
  // Checked once more because the last step may have made it true.
  return ready();
}

bool LevelSession::release() {
  // The count is taken before letting go, so a kick on the very first frame is noticed. Any
  // connected ball raises it, not just the one aimed at.
  const int before = _kicks;
  tree().input().action_release("kick");
  for (int i = 0; i < 60 && _kicks == before; ++i) step(1);
  return _kicks > before;
}

bool LevelSession::kick_toward(Vector3 point, double seconds) { return _line_up_and_kick(ball(), point, seconds); }

bool LevelSession::kick_ball_toward(Node3D* target, Vector3 point, double seconds) {
  Vector3 away = target->get_global_position() - point;
  away.y = 0.0f;
  // With the target straight above or below the point there is no line to stand on.
  if (glm::length(away) < 1e-3f) return false;
  Vector3 stand = target->get_global_position() + glm::normalize(away) * 1.4f;
  stand.y = 0.0f;
  walk_to(stand, 8.0, 0.3f);
  return _line_up_and_kick(target, point, seconds);
}

bool LevelSession::_line_up_and_kick(Node3D* target, Vector3 point, double seconds) {
  if (!target) return false;
  // The view is set along the ball's line to the target, so the approach lands right behind it.
  aim_along(point - target->get_global_position());
  approach();
  // The approach ran frames, so the line is measured again from where the target is now.
  aim_along(point - target->get_global_position());
  charge_for(seconds);
  return release();
}

void LevelSession::aim_along(Vector3 direction) {
  PlayerController* body = player();
  direction.y = 0.0f;
  if (!body || glm::length(direction) < 1e-3f) return;
  const float delta = wrap_angle(flat_yaw(direction) - flat_yaw(body->get_aim_direction()));
  // The look input turns the body by -x * sensitivity radians per pixel.
  body->apply_aim_mouse_motion({-delta / body->mouse_sensitivity, 0.0f});
  step(1);
}

void LevelSession::reset_level() {
  tap("reset_level");
  step(10);
}

std::string LevelSession::progress_file_text() const {
  std::ifstream in(_user_data.progress_file());
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace qv::test
