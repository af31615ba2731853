// Level 15 played as a player would: step on both decoy spots, stand on the real spot until the
// goal opens, then score; the obvious shot into the closed goal fails.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/node3d.h"
#include "game/app/level_progress_store.h"
#include "game/levels/rules/level_15_missing_penalty_spot_rule.h"
#include "tests/support/level_session.h"

namespace qv {
namespace {

// Moves the player over the candidate spots by node name, with positions read from the scene, and
// checks the rule's state, counters and hold time along with the visuals. Both decoys have to be
// stepped on before the real spot; then a stay of three seconds on it opens the goal, and a shot
// completes the level. Stepping on the real spot too early fails the level without any kick. A
// table of routes covers the orders of stepping, and single tests cover the hold, resets and the
// lighter scene.
constexpr const char* kScene = "scenes/levels/level_15_missing_penalty_spot";
// Ends in a slash, so a spot's name can be added directly.
constexpr const char* kSpots = "Gameplay/MissingPenaltySpotPuzzle/PenaltySpotCandidates/";

class Level15Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session.booted());
    rule = session.node<Level15MissingPenaltySpotRule>("Gameplay/Level15MissingPenaltySpotRule");
    ASSERT_NE(rule, nullptr);
  }
  /// A candidate spot, or the player's spawn as a waypoint off every spot.
  Vector3 spot(const std::string& name) const {
    // The spawn does not sit under the candidates, so it needs its own path.
    const std::string path = name == "PlayerSpawn" ? "Gameplay/PlayerSpawn" : std::string(kSpots) + name;
    return session.node<Node3D>(path)->get_global_position();
  }
  Node3D* visual(const std::string& path) const { return session.node<Node3D>(path); }
  void walk_onto(const std::string& name) { ASSERT_TRUE(session.walk_around_ball_to(spot(name))) << name; }
  void shoot_at_goal() {
    const Vector3 goal = session.node<Node3D>("Gameplay/GoalTarget")->get_global_position();
    // The target lies one unit to the +z side of the goal's node, whose position comes from the
    // scene instead of a constant.
    ASSERT_TRUE(session.kick_toward(goal + Vector3(0, 0, 1), 0.85));
  }

  test::LevelSession session{kScene};
  Level15MissingPenaltySpotRule* rule = nullptr;
};

TEST_F(Level15Test, BothDecoysThenThreeSecondsOnTheRealSpotOpenTheGoalForTheWinningShot) {
  walk_onto("CandidateA");
  walk_onto("CandidateC");
  EXPECT_TRUE(rule->is_real_spot_unlocked());
  EXPECT_TRUE(visual(std::string(kSpots) + "CandidateA/CandidateAEliminatedMark")->is_visible());
  walk_onto("RealPenaltySpot");
  EXPECT_EQ(rule->get_current_spot_id(), "RealPenaltySpot");
  // Slightly longer than the three-second hold, so the exact frame of arrival does not matter.
  session.step_seconds(3.2);
  ASSERT_EQ(rule->get_level15_state(), "SPOT_CONFIRMED");
  EXPECT_TRUE(visual("Gameplay/GoalTarget/GoalOpenVisual")->is_visible());
  EXPECT_FALSE(visual("Gameplay/GoalTarget/GoalLockedVisual")->is_visible());
  EXPECT_TRUE(visual("Gameplay/RouteGuides/ReturnToBallGuide")->is_visible());

  shoot_at_goal();
  ASSERT_EQ(session.wait_until_judged(4.0), LevelManager::COMPLETED);
  EXPECT_TRUE(rule->has_open_goal_completed());
  EXPECT_NE(session.progress_file_text().find("level_15"), std::string::npos) << session.progress_file_text();
}

TEST_F(Level15Test, ShotIntoTheClosedGoalFails) {
  shoot_at_goal();
  ASSERT_EQ(session.wait_until_judged(4.0), LevelManager::FAILED);
  EXPECT_TRUE(rule->has_closed_goal_failed());
  EXPECT_TRUE(visual("Gameplay/GoalTarget/GoalInvalidFlash")->is_visible());
  EXPECT_TRUE(visual("Gameplay/GoalTarget/GoalLockedVisual")->is_visible()) << "the closed goal stays locked";
  // Relies on the session's progress file having no entry for this level at the start.
  EXPECT_EQ(session.progress_file_text().find("level_15"), std::string::npos);
}

TEST_F(Level15Test, ResetMidSolutionForgetsEliminatedDecoysAndTheHold) {
  walk_onto("CandidateA");
  walk_onto("CandidateC");
  walk_onto("RealPenaltySpot");
  session.step_seconds(1.5);
  // Makes sure there is a hold to lose; otherwise the zero after the reset would prove nothing.
  ASSERT_GT(rule->get_real_spot_hold_progress(), 1.0);
  session.reset_level();
  EXPECT_EQ(rule->get_level15_state(), "SEARCHING_SPOT");
  EXPECT_EQ(rule->get_invalid_spots_seen_count(), 0);
  EXPECT_EQ(rule->get_real_spot_hold_progress(), 0.0);
  EXPECT_FALSE(visual(std::string(kSpots) + "CandidateA/CandidateAEliminatedMark")->is_visible());

  walk_onto("RealPenaltySpot");
  // No kick is made: stepping on the spot is itself the failure, and the state already shows it
  // when the walk returns.
  EXPECT_EQ(session.state(), LevelManager::FAILED) << "the decoys must be stepped on again after a reset";
  // This reset goes through the input action, unlike the direct call above, and the ten frames
  // give it time to take effect before the next walk.
  session.tap("reset_level");
  session.step(10);
  walk_onto("CandidateA");
  walk_onto("CandidateC");
  walk_onto("RealPenaltySpot");
  session.step_seconds(3.2);
  shoot_at_goal();
  EXPECT_EQ(session.wait_until_judged(4.0), LevelManager::COMPLETED);
}

// One route and what it must lead to. decoy_steps counts every arrival on a decoy, while
// eliminated counts different decoys: A, C, A gives 3 steps but 2 eliminated.
struct SpotRoute {
  const char* what;
  std::vector<std::string> spots;
  int expected_state;
  int decoy_steps;
  int eliminated;
};

class Level15RouteTest : public Level15Test, public ::testing::WithParamInterface<SpotRoute> {};

TEST_P(Level15RouteTest, DecoyStepsCountEachTimeAndTheRealSpotNeedsBothDecoys) {
  const SpotRoute& route = GetParam();
  for (const std::string& name : route.spots) walk_onto(name);
  EXPECT_EQ(session.state(), route.expected_state) << route.what;
  EXPECT_EQ(rule->get_invalid_spot_trigger_count(), route.decoy_steps) << route.what;
  EXPECT_EQ(rule->get_invalid_spots_seen_count(), route.eliminated) << route.what;
  // The flags and visuals of an early step apply only to failing routes; a route that stays
  // PLAYING is judged by its counters alone.
  if (route.expected_state == LevelManager::FAILED) {
    EXPECT_TRUE(rule->has_premature_real_spot_failed());
    EXPECT_TRUE(visual("Gameplay/GoalTarget/GoalInvalidFlash")->is_visible());
    // Differs from a shot into the closed goal, after which the locked visual stays on.
    EXPECT_FALSE(visual("Gameplay/GoalTarget/GoalLockedVisual")->is_visible()) << "no goal look after a too-early step";
  }
}

// A second step on the same decoy needs a stop elsewhere first, which is why PlayerSpawn stands
// between the two visits to CandidateA. That route counts 2 steps but only 1 eliminated decoy, so
// the real spot still fails.
INSTANTIATE_TEST_SUITE_P(
    Routes, Level15RouteTest,
    ::testing::Values(SpotRoute{"real spot first", {"RealPenaltySpot"}, LevelManager::FAILED, 0, 0},
                      SpotRoute{"after one decoy", {"CandidateC", "RealPenaltySpot"}, LevelManager::FAILED, 1, 1},
                      SpotRoute{"back to a decoy after both", {"CandidateA", "CandidateC", "CandidateA"}, LevelManager::PLAYING, 3, 2},
                      SpotRoute{"the same decoy twice, then the real spot",
                                {"CandidateA", "PlayerSpawn", "CandidateA", "RealPenaltySpot"},
                                LevelManager::FAILED, 2, 1}));

TEST_F(Level15Test, LeavingTheRealSpotBeforeThreeSecondsRestartsTheHold) {
  walk_onto("CandidateA");
  walk_onto("CandidateC");
  walk_onto("RealPenaltySpot");
  // Long enough to light the first progress segment, but short of the three seconds that would
  // open the goal.
  session.step_seconds(1.8);
  EXPECT_TRUE(visual(std::string(kSpots) + "RealPenaltySpot/RealPenaltySpotHoldProgress/ProgressSegment1")->is_visible());
  // Leaves the real spot for a decoy that is already eliminated, which costs nothing but the hold.
  walk_onto("CandidateC");
  EXPECT_EQ(rule->get_real_spot_hold_progress(), 0.0);
  EXPECT_FALSE(visual(std::string(kSpots) + "RealPenaltySpot/RealPenaltySpotHoldProgress/ProgressSegment1")->is_visible());
  walk_onto("RealPenaltySpot");
  // If the first stay still counted, 1.8 + 2.0 = 3.8 seconds would have confirmed the spot by now.
  // From zero, only the further 1.2 brings the stay to 3.2 and past the limit.
  session.step_seconds(2.0);
  EXPECT_EQ(rule->get_level15_state(), "SEARCHING_SPOT") << "the second stay started from 0";
  session.step_seconds(1.2);
  EXPECT_EQ(rule->get_level15_state(), "SPOT_CONFIRMED");
}

// Uses no fixture because it boots a different scene. The twin must carry the same rule at the
// same path and the same level key as the full level.
TEST(Level15Scene, LightTwinBootsAndCarriesTheRule) {
  test::LevelSession twin{"scenes/levels/level_15_missing_penalty_spot_minigame"};
  ASSERT_TRUE(twin.booted());
  EXPECT_NE(twin.node<Level15MissingPenaltySpotRule>("Gameplay/Level15MissingPenaltySpotRule"), nullptr);
  EXPECT_EQ(twin.level()->level_key, "level_15");
}

}  // namespace
}  // namespace qv
