// Level 16 played as a player would: both goals are traps; passing the ball to each of the three
// keepers (each catches it, and the player walks over to pass it on) completes the level.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/core/node3d.h"
#include "game/levels/rules/level_16_goalkeeper_mvp_rule.h"
#include "tests/support/level_session.h"

namespace qv {
namespace {

// Boots the level scene in a LevelSession, kicks the ball about with simulated player input, and
// judges the result by the level state, the rule's getters and the visibility of feedback nodes.
// The fixture finds the rule node once and keeps the pointer for the test. Passes build on each
// other: a pass starts from wherever the previous one left the ball, so the order of calls decides
// the distances and charges used.
constexpr const char* kScene = "scenes/levels/level_16_goalkeeper_mvp";
constexpr const char* kKeepers = "Gameplay/GoalkeeperMvpPuzzle/KeeperCandidates/";

class Level16Test : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test and skips the body when a fatal assertion fails
  // here, so the tests can use rule without checking it again.
  void SetUp() override {
    ASSERT_TRUE(session.booted());
    rule = session.node<Level16GoalkeeperMvpRule>("Gameplay/Level16GoalkeeperMvpRule");
    ASSERT_NE(rule, nullptr);
  }
  Vector3 at(const std::string& path) const { return session.node<Node3D>(path)->get_global_position(); }
  bool shown(const std::string& path) const { return session.node<Node3D>(path)->is_visible(); }
  /// Passes the ball to a keeper, firmer for a longer way, and waits until it stops.
  void pass_to(const std::string& keeper) {
    const Vector3 target = at(kKeepers + keeper);
    const float distance = glm::distance(session.ball()->get_global_position(), target);
    // The charge grows with distance and is held between 0.3 and 0.8: 6 units give 0.1 + 0.33 =
    // 0.43, while anything under about 3.6 gets 0.3 and anything over about 12.7 gets 0.8. A
    // failed ASSERT leaves only this helper, so the tests check the rule themselves after a pass.
    ASSERT_TRUE(session.kick_toward(target, std::clamp(0.1 + 0.055 * double(distance), 0.3, 0.8))) << keeper;
    // Lets the kick take effect first, so that the wait for rest does not begin on a ball that has
    // hardly left.
    session.step_seconds(0.5);
    session.wait_until_ball_rests(4.0);
  }

  test::LevelSession session{kScene};
  Level16GoalkeeperMvpRule* rule = nullptr;
};

TEST_F(Level16Test, BallPassedToAllThreeKeepersCompletes) {
  pass_to("TrueKeeperTarget");
  ASSERT_TRUE(rule->has_true_keeper_completed());
  EXPECT_LT(glm::distance(session.ball()->get_global_position(), at(std::string(kKeepers) + "TrueKeeperTarget")), 2.0f)
      << "the keeper holds the ball where it reached him";
  EXPECT_TRUE(shown(std::string(kKeepers) + "TrueKeeperTarget/KeeperReceiveSuccessFlash"));
  pass_to("DecoyKeeperA");
  ASSERT_TRUE(rule->has_decoy_keeper_a_completed());
  pass_to("DecoyKeeperB");
  ASSERT_EQ(session.wait_until_judged(2.0), LevelManager::COMPLETED) << rule->get_keeper_receive_count();
  EXPECT_NE(session.progress_file_text().find("level_16"), std::string::npos) << session.progress_file_text();
}

TEST_F(Level16Test, ShotAtTheGoalFails) {
  ASSERT_TRUE(session.kick_toward(at("Gameplay/GoalTarget"), 0.9));
  ASSERT_EQ(session.wait_until_judged(4.0), LevelManager::FAILED);
  EXPECT_TRUE(rule->has_empty_goal_failed());
  EXPECT_TRUE(shown("Gameplay/GoalTarget/EmptyGoalInvalidFlash"));
}

TEST_F(Level16Test, ResetAfterOneKeeperServesThemAllAgainFromTheStart) {
  pass_to("DecoyKeeperA");
  ASSERT_EQ(rule->get_keeper_receive_count(), 1);
  session.reset_level();
  EXPECT_EQ(rule->get_keeper_receive_count(), 0);
  EXPECT_FALSE(shown(std::string(kKeepers) + "DecoyKeeperA/KeeperReceiveSuccessFlash"));
  // The keepers are served in another order than in the completion test, so this also shows that
  // the order does not matter.
  pass_to("DecoyKeeperA");
  pass_to("TrueKeeperTarget");
  pass_to("DecoyKeeperB");
  EXPECT_EQ(session.wait_until_judged(2.0), LevelManager::COMPLETED);
}

TEST(Level16Scene, LightTwinBootsAndCarriesTheRule) {
  test::LevelSession twin{"scenes/levels/level_16_goalkeeper_mvp_minigame"};
  ASSERT_TRUE(twin.booted());
  EXPECT_NE(twin.node<Level16GoalkeeperMvpRule>("Gameplay/Level16GoalkeeperMvpRule"), nullptr);
}

}  // namespace
}  // namespace qv
