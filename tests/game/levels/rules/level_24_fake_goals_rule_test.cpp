// The fake-goals rule on a small level: the valid kick and its ends, the decoys, the three lock
// panels in their order and light phases, the opened true goal, the progress shown on the pips
// and the shutter, and the ball's return after a correct hit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/physics/collision_shape3d.h"
#include "engine/render/mesh_instance3d.h"
#include "game/levels/rules/level_24_fake_goals_rule.h"
#include "tests/game/levels/rules/rule_frame_fixture.h"

namespace qv {
namespace {

const Vector3 kSpawn{0, 0.5f, 3};

// What differs from panel to panel; the node names are built from the prefix.
struct PanelLayout {
  const char* prefix;
  Vector3 at;
  std::vector<const char*> symbols;
};

// The order is that of the lock sequence: open_lock() takes the id from LOCK_SEQUENCE and the
// place from here with the same index, so the two must stay in step.
const std::vector<PanelLayout> kPanels = {
    {"Corner", {-6, 0.5f, -6}, {"CornerSymbolLeft", "CornerSymbolBottom", "CornerSymbolShortTop"}},
    {"Stripe", {0, 0.5f, -6}, {"StripeSymbol00", "StripeSymbol01", "StripeSymbol02", "StripeSymbol03"}},
    {"Flag", {6, 0.5f, -6}, {"FlagSymbolPole", "FlagSymbolFlag"}},
};

/// The kick zone around the ball spawn, three decoys and the true goal far ahead, the three
/// panels between. The ball is weightless: a kick keeps it moving, so a token lasts until a test
/// stops the ball.
class Level24RuleTest : public test::RuleFixture {
 protected:
  void SetUp() override {
    gameplay->create_child<Node3D>("BallSpawn")->set_position(kSpawn);
    ball->set_global_position(kSpawn);
    auto* puzzle = gameplay->create_child<Node3D>("FakeGoalPuzzle");
    auto* kick_setup = puzzle->create_child<Node3D>("PenaltyKickSetup");
    // The zone is centred on the spawn, so a ball returned there is ready for the next valid kick.
    add_volume("Level24PenaltyKickZone", kSpawn, {1.3f, 1.0f, 1.3f}, 4, kick_setup);
    armed_flash = visual("PenaltyKickArmedFlash", kick_setup);
    invalid_origin_flash = visual("InvalidKickOriginFlash", kick_setup);

    auto* goals = puzzle->create_child<Node3D>("GoalCandidates");
    // The champion goal has a flash with a name of its own, the two clean decoys share one name
    // below different parents.
    const std::pair<const char*, const char*> decoys[] = {{"ChampionDecoyGoal", "ChampionDecoyHardInvalidFlash"},
                                                          {"LeftCleanDecoyGoal", "DecoyGoalInvalidFlash"},
                                                          {"RightCleanDecoyGoal", "DecoyGoalInvalidFlash"}};
    // The decoys land at x -15, -5 and 5, and the true goal takes the next place at 15. The decoy
    // test computes the same positions again.
    float x = -15;
    for (const auto& [name, flash] : decoys) {
      auto* goal = goals->create_child<Node3D>(name);
      // Marked SUCCESS like the true goal, so nothing in the volume gives a decoy away: the
      // failure has to come from the rule.
      add_result_area(std::string(name) + "Area", {x, 0.5f, -20}, ObjectBasedGoal::SUCCESS, goal);
      visual(flash, goal);
      x += 10;
    }
    true_goal = goals->create_child<Node3D>("TruePatternGoal");
    add_result_area("TruePatternGoalArea", {15, 0.5f, -20}, ObjectBasedGoal::SUCCESS, true_goal);
    shutter = visual("TruePatternLockedShutter", true_goal);
    // visual() hides what it makes, but a locked goal starts with its shutter in view.
    shutter->show();
    auto* progress = shutter->create_child<Node3D>("TruePatternLockProgress");
    for (int i = 0; i < 3; ++i) marks.push_back(visual("Mark" + std::to_string(i), progress));
    // Stands 3 m in front of the goal volume. Tests place the ball beyond it, so a refusal there
    // is the rule's doing and not the wall's.
    auto* blocker = add<StaticBody3D>("TruePatternLockedBlocker", {15, 0.5f, -17}, std::make_shared<BoxShape3D>(Vector3(6, 2, 0.2f)), true_goal);
    blocker_shape = blocker->get_node_as<CollisionShape3D>(NodePath("CollisionShape3D"));
    reject_flash = visual("TruePatternRejectFlash", true_goal);
    visual("TruePatternCompletePulse", true_goal);

    auto* panels = puzzle->create_child<Node3D>("PatternLockPanels");
    // Each panel gets four frame lights and its own number of symbol lights: three for the corner,
    // four for the stripe and two for the flag. No bonus sound player is made, which one test
    // counts on.
    for (const PanelLayout& layout : kPanels) {
      const std::string p = std::string(layout.prefix) + "LockPanel";
      auto* panel = panels->create_child<Node3D>(p);
      add_result_area(p + "Area", layout.at, ObjectBasedGoal::SUCCESS, panel);
      pulses.push_back(visual(p + "CompletePulse", panel));
      invalid_flashes.push_back(visual(p + "InvalidFlash", panel));
      auto* lights = panel->create_child<Node3D>(p + "Visual");
      for (const char* side : {"FrameTop", "FrameBottom", "FrameLeft", "FrameRight"}) lights->create_child<MeshInstance3D>(p + side);
      for (const char* symbol : layout.symbols) lights->create_child<MeshInstance3D>(p + symbol);
    }
    add_volume("FarMissResetArea", {0, 0.5f, 30}, {4, 2, 2}, 4, puzzle->create_child<Node3D>("Boundary"));

    auto* guides = gameplay->create_child<Node3D>("RouteGuides");
    beacon = visual("PatternMatchWeakBeacon", guides);
    visual("ReturnToPenaltySpotGuide", guides);
    auto* pips_root = gameplay->create_child<Node3D>("PatternMatchDecisionPips");
    // One pip for each of the three locks and a fourth for the goal itself.
    for (int i = 0; i < 4; ++i) pips.push_back(visual("Pip" + std::to_string(i), pips_root));
  }

  Node3D* visual(const std::string& name, Node* parent) {
    auto* mesh = parent->create_child<MeshInstance3D>(name);
    mesh->hide();
    return mesh;
  }
  // The reset begins the attempt from a known state, and the step lets anything put off to the end
  // of the frame take place.
  Level24Rule* start() {
    rule = add_rule<Level24Rule>();
    root->commit_reset();
    step();
    return rule;
  }
  /// A kick from wherever the ball is, along -z.
  void kick() { ball->kick({0, 0, -1}, 2.0f, 0.0f); }
  // The ball goes back first, so the kick starts inside the zone wherever the ball was. No step
  // runs in between.
  void kick_from_spot() {
    ball->set_global_position(kSpawn);
    kick();
  }
  // Sets the ball down without a flight; a token given before stays valid, since the ball keeps
  // its motion.
  void place_ball(Vector3 p) {
    ball->set_global_position(p);
    step(2);
  }
  /// A valid kick that reaches panel `i` while the panel shows its valid pattern.
  void open_lock(size_t i) {
    // Forces the lights instead of waiting for the cycle to reach a valid phase. Locks before i
    // must already be open, or the hit counts as wrong. Afterwards the token is spent and the ball
    // is back on its spawn.
    rule->set_lock_lights_for_qa(Level24Rule::LOCK_SEQUENCE[i], true, 2);
    kick_from_spot();
    place_ball(kPanels[i].at);
    ASSERT_EQ(rule->get_pattern_lock_step(), int(i) + 1) << kPanels[i].prefix;
  }
  // Counts the visible nodes; works for pips, marks and pulses alike.
  int lit(const std::vector<Node3D*>& nodes) const {
    int n = 0;
    for (Node3D* node : nodes) n += node->is_visible() ? 1 : 0;
    return n;
  }

  Level24Rule* rule = nullptr;
  Node3D *true_goal = nullptr, *shutter = nullptr, *reject_flash = nullptr, *beacon = nullptr;
  Node3D *armed_flash = nullptr, *invalid_origin_flash = nullptr;
  CollisionShape3D* blocker_shape = nullptr;
  std::vector<Node3D*> marks, pips, pulses, invalid_flashes;
};

// A kick from 4 m beside the spawn ends the attempt inside the kick call, with no step run.
TEST_F(Level24RuleTest, KickFromOutsideTheZoneFailsAtOnce) {
  start();
  ball->set_global_position({4, 0.5f, 3});
  kick();
  EXPECT_EQ(root->outcomes, std::vector<std::string>{"failed:TruePatternGoal"});
  EXPECT_EQ(rule->get_invalid_kick_origin_count(), 1);
  EXPECT_TRUE(invalid_origin_flash->is_visible());
  EXPECT_EQ(rule->get_level24_state(), "COMPLETED_OR_FAILED");
}

TEST_F(Level24RuleTest, ValidKickThatComesToRestOrSleepsFails) {
  start();
  kick_from_spot();
  EXPECT_EQ(rule->get_level24_state(), "PATTERN_KICK_ACTIVE");
  EXPECT_EQ(rule->get_active_pattern_kick_id(), 0);
  EXPECT_EQ(rule->get_last_valid_kick_origin(), "Level24PenaltyKickZone");
  EXPECT_TRUE(armed_flash->is_visible());
  // 17 resting steps, one moving, 17 resting: 34 in all without a failure, as only an unbroken run
  // counts. The 18th in a row ends the attempt.
  ball->set_linear_velocity(Vector3(0.0f));
  step(17);
  ball->set_linear_velocity({0, 0, -1});  // one moving step starts the count again
  step(1);
  ball->set_linear_velocity(Vector3(0.0f));
  step(17);
  EXPECT_TRUE(root->outcomes.empty()) << "17 resting steps keep the kick alive";
  step(1);
  EXPECT_EQ(root->outcomes, std::vector<std::string>{"failed:TruePatternGoal"});

  root->commit_reset();
  step();
  kick_from_spot();
  EXPECT_EQ(rule->get_active_pattern_kick_id(), 0) << "kick ids start again after a reset";
  // Sleep ends the kick in one step, without waiting for the 18. The list of outcomes outlives the
  // reset, so this second failure makes two entries.
  ball->set_sleeping(true);
  step();
  EXPECT_EQ(root->outcomes.size(), 2u) << "a sleeping ball fails at once";
  EXPECT_EQ(rule->get_invalid_kick_origin_count(), 0) << "a kick that ends short is no invalid origin";
}

// No kick is made at all: entering a decoy fails by itself, and the failure names the decoy and
// not the true goal.
TEST_F(Level24RuleTest, EachDecoyFailsWithItsOwnFlashAndGoalEvenWithoutAKick) {
  const char* goals[] = {"ChampionDecoyGoal", "LeftCleanDecoyGoal", "RightCleanDecoyGoal"};
  start();
  for (int i = 0; i < 3; ++i) {
    place_ball({-15.0f + 10.0f * float(i), 0.5f, -20});
    ASSERT_EQ(root->outcomes.back(), std::string("failed:") + goals[i]);
    auto* flash = gameplay->get_node_as<Node3D>(NodePath(std::string("FakeGoalPuzzle/GoalCandidates/") + goals[i] + "/" +
                                                          (i == 0 ? "ChampionDecoyHardInvalidFlash" : "DecoyGoalInvalidFlash")));
    EXPECT_TRUE(flash->is_visible()) << goals[i];
    // Only the first round expects 1; that the later ones find 0 shows that the reset clears the
    // counter.
    EXPECT_EQ(rule->get_champion_decoy_invalid_count(), i == 0 ? 1 : 0);
    // Takes the ball out before the reset, so that the new attempt does not begin with it inside a
    // goal.
    place_ball(kSpawn);
    root->commit_reset();
    step();
  }
}

// Every lock needs a kick of its own, and so does the final shot. Each success moves the expected
// id on from corner to stripe to flag and then to an empty string.
TEST_F(Level24RuleTest, LocksOpenInOrderAndTheOpenedTrueGoalCompletesWithAValidKick) {
  start();
  EXPECT_TRUE(shutter->is_visible());
  EXPECT_FALSE(blocker_shape->is_disabled());
  open_lock(0);
  EXPECT_EQ(rule->get_level24_state(), "WAITING_FOR_VALID_PENALTY_KICK");
  // The hit uses up the token, so one kick cannot open two locks.
  EXPECT_FALSE(rule->has_valid_pattern_kick_token());
  EXPECT_TRUE(pulses[0]->is_visible());
  // Progress shows twice, on the pips and on the marks of the shutter, and both must move
  // together.
  EXPECT_TRUE(pips[0]->is_visible() && marks[0]->is_visible());
  EXPECT_FALSE(pips[1]->is_visible());
  EXPECT_LT(glm::distance(ball->get_global_position(), kSpawn), 1e-3f) << "the ball is back on its spawn";
  EXPECT_EQ(rule->get_expected_lock_id(), "stripe");

  open_lock(1);
  open_lock(2);
  EXPECT_EQ(rule->get_level24_state(), "PATTERN_LOCK_OPENED");
  EXPECT_TRUE(rule->is_pattern_lock_opened());
  EXPECT_EQ(rule->get_expected_lock_id(), "");
  EXPECT_FALSE(shutter->is_visible());
  EXPECT_TRUE(blocker_shape->is_disabled()) << "the blocker lets the ball into the true goal";
  EXPECT_TRUE(beacon->is_visible());
  // The fourth pip stays dark with all locks open; it waits for the goal.
  EXPECT_EQ(lit(pips), 3);

  // Needed even though the goal is open: the third lock has spent the last token.
  kick_from_spot();
  place_ball({15, 0.5f, -20});
  EXPECT_EQ(root->outcomes, std::vector<std::string>{"completed:TruePatternGoal"});
  EXPECT_TRUE(rule->has_true_goal_completed());
  EXPECT_EQ(lit(pips), 4);
  EXPECT_EQ(rule->get_correct_lock_hit_count(), 3);
}

struct WrongHitCase {
  const char* name;
  size_t opened_first;  ///< Locks opened correctly before the wrong hit.
  size_t panel;         ///< The panel hit.
  bool valid_lights;    ///< Whether its lights show the valid pattern.
  // Without a kick the ball is merely placed on the panel and holds no token.
  bool with_kick;
};

// Keeps the parameter away from the plain tests, which share the scene of the base.
class Level24WrongHitTest : public Level24RuleTest, public ::testing::WithParamInterface<WrongHitCase> {};

TEST_P(Level24WrongHitTest, WrongPanelHitFailsWithThatPanelAndWipesTheProgress) {
  start();
  for (size_t i = 0; i < GetParam().opened_first; ++i) open_lock(i);
  const size_t panel = GetParam().panel;
  // If not forced, the panel keeps the lights that the cycle gives it at that moment.
  if (GetParam().valid_lights) rule->set_lock_lights_for_qa(Level24Rule::LOCK_SEQUENCE[panel], true, 2);
  if (GetParam().with_kick) kick_from_spot();
  place_ball(kPanels[panel].at);
  // The failure names the panel that was hit, not the true goal.
  EXPECT_EQ(root->outcomes, std::vector<std::string>{std::string("failed:") + kPanels[panel].prefix + "LockPanel"});
  EXPECT_EQ(rule->get_wrong_lock_hit_count(), 1);
  EXPECT_TRUE(invalid_flashes[panel]->is_visible());
  EXPECT_EQ(rule->get_pattern_lock_step(), 0);
  // A wipe is counted only if there was progress to lose, so a wrong first hit leaves the count at
  // 0.
  EXPECT_EQ(rule->get_pattern_lock_reset_count(), GetParam().opened_first > 0 ? 1 : 0);
  EXPECT_EQ(lit(pips), 0) << "the pips go dark as the level fails";
  EXPECT_EQ(lit(pulses), 0);
}

// Each row breaks one condition and keeps the others: the order, the light phase, the kick, a lock
// already opened, or a hit when no lock is left to open. The names must be unique, as they end up
// in the test names.
INSTANTIATE_TEST_SUITE_P(
    Hits, Level24WrongHitTest,
    ::testing::Values(WrongHitCase{"StripeFirst", 0, 1, true, true}, WrongHitCase{"FlagFirst", 0, 2, true, true},
                      WrongHitCase{"CornerOutsideItsPhase", 0, 0, false, true},
                      WrongHitCase{"CornerWithoutAKick", 0, 0, true, false},
                      WrongHitCase{"CornerAgainAfterIt", 1, 0, true, true},
                      WrongHitCase{"AnyPanelOnceAllAreOpen", 3, 1, true, true}),
    [](const ::testing::TestParamInfo<WrongHitCase>& row) { return std::string(row.param.name); });

// Two failures at the same goal with different effects: a valid kick at the locked goal wipes the
// lock progress, while a ball without a token in the opened goal leaves it standing.
TEST_F(Level24RuleTest, TrueGoalRefusedWhileLockedWipesButWithoutAKickKeepsTheProgress) {
  start();
  open_lock(0);
  kick_from_spot();
  place_ball({15, 0.5f, -20});
  EXPECT_EQ(root->outcomes.back(), "failed:TruePatternGoal");
  EXPECT_EQ(rule->get_true_goal_reject_count(), 1);
  EXPECT_TRUE(reject_flash->is_visible());
  EXPECT_EQ(rule->get_pattern_lock_reset_count(), 1);
  EXPECT_EQ(lit(pips), 0);

  // Out of the goal before the reset, so the next time the ball is placed there counts as an
  // entry.
  place_ball(kSpawn);
  root->commit_reset();
  step();
  for (size_t i = 0; i < 3; ++i) open_lock(i);
  place_ball({15, 0.5f, -20});  // pushed there, not kicked
  EXPECT_EQ(root->outcomes.back(), "failed:TruePatternGoal");
  EXPECT_EQ(lit(pips), 3) << "the three progress pips stay lit during the failed result";
}

TEST_F(Level24RuleTest, FarMissFailsAndAResetRestoresTheLockAndTheLightCycle) {
  start();
  open_lock(0);
  // Long enough for the lights to move on by one phase from index 0.
  stepper.step_seconds(2.5);
  EXPECT_EQ(rule->get_lock_light_cycle_index_for_qa(), 1);
  kick_from_spot();
  place_ball({0, 0.5f, 30});
  EXPECT_EQ(root->outcomes.back(), "failed:TruePatternGoal");
  EXPECT_EQ(rule->get_far_miss_reset_count(), 1);
  // As long as the wait that moved the lights before, so a cycle still running would be likely to
  // show.
  stepper.step_seconds(2.5);
  EXPECT_EQ(rule->get_lock_light_cycle_index_for_qa(), 1) << "the lights stand still after a failure";

  place_ball(kSpawn);
  root->commit_reset();
  step();
  EXPECT_EQ(rule->get_level24_state(), "WAITING_FOR_VALID_PENALTY_KICK");
  EXPECT_EQ(lit(pips) + lit(marks), 0);
  EXPECT_TRUE(shutter->is_visible());
  EXPECT_FALSE(blocker_shape->is_disabled());
  EXPECT_EQ(rule->get_lock_light_cycle_index_for_qa(), 0);
  // -1 means that no kick has been made yet, since 0 is the id of the first one.
  EXPECT_EQ(rule->get_active_pattern_kick_id(), -1);
}

// Moving a body while the engine is still reporting contacts would disturb the step, so the return
// must come after the report and yet within the frames that follow.
TEST_F(Level24RuleTest, BallReturnWaitsUntilThePhysicsStepHasReportedTheHit) {
  start();
  rule->set_lock_lights_for_qa("corner", true, 2);
  kick_from_spot();
  bool moved_inside_the_report = false;
  auto* area = gameplay->get_node_as<ObjectBasedGoal>(NodePath("FakeGoalPuzzle/PatternLockPanels/CornerLockPanel/CornerLockPanelArea"));
  // Looks at the ball while the signal is being sent. The panel at (-6, 0.5, -6) is almost 11 m
  // from the spawn, so the two places cannot be confused.
  area->object_goal_entered.connect(area, [&](int, Node3D*, Area3D*, int64_t) {
    moved_inside_the_report = glm::distance(ball->get_global_position(), kSpawn) < 1e-3f;
  });
  place_ball(kPanels[0].at);
  // Also proves that the hit was reported at all; otherwise the flag would be false for want of a
  // call.
  ASSERT_EQ(rule->get_pattern_lock_step(), 1);
  EXPECT_FALSE(moved_inside_the_report) << "the ball stays put while the engine reports contacts";
  EXPECT_LT(glm::distance(ball->get_global_position(), kSpawn), 0.05f);
}

TEST_F(Level24RuleTest, CompleteSceneReportsOnlyItsMissingSoundPlayers) {
  LogCapture log;
  start();
  // The scene has no bonus players, so each panel gives one report, and the total of three below
  // shows that nothing else is missing.
  for (const char* label : {"CornerLockPanel PatternLockBonusPlayer", "StripeLockPanel PatternLockBonusPlayer",
                            "FlagLockPanel PatternLockBonusPlayer"})
    EXPECT_EQ(log.count(std::string("Level24Rule is missing authored ") + label + "."), 1);
  EXPECT_EQ(log.errors().size(), 3u) << log.errors().front();
  // A missing sound must not cost the player the lock: the helper checks that the step still goes
  // up.
  open_lock(0);
  EXPECT_EQ(log.count("Level24Rule cannot play corner lock bonus audio because the authored audio node is missing."), 1)
      << "the hit counts in full all the same";
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// Has no scene at all, only what the common fixture provides, so every lookup of the rule comes up
// empty.
class Level24BareRuleTest : public test::RuleFixture {};

TEST_F(Level24BareRuleTest, ReportsEveryGapOnceAndAKickWithoutItsZoneCountsAsFromOutside) {
  LogCapture log;
  auto* rule = add_rule<Level24Rule>();
  // A sample of the reports, at least one of each kind: volumes, visuals, the blocker's shape,
  // node counts, lights and sound. They are expected as soon as the rule is added, before any
  // reset.
  for (const char* message :
       {"Level24Rule is missing authored Level24PenaltyKickZone.", "Level24Rule is missing authored ChampionDecoyGoalArea.",
        "Level24Rule is missing authored TruePatternGoalArea.", "Level24Rule is missing authored FlagLockPanelArea.",
        "Level24Rule is missing authored FarMissResetArea.", "Level24Rule is missing authored TruePatternGoal.",
        "Level24Rule is missing authored TruePatternLockedShutter.",
        "Level24Rule is missing the collision shape of authored TruePatternLockedBlocker.",
        "Level24Rule expects exactly three true-goal lock progress nodes.",
        "Level24Rule expects exactly four PatternMatchDecisionPips children.",
        "Level24Rule is missing authored light visual root for stripe.",
        "Level24Rule expects authored yellow-white light meshes for stripe.",
        "Level24Rule expects 4 frame light meshes for corner.", "Level24Rule expects 2 symbol light meshes for flag.",
        "Level24Rule is missing authored CornerLockPanel PatternLockBonusPlayer."})
    EXPECT_EQ(log.count(message), 1) << message;
  root->commit_reset();
  step(130);  // a step of the light cycle: the panels without lights can never be valid
  // At least once and not exactly once, because the light cycle may try again at each phase.
  EXPECT_GE(log.count("Level24Rule expected four frame lights for corner."), 1);
  EXPECT_TRUE(root->outcomes.empty());
  ball->kick({0, 0, -1}, 2.0f, 0.0f);
  // With no goal node to name, the failure carries "none"; the rule still ends the attempt and
  // does so within the kick call.
  EXPECT_EQ(root->outcomes, std::vector<std::string>{"failed:none"});
  EXPECT_EQ(rule->get_invalid_kick_origin_count(), 1);
}

}  // namespace
}  // namespace qv
