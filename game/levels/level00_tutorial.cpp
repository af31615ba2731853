/*
 * Lays a guided sequence over LevelManager: move, approach the ball, kick, completed. _enter_stage
 * stores the stage and brings guides, areas and overlay into line with it. Entries into the two
 * areas push the sequence forward, complete_level ends it, and a level reset returns it to the
 * first stage. _tutorial_nodes_ready, worked out in _ready, guards the use of the guides and
 * areas.
 */
#include "game/levels/level00_tutorial.h"

#include "engine/core/log.h"
#include "engine/physics/area3d.h"
#include "engine/physics/character_body3d.h"
#include "game/app/level_progress_store.h"
#include "game/gameplay/tutorial_stage_view.h"

namespace qv {

QV_REGISTER_CLASS(Level00Tutorial) {
  c.property("move_guide_path", &Level00Tutorial::move_guide_path)
      .property("ball_guide_path", &Level00Tutorial::ball_guide_path)
      .property("goal_guide_path", &Level00Tutorial::goal_guide_path)
      .property("move_area_path", &Level00Tutorial::move_area_path)
      .property("ball_area_path", &Level00Tutorial::ball_area_path)
      .property("mobile_tutorial_overlay_path", &Level00Tutorial::mobile_tutorial_overlay_path);
}

void Level00Tutorial::_ready() {
  LevelManager::_ready();
  level_reset.connect_once(this, &Level00Tutorial::_on_tutorial_level_reset);
  _cache_tutorial_nodes();
  if (_tutorial_nodes_ready) {
    _move_area->body_entered.connect_once(this, &Level00Tutorial::_on_move_area_body_entered);
    _ball_area->body_entered.connect_once(this, &Level00Tutorial::_on_ball_area_body_entered);
  }
  _enter_stage(TutorialStage::MOVE);
}

void Level00Tutorial::_cache_runtime_nodes() {
  _cache_runtime_node_references({"Level00Tutorial is missing authored Player node.",
                                  "Level00Tutorial is missing authored Ball node.",
                                  "Level00Tutorial is missing authored HUD node.",
                                  "Level00Tutorial is missing authored MobileControls node.", ""});
}

void Level00Tutorial::_cache_tutorial_nodes() {
  _move_guide = get_node_as<Node3D>(move_guide_path);
  _ball_guide = get_node_as<Node3D>(ball_guide_path);
  _goal_guide = get_node_as<Node3D>(goal_guide_path);
  _move_area = get_node_as<Area3D>(move_area_path);
  _ball_area = get_node_as<Area3D>(ball_area_path);
  // All or nothing: if one node is missing, none of the five is used, which lets _ready and
  // _enter_stage work with them without checking each for null.
  _tutorial_nodes_ready = _move_guide && _ball_guide && _goal_guide && _move_area && _ball_area;
  if (!_tutorial_nodes_ready)
    log_error("Level00Tutorial requires authored MoveGuide, BallGuide, GoalGuide, MoveArea, and BallArea nodes.");
  Node* overlay = get_node_or_null(mobile_tutorial_overlay_path);
  // Kept even when it does not offer TutorialStageView; _enter_stage casts again and then simply
  // does not tell it the stage.
  _overlay = overlay;
  if (!overlay)
    log_error("Level00Tutorial requires authored MobileTutorialOverlay node.");
  else if (!dynamic_cast<TutorialStageView*>(overlay))
    log_error("MobileTutorialOverlay must expose set_tutorial_stage(stage).");
}

// The stage is stored before the readiness check, so it stays current even with nodes missing. The
// overlay comes after that check and hears nothing in that case.
void Level00Tutorial::_enter_stage(TutorialStage stage) {
  _stage = stage;
  if (!_tutorial_nodes_ready) return;
  _move_guide->set_visible(stage == TutorialStage::MOVE);
  _ball_guide->set_visible(stage == TutorialStage::APPROACH_BALL);
  _goal_guide->set_visible(stage == TutorialStage::KICK);
  // Stage changes come from volume entries inside the physics step: always switch at frame end.
  WeakRef<Area3D> move_area = _move_area;
  // Weak copies, since an area may be freed before the deferred call runs. Each area monitors only
  // in its own stage, so both are off during KICK and COMPLETED.
  WeakRef<Area3D> ball_area = _ball_area;
  call_deferred([move_area, ball_area, stage] {
    if (Area3D* area = move_area.get()) area->set_monitoring(stage == TutorialStage::MOVE);
    if (Area3D* area = ball_area.get()) area->set_monitoring(stage == TutorialStage::APPROACH_BALL);
  });
  if (auto* view = dynamic_cast<TutorialStageView*>(_overlay.get())) view->set_tutorial_stage(int(stage));
}

void Level00Tutorial::_on_move_area_body_entered(Node* body) {
  // The stage test is needed because the area keeps monitoring until the deferred switch: another
  // entry before then must not start the stage again.
  if (_stage == TutorialStage::MOVE && body && body == _get_player()) _enter_stage(TutorialStage::APPROACH_BALL);
}

void Level00Tutorial::_on_ball_area_body_entered(Node* body) {
  // Entering the ball area counts only once the move stage is done, so the stages cannot be
  // skipped this way.
  if (_stage == TutorialStage::APPROACH_BALL && body && body == _get_player()) _enter_stage(TutorialStage::KICK);
}

void Level00Tutorial::_on_tutorial_level_reset(bool) {
  if (_tutorial_nodes_ready) _enter_stage(TutorialStage::MOVE);
}

// Returns false and changes nothing unless the level is playing. The state is set before anything
// is announced or shown, so listeners find the level already completed, and the completion is
// recorded before the result display is asked for.
bool Level00Tutorial::complete_level(Node3D* goal_node) {
  if (!is_playing()) return false;
  _set_state(COMPLETED);
  _enter_stage(TutorialStage::COMPLETED);
  _announce_level_state();
  _show_outcome_feedback(goal_node);
  _record_tutorial_completion();
  _show_current_result_hud();
  return true;
}

// A missing service, a service of another type and a failed save are each logged and not passed
// on, so complete_level still shows the result and returns true.
void Level00Tutorial::_record_tutorial_completion() {
  Node* service = _get_level_progress_store();
  if (!service) {
    log_error("Level00Tutorial progress tracking could not find the global service LevelProgressStore.");
    return;
  }
  auto* store = dynamic_cast<LevelProgressStore*>(service);
  if (!store) {
    log_error("LevelProgressStore must expose complete_tutorial().");
    return;
  }
  if (!store->complete_tutorial()) log_error("Level00Tutorial could not persist tutorial completion.");
}

}  // namespace qv
