// The tutorial played as a player would: walking into each stage's guide advances the stage, the
// goal completes it from any stage and records the tutorial as done; an own goal fails without
// moving the stage, and a reset starts the tour again.
#include <gtest/gtest.h>

#include "engine/physics/area3d.h"
#include "game/app/level_progress_store.h"
#include "game/levels/level00_tutorial.h"
#include "tests/support/level_session.h"

namespace qv::test {
namespace {

constexpr Vector3 kMoveGuide{3.5f, 0.0f, 6.5f};
constexpr Vector3 kGoalCentre{0.0f, 0.0f, -12.0f};
constexpr Vector3 kOwnGoal{0.0f, 0.0f, 16.0f};

class TutorialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session.booted());
    tutorial = dynamic_cast<Level00Tutorial*>(session.level());
    ASSERT_NE(tutorial, nullptr);
    move_area = session.node<Area3D>("Gameplay/TutorialGuides/MoveGuide/MoveArea");
    ASSERT_NE(move_area, nullptr);
  }
  int stage() const { return tutorial->get_tutorial_stage(); }
  bool guide_visible(const char* name) {
    return session.node<Node3D>(std::string("Gameplay/TutorialGuides/") + name)->is_visible();
  }
  bool tutorial_saved() {
    auto* store = session.tree().service<LevelProgressStore>();
    return store && store->is_tutorial_completed() &&
           session.progress_file_text().find("\"tutorial_completed\": true") != std::string::npos;
  }

  LevelSession session{"scenes/levels/level_00_tutorial"};
  Level00Tutorial* tutorial = nullptr;
  Area3D* move_area = nullptr;
};

TEST_F(TutorialTest, TheFourStagesInOrder) {
  EXPECT_EQ(stage(), 0);
  EXPECT_TRUE(guide_visible("MoveGuide"));
  EXPECT_FALSE(guide_visible("BallGuide"));
  ASSERT_TRUE(session.walk_to(kMoveGuide));
  EXPECT_EQ(stage(), 1);
  EXPECT_TRUE(guide_visible("BallGuide"));
  EXPECT_FALSE(move_area->is_monitoring()) << "off from the end of the frame, the player still inside";

  session.turn_toward(kGoalCentre);
  session.approach();
  session.step(5);
  EXPECT_EQ(stage(), 2);
  EXPECT_TRUE(guide_visible("GoalGuide"));

  ASSERT_TRUE(session.kick_toward(kGoalCentre, 0.9));
  ASSERT_EQ(session.wait_until_judged(4.0), LevelManager::COMPLETED);
  EXPECT_EQ(stage(), 3);
  EXPECT_FALSE(guide_visible("GoalGuide"));
  EXPECT_TRUE(tutorial_saved());
}

TEST_F(TutorialTest, AGoalAtTheFirstStageCompletesToo) {
  ASSERT_TRUE(session.kick_toward(kGoalCentre, 0.9));
  ASSERT_EQ(session.wait_until_judged(4.0), LevelManager::COMPLETED);
  EXPECT_EQ(stage(), 3);
  EXPECT_TRUE(tutorial_saved());
}

TEST_F(TutorialTest, AnOwnGoalFailsWithoutMovingTheStageAndRetryStartsOver) {
  ASSERT_TRUE(session.walk_to(kMoveGuide));
  ASSERT_EQ(stage(), 1);
  ASSERT_TRUE(session.kick_toward(kOwnGoal, 0.9));
  ASSERT_EQ(stage(), 2) << "approaching the ball for the kick reached the ball guide";
  ASSERT_EQ(session.wait_until_judged(4.0), LevelManager::FAILED);
  EXPECT_EQ(stage(), 2);
  EXPECT_FALSE(tutorial_saved());

  session.reset_level();
  EXPECT_EQ(stage(), 0);
  EXPECT_TRUE(move_area->is_monitoring());
  EXPECT_TRUE(guide_visible("MoveGuide"));
}

TEST_F(TutorialTest, CompletionIsRefusedWhileAResetIsInProgress) {
  tutorial->reset_level(false);
  EXPECT_FALSE(tutorial->complete_level(nullptr));
  session.step(5);
  EXPECT_EQ(session.state(), LevelManager::PLAYING);
  EXPECT_EQ(stage(), 0);
  EXPECT_FALSE(tutorial_saved());
}

}  // namespace
}  // namespace qv::test
