// Level 20 played as a player would: a lofted kick over the disabled low goal scores in the
// hidden air goal; the straight low shot fails in the low goal.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/node3d.h"
#include "game/levels/rules/level_20_air_goal_rule.h"
#include "game/player/kick_interactor.h"
#include "tests/support/level_session.h"

namespace qv {
namespace {

// Plays lofted and flat kicks through a LevelSession and checks which of the two goals judges
// them. The fixture turns a pitch and a charge into a kick: it lines up, walks to the ball, raises
// the view and releases. A free helper then steps the flight frame by frame, because the air goal
// may show only for a while. Two parameterised suites feed in kicks that must score high and kicks
// that must fail low, and a last test resets the level in mid-play.
constexpr const char* kScene = "scenes/levels/level_20_air_goal";

class Level20Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session.booted());
    rule = session.node<Level20Rule>("Gameplay/Level20Rule");
    ASSERT_NE(rule, nullptr);
  }
  Vector3 at(const std::string& path) const { return session.node<Node3D>(path)->get_global_position(); }
  bool shown(const std::string& path) const { return session.node<Node3D>(path)->is_visible(); }
  KickInteractor* kicker() const { return session.node<KickInteractor>("Gameplay/Player/KickInteractor"); }
  /// Looks up by mouse until the kick's aim pitch (shown by the aim indicator) reaches `degrees`.
  void look_up_to(float degrees) {
    PlayerController* player = session.player();
    // Each round moves the mouse by 4 upwards and steps a frame, so the pitch is read afresh after
    // the player has handled the motion. The loop ends at the first pitch at or above `degrees`,
    // which can overshoot by up to one motion. The limit of 200 keeps it from hanging if the pitch
    // stops short of the target; the kick is then taken at the pitch reached.
    for (int i = 0; i < 200 && kicker()->get_aim_pitch_degrees() < degrees; ++i) {
      player->apply_aim_mouse_motion({0.0f, -4.0f});
      session.step(1);
    }
  }
  /// Lines up behind the ball toward the low goal, looks up and kicks with `charge` seconds.
  void lofted_kick(float pitch_degrees, double charge) {
    const Vector3 goal = at("Gameplay/GoalTarget");
    session.aim_along(goal - session.ball()->get_global_position());
    session.approach();
    // Aims again because the approach moves the player, so the kick follows the line from ball to
    // goal. The pitch is raised only after both aimings, so neither of them can undo it.
    session.aim_along(goal - session.ball()->get_global_position());
    look_up_to(pitch_degrees);
    session.charge_for(charge);
    ASSERT_TRUE(session.release());
  }

  test::LevelSession session{kScene};
  Level20Rule* rule = nullptr;
};

/// Steps until the level is judged, noting whether the air goal showed during the flight.
int judged_after_flight(test::LevelSession& session, Level20Rule& rule, bool& revealed) {
  revealed = false;
  // The limit of 600 steps ends a flight that is never judged; the function then returns PLAYING,
  // which fails the caller's comparison instead of hanging the test.
  for (int i = 0; i < 600 && session.state() == LevelManager::PLAYING; ++i) {
    session.step(1);
    // Once true it stays true, so a goal that shows for a single frame and hides again is still
    // noted.
    revealed = revealed || rule.is_air_goal_revealed();
  }
  return session.state();
}

struct LoftCase {
  const char* name;
  float pitch_degrees;
  double charge_seconds;
};

class Level20LoftTest : public Level20Test, public ::testing::WithParamInterface<LoftCase> {};

TEST_P(Level20LoftTest, LoftedKickOverTheLowGoalScoresInTheAirGoal) {
  // Without this check, a goal that was visible from the beginning would also pass the check on
  // the reveal.
  EXPECT_FALSE(shown("Gameplay/AirGoalPuzzle/HighAirGoalTarget/HighAirGoalVisual")) << "hidden at the start";
  lofted_kick(GetParam().pitch_degrees, GetParam().charge_seconds);
  bool revealed = false;
  ASSERT_EQ(judged_after_flight(session, *rule, revealed), LevelManager::COMPLETED);
  EXPECT_TRUE(revealed) << "the goal shows while the ball flies high near it";
  EXPECT_TRUE(rule->has_true_air_goal_completed());
  // Ties the completion to height: a ball last recorded below 2.8 did not score in the air goal as
  // intended.
  EXPECT_GE(rule->get_last_ball_height(), 2.8);
  EXPECT_TRUE(shown("Gameplay/AirGoalPuzzle/HighAirGoalTarget/HighAirGoalVisual"));
  EXPECT_NE(session.progress_file_text().find("level_20"), std::string::npos) << session.progress_file_text();
}

// A band of aims and charges a player finds in a few tries, not one exact kick.
INSTANTIATE_TEST_SUITE_P(Kicks, Level20LoftTest,
                         ::testing::Values(LoftCase{"HighAimMediumCharge", 26.0f, 0.5},
                                           LoftCase{"HighestAimStrongCharge", 28.0f, 0.75},
                                           LoftCase{"ModerateAimStrongCharge", 22.0f, 0.8}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A pitch of 0 stands for a plain kick without looking up; a positive one goes through
// lofted_kick.
struct LowCase {
  const char* name;
  float pitch_degrees;
  double charge_seconds;
};

class Level20LowShotTest : public Level20Test, public ::testing::WithParamInterface<LowCase> {};

TEST_P(Level20LowShotTest, ShotsIntoTheLowGoalFail) {
  // The loft of 18 degrees lies under the lowest pitch that scores above, 22, so together the
  // suites bracket the aim needed to clear the low goal.
  if (GetParam().pitch_degrees > 0.0f)
    lofted_kick(GetParam().pitch_degrees, GetParam().charge_seconds);
  else
    ASSERT_TRUE(session.kick_toward(at("Gameplay/GoalTarget"), GetParam().charge_seconds));
  bool revealed = false;
  ASSERT_EQ(judged_after_flight(session, *rule, revealed), LevelManager::FAILED);
  EXPECT_TRUE(rule->has_disabled_low_goal_failed());
  EXPECT_FALSE(rule->has_true_air_goal_completed());
  EXPECT_TRUE(shown("Gameplay/GoalTarget/DisabledLowGoalFlash"));
}

INSTANTIATE_TEST_SUITE_P(Shots, Level20LowShotTest,
                         ::testing::Values(LowCase{"StraightShot", 0.0f, 0.6}, LowCase{"TooFlatALoft", 18.0f, 0.6}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Level20Test, ResetAfterARevealHidesTheGoalAndTheLoftWorksAgain) {
  lofted_kick(28.0f, 0.9);  // over everything
  // Stops on the first frame that counts a reveal, or after 120 frames, so the reset happens while
  // the kick is still playing out. The count must be exactly 1, which also catches a reveal that
  // never came.
  for (int i = 0; i < 120 && rule->get_high_air_goal_reveal_count() == 0; ++i) session.step(1);
  ASSERT_EQ(rule->get_high_air_goal_reveal_count(), 1);
  session.reset_level();
  EXPECT_EQ(session.state(), LevelManager::PLAYING);
  EXPECT_EQ(rule->get_high_air_goal_reveal_count(), 0);
  EXPECT_FALSE(shown("Gameplay/AirGoalPuzzle/HighAirGoalTarget/HighAirGoalVisual"));

  lofted_kick(26.0f, 0.5);
  bool revealed = false;
  EXPECT_EQ(judged_after_flight(session, *rule, revealed), LevelManager::COMPLETED);
}

TEST(Level20Scene, LightTwinBootsAndCarriesTheRule) {
  test::LevelSession twin{"scenes/levels/level_20_air_goal_minigame"};
  ASSERT_TRUE(twin.booted());
  EXPECT_NE(twin.node<Level20Rule>("Gameplay/Level20Rule"), nullptr);
}

}  // namespace
}  // namespace qv
