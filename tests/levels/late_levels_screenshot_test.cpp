// The late levels drawn in a real window at level start, each prop where the camera sees it.
#include <gtest/gtest.h>

#include "tests/support/level_prop_shots.h"

namespace qv {
namespace {

using test::LevelShot;

// Runs one check over a table of late levels. Each LevelShot names a level scene and lists props
// in it, each as a node path with a vector beside it. The fixture has no state of its own: it only
// carries the parameter to the shared helper, which does the loading, drawing and comparing, so
// the levels do not affect each other through it.
class LateLevelScreenshotTest : public ::testing::TestWithParam<LevelShot> {};

// The body is one call, so a change to how props are judged belongs in the helper and reaches
// every test that uses it. What differs between levels belongs in the table below.
TEST_P(LateLevelScreenshotTest, PropsAreDrawnWhereTheCameraSeesThemAtLevelStart) {
  test::expect_props_drawn_at_level_start(GetParam(), 6);
}

// Each entry becomes a test of its own, named by level_shot_name, so a failure points to one level
// and can be run alone with a filter. GoogleTest needs those names to be unique and made of
// letters, digits and underscores. The entries are not in level order, which has no effect on the
// checks. Node paths are plain strings that the compiler cannot check, so renaming or moving a
// prop in a scene means changing its path here too.
INSTANTIATE_TEST_SUITE_P(
    Levels, LateLevelScreenshotTest,
    ::testing::Values(
        LevelShot{"scenes/levels/level_15_missing_penalty_spot",
                  {{"Gameplay/MissingPenaltySpotPuzzle/PenaltySpotCandidates/CandidateA/SpotMarker", {0, 0, 0}},
                   {"Gameplay/MissingPenaltySpotPuzzle/PenaltySpotCandidates/RealPenaltySpot/SpotMarker", {0, 0, 0}},
                   {"Gameplay/MissingPenaltySpotPuzzle/PenaltySpotCandidates/CandidateC/SpotMarker", {0, 0, 0}},
                   {"Gameplay/GoalTarget/GoalLockedVisual", {0, 0.9f, 0.3f}}}},
        LevelShot{"scenes/levels/level_16_goalkeeper_mvp",
                  {{"Gameplay/GoalkeeperMvpPuzzle/KeeperCandidates/TrueKeeperTarget/TrueKeeperVisual", {0, 1.2f, 0}},
                   {"Gameplay/GoalkeeperMvpPuzzle/KeeperCandidates/DecoyKeeperA/DecoyKeeperAVisual", {0, 1.2f, 0}}}},
        LevelShot{"scenes/levels/level_17_soccer_bowling",
                  {{"Gameplay/SoccerBowlingPuzzle/BowlingLanes/Lane17/LaneBoard", {0, 0, -4}},
                   {"Gameplay/SoccerBowlingPuzzle/BowlingLanes/Lane17/TruePins/TruePin01/BowlingPinTargetVisual",
                    {0, 0.5f, 0}},
                   {"Gameplay/SoccerBowlingPuzzle/BowlingLanes/Lane17/LaneNumber", {0, 0.5f, 0}}}},
        LevelShot{"scenes/levels/level_19_dont_shoot_too_accurately",
                  {{"Gameplay/OffTargetVarPuzzle/VarFrames/TrueOffTargetTarget/TrueOffTargetVarFrame", {0, 1.4f, 0}},
                   {"Gameplay/OffTargetVarPuzzle/VarFrames/TrueOffTargetTarget/VarHitTargets/TopBeaconDisc", {0, 0.5f, 0.05f}}}},
        LevelShot{"scenes/levels/level_23_bomb_ball",
                  {{"Gameplay/BombDisposalPuzzle/SafeBinSetup/SafeBombBin/BinModel", {0, 0.5f, 0}},
                   {"Gameplay/BombTeammateSetup/BombReceivingZone/ZoneMarker", {0.9f, 0, 0.4f}}}},
        LevelShot{"scenes/levels/level_24_fake_goals",
                  {{"Gameplay/FakeGoalPuzzle/PatternLockPanels/CornerLockPanel/CornerLockPanelVisual", {0.2f, 0.12f, 0.06f}},
                   {"Gameplay/FakeGoalPuzzle/PatternLockPanels/FlagLockPanel/FlagLockPanelVisual", {-0.2f, 0.12f, 0.06f}}}},
        LevelShot{"scenes/levels/level_20_air_goal",
                  {{"Gameplay/GoalTarget/DisabledLowGoalLook/ClosedTape", {-2.5f, 1.58f, 0.1f}}}},
        LevelShot{"scenes/levels/level_21_shy_goal",
                  {{"Gameplay/GoalTarget/MotionTargetGoalFeedback", {0, 2.32f, 0.1f}},
                   {"Gameplay/GoalTarget/TeamColorFeedback", {-3.0f, 1.0f, 0}}}},
        LevelShot{"scenes/levels/level_22_celebrate_first",
                  {{"Gameplay/GoalTarget/Keeper/KeeperNeutralVisual", {0, 1.2f, 0}},
                   {"Gameplay/GoalTarget/GoalCornerTargets/LeftCornerTarget/LeftCornerTargetVisual/NeutralCornerFrame",
                    {0.85f, 1.0f, 0}},
                   {"Gameplay/CelebrationMindGame/CelebrationPoseSetup/CelebrateLeftPose/Pad", {0, 0.02f, 0}},
                   {"Gameplay/CelebrationMindGame/CelebrationPoseSetup/CelebrateRightPose/Pad", {0, 0.02f, 0}}}}),
    test::level_shot_name);

}  // namespace
}  // namespace qv
