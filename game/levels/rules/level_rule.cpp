/*
 * Gives level rules their common helpers for reaching the level manager, reporting an outcome to
 * it, switching trigger areas and running timed visuals and sounds. The manager has to be cached
 * before its signals are connected, because connecting, completing and failing all do nothing
 * without it. Monitoring changes requested during a physics frame wait in a shared map until a
 * deferred call applies them, so the current setting is judged by the waiting value first.
 */
#include "game/levels/rules/level_rule.h"

#include "engine/audio/audio_stream_player.h"
#include "engine/core/log.h"
#include "engine/core/node3d.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/area3d.h"
#include "engine/render/cpu_particles3d.h"
#include "game/gameplay/body_identity.h"
#include "game/gameplay/feedback_sound.h"
#include "game/gameplay/goal_interfaces.h"
#include "game/goals/trigger_volumes.h"
#include "game/levels/level_manager.h"

namespace qv {

QV_REGISTER_CLASS(LevelRule) { c.property("level_manager_path", &LevelRule::level_manager_path); }

void TimedVisual::show(double seconds) {
  time_left = seconds;
  Node3D* visual = node.get();
  if (!visual) return;
  visual->set_visible(true);
  if (auto* particles = dynamic_cast<CPUParticles3D*>(visual)) particles->restart();
}

void TimedVisual::hide() {
  time_left = 0.0;
  if (Node3D* visual = node.get()) visual->set_visible(false);
}

void TimedVisual::tick(double delta) {
  // An idle timer returns here, so a visual made visible by other code is not hidden on every
  // tick.
  if (time_left <= 0.0) return;
  time_left -= delta;
  if (time_left <= 0.0) hide();
}

void LevelRule::_cache_level_manager() { _level_manager = get_node_as<LevelManager>(level_manager_path); }

LevelManager* LevelRule::_get_level_manager() const { return _level_manager.get(); }

void LevelRule::_connect_level_manager(bool with_state_changed) {
  LevelManager* manager = _level_manager.get();
  if (!manager) return;
  _connect_once(manager->level_reset, &LevelRule::_dispatch_level_reset);
  if (with_state_changed) _connect_once(manager->level_state_changed, &LevelRule::_dispatch_level_state_changed);
}

void LevelRule::_report_missing_level_manager() const {
  if (!_level_manager) log_error("%s is missing its authored LevelManager node.", get_class());
}

bool LevelRule::_is_level_playing() const {
  LevelManager* manager = _level_manager.get();
  // Without a manager the answer comes from a flag on the rule itself.
  if (!manager) return _playing_without_level_manager;
  return manager->is_playing();
}

void LevelRule::_complete_level(Node3D* goal_node) {
  if (LevelManager* manager = _level_manager.get()) manager->complete_level(goal_node);
}

void LevelRule::_fail_level(Node3D* goal_node) {
  if (LevelManager* manager = _level_manager.get()) manager->fail_level(goal_node);
}

bool LevelRule::_is_ball(const Node* node) { return is_ball_body(node); }

bool LevelRule::_is_player(const Node* node, const Node* own_player) {
  if (!node) return false;
  return (own_player && node == own_player) || is_player_body(node);
}

// Gives the value the area is about to have, not just the one it has now. The area must not be
// null.
bool LevelRule::_pending_area_monitoring(const Area3D* area) const {
  auto it = _pending_monitoring.find(area->get_instance_id());
  return it != _pending_monitoring.end() ? it->second : area->is_monitoring();
}

void LevelRule::_set_area_monitoring(Area3D* area, bool enabled) {
  if (!area || _pending_area_monitoring(area) == enabled) return;
  SceneTree* tree = get_tree();
  const uint64_t id = area->get_instance_id();
  if (!tree || !tree->is_in_physics_frame()) {
    _pending_monitoring.erase(id);
    area->set_monitoring(enabled);
    return;
  }
  // A request back to the current value cancels the waiting one rather than queueing a second.
  if (area->is_monitoring() == enabled) {
    _pending_monitoring.erase(id);
    return;
  }
  // One deferred call serves an area while its entry is waiting; later requests only overwrite the
  // value it will read.
  const bool first_request = _pending_monitoring.count(id) == 0;
  _pending_monitoring[id] = enabled;
  if (!first_request) return;
  // The area may be freed before the deferred call runs, hence the weak reference and the id
  // copied beforehand.
  WeakRef<Area3D> target(area);
  call_deferred([this, target, id] {
    auto it = _pending_monitoring.find(id);
    // The entry can be gone. With monitoring on, the requests off, on, off in one frame queue two
    // calls: the first applies off and erases the entry, and the second stops here.
    if (it == _pending_monitoring.end()) return;
    const bool value = it->second;
    _pending_monitoring.erase(it);
    if (Area3D* live = target.get()) live->set_monitoring(value);
  });
}

void LevelRule::_reset_area_triggers(std::initializer_list<Area3D*> areas) {
  for (Area3D* area : areas) _reset_area_trigger(area);
}

void LevelRule::_reset_area_trigger(Area3D* area) {
  // The cast gives null for a null area as well as for one that is not Rearmable, so both are
  // skipped.
  if (auto* rearmable = dynamic_cast<Rearmable*>(area)) rearmable->reset_trigger();
}

bool LevelRule::_play_feedback_audio(Node* player, const std::string& missing_node_message,
                                     const std::string& missing_stream_message) const {
  auto* playback = dynamic_cast<AudioPlayback*>(player);
  if (!playback) {
    log_error("%s", missing_node_message);
    return false;
  }
  // An empty message switches the stream check off.
  if (!missing_stream_message.empty() && !playback->stream) {
    log_error("%s", missing_stream_message);
    return false;
  }
  play_feedback_sound(player);
  return true;
}

// The caller must store the result, as the timer is passed by value. With 0.1 s left and a delta
// of 0.25 it returns 0, never a negative time.
double LevelRule::_tick_visual_timer(double time_left, double delta, Node3D* visual) {
  if (time_left <= 0.0) return 0.0;
  time_left -= delta;
  if (time_left <= 0.0) {
    if (visual) visual->set_visible(false);
    return 0.0;
  }
  return time_left;
}

Node3D* LevelRule::_resolve_feedback_goal(Node3D* feedback_goal, const Area3D* trigger) {
  if (feedback_goal) return feedback_goal;
  return trigger ? dynamic_cast<Node3D*>(trigger->get_parent()) : nullptr;
}

// A null area fails without a log entry here. Otherwise the checks all run, so one pass reports
// every mismatch; a subclass of ObjectBasedGoal fails the exact type test but still has its
// settings checked.
bool LevelRule::_validate_object_area(Node* area, int expected_result_type, const std::string& label) {
  if (!area) return false;
  bool valid = true;
  if (!is_exactly<ObjectBasedGoal>(area)) {
    log_error("%s must use ObjectBasedGoal.", label);
    valid = false;
  }
  auto* goal = dynamic_cast<ObjectBasedGoal*>(area);
  if (goal && int(goal->result_type) != expected_result_type) {
    log_error("%s has the wrong ObjectBasedGoal result_type.", label);
    valid = false;
  }
  if (goal && goal->accepted_object != ObjectBasedGoal::BALL) {
    log_error("%s must accept only the ball.", label);
    valid = false;
  }
  return valid;
}

}  // namespace qv
