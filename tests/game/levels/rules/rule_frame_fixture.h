#pragma once
// A small level for rule tests: a scripted level root (no services, no reset round trip) with a
// Gameplay branch holding the player, the ball and whatever volumes a test adds.

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "game/goals/trigger_volumes.h"
#include "game/levels/level_manager.h"
#include "tests/support/gameplay_fixture.h"

namespace qv::test {

/// A level root whose play state the test sets; its outcomes behave like the real ones (refused
/// unless playing, level_state_changed from inside the call) and are recorded.
class ScriptedLevelRoot : public LevelManager {
 public:
  bool playing = true;
  std::vector<std::string> outcomes;  ///< "completed:<goal>" or "failed:<goal>".

  bool is_playing() const override { return playing; }
  bool complete_level(Node3D* goal_node) override { return _end("completed", goal_node, COMPLETED); }
  bool fail_level(Node3D* goal_node) override { return _end("failed", goal_node, FAILED); }
  /// The commit of a level reset: playing again, then both events in the root's order.
  void commit_reset() {
    playing = true;
    level_state_changed.emit(PLAYING);
    level_reset.emit(true);
  }
  void reset_level(bool) override { commit_reset(); }

 protected:
  void _ready() override {}
  void _process(double) override {}
  void _physics_process(double) override {}

 private:
  bool _end(const char* what, Node3D* goal, LevelState state) {
    if (!playing) return false;
    playing = false;
    outcomes.push_back(std::string(what) + ":" + (goal ? goal->get_name() : "none"));
    level_state_changed.emit(state);
    return true;
  }
};

/// Root/Gameplay/{Player, Ball}; the rule under test is added under Gameplay by the test.
class RuleFixture : public GameplayFixture {
 protected:
  RuleFixture() {
    auto level = std::make_unique<ScriptedLevelRoot>();
    level->set_name("Level");
    root = static_cast<ScriptedLevelRoot*>(scene->add_child(std::move(level)));
    gameplay = root->create_child<Node3D>("Gameplay");
    player = add_player("Player", {0, 1, 20}, gameplay);
    ball = add_ball("Ball", {0, 0.5f, 30}, gameplay);
  }

  /// A result volume of `size` at `position`, scanning the ball layer.
  ObjectBasedGoal* add_result_area(const std::string& name, Vector3 position, ObjectBasedGoal::ResultType result,
                                   Node* parent = nullptr, Vector3 size = {2, 2, 2}) {
    auto* area = add_volume<ObjectBasedGoal>(name, position, size, 4, parent ? parent : gameplay);
    area->result_type = result;
    return area;
  }
  /// Adds the rule last, so it becomes ready after everything it points at.
  template <typename R>
  R* add_rule(const std::string& name = "Rule") {
    return gameplay->create_child<R>(name);
  }

  ScriptedLevelRoot* root = nullptr;
  Node3D* gameplay = nullptr;
  CharacterBody3D* player = nullptr;
  BallController* ball = nullptr;
};

}  // namespace qv::test
