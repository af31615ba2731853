/*
 * Reacts to kicks of the level ball: the checker judges the direction, then either the keeper
 * dodges or a delayed failure is scheduled. All delayed work hangs on _failure_sequence, which
 * goes up with each accepted kick and each reset. A timer keeps the number it was started with and
 * acts only while that number is still the current one.
 */
#include "game/levels/rules/level02_moving_decoy_rule.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/physics_body3d.h"
#include "game/gameplay/ball_interfaces.h"
#include "game/levels/kick_direction_checker.h"
#include "game/levels/moving_decoy_keeper.h"

namespace qv {

QV_REGISTER_CLASS(Level02MovingDecoyRule) {
  c.property("ball_path", &Level02MovingDecoyRule::ball_path)
      .property("keeper_path", &Level02MovingDecoyRule::keeper_path)
      .property("checker_path", &Level02MovingDecoyRule::checker_path)
      .property("target_goal_path", &Level02MovingDecoyRule::target_goal_path)
      .property("failure_delay", &Level02MovingDecoyRule::failure_delay);
}

void Level02MovingDecoyRule::_ready() {
  _cache_level_manager();
  auto* ball = get_node_as<RigidBody3D>(ball_path);
  _ball = ball;
  _keeper = get_node_as<MovingDecoyKeeper>(keeper_path);
  _checker = get_node_as<KickDirectionChecker>(checker_path);
  _target_goal = get_node_as<Node3D>(target_goal_path);

  if (auto* source = dynamic_cast<KickedSource*>(ball))
    _connect_once(source->kicked, &Level02MovingDecoyRule::_on_ball_kicked);
  _connect_level_manager();

  _report_missing_level_manager();
  if (!_ball) log_error("Level02MovingDecoyRule is missing its authored Ball node.");
  if (!_keeper) log_error("Level02MovingDecoyRule is missing its authored MovingKeeper node.");
  if (!_checker) log_error("Level02MovingDecoyRule is missing its authored KickDirectionChecker node.");
}

void Level02MovingDecoyRule::_on_ball_kicked(Node3D* ball, Vector3 direction, Vector3, Vector3) {
  if (!_is_level_playing()) return;
  if (!ball || ball != _ball.get()) return;
  // Raised before the aim is judged, so a well-aimed kick also cancels the failure pending from an
  // earlier wrong one. A wrong kick makes it 1 and starts a timer for 1; a kick 0.1 s later makes
  // it 2, and the first timer finds 1 != 2 and does nothing.
  ++_failure_sequence;
  KickDirectionChecker* checker = _checker.get();
  // Without a checker the shot counts as wrong, so the kick leads to a failure.
  _last_shot_correct = checker && checker->is_shot_aimed_at_keeper(ball, direction);
  if (_last_shot_correct) {
    if (MovingDecoyKeeper* keeper = _keeper.get()) keeper->dodge_for_shot(ball, direction);
    return;
  }
  _schedule_failure(_failure_sequence);
}

void Level02MovingDecoyRule::_schedule_failure(int sequence) {
  SceneTree* tree = get_tree();
  if (!tree) return;
  tree->create_timer(this, std::max(double(failure_delay), 0.01), [this, sequence] {
    if (sequence != _failure_sequence) return;
    // The level may have ended during the delay, so the playing state is tested again.
    if (!_is_level_playing()) return;
    _fail_level(_target_goal.get());
  });
}

void Level02MovingDecoyRule::_on_level_reset(bool) {
  // Counts on instead of returning to 0: otherwise the next kick would get number 1 again and
  // could match a timer left from before the reset.
  ++_failure_sequence;
  _last_shot_correct = false;
  if (MovingDecoyKeeper* keeper = _keeper.get()) keeper->reset_keeper();
}

}  // namespace qv
