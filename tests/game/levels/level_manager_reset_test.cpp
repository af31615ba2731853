// The two-phase level reset and the out-of-bounds watch of the level root.

#include <gtest/gtest.h>

#include "tests/game/levels/level_manager_test_support.h"

namespace qv::test {
namespace {

// Phase one closes the level for play and asks the ball to reset; phase two, the commit, runs when
// the ball answers. This test looks at the level in between and then after the commit.
TEST(LevelManagerReset, FromFailedKeepsTheResultUntilTheCommit) {
  LevelRig rig;
  rig.start();
  ASSERT_TRUE(rig.level->fail_level());
  rig.player->set_global_position({9, 0, 9});
  // The entries of the opening reset and of the failure are dropped, so the log below holds only
  // what this reset causes.
  rig.calls.clear();

  rig.level->reset_level(true);
  EXPECT_FALSE(rig.level->is_playing());
  EXPECT_EQ(rig.level->get_level_state(), LevelManager::FAILED) << "the state stays until the commit";
  // One suppression comes from the opening reset and one from this request. It belongs to the
  // first phase, ahead of the ball's answer.
  EXPECT_EQ(rig.kick->suppressions, 2);
  EXPECT_TRUE(rig.calls.empty()) << "the first phase touches neither state nor HUD";
  EXPECT_EQ(rig.override_of(rig.own_feedback), rig.level->_get_warning_material());

  rig.level->reset_level(true);
  EXPECT_EQ(rig.ball->requests, 2) << "a second request while one runs never reaches the ball";
  EXPECT_FALSE(rig.level->complete_level());
  EXPECT_FALSE(rig.level->fail_level());
  // The ball is really inside the target volume, so this report would complete the level if no
  // reset were running.
  rig.ball->set_global_position(rig.target_area->get_global_position());
  rig.report_goal(rig.target_area, rig.ball);
  EXPECT_TRUE(rig.calls.empty());

  rig.stepper.step_frames(1);
  EXPECT_TRUE(rig.level->is_playing());
  // The order is fixed: state first (0 is PLAYING), then the HUD, and level_reset last, so its
  // listeners find the level already playing. The 1 is the `true` given to reset_level.
  EXPECT_EQ(rig.calls, (CallLog{"state:0", "show_playing", "show_reset_feedback", "reset:1"}));
  EXPECT_TRUE(rig.reset_audio->has_meta("last_feedback_play_time_msec"));
  // Both bodies were moved away from their spawns, so these positions can only come from the
  // commit. The count of 2 rearms is one for each commit so far.
  EXPECT_EQ(rig.player->get_global_position(), Vector3(0, 0, 6));
  EXPECT_EQ(rig.ball->get_global_position(), Vector3(0, 0.33f, 3));
  EXPECT_EQ(rig.own_area->rearms, 2);
  EXPECT_NE(rig.override_of(rig.own_feedback), rig.level->_get_warning_material()) << "the commit ends the flash";
  EXPECT_EQ(rig.tree().input().get_mouse_mode(), MouseMode::CAPTURED);
}

TEST(LevelManagerReset, CommitEndsEveryFlashAtOnce) {
  LevelRig rig;
  // The authored overrides are read before the start, so the comparison is with what the scene was
  // given and not with something the level set.
  auto authored_own = rig.override_of(rig.own_feedback);
  auto authored_target = rig.override_of(rig.target_feedback);
  // The goal has no override of its own, which is why the state after the flash is a null
  // override.
  auto* rule_goal = rig.level->get_node_or_null(NodePath("Gameplay"))->create_child<Node3D>("RuleGoal");
  auto* rule_mesh = rule_goal->create_child<MeshInstance3D>("TeamColorFeedback");
  rig.start();
  rig.level->_flash_goal(rig.own_goal, rig.level->_get_warning_material(), 1.5);
  rig.level->_flash_goal(rig.target_goal, rig.level->_get_success_material(), 1.5);
  rig.level->_flash_goal(rule_goal, rig.level->_get_warning_material(), 1.5);
  rig.level->reset_level(true);
  // One frame is far less than the 1.5 s of a flash, so the restored materials are the work of the
  // commit and not of the flash time running out.
  rig.stepper.step_frames(1);
  EXPECT_EQ(rig.override_of(rig.own_feedback), authored_own);
  EXPECT_EQ(rig.override_of(rig.target_feedback), authored_target);
  EXPECT_EQ(rule_mesh->material_override, nullptr) << "a rule's goal was never cached";
}

TEST(LevelManagerReset, AfterCompletionReturnsToPlayingAndStaleReportsAreDropped) {
  LevelRig rig;
  rig.start();
  ASSERT_TRUE(rig.level->complete_level());
  rig.level->reset_level(true);
  rig.stepper.step_frames(1);
  EXPECT_EQ(rig.level->get_level_state(), LevelManager::PLAYING);
  // A report raised in the tick that moved the ball carries that tick's stamp.
  rig.ball->set_global_position(rig.own_area->get_global_position());
  // The commit ran in the frame just stepped, so this stamp equals the level's last reset frame.
  // Without that check the ball in the own goal would fail the level at once.
  rig.report_goal(rig.own_area, rig.ball, rig.tree().get_physics_frames());
  EXPECT_TRUE(rig.level->is_playing());
}

TEST(LevelManagerReset, OnlyTheMatchingAnswerCommits) {
  LevelRig rig;
  // The ball keeps silent, so the opening reset stays pending and the test can choose the answers
  // and their numbers itself.
  rig.ball->auto_answer = false;
  rig.add_scene();
  int pending = rig.ball->last_sequence;
  rig.ball->reset_applied.emit(pending + 7);
  rig.stepper.step_frames(3);
  EXPECT_FALSE(rig.level->is_playing()) << "no time-out; another number is ignored";
  EXPECT_TRUE(rig.calls.empty());
  // The commit runs inside the emit: the level is playing before any further frame.
  rig.ball->reset_applied.emit(pending);
  EXPECT_TRUE(rig.level->is_playing());
  rig.ball->reset_applied.emit(pending);
  EXPECT_EQ(rig.calls, (CallLog{"state:0", "show_playing", "reset:0"})) << "an answer with no reset running is ignored";
}

TEST(LevelManagerReset, NegativeSequenceLeavesTheLevelAsItWas) {
  LevelRig rig;
  rig.start();
  // Set only after the start, because the opening reset needs a valid number to commit.
  rig.ball->forced_sequence = -1;
  rig.level->reset_level(true);
  EXPECT_EQ(rig.log.count("Ball reset request must return a non-negative sequence."), 1);
  EXPECT_TRUE(rig.level->is_playing()) << "playable again at once";
  // The opening reset made the first suppression and the refused one the second; it is not taken
  // back when the sequence is rejected.
  EXPECT_EQ(rig.kick->suppressions, 2) << "the kick suppression stays";
}

TEST(LevelManagerReset, TheResetActionRequestsOneResetInAnyState) {
  LevelRig rig;
  rig.tree().input().map().add_action("reset_level");
  rig.start();
  ASSERT_TRUE(rig.level->complete_level());
  // Without an answer the first press leaves its reset running, so the second press falls inside
  // it.
  rig.ball->auto_answer = false;
  rig.tree().input().action_press("reset_level");
  rig.stepper.step_frames(1);
  // The action has to be let go in between; otherwise the second press would be no new press, and
  // the count below would prove nothing.
  rig.tree().input().action_release("reset_level");
  rig.tree().input().action_press("reset_level");
  rig.stepper.step_frames(1);
  EXPECT_EQ(rig.ball->requests, 2) << "the opening reset and one press; the second press is ignored";
  rig.ball->reset_applied.emit(rig.ball->last_sequence);
  EXPECT_EQ(rig.level->get_level_state(), LevelManager::PLAYING);
  EXPECT_EQ(rig.calls.back(), "reset:1");
}

TEST(LevelManagerReset, BallContractGapsAreReportedAndNoResetStarts) {
  struct Case {
    const char* name;
    BallKind ball;
    std::vector<std::string> messages;
  };
  // Each row breaks one part of what the level asks of its ball: the node itself, the request
  // call, or the answering signal. A ball that can be asked but never answers is refused too, as
  // its reset could never commit.
  const Case cases[] = {
      {"no ball",
       BallKind::NONE,
       {"Level01OwnGoal is missing authored Ball node.", "LevelManager cannot reset without the authored Ball node."}},
      {"a plain rigid body",
       BallKind::PLAIN,
       {"LevelManager Ball must expose the reset_applied signal.",
        "LevelManager Ball must expose request_physics_reset_to_transform(target_transform)."}},
      {"a ball that never answers",
       BallKind::SILENT,
       {"LevelManager Ball must expose the reset_applied signal.",
        "LevelManager Ball must emit reset_applied(sequence) after its physics reset."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelSceneOptions options;
    options.ball = c.ball;
    LevelRig rig(options);
    rig.start();
    // The extra frames show that each gap is logged once and not again on later frames.
    rig.stepper.step_frames(2);
    for (const std::string& message : c.messages) EXPECT_EQ(rig.log.count(message), 1) << message;
    EXPECT_TRUE(rig.level->is_playing()) << "the level keeps its initial state without a commit";
    EXPECT_TRUE(rig.calls.empty()) << "no level_reset is ever emitted";
    // The level gives up before the kick interactor is touched, so a reset that cannot start
    // leaves the player's kick alone.
    EXPECT_EQ(rig.kick->suppressions, 0);
  }
}

TEST(LevelManagerReset, KickInteractorWithoutSuppressionIsReportedAndTheResetGoesOn) {
  LevelSceneOptions options;
  options.kick_interactor = false;
  LevelRig rig(options);
  // A plain Node takes the expected name, so the lookup succeeds and only the missing call is
  // reported: once by the opening reset, and once more by the modal cancel below.
  rig.player->create_child<Node>("KickInteractor");
  rig.start();
  EXPECT_EQ(rig.log.count("KickInteractor must expose suppress_kick_until_released() so reset cannot reuse the retry "
                          "click as a kick."),
            1);
  EXPECT_TRUE(rig.level->is_playing());
  rig.level->cancel_active_player_interactions_for_modal();
  EXPECT_EQ(rig.log.count("KickInteractor must expose suppress_kick_until_released() so reset cannot reuse the retry "
                          "click as a kick."),
            2);
}

TEST(LevelManagerReset, ModalCancelSuppressesTheKick) {
  LevelRig rig;
  rig.start();
  rig.level->cancel_active_player_interactions_for_modal();
  // The opening reset accounts for the first, the modal cancel for the second.
  EXPECT_EQ(rig.kick->suppressions, 2);
}

TEST(LevelManagerOutOfBounds, ReturnsOnlyTheBallOutsideTheBoxLimitsIncluded) {
  struct Case {
    Vector3 position;
    bool returned;
  };
  // The box reaches from -36 to 36 in x, from -56 to 52 in z and down to -5 in y. A ball exactly
  // on a limit stays; one 0.01 beyond it is returned.
  const Case cases[] = {
      {{0, -5.0f, 3}, false}, {{0, -5.01f, 3}, true},  {{36.0f, 1, 0}, false},
      {{36.01f, 1, 0}, true}, {{-36.01f, 1, 0}, true}, {{0, 1, 52.0f}, false},
      {{0, 1, 52.01f}, true}, {{0, 1, -56.0f}, false}, {{0, 1, -56.01f}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.position.x << "," << c.position.y << "," << c.position.z);
    LevelRig rig;
    rig.start();
    // The player is moved off his spawn at (0, 0, 6), so a full level reset, which would put him
    // back there, could not pass unnoticed.
    rig.player->set_global_position({4, 0, 4});
    rig.calls.clear();
    rig.ball->set_global_position(c.position);
    rig.stepper.step_frames(1);
    EXPECT_EQ(rig.ball->immediate_resets, c.returned ? 1 : 0);
    if (c.returned) {
      EXPECT_EQ(rig.ball->get_global_position(), Vector3(0, 0.33f, 3));
    }
    EXPECT_EQ(rig.player->get_global_position(), Vector3(4, 0, 4)) << "the player stays";
    EXPECT_TRUE(rig.calls.empty()) << "no state change, HUD call or level_reset";
  }
}

TEST(LevelManagerOutOfBounds, WatchesAfterCompletionButNotDuringAReset) {
  LevelRig rig;
  rig.start();
  // The watch does not depend on the state: a completed level still returns its ball, and stays
  // completed.
  ASSERT_TRUE(rig.level->complete_level());
  rig.ball->set_global_position({0, -9, 0});
  rig.stepper.step_frames(1);
  EXPECT_EQ(rig.ball->immediate_resets, 1);
  EXPECT_EQ(rig.level->get_level_state(), LevelManager::COMPLETED);

  // With the answer held back the reset stays in progress, so the ball can be out of bounds while
  // the watch has to leave it alone. The count therefore remains at 1.
  rig.ball->auto_answer = false;
  rig.level->reset_level(true);
  rig.ball->set_global_position({0, -9, 0});
  rig.stepper.step_frames(1);
  EXPECT_EQ(rig.ball->immediate_resets, 1) << "skipped while a reset is in progress";
}

}  // namespace
}  // namespace qv::test
