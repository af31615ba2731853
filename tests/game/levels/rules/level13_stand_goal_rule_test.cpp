// The stand-goal rule on a small level: the section 13 sign opens the stand goal, the decoy signs
// only flash, the front goal fails, the ball never steps on a sign, resets close the stand goal
// again and every authoring gap is reported.
#include "game/levels/rules/level13_stand_goal_rule.h"

#include <gtest/gtest.h>

#include "engine/audio/audio_stream_player.h"
#include "tests/game/levels/rules/rule_level_test.h"

namespace qv {
namespace {

using test::RuleLevelTest;
using test::short_sound;

// Each of these is the centre of its volume, so moving the ball or player there is a sure entry.
// The rest spot at z 30 is away from all of them.
constexpr Vector3 kAway{0, 1, 30};
constexpr Vector3 kFrontGoal{0, 1, -14};
constexpr Vector3 kStandGoal{14, 1, 0};
constexpr Vector3 kSign13{6, 1, 0};
constexpr Vector3 kSign12{6, 1, -6};
constexpr Vector3 kSign14{6, 1, 6};

// Scene with one failing front goal, one stand goal that starts closed, and three signs of which
// only number 13 opens it. Tests walk the player onto signs and the ball into goals, then compare
// the rule's state, the monitoring flags of the volumes and the recorded outcomes.
class Level13StandGoalRuleTest : public RuleLevelTest<Level13StandGoalRule> {
 protected:
  Level13StandGoalRuleTest() {
    auto* goal = gameplay->create_child<Node3D>("GoalTarget");
    front_area = add_result_area("FrontGoalFailArea", kFrontGoal, ObjectBasedGoal::FAILURE, goal);
    front_blocked = goal->create_child<Node3D>("FrontGoalBlockedVisual");
    auto* puzzle = gameplay->create_child<Node3D>("StandGoalPuzzle");
    auto* stand = puzzle->create_child<Node3D>("StandTarget");
    stand_area = add_result_area("StandGoalArea", kStandGoal, ObjectBasedGoal::SUCCESS, stand);
    inactive = stand->create_child<Node3D>("StandGoalInactiveVisual");
    active = stand->create_child<Node3D>("StandGoalActiveVisual");
    beacon = stand->create_child<Node3D>("StandGoalOpenBeacon");
    auto* signs = puzzle->create_child<Node3D>("StandSigns");
    sign13 = add_sign(signs, 13, kSign13, true, "StandSection13Pulse", &pulse13);
    // Both decoys use the same visual name under different parents, so the rule has to look up
    // each flash beneath its own sign.
    sign12 = add_sign(signs, 12, kSign12, false, "DecoySectionInvalidFlash", &flash12);
    sign14 = add_sign(signs, 14, kSign14, false, "DecoySectionInvalidFlash", &flash14);
    guide = gameplay->create_child<Node3D>("RouteGuides")->create_child<Node3D>("ReturnToBallGuide");
    audio = gameplay->create_child<Node3D>("FeedbackAudio")->create_child<AudioStreamPlayer>("StandClueFoundPlayer");
    audio->stream = short_sound();
    // Starts the scene in the closed look: the inactive visual stays shown, while whatever the
    // rule should reveal later is hidden.
    for (Node3D* n : {active, beacon, pulse13, flash12, flash14, guide}) n->hide();
  }
  // Builds a sign with its trigger and one feedback visual, returning the trigger and handing the
  // visual back through out. Number 12, for example, gives "StandSection12" holding
  // "StandSection12Trigger". The one_shot flag separates the real sign, which is used up by the
  // find, from the decoys, which answer again and again.
  SwitchTrigger* add_sign(Node3D* signs, int number, Vector3 at, bool one_shot, const char* visual, Node3D** out) {
    const std::string name = "StandSection" + std::to_string(number);
    auto* sign = signs->create_child<Node3D>(name);
    auto* trigger = add_volume<SwitchTrigger>(name + "Trigger", at, {2, 2, 2}, 6, sign);
    trigger->accepted_object = SwitchTrigger::PLAYER;
    trigger->one_shot = one_shot;
    *out = sign->create_child<Node3D>(visual);
    return trigger;
  }
  // A trigger answers an entry, not a player who is already standing on it. Walking away to z 20
  // first makes every call a new step.
  void step_onto(Vector3 sign) {
    move_player({0, 1, 20});
    move_player(sign);
  }
  // Closed means both that the volume does not monitor and that the visuals say so; checking them
  // together catches a look that disagrees with the state.
  void expect_stand_goal_closed() {
    EXPECT_FALSE(rule->is_stand_goal_open());
    EXPECT_FALSE(stand_area->is_monitoring());
    EXPECT_TRUE(inactive->is_visible());
    EXPECT_FALSE(active->is_visible());
    EXPECT_FALSE(beacon->is_visible());
  }

  ObjectBasedGoal* front_area = nullptr;
  ObjectBasedGoal* stand_area = nullptr;
  Node3D* front_blocked = nullptr;
  Node3D* inactive = nullptr;
  Node3D* active = nullptr;
  Node3D* beacon = nullptr;
  SwitchTrigger* sign13 = nullptr;
  SwitchTrigger* sign12 = nullptr;
  SwitchTrigger* sign14 = nullptr;
  Node3D* pulse13 = nullptr;
  Node3D* flash12 = nullptr;
  Node3D* flash14 = nullptr;
  Node3D* guide = nullptr;
  AudioStreamPlayer* audio = nullptr;
};

TEST_F(Level13StandGoalRuleTest, TheSection13SignOpensTheStandGoalAndABallInItCompletes) {
  start();
  expect_stand_goal_closed();
  // The ball goes in while the goal is closed and is taken out again before the sign is found, so
  // the completion further down comes from a fresh entry into an open goal.
  move_ball(kStandGoal);
  EXPECT_TRUE(root->outcomes.empty()) << "the closed stand goal does not judge";
  move_ball(kAway);

  move_player(kSign13);
  ASSERT_EQ(rule->get_stand_goal_state(), "STAND_FOUND");
  EXPECT_TRUE(rule->has_found_stand_clue());
  // The player node carries this entry once feedback has been played on it, which lets the test
  // detect the sound without listening to the audio output.
  EXPECT_TRUE(audio->has_meta("last_feedback_play_time_msec"));
  EXPECT_TRUE(pulse13->is_visible());
  EXPECT_TRUE(guide->is_visible());
  EXPECT_TRUE(rule->is_stand_goal_open());
  EXPECT_TRUE(stand_area->is_monitoring());
  EXPECT_FALSE(sign13->is_monitoring());
  EXPECT_TRUE(beacon->is_visible());
  EXPECT_TRUE(active->is_visible());
  EXPECT_FALSE(inactive->is_visible());

  stepper.step_seconds(0.9);
  EXPECT_FALSE(pulse13->is_visible()) << "the pulse lasts 0.85 s";
  EXPECT_TRUE(guide->is_visible());
  // Removing the entry turns its later absence into proof that the second step played nothing.
  audio->remove_meta("last_feedback_play_time_msec");
  step_onto(kSign13);
  EXPECT_FALSE(audio->has_meta("last_feedback_play_time_msec")) << "a second step finds nothing new";
  // 0.9 s and 1.4 s make 2.3 s, not counting the frames of the step in between, so the guide's 2.2
  // s have run out.
  stepper.step_seconds(1.4);
  EXPECT_FALSE(guide->is_visible()) << "the guide lasts 2.2 s";

  move_ball(kStandGoal);
  ASSERT_EQ(root->outcomes, std::vector<std::string>{"completed:StandTarget"});
  EXPECT_TRUE(rule->has_stand_goal_completed());
  step();
  EXPECT_TRUE(active->is_visible()) << "after the completion both looks show";
  EXPECT_TRUE(inactive->is_visible());
  EXPECT_FALSE(beacon->is_visible());
}

// Finding the stand opens the second goal but must not disarm the first. Both orders run on one
// fixture, with a reset between them.
TEST_F(Level13StandGoalRuleTest, TheFrontGoalFailsBeforeAndAfterTheStandWasFound) {
  for (bool found : {false, true}) {
    SCOPED_TRACE(found ? "after finding" : "before finding");
    if (rule) {
      move_ball(kAway);
      // The player also has to be off the signs before the reset, so that the move onto sign 13
      // afterwards is an entry.
      move_player({0, 1, 20});
      root->outcomes.clear();
      commit_reset();
      step();
    } else {
      start();
    }
    if (found) move_player(kSign13);
    move_ball(kFrontGoal);
    ASSERT_EQ(root->outcomes, std::vector<std::string>{"failed:GoalTarget"});
    EXPECT_TRUE(rule->has_front_goal_failed());
    EXPECT_EQ(rule->get_stand_goal_state(), "COMPLETED_OR_FAILED");
    step();
    EXPECT_TRUE(front_blocked->is_visible()) << "the blocked look stays after a front-goal failure";
    EXPECT_TRUE(inactive->is_visible());
    EXPECT_FALSE(beacon->is_visible());
  }
}

TEST_F(Level13StandGoalRuleTest, DecoySignsCountEachNewStepRestartTheirFlashAndChangeNothingElse) {
  start();
  move_player(kSign12);
  // The flash lasts 33 frames. After a second step and 24 more, over 48 have passed since the
  // first one, so the flash can still be visible only if its timer started over.
  step(24);  // 0.4 s into the 0.55 s flash
  ASSERT_TRUE(flash12->is_visible());
  step_onto(kSign12);
  step(24);
  EXPECT_TRUE(flash12->is_visible()) << "a new step restarts the flash";
  step_onto(kSign12);
  step(20);  // standing on it fires once
  EXPECT_EQ(rule->get_decoy_trigger_count(), 3);
  EXPECT_EQ(rule->get_last_decoy_name(), "StandSection12");
  // Together with the 20 frames above this makes 40 since the third step, more than the 33 of one
  // flash.
  step(20);
  EXPECT_FALSE(flash12->is_visible());
  EXPECT_EQ(rule->get_stand_goal_state(), "SEARCHING_STAND");
  EXPECT_TRUE(root->outcomes.empty());

  move_player(kSign13);
  step_onto(kSign14);
  EXPECT_EQ(rule->get_decoy_trigger_count(), 4) << "decoys still answer once the stand was found";
  EXPECT_EQ(rule->get_last_decoy_name(), "StandSection14");
  EXPECT_TRUE(flash14->is_visible());
  EXPECT_TRUE(rule->is_stand_goal_open()) << "a decoy does not close the stand goal";
}

// Contacts by the ball are counted but do nothing else. The real sign comes first in the loop,
// where a wrongly accepted contact would open the goal.
TEST_F(Level13StandGoalRuleTest, TheBallOnTheSignsActivatesNothing) {
  start();
  for (Vector3 sign : {kSign13, kSign12, kSign14}) {
    move_ball(sign);
    move_ball(kAway);
  }
  EXPECT_EQ(rule->get_ignored_ball_sign_contacts(), 3);
  EXPECT_FALSE(rule->has_found_stand_clue());
  EXPECT_EQ(rule->get_decoy_trigger_count(), 0);
}

TEST_F(Level13StandGoalRuleTest, AResetClosesTheStandGoalUntilTheSignIsFoundAgain) {
  start();
  // Leaves something behind for every counter the reset has to clear: a find, one decoy step and
  // one ball contact.
  move_player(kSign13);
  move_player(kSign12);
  move_ball(kSign14);
  commit_reset();
  step();
  expect_stand_goal_closed();
  EXPECT_FALSE(rule->has_found_stand_clue());
  EXPECT_EQ(rule->get_decoy_trigger_count(), 0);
  EXPECT_EQ(rule->get_ignored_ball_sign_contacts(), 0);
  EXPECT_EQ(rule->get_last_decoy_name(), "");
  // The real sign is one-shot and was used up by the find, so the reset has to arm it again or the
  // level could not be completed a second time.
  EXPECT_TRUE(sign13->is_monitoring());
  move_ball(kAway);
  move_ball(kStandGoal);
  EXPECT_TRUE(root->outcomes.empty());
  // The ball already sits in the closed goal. It has to leave so that its return after the find is
  // a new entry.
  move_ball(kAway);
  step_onto(kSign13);
  move_ball(kStandGoal);
  EXPECT_EQ(root->outcomes, std::vector<std::string>{"completed:StandTarget"});
}

// An end from outside shows the plain closed look. A completion, by contrast, shows the active and
// inactive visuals together, and a front-goal failure keeps the blocked visual up.
TEST_F(Level13StandGoalRuleTest, AnEndJudgedByTheRootStopsEveryVolumeAndShowsTheClosedLook) {
  start();
  move_player(kSign13);
  root->fail_level(nullptr);
  EXPECT_EQ(rule->get_stand_goal_state(), "COMPLETED_OR_FAILED");
  step();
  // The casts give the list one common element type; an initializer list cannot mix the goal and
  // trigger pointers.
  for (Area3D* area : {static_cast<Area3D*>(front_area), static_cast<Area3D*>(stand_area),
                       static_cast<Area3D*>(sign13), static_cast<Area3D*>(sign12), static_cast<Area3D*>(sign14)})
    EXPECT_FALSE(area->is_monitoring()) << area->get_name();
  EXPECT_TRUE(inactive->is_visible());
  EXPECT_FALSE(active->is_visible());
  EXPECT_FALSE(beacon->is_visible());
  EXPECT_FALSE(front_blocked->is_visible());
}

// Every volume carries a different fault, so each message can be traced to one line of the setup.
// The order of the messages is the rule's checking order, not the order of the faults here.
TEST_F(Level13StandGoalRuleTest, WronglyAuthoredSignsGoalsAndSettingsAreEachReported) {
  sign13->one_shot = false;
  sign12->one_shot = true;
  sign14->accepted_object = SwitchTrigger::BALL;
  stand_area->result_type = ObjectBasedGoal::FAILURE;
  audio->stream = nullptr;
  LogCapture log;
  start([](Level13StandGoalRule& r) { r.decoy_invalid_flash_duration = 0.0f; });
  EXPECT_EQ(log.errors(), (std::vector<std::string>{
                              "Level13StandGoalRule StandClueFoundPlayer requires an authored audio stream.",
                              "Level13StandGoalRule requires decoy_invalid_flash_duration > 0.",
                              "StandSection13Trigger one_shot mismatch; expected true.",
                              "StandSection12Trigger one_shot mismatch; expected false.",
                              "StandSection14Trigger must accept only the player.",
                              "StandGoalArea has the wrong ObjectBasedGoal result_type.",
                          }));
}

TEST_F(Level13StandGoalRuleTest, WithoutItsSoundPlayerTheFindIsReportedAndStillOpensTheGoal) {
  // Freed before start(), so the rule never finds it. The audio pointer dangles from here on and
  // must not be used in the rest of the test.
  audio->free();
  LogCapture log;
  start();
  // The gap is reported once at the start and again, in other words, when the find wants to play
  // the sound. Feedback is optional, opening the goal is not.
  EXPECT_EQ(log.errors(), std::vector<std::string>{"Level13StandGoalRule is missing authored StandClueFoundPlayer."});
  move_player(kSign13);
  EXPECT_EQ(log.count("Level13StandGoalRule cannot play StandClueFoundPlayer because the authored audio node is missing."),
            1);
  EXPECT_TRUE(rule->is_stand_goal_open());
}

TEST_F(Level13StandGoalRuleTest, EventsWhileAResetIsPendingAreIgnored) {
  start();
  // Play is stopped with no result recorded, so an outcome appearing afterwards could only come
  // from the rule reacting when it should not.
  root->playing = false;
  move_player(kSign13);
  move_ball(kFrontGoal);
  EXPECT_FALSE(rule->has_found_stand_clue());
  EXPECT_TRUE(root->outcomes.empty());
}

}  // namespace
}  // namespace qv
