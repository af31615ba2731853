// The shared rule operations: the playing gate, the monitoring switch inside and outside a physics
// step, re-arming, feedback sounds, timed visuals, result-volume checks and connect-once.
#include "game/levels/rules/level_rule.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/audio/audio_stream.h"
#include "engine/render/cpu_particles3d.h"
#include "game/goals/trigger_volumes.h"
#include "tests/game/levels/level_manager_test_support.h"

namespace qv::test {
namespace {

/// A rule that exposes the shared operations and counts the resets it hears.
class ProbeRule : public LevelRule {
 public:
  // The flag is the answer `_is_level_playing` gives when no LevelManager is found. The default of
  // false keeps the gate closed, and the rootless test passes both values.
  explicit ProbeRule(bool playing_without_level_manager = false) : LevelRule(playing_without_level_manager) {}
  using LevelRule::_complete_level;
  using LevelRule::_fail_level;
  using LevelRule::_is_level_playing;
  using LevelRule::_pending_area_monitoring;
  using LevelRule::_play_feedback_audio;
  using LevelRule::_reset_area_triggers;
  using LevelRule::_set_area_monitoring;
  using LevelRule::_tick_visual_timer;
  using LevelRule::_validate_object_area;
  int resets = 0;
  int state_changes = 0;

 protected:
  // The LevelManager is looked up before anything connects to it, and the missing-node report
  // comes last. The node enters the tree with its scene, so the counters below start from the
  // level's opening reset.
  void _ready() override {
    _cache_level_manager();
    _connect_level_manager(true);
    _connect_level_manager(true);  // a second connect must not double the handlers
    _report_missing_level_manager();
  }
  // The flag is ignored because the tests compare counts only. A handler connected twice would
  // show up as 2 where 1 is expected.
  void _on_level_reset(bool) override { ++resets; }
  void _on_level_state_changed(int) override { ++state_changes; }
};

/// Runs one function from inside the next physics step.
class InPhysicsStep : public Node {
 public:
  // Empty means idle. A test fills it, then steps a frame, and it runs once.
  std::function<void()> run;

 protected:
  void _physics_process(double) override {
    if (!run) return;
    // The function is taken out and the slot cleared before the call, so it runs in one step only
    // and may itself queue another for a later step. The explicit null is needed because a
    // moved-from std::function has an unspecified state.
    auto fn = std::move(run);
    run = nullptr;
    fn();
  }
};

// Makes a silent clip of 441 zero samples. The content does not matter, but the player needs a
// stream that is not empty before it can count as playing.
std::shared_ptr<AudioStreamWAV> short_sound() {
  AudioPCM pcm;
  pcm.samples.assign(441, 0);
  return AudioStreamWAV::from_pcm(pcm);
}

// Adds a rule, a plain area and a step probe to the level that LevelRig has already built. They go
// in before `start()`, so the rule hears the opening reset. Each test has to call `start()`
// itself.
struct RuleRig : LevelRig {
  RuleRig() {
    auto* gameplay = level->get_node_as<Node3D>(NodePath("Gameplay"));
    rule = gameplay->create_child<ProbeRule>("Rule");
    area = gameplay->create_child<Area3D>("RuleArea");
    area->create_child<CollisionShape3D>("Shape")->set_shape(std::make_shared<BoxShape3D>(Vector3(1.0f)));
    probe = gameplay->create_child<InPhysicsStep>("Probe");
  }
  // These pointers do not own their nodes. The level's tree does, so they are valid only as long
  // as the rig.
  ProbeRule* rule = nullptr;
  Area3D* area = nullptr;
  InPhysicsStep* probe = nullptr;
};

TEST(LevelRuleTest, HearsEachResetAndStateChangeOnceAndEndsPlayThroughTheRoot) {
  RuleRig rig;
  rig.start();
  EXPECT_EQ(rig.rule->resets, 1) << "the opening reset";
  EXPECT_EQ(rig.rule->state_changes, 1);
  EXPECT_TRUE(rig.rule->_is_level_playing());

  // The rule does not hold the outcome itself: the call ends up as the root's COMPLETED state, and
  // the gate closes with it. The later failure must leave that state alone.
  rig.rule->_complete_level(rig.target_goal);
  EXPECT_EQ(rig.level->get_level_state(), LevelManager::COMPLETED);
  EXPECT_FALSE(rig.rule->_is_level_playing());
  rig.rule->_fail_level(nullptr);
  EXPECT_EQ(rig.level->get_level_state(), LevelManager::COMPLETED) << "the root refuses a second outcome";

  rig.level->reset_level(false);
  EXPECT_FALSE(rig.rule->_is_level_playing()) << "closed while the reset waits for the ball";
  // The reset is finished only by stepping. The count goes from 1 to 2 and the gate opens again,
  // while right after `reset_level` it was still closed.
  rig.stepper.step_frames(2);
  EXPECT_EQ(rig.rule->resets, 2);
  EXPECT_TRUE(rig.rule->_is_level_playing());
  EXPECT_TRUE(rig.unexpected_errors().empty());
}

TEST(LevelRuleTest, WithoutItsRootTheGateGivesTheRulesOwnAnswerAndTheGapIsReportedOnce) {
  for (bool playing_without : {false, true}) {
    HeadlessStepper stepper;
    LogCapture log;
    auto root = std::make_unique<Node3D>();
    auto* gameplay = root->create_child<Node3D>("Gameplay");
    auto* rule = gameplay->create_child<ProbeRule>("Rule", playing_without);
    // The tree takes ownership of the scene here, so the raw `rule` pointer stays usable until the
    // stepper goes away at the end of the iteration.
    stepper.tree().set_current_scene(std::move(root));
    stepper.step_frames(2);
    EXPECT_EQ(rule->_is_level_playing(), playing_without);
    rule->_complete_level(nullptr);  // nobody to ask: nothing happens
    // The whole list is compared, so neither the second connect in `_ready`, nor the two frames,
    // nor the refused completion may add a line.
    EXPECT_EQ(log.errors(), std::vector<std::string>{"LevelRule is missing its authored LevelManager node."});
  }
}

TEST(LevelRuleTest, MonitoringRequestsInsideAPhysicsStepEndInTheLastOne) {
  struct Case {
    const char* name;
    bool start;
    // Requests are made in this order within one step. `after_frame` always equals the last of
    // them, whatever came before.
    std::vector<bool> requests;
    bool after_frame;
  } cases[] = {
      {"one change", true, {false}, false},
      {"change and back", true, {false, true}, true},
      {"change, back and change again", true, {false, true, false}, false},
      {"the value it has", false, {false}, false},
      {"twice the same change", false, {true, true}, true},
  };
  for (const Case& c : cases) {
    RuleRig rig;
    rig.start();
    rig.area->set_monitoring(c.start);
    // Starts as the opposite of the expected value, so the check after the frame fails if the
    // probe never ran.
    bool during_step = !c.start;
    // Capturing by reference works because the probe runs during `step_frames(1)` below, while
    // this iteration's locals are still alive.
    rig.probe->run = [&] {
      for (bool request : c.requests) rig.rule->_set_area_monitoring(rig.area, request);
      during_step = rig.area->is_monitoring();
      // The pending value already shows the last request while the area still has its old state.
      // With start true and requests false, true, false, the area reads true here, pending reads
      // false, and the area reads false after the frame.
      EXPECT_EQ(rig.rule->_pending_area_monitoring(rig.area), c.after_frame) << c.name;
    };
    rig.stepper.step_frames(1);
    EXPECT_EQ(during_step, c.start) << c.name << ": nothing changes inside the step";
    EXPECT_EQ(rig.area->is_monitoring(), c.after_frame) << c.name;
  }
}

TEST(LevelRuleTest, MonitoringOutsideAPhysicsStepChangesAtOnce) {
  RuleRig rig;
  rig.start();
  // No frame is stepped between a request and its check, so a change deferred to the end of a step
  // would fail here.
  rig.rule->_set_area_monitoring(rig.area, false);
  EXPECT_FALSE(rig.area->is_monitoring());
  rig.rule->_set_area_monitoring(nullptr, true);  // a missing area is skipped
  rig.rule->_set_area_monitoring(rig.area, true);
  EXPECT_TRUE(rig.area->is_monitoring());
}

TEST(LevelRuleTest, ReArmsOnlyVolumesThatOfferIt) {
  RuleRig rig;
  rig.start();
  auto* goal = rig.level->create_child<ObjectBasedGoal>("Goal");
  // The list mixes a volume that counts its re-arms with a plain area, a null and a goal. The null
  // must not stop the others from being handled.
  rig.rule->_reset_area_triggers({rig.target_area, rig.area, nullptr, goal});
  EXPECT_EQ(rig.target_area->rearms, 2) << "once by the opening reset, once by the rule";
}

TEST(LevelRuleTest, FeedbackSoundIsStampedStoppedAndPlayedOrItsGapReported) {
  RuleRig rig;
  rig.start();
  LogCapture log;
  auto* player = rig.level->create_child<AudioStreamPlayer>("CuePlayer");
  EXPECT_FALSE(rig.rule->_play_feedback_audio(nullptr, "no node"));
  // A player without a stream is refused before it is stamped, which the missing meta on the next
  // line proves. Only a cue that really plays may leave a time behind.
  EXPECT_FALSE(rig.rule->_play_feedback_audio(player, "no node", "no stream"));
  EXPECT_FALSE(player->has_meta("last_feedback_play_time_msec"));
  player->stream = short_sound();
  EXPECT_TRUE(rig.rule->_play_feedback_audio(player, "no node", "no stream"));
  EXPECT_TRUE(player->has_meta("last_feedback_play_time_msec"));
  EXPECT_TRUE(player->is_playing());
  // One line for each refused call, in call order. The successful call adds none.
  EXPECT_EQ(log.errors(), (std::vector<std::string>{"no node", "no stream"}));
}

TEST(LevelRuleTest, TimedVisualsCountDownAndHide) {
  Node3D visual;
  // The timer falls by `delta` and stops at zero: 1.0 - 0.25 leaves 0.75, while 0.2 - 0.25 gives
  // 0.0. The visual is hidden only on the tick that uses up the time, including an exact hit such
  // as 0.25 - 0.25. A timer already at or below zero returns 0.0 and leaves visibility alone.
  struct Case {
    double left, delta, expected;
    bool visible;
  } cases[] = {{1.0, 0.25, 0.75, true},
               {0.2, 0.25, 0.0, false},
               {0.25, 0.25, 0.0, false},
               {0.0, 0.5, 0.0, true},
               {-1.0, 0.5, 0.0, true}};
  for (const Case& c : cases) {
    // An earlier row may have hidden the shared node, so each row starts from visible.
    visual.set_visible(true);
    EXPECT_DOUBLE_EQ(ProbeRule::_tick_visual_timer(c.left, c.delta, &visual), c.expected) << c.left;
    EXPECT_EQ(visual.is_visible(), c.visible) << c.left;
  }

  CPUParticles3D particles;
  particles.set_visible(false);
  TimedVisual flash{&particles};
  flash.show(0.5);
  EXPECT_TRUE(particles.is_visible());
  EXPECT_TRUE(particles.is_emitting()) << "an emitter restarts";
  // 0.5 - 0.3 leaves 0.2, so the emitter stays visible. The second tick overshoots, hides it and
  // leaves exactly 0.0.
  flash.tick(0.3);
  EXPECT_TRUE(particles.is_visible());
  flash.tick(0.3);
  EXPECT_FALSE(particles.is_visible());
  EXPECT_EQ(flash.time_left, 0.0);
}

TEST(LevelRuleTest, ResultVolumeChecksNameEachGap) {
  LogCapture log;
  ObjectBasedGoal good;
  good.result_type = ObjectBasedGoal::FAILURE;
  EXPECT_TRUE(ProbeRule::_validate_object_area(&good, ObjectBasedGoal::FAILURE, "GoodArea"));
  ObjectBasedGoal wrong;
  wrong.accepted_object = ObjectBasedGoal::PLAYER;
  EXPECT_FALSE(ProbeRule::_validate_object_area(&wrong, ObjectBasedGoal::FAILURE, "WrongArea"));
  SwitchTrigger other;
  EXPECT_FALSE(ProbeRule::_validate_object_area(&other, ObjectBasedGoal::SUCCESS, "SwitchArea"));
  EXPECT_FALSE(ProbeRule::_validate_object_area(nullptr, ObjectBasedGoal::SUCCESS, "MissingArea"));
  // The wrong goal yields two lines because its checks do not stop at the first gap. The null area
  // returns false without a line of its own, and the good one adds nothing.
  EXPECT_EQ(log.errors(),
            (std::vector<std::string>{"WrongArea has the wrong ObjectBasedGoal result_type.",
                                      "WrongArea must accept only the ball.", "SwitchArea must use ObjectBasedGoal."}));
}

}  // namespace
}  // namespace qv::test
