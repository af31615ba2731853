#pragma once

#include "engine/core/node_path.h"
#include "game/levels/level_manager.h"

namespace qv {

class Area3D;
class Control;

/// The tutorial level's root: a level root with four stages (move, approach the ball, kick,
/// completed), each showing one guide in the world and arming one volume the player walks into.
/// Scoring into the target goal completes it from any stage and records the tutorial as done.
class Level00Tutorial : public LevelManager {
  QV_CLASS(Level00Tutorial, LevelManager)

 public:
  enum class TutorialStage { MOVE = 0, APPROACH_BALL = 1, KICK = 2, COMPLETED = 3 };

  NodePath move_guide_path{"Gameplay/TutorialGuides/MoveGuide"};
  NodePath ball_guide_path{"Gameplay/TutorialGuides/BallGuide"};
  NodePath goal_guide_path{"Gameplay/TutorialGuides/GoalGuide"};
  NodePath move_area_path{"Gameplay/TutorialGuides/MoveGuide/MoveArea"};
  NodePath ball_area_path{"Gameplay/TutorialGuides/BallGuide/BallArea"};
  NodePath mobile_tutorial_overlay_path{"UI/HUD/MobileTutorialOverlay"};

  /// Refused unless playing (also while a reset is in progress).
  bool complete_level(Node3D* goal_node = nullptr) override;
  int get_tutorial_stage() const { return int(_stage); }

 protected:
  void _ready() override;
  void _cache_runtime_nodes() override;

 private:
  void _cache_tutorial_nodes();
  void _enter_stage(TutorialStage stage);
  void _record_tutorial_completion();
  void _on_tutorial_level_reset(bool show_feedback);
  void _on_move_area_body_entered(Node* body);
  void _on_ball_area_body_entered(Node* body);

  TutorialStage _stage = TutorialStage::MOVE;
  bool _tutorial_nodes_ready = false;
  WeakRef<Node3D> _move_guide;
  WeakRef<Node3D> _ball_guide;
  WeakRef<Node3D> _goal_guide;
  WeakRef<Area3D> _move_area;
  WeakRef<Area3D> _ball_area;
  WeakRef<Node> _overlay;
};

}  // namespace qv
