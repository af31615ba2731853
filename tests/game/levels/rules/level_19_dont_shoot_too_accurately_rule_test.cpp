// The off-target rule on a small level: one valid kick pays for one hit, the three targets turn
// green and complete the level, the goal's centre fails it, and the token's ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/mesh_instance3d.h"
#include "game/levels/rules/level_19_dont_shoot_too_accurately_rule.h"
#include "tests/game/levels/rules/rule_frame_fixture.h"

namespace qv {
namespace {

// A valid kick from the spot earns a token with an id, and contact with a hit target spends it;
// the tests steer this by kicking, teleporting the ball and reading the rule's counters.
// kick_from() kicks without stepping, so the kick's own effect can be read at once, while
// place_ball() steps twice so that an area can notice the ball. hit() chains both and then takes
// the ball away, which lets the next placement be a new entry. The index 0 to 2 means the same
// target in kTargets, the pips, the yellow marks and the green marks.
const Vector3 kSpot{0, 0.5f, 0};
const Vector3 kTargets[] = {{-10, 0.5f, -10}, {0, 0.5f, -10}, {10, 0.5f, -10}};

/// The kick zone at the spot, the goal's centre behind it, three hit areas on the frame, the
/// wrong-side frame and the far-miss boundary. The ball is weightless and goes where it is put.
class Level19RuleTest : public test::RuleFixture {
 protected:
  void SetUp() override {
    ball->set_global_position(kSpot);
    auto* puzzle = gameplay->create_child<Node3D>("OffTargetVarPuzzle");
    auto* kick_setup = puzzle->create_child<Node3D>("PenaltyKickSetup");
    add_volume("Level19PenaltyKickZone", kSpot, {1.3f, 1.0f, 1.3f}, 4, kick_setup);
    invalid_flash = visual("InvalidKickOriginFlash", kick_setup);
    visual("PenaltyKickArmedFlash", kick_setup);
    auto* pips_root = kick_setup->create_child<Node3D>("VarDecisionPips");
    for (int i = 0; i < 3; ++i) pips.push_back(visual("Pip" + std::to_string(i), pips_root));

    goal = gameplay->create_child<Node3D>("GoalTarget");
    auto* centre = add_result_area("CenterGoalFailArea", {0, 0.5f, 20}, ObjectBasedGoal::FAILURE, goal);
    // The goal's centre is one-shot while the hit areas are not. The hit areas have to report
    // again, because a target that is already green still takes a later kick.
    centre->one_shot = true;
    visual("CenterGoalFailFlash", goal);

    auto* frames = puzzle->create_child<Node3D>("VarFrames");
    auto* true_frame = frames->create_child<Node3D>("TrueOffTargetTarget");
    auto* hits = true_frame->create_child<Node3D>("VarHitTargets");
    const char* names[] = {"UpperCornerHitArea", "LowerCornerHitArea", "TopBeaconHitArea"};
    for (int i = 0; i < 3; ++i) add_result_area(names[i], kTargets[i], ObjectBasedGoal::SUCCESS, hits)->one_shot = false;
    auto* screen = true_frame->create_child<Node3D>("TrueOffTargetVarFrame");
    auto* beacon = gameplay->create_child<Node3D>("RouteGuides")->create_child<Node3D>("TrueVarFrameWeakBeacon");
    // Both lists follow the order of the hit areas: upper corner, lower corner, top beacon. The
    // third mark hangs under RouteGuides instead of the frame's screen, so its pair is found on
    // another branch.
    yellows = {visual("HudMatchCornerA", screen), visual("HudMatchCornerB", screen), visual("TrueVarFrameBeaconDot", beacon)};
    greens = {visual("HudMatchCornerAGreen", screen), visual("HudMatchCornerBGreen", screen),
              visual("TrueVarFrameBeaconDotGreen", beacon)};
    // This lookup works because RouteGuides was created a few lines earlier together with the
    // beacon; moving it up would find nothing.
    return_guide = visual("PenaltySpotReturnGuide", gameplay->get_node_as<Node3D>(NodePath("RouteGuides")));
    auto* wrong = frames->create_child<Node3D>("WrongSideVarTarget");
    // The wrong-side area at x -20 and the far-miss area at x 20 lie well clear of the targets
    // between -10 and 10, so one placement touches one area.
    add_volume("WrongSideVarInvalidArea", {-20, 0.5f, 0}, {2, 2, 2}, 4, wrong);
    visual("WrongSideVarInvalidFlash", wrong);
    add_volume("FarMissResetArea", {20, 0.5f, 0}, {2, 2, 2}, 4, puzzle->create_child<Node3D>("Boundary"));
  }
  Node3D* visual(const std::string& name, Node* parent) {
    auto* mesh = parent->create_child<MeshInstance3D>(name);
    mesh->hide();
    return mesh;
  }
  Level19Rule* start() {
    rule = add_rule<Level19Rule>();
    root->commit_reset();
    step();
    return rule;
  }
  // The ball is moved before the kick because the origin is judged from where it stands at that
  // moment.
  void kick_from(Vector3 at) {
    ball->set_global_position(at);
    ball->kick({0, 0, -1}, 1.0f, 0.0f);
  }
  void place_ball(Vector3 p) {
    ball->set_global_position(p);
    step(2);
  }
  /// A valid kick that reaches target `i`, then the ball comes back.
  void hit(int i) {
    kick_from(kSpot);
    place_ball(kTargets[i]);
    // Three units off the spot is outside both the target and the kick zone, so the ball leaves
    // the target's area before the next kick.
    place_ball(kSpot + Vector3(0, 0, 3));
  }

  Level19Rule* rule = nullptr;
  Node3D *goal = nullptr, *invalid_flash = nullptr, *return_guide = nullptr;
  std::vector<Node3D*> pips, yellows, greens;
};

TEST_F(Level19RuleTest, EachTargetHitByItsOwnValidKickTurnsGreenAndTheThirdCompletes) {
  LogCapture log;
  start();
  // The streamed text is evaluated only when the expectation fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(log.errors().empty()) << log.errors().front();
  for (Node3D* mark : yellows) EXPECT_TRUE(mark->is_visible());
  // The order 1, 0, 2 shows that targets may be hit in any sequence. Pip 1 lights after the first
  // hit, so pips follow the target's index and not the number of hits.
  hit(1);
  EXPECT_TRUE(rule->is_var_hit_target_completed(1));
  EXPECT_TRUE(greens[1]->is_visible() && !yellows[1]->is_visible());
  EXPECT_TRUE(pips[1]->is_visible() && !pips[0]->is_visible());
  EXPECT_TRUE(rule->is_var_kick_id_consumed(0));
  EXPECT_FALSE(rule->has_valid_var_kick_token()) << "one valid kick pays for one hit";
  EXPECT_TRUE(return_guide->is_visible());
  hit(0);
  EXPECT_TRUE(root->outcomes.empty());
  hit(2);
  EXPECT_EQ(root->outcomes, std::vector<std::string>{"completed:TrueOffTargetTarget"});
  EXPECT_EQ(rule->get_var_hit_target_count(), 3);
}

TEST_F(Level19RuleTest, SecondContactOfOneKickCountsAsAnInvalidOrigin) {
  start();
  kick_from(kSpot);
  place_ball(kTargets[0]);
  // The token was spent on target 0, so this contact arrives without one. It leaves target 1 open
  // and raises the invalid-origin count, although no kick came from outside the zone.
  place_ball(kTargets[1]);  // the same kick bounces on into the next target
  EXPECT_TRUE(rule->is_var_hit_target_completed(0));
  EXPECT_FALSE(rule->is_var_hit_target_completed(1));
  EXPECT_EQ(rule->get_invalid_kick_origin_count(), 1);
  EXPECT_TRUE(invalid_flash->is_visible());

  place_ball(kSpot + Vector3(0, 0, 3));
  // Kick 0 was consumed by the first contact with target 0, and this new kick 1 is consumed by the
  // same target, now green: two consumed kicks, one completed target.
  hit(0);
  EXPECT_EQ(rule->get_completed_var_hit_target_count(), 1) << "a green target takes the kick without progress";
  EXPECT_EQ(rule->get_consumed_var_kick_count(), 2);
}

TEST_F(Level19RuleTest, KickFromOutsideTheZoneDropsTheRollingBallsToken) {
  start();
  kick_from(kSpot);
  // The first kick's token is still held here. The second kick, 5 units off on both axes, takes it
  // away at once, without a step in between.
  kick_from({5, 0.5f, 5});
  EXPECT_FALSE(rule->has_valid_var_kick_token());
  EXPECT_EQ(rule->get_invalid_kick_origin_count(), 1);
  place_ball(kTargets[2]);
  EXPECT_FALSE(rule->is_var_hit_target_completed(2));
  EXPECT_EQ(root->outcomes, std::vector<std::string>{}) << "no failure: the player just tries again";
}

TEST_F(Level19RuleTest, TwoValidKicksInARowTheFirstIdIsNeverConsumed) {
  start();
  kick_from(kSpot);
  kick_from(kSpot);
  // The first kick had id 0 and the second replaces it with id 1. The hit then consumes the active
  // id, so 0 stays unconsumed for good.
  EXPECT_EQ(rule->get_active_var_kick_id(), 1);
  place_ball(kTargets[0]);
  EXPECT_FALSE(rule->is_var_kick_id_consumed(0));
  EXPECT_TRUE(rule->is_var_kick_id_consumed(1));
}

TEST_F(Level19RuleTest, RestingOrSleepingBallDropsTheToken) {
  start();
  kick_from(kSpot);
  ball->set_linear_velocity(Vector3(0.0f));
  step(17);
  ball->set_linear_velocity({0, 0, -1});
  // One moving step starts the rest count afresh. Without it the two runs of 17 would add up to 34
  // resting steps and the token would be gone before the check.
  step(1);
  ball->set_linear_velocity(Vector3(0.0f));
  step(17);
  EXPECT_TRUE(rule->has_valid_var_kick_token()) << "17 resting steps after a moving one keep it";
  // This is the 18th resting step in a row, about 0.3 s, and it is the one that drops the token.
  step(1);
  EXPECT_FALSE(rule->has_valid_var_kick_token());
  kick_from(kSpot);
  // A sleeping ball loses its token after a single step, without the 18-step wait. The fresh kick
  // just before gives it a token to lose.
  ball->set_sleeping(true);
  step();
  EXPECT_FALSE(rule->has_valid_var_kick_token());
  EXPECT_TRUE(root->outcomes.empty());
}

TEST_F(Level19RuleTest, GoalCentreFailsEvenWithTwoGreenTargets) {
  start();
  hit(0);
  hit(1);
  // Both earlier kicks were already consumed, so the centre fails the level without needing a
  // token.
  place_ball({0, 0.5f, 20});
  EXPECT_EQ(root->outcomes, std::vector<std::string>{"failed:GoalTarget"});
  EXPECT_TRUE(rule->has_center_goal_failed());
  root->commit_reset();
  // One step after the reset gives the rule time to run before the counters, marks and pips are
  // read.
  step();
  EXPECT_EQ(rule->get_completed_var_hit_target_count(), 0);
  for (Node3D* mark : yellows) EXPECT_TRUE(mark->is_visible());
  for (Node3D* pip : pips) EXPECT_FALSE(pip->is_visible());
  kick_from(kSpot);
  EXPECT_EQ(rule->get_active_var_kick_id(), 0) << "kick ids start again";
}

TEST_F(Level19RuleTest, WrongSideFrameAndFarMissOnlyGiveFeedback) {
  start();
  kick_from(kSpot);
  place_ball({-20, 0.5f, 0});
  EXPECT_EQ(rule->get_wrong_side_invalid_count(), 1);
  EXPECT_TRUE(rule->has_valid_var_kick_token()) << "the wrong-side frame leaves the token as it was";
  place_ball(kTargets[2]);
  EXPECT_TRUE(rule->is_var_hit_target_completed(2)) << "and that ball still scores its hit";
  // The hit above spent the first token, so a new kick is needed to show that the far miss takes a
  // held token away.
  kick_from(kSpot);
  place_ball({20, 0.5f, 0});
  EXPECT_EQ(rule->get_far_miss_reset_count(), 1);
  EXPECT_FALSE(rule->has_valid_var_kick_token());
  EXPECT_TRUE(root->outcomes.empty());
}

TEST_F(Level19RuleTest, OneShotSettingsAreChecked) {
  // Both settings are turned round from what SetUp chose, and before start(), since the rule
  // checks them while it is set up. The second message names the area by its index, 2 for the top
  // beacon.
  gameplay->get_node_as<ObjectBasedGoal>(NodePath("GoalTarget/CenterGoalFailArea"))->one_shot = false;
  gameplay->get_node_as<ObjectBasedGoal>(NodePath("OffTargetVarPuzzle/VarFrames/TrueOffTargetTarget/VarHitTargets/TopBeaconHitArea"))
      ->one_shot = true;
  LogCapture log;
  start();
  EXPECT_EQ(log.count("CenterGoalFailArea has the wrong one_shot setting."), 1);
  EXPECT_EQ(log.count("VAR hit target area 2 has the wrong one_shot setting."), 1);
}

}  // namespace
}  // namespace qv
