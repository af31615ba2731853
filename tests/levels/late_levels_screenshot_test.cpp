// The late levels drawn in a real window at level start, each prop where the camera sees it.
#include <gtest/gtest.h>

#include "tests/support/level_prop_shots.h"

namespace qv {
namespace {

using test::LevelShot;

class LateLevelScreenshotTest : public ::testing::TestWithParam<LevelShot> {};

TEST_P(LateLevelScreenshotTest, PropsAreDrawnWhereTheCameraSeesThemAtLevelStart) {
  test::expect_props_drawn_at_level_start(GetParam(), 6);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, LateLevelScreenshotTest,
    ::testing::Values(
        LevelShot{"scenes/levels/level_15_missing_penalty_spot",
                  {{"Gameplay/MissingPenaltySpotPuzzle/PenaltySpotCandidates/CandidateA/SpotMarker", {0, 0, 0}},
                   {"Gameplay/MissingPenaltySpotPuzzle/PenaltySpotCandidates/RealPenaltySpot/SpotMarker", {0, 0, 0}},
                   {"Gameplay/MissingPenaltySpotPuzzle/PenaltySpotCandidates/CandidateC/SpotMarker", {0, 0, 0}},
                   {"Gameplay/GoalTarget/GoalLockedVisual", {0, 0.9f, 0.3f}}}},
        LevelShot{"scenes/levels/level_17_soccer_bowling",
                  {{"Gameplay/SoccerBowlingPuzzle/BowlingLanes/Lane17/LaneBoard", {0, 0, -4}},
                   {"Gameplay/SoccerBowlingPuzzle/BowlingLanes/Lane17/TruePins/TruePin01/BowlingPinTargetVisual",
                    {0, 0.5f, 0}},
                   {"Gameplay/SoccerBowlingPuzzle/BowlingLanes/Lane17/LaneNumber", {0, 0.5f, 0}}}},
        LevelShot{"scenes/levels/level_23_bomb_ball",
                  {{"Gameplay/BombDisposalPuzzle/SafeBinSetup/SafeBombBin/BinModel", {0, 0.5f, 0}},
                   {"Gameplay/BombTeammateSetup/BombReceivingZone/ZoneMarker", {0.9f, 0, 0.4f}}}},
        LevelShot{"scenes/levels/level_24_fake_goals",
                  {{"Gameplay/FakeGoalPuzzle/PatternLockPanels/CornerLockPanel/CornerLockPanelVisual", {0.2f, 0.12f, 0.06f}},
                   {"Gameplay/FakeGoalPuzzle/PatternLockPanels/FlagLockPanel/FlagLockPanelVisual", {-0.2f, 0.12f, 0.06f}}}}),
    test::level_shot_name);

}  // namespace
}  // namespace qv
