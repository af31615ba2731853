// The celebrate-first rule on a small level: the celebration hold and the keeper's dive, the bait
// window and its expiry, the valid-kick token, the three goal volumes' verdicts and the pose
// volumes' leaves while their monitoring goes off.
#include "game/levels/rules/level_22_celebrate_first_rule.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "tests/game/levels/rules/rule_frame_fixture.h"

namespace qv {
namespace {

constexpr Vector3 kLeftCorner{-3, 1, -20};
constexpr Vector3 kCenter{0, 1, -20};
constexpr Vector3 kRightCorner{3, 1, -20};
constexpr Vector3 kLeftPose{-6, 1, 0};
constexpr Vector3 kRightPose{6, 1, 0};
constexpr Vector3 kKickZone{0, 0.5f, 10};
// Spots outside all the volumes above, so a body moved to one of them has left whatever volume it
// was in.
constexpr Vector3 kAway{0, 1, 20};
constexpr Vector3 kBallAway{0, 0.5f, 30};

// Builds the node tree that the rule and the path helpers look into, then adds the rule. Tests set
// the positions of player and ball directly, so they check how the rule answers entries, leaves
// and kicks, not whether a run or a shot could get there.
class Level22RuleTest : public test::RuleFixture {
 protected:
  // Runs before SetUp, so the whole tree stands by the time the rule joins it. The expectations
  // spell out these names as paths, so a node renamed here must be renamed there too.
  Level22RuleTest() {
    goal_target = gameplay->create_child<Node3D>("GoalTarget");
    auto* corners = goal_target->create_child<Node3D>("GoalCornerTargets");
    // Makes one corner target with its goal volume and its look. The look is named after the
    // target plus "Visual", a pairing that corner_look relies on when it builds its paths.
    auto corner = [&](const char* name, const char* area_name, Vector3 at, ObjectBasedGoal::ResultType result) {
      auto* target = corners->create_child<Node3D>(name);
      auto* area = add_result_area(area_name, at, result, target);
      // A ball refused for want of a token must be able to score later in the same window, so the
      // volume has to report more than one entry.
      area->one_shot = false;
      auto* visual = target->create_child<Node3D>(std::string(name) + "Visual");
      for (const char* frame : {"NeutralCornerFrame", "CorrectCornerFrame", "DangerCornerFrame"})
        visual->create_child<Node3D>(frame);
      return area;
    };
    // Both corners carry SUCCESS, yet tests expect saves in them too: the result type of a volume
    // does not settle the verdict, the state of the rule does.
    left_corner = corner("LeftCornerTarget", "LeftCornerGoalArea", kLeftCorner, ObjectBasedGoal::SUCCESS);
    right_corner = corner("RightCornerTarget", "RightCornerGoalArea", kRightCorner, ObjectBasedGoal::SUCCESS);
    center = add_result_area("CenterKeeperSaveArea", kCenter, ObjectBasedGoal::FAILURE, corners);
    // Hidden from the start, so a flash seen later was shown by the rule.
    for (const char* flash : {"DirectShotSaveFlash", "SameSideSaveFlash", "OppositeCornerCompletePulse"})
      corners->create_child<Node3D>(flash)->hide();
    auto* keeper = goal_target->create_child<Node3D>("Keeper");
    for (const char* pose : {"KeeperNeutralVisual", "KeeperDiveLeftVisual", "KeeperDiveRightVisual"})
      keeper->create_child<Node3D>(pose);

    auto* game = gameplay->create_child<Node3D>("CelebrationMindGame");
    auto* poses = game->create_child<Node3D>("CelebrationPoseSetup");
    // Mask 2 is the player's layer and the 4 of the kick zone is the ball's. A pose therefore
    // notices the ball only after a test widens its mask to 6, which is 2 + 4.
    auto pose = [&](const char* name, const char* area_name, const char* ring, Vector3 at) {
      auto* node = poses->create_child<Node3D>(name);
      node->create_child<Node3D>(ring);
      return add_volume<Area3D>(area_name, at, {2, 2, 2}, 2, node);
    };
    left_pose = pose("CelebrateLeftPose", "CelebrateLeftPoseArea", "CelebrateLeftHoldRing", kLeftPose);
    right_pose = pose("CelebrateRightPose", "CelebrateRightPoseArea", "CelebrateRightHoldRing", kRightPose);
    poses->create_child<Node3D>("BaitWindowTimerRing");
    poses->create_child<Node3D>("CelebrationBaitFlash");
    auto* pips = poses->create_child<Node3D>("MindGameDecisionPips");
    for (const char* pip : {"Pip0", "Pip1", "Pip2"}) pips->create_child<Node3D>(pip);
    auto* kick_setup = game->create_child<Node3D>("PenaltyKickSetup");
    add_volume<Area3D>("Level22PenaltyKickZone", kKickZone, {2, 2, 2}, 4, kick_setup);
    kick_setup->create_child<Node3D>("PenaltyKickArmedFlash");
    kick_setup->create_child<Node3D>("InvalidKickOriginFlash");
    auto* guides = gameplay->create_child<Node3D>("RouteGuides");
    guides->create_child<Node3D>("ReturnToPenaltySpotGuide");
    guides->create_child<Node3D>("OppositeCornerGuide");
  }
  // The rule is added last, once every node it may look up exists. Two frames run before the test
  // body starts.
  void SetUp() override {
    rule = add_rule<Level22Rule>();
    step(2);
  }
  // The path starts at gameplay and must name an existing node, because the result is used without
  // a check.
  bool shown(const std::string& path) const { return gameplay->get_node_as<Node3D>(NodePath(path))->is_visible(); }
  bool keeper(const char* pose) const { return shown(std::string("GoalTarget/Keeper/") + pose); }
  /// Which frame of the corner shows: "neutral", "correct", "danger" or a mix.
  std::string corner_look(const char* corner) const {
    // For "LeftCornerTarget" the base ends in "LeftCornerTarget/LeftCornerTargetVisual/". The
    // names of all visible frames are joined, so comparing with one word also proves that the
    // other two are hidden: two frames at once would give "neutralcorrect", none an empty string.
    const std::string base = std::string("GoalTarget/GoalCornerTargets/") + corner + "/" + corner + "Visual/";
    std::string look;
    if (shown(base + "NeutralCornerFrame")) look += "neutral";
    if (shown(base + "CorrectCornerFrame")) look += "correct";
    if (shown(base + "DangerCornerFrame")) look += "danger";
    return look;
  }
  // Keeps the pips in order, so a test compares which ones are lit and not just how many.
  std::vector<bool> pips() const {
    std::vector<bool> lit;
    for (const char* pip : {"Pip0", "Pip1", "Pip2"})
      lit.push_back(shown(std::string("CelebrationMindGame/CelebrationPoseSetup/MindGameDecisionPips/") + pip));
    return lit;
  }
  // Moves the player in one jump and then runs the frames. At least one frame is needed for the
  // volumes to notice the change.
  void stand(Vector3 at, int frames = 1) {
    player->set_global_position(at);
    step(frames);
  }
  // Leaves the player off the pose with the left bait window running. A failed ASSERT ends only
  // this helper: the calling test goes on, so its later failures may stem from here.
  void celebrate_left() {
    stand(kLeftPose, 45);  // 0.75 s
    ASSERT_EQ(rule->get_level22_state(), "BAIT_LEFT");
    stand(kAway);
  }
  /// A kick of the ball from `from`; the ball then keeps moving until a test places it.
  void kick_from(Vector3 from) {
    // No step runs between the move and the kick, and the tests read the token straight after. The
    // rule thus answers within the kick call and cannot depend on an earlier step having reported
    // the ball in the zone.
    ball->set_global_position(from);
    ball->kick({0, 0, -1}, 6.0f, 0.0f);
  }
  // Puts the ball inside the volume whatever its flight was, then gives two steps for the entry to
  // be reported and judged.
  void ball_into(Vector3 goal_volume) {
    ball->set_global_position(goal_volume);
    step(2);
  }

  Node3D* goal_target = nullptr;
  ObjectBasedGoal* left_corner = nullptr;
  ObjectBasedGoal* right_corner = nullptr;
  ObjectBasedGoal* center = nullptr;
  Area3D* left_pose = nullptr;
  Area3D* right_pose = nullptr;
  Level22Rule* rule = nullptr;
};

// Without a bait there is no committed side, so even a corner marked SUCCESS gives a save, counted
// apart from the same-side saves.
TEST_F(Level22RuleTest, DirectShotBeforeAnyCelebrationIsSaved) {
  EXPECT_TRUE(keeper("KeeperNeutralVisual"));
  ball_into(kRightCorner);
  EXPECT_EQ(root->outcomes, std::vector<std::string>{"failed:GoalTarget"});
  EXPECT_EQ(rule->get_direct_shot_save_count(), 1);
  EXPECT_TRUE(shown("GoalTarget/GoalCornerTargets/DirectShotSaveFlash"));
  // Run on past the verdict: a dive or a corner change that came late would show here.
  step(2);
  EXPECT_TRUE(keeper("KeeperNeutralVisual")) << "no dive after a direct shot";
  EXPECT_EQ(corner_look("LeftCornerTarget"), "neutral");
  EXPECT_EQ(corner_look("RightCornerTarget"), "neutral");
}

// Follows one attempt to its end. Pip 0 stands for the celebration, pip 1 for the valid kick and
// pip 2 for the goal in the open corner.
TEST_F(Level22RuleTest, LeftCelebrationThenAValidKickIntoTheRightCornerCompletes) {
  stand(kLeftPose, 30);  // 0.5 s: not yet
  EXPECT_EQ(rule->get_level22_state(), "WAITING_FOR_CELEBRATION");
  EXPECT_TRUE(shown("CelebrationMindGame/CelebrationPoseSetup/CelebrateLeftPose/CelebrateLeftHoldRing"));
  // 30 + 10 frames make 0.67 s, so the hold that was too short at 0.5 s is complete by now.
  step(10);
  ASSERT_EQ(rule->get_level22_state(), "BAIT_LEFT");
  EXPECT_EQ(rule->get_keeper_commit_side(), "left");
  EXPECT_EQ(rule->get_required_score_side(), "right");
  // Exactly 6.0 means that no frame has yet been taken off the window, so extra steps before this
  // check would break it.
  EXPECT_DOUBLE_EQ(rule->get_bait_window_remaining(), 6.0);
  EXPECT_TRUE(keeper("KeeperDiveLeftVisual"));
  EXPECT_FALSE(keeper("KeeperNeutralVisual"));
  EXPECT_EQ(corner_look("RightCornerTarget"), "correct");
  EXPECT_EQ(corner_look("LeftCornerTarget"), "danger");
  EXPECT_TRUE(shown("CelebrationMindGame/CelebrationPoseSetup/BaitWindowTimerRing"));
  EXPECT_EQ(pips(), (std::vector<bool>{true, false, false}));

  kick_from(kKickZone);
  EXPECT_TRUE(rule->has_valid_mind_game_kick_token());
  // Ids count from 0, so 0 is already a real kick.
  EXPECT_EQ(rule->get_active_mind_game_kick_id(), 0);
  EXPECT_EQ(rule->get_last_valid_kick_origin(), "Level22PenaltyKickZone");
  EXPECT_TRUE(shown("CelebrationMindGame/PenaltyKickSetup/PenaltyKickArmedFlash"));
  EXPECT_EQ(pips(), (std::vector<bool>{true, true, false}));
  ball_into(kRightCorner);
  EXPECT_EQ(root->outcomes, std::vector<std::string>{"completed:GoalTarget"});
  EXPECT_TRUE(rule->has_opposite_corner_completed());
  EXPECT_EQ(pips(), (std::vector<bool>{true, true, true}));
  EXPECT_TRUE(shown("GoalTarget/GoalCornerTargets/OppositeCornerCompletePulse"));
}

// Guards against a side fixed in the code: hold, dive and required corner must all swap, and the
// left corner now completes.
TEST_F(Level22RuleTest, RightCelebrationMirrorsTheSides) {
  stand(kRightPose, 45);
  ASSERT_EQ(rule->get_level22_state(), "BAIT_RIGHT");
  EXPECT_EQ(rule->get_required_score_side(), "left");
  EXPECT_TRUE(keeper("KeeperDiveRightVisual"));
  stand(kAway);
  kick_from(kKickZone);
  ball_into(kLeftCorner);
  EXPECT_EQ(root->outcomes, std::vector<std::string>{"completed:GoalTarget"});
}

struct SaveCase {
  const char* name;
  Vector3 volume;
  // Whether the kick comes from the zone and so earns the token; the expected verdict is the same
  // either way.
  bool valid_kick;
};

// A class of its own gives the parameter to these cases only; the plain tests keep the base
// fixture.
class Level22SameSideTest : public Level22RuleTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(Level22SameSideTest, TheKeepersCornerAndTheCentreAreSaved) {
  celebrate_left();
  // The other spot has the same z as the zone but lies 8 m to the side, so only the origin
  // differs.
  kick_from(GetParam().valid_kick ? kKickZone : Vector3(8, 0.5f, 10));
  ball_into(GetParam().volume);
  EXPECT_EQ(root->outcomes, std::vector<std::string>{"failed:GoalTarget"});
  // A ball in the centre counts as a same-side save too, not as a direct shot.
  EXPECT_EQ(rule->get_same_side_save_count(), 1);
  step(2);
  EXPECT_TRUE(keeper("KeeperDiveLeftVisual")) << "the keeper stays in its dive";
  EXPECT_EQ(corner_look("RightCornerTarget"), "correct");
  EXPECT_EQ(corner_look("LeftCornerTarget"), "danger");
}

// Two volumes times two kinds of kick. The open corner is not in the table because there the token
// does decide. The names become part of the test names, so they must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Saves, Level22SameSideTest,
                         ::testing::Values(SaveCase{"KeeperCornerValid", kLeftCorner, true},
                                           SaveCase{"KeeperCornerInvalid", kLeftCorner, false},
                                           SaveCase{"CentreValid", kCenter, true},
                                           SaveCase{"CentreInvalid", kCenter, false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// With a bait running, a missing token is no failure. The kick itself is counted once, and the
// ball reaching the open corner without a token raises the same counter to 2.
TEST_F(Level22RuleTest, KickFromOutsideTheZoneOnlyGivesFeedbackAndTheCornerFiresAgain) {
  celebrate_left();
  kick_from({8, 0.5f, 10});
  EXPECT_EQ(rule->get_invalid_kick_origin_count(), 1);
  EXPECT_FALSE(rule->has_valid_mind_game_kick_token());
  EXPECT_TRUE(shown("CelebrationMindGame/PenaltyKickSetup/InvalidKickOriginFlash"));
  EXPECT_TRUE(shown("RouteGuides/ReturnToPenaltySpotGuide"));
  ball_into(kRightCorner);
  EXPECT_EQ(rule->get_invalid_kick_origin_count(), 2);
  EXPECT_EQ(rule->get_level22_state(), "BAIT_LEFT") << "the window runs on";
  EXPECT_TRUE(root->outcomes.empty());

  // The corner volumes are not one-shot here: the ball leaves, a valid kick brings it back in.
  kick_from(kKickZone);
  // The ball was still inside the corner before this kick. This step lets the volume see it leave;
  // without it the ball would go out and back between two steps and no new entry would be
  // reported.
  step(1);
  ball_into(kRightCorner);
  EXPECT_EQ(root->outcomes, std::vector<std::string>{"completed:GoalTarget"});
}

// A kick from the right place but before any celebration earns no token, and it is not counted as
// a wrong origin either.
TEST_F(Level22RuleTest, KickWhileWaitingDropsNothingButTheToken) {
  kick_from(kKickZone);
  EXPECT_FALSE(rule->has_valid_mind_game_kick_token());
  EXPECT_EQ(rule->get_invalid_kick_origin_count(), 0);
  EXPECT_FALSE(shown("CelebrationMindGame/PenaltyKickSetup/InvalidKickOriginFlash"));
}

TEST_F(Level22RuleTest, LeavingEarlyOrSwitchingPosesRestartsTheHold) {
  stand(kLeftPose, 30);
  // 30 frames are 0.5 s; the lower limit leaves room for the frames it takes to notice the player.
  EXPECT_GT(rule->get_left_pose_hold_time(), 0.4);
  stand(kAway, 2);
  // Exactly 0: the hold is dropped at once, not run down or kept for a return.
  EXPECT_EQ(rule->get_left_pose_hold_time(), 0.0);
  stand(kLeftPose, 30);
  stand(kRightPose, 2);
  EXPECT_EQ(rule->get_left_pose_hold_time(), 0.0);
  // Two frames are at most 0.033 s, so the limit of 0.05 would catch any time carried over from
  // the left pose.
  EXPECT_LT(rule->get_right_pose_hold_time(), 0.05) << "the right hold starts from 0";
  step(40);
  EXPECT_EQ(rule->get_level22_state(), "BAIT_RIGHT");
}

TEST_F(Level22RuleTest, OverlappingPosesAreReportedOnceAndHoldNothing) {
  // Half a metre apart, the two poses overlap and the player standing on the left one is inside
  // both.
  right_pose->set_global_position(kLeftPose + Vector3(0.5f, 0, 0));
  LogCapture log;
  const std::string overlap =
      "Level22Rule detected both celebration pose areas active for the player; authored areas must not overlap.";
  // 60 frames exceed a full hold, so the waiting state shows that neither side gathers time, and
  // the count of 1 that the report is not repeated on each frame.
  stand(kLeftPose, 60);
  EXPECT_EQ(log.count(overlap), 1);
  EXPECT_EQ(rule->get_level22_state(), "WAITING_FOR_CELEBRATION");
  EXPECT_EQ(rule->get_left_pose_hold_time(), 0.0);
  root->commit_reset();
  // The player has to leave and enter again for the overlap to arise anew after the reset.
  stand(kAway, 2);
  stand(kLeftPose, 10);
  EXPECT_EQ(log.count(overlap), 2) << "once per reset";
}

TEST_F(Level22RuleTest, AnExpiredWindowShowsFeedbackThenWantsANewCelebration) {
  celebrate_left();
  kick_from(kKickZone);  // a valid kick still in flight when the window runs out loses its token
  // At 1 m/s the ball covers at most 6 m in the window, from z 10 to z 4. It stays short of the
  // goal at z -20, and because it keeps moving it is the expiry that takes the token, not the rest
  // count.
  ball->set_linear_velocity({0, 0, -1.0f});
  // The window opened by frame 40 of the hold and so ends by frame 400. The helper ran 46 frames
  // and 360 more make 406, early in the expiry feedback.
  step(6 * 60);
  ASSERT_EQ(rule->get_level22_state(), "EXPIRED_FEEDBACK");
  EXPECT_EQ(rule->get_expired_bait_count(), 1);
  EXPECT_FALSE(rule->has_valid_mind_game_kick_token());
  EXPECT_FALSE(keeper("KeeperNeutralVisual"));
  EXPECT_FALSE(keeper("KeeperDiveLeftVisual"));
  EXPECT_EQ(corner_look("RightCornerTarget"), "neutral");
  EXPECT_TRUE(shown("RouteGuides/ReturnToPenaltySpotGuide"));
  step(30);
  EXPECT_EQ(rule->get_level22_state(), "WAITING_FOR_CELEBRATION");
  EXPECT_EQ(rule->get_keeper_commit_side(), "");
  // The old celebration counts for nothing now, so the corner that was open is saved as a direct
  // shot.
  ball_into(kRightCorner);
  EXPECT_EQ(root->outcomes, std::vector<std::string>{"failed:GoalTarget"});
  EXPECT_EQ(rule->get_direct_shot_save_count(), 1);
}

// The feedback phase already counts as having no bait, although the keeper has not returned to its
// neutral look.
TEST_F(Level22RuleTest, ABallInAGoalDuringTheExpiryFeedbackIsADirectShot) {
  celebrate_left();
  step(6 * 60);
  ASSERT_EQ(rule->get_level22_state(), "EXPIRED_FEEDBACK");
  ball_into(kRightCorner);
  EXPECT_EQ(rule->get_direct_shot_save_count(), 1);
}

// The token lasts through 17 resting steps and goes on the 18th, which is 0.3 s. The two runs of
// 17 make 34, so the token would be gone early if the moving step between them did not clear the
// count.
TEST_F(Level22RuleTest, RestingStepsOrSleepDropTheToken) {
  celebrate_left();
  kick_from(kKickZone);
  ball->set_linear_velocity({});
  step(17);
  ball->set_linear_velocity({0, 0, 1.0f});
  step(1);
  ball->set_linear_velocity({});
  step(17);
  EXPECT_TRUE(rule->has_valid_mind_game_kick_token()) << "the rest count starts again after a moving step";
  EXPECT_EQ(pips()[1], true);
  step(1);
  EXPECT_FALSE(rule->has_valid_mind_game_kick_token());
  EXPECT_EQ(pips()[1], false) << "pip 1 goes out with the token";
  ball_into(kRightCorner);
  EXPECT_TRUE(root->outcomes.empty()) << "without the token only feedback";

  ball->set_global_position(kBallAway);
  kick_from(kKickZone);
  ASSERT_TRUE(rule->has_valid_mind_game_kick_token());
  // Sleep needs no count: a single step is enough to lose the token.
  ball->set_sleeping(true);
  step(1);
  EXPECT_FALSE(rule->has_valid_mind_game_kick_token());
}

TEST_F(Level22RuleTest, LeavesAreSeenWhileThePoseVolumesSwitchOff) {
  stand(kLeftPose, 45);
  ASSERT_EQ(rule->get_level22_state(), "BAIT_LEFT");
  // The switch-off is checked a little after the state change and not in the same frame.
  step(2);
  EXPECT_FALSE(left_pose->is_monitoring());
  EXPECT_FALSE(shown("CelebrationMindGame/CelebrationPoseSetup/CelebrateLeftPose/CelebrateLeftHoldRing"));
  // The player walks off while the volume is off: no event can tell; the switch-off already did.
  stand(kAway);
  step(6 * 60 + 40);
  ASSERT_EQ(rule->get_level22_state(), "WAITING_FOR_CELEBRATION");
  // Longer than a full hold, so a player wrongly remembered as inside would have started a new
  // bait by now.
  step(60);
  EXPECT_EQ(rule->get_level22_state(), "WAITING_FOR_CELEBRATION") << "no hold for a player who left";
  EXPECT_EQ(rule->get_left_pose_hold_time(), 0.0);
}

// The player never moves, so no fresh step onto the pose starts the second hold: it must begin on
// its own when the rule waits again.
TEST_F(Level22RuleTest, StayingOnThePoseStartsANewHoldOnceWaitingResumes) {
  stand(kLeftPose, 45);
  ASSERT_EQ(rule->get_level22_state(), "BAIT_LEFT");
  // 45 + 394 frames come to 439. The window is over by frame 400, and the feedback after it has
  // ended too.
  step(6 * 60 + 34);
  ASSERT_EQ(rule->get_level22_state(), "WAITING_FOR_CELEBRATION");
  step(45);
  EXPECT_EQ(rule->get_level22_state(), "BAIT_LEFT");
  // Still 1: the bait seen now is the second one, whose window has just begun.
  EXPECT_EQ(rule->get_expired_bait_count(), 1);
}

TEST_F(Level22RuleTest, BallsOnThePosesAndPlayersInTheGoalAreOnlyCounted) {
  ball_into(kLeftPose);
  EXPECT_EQ(rule->get_ignored_ball_pose_contacts(), 0) << "the pose volumes scan only the player layer";
  left_pose->set_collision_mask(6);
  // The ball already lies in the pose, so it has to go out first for the wider mask to meet a true
  // entry.
  ball_into(kBallAway);
  ball_into(kLeftPose);
  EXPECT_EQ(rule->get_ignored_ball_pose_contacts(), 1);
  EXPECT_EQ(rule->get_left_pose_hold_time(), 0.0);
  center->set_collision_mask(6);
  // Mask and accepted object are both opened up, so the player's entry gets as far as the rule,
  // which must then ignore it.
  center->accepted_object = ObjectBasedGoal::ANY;
  player->set_collision_mask(0);
  stand(kCenter, 2);
  EXPECT_EQ(rule->get_ignored_player_goal_contacts(), 1);
  EXPECT_TRUE(root->outcomes.empty());
}

TEST_F(Level22RuleTest, ResetReturnsToWaitingWithFreshIds) {
  celebrate_left();
  kick_from(kKickZone);
  ASSERT_EQ(rule->get_active_mind_game_kick_id(), 0);
  root->commit_reset();
  // Read without a step in between: the reset itself restores the state and the looks, not the
  // next frame.
  EXPECT_EQ(rule->get_level22_state(), "WAITING_FOR_CELEBRATION");
  EXPECT_TRUE(keeper("KeeperNeutralVisual"));
  EXPECT_EQ(corner_look("RightCornerTarget"), "neutral");
  EXPECT_FALSE(shown("CelebrationMindGame/CelebrationPoseSetup/BaitWindowTimerRing"));
  EXPECT_FALSE(shown("CelebrationMindGame/CelebrationPoseSetup/CelebrationBaitFlash"));
  EXPECT_EQ(pips(), (std::vector<bool>{false, false, false}));
  celebrate_left();
  kick_from(kKickZone);
  EXPECT_EQ(rule->get_active_mind_game_kick_id(), 0) << "kick ids start again after a reset";
}

}  // namespace
}  // namespace qv
