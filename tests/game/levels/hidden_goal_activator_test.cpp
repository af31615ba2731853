// Arming the hidden goal: by a press, not undone by a release or a button reset; re-applying the
// same state; level resets; the volume switch deferred past the re-arm; authored-node errors.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/log.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance3d.h"
#include "game/goals/trigger_volumes.h"
#include "game/levels/hidden_goal_activator.h"
#include "game/levels/level_manager.h"
#include "game/levels/pressure_button.h"
#include "tests/support/gameplay_fixture.h"

namespace qv::test {
namespace {

/// The activator's own errors (the bare button reports its missing sound player too).
std::vector<std::string> activator_errors(const LogCapture& log) {
  // The order of the log is kept, so a test can compare the complete list and notice an extra or
  // repeated error.
  std::vector<std::string> out;
  for (const std::string& e : log.errors())
    if (e.rfind("HiddenGoalActivator", 0) == 0) out.push_back(e);
  return out;
}

// The three places do not overlap: the goal box spans x -1.5 to 1.5 and z -11 to -9, the button
// box spans x 3 to 5 and z -1 to 1, and kAway lies clear of both. Moving a body between them is
// therefore an unambiguous entry or exit.
const Vector3 kGoal{0, 1, -10};
const Vector3 kButton{4, 1, 0};
const Vector3 kAway{20, 1, 20};

// The defaults describe a complete setup. A test names only the field it changes, so each gap is
// tried alone.
struct Authoring {
  bool area = true;
  bool button = true;
  uint32_t mask = 4;
  bool start_active = false;
};

class HiddenGoalActivatorTest : public GameplayFixture {
 protected:
  /// Gameplay with the button, the activator and the hidden goal, under `root`.
  void build(Authoring a = {}, Node* root = nullptr) {
    // With a `root` the branch hangs below that node, which is how the level reset test puts a
    // LevelManager above the activator. Without one it goes under the fixture's scene.
    gameplay = (root ? root : scene)->add_child(std::make_unique<Node3D>());
    gameplay->set_name("Gameplay");
    if (a.button) {
      auto b = std::make_unique<PressureButton>();
      b->set_name("PressureButton");
      // With this off the button lets go once the player has left, which the release part of the
      // press test depends on.
      b->hold_pressed = false;
      auto area = make<Area3D>("ButtonArea", kButton, std::make_shared<BoxShape3D>(Vector3(2)));
      area->set_collision_mask(2);
      b->add_child(std::move(area));
      button = static_cast<PressureButton*>(gameplay->add_child(std::move(b)));
    }
    auto* goal = gameplay->create_child<Node3D>("HiddenScoreGoal");
    if (a.area) {
      auto area = make<GoalTrigger>("HiddenGoalArea", kGoal, std::make_shared<BoxShape3D>(Vector3(3, 2, 2)));
      // The volume starts with no layer and no mask, so a mask of 4 seen later can only have been
      // written by the activator from active_collision_mask.
      area->set_collision_layer(0);
      area->set_collision_mask(0);
      hidden_area = static_cast<GoalTrigger*>(goal->add_child(std::move(area)));
      hidden_area->goal_entered.connect(nullptr, [this](GoalType, Node3D* b, Area3D*, int64_t) { goals.push_back(b->get_name()); });
    }
    visual = goal->create_child<Node3D>("HiddenGoalVisual");
    visual_mesh = visual->create_child<MeshInstance3D>("Frame");
    auto act = std::make_unique<HiddenGoalActivator>();
    act->set_name("HiddenGoalActivator");
    // These fields are set while the node is still detached, because the activator checks and
    // applies them as it enters the tree.
    act->active_collision_mask = a.mask;
    act->start_active = a.start_active;
    // Two separate material objects let the tests tell the active from the inactive look by
    // comparing pointers.
    act->active_visual_material = std::make_shared<StandardMaterial3D>();
    act->inactive_visual_material = std::make_shared<StandardMaterial3D>();
    // The listener has to be connected before add_child: with start_active set, the activator
    // announces its change to true while it is being added, and a later connection would miss it.
    act->active_changed.connect(nullptr, [this](bool v) { changes.push_back(v); });
    activator = static_cast<HiddenGoalActivator*>(gameplay->add_child(std::move(act)));
  }

  Node* gameplay = nullptr;
  PressureButton* button = nullptr;
  GoalTrigger* hidden_area = nullptr;
  HiddenGoalActivator* activator = nullptr;
  Node3D* visual = nullptr;
  MeshInstance3D* visual_mesh = nullptr;
  std::vector<bool> changes;
  std::vector<std::string> goals;
};

TEST_F(HiddenGoalActivatorTest, PressArmsTheGoalAndNothingButAResetDisarmsIt) {
  LogCapture log;
  build();
  step();
  EXPECT_TRUE(changes.empty()) << "starting inactive is not a change";
  EXPECT_FALSE(hidden_area->is_monitoring());
  EXPECT_EQ(hidden_area->get_collision_mask(), 0u);
  EXPECT_FALSE(visual->is_visible());
  EXPECT_EQ(visual_mesh->material_override, activator->inactive_visual_material);
  // The ball stands still in the volume from here on, so the entry reported later must come from
  // the arming and not from movement.
  auto* ball = add_ball("Ball", kGoal);  // already sitting where the goal will open
  auto* player = add_player("Player", kAway);
  step(2);
  EXPECT_TRUE(goals.empty()) << "an unarmed goal sees nothing";

  // Only the player moves. The button's area has mask 2 and picks him up, and that one step
  // carries the press through to the armed volume.
  player->set_global_position(kButton);
  step();
  EXPECT_TRUE(activator->is_active());
  EXPECT_EQ(changes, std::vector<bool>{true});
  EXPECT_TRUE(hidden_area->is_monitoring());
  EXPECT_TRUE(hidden_area->is_monitorable());
  EXPECT_EQ(hidden_area->get_collision_mask(), 4u);
  EXPECT_TRUE(visual->is_visible());
  EXPECT_EQ(visual_mesh->material_override, activator->active_visual_material);
  // The volume began monitoring in the step before; it needs another one to report what is inside.
  step();
  // The re-arm ran while monitoring was still off, so the ball inside counts as a new entry.
  EXPECT_EQ(goals, std::vector<std::string>{"Ball"});

  player->set_global_position(kAway);
  step();
  // Unless the release has really happened, the checks after it would say nothing about releases.
  ASSERT_FALSE(button->is_pressed());
  button->reset_button();
  step();
  EXPECT_TRUE(activator->is_active()) << "a release does not disarm";
  EXPECT_EQ(changes, std::vector<bool>{true});
  EXPECT_TRUE(activator_errors(log).empty()) << testing::PrintToString(log.errors());
  (void)ball;
}

TEST_F(HiddenGoalActivatorTest, SettingTheSameStateReappliesAndRearmsWithoutEvent) {
  build();
  activator->set_active(true);
  auto* ball = add_ball("Ball", kGoal);
  // One entry is the baseline. The count of 2 further down then means exactly one more, however
  // often the state was applied in between.
  step(2);
  ASSERT_EQ(goals.size(), 1u);
  // Hiding the visual by hand gives the repeated set_active(true) something to restore. The state
  // does not change, so `changes` keeps its single entry.
  visual->hide();
  activator->set_active(true);
  EXPECT_TRUE(visual->is_visible());
  EXPECT_EQ(changes, std::vector<bool>{true});
  ball->set_global_position(kAway);
  step();
  ball->set_global_position(kGoal);
  activator->set_active(true);  // re-armed before the ball is seen again: not yet inside
  step();
  EXPECT_EQ(goals.size(), 2u);
  // A real change of state does raise the event, so false is added to the list, and the volume and
  // the visual are both off after the step.
  activator->set_active(false);
  step();
  EXPECT_FALSE(hidden_area->is_monitoring());
  EXPECT_FALSE(visual->is_visible());
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST_F(HiddenGoalActivatorTest, LevelResetAppliesStartActive) {
  for (bool start_active : {false, true}) {
    LogCapture log;  // a bare level root reports its missing nodes
    // The list belongs to the fixture and would carry the first round's events into the second.
    changes.clear();
    auto root = std::make_unique<LevelManager>();
    root->set_name("Level");
    Node* level_root = tree().set_current_scene(std::move(root));
    scene = static_cast<Node3D*>(level_root);
    build({.start_active = start_active}, level_root);
    auto* level = static_cast<LevelManager*>(level_root);
    EXPECT_EQ(activator->is_active(), start_active);
    // An activator counts as inactive until told otherwise, so start_active = true is a change and
    // gives one event, while false gives none.
    EXPECT_EQ(changes, start_active ? std::vector<bool>{true} : std::vector<bool>{});
    // The state is first moved away from start_active, so that the reset has something to undo in
    // both rounds. The signal is then emitted directly, without the ball taking part.
    activator->set_active(!start_active);
    level->level_reset.emit(true);
    EXPECT_EQ(activator->is_active(), start_active) << "start_active " << start_active;
  }
}

TEST_F(HiddenGoalActivatorTest, AuthoredGapsAreReportedAtReady) {
  struct Case {
    Authoring authoring;
    std::vector<std::string> errors;
  } cases[] = {
      {{.area = false}, {"HiddenGoalActivator is missing its authored HiddenGoalArea."}},
      {{.mask = 0}, {"HiddenGoalActivator requires a nonzero active_collision_mask."}},
      {{.button = false}, {"HiddenGoalActivator is missing its authored PressureButton."}},
  };
  for (const Case& c : cases) {
    scene = static_cast<Node3D*>(tree().set_current_scene(std::make_unique<Node3D>()));
    LogCapture log;
    build(c.authoring);
    // The list is compared after two steps, so an error repeated on each frame would make it too
    // long.
    step(2);
    EXPECT_EQ(activator_errors(log), c.errors);
    // The gap costs only the part it belongs to: without its volume, mask or button the activator
    // still takes the new state.
    activator->set_active(true);  // goes on with what it has
    EXPECT_TRUE(activator->is_active());
  }
}

}  // namespace
}  // namespace qv::test
