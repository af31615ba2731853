// Level 12 played as a player would: a shot into the net fails; a shot that strikes a post or the
// crossbar completes, with or without a visit to the clue spot first.
#include <gtest/gtest.h>

#include "engine/physics/area3d.h"
#include "game/levels/rules/level12_goal_frame_rule.h"
#include "tests/support/level_session.h"

namespace qv::test {
namespace {

// Aims kicks at chosen points of the goal and checks which part the rule says was struck, together
// with the verdict and the saved progress. Post shots run as one parametrised test over a table of
// aims and charges, while the crossbar shot is built by hand from the session's smaller steps
// because it needs a raised view. The remaining tests cover the net, the clue and resets. Visiting
// the clue is optional for completing the level, so the post shots leave it out.
constexpr Vector3 kGoalCentre{0.0f, 0.0f, -12.0f};
constexpr Vector3 kClueSpot{-7.0f, 0.0f, -3.0f};

class Level12Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session.booted());
    rule = session.node<Level12GoalFrameRule>("Gameplay/Level12GoalFrameRule");
    ASSERT_NE(rule, nullptr);
  }
  void visit_the_clue() {
    ASSERT_TRUE(session.walk_to(kClueSpot, 10.0, 0.4f));
    // Nothing steps between the walk and this check, so the clue has to register during the walk
    // itself.
    ASSERT_TRUE(rule->has_seen_frame_clue());
  }
  LevelSession session{"scenes/levels/level_12_goal_frame"};
  Level12GoalFrameRule* rule = nullptr;
};

// One row of the post table. The name becomes part of the test's name, so it must be unique and
// hold only letters, digits or underscores; struck is the target name the rule has to report.
struct PostShot {
  const char* name;
  Vector3 aim;
  double charge;
  const char* struck;
};

// Joins the level fixture with the parameter interface, so a TEST_P body has both the session and
// GetParam. The plain TEST_F tests stay on the base fixture and run once each.
class Level12PostShotTest : public Level12Test, public ::testing::WithParamInterface<PostShot> {};

TEST_P(Level12PostShotTest, AShotThatStrikesThePostCompletes) {
  const PostShot& shot = GetParam();
  ASSERT_TRUE(session.kick_toward(shot.aim, shot.charge));
  ASSERT_EQ(session.wait_until_judged(5.0), LevelManager::COMPLETED)
      << "ball at " << to_string(session.ball()->get_global_position());
  EXPECT_TRUE(rule->has_frame_goal_completed());
  EXPECT_EQ(rule->get_last_frame_target_name(), shot.struck);
  EXPECT_NE(session.progress_file_text().find("level_12"), std::string::npos);
}

// The post's centre and a little to either side of it, at an easy and a firmer charge.
INSTANTIATE_TEST_SUITE_P(
    Aims, Level12PostShotTest,
    ::testing::Values(PostShot{"LeftPostCentre", {-3.0f, 0.0f, -12.0f}, 0.45, "LeftPostScoreArea"},
                      PostShot{"LeftPostInside", {-2.8f, 0.0f, -12.0f}, 0.6, "LeftPostScoreArea"},
                      PostShot{"LeftPostOutside", {-3.2f, 0.0f, -12.0f}, 0.35, "LeftPostScoreArea"},
                      PostShot{"RightPostCentre", {3.0f, 0.0f, -12.0f}, 0.5, "RightPostScoreArea"},
                      PostShot{"RightPostInside", {2.8f, 0.0f, -12.0f}, 0.4, "RightPostScoreArea"}),
    [](const ::testing::TestParamInfo<PostShot>& param) { return std::string(param.param.name); });

TEST_F(Level12Test, ALoftedShotLookingUpHighStrikesTheCrossbar) {
  // Lined up on the goal's centre, the view tilted well up by look input, a firm kick.
  const Vector3 line = kGoalCentre - session.ball()->get_global_position();
  // The line is a fixed direction worked out before the player moves, so both aims use the same
  // one.
  session.aim_along(line);
  session.approach();
  // The approach comes between the two aims, so the view is put back on the line before the tilt
  // is measured from the current pitch.
  session.aim_along(line);
  PlayerController* player = session.player();
  // The angle still missing to 30 degrees: a view that looks 10 degrees down needs 40 degrees
  // more.
  const float up = deg_to_rad(30.0f) - player->get_camera_pitch();
  // Dividing by the sensitivity turns the angle into mouse travel, and the minus sign is there
  // because negative y raises the view. An angle of 0.7 at a sensitivity of 0.002 gives a y of
  // -350.
  player->apply_aim_mouse_motion({0.0f, -up / player->mouse_sensitivity});
  session.step(1);
  session.charge_for(0.75);
  ASSERT_TRUE(session.release());
  ASSERT_EQ(session.wait_until_judged(5.0), LevelManager::COMPLETED)
      << "ball at " << to_string(session.ball()->get_global_position());
  EXPECT_EQ(rule->get_last_frame_target_name(), "CrossbarScoreArea");
}

TEST_F(Level12Test, ShotsIntoTheNetFailIncludingOneThatPassesInsideThePost) {
  struct Shot {
    Vector3 aim;
    double charge;
  } shots[] = {{kGoalCentre, 0.5}, {{-2.2f, 0.0f, -12.0f}, 0.45}};
  for (const Shot& shot : shots) {
    SCOPED_TRACE(shot.aim.x);
    ASSERT_TRUE(session.kick_toward(shot.aim, shot.charge));
    ASSERT_EQ(session.wait_until_judged(5.0), LevelManager::FAILED);
    EXPECT_TRUE(rule->has_net_goal_failed());
    EXPECT_FALSE(rule->has_frame_goal_completed());
    EXPECT_TRUE(session.node<Node3D>("Gameplay/GoalTarget/GoalNetInvalidFlash")->is_visible());
    EXPECT_EQ(session.progress_file_text().find("level_12"), std::string::npos);
    // Done at the end of each pass, after the checks, so the next shot starts from a playing
    // level.
    session.reset_level();
  }
}

TEST_F(Level12Test, TheClueFlaresTheFrameAndGuidesBackToTheBall) {
  visit_the_clue();
  EXPECT_GT(rule->get_frame_hint_pulse_alpha(), 0.66);
  EXPECT_TRUE(session.node<Node3D>("Gameplay/RouteGuides/ReturnToBallGuide")->is_visible());
  // Comes back from the clue spot by a route round the ball, since a straight walk could push it
  // before the kick.
  ASSERT_TRUE(session.walk_around_ball_to({-1.0f, 0.0f, 1.0f}));
  ASSERT_TRUE(session.kick_toward({3.0f, 0.0f, -12.0f}, 0.45));
  EXPECT_EQ(session.wait_until_judged(5.0), LevelManager::COMPLETED);
}

TEST_F(Level12Test, AResetAfterTheClueClearsItAndThePostStillCompletes) {
  visit_the_clue();
  session.reset_level();
  EXPECT_FALSE(rule->has_seen_frame_clue());
  EXPECT_EQ(rule->get_goal_frame_state(), "PLAYING");
  EXPECT_FALSE(session.node<Node3D>("Gameplay/RouteGuides/ReturnToBallGuide")->is_visible());
  // The trigger has to be watching again, or a second visit to the clue after the reset would go
  // unnoticed.
  EXPECT_TRUE(session.node<Area3D>("Gameplay/FrameClue/FrameCluePlayerTrigger")->is_monitoring());

  ASSERT_TRUE(session.kick_toward({-3.0f, 0.0f, -12.0f}, 0.45));
  EXPECT_EQ(session.wait_until_judged(5.0), LevelManager::COMPLETED);
}

TEST_F(Level12Test, RetryAfterTheNetFailureArmsTheFrameAgain) {
  ASSERT_TRUE(session.kick_toward(kGoalCentre, 0.5));
  ASSERT_EQ(session.wait_until_judged(5.0), LevelManager::FAILED);
  session.reset_level();
  ASSERT_EQ(session.state(), LevelManager::PLAYING);
  // Checked before the second shot, so a failure flag left over from the first cannot be mistaken
  // for a new one.
  EXPECT_FALSE(rule->has_net_goal_failed());
  ASSERT_TRUE(session.kick_toward({3.0f, 0.0f, -12.0f}, 0.45));
  EXPECT_EQ(session.wait_until_judged(5.0), LevelManager::COMPLETED);
}

}  // namespace
}  // namespace qv::test
