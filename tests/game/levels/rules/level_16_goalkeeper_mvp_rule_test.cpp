// The goalkeeper rule on a small level: the three keepers served in any order, the catch that
// stills the ball, the keepers' looks and flashes, both goals' failures and the reset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance3d.h"
#include "game/levels/rules/level_16_goalkeeper_mvp_rule.h"
#include "tests/game/levels/rules/rule_frame_fixture.h"

namespace qv {
namespace {

// Each test builds a small scene in SetUp, adds the rule with start(), then moves a real physics
// ball and reads what the rule reported to the root. The scene comes before the rule, and the
// keeper_completed_material is set before the rule joins the tree, so the rule meets a finished
// level. One index ties everything together: entry i of kKeepers, flashes, kits and heads is the
// same keeper, and deliver(i) rolls the ball into it. Outcomes arrive as strings such as
// "completed:TrueKeeperTarget", compared as a whole list so that an extra report fails the test
// too.
struct KeeperLayout {
  const char* node;
  const char* visual;
  Vector3 at;
};

// Index 0 is the true keeper, 1 and 2 are the decoys. The tests pass these indices to deliver(),
// so reordering the rows changes what they check.
const KeeperLayout kKeepers[] = {{"TrueKeeperTarget", "TrueKeeperVisual", {-8, 0.5f, 0}},
                                 {"DecoyKeeperA", "DecoyKeeperAVisual", {8, 0.5f, 0}},
                                 {"DecoyKeeperB", "DecoyKeeperBVisual", {0, 0.5f, 8}}};

/// Three keepers with a two-mesh figure (a kit and a head), the goal ahead and the goal behind.
class Level16RuleTest : public test::RuleFixture {
 protected:
  // The pushes run in kKeepers order, which keeps the three vectors in step with the table. No
  // sound nodes are created, and one test relies on that.
  void SetUp() override {
    goal_target = gameplay->create_child<Node3D>("GoalTarget");
    add_result_area("EmptyGoalFailArea", {0, 0.5f, -20}, ObjectBasedGoal::FAILURE, goal_target);
    front_flash = visual("EmptyGoalInvalidFlash", goal_target);
    goal_own = gameplay->create_child<Node3D>("GoalOwn");
    add_result_area("BackGoalFailArea", {0, 0.5f, 20}, ObjectBasedGoal::FAILURE, goal_own);
    visual("BackGoalInvalidFlash", goal_own);
    auto* candidates = gameplay->create_child<Node3D>("GoalkeeperMvpPuzzle")->create_child<Node3D>("KeeperCandidates");
    for (const KeeperLayout& layout : kKeepers) {
      auto* keeper = candidates->create_child<Node3D>(layout.node);
      add_result_area("KeeperReceiveArea", layout.at, ObjectBasedGoal::SUCCESS, keeper);
      flashes.push_back(visual("KeeperReceiveSuccessFlash", keeper));
      auto* figure = keeper->create_child<Node3D>(layout.visual);
      kits.push_back(figure->create_child<MeshInstance3D>("KeeperBody"));
      heads.push_back(figure->create_child<MeshInstance3D>("KeeperHead"));
    }
    // Only keeper 0 starts with an override; the other kits start with null. A reset that merely
    // cleared the override would therefore be told apart from one that restores the earlier look.
    kits[0]->material_override = start_look;
    tint = std::make_shared<StandardMaterial3D>();
  }
  // Hidden from the start, so a flash seen later must have been shown by the rule.
  Node3D* visual(const std::string& name, Node* parent) {
    auto* mesh = parent->create_child<MeshInstance3D>(name);
    mesh->hide();
    return mesh;
  }
  // Ownership moves to the gameplay node, and the raw pointer stays usable as long as that node
  // keeps its child. With with_material false the material stays null from the moment the rule is
  // added.
  Level16GoalkeeperMvpRule* start(bool with_material = true) {
    auto made = std::make_unique<Level16GoalkeeperMvpRule>();
    made->set_name("Rule");
    if (with_material) made->keeper_completed_material = tint;
    rule = static_cast<Level16GoalkeeperMvpRule*>(gameplay->add_child(std::move(made)));
    root->commit_reset();
    step();
    return rule;
  }
  /// Rolls the ball into keeper `i` and lets the step that reports it end.
  void deliver(size_t i) {
    // The ball starts 3 units in front and moves at 6 units per second, so unhindered it needs
    // about 0.5 s, or 30 steps at 60 per second; 40 steps leave some slack.
    ball->set_global_position(kKeepers[i].at + Vector3(0, 0, 3));
    ball->set_linear_velocity({0, 0, -6});
    step(40);
  }

  Level16GoalkeeperMvpRule* rule = nullptr;
  Node3D *goal_target = nullptr, *goal_own = nullptr, *front_flash = nullptr;
  std::vector<Node3D*> flashes;
  std::vector<MeshInstance3D*> kits, heads;
  // The looks are compared as shared pointers, so two default materials still count as different.
  std::shared_ptr<Material> start_look = std::make_shared<StandardMaterial3D>();
  std::shared_ptr<Material> tint;
};

TEST_F(Level16RuleTest, ThirdKeeperServedCompletesWithTheTrueKeeperWhicheverWasLast) {
  LogCapture log;
  start();
  deliver(2);
  EXPECT_TRUE(rule->has_decoy_keeper_b_completed());
  EXPECT_EQ(rule->get_last_keeper_receive_name(), "DecoyKeeperB");
  deliver(0);
  EXPECT_TRUE(root->outcomes.empty());
  // Decoy A is served last on purpose: the outcome must name the true keeper, so it cannot be
  // taken from the latest delivery.
  deliver(1);
  EXPECT_EQ(root->outcomes, std::vector<std::string>{"completed:TrueKeeperTarget"});
  EXPECT_EQ(rule->get_keeper_receive_count(), 3);
  EXPECT_TRUE(rule->are_all_keeper_receives_completed());
  EXPECT_EQ(log.count("Level16GoalkeeperMvpRule cannot play DecoyKeeperA keeper receive audio because the authored "
                      "audio node is missing."),
            1)
      << "a keeper without a sound is served all the same";
}

TEST_F(Level16RuleTest, KeeperCatchesTheBallItReceives) {
  start();
  ball->set_global_position(kKeepers[0].at + Vector3(0, 0, 3));
  ball->set_linear_velocity({0, 0, -6});
  // Stops at the step that first reports the catch, which deliver() would run past. The cap of 60
  // steps ends the loop if no catch comes, and the ASSERT then stops the test.
  for (int frame = 0; frame < 60 && !rule->has_true_keeper_completed(); ++frame) step();
  ASSERT_TRUE(rule->has_true_keeper_completed());
  // The speed is read one step after the report, so the ball need not be still within the
  // reporting step itself.
  step();
  EXPECT_LT(glm::length(ball->get_linear_velocity()), 1e-3f) << "the ball stops at the keeper instead of rolling on";
  const Vector3 caught = ball->get_global_position();
  // A zero speed at one moment could still be followed by drift, so the position is compared again
  // half a second later.
  step(30);
  EXPECT_LT(glm::distance(ball->get_global_position(), caught), 1e-3f);
  EXPECT_LT(glm::distance(caught, kKeepers[0].at), 2.0f);
}

TEST_F(Level16RuleTest, ServedKeeperTakesTheLookKeepsItsHeadAndItsFlashStaysOn) {
  start();
  deliver(0);
  EXPECT_EQ(kits[0]->material_override, tint);
  EXPECT_EQ(heads[0]->material_override, nullptr) << "the head keeps its own look";
  EXPECT_EQ(kits[1]->material_override, nullptr);
  stepper.step_seconds(1.5);
  EXPECT_TRUE(flashes[0]->is_visible()) << "a served keeper's flash stays after its 0.9 s";
  EXPECT_FALSE(flashes[1]->is_visible());
  // The same keeper is served again; a rule that counted deliveries instead of served keepers
  // would show 2 here.
  deliver(0);
  EXPECT_EQ(rule->get_keeper_receive_count(), 1) << "a second delivery changes nothing";

  // No step runs between the reset and the checks, so the look, the flash and the count must be
  // put back during the reset itself.
  root->commit_reset();
  EXPECT_EQ(kits[0]->material_override, start_look) << "the start-up look comes back";
  EXPECT_FALSE(flashes[0]->is_visible());
  EXPECT_EQ(rule->get_keeper_receive_count(), 0);
}

// The front flag selects which failure getter must be true and under which goal the flash is
// looked up.
struct GoalCase {
  const char* name;
  Vector3 where;
  const char* outcome;
  bool front;
};

class Level16GoalTest : public Level16RuleTest, public ::testing::WithParamInterface<GoalCase> {};

TEST_P(Level16GoalTest, EitherGoalFailsWithItsOwnNodeAndItsFlashStaysUntilTheReset) {
  start();
  // Two of three keepers are served first, so the failure is tested one delivery short of
  // completion.
  deliver(0);
  deliver(1);
  ball->set_global_position(GetParam().where);
  step(2);
  EXPECT_EQ(root->outcomes, std::vector<std::string>{GetParam().outcome});
  EXPECT_EQ(rule->has_empty_goal_failed(), GetParam().front);
  EXPECT_EQ(rule->has_back_goal_failed(), !GetParam().front);
  stepper.step_seconds(1.2);
  auto* flash = (GetParam().front ? goal_target : goal_own)->get_node_as<Node3D>(
      NodePath(GetParam().front ? "EmptyGoalInvalidFlash" : "BackGoalInvalidFlash"));
  EXPECT_TRUE(flash->is_visible()) << "shown past its 0.8 s while the failure holds";
  root->commit_reset();
  EXPECT_FALSE(flash->is_visible());
}

INSTANTIATE_TEST_SUITE_P(Goals, Level16GoalTest,
                         ::testing::Values(GoalCase{"Front", {0, 0.5f, -20}, "failed:GoalTarget", true},
                                           GoalCase{"Back", {0, 0.5f, 20}, "failed:GoalOwn", false}),
                         [](const ::testing::TestParamInfo<GoalCase>& row) { return std::string(row.param.name); });

TEST_F(Level16RuleTest, WithoutTheMaterialTheKeepersAreNeverTinted) {
  LogCapture log;
  start(false);
  // The capture has to exist before start(), because the complaint is logged while the rule is
  // being set up.
  EXPECT_EQ(log.count("Level16GoalkeeperMvpRule requires an authored keeper_completed_material."), 1);
  deliver(0);
  // The delivery still counts without the material. The kit must also keep its start-up look
  // rather than have it replaced by null.
  EXPECT_TRUE(rule->has_true_keeper_completed());
  EXPECT_EQ(kits[0]->material_override, start_look);
}

}  // namespace
}  // namespace qv
