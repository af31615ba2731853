// The rule levels and the tutorial drawn in a real window at level start, each prop where the
// camera sees it.
#include <gtest/gtest.h>

#include "tests/support/level_prop_shots.h"

namespace qv {
namespace {

using test::LevelShot;

// Runs one shared check over a table of levels, each row pairing a scene with the props to look
// for in it. GoogleTest turns each row into a test of its own, the body hands the row to a helper
// shared through the test support code, and the helper does the drawing and judging. The fixture
// holds no state, so no row depends on another having run first, and covering another level takes
// a new row and no new test code.
class RuleLevelsScreenshotTest : public ::testing::TestWithParam<LevelShot> {};

TEST_P(RuleLevelsScreenshotTest, PropsAreDrawnWhereTheCameraSeesThemAtLevelStart) {
  // GetParam() is valid only inside a running parameterized test, so the row is read here and
  // passed on whole; the 9 is the same for every level, and changing it affects all rows at once.
  test::expect_props_drawn_at_level_start(GetParam(), 9);
}

// The outer braces of a row hold its list of props and each inner pair is a node path with a
// point, so a single prop still needs both levels. The point goes with its node and is no world
// position: in level_06_2 two separate door signs both use {0, 2.6, 0.1}. Paths are plain strings,
// so renaming a node in a scene still compiles and the row must be changed by hand. The last
// argument names each test from its row; GoogleTest needs those names to be unique and free of
// slashes, so a raw scene path would not do.
INSTANTIATE_TEST_SUITE_P(
    Levels, RuleLevelsScreenshotTest,
    ::testing::Values(
        LevelShot{"scenes/levels/level_00_tutorial",
                  {{"Gameplay/TutorialGuides/MoveGuide", {0, 0.05f, 1.0f}}}},
        LevelShot{"scenes/levels/level_02_moving_decoy", {{"Gameplay/MovingKeeper/KeeperVisual", {0, 1.25f, 0}}}},
        LevelShot{"scenes/levels/level_03_1_rebound_intro",
                  {{"Environment/BounceWalls/LeftBounceWall", {0.1f, 1.0f, 0}},
                   {"Gameplay/HiddenScoreGoal/HiddenGoalVisual", {0, 3.0f, 0}}}},
        LevelShot{"scenes/levels/level_03_reverse_goal",
                  {{"Environment/BounceWalls/LeftBounceWall", {0.1f, 1.0f, 0}},
                   {"Gameplay/PressureButton", {0, 0.1f, 0}}}},
        LevelShot{"scenes/levels/level_04_dont_kick", {{"Gameplay/GoalTarget", {0, 2.2f, 0}}}},
        LevelShot{"scenes/levels/level_05_referee_whistle",
                  {{"Gameplay/Referee/RefereeFigure", {0, 1.25f, 0}},
                   {"Gameplay/GoalTarget/GoalInactiveVisual", {0, 1.6f, 0.1f}}}},
        LevelShot{"scenes/levels/level_06_1_goal_side_sign", {{"Gameplay/DoorSigns/TrueDoorSign/SignModel", {0, 2.6f, 0.1f}}}},
        LevelShot{"scenes/levels/level_06_2_two_door_signs",
                  {{"Gameplay/DoorSigns/TrueDoorSign/SignModel", {0, 2.6f, 0.1f}},
                   {"Gameplay/DoorSigns/SecondDoorSign/SignModel", {0, 2.6f, 0.1f}}}},
        LevelShot{"scenes/levels/level_06_read_the_sign",
                  {{"Gameplay/DoorSigns/TrueDoorSign/SignModel", {0, 2.6f, 0.1f}},
                   {"Gameplay/DoorSigns/SideDoorSignLeft/SignModel", {0, 2.6f, 0.1f}}}},
        LevelShot{"scenes/levels/level_07_true_false_ball",
                  {{"Gameplay/Balls/DecoyBallLeft", {0, 0, 0}}, {"Gameplay/Balls/RealBall", {0, 0, 0}}}},
        LevelShot{"scenes/levels/level_08_equals_what",
                  {{"Gameplay/GoalTarget/NumberDisplay", {0.35f, 0.5f, 0}},
                   {"Gameplay/EquationProps/RedCones", {-5.4f, 0.25f, -2}}}},
        LevelShot{"scenes/levels/level_09_relay_rebound",
                  {{"Gameplay/Teammate/TeammateFigure", {0, 1.2f, 0}},
                   {"Gameplay/WallStamps/TrueWallStamp/StampModel", {0, 1.25f, 0.2f}},
                   {"Gameplay/WallStamps/DecoyWallStamp/StampModel", {0, 1.25f, 0.2f}}}},
        LevelShot{"scenes/levels/level_10_trophy_gate",
                  {{"Gameplay/TrophyGate/TrophyModel", {0, 0.4f, 0}},
                   {"Gameplay/GoalTarget/GoalLockedVisual", {0, 1.6f, 0.1f}}}},
        LevelShot{"scenes/levels/level_11_onside_return",
                  {{"Gameplay/OnsideReturn/OffsideStatusVisual", {0.5f, 1.8f, 0}},
                   {"Gameplay/OnsideReturn/ZonePad", {0, 0, 0}}}},
        LevelShot{"scenes/levels/level_12_goal_frame",
                  {{"Gameplay/GoalTarget/GoalFrameHintPulse/PulseCrossbar", {0, 0, 0}},
                   {"Gameplay/FrameClue/ClueSpot", {0, 0.02f, 0}}}},
        LevelShot{"scenes/levels/level_13_stand_goal",
                  {{"Gameplay/StandGoalPuzzle/StandSigns/StandSection13/SignModel", {0, 1.45f, -1.0f}},
                   {"Gameplay/StandGoalPuzzle/StandTarget", {0, 1.2f, -1.0f}}}},
        LevelShot{"scenes/levels/level_14_corner_flag_not_corner",
                  {{"Gameplay/CornerFlagPuzzle/DecoyCornerFlags/NorthWestDecoyFlag/CornerFlag", {0, 1.33f, 0.2f}},
                   {"Gameplay/CornerFlagPuzzle/TrueFlagTarget/TrueFlag", {0, 1.95f, 0.35f}}}}),
    test::level_shot_name);

}  // namespace
}  // namespace qv
