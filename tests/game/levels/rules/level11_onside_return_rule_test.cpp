// The onside return rule on a small level: the hold in the zone and its restart on leaving, the
// ready cue that opens the goal for good, the closed goal's failure, the ball in the zone, and a
// cue that cannot start being reported once per attempt while the start is retried.
#include "game/levels/rules/level11_onside_return_rule.h"

#include <gtest/gtest.h>

#include "engine/audio/audio_stream.h"
#include "engine/audio/audio_stream_player.h"
#include "engine/render/mesh_instance3d.h"
#include "tests/game/levels/rules/rule_frame_fixture.h"

namespace qv::test {
namespace {

using Rule = Level11OnsideReturnRule;

// Test spots for the zone, the goal and places outside both. The two goal areas share kGoal, so
// whichever is monitoring decides what a shot does.
constexpr Vector3 kZone{10, 1, 0};
constexpr Vector3 kGoal{0, 0.5f, -12};
constexpr Vector3 kPlayerAway{0, 1, 20};
constexpr Vector3 kBallAway{0, 0.5f, 30};

class Level11RuleTest : public RuleFixture {
 protected:
  // Adds the rule after its nodes because it checks them on entering the tree. FeedbackAudio is
  // made even without a cue, so the gap is the player node and not its parent. The stream flag has
  // no effect when with_cue is false.
  Rule* build(bool with_cue = true, bool with_stream = true) {
    auto* onside = gameplay->create_child<Node3D>("OnsideReturn");
    auto* zone = add_volume<SwitchTrigger>("OnsideReturnTrigger", kZone, {2, 2, 2}, 6, onside);
    zone->accepted_object = SwitchTrigger::PLAYER;
    // The zone has to report entries again and again, since leaving early restarts the hold and
    // the player may come back.
    zone->one_shot = false;
    onside->create_child<MeshInstance3D>("OffsideStatusVisual");
    hidden("OnsideStatusVisual", onside);
    hidden("ReturnLinePlayerPulse", onside);
    auto* goal = gameplay->create_child<Node3D>("GoalTarget");
    add_result_area("GoalClosedFailArea", kGoal, ObjectBasedGoal::FAILURE, goal);
    add_result_area("GoalOpenScoreArea", kGoal, ObjectBasedGoal::SUCCESS, goal);
    goal->create_child<MeshInstance3D>("GoalLockedVisual");
    hidden("GoalOpenVisual", goal);
    hidden("GoalInvalidFlash", goal);
    hidden("ReturnToBallGuide", gameplay->create_child<Node3D>("RouteGuides"));
    auto* audio = gameplay->create_child<Node3D>("FeedbackAudio");
    if (with_cue) {
      cue = audio->create_child<AudioStreamPlayer>("OnsideReadyPlayer");
      cue->bus = "UI";
      if (with_stream) {
        AudioPCM pcm;
        // Long enough to be still sounding when a test asks is_playing. With a very short clip,
        // the check that a reset stops the cue could pass just because the clip had ended.
        pcm.samples.assign(44100, 0);
        cue->stream = AudioStreamWAV::from_pcm(pcm);
      }
    }
    rule = add_rule<Rule>("Level11OnsideReturnRule");
    step();
    return rule;
  }
  void hidden(const std::string& name, Node* parent) { parent->create_child<MeshInstance3D>(name)->hide(); }
  bool shown(const std::string& path) { return gameplay->get_node_as<Node3D>(NodePath(path))->is_visible(); }
  Area3D* area(const std::string& path) { return gameplay->get_node_as<Area3D>(NodePath(path)); }
  // The two steps also count toward the hold when the player is put into the zone, so timings in
  // the tests allow for them.
  void put_player(Vector3 at) {
    player->set_global_position(at);
    step(2);
  }
  void put_ball(Vector3 at) {
    ball->set_global_position(at);
    step(2);
  }

  AudioStreamPlayer* cue = nullptr;
  Rule* rule = nullptr;
};

TEST_F(Level11RuleTest, AShotWhileOffsideFailsWithTheInvalidFlashEvenFromTheZone) {
  build();
  // Entering the zone alone opens nothing. The hold has just begun when the shot lands, so the
  // closed goal is still the one that answers.
  put_player(kZone);
  put_ball(kGoal);
  EXPECT_EQ(root->outcomes, std::vector<std::string>{"failed:GoalTarget"});
  EXPECT_TRUE(rule->has_closed_goal_failed());
  EXPECT_TRUE(shown("GoalTarget/GoalInvalidFlash"));
  stepper.step_seconds(0.8);
  EXPECT_FALSE(shown("GoalTarget/GoalInvalidFlash"));
  EXPECT_EQ(rule->get_onside_return_state(), "COMPLETED_OR_FAILED");
}

TEST_F(Level11RuleTest, LeavingBeforeTheFullHoldRestartsIt) {
  build();
  put_player(kZone);
  EXPECT_TRUE(rule->is_player_inside_onside_return_trigger());
  // Together with the two steps of put_player this stays just under the 5 s hold.
  stepper.step_seconds(4.85);
  EXPECT_EQ(rule->onside_return_state, Rule::OFFSIDE);
  EXPECT_GT(rule->get_onside_return_hold_seconds(), 4.8);
  put_player(kPlayerAway);
  EXPECT_EQ(rule->get_onside_return_hold_seconds(), 0.0);
  EXPECT_FALSE(rule->is_player_inside_onside_return_trigger());
  put_player(kZone);
  // Time kept from the first stay would add up to about 9.7 s and open the goal here. A cleared
  // hold needs the last 0.2 s to get past 5 s.
  stepper.step_seconds(4.85);
  EXPECT_EQ(rule->onside_return_state, Rule::OFFSIDE) << "another full hold is needed";
  stepper.step_seconds(0.2);
  EXPECT_EQ(rule->onside_return_state, Rule::ONSIDE);
}

TEST_F(Level11RuleTest, AFullHoldSoundsTheCueAndOpensTheGoalForGood) {
  build();
  put_player(kZone);
  stepper.step_seconds(5.0);
  ASSERT_EQ(rule->get_onside_return_state(), "ONSIDE");
  EXPECT_TRUE(rule->has_returned_onside());
  EXPECT_TRUE(rule->is_goal_open());
  // The steps run a little past the full hold, so exactly 5.0 shows that the value is capped and
  // does not run on.
  EXPECT_DOUBLE_EQ(rule->get_onside_return_hold_seconds(), 5.0);
  EXPECT_TRUE(cue->is_playing());
  EXPECT_TRUE(cue->has_meta("last_feedback_play_time_msec"));
  for (const char* path : {"OnsideReturn/OnsideStatusVisual", "GoalTarget/GoalOpenVisual", "OnsideReturn/ReturnLinePlayerPulse",
                           "RouteGuides/ReturnToBallGuide"})
    EXPECT_TRUE(shown(path)) << path;
  for (const char* path : {"OnsideReturn/OffsideStatusVisual", "GoalTarget/GoalLockedVisual"}) EXPECT_FALSE(shown(path)) << path;
  EXPECT_FALSE(area("GoalTarget/GoalClosedFailArea")->is_monitoring());
  // The zone closes once the hold is complete, so the player's later leaving can no longer take
  // the opening back.
  EXPECT_FALSE(area("OnsideReturn/OnsideReturnTrigger")->is_monitoring());
  stepper.step_seconds(0.8);
  EXPECT_FALSE(shown("OnsideReturn/ReturnLinePlayerPulse")) << "0.7 s";
  EXPECT_TRUE(shown("RouteGuides/ReturnToBallGuide")) << "2.4 s";
  // Makes 2.5 s since the goal opened, just past the guide's 2.4 s.
  stepper.step_seconds(1.7);
  EXPECT_FALSE(shown("RouteGuides/ReturnToBallGuide"));

  put_player(kPlayerAway);
  put_player(kZone);
  // Much longer than the hold and both hints, to show that the open goal has no window that runs
  // out.
  stepper.step_seconds(20.0);
  EXPECT_EQ(rule->onside_return_state, Rule::ONSIDE) << "leaving and coming back changes nothing; no time limit";
  put_ball(kGoal);
  EXPECT_EQ(root->outcomes, std::vector<std::string>{"completed:GoalTarget"});
  EXPECT_TRUE(rule->has_open_goal_completed());
  EXPECT_FALSE(shown("OnsideReturn/OnsideStatusVisual")) << "neither sign shows once play ended";
  EXPECT_FALSE(shown("OnsideReturn/OffsideStatusVisual"));
}

TEST_F(Level11RuleTest, TheBallInTheZoneIsCountedAndLeavesTheHoldAlone) {
  build();
  put_player(kZone);
  stepper.step_seconds(1.0);
  // Beside the player and lower, so both are in the zone together. The ball's entry must not
  // restart the hold, and its exit on the next line must not be taken for the player's.
  put_ball(kZone + Vector3(0.5f, -0.5f, 0));
  put_ball(kBallAway);
  EXPECT_EQ(rule->get_ignored_ball_return_contacts(), 1);
  EXPECT_TRUE(rule->is_player_inside_onside_return_trigger());
  EXPECT_GT(rule->get_onside_return_hold_seconds(), 1.0);
}

TEST_F(Level11RuleTest, TheHoldPausesWhileAResetIsPendingAndTheResetClearsEverything) {
  build();
  put_player(kZone);
  stepper.step_seconds(2.0);
  const double held = rule->get_onside_return_hold_seconds();
  root->playing = false;
  stepper.step_seconds(1.0);
  // Compared for equality because a paused hold must not gain even one step.
  EXPECT_DOUBLE_EQ(rule->get_onside_return_hold_seconds(), held);
  // Play goes on without a reset, so the hold resumes where it stopped: 2.0 s and 3.1 s make 5.1
  // s, enough for the full hold. Had the pause cleared it, the state would still be OFFSIDE.
  root->playing = true;
  stepper.step_seconds(3.1);
  ASSERT_EQ(rule->onside_return_state, Rule::ONSIDE);
  // Out of the zone before the reset, or the reopened trigger could start a new hold and spoil the
  // check for zero.
  put_player(kPlayerAway);
  root->commit_reset();
  EXPECT_EQ(rule->get_onside_return_state(), "OFFSIDE");
  EXPECT_FALSE(cue->is_playing()) << "the reset stops the cue";
  EXPECT_EQ(rule->get_onside_return_hold_seconds(), 0.0);
  EXPECT_TRUE(shown("OnsideReturn/OffsideStatusVisual"));
  EXPECT_TRUE(shown("GoalTarget/GoalLockedVisual"));
  EXPECT_FALSE(shown("RouteGuides/ReturnToBallGuide"));
  step();
  EXPECT_TRUE(area("GoalTarget/GoalClosedFailArea")->is_monitoring());
  EXPECT_FALSE(area("GoalTarget/GoalOpenScoreArea")->is_monitoring());
}

TEST_F(Level11RuleTest, AnEndOfPlayByTheRootClosesEveryVolume) {
  build();
  // Play ends here without a shot, so the rule has to follow the root's signal instead of one of
  // its own goal areas. The closing of the volumes is checked one step later.
  root->fail_level(nullptr);
  EXPECT_EQ(rule->onside_return_state, Rule::COMPLETED_OR_FAILED);
  step();
  for (const char* path : {"OnsideReturn/OnsideReturnTrigger", "GoalTarget/GoalClosedFailArea", "GoalTarget/GoalOpenScoreArea"})
    EXPECT_FALSE(area(path)->is_monitoring()) << path;
}

TEST_F(Level11RuleTest, ACueThatCannotStartKeepsTheGoalClosedAndIsReportedOncePerAttempt) {
  // Each case pairs the error logged at start-up with the one logged when the hold is full. The
  // first has no cue node, the second a cue without a stream.
  struct Case {
    bool with_cue;
    const char* startup;
    const char* at_hold;
  } cases[] = {
      {false, "Level11OnsideReturnRule is missing authored OnsideReadyPlayer.",
       "Level11OnsideReturnRule cannot play OnsideReadyPlayer because the authored audio node is missing."},
      {true, "Level11OnsideReturnRule OnsideReadyPlayer requires an authored audio stream.",
       "Level11OnsideReturnRule cannot play OnsideReadyPlayer because the authored audio stream is missing."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.startup);
    // Clears the level of the case before, since build() makes nodes of the same names again. The
    // rule goes first, ahead of the nodes it works with, and the player is moved out so that the
    // new zone sees a fresh entry.
    if (rule) {
      rule->free();
      gameplay->get_node_or_null(NodePath("FeedbackAudio"))->free();
      for (const char* name : {"OnsideReturn", "GoalTarget", "RouteGuides"}) gameplay->get_node_or_null(NodePath(name))->free();
      put_player(kPlayerAway);
    }
    LogCapture log;
    build(c.with_cue, /*with_stream=*/false);
    EXPECT_EQ(log.errors(), std::vector<std::string>{c.startup});
    put_player(kZone);
    // Two seconds past the full hold, so the start of the cue is tried at many steps. The count of
    // one below shows that the message is not repeated with each try.
    stepper.step_seconds(7.0);
    EXPECT_EQ(rule->onside_return_state, Rule::OFFSIDE);
    EXPECT_DOUBLE_EQ(rule->get_onside_return_hold_seconds(), 5.0) << "full, retried at every step";
    EXPECT_TRUE(rule->is_player_inside_onside_return_trigger());
    EXPECT_EQ(log.count(c.at_hold), 1);
    EXPECT_TRUE(area("GoalTarget/GoalClosedFailArea")->is_monitoring());

    put_player(kPlayerAway);
    // The reset allows the message again. The log spans both attempts of this case, so the second
    // report brings the count to 2.
    root->commit_reset();
    put_player(kZone);
    stepper.step_seconds(6.0);
    EXPECT_EQ(log.count(c.at_hold), 2) << "once more in the next attempt";
  }
}

TEST_F(Level11RuleTest, TheZoneMustBeAPlayerSwitchThatIsNotOneShot) {
  // Builds the zone alone. The other missing nodes log errors as well, so single messages are
  // counted instead of comparing the whole log.
  auto* onside = gameplay->create_child<Node3D>("OnsideReturn");
  auto* zone = add_volume<SwitchTrigger>("OnsideReturnTrigger", kZone, {2, 2, 2}, 6, onside);
  zone->accepted_object = SwitchTrigger::BALL;
  zone->one_shot = true;
  LogCapture log;
  rule = add_rule<Rule>("Level11OnsideReturnRule");
  EXPECT_EQ(log.count("OnsideReturnTrigger must accept only the player."), 1);
  EXPECT_EQ(log.count("OnsideReturnTrigger must not be one-shot because level 11 requires continuous hold timing."), 1);
  // The volume does have the right type, so the type error must stay out and the two wrong
  // settings are named instead.
  EXPECT_EQ(log.count("OnsideReturnTrigger must use SwitchTrigger."), 0);
}

}  // namespace
}  // namespace qv::test
