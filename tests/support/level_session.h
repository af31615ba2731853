#pragma once
// A level scene booted headless with the whole game around it, saving into a throw-away user
// data folder, and played as a player would: walking, turning by look input, the approach-ball
// shortcut, charging and releasing kicks.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/app/application.h"
#include "engine/core/math.h"
#include "engine/core/node_path.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/physics_body3d.h"
#include "game/levels/level_manager.h"
#include "game/player/player_controller.h"
#include "tests/support/temp_user_data.h"

namespace qv::test {

class LevelSession {
 public:
  static constexpr double kFrame = 1.0 / 60.0;

  /// Boots `scene_path`; `booted()` tells whether the level root came up.
  explicit LevelSession(const std::string& scene_path);
  ~LevelSession();
  LevelSession(const LevelSession&) = delete;
  LevelSession& operator=(const LevelSession&) = delete;

  bool booted() const { return _level != nullptr; }
  SceneTree& tree() { return *_app->tree(); }
  LevelManager* level() const { return _level; }
  template <typename T>
  T* node(const std::string& path_from_root) const {
    return _level ? _level->get_node_as<T>(NodePath(path_from_root)) : nullptr;
  }
  PlayerController* player() const;
  RigidBody3D* ball() const;
  int state() const { return _level ? _level->get_level_state() : -1; }

  void step(int frames = 1);
  void step_seconds(double seconds);
  /// Steps until the level leaves PLAYING or `seconds` pass; the state it ends in.
  int wait_until_judged(double seconds);
  /// Steps until the level ball has (nearly) stopped or `seconds` pass; true when it rests.
  bool wait_until_ball_rests(double seconds);

  // --- Playing ----------------------------------------------------------------------------------
  /// Turns the player's view toward `point` on the ground plane by look input.
  void turn_toward(Vector3 point);
  /// Walks forward toward `point` until within `tolerance` (flat distance) or `timeout` seconds;
  /// true when it arrived.
  bool walk_to(Vector3 point, double timeout = 8.0, float tolerance = 0.35f);
  /// As walk_to, first stepping aside when the straight way would run into the ball.
  bool walk_around_ball_to(Vector3 point, double timeout = 8.0);
  /// Taps the approach-ball action: the player steps behind the ball along the view.
  void approach();
  /// Presses the kick and holds it for `seconds`.
  void charge_for(double seconds);
  /// Keeps the kick held until `ready()` answers true or `max_seconds` pass (a player timing the
  /// release); true when it did.
  bool hold_until(const std::function<bool()>& ready, double max_seconds);
  /// Releases the kick and steps until the toe kicked a ball (true) or the kick's attempt ran out.
  bool release();
  /// Kicks of the level's balls so far.
  int kicks() const { return _kicks; }
  /// Turns the view along the flat `direction` by look input.
  void aim_along(Vector3 direction);
  /// Looks along the level ball's line to `point`, approaches the ball (landing right behind it),
  /// charges for `seconds` and releases; true when the ball was kicked.
  bool kick_toward(Vector3 point, double seconds);
  /// Walks behind `ball` on the line from `point` through it, then kicks it toward `point` like
  /// kick_toward (for levels with several balls).
  bool kick_ball_toward(Node3D* ball, Vector3 point, double seconds);
  /// Presses and releases `action` like a short tap.
  void tap(const std::string& action);
  /// Asks for a level reset through the player's reset action and waits for its commit.
  void reset_level();

  /// The saved progress file's text ("" when none was written).
  std::string progress_file_text() const;

 private:
  bool _line_up_and_kick(Node3D* ball, Vector3 point, double seconds);

  std::unique_ptr<Application> _app;
  LevelManager* _level = nullptr;
  TempUserData _user_data;
  int _kicks = 0;
  uint64_t _clock_usec = 0;  ///< the tick clock, advanced by every stepped frame
};

}  // namespace qv::test
