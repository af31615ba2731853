// The corner-flag rule on a small level: the four checkpoints in any order unlock the true flag,
// the front goal fails, timed visuals are left to the state when their time runs out, a missing
// checkpoint keeps the true flag locked, and every authoring gap is reported.
#include "game/levels/rules/level14_corner_flag_not_corner_rule.h"

#include <gtest/gtest.h>

#include <array>

#include "engine/audio/audio_stream_player.h"
#include "tests/game/levels/rules/rule_level_test.h"

namespace qv {
namespace {

using test::RuleLevelTest;
using test::short_sound;

constexpr Vector3 kAway{0, 1, 30};
constexpr Vector3 kFrontGoal{0, 1, -14};
constexpr Vector3 kTrueFlag{14, 1, 0};
constexpr Vector3 kRest{0, 1, 20};

// The values 0 to 3 index kFlagNames, kCorners and the fixture's checkpoints and lit arrays. All
// four must keep this order, or a visit to one corner would be checked against another.
enum Corner { NW, NE, SW, SE };
constexpr const char* kFlagNames[] = {"NorthWestDecoyFlag", "NorthEastDecoyFlag", "SouthWestDecoyFlag",
                                      "SouthEastDecoyFlag"};
constexpr Vector3 kCorners[] = {{-10, 1, -10}, {10, 1, -10}, {-10, 1, 10}, {10, 1, 10}};

// Scene with four player checkpoints at the corners, a true flag that stays locked until all four
// were visited, and a front goal that always fails. Most tests drive it through visit() and then
// compare the count, the monitoring flags and the lit visuals.
class Level14CornerFlagRuleTest : public RuleLevelTest<Level14CornerFlagNotCornerRule> {
 protected:
  Level14CornerFlagRuleTest() {
    auto* goal = gameplay->create_child<Node3D>("GoalTarget");
    front_area = add_result_area("FrontGoalFailArea", kFrontGoal, ObjectBasedGoal::FAILURE, goal);
    auto* puzzle = gameplay->create_child<Node3D>("CornerFlagPuzzle");
    auto* flags = puzzle->create_child<Node3D>("DecoyCornerFlags");
    for (int i = 0; i < 4; ++i) {
      auto* flag = flags->create_child<Node3D>(kFlagNames[i]);
      // The four areas share one name, so the rule can tell them apart only by their parent flag,
      // whose name is what its getters report.
      checkpoints[i] = add_volume<SwitchTrigger>("FlagCheckpointArea", kCorners[i], {2, 2, 2}, 2, flag);
      checkpoints[i]->accepted_object = SwitchTrigger::PLAYER;
      lit[i] = flag->create_child<Node3D>("FlagCheckpointActivatedVisual");
      lit[i]->hide();
    }
    auto* target = puzzle->create_child<Node3D>("TrueFlagTarget");
    true_area = add_result_area("TrueCornerFlagGoalArea", kTrueFlag, ObjectBasedGoal::SUCCESS, target);
    beacon = target->create_child<Node3D>("TrueFlagUnlockedBeacon");
    success_flash = target->create_child<Node3D>("TrueFlagHitSuccessFlash");
    guide = gameplay->create_child<Node3D>("RouteGuides")->create_child<Node3D>("TrueFlagUnlockedGuide");
    audio = gameplay->create_child<Node3D>("FeedbackAudio")->create_child<AudioStreamPlayer>("FlagCheckpointActivatedPlayer");
    audio->stream = short_sound();
    // The rule insists on this bus and logs an error for any other, so the tests that expect an
    // exact error list depend on it.
    audio->bus = "UI";
    for (Node3D* n : {beacon, success_flash, guide}) n->hide();
  }
  /// Walks into a corner's checkpoint from the rest spot; true when its sound played.
  bool visit(Corner corner) {
    // Leaves any checkpoint first, since only an entry counts. This also makes a repeat visit to
    // the same corner a real second entry.
    player->set_global_position(kRest);
    step(2);
    // Cleared after the walk to the rest spot and before the entry, so the returned value speaks
    // for this visit alone. The audio node must still exist, so a test that frees it has to move
    // the player by hand.
    audio->remove_meta("last_feedback_play_time_msec");
    player->set_global_position(kCorners[corner]);
    step(2);
    return audio->has_meta("last_feedback_play_time_msec");
  }
  // True as soon as one of the six volumes is open, so a false result means that all are closed.
  // It reads every checkpoint and must not be called once one has been freed.
  bool any_volume_monitoring() const {
    bool any = front_area->is_monitoring() || true_area->is_monitoring();
    for (SwitchTrigger* c : checkpoints) any = any || c->is_monitoring();
    return any;
  }

  ObjectBasedGoal* front_area = nullptr;
  ObjectBasedGoal* true_area = nullptr;
  std::array<SwitchTrigger*, 4> checkpoints{};
  std::array<Node3D*, 4> lit{};
  Node3D* beacon = nullptr;
  Node3D* success_flash = nullptr;
  Node3D* guide = nullptr;
  AudioStreamPlayer* audio = nullptr;
};

TEST_F(Level14CornerFlagRuleTest, TheFourFlagsInAnyOrderUnlockTheTrueFlag) {
  // The second order starts with the corner the first one ended on, so a rule tied to a fixed
  // sequence would fail.
  const std::array<Corner, 4> orders[] = {{NW, NE, SW, SE}, {SE, NW, SW, NE}};
  for (const auto& order : orders) {
    SCOPED_TRACE(kFlagNames[order[0]]);
    if (rule) {
      commit_reset();
      step();
    } else {
      start();
    }
    for (int n = 0; n < 4; ++n) {
      // Checked before each visit, so the fourth pass proves that three visits are not yet enough.
      EXPECT_FALSE(rule->is_true_flag_goal_open());
      EXPECT_FALSE(true_area->is_monitoring());
      ASSERT_TRUE(visit(order[n])) << "each first visit plays the checkpoint sound";
      EXPECT_EQ(rule->get_activated_flag_count(), n + 1);
      EXPECT_EQ(rule->get_last_activated_flag_name(), kFlagNames[order[n]]);
      EXPECT_TRUE(rule->has_flag_checkpoint_activated(kFlagNames[order[n]]));
      EXPECT_TRUE(lit[order[n]]->is_visible());
      EXPECT_FALSE(checkpoints[order[n]]->is_monitoring());
    }
    EXPECT_TRUE(rule->is_true_flag_goal_open());
    EXPECT_TRUE(true_area->is_monitoring());
    EXPECT_TRUE(beacon->is_visible());
    EXPECT_TRUE(guide->is_visible());
    // The checkpoint stopped monitoring after its first visit, so walking in again plays no sound
    // and the count stays at 4.
    EXPECT_FALSE(visit(order[0])) << "a second visit does nothing";
    EXPECT_EQ(rule->get_activated_flag_count(), 4);
  }
}

TEST_F(Level14CornerFlagRuleTest, TheBeaconOutlivesItsTimerWhileTheGuideHidesAndTheTrueFlagCompletes) {
  start();
  // Tries the flag while it is locked and takes the ball out again, so that the later hit is a
  // fresh entry.
  move_ball(kTrueFlag);
  EXPECT_TRUE(root->outcomes.empty()) << "a locked true flag does not judge";
  move_ball(kAway);
  for (Corner c : {NW, NE, SW, SE}) visit(c);
  // Longer than the guide's 2.2 s but still short of the beacon's 2.4 s; the 0.3 s further down
  // take it to 2.6 s, past both.
  stepper.step_seconds(2.3);
  EXPECT_FALSE(guide->is_visible()) << "the guide shows for 2.2 s";
  EXPECT_TRUE(beacon->is_visible());
  stepper.step_seconds(0.3);
  EXPECT_TRUE(beacon->is_visible()) << "past its 2.4 s the state still asks for the beacon";

  move_ball(kTrueFlag);
  ASSERT_EQ(root->outcomes, std::vector<std::string>{"completed:TrueFlagTarget"});
  EXPECT_TRUE(rule->has_true_flag_completed());
  EXPECT_EQ(rule->get_level14_state(), "COMPLETED_OR_FAILED");
  stepper.step_seconds(1.2);
  EXPECT_TRUE(success_flash->is_visible()) << "the success flash stays until the next reset";
  EXPECT_TRUE(beacon->is_visible());
  EXPECT_FALSE(any_volume_monitoring());
}

TEST_F(Level14CornerFlagRuleTest, TheFrontGoalFailsBeforeAndAfterTheUnlock) {
  // No visits, some, and all four: the front goal has to fail the level in each phase, including
  // the one where the true flag is already open.
  for (int visited : {0, 2, 4}) {
    SCOPED_TRACE(visited);
    if (rule) {
      move_ball(kAway);
      root->outcomes.clear();
      commit_reset();
      step();
    } else {
      start();
    }
    // Visits the first corners in enum order, so lit[0] is on for 2 and 4 visits and off for 0.
    for (int i = 0; i < visited; ++i) visit(Corner(i));
    move_ball(kFrontGoal);
    ASSERT_EQ(root->outcomes, std::vector<std::string>{"failed:GoalTarget"});
    EXPECT_TRUE(rule->has_front_goal_failed());
    step();
    EXPECT_FALSE(any_volume_monitoring());
    EXPECT_EQ(lit[0]->is_visible(), visited > 0) << "lit flags stay lit after the end";
  }
}

TEST_F(Level14CornerFlagRuleTest, AResetClearsTheVisitsAndLocksTheTrueFlagAgain) {
  start();
  for (Corner c : {NW, NE, SW, SE}) visit(c);
  root->fail_level(nullptr);  // an own goal, say
  step();
  EXPECT_FALSE(any_volume_monitoring());
  EXPECT_TRUE(beacon->is_visible()) << "an unlocked beacon stays lit after the end";
  EXPECT_TRUE(lit[SE]->is_visible());

  // The last visit left the player in the south-east checkpoint. Moving out before the reset keeps
  // the re-armed volume empty.
  player->set_global_position(kRest);
  commit_reset();
  step();
  EXPECT_EQ(rule->get_activated_flag_count(), 0);
  EXPECT_EQ(rule->get_last_activated_flag_name(), "");
  EXPECT_FALSE(rule->has_flag_checkpoint_activated("NorthWestDecoyFlag"));
  EXPECT_FALSE(rule->is_true_flag_goal_open());
  // The end left the beacon and the flags lit on purpose, so only the reset turns them off.
  for (Node3D* n : {beacon, guide, success_flash, lit[0], lit[1], lit[2], lit[3]}) EXPECT_FALSE(n->is_visible());
  for (SwitchTrigger* c : checkpoints) EXPECT_TRUE(c->is_monitoring());
  EXPECT_FALSE(true_area->is_monitoring());
  EXPECT_TRUE(visit(NE)) << "every flag has to be visited again";
}

TEST_F(Level14CornerFlagRuleTest, AMissingCheckpointKeepsTheTrueFlagLockedForGood) {
  // Only the area goes, its flag node stays. The array entry now dangles, so this test visits the
  // other three corners by name and avoids any_volume_monitoring().
  checkpoints[SW]->free();
  LogCapture log;
  start();
  EXPECT_EQ(log.errors(), std::vector<std::string>{"Level14CornerFlagNotCornerRule is missing an authored FlagCheckpointArea."});
  // The requirement does not shrink to the checkpoints that were found. Three visits give 3 of 4,
  // so a level with a gap can never unlock by accident.
  EXPECT_EQ(rule->get_required_flag_count(), 4);
  for (Corner c : {NW, NE, SE}) visit(c);
  EXPECT_EQ(rule->get_activated_flag_count(), 3);
  EXPECT_FALSE(rule->is_true_flag_goal_open());
  EXPECT_FALSE(rule->has_flag_checkpoint_activated("SouthWestDecoyFlag"));
  // An unknown name gets a plain false, the same answer as a flag that has not been visited.
  EXPECT_FALSE(rule->has_flag_checkpoint_activated("NoSuchFlag"));
  move_ball(kTrueFlag);
  EXPECT_TRUE(root->outcomes.empty());
}

TEST_F(Level14CornerFlagRuleTest, WronglyAuthoredCheckpointsVolumesAndSoundAreEachReported) {
  // Three corners get one fault each and the fourth stays correct. The messages name only the
  // shared area name, so it is the different wording that shows which fault was found.
  checkpoints[NE]->set_collision_mask(6);
  checkpoints[SW]->one_shot = false;
  checkpoints[SE]->accepted_object = SwitchTrigger::ANY;
  true_area->accepted_object = ObjectBasedGoal::ANY;
  audio->bus = "SFX";
  LogCapture log;
  start([](Level14CornerFlagNotCornerRule& r) { r.true_flag_unlocked_beacon_duration = -1.0f; });
  EXPECT_EQ(log.errors(), (std::vector<std::string>{
                              "Level14CornerFlagNotCornerRule FlagCheckpointActivatedPlayer must play on the UI bus.",
                              "Level14CornerFlagNotCornerRule requires true_flag_unlocked_beacon_duration > 0.",
                              "TrueCornerFlagGoalArea must accept only the ball.",
                              "FlagCheckpointArea must scan only the player layer.",
                              "FlagCheckpointArea must be one_shot.",
                              "FlagCheckpointArea must accept only the player.",
                          }));
}

TEST_F(Level14CornerFlagRuleTest, WithoutItsSoundPlayerAVisitIsReportedAndStillCounts) {
  audio->free();
  LogCapture log;
  start();
  EXPECT_EQ(log.errors(),
            std::vector<std::string>{"Level14CornerFlagNotCornerRule is missing authored FlagCheckpointActivatedPlayer."});
  // Moves the player directly because visit() would touch the freed audio node.
  player->set_global_position(kCorners[NW]);
  step(2);
  EXPECT_EQ(log.count("Level14CornerFlagNotCornerRule cannot play FlagCheckpointActivatedPlayer because the authored "
                      "audio node is missing."),
            1);
  EXPECT_EQ(rule->get_activated_flag_count(), 1);
}

TEST_F(Level14CornerFlagRuleTest, WithoutItsRootTheRuleNeverPlays) {
  LogCapture log;
  start([](Level14CornerFlagNotCornerRule& r) { r.level_manager_path = NodePath("../Nowhere"); });
  EXPECT_EQ(log.count("Level14CornerFlagNotCornerRule is missing its authored LevelManager node."), 1);
  EXPECT_FALSE(any_volume_monitoring());
  // visit() returns false because no sound played, and the count of 0 confirms that the entry
  // itself was ignored too.
  EXPECT_FALSE(visit(NW));
  EXPECT_EQ(rule->get_activated_flag_count(), 0);
}

}  // namespace
}  // namespace qv
