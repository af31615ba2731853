/*
 * Judges balls in the hidden goal by remembering which of them a bounce wall has redirected.
 * _ready() finds the walls below their root and connects them; each redirect stores the ball's
 * instance id in a set that lasts until the level reset. On goal entry the ball must be in that
 * set and _extra_conditions_met() must agree. Both levels share this _ready(), so a subclass
 * brings in its own nodes through the two virtual hooks called from it.
 */
#include "game/levels/rules/level03_rebound_rules.h"

#include "engine/core/log.h"
#include "engine/physics/area3d.h"
#include "engine/physics/physics_body3d.h"
#include "game/gameplay/ball_interfaces.h"
#include "game/levels/bounce_wall.h"
#include "game/levels/hidden_goal_activator.h"
#include "game/levels/pressure_button.h"

namespace qv {

QV_REGISTER_CLASS(HiddenGoalReboundRule) {
  c.property("hidden_goal_area_path", &HiddenGoalReboundRule::hidden_goal_area_path)
      .property("bounce_walls_root_path", &HiddenGoalReboundRule::bounce_walls_root_path);
}
QV_REGISTER_CLASS(Level031ReboundIntroRule) {}
QV_REGISTER_CLASS(Level03ReverseGoalRule) {
  c.property("pressure_button_path", &Level03ReverseGoalRule::pressure_button_path)
      .property("hidden_goal_activator_path", &Level03ReverseGoalRule::hidden_goal_activator_path);
}

void HiddenGoalReboundRule::_ready() {
  _cache_level_manager();
  _cache_extra_nodes();
  auto* area = get_node_as<Area3D>(hidden_goal_area_path);
  _hidden_goal_area = area;
  Node* walls = get_node_or_null(bounce_walls_root_path);
  _bounce_walls_root = walls;

  _connect_level_manager();
  if (auto* source = dynamic_cast<GoalEnteredSource*>(area))
    _connect_once(source->goal_entered, &HiddenGoalReboundRule::_on_hidden_goal_entered);
  if (walls) {
    int count = 0;
    _connect_bounce_walls(walls, count);
    if (count == 0) log_error("%s could not find authored BounceWall areas with ball_redirected signals.", get_class());
  }

  _report_missing_level_manager();
  _report_missing_extra_nodes();
  if (!area) log_error("%s is missing its authored HiddenGoalArea node.", get_class());
  if (!walls) log_error("%s is missing its authored BounceWalls node.", get_class());
}

// Walks the whole subtree, so walls inside grouping nodes or below another wall are found too.
// `count` is shared by all levels of the recursion, and only _ready() compares it with 0.
void HiddenGoalReboundRule::_connect_bounce_walls(Node* node, int& count) {
  for (Node* child : node->get_children()) {
    if (auto* wall = dynamic_cast<BounceWall*>(child)) {
      _connect_once(wall->ball_redirected, &HiddenGoalReboundRule::_on_ball_redirected);
      ++count;
    }
    _connect_bounce_walls(child, count);
  }
}

bool HiddenGoalReboundRule::has_ball_bounced(const Node* ball) const {
  return ball && _redirected_balls.count(ball->get_instance_id()) != 0;
}

void HiddenGoalReboundRule::_on_ball_redirected(RigidBody3D* ball) {
  // An id stays harmless when the ball is freed, and a second bounce of the same ball changes
  // nothing in the set.
  if (ball) _redirected_balls.insert(ball->get_instance_id());
}

void HiddenGoalReboundRule::_on_hidden_goal_entered(GoalType, Node3D* ball, Area3D* trigger, int64_t) {
  if (!_is_level_playing()) return;
  if (!_is_ball(ball)) return;
  // The goal shown with the verdict is the trigger's parent; without a trigger or a 3D parent it
  // is null, and the verdict is still given.
  Node3D* goal = trigger ? dynamic_cast<Node3D*>(trigger->get_parent()) : nullptr;
  // The bounce has to be recorded before the entry. A redirected ball still fails here when the
  // subclass condition does not hold, such as a button that is not pressed.
  if (has_ball_bounced(ball) && _extra_conditions_met())
    _complete_level(goal);
  else
    _fail_level(goal);
}

void HiddenGoalReboundRule::_on_level_reset(bool) { _redirected_balls.clear(); }

void Level03ReverseGoalRule::_cache_extra_nodes() {
  _button = get_node_as<PressureButton>(pressure_button_path);
  _activator = get_node_as<HiddenGoalActivator>(hidden_goal_activator_path);
}

void Level03ReverseGoalRule::_report_missing_extra_nodes() const {
  if (!_button) log_error("Level03ReverseGoalRule is missing its authored PressureButton node.");
  if (!_activator) log_error("Level03ReverseGoalRule is missing its authored HiddenGoalActivator node.");
}

// A missing button reads as not pressed, so the hidden goal cannot complete the level without it.
// The activator below works the same way.
bool Level03ReverseGoalRule::is_button_pressed() const { return _button && _button->is_pressed(); }

bool Level03ReverseGoalRule::is_hidden_goal_active() const { return _activator && _activator->is_active(); }

void Level03ReverseGoalRule::_on_level_reset(bool show_feedback) {
  // The base step forgets the redirected balls; without it a bounce of the previous attempt would
  // still count.
  HiddenGoalReboundRule::_on_level_reset(show_feedback);
  if (PressureButton* button = _button.get()) button->reset_button();
  if (HiddenGoalActivator* activator = _activator.get()) activator->set_active(false);
}

}  // namespace qv
