// The shy goals rule on a small level: how the ball's motion is judged, the four verdicts of the
// two goals, the live tint and what a reset and a result do to it.
#include "game/levels/rules/level_21_shy_goal_rule.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance3d.h"
#include "tests/game/levels/rules/rule_frame_fixture.h"

namespace qv {
namespace {

// A ball counts as stopped when its horizontal speed and its spin are both at most 3.0, and the
// two goals read that state in opposite ways: the target goal wants a stopped ball, the own goal a
// moving one. The fixture's constructor builds both goals and adds the rule last, so each test
// starts with the tint already applied. Tests set the ball's motion directly, then either ask the
// rule at once or use enter() to have one entry judged.
constexpr Vector3 kTargetGoal{0, 0, -10};
constexpr Vector3 kOwnGoal{0, 0, 10};

class Level21RuleTest : public test::RuleFixture {
 protected:
  Level21RuleTest() {
    goal_target = gameplay->create_child<Node3D>("GoalTarget");
    goal_target->set_position(kTargetGoal);
    goal_own = gameplay->create_child<Node3D>("GoalOwn");
    goal_own->set_position(kOwnGoal);
    // The box is centred 1 unit above the goal's anchor, the same height at which enter() places
    // the ball.
    target_area = add_volume<Area3D>("MotionTargetGoalArea", {0, 1, 0}, {4, 2, 2}, 4, goal_target);
    own_area = add_volume<Area3D>("MotionOwnGoalArea", {0, 1, 0}, {4, 2, 2}, 4, goal_own);
    // The target goal has two meshes under different feedback nodes, so a test can see that both
    // branches are tinted.
    target_mesh = goal_target->create_child<Node3D>("TeamColorFeedback")->create_child<MeshInstance3D>("GoalPosts");
    target_extra = goal_target->create_child<Node3D>("MotionTargetGoalFeedback")->create_child<MeshInstance3D>("Glow");
    own_mesh = goal_own->create_child<Node3D>("TeamColorFeedback")->create_child<MeshInstance3D>("GoalPosts");
    rule = add_rule<Level21Rule>();
    step(2);
  }
  /// Green (success) or red (failure) as the mesh is tinted now.
  static std::string tint(const MeshInstance3D* mesh) {
    // The cast gives null both for a missing override and for another kind of material, so "none"
    // covers the two cases.
    auto* material = dynamic_cast<const StandardMaterial3D*>(mesh->material_override.get());
    if (!material) return "none";
    // Green is tested first, so a colour with both channels above 0.9 would read as green.
    return material->albedo_color.g > 0.9f ? "green" : material->albedo_color.r > 0.9f ? "red" : "other";
  }
  void set_motion(Vector3 velocity, Vector3 spin) {
    ball->set_linear_velocity(velocity);
    ball->set_angular_velocity(spin);
  }
  /// Moves the ball into `goal`'s volume with the given motion and lets the entry be judged.
  void enter(Vector3 goal, Vector3 velocity, Vector3 spin = {}) {
    // Position and motion are both set before the single step, so the entry is judged with the new
    // motion. At 6 units per second one step moves the ball 0.1 units, which keeps it well inside
    // the volume.
    ball->set_global_position(goal + Vector3(0, 1, 0));
    set_motion(velocity, spin);
    step(1);
  }

  Node3D* goal_target = nullptr;
  Node3D* goal_own = nullptr;
  Area3D* target_area = nullptr;
  Area3D* own_area = nullptr;
  MeshInstance3D* target_mesh = nullptr;
  MeshInstance3D* target_extra = nullptr;
  MeshInstance3D* own_mesh = nullptr;
  Level21Rule* rule = nullptr;
};

struct MotionCase {
  const char* name;
  Vector3 velocity;
  Vector3 spin;
  bool sleeping;
  const char* expected;
};

class Level21MotionTest : public Level21RuleTest, public ::testing::WithParamInterface<MotionCase> {};

TEST_P(Level21MotionTest, MotionIsJudgedFromHorizontalSpeedAndSpin) {
  set_motion(GetParam().velocity, GetParam().spin);
  if (GetParam().sleeping) ball->set_sleeping(true);
  // No step runs before the question, so the state has to be worked out from the ball as it is
  // now.
  EXPECT_EQ(rule->get_ball_motion_state(), GetParam().expected);
  EXPECT_EQ(rule->is_ball_stopped_for_goal(), std::string(GetParam().expected) == "STOPPED");
}

// The diagonal row has 2.2 on each axis, a speed of about 3.11, so checking the axes one by one
// would miss it. The drop falls at 9.0 but moves sideways at 0.5 and counts as stopped. For a
// rolling ball the spin is the tighter limit: 1.0 / 0.33 is about 3.03 and too fast, while 0.98 /
// 0.33 is about 2.97 and still stopped.
INSTANTIATE_TEST_SUITE_P(
    Bounds, Level21MotionTest,
    ::testing::Values(MotionCase{"AtBothLimits", {3.0f, 0, 0}, {0, 0, 3.0f}, false, "STOPPED"},
                      MotionCase{"JustTooFast", {3.01f, 0, 0}, {}, false, "MOVING"},
                      MotionCase{"DiagonalPastTheLimit", {2.2f, 0, 2.2f}, {}, false, "MOVING"},
                      MotionCase{"SteepDropIgnoresTheVerticalSpeed", {0.5f, -9.0f, 0}, {0, 0, 1.0f}, false, "STOPPED"},
                      MotionCase{"SlowButSpinningFast", {0.2f, 0, 0}, {3.01f, 0, 0}, false, "MOVING"},
                      MotionCase{"RollingAtOneMetrePerSecond", {1.0f, 0, 0}, {0, 0, -1.0f / 0.33f}, false, "MOVING"},
                      MotionCase{"RollingJustUnder", {0.98f, 0, 0}, {0, 0, -0.98f / 0.33f}, false, "STOPPED"},
                      MotionCase{"Asleep", {}, {}, true, "STOPPED"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The outcome names the goal node, while resolved also tells which of the four verdicts was
// reached.
struct EntryCase {
  const char* name;
  bool target_goal;
  Vector3 velocity;
  Vector3 spin;
  const char* outcome;
  const char* resolved;
};

class Level21EntryTest : public Level21RuleTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(Level21EntryTest, EachGoalJudgesTheBallAsItEnters) {
  const EntryCase& c = GetParam();
  enter(c.target_goal ? kTargetGoal : kOwnGoal, c.velocity, c.spin);
  EXPECT_EQ(root->outcomes, std::vector<std::string>{c.outcome});
  EXPECT_EQ(rule->get_last_resolved_goal(), c.resolved);
  EXPECT_EQ(rule->get_level21_state(), "COMPLETED_OR_FAILED");
  // The sum shows that one entry raises the counters by one in total; the resolved name above
  // tells which verdict it was.
  const int total = rule->get_target_stopped_success_count() + rule->get_target_moving_fail_count() +
                    rule->get_own_moving_success_count() + rule->get_own_stopped_fail_count();
  EXPECT_EQ(total, 1);
}

// The spinning row moves at just 0.1 but spins at 5.0, so it counts as moving and completes the
// own goal. Without the spin it would fail there like the stopped row.
INSTANTIATE_TEST_SUITE_P(
    Verdicts, Level21EntryTest,
    ::testing::Values(
        EntryCase{"TargetStopped", true, {0, 0, -0.5f}, {}, "completed:GoalTarget", "GoalTargetStoppedSuccess"},
        EntryCase{"TargetMoving", true, {0, 0, -6.0f}, {}, "failed:GoalTarget", "GoalTargetMovingFailure"},
        EntryCase{"OwnMoving", false, {0, 0, 6.0f}, {}, "completed:GoalOwn", "GoalOwnMovingSuccess"},
        EntryCase{"OwnSpinningInPlace", false, {0, 0, 0.1f}, {5.0f, 0, 0}, "completed:GoalOwn", "GoalOwnMovingSuccess"},
        EntryCase{"OwnStopped", false, {0, 0, 0.5f}, {}, "failed:GoalOwn", "GoalOwnStoppedFailure"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Level21RuleTest, TintFollowsTheBallUntilAResult) {
  // The ball has not been set in motion yet, so it counts as stopped: green marks the goal that
  // would now succeed, red the one that would fail.
  EXPECT_EQ(tint(target_mesh), "green");
  EXPECT_EQ(tint(target_extra), "green");
  EXPECT_EQ(tint(own_mesh), "red");

  // The tint is read before any step, so the kick itself has to change it instead of the next
  // poll.
  ball->kick({0, 0, 1}, 8.0f, 0.0f);
  EXPECT_EQ(tint(target_mesh), "red") << "a kick turns the goals at once";
  EXPECT_EQ(tint(own_mesh), "green");
  step(1);
  EXPECT_EQ(tint(target_mesh), "red");

  // 2.0 is under the speed limit and the spin is cleared, so one step turns both goals back.
  set_motion({0, 0, 2.0f}, {});
  step(1);
  EXPECT_EQ(tint(target_mesh), "green") << "slow again";
  EXPECT_EQ(tint(own_mesh), "red");

  enter(kOwnGoal, {0, 0, 6.0f});
  ASSERT_EQ(root->outcomes.size(), 1u);
  // The ball is now at rest, which during play would turn the target goal green. Staying red shows
  // that the result has stopped the polling.
  set_motion({}, {});
  step(3);
  EXPECT_EQ(tint(target_mesh), "red") << "after a result the tint no longer follows the ball";
}

TEST_F(Level21RuleTest, PlayersOnlyCountAndResetStartsGreenAndRed) {
  player->set_collision_mask(0);
  // With this mask the area also notices the player, whose entry must raise the ignored count and
  // give no verdict.
  target_area->set_collision_mask(6);
  player->set_global_position(kTargetGoal + Vector3(0, 1, 0));
  step(2);
  EXPECT_EQ(rule->get_ignored_player_target_count(), 1);
  EXPECT_TRUE(root->outcomes.empty());

  // The moving ball fails the level here, which gives the reset a verdict, a counter and a state
  // to clear.
  enter(kTargetGoal, {0, 0, -6.0f});
  ASSERT_EQ(root->outcomes.size(), 1u);
  ball->set_global_position({0, 0.5f, 30});
  // Polling has ended with the result, but a kick still tints the goals, so they are red when the
  // reset comes.
  ball->kick({0, 0, 1}, 8.0f, 0.0f);  // the moving tint even after the result
  EXPECT_EQ(tint(target_mesh), "red");
  // No step follows the reset, so green and red must be put back by the reset itself and not by a
  // later look at the ball.
  root->commit_reset();
  EXPECT_EQ(rule->get_level21_state(), "PLAYING");
  EXPECT_EQ(rule->get_last_resolved_goal(), "");
  EXPECT_EQ(rule->get_target_moving_fail_count(), 0);
  EXPECT_EQ(rule->get_ignored_player_target_count(), 0);
  EXPECT_EQ(tint(target_mesh), "green");
  EXPECT_EQ(tint(own_mesh), "red");
}

TEST_F(Level21RuleTest, EntriesAreIgnoredWhileTheLevelIsNotPlaying) {
  root->playing = false;
  // A slow ball in the target goal would complete the level during play. Here neither an outcome
  // nor a success count may appear.
  enter(kTargetGoal, {0, 0, -0.5f});
  EXPECT_TRUE(root->outcomes.empty());
  EXPECT_EQ(rule->get_target_stopped_success_count(), 0);
}

}  // namespace
}  // namespace qv
