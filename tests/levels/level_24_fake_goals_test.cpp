// Level 24 played as a player would: from the penalty spot, the corner, stripe and flag panels are
// hit in that order, each while its lights show all four frame lights and two symbol lights
// yellow; the shutter then opens and a last kick into the true goal completes the level. The
// decoys, a panel out of turn and a panel outside its lit window fail it.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/log.h"
#include "engine/core/node3d.h"
#include "game/levels/rules/level_24_fake_goals_rule.h"
#include "tests/support/level_session.h"

namespace qv {
namespace {

constexpr const char* kScene = "scenes/levels/level_24_fake_goals";
constexpr const char* kPanels = "Gameplay/FakeGoalPuzzle/PatternLockPanels/";
constexpr const char* kGoals = "Gameplay/FakeGoalPuzzle/GoalCandidates/";
constexpr double kPanelCharge = 0.4;

class Level24Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session.booted());
    rule = session.node<Level24Rule>("Gameplay/Level24Rule");
    ASSERT_NE(rule, nullptr);
  }
  Vector3 at(const std::string& path) const { return session.node<Node3D>(path)->get_global_position(); }
  bool shown(const std::string& path) const { return session.node<Node3D>(path)->is_visible(); }
  Vector3 panel(const std::string& name) const { return at(std::string(kPanels) + name) + Vector3(0, 0, 0.4f); }
  /// Lines up behind the ball toward `target`, as a player does before shooting.
  void line_up(Vector3 target) {
    const Vector3 ball = session.ball()->get_global_position();
    session.aim_along(target - ball);
    session.approach();
    session.aim_along(target - ball);
  }
  /// Lines up on a panel, waits until its lights turn valid (a player watching them), then
  /// shoots; waits until the ball has been judged or brought back.
  void shoot_panel_in_its_window(const char* lock_id, const std::string& panel_name) {
    session.step_seconds(0.3);  // the ball settles back on its spot
    line_up(panel(panel_name));
    for (int frame = 0; frame < 600 && !rule->is_lock_light_state_valid_for_qa(lock_id); ++frame) session.step();
    ASSERT_TRUE(rule->is_lock_light_state_valid_for_qa(lock_id)) << lock_id << " never lit up";
    session.charge_for(kPanelCharge);
    ASSERT_TRUE(session.release()) << lock_id;
    const int step_before = rule->get_pattern_lock_step();
    for (int frame = 0; frame < 180 && rule->get_pattern_lock_step() == step_before && session.state() == LevelManager::PLAYING;
         ++frame)
      session.step();
  }

  test::LevelSession session{kScene};
  Level24Rule* rule = nullptr;
};

TEST_F(Level24Test, ThreePanelsInOrderInTheirWindowsThenTheTrueGoalCompletes) {
  shoot_panel_in_its_window("corner", "CornerLockPanel");
  ASSERT_EQ(rule->get_pattern_lock_step(), 1) << rule->get_level24_state();
  EXPECT_TRUE(shown("Gameplay/PatternMatchDecisionPips/DecisionPip0"));
  shoot_panel_in_its_window("stripe", "StripeLockPanel");
  ASSERT_EQ(rule->get_pattern_lock_step(), 2) << rule->get_level24_state();
  shoot_panel_in_its_window("flag", "FlagLockPanel");
  ASSERT_EQ(rule->get_pattern_lock_step(), 3) << rule->get_level24_state();
  EXPECT_EQ(rule->get_level24_state(), "PATTERN_LOCK_OPENED");
  EXPECT_FALSE(shown(std::string(kGoals) + "TruePatternGoal/TruePatternLockedShutter"));

  session.step_seconds(0.3);
  ASSERT_TRUE(session.kick_toward(at(std::string(kGoals) + "TruePatternGoal"), 0.9));
  ASSERT_EQ(session.wait_until_judged(4.0), LevelManager::COMPLETED) << rule->get_level24_state();
  EXPECT_TRUE(rule->has_true_goal_completed());
  EXPECT_TRUE(shown("Gameplay/PatternMatchDecisionPips/DecisionPip3"));
  EXPECT_NE(session.progress_file_text().find("level_24"), std::string::npos) << session.progress_file_text();
}

TEST_F(Level24Test, ShotAtTheChampionGoalFails) {
  ASSERT_TRUE(session.kick_toward(at(std::string(kGoals) + "ChampionDecoyGoal"), 0.9));
  ASSERT_EQ(session.wait_until_judged(4.0), LevelManager::FAILED);
  EXPECT_EQ(rule->get_champion_decoy_invalid_count(), 1);
  EXPECT_TRUE(shown(std::string(kGoals) + "ChampionDecoyGoal/ChampionDecoyHardInvalidFlash"));
}

struct MissCase {
  const char* name;
  const char* panel;
  const char* shoot_once_lit;  ///< Shoots once this lock's lights are valid (empty: at once).
};

class Level24MissTest : public Level24Test, public ::testing::WithParamInterface<MissCase> {};

TEST_P(Level24MissTest, PanelOutOfTurnOrOutsideItsWindowFails) {
  session.step_seconds(0.3);
  if (*GetParam().shoot_once_lit) {
    for (int frame = 0; frame < 600 && !rule->is_lock_light_state_valid_for_qa(GetParam().shoot_once_lit); ++frame)
      session.step();
    ASSERT_FALSE(rule->is_lock_light_state_valid_for_qa("corner")) << "its window is over";
  }
  ASSERT_TRUE(session.kick_toward(panel(GetParam().panel), kPanelCharge));
  ASSERT_EQ(session.wait_until_judged(3.0), LevelManager::FAILED);
  EXPECT_EQ(rule->get_wrong_lock_hit_count(), 1);
  EXPECT_TRUE(shown(std::string(kPanels) + GetParam().panel + "/" + GetParam().panel + "InvalidFlash"));
}

INSTANTIATE_TEST_SUITE_P(Misses, Level24MissTest,
                         ::testing::Values(MissCase{"StripeFirst", "StripeLockPanel", ""},
                                           MissCase{"CornerAfterItsWindow", "CornerLockPanel", "stripe"}),
                         [](const ::testing::TestParamInfo<MissCase>& row) { return std::string(row.param.name); });

TEST_F(Level24Test, ResetAfterTheFirstPanelStartsTheLocksAndTheLightsOver) {
  shoot_panel_in_its_window("corner", "CornerLockPanel");
  ASSERT_EQ(rule->get_pattern_lock_step(), 1);
  session.reset_level();
  EXPECT_EQ(rule->get_pattern_lock_step(), 0);
  EXPECT_EQ(rule->get_lock_light_cycle_index_for_qa(), 0);
  EXPECT_FALSE(shown("Gameplay/PatternMatchDecisionPips/DecisionPip0"));
  EXPECT_EQ(rule->get_expected_lock_id(), "corner");
  shoot_panel_in_its_window("corner", "CornerLockPanel");
  EXPECT_EQ(rule->get_pattern_lock_step(), 1) << "the first panel opens again from the start";
}

TEST(Level24Scene, AuthoredSceneMeetsTheRulesContract) {
  LogCapture log;
  test::LevelSession session{kScene};
  ASSERT_TRUE(session.booted());
  for (const std::string& error : log.errors()) EXPECT_EQ(error.find("Level24Rule"), std::string::npos) << error;
  auto* rule = session.node<Level24Rule>("Gameplay/Level24Rule");
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(rule->get_tracked_lock_light_count_for_qa("stripe"), 8);
}

TEST(Level24Scene, LightTwinBootsAndCarriesTheRule) {
  test::LevelSession twin{"scenes/levels/level_24_fake_goals_minigame"};
  ASSERT_TRUE(twin.booted());
  EXPECT_NE(twin.node<Level24Rule>("Gameplay/Level24Rule"), nullptr);
}

}  // namespace
}  // namespace qv
