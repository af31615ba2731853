// Level 22 played as a player would: celebrate on a pose pad until the keeper dives that way,
// then kick from the penalty spot into the other corner before the bait window runs out.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/node3d.h"
#include "engine/physics/area3d.h"
#include "game/goals/trigger_volumes.h"
#include "game/levels/rules/level_22_celebrate_first_rule.h"
#include "tests/support/level_session.h"

namespace qv {
namespace {

// Plays the bait and shot through a LevelSession: celebrating on a pad makes the keeper commit to
// a side, which opens the opposite corner for a limited time. The fixture's celebrate and shoot_at
// are the two halves of a solution, and most tests vary their order, sides or timing. The rule's
// state string shows the phase, while its counters tell apart the reasons a shot was refused.
// Later tests let the window run out, leave the pad, reset, or let a ball arrive from a kick taken
// too early. The last one checks the corner volumes that make a second try possible.
constexpr const char* kScene = "scenes/levels/level_22_celebrate_first";
constexpr const char* kPoses = "Gameplay/CelebrationMindGame/CelebrationPoseSetup/";
constexpr const char* kCorners = "Gameplay/GoalTarget/GoalCornerTargets/";

class Level22Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session.booted());
    rule = session.node<Level22Rule>("Gameplay/Level22Rule");
    ASSERT_NE(rule, nullptr);
  }
  Vector3 at(const std::string& path) const { return session.node<Node3D>(path)->get_global_position(); }
  bool shown(const std::string& path) const { return session.node<Node3D>(path)->is_visible(); }
  /// A point in the mouth of the corner on `side` ("Left" or "Right"), or of the centre.
  Vector3 mouth_of(const std::string& side) const {
    const Vector3 goal = at("Gameplay/GoalTarget");
    // "Left" gives goal + (-2, 0, -1) and "Right" gives goal + (2, 0, -1). Any other text, such as
    // "Centre", leaves x at 0, so a misspelt side aims at the middle without an error.
    const float x = side == "Left" ? -2.0f : side == "Right" ? 2.0f : 0.0f;
    return goal + Vector3(x, 0, -1.0f);
  }
  /// Walks onto the pose pad of `side` and stands there until the keeper commits.
  void celebrate(const std::string& side) {
    ASSERT_TRUE(session.walk_around_ball_to(at(std::string(kPoses) + "Celebrate" + side + "Pose")));
    // Ends on the first frame with a commit side, so callers get nearly the whole bait window. If
    // a side is still set from an earlier bait, the loop does not run at all, so the old bait must
    // be over before this is called again.
    for (int i = 0; i < 90 && rule->get_keeper_commit_side().empty(); ++i) session.step(1);
    ASSERT_FALSE(rule->get_keeper_commit_side().empty()) << "the keeper dives after a short celebration";
  }
  void shoot_at(const std::string& side, double charge = 0.55) {
    ASSERT_TRUE(session.kick_toward(mouth_of(side), charge)) << side;
  }

  test::LevelSession session{kScene};
  Level22Rule* rule = nullptr;
};

TEST_F(Level22Test, CelebrateLeftThenScoreTheRightCornerFromThePenaltySpot) {
  celebrate("Left");
  EXPECT_EQ(rule->get_level22_state(), "BAIT_LEFT");
  EXPECT_TRUE(shown("Gameplay/GoalTarget/Keeper/KeeperDiveLeftVisual"));
  EXPECT_TRUE(shown(std::string(kCorners) + "RightCornerTarget/RightCornerTargetVisual/CorrectCornerFrame"));
  shoot_at("Right");
  // Read straight after the kick, before the ball reaches the goal, because the rule decides at
  // kick time whether the shot may count.
  EXPECT_TRUE(rule->has_valid_mind_game_kick_token()) << "kicked from the penalty spot";
  ASSERT_EQ(session.wait_until_judged(4.0), LevelManager::COMPLETED);
  EXPECT_TRUE(rule->has_opposite_corner_completed());
  EXPECT_NE(session.progress_file_text().find("level_22"), std::string::npos) << session.progress_file_text();
}

TEST_F(Level22Test, CelebrateRightThenScoreTheLeftCorner) {
  celebrate("Right");
  shoot_at("Left");
  EXPECT_EQ(session.wait_until_judged(4.0), LevelManager::COMPLETED);
}

// One saved shot: where to celebrate, where to shoot, and which of the rule's two save counters
// must go up.
struct SaveCase {
  const char* name;
  const char* celebrate;  ///< "" for none.
  const char* shot;
  const char* counter;
};

class Level22SaveTest : public Level22Test, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(Level22SaveTest, TheKeeperSavesIt) {
  // Looks at the first character: an empty string starts with its terminating zero, so the
  // celebration is skipped. The pointer itself must not be null.
  if (*GetParam().celebrate) celebrate(GetParam().celebrate);
  shoot_at(GetParam().shot);
  ASSERT_EQ(session.wait_until_judged(4.0), LevelManager::FAILED);
  const std::string counter = GetParam().counter;
  // Turning `counter` into a std::string makes == compare text and not pointers. "direct" selects
  // the direct shot counter, and any other value selects the same side counter.
  EXPECT_EQ(counter == "direct" ? rule->get_direct_shot_save_count() : rule->get_same_side_save_count(), 1);
}

INSTANTIATE_TEST_SUITE_P(Shots, Level22SaveTest,
                         ::testing::Values(SaveCase{"StraightShotWithoutCelebrating", "", "Centre", "direct"},
                                           SaveCase{"CornerShotWithoutCelebrating", "", "Right", "direct"},
                                           SaveCase{"IntoTheKeepersCorner", "Left", "Left", "same"},
                                           SaveCase{"IntoTheCentreAfterABait", "Left", "Centre", "same"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Level22Test, StayingOnThePadThroughTheWindowBaitsAgainOnceItRunsOut) {
  celebrate("Left");
  // The pad switches off during the bait: its leave report clears the hold ring at once.
  session.step(2);
  EXPECT_FALSE(shown(std::string(kPoses) + "CelebrateLeftPose/CelebrateLeftHoldRing"));
  // Runs just past the end of the window, early enough to catch the feedback phase in which the
  // neutral keeper is still hidden.
  session.step_seconds(6.2);
  EXPECT_EQ(rule->get_expired_bait_count(), 1);
  EXPECT_FALSE(shown("Gameplay/GoalTarget/Keeper/KeeperNeutralVisual")) << "no keeper during the feedback";
  // Long enough for the feedback to end and for a whole new hold to finish, without the player
  // moving.
  session.step_seconds(1.2);
  EXPECT_EQ(rule->get_level22_state(), "BAIT_LEFT") << "standing on: a new hold once waiting resumes";
}

TEST_F(Level22Test, WalkingOffThePadDuringTheWindowLeavesNoHoldBehind) {
  celebrate("Left");
  ASSERT_TRUE(session.walk_to(at("Gameplay/PlayerSpawn")));
  // Together with the walk this outlasts both the window and the feedback, so the rule is waiting
  // again.
  session.step_seconds(6.0);
  ASSERT_EQ(rule->get_level22_state(), "WAITING_FOR_CELEBRATION");
  // Longer than the 1.2 s in which the player who stayed on the pad baited the keeper again, so a
  // hold left behind would have had time to commit.
  session.step_seconds(1.5);
  EXPECT_EQ(rule->get_level22_state(), "WAITING_FOR_CELEBRATION") << "no phantom celebration";
  EXPECT_EQ(rule->get_left_pose_hold_time(), 0.0);
  celebrate("Right");
  shoot_at("Left");
  EXPECT_EQ(session.wait_until_judged(4.0), LevelManager::COMPLETED);
}

TEST_F(Level22Test, ResetDuringABaitStartsWaitingAgain) {
  celebrate("Left");
  session.reset_level();
  EXPECT_EQ(rule->get_level22_state(), "WAITING_FOR_CELEBRATION");
  EXPECT_TRUE(shown("Gameplay/GoalTarget/Keeper/KeeperNeutralVisual"));
  // This is the corner the lost bait would have opened. The failure together with a direct shot
  // count of 1 shows that the rule sees no celebration at all, not one on the wrong side.
  shoot_at("Right");
  EXPECT_EQ(session.wait_until_judged(4.0), LevelManager::FAILED) << "the bait does not survive a reset";
  EXPECT_EQ(rule->get_direct_shot_save_count(), 1);

  session.reset_level();
  celebrate("Left");
  shoot_at("Right");
  EXPECT_EQ(session.wait_until_judged(4.0), LevelManager::COMPLETED);
}

TEST_F(Level22Test, ACornerReachedWithoutAValidKickSpendsNothing) {
  // A soft kick rolls toward the right corner while the player goes to celebrate: the ball
  // arrives during the bait, but its kick was taken before the keeper committed.
  shoot_at("Right", 0.2);
  celebrate("Left");
  // Waits for the refused entry itself, for at most 600 steps, and the check below then requires
  // exactly one.
  for (int i = 0; i < 600 && rule->get_invalid_kick_origin_count() == 0; ++i) session.step(1);
  ASSERT_EQ(rule->get_invalid_kick_origin_count(), 1);
  EXPECT_EQ(session.state(), LevelManager::PLAYING);
  EXPECT_TRUE(shown("Gameplay/RouteGuides/ReturnToPenaltySpotGuide"));
  session.wait_until_ball_rests(8.0);

  // Fetch the ball back to the penalty area with soft taps, then bait and score the same corner.
  Area3D* zone = session.node<Area3D>("Gameplay/CelebrationMindGame/PenaltyKickSetup/Level22PenaltyKickZone");
  // Tests the overlap before each tap, so a ball already in the zone is left alone. The charge is
  // the minimum needed for small corrections, and after three taps the assertion below reports
  // where the ball ended up.
  for (int tries = 0; tries < 3 && !zone->overlaps_body(session.ball()); ++tries) {
    ASSERT_TRUE(session.kick_toward(at("Gameplay/BallSpawn"), 0.05));
    session.wait_until_ball_rests(15.0);
  }
  ASSERT_TRUE(zone->overlaps_body(session.ball())) << to_string(session.ball()->get_global_position());
  ASSERT_EQ(session.state(), LevelManager::PLAYING);
  // The first bait may still be running after the taps. Calling celebrate then would return at
  // once on the old commit side, and the shot would depend on what is left of that window.
  for (int i = 0; i < 600 && rule->get_level22_state() != "WAITING_FOR_CELEBRATION"; ++i) session.step(1);
  celebrate("Left");
  shoot_at("Right");
  EXPECT_EQ(session.wait_until_judged(5.0), LevelManager::COMPLETED) << "the corner fires again in the same attempt";
}

// A one-shot volume would be used up by a ball that came in without a valid kick, and the valid
// shot later in the same attempt could not score. This checks the scene's setting directly, so a
// wrong value is reported by corner name.
TEST(Level22Scene, CornerVolumesAreNotOneShotAndTheTwinBoots) {
  test::LevelSession session{kScene};
  ASSERT_TRUE(session.booted());
  for (const char* corner : {"LeftCornerTarget/LeftCornerGoalArea", "RightCornerTarget/RightCornerGoalArea"}) {
    auto* area = session.node<ObjectBasedGoal>(std::string(kCorners) + corner);
    ASSERT_NE(area, nullptr) << corner;
    EXPECT_FALSE(area->one_shot) << corner;
  }
  test::LevelSession twin{"scenes/levels/level_22_celebrate_first_minigame"};
  ASSERT_TRUE(twin.booted());
  EXPECT_NE(twin.node<Level22Rule>("Gameplay/Level22Rule"), nullptr);
}

}  // namespace
}  // namespace qv
