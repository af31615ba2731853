// The trophy gate on a small level: the trophy opens a window shown by countdown segments, a
// ball in the open goal completes, the window runs out without failing, a player still standing
// in the trophy at the expiry must step out and back in, and the start-up checks.
#include "game/levels/rules/level10_trophy_gate_rule.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/audio/audio_stream.h"
#include "engine/audio/audio_stream_player.h"
#include "engine/render/mesh_instance3d.h"
#include "tests/game/levels/rules/rule_frame_fixture.h"

namespace qv::test {
namespace {

using Rule = Level10TrophyGateRule;

// Test spots for player and ball. The closed and the open goal area both sit on kGoal, so a ball
// there fails or completes purely by which of the two is monitoring.
constexpr Vector3 kTrophy{-10, 1, 0};
constexpr Vector3 kGoal{0, 0.5f, -12};
constexpr Vector3 kPlayerAway{0, 1, 20};
constexpr Vector3 kBallAway{0, 0.5f, 30};

class Level10RuleTest : public RuleFixture {
 protected:
  // Creates the nodes first and the rule last, since the rule runs its checks on entering the
  // tree. A segment count other than ten makes a wrongly authored countdown for the test that
  // needs one.
  Rule* build(int segments = 10, const char* bus = "UI") {
    auto* gate = gameplay->create_child<Node3D>("TrophyGate");
    auto* trophy = add_volume<SwitchTrigger>("TrophyPlayerTrigger", kTrophy, {2, 2, 2}, 6, gate);
    // Accepts the player alone, yet the volume still notices a ball, which the rule counts as an
    // ignored contact.
    trophy->accepted_object = SwitchTrigger::PLAYER;
    hidden("TrophyArmedFlash", gate);
    gate->create_child<MeshInstance3D>("TrophyInactiveVisual");
    goal = gameplay->create_child<Node3D>("GoalTarget");
    add_result_area("GoalClosedFailArea", kGoal, ObjectBasedGoal::FAILURE, goal);
    add_result_area("GoalOpenScoreArea", kGoal, ObjectBasedGoal::SUCCESS, goal);
    goal->create_child<MeshInstance3D>("GoalLockedVisual");
    hidden("GoalArmedVisual", goal);
    hidden("GoalExpiredFlash", goal);
    hidden("GoalOpenBeacon", goal);
    auto* countdown = goal->create_child<Node3D>("GoalCountdownVisual");
    // Names run from CountdownSegment01 with a padded number, and the order matters because
    // segments go dark from the highest number down.
    for (int i = 1; i <= segments; ++i) hidden(fmt::sprintf("CountdownSegment%02d", i), countdown);
    hidden("LoungeToPitchGuide", gameplay->create_child<Node3D>("RouteGuides"));
    cue = gameplay->create_child<Node3D>("FeedbackAudio")->create_child<AudioStreamPlayer>("TrophyActivatedPlayer");
    AudioPCM pcm;
    pcm.samples.assign(441, 0);
    cue->stream = AudioStreamWAV::from_pcm(pcm);
    cue->bus = bus;
    rule = add_rule<Rule>("Level10TrophyGateRule");
    step();
    return rule;
  }
  void hidden(const std::string& name, Node* parent) { parent->create_child<MeshInstance3D>(name)->hide(); }
  bool shown(const std::string& path) { return gameplay->get_node_as<Node3D>(NodePath(path))->is_visible(); }
  Area3D* area(const std::string& path) { return gameplay->get_node_as<Area3D>(NodePath(path)); }
  // Counts through the rule's own list instead of fixed paths, so it also works for the level
  // built with nine segments.
  int lit_segments() {
    int lit = 0;
    for (const WeakRef<Node3D>& segment : rule->get_countdown_segments()) lit += segment->is_visible() ? 1 : 0;
    return lit;
  }
  void put_player(Vector3 at) {
    player->set_global_position(at);
    step(2);
  }
  void put_ball(Vector3 at) {
    ball->set_global_position(at);
    step(2);
  }
  // Leaves the player outside, so the window can expire with nobody in the trophy. The four steps
  // it takes already run off the new window, which the callers' tolerances allow for.
  void touch_trophy() {
    put_player(kTrophy);
    put_player(kPlayerAway);
  }

  SwitchTrigger* trophy() { return dynamic_cast<SwitchTrigger*>(area("TrophyGate/TrophyPlayerTrigger")); }

  Node3D* goal = nullptr;
  AudioStreamPlayer* cue = nullptr;
  Rule* rule = nullptr;
  Rule* next_rule = nullptr;  ///< A rule not yet in the tree, for start-up checks.
};

TEST_F(Level10RuleTest, ALockedGoalFailsAShot) {
  build();
  EXPECT_TRUE(shown("GoalTarget/GoalLockedVisual"));
  EXPECT_FALSE(area("GoalTarget/GoalOpenScoreArea")->is_monitoring());
  put_ball(kGoal);
  EXPECT_EQ(root->outcomes, std::vector<std::string>{"failed:GoalTarget"});
  EXPECT_TRUE(rule->has_closed_goal_failed());
}

TEST_F(Level10RuleTest, TheTrophyOpensTheGoalForItsWindow) {
  build();
  put_player(kTrophy);
  EXPECT_EQ(rule->get_trophy_gate_state(), "ARMED");
  EXPECT_TRUE(rule->is_goal_open());
  EXPECT_TRUE(cue->has_meta("last_feedback_play_time_msec"));
  for (const char* path : {"TrophyGate/TrophyArmedFlash", "RouteGuides/LoungeToPitchGuide", "GoalTarget/GoalArmedVisual",
                           "GoalTarget/GoalOpenBeacon", "GoalTarget/GoalCountdownVisual"})
    EXPECT_TRUE(shown(path)) << path;
  EXPECT_FALSE(shown("GoalTarget/GoalLockedVisual"));
  EXPECT_FALSE(shown("TrophyGate/TrophyInactiveVisual"));
  EXPECT_EQ(lit_segments(), 10);
  // While the window is open the fail area is off, so a shot cannot fail and score at once. The
  // trophy is off too, so standing in it sets off nothing more.
  EXPECT_FALSE(area("GoalTarget/GoalClosedFailArea")->is_monitoring());
  EXPECT_FALSE(area("TrophyGate/TrophyPlayerTrigger")->is_monitoring());

  stepper.step_seconds(0.5);
  EXPECT_FALSE(shown("TrophyGate/TrophyArmedFlash")) << "0.45 s";
  EXPECT_TRUE(shown("RouteGuides/LoungeToPitchGuide")) << "2.0 s";
  stepper.step_seconds(4.0);  // 5.5 s left
  EXPECT_NEAR(rule->get_time_remaining(), 5.5, 0.05);
  // Ten seconds over ten segments make one second each, and a started second stays lit: 5.5 s left
  // rounds up to 6. The loop below checks that the first six are the lit ones.
  EXPECT_EQ(lit_segments(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(rule->get_countdown_segments()[size_t(i)]->is_visible()) << "segment " << i + 1;
  EXPECT_FALSE(shown("RouteGuides/LoungeToPitchGuide"));

  put_ball(kGoal);
  EXPECT_EQ(root->outcomes, std::vector<std::string>{"completed:GoalTarget"});
  EXPECT_TRUE(rule->has_open_goal_completed());
  // The ball went in with about 5.5 s left, and the rule keeps that value. An end of play forced
  // by the root sets it to zero instead.
  EXPECT_GT(rule->get_time_remaining(), 5.0) << "a completion keeps the time that was left";
  EXPECT_TRUE(shown("GoalTarget/GoalLockedVisual"));
  EXPECT_EQ(lit_segments(), 0);
}

TEST_F(Level10RuleTest, AnExpiredWindowLocksTheGoalWithoutFailingAndATouchOpensANewOne) {
  build();
  touch_trophy();
  // The steps inside touch_trophy have already used a little of the window, so ten more seconds
  // are sure to pass its end. The remaining time must then be exactly 0.0 and not slightly
  // negative.
  stepper.step_seconds(10.0);
  EXPECT_EQ(rule->get_trophy_gate_state(), "EXPIRED");
  EXPECT_TRUE(rule->has_expired_once());
  EXPECT_EQ(rule->get_time_remaining(), 0.0);
  EXPECT_TRUE(root->outcomes.empty()) << "running out does not fail";
  EXPECT_TRUE(shown("GoalTarget/GoalExpiredFlash"));
  EXPECT_TRUE(shown("GoalTarget/GoalLockedVisual"));
  EXPECT_EQ(lit_segments(), 0);
  stepper.step_seconds(0.6);
  EXPECT_FALSE(shown("GoalTarget/GoalExpiredFlash"));

  touch_trophy();
  EXPECT_EQ(rule->get_trophy_gate_state(), "ARMED");
  // The tolerance covers the steps run since the player entered. Time left over from the first
  // window would not fit within it, and neither would a shorter second window.
  EXPECT_NEAR(rule->get_time_remaining(), 10.0, 0.1) << "a fresh full window";
  stepper.step_seconds(10.0);
  // After the second expiry the same shot that scores during a window fails, so expiring really
  // brings the closed goal back.
  put_ball(kGoal);
  EXPECT_EQ(root->outcomes, std::vector<std::string>{"failed:GoalTarget"});
}

TEST_F(Level10RuleTest, APlayerStillInTheTrophyAtTheExpiryMustStepOutAndBackIn) {
  build();
  put_player(kTrophy);
  stepper.step_seconds(10.5);
  ASSERT_EQ(rule->trophy_gate_state, Rule::EXPIRED);
  // The trigger is watching again with the player inside, so the state stays EXPIRED because the
  // rule waits for a fresh entry, not because the volume is off.
  ASSERT_TRUE(area("TrophyGate/TrophyPlayerTrigger")->is_monitoring());
  stepper.step_seconds(1.0);
  EXPECT_EQ(rule->trophy_gate_state, Rule::EXPIRED) << "standing on does not reopen";
  put_player(kPlayerAway);
  put_player(kTrophy);
  EXPECT_EQ(rule->trophy_gate_state, Rule::ARMED);
}

TEST_F(Level10RuleTest, ATouchDuringTheWindowDoesNotLengthenIt) {
  build();
  put_player(kTrophy);
  stepper.step_seconds(3.0);
  auto* trophy = dynamic_cast<SwitchTrigger*>(area("TrophyGate/TrophyPlayerTrigger"));
  // The trophy does not monitor during the window, so no real touch can arrive and the signal is
  // sent by hand. After 3 s, 7 s must remain, while a restarted window would show 10.
  trophy->switch_activated.emit(player, trophy, 0);
  EXPECT_NEAR(rule->get_time_remaining(), 7.0, 0.05);
}

TEST_F(Level10RuleTest, TheBallThroughTheTrophyIsCountedAndOpensNothing) {
  build();
  put_ball(kTrophy);
  // The ball stays inside for two steps but counts once, on entry.
  EXPECT_EQ(rule->get_ignored_ball_trophy_contacts(), 1);
  EXPECT_EQ(rule->trophy_gate_state, Rule::LOCKED);
}

TEST_F(Level10RuleTest, AResetDuringTheWindowLocksTheGoal) {
  build();
  put_player(kTrophy);
  root->playing = false;  // a reset is under way: the window pauses
  stepper.step_seconds(1.0);
  // A running clock would show about 9 s here. It stays near 10 because the window counts down
  // only while the root is playing.
  EXPECT_NEAR(rule->get_time_remaining(), 10.0, 0.05);
  // Moved out first, so the trophy cannot open a new window as soon as the reset turns it back on.
  put_player(kPlayerAway);
  root->commit_reset();
  EXPECT_EQ(rule->get_trophy_gate_state(), "LOCKED");
  EXPECT_EQ(rule->get_time_remaining(), 0.0);
  EXPECT_EQ(lit_segments(), 0);
  EXPECT_TRUE(shown("GoalTarget/GoalLockedVisual"));
  EXPECT_FALSE(shown("RouteGuides/LoungeToPitchGuide"));
  EXPECT_TRUE(area("GoalTarget/GoalClosedFailArea")->is_monitoring());
}

TEST_F(Level10RuleTest, AnEndOfPlayByTheRootClosesTheGate) {
  build();
  put_player(kTrophy);
  root->fail_level(nullptr);
  EXPECT_EQ(rule->trophy_gate_state, Rule::COMPLETED_OR_FAILED);
  EXPECT_EQ(rule->get_time_remaining(), 0.0);
  step();
  for (const char* path : {"GoalTarget/GoalClosedFailArea", "GoalTarget/GoalOpenScoreArea", "TrophyGate/TrophyPlayerTrigger"})
    EXPECT_FALSE(area(path)->is_monitoring()) << path;
  EXPECT_TRUE(shown("GoalTarget/GoalLockedVisual"));
  EXPECT_EQ(lit_segments(), 0);
}

TEST_F(Level10RuleTest, NineSegmentsAreReportedAndEachStandsForATenthMore) {
  LogCapture log;
  build(9);
  EXPECT_EQ(log.errors(), std::vector<std::string>{"GoalCountdownVisual must contain exactly 10 authored CountdownSegment nodes; found 9."});
  put_player(kTrophy);
  EXPECT_EQ(lit_segments(), 9);
  // With nine segments each stands for 10 / 9 = 1.11 s. After about 1.16 s some 8.8 s remain,
  // which is 7.96 segments and rounds up to 8.
  stepper.step_seconds(10.0 / 9.0 + 0.05);
  EXPECT_EQ(lit_segments(), 8);
}

// One gap in the authored level: the label for the trace, the change that causes it, and the
// single error it must produce.
struct StartUpCase {
  const char* what;
  std::function<void()> spoil;
  const char* message;
};

TEST_F(Level10RuleTest, StartUpChecksNameEachGap) {
  // The lambdas capture the fixture and read cue and next_rule when they run, so the table can be
  // set up before build() and before the rules under test exist.
  const StartUpCase cases[] = {
      {"cue bus", [this] { cue->bus = "SFX"; },
       "Level10TrophyGateRule TrophyActivatedPlayer must play on the UI bus."},
      {"cue stream", [this] { cue->stream = nullptr; },
       "Level10TrophyGateRule TrophyActivatedPlayer requires an authored audio stream."},
      {"trophy accepts the ball",
       [this] { trophy()->accepted_object = SwitchTrigger::BALL; },
       "TrophyPlayerTrigger must accept only the player."},
      {"window", [this] { next_rule->trophy_window_seconds = 0.0f; },
       "Level10TrophyGateRule requires trophy_window_seconds > 0."},
      {"segment count", [this] { next_rule->countdown_segment_count = 0; },
       "Level10TrophyGateRule requires authored countdown segments."},
  };
  build();
  for (const StartUpCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Holds on to the clip, because one case drops the cue's reference to it and the stream has to
    // be put back afterwards.
    const std::shared_ptr<AudioStream> stream = cue->stream;
    auto fresh = std::make_unique<Rule>();
    next_rule = fresh.get();
    LogCapture log;
    // Spoils the level after the new rule is made but before it enters the tree, because its
    // checks run on entry. The rule from build() passed its own checks earlier and adds no error
    // here.
    c.spoil();
    auto* checked = gameplay->add_child(std::move(fresh));
    EXPECT_EQ(log.errors(), std::vector<std::string>{c.message});
    // Removes the rule and then undoes every shared change whichever case ran, so the next round
    // starts from a correct level and logs its own gap alone.
    checked->free();
    cue->bus = "UI";
    cue->stream = stream;
    trophy()->accepted_object = SwitchTrigger::PLAYER;
    step();
  }
}

TEST_F(Level10RuleTest, AZeroWindowOpensNothing) {
  build();
  // Set after start-up, so the check on entering the tree has already passed. What is tested is
  // the second guard, which runs when the player touches the trophy.
  rule->trophy_window_seconds = 0.0f;
  LogCapture log;
  put_player(kTrophy);
  EXPECT_EQ(log.count("Level10TrophyGateRule requires a positive trophy_window_seconds value."), 1);
  EXPECT_EQ(rule->trophy_gate_state, Rule::LOCKED);
}

}  // namespace
}  // namespace qv::test
