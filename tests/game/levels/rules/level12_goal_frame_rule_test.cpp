// The goal-frame rule on a small level: frame volumes complete, the net fails, the clue spot
// flares the frame highlight, the highlight's pulse and its material copies, the authored-contract
// messages and a broken pulse period that must never reach the renderer as NaN.
#include "game/levels/rules/level12_goal_frame_rule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/render/material.h"
#include "engine/render/mesh_instance3d.h"
#include "tests/game/levels/rules/rule_level_test.h"

namespace qv {
namespace {

using test::RuleLevelTest;

// Rest spot for the ball. The fixture's volumes are centred at z 0 or below, so a ball at z 30 has
// left them and its next move into one counts as a new entry.
constexpr Vector3 kAway{0, 0.5f, 30};

// Builds the smallest scene the rule can run on. The constructor authors the nodes, a test may
// then spoil some of them, and start() brings the rule up, optionally letting a lambda change its
// settings first. From there tests move the ball or player, advance frames and read three things:
// the rule's getters, the visibility of the nodes, and root->outcomes, the list of results the
// rule handed to its level.
class Level12GoalFrameRuleTest : public RuleLevelTest<Level12GoalFrameRule> {
 protected:
  // Node names and nesting are part of the setup, because the rule finds its nodes by them. All of
  // this has to exist before start(), since the authoring checks run there.
  Level12GoalFrameRuleTest() {
    goal = gameplay->create_child<Node3D>("GoalTarget");
    net = add_result_area("GoalNetFailArea", {0, 1, -14}, ObjectBasedGoal::FAILURE, goal);
    auto* targets = goal->create_child<Node3D>("GoalFrameTargets");
    left_post = add_result_area("LeftPostScoreArea", {-3, 1, -12}, ObjectBasedGoal::SUCCESS, targets, {0.4f, 2, 0.4f});
    right_post = add_result_area("RightPostScoreArea", {3, 1, -12}, ObjectBasedGoal::SUCCESS, targets, {0.4f, 2, 0.4f});
    crossbar = add_result_area("CrossbarScoreArea", {0, 2.2f, -12}, ObjectBasedGoal::SUCCESS, targets, {6, 0.4f, 0.4f});
    glow = goal->create_child<Node3D>("GoalFrameValidGlow");
    pulse = goal->create_child<Node3D>("GoalFrameHintPulse");
    shared_material = std::make_shared<StandardMaterial3D>();
    shared_material->albedo_color = {0.4f, 0.9f, 1.0f, 0.5f};
    // The mesh sits one level below the pulse node, under "Frame", so the rule has to search
    // deeper than the direct children to find it.
    pulse_mesh = pulse->create_child<Node3D>("Frame")->create_child<MeshInstance3D>("PostGlow");
    pulse_mesh->material_override = shared_material;
    // A mesh without an override next to a good one is tolerated: the broken-period test expects
    // exactly one error, and it is not about this mesh. Only when no mesh has a usable material is
    // the pulse node reported.
    pulse->create_child<MeshInstance3D>("NoOverride");
    // Uses the same material outside the pulse node, so a rule that wrote to the shared material
    // instead of a copy would show up here.
    elsewhere = gameplay->create_child<MeshInstance3D>("SharesTheMaterial");
    elsewhere->material_override = shared_material;
    net_marker = goal->create_child<Node3D>("GoalNetInvalidVisual");
    net_flash = goal->create_child<Node3D>("GoalNetInvalidFlash");
    hit_flash = goal->create_child<Node3D>("FrameHitSuccessFlash");
    auto* clue_root = gameplay->create_child<Node3D>("FrameClue");
    clue = add_volume<SwitchTrigger>("FrameCluePlayerTrigger", {-8, 1, 0}, {2, 2, 2}, 6, clue_root);
    clue->accepted_object = SwitchTrigger::PLAYER;
    clue_pulse = clue_root->create_child<Node3D>("FrameClueSeenPulse");
    guide = gameplay->create_child<Node3D>("RouteGuides")->create_child<Node3D>("ReturnToBallGuide");
    // These visuals start hidden, so a later is_visible() proves that the rule showed them. The
    // glow, the pulse and the net marker are left as created.
    for (Node3D* n : {net_flash, hit_flash, clue_pulse, guide}) n->hide();
  }

  // Reads the override anew on each call, because start() swaps the shared material for the rule's
  // copy; a pointer kept from before start() would watch the wrong object. The cast is unchecked,
  // so the override must be a StandardMaterial3D when this is called.
  StandardMaterial3D* hint_material() const { return static_cast<StandardMaterial3D*>(pulse_mesh->material_override.get()); }
  // True only when all five volumes match. Passing false therefore asks that every one is closed,
  // which is stronger than negating the call with true.
  bool all_volumes_monitoring(bool expected) const {
    for (Area3D* a : {static_cast<Area3D*>(net), static_cast<Area3D*>(left_post), static_cast<Area3D*>(right_post),
                      static_cast<Area3D*>(crossbar), static_cast<Area3D*>(clue)})
      if (a->is_monitoring() != expected) return false;
    return true;
  }

  Node3D* goal = nullptr;
  ObjectBasedGoal* net = nullptr;
  ObjectBasedGoal* left_post = nullptr;
  ObjectBasedGoal* right_post = nullptr;
  ObjectBasedGoal* crossbar = nullptr;
  Node3D* glow = nullptr;
  Node3D* pulse = nullptr;
  MeshInstance3D* pulse_mesh = nullptr;
  MeshInstance3D* elsewhere = nullptr;
  std::shared_ptr<StandardMaterial3D> shared_material;
  Node3D* net_marker = nullptr;
  Node3D* net_flash = nullptr;
  Node3D* hit_flash = nullptr;
  SwitchTrigger* clue = nullptr;
  Node3D* clue_pulse = nullptr;
  Node3D* guide = nullptr;
};

// Runs the three frame parts through one fixture, with a reset between rounds, so it also shows
// that a completed attempt leaves nothing behind that blocks the next one.
TEST_F(Level12GoalFrameRuleTest, EachFramePartCompletesAndTheNetAfterwardsIsIgnored) {
  struct Case {
    const char* target;
    Vector3 at;
  } cases[] = {{"LeftPostScoreArea", {-3, 1, -12}}, {"RightPostScoreArea", {3, 1, -12}}, {"CrossbarScoreArea", {0, 2.2f, -12}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    LogCapture log;
    // The rule pointer is null until the first start(), which makes it the test for the first
    // round.
    if (rule) {
      // The ball still lies in the net from the previous round. It has to leave before the reset
      // so that the next strike is a fresh entry.
      move_ball(kAway);
      // The outcome list belongs to the test root and is emptied by hand; otherwise the one-entry
      // comparison below would fail from the second round on.
      root->outcomes.clear();
      commit_reset();
      step();
    } else {
      start();
    }
    move_ball(c.at);
    ASSERT_EQ(root->outcomes, std::vector<std::string>{"completed:GoalTarget"});
    EXPECT_TRUE(rule->has_frame_goal_completed());
    EXPECT_EQ(rule->get_last_frame_target_name(), c.target);
    EXPECT_EQ(rule->get_goal_frame_state(), "COMPLETED_OR_FAILED");
    EXPECT_TRUE(hit_flash->is_visible());
    EXPECT_TRUE(glow->is_visible()) << "the valid glow stays after a frame hit";
    EXPECT_FALSE(net_marker->is_visible());
    EXPECT_FALSE(pulse->is_visible());
    EXPECT_TRUE(all_volumes_monitoring(false));

    // The frame stands at z -12 and the net at -14, so a ball that clips a post can roll on into
    // the failing volume. The first result has to win.
    move_ball({0, 1, -14});  // on into the net
    EXPECT_EQ(root->outcomes.size(), 1u);
    EXPECT_FALSE(rule->has_net_goal_failed());
    stepper.step_seconds(0.9);
    EXPECT_FALSE(hit_flash->is_visible()) << "the success flash lasts 0.85 s";
    EXPECT_TRUE(glow->is_visible());
    EXPECT_TRUE(log.errors().empty());
  }
}

// The mirror image of the previous test: here the failure comes first, and the post hit afterwards
// must neither add an outcome nor set the completed flag.
TEST_F(Level12GoalFrameRuleTest, TheNetFailsFirstAndALaterFrameStrikeChangesNothing) {
  start();
  move_ball({0, 1, -14});
  ASSERT_EQ(root->outcomes, std::vector<std::string>{"failed:GoalTarget"});
  EXPECT_TRUE(rule->has_net_goal_failed());
  EXPECT_TRUE(net_flash->is_visible());
  EXPECT_TRUE(net_marker->is_visible()) << "the net marker stays after a net failure";
  EXPECT_FALSE(glow->is_visible());
  move_ball({3, 1, -12});
  EXPECT_EQ(root->outcomes.size(), 1u);
  EXPECT_FALSE(rule->has_frame_goal_completed());
  stepper.step_seconds(0.8);
  EXPECT_FALSE(net_flash->is_visible()) << "the net flash lasts 0.75 s";
  EXPECT_TRUE(net_marker->is_visible());
}

// Follows one boost from the visit to its end, with a second visit in between that must not renew
// it.
TEST_F(Level12GoalFrameRuleTest, TheClueFlaresTheHighlightOnceAndTheBallNeverMarksIt) {
  start();
  // Two separate entries by the ball, with a trip away between them, give the expected count of 2.
  move_ball({-8, 1, 0});
  move_ball(kAway);
  move_ball({-8, 1, 0});
  EXPECT_FALSE(rule->has_seen_frame_clue());
  EXPECT_EQ(rule->get_ignored_ball_clue_contacts(), 2);

  player->set_global_position({-8, 1, 0});
  step();  // the visit's frame
  ASSERT_TRUE(rule->has_seen_frame_clue());
  EXPECT_TRUE(clue_pulse->is_visible());
  EXPECT_TRUE(guide->is_visible());
  EXPECT_NEAR(rule->get_frame_hint_pulse_alpha(), 0.9, 1e-6) << "the boost shows at once";
  EXPECT_NEAR(hint_material()->emission_energy, 2.8f, 1e-4);
  EXPECT_FALSE(clue->is_monitoring());

  // The visit's frame counted one frame of boost; 84 frames on, 1.4 s remain before the update.
  step(84);
  // The boost lasts 2.8 s, so 1.4 s is half of it. The floor then lies midway between the normal
  // maximum and the boost alpha: (0.66 + 0.9) / 2 = 0.78. Normal breathing tops out at 0.66, so
  // the floor decides the value whatever the phase.
  EXPECT_NEAR(rule->get_frame_hint_pulse_alpha(), 0.78, 2e-3) << "with half the boost left the floor is 0.78";
  EXPECT_FALSE(clue_pulse->is_visible()) << "the clue pulse lasts 0.75 s";
  EXPECT_TRUE(guide->is_visible());
  // Kept for comparison: a renewed boost would push the time back up to nearly 2.8 s, while an
  // untouched one can only have shrunk.
  const double boost_left = rule->get_frame_hint_clue_boost_time();

  move_player({-8, 1, 10});
  move_player({-8, 1, 0});  // a second visit in the same play
  EXPECT_LT(rule->get_frame_hint_clue_boost_time(), boost_left) << "no new boost";
  // With the 1.4 s already stepped this makes at least 2.4 s since the visit, past the guide's 2.2
  // s.
  stepper.step_seconds(1.0);
  EXPECT_FALSE(guide->is_visible()) << "the guide lasts 2.2 s";
  // At least 3.9 s have now passed, well over the 2.8 s of boost. The exact comparison with 0.0
  // requires the timer to stop at zero and not run below it.
  stepper.step_seconds(1.5);
  EXPECT_EQ(rule->get_frame_hint_clue_boost_time(), 0.0);

  move_ball({0, 2.2f, -12});
  EXPECT_EQ(root->outcomes, std::vector<std::string>{"completed:GoalTarget"}) << "the clue is optional either way";
}

TEST_F(Level12GoalFrameRuleTest, TheHighlightBreathesBetweenItsAlphasOnPrivateMaterialCopies) {
  // At 60 frames a second a period of 1.2 s is exactly 72 frames, so the quarter points fall on
  // whole frames and can be checked tightly.
  start([](Level12GoalFrameRule& r) { r.frame_hint_pulse_period = 1.2f; });
  ASSERT_NE(hint_material(), shared_material.get()) << "the highlight changes a copy of its own";
  EXPECT_EQ(elsewhere->material_override.get(), shared_material.get());
  // Phase after the start-up frame is one frame; a quarter period is 18 frames.
  struct Case {
    // Counted from the start of the cycle, not from the previous case. The alpha swings 0.21
    // around 0.45: 18 frames is the peak at 0.66, 54 the trough at 0.24, 72 the middle again.
    int frames_from_start;
    double alpha;
  } cases[] = {{18, 0.66}, {54, 0.24}, {72, 0.45}, {90, 0.66}};
  // start() has already run one frame, so the first case steps 18 - 1 = 17 more.
  int stepped = 1;
  for (const Case& c : cases) {
    step(c.frames_from_start - stepped);
    stepped = c.frames_from_start;
    EXPECT_NEAR(rule->get_frame_hint_pulse_alpha(), c.alpha, 1e-4) << c.frames_from_start;
    EXPECT_NEAR(hint_material()->albedo_color.a, c.alpha, 1e-4) << c.frames_from_start;
  }
  EXPECT_FLOAT_EQ(hint_material()->albedo_color.r, 0.4f) << "only the alpha of the colour changes";
  EXPECT_FLOAT_EQ(shared_material->albedo_color.a, 0.5f);

  // The last case ended at frame 90; 54 more make 144, which is two full periods of 72.
  step(72 - 18);  // back to phase 0 of the cycle
  EXPECT_NEAR(rule->get_frame_hint_pulse_alpha(), 0.45, 1e-4);
  EXPECT_NEAR(hint_material()->emission_energy, 1.81, 1e-2);

  root->fail_level(nullptr);
  step();
  EXPECT_EQ(rule->get_frame_hint_pulse_alpha(), 0.0) << "no pulse once play ended";
  EXPECT_FALSE(pulse->is_visible());
  commit_reset();
  // Frame 18 after the reset is the peak again only if the phase restarted at 0. A phase carried
  // on from before would give another alpha.
  step(18);
  EXPECT_NEAR(rule->get_frame_hint_pulse_alpha(), 0.66, 1e-4) << "a level reset puts the phase back to 0";
}

// The period divides the elapsed time, so zero or NaN would turn the phase, then the sine, then
// the material values into NaN. NaN also fails every ordered comparison, so a check written as
// "period <= 0" would let it through.
TEST_F(Level12GoalFrameRuleTest, ABrokenPulsePeriodIsReportedAndReplacedSoNoNaNReachesTheMaterials) {
  for (float period : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    SCOPED_TRACE(period);
    if (rule) rule->free();
    // The previous round left the old rule's copy on the mesh. Putting the authored material back
    // gives each new rule the same starting point.
    pulse_mesh->material_override = shared_material;
    // One capture per round, so the expected single error is counted for this period alone.
    LogCapture log;
    start([&](Level12GoalFrameRule& r) { r.frame_hint_pulse_period = period; });
    EXPECT_EQ(log.errors(), std::vector<std::string>{"Level12GoalFrameRule requires frame_hint_pulse_period > 0."});
    EXPECT_FLOAT_EQ(rule->frame_hint_pulse_period, 1.15f);
    // 120 frames are 2 s, longer than the 1.15 s fallback period, so the check covers at least one
    // whole cycle.
    for (int i = 0; i < 120; ++i) {
      step();
      ASSERT_TRUE(std::isfinite(hint_material()->albedo_color.a));
      ASSERT_TRUE(std::isfinite(hint_material()->emission_energy));
    }
    EXPECT_GE(rule->get_frame_hint_pulse_alpha(), 0.24 - 1e-6);
    EXPECT_LE(rule->get_frame_hint_pulse_alpha(), 0.66 + 1e-6);
    // Changed after the start-up check has run, so the per-frame code has to cope with it by
    // itself, and without logging again each frame.
    rule->frame_hint_pulse_period = 0.0f;  // broken again while playing
    step(3);
    EXPECT_TRUE(std::isfinite(hint_material()->albedo_color.a));
    EXPECT_EQ(log.errors().size(), 1u) << "reported once";
  }
}

TEST_F(Level12GoalFrameRuleTest, NonFiniteAlphaSettingsNeverReachTheMaterials) {
  LogCapture log;
  start([](Level12GoalFrameRule& r) {
    // Infinity passes a plain "min < max" check, so an ordering test alone does not catch it.
    r.frame_hint_pulse_max_alpha = std::numeric_limits<float>::infinity();
    // NaN compares false with everything, so "boost >= max" cannot hold and its message is
    // expected once.
    r.frame_hint_clue_boost_alpha = std::numeric_limits<float>::quiet_NaN();
  });
  const float before = hint_material()->albedo_color.a;
  step(30);
  // Starts the boost, which brings the NaN alpha into play on top of the infinite maximum. The
  // material must keep the alpha it had before either was used.
  move_player({-8, 1, 0});
  step(5);
  EXPECT_FLOAT_EQ(hint_material()->albedo_color.a, before);
  EXPECT_TRUE(std::isfinite(hint_material()->emission_energy));
  EXPECT_EQ(log.count("Level12GoalFrameRule requires frame_hint_clue_boost_alpha >= frame_hint_pulse_max_alpha."), 1);
}

// The level can also end without any of this rule's volumes being hit. The rule then has to close
// down just the same, but with no verdict of its own to display.
TEST_F(Level12GoalFrameRuleTest, AnEndJudgedByTheRootClosesEverythingAndAResetClearsTheAttempt) {
  start();
  move_player({-8, 1, 0});
  move_ball({-8, 1, 0});
  root->fail_level(nullptr);  // an own goal, say
  // The state changes inside fail_level(), before any frame runs. The volumes and visuals are
  // checked only after the next step.
  EXPECT_EQ(rule->goal_frame_state, Level12GoalFrameRule::COMPLETED_OR_FAILED);
  step();
  EXPECT_TRUE(all_volumes_monitoring(false));
  // The glow stays after a frame hit and the marker after a net failure. Neither happened here, so
  // both go dark.
  EXPECT_FALSE(glow->is_visible());
  EXPECT_FALSE(net_marker->is_visible());
  EXPECT_FALSE(pulse->is_visible());

  commit_reset();
  EXPECT_EQ(rule->get_goal_frame_state(), "PLAYING");
  EXPECT_FALSE(rule->has_seen_frame_clue());
  EXPECT_EQ(rule->get_ignored_ball_clue_contacts(), 0);
  EXPECT_EQ(rule->get_frame_hint_clue_boost_time(), 0.0);
  EXPECT_FALSE(guide->is_visible());
  EXPECT_FALSE(clue_pulse->is_visible());
  step();
  EXPECT_TRUE(all_volumes_monitoring(true));
  EXPECT_TRUE(glow->is_visible());
  EXPECT_TRUE(net_marker->is_visible());

  // The player still stands in the re-armed clue: it fires only after leaving and coming back.
  step(3);
  EXPECT_FALSE(rule->has_seen_frame_clue());
  move_player({-8, 1, 10});
  move_player({-8, 1, 0});
  EXPECT_TRUE(rule->has_seen_frame_clue());
}

TEST_F(Level12GoalFrameRuleTest, EventsWhileAResetIsPendingAreIgnored) {
  start();
  // Stops play without recording a result, so the rule has to look at its root's playing flag and
  // not only at its own state.
  root->playing = false;
  move_ball({0, 1, -14});
  move_player({-8, 1, 0});
  EXPECT_TRUE(root->outcomes.empty());
  EXPECT_FALSE(rule->has_seen_frame_clue());
  EXPECT_FALSE(pulse->is_visible()) << "the highlight hides while the level does not play";
}

// One fault per node or setting, compared as a whole list, so a missing, extra or reordered
// message fails the test.
TEST_F(Level12GoalFrameRuleTest, WronglyAuthoredVolumesAndSettingsAreEachReported) {
  clue->accepted_object = SwitchTrigger::BALL;
  net->result_type = ObjectBasedGoal::SUCCESS;
  crossbar->accepted_object = ObjectBasedGoal::ANY;
  pulse_mesh->material_override = nullptr;
  LogCapture log;
  start([](Level12GoalFrameRule& r) {
    r.frame_clue_seen_pulse_duration = 0.0f;
    r.return_to_ball_guide_duration = -2.0f;
    // 0.7 lies above the default maximum of 0.66, which breaks the order of the two. The boost
    // alpha of 0.9 still clears the maximum, so its message stays out of the list.
    r.frame_hint_pulse_min_alpha = 0.7f;
    r.frame_hint_clue_boost_duration = 0.0f;
  });
  // The extra parentheses are needed because the preprocessor would otherwise split the macro's
  // arguments at the commas inside the braces.
  EXPECT_EQ(log.errors(),
            (std::vector<std::string>{
                "Level12GoalFrameRule GoalFrameHintPulse must contain MeshInstance3D children whose material_override is "
                "a StandardMaterial3D.",
                "Level12GoalFrameRule requires frame_clue_seen_pulse_duration > 0.",
                "Level12GoalFrameRule requires return_to_ball_guide_duration > 0.",
                "Level12GoalFrameRule requires 0 <= frame_hint_pulse_min_alpha < frame_hint_pulse_max_alpha.",
                "Level12GoalFrameRule requires frame_hint_clue_boost_duration > 0.",
                "FrameCluePlayerTrigger must accept only the player.",
                "GoalNetFailArea has the wrong ObjectBasedGoal result_type.",
                "CrossbarScoreArea must accept only the ball.",
            }));
}

TEST_F(Level12GoalFrameRuleTest, WithoutItsRootTheRuleNeverPlays) {
  LogCapture log;
  // The path leads to no node. Without a root there is nobody to report results to, so the rule
  // must keep its volumes closed instead of half running.
  start([](Level12GoalFrameRule& r) { r.level_manager_path = NodePath("../Nowhere"); });
  EXPECT_EQ(log.count("Level12GoalFrameRule is missing its authored LevelManager node."), 1);
  step();
  EXPECT_TRUE(all_volumes_monitoring(false));
  EXPECT_FALSE(pulse->is_visible());
  move_ball({0, 2.2f, -12});
  EXPECT_FALSE(rule->has_frame_goal_completed());
}

}  // namespace
}  // namespace qv
