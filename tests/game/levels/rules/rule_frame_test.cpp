// The mechanisms every rule of levels 15 to 24 shares, on small fixtures: the playing gate and
// the root's events, deferred monitoring and re-arming, timed visuals, hold-to-confirm, the
// valid-kick token, the area contract checks and the point-in-shape test.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/render/mesh_instance3d.h"
#include "game/levels/rules/area_contract_checks.h"
#include "game/levels/rules/area_point_test.h"
#include "game/levels/rules/hold_to_confirm.h"
#include "game/levels/rules/level_rule_frame.h"
#include "game/levels/rules/valid_kick_token.h"
#include "tests/game/levels/rules/rule_frame_fixture.h"

namespace qv {
namespace {

using test::RuleFixture;

/// One result volume at "../Goal/ResultArea" that fails the level, and one timed flash.
class ProbeRule : public LevelRuleFrame {
 public:
  enum State { PLAYING, COMPLETED_OR_FAILED };
  // The name handed to the base opens the rule's log messages, as in "ProbeRule is missing
  // authored Ball."
  ProbeRule() : LevelRuleFrame("ProbeRule") {}

  // Becomes final through the rule's own entry handler or through `_enter_final_state`, and goes
  // back to PLAYING in `_reset_local_state`. The volume's monitoring is switched separately, by
  // `_apply_state`.
  State state = PLAYING;
  // Counts entries that got past the live and ball checks, so a value of 0 shows that the gate
  // held, whatever the root recorded.
  int entries = 0;
  ObjectBasedGoal* area() const { return _area.get(); }
  Node3D* flash() const { return _flash.get(); }
  using LevelRuleFrame::_get_visual_time;
  using LevelRuleFrame::_set_area_monitoring;
  using LevelRuleFrame::_show_visual_for;

 protected:
  // The paths start from the rule's parent, Gameplay, so Goal, ResultArea and Flash must already
  // exist when the rule is added.
  void _cache_rule_nodes() override {
    _area = get_node_as<ObjectBasedGoal>(NodePath("../Goal/ResultArea"));
    _flash = get_node_as<Node3D>(NodePath("../Flash"));
  }
  // The area may be missing in a test, so it is connected only when the lookup found it.
  void _connect_rule_nodes() override {
    if (_area) _area->object_goal_entered.connect(this, &ProbeRule::_on_entered);
  }
  // Flash is left out of the required nodes: a level without it logs nothing, while a missing
  // ResultArea is an error.
  void _validate_authored_contract() override {
    _validate_common_nodes();
    _require(_area.get(), "ResultArea");
  }
  // Runs on a level reset. It clears the running flash as well, so that no visual from the
  // previous attempt carries over.
  void _reset_local_state() override {
    state = PLAYING;
    entries = 0;
    _clear_timed_visuals();
  }
  // Monitoring is derived from `_is_live()` each time, so the same call switches the volume on
  // after a reset and off after the end.
  void _apply_state() override { _set_area_monitoring(_area.get(), _is_live()); }
  bool _is_final_state() const override { return state == COMPLETED_OR_FAILED; }
  void _enter_final_state() override { state = COMPLETED_OR_FAILED; }
  std::vector<Area3D*> _get_reset_rearmed_volumes() const override { return {_area.get()}; }
  std::vector<Node3D*> _get_all_timed_visuals() const override { return {_flash.get()}; }

 private:
  // The final state is set and applied before `_fail_level`, because the root emits
  // level_state_changed from inside that call and the rule must already be closed when the signal
  // comes back to it.
  void _on_entered(int, Node3D* body, Area3D*, int64_t) {
    if (!_is_live() || !_is_ball(body)) return;
    ++entries;
    state = COMPLETED_OR_FAILED;
    _apply_state();
    _fail_level(get_node_as<Node3D>(NodePath("../Goal")));
  }

  // Weak references, since the scene owns both nodes and a test may free them while the rule is
  // alive.
  WeakRef<ObjectBasedGoal> _area;
  WeakRef<Node3D> _flash;
};

class RuleFrameTest : public RuleFixture {
 protected:
  // Builds the goal and its volume before the rule, whose node lookup runs as it is added. The
  // flash starts hidden, so a visible flash can come only from the rule.
  ProbeRule* build(bool with_flash = true) {
    goal = gameplay->create_child<Node3D>("Goal");
    area = add_result_area("ResultArea", {0, 0.5f, 0}, ObjectBasedGoal::FAILURE, goal);
    if (with_flash) gameplay->create_child<MeshInstance3D>("Flash")->hide();
    return rule = add_rule<ProbeRule>();
  }
  // Places the ball directly at the point; the two steps give the volume time to notice the change
  // and report it.
  void roll_ball_to(Vector3 p) {
    ball->set_global_position(p);
    step(2);
  }

  Node3D* goal = nullptr;
  ObjectBasedGoal* area = nullptr;
  ProbeRule* rule = nullptr;
};

// The recorded text joins the verdict and the name of the node passed to `_fail_level`, so
// "failed:Goal" shows that the rule handed over Goal and not the volume.
TEST_F(RuleFrameTest, BallInTheResultAreaEndsTheLevelWithTheRulesGoal) {
  build();
  step();
  roll_ball_to({0, 0.5f, 0});
  ASSERT_EQ(root->outcomes, std::vector<std::string>{"failed:Goal"});
  EXPECT_EQ(rule->state, ProbeRule::COMPLETED_OR_FAILED);
  // The state changes inside the handler, but the volume is switched off only after the physics
  // step, hence one more step before the check.
  step();
  EXPECT_FALSE(area->is_monitoring()) << "the final state switches the rule's volumes off after the step";
}

// Built by hand instead of with `build()`, because the wrong path has to be in place before the
// rule enters the tree.
TEST_F(RuleFrameTest, MissingManagerIsReportedAndNothingIsJudged) {
  LogCapture log;
  goal = gameplay->create_child<Node3D>("Goal");
  area = add_result_area("ResultArea", {0, 0.5f, 0}, ObjectBasedGoal::FAILURE, goal);
  auto probe = std::make_unique<ProbeRule>();
  probe->set_name("Rule");
  probe->level_manager_path = NodePath("../Nowhere");
  rule = static_cast<ProbeRule*>(gameplay->add_child(std::move(probe)));
  EXPECT_EQ(log.count("ProbeRule is missing its authored LevelManager node."), 1);
  // Read straight after the add with no step between, so the switch-off belongs to start-up
  // itself.
  EXPECT_FALSE(area->is_monitoring()) << "a rule without a manager switches its volumes off at start-up";
  roll_ball_to({0, 0.5f, 0});
  EXPECT_EQ(rule->entries, 0);
}

// Player and ball are freed before the rule is added, and no Goal is built, so three lookups come
// back empty. Each gives one message.
TEST_F(RuleFrameTest, MissingRequiredNodesAreReportedOnce) {
  LogCapture log;
  player->free();
  ball->free();
  rule = add_rule<ProbeRule>();
  EXPECT_EQ(log.count("ProbeRule is missing authored Player."), 1);
  EXPECT_EQ(log.count("ProbeRule is missing authored Ball."), 1);
  EXPECT_EQ(log.count("ProbeRule is missing authored ResultArea."), 1);
  step(3);
  // A total of 3 also rules out any error beyond the three counted above.
  EXPECT_EQ(log.errors().size(), 3u) << "nothing more is reported while playing on";
}

// The rule's own state is still PLAYING here, so the entry can be turned down only by asking the
// root.
TEST_F(RuleFrameTest, EventsBetweenResetStartAndCommitAreIgnored) {
  build();
  step();
  root->playing = false;  // a reset is under way: is_playing is false without any event
  roll_ball_to({0, 0.5f, 0});
  // This is the deciding check: a root that is not playing refuses outcomes anyway, so an empty
  // outcome list alone would not show that the rule ignored the ball.
  EXPECT_EQ(rule->entries, 0);
  EXPECT_TRUE(root->outcomes.empty());
}

// Follows the two halves of closing: the state changes within the root's signal, the monitoring at
// the end of the frame. On the reset both are back at once, with no step in between.
TEST_F(RuleFrameTest, LevelEndedByTheRootClosesTheRuleUntilTheNextReset) {
  build();
  step();
  root->fail_level(nullptr);  // e.g. the root judged a goal itself
  EXPECT_EQ(rule->state, ProbeRule::COMPLETED_OR_FAILED);
  EXPECT_TRUE(area->is_monitoring()) << "the apply is deferred to the end of the frame";
  step();
  EXPECT_FALSE(area->is_monitoring());
  root->commit_reset();
  EXPECT_EQ(rule->state, ProbeRule::PLAYING);
  EXPECT_TRUE(area->is_monitoring());
}

// The ball is put into the volume after playing is turned off, so its arrival cannot count as an
// entry. The signal is then emitted by hand to make the rule close and switch its volume off.
TEST_F(RuleFrameTest, BallRestingInsideWhenReArmedFiresOnlyAfterLeavingAndEntering) {
  build();
  step();
  root->playing = false;  // the level ends another way while the ball sits in the volume
  ball->set_global_position({0, 0.5f, 0});
  root->level_state_changed.emit(1);
  step(3);
  ASSERT_FALSE(area->is_monitoring());
  root->commit_reset();  // reset with the ball still inside: monitoring on, then re-armed
  step(3);
  EXPECT_EQ(rule->entries, 0) << "a body inside at the re-arm counts as already reported";
  // The volume is 2 wide around z = 0 and so ends at z = 1; z = 10 is well outside and gives a
  // real exit before the next entry.
  roll_ball_to({0, 0.5f, 10});
  roll_ball_to({0, 0.5f, 0});
  EXPECT_EQ(rule->entries, 1);
}

// Switching a volume off in the middle of a step must not change what the rest of that step sees,
// so the helper node asks and reads back within one physics update.
TEST_F(RuleFrameTest, MonitoringChangeInsideAPhysicsStepWaitsForItsEnd) {
  build();
  step();
  // Starts false, so the later check for true also proves that the helper's update ran.
  bool seen_inside_step = false;
  // Requested from a physics update (inside the step), read back in the same step.
  struct Switcher : Node {
    ProbeRule* rule = nullptr;
    Area3D* area = nullptr;
    bool* seen = nullptr;
    void _physics_process(double) override {
      // The pointer is null until the test fills in the fields, and again after the first request,
      // so the request is made once.
      if (!rule) return;
      rule->_set_area_monitoring(area, false);
      *seen = area->is_monitoring();
      rule = nullptr;
    }
  };
  auto* switcher = gameplay->create_child<Switcher>("Switcher");
  switcher->rule = rule;
  switcher->area = area;
  switcher->seen = &seen_inside_step;
  step();
  EXPECT_TRUE(seen_inside_step) << "still monitoring inside the step that asked";
  EXPECT_FALSE(area->is_monitoring()) << "switched off once the step ended";
}

// Checks the remaining time in numbers: 0.5 s shown, 18 frames at 1/60 s leave 0.2 s, and showing
// again gives 0.5 s, not 0.7 s.
TEST_F(RuleFrameTest, TimedVisualRestartsWhenShownAgainAndResetHidesItAtOnce) {
  build();
  step();
  Node3D* flash = rule->flash();
  rule->_show_visual_for(flash, 0.5);
  stepper.step_frames(18);  // 0.3 s
  EXPECT_NEAR(rule->_get_visual_time(flash), 0.2, 1e-6);
  rule->_show_visual_for(flash, 0.5);
  EXPECT_DOUBLE_EQ(rule->_get_visual_time(flash), 0.5) << "showing again restarts at the full duration";
  // One frame more than the 30 that make up 0.5 s, so rounding in the summed frame times cannot
  // leave a sliver of time and a visible flash.
  stepper.step_frames(31);
  EXPECT_FALSE(flash->is_visible());
  EXPECT_EQ(rule->_get_visual_time(flash), 0.0);

  rule->_show_visual_for(flash, 2.0);
  // Five frames use up little of the 2 s, so the flash is still running when the reset arrives.
  step(5);
  root->commit_reset();
  EXPECT_FALSE(flash->is_visible()) << "a level reset hides a running visual mid-way";
  EXPECT_EQ(rule->_get_visual_time(flash), 0.0);
}

// --- Hold-to-confirm ------------------------------------------------------------------------------

struct HoldCase {
  // Seconds to hold. The step numbers count from 1 at 60 steps a second: 3.0 s has its thirds at
  // 1, 2 and 3 s, which are steps 60, 120 and 180.
  double required;
  int first_segment_step, second_segment_step, third_segment_step;
};

class HoldToConfirmTest : public RuleFixture, public ::testing::WithParamInterface<HoldCase> {};

// Runs the hold step by step and notes the first step at which each segment shows, then compares
// those with the confirming step.
TEST_P(HoldToConfirmTest, SegmentsShowAtThirdsAndTheLastConfirmsInTheSameStep) {
  const HoldCase c = GetParam();
  auto* progress = gameplay->create_child<Node3D>("Progress");
  // Label stands between the segments to show that collecting goes by name and not by child
  // position.
  for (const char* name : {"ProgressSegment1", "Label", "ProgressSegment2", "ProgressSegment3"})
    progress->create_child<MeshInstance3D>(name);
  HoldToConfirm hold;
  hold.collect_segments(progress);
  ASSERT_EQ(hold.get_segment_count(), 3) << "only children named ProgressSegment* count";
  auto segment = [&](int i) { return progress->get_node_as<Node3D>(NodePath("ProgressSegment" + std::to_string(i))); };
  // Synced with no time held yet, which must leave the first segment hidden.
  hold.sync_segments(c.required);
  EXPECT_FALSE(segment(1)->is_visible());

  const double dt = 1.0 / 60.0;
  int confirmed_at = -1;
  int shown_at[3] = {-1, -1, -1};
  // Stops at the confirmation, or five steps after the expected one, so a hold that never confirms
  // ends in a failed comparison and not in an endless loop.
  for (int s = 1; s <= c.third_segment_step + 5 && confirmed_at < 0; ++s) {
    // Advancing comes before syncing, so the segments show the time including this step; the other
    // order would show the third segment one step late.
    bool reached = hold.advance(dt, c.required);
    hold.sync_segments(c.required);
    for (int i = 0; i < 3; ++i)
      if (shown_at[i] < 0 && segment(i + 1)->is_visible()) shown_at[i] = s;
    if (reached) confirmed_at = s;
  }
  EXPECT_EQ(shown_at[0], c.first_segment_step);
  EXPECT_EQ(shown_at[1], c.second_segment_step);
  EXPECT_EQ(shown_at[2], c.third_segment_step);
  EXPECT_EQ(confirmed_at, c.third_segment_step);
  // The sum of many 1/60 s steps need not land on the required time, so this holds only if the
  // time is capped there.
  EXPECT_DOUBLE_EQ(hold.seconds, c.required) << "the hold stops at the required time";
  EXPECT_DOUBLE_EQ(hold.ratio(c.required), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Holds, HoldToConfirmTest,
                         ::testing::Values(HoldCase{3.0, 60, 120, 180}, HoldCase{1.2, 24, 48, 72}));

// 174 steps are 6 short of the 180 that 3.0 s needs. Releasing drops the whole 2.9 s instead of
// letting it run down.
TEST(HoldToConfirm, LeavingForOneStepRestartsFromZero) {
  HoldToConfirm hold;
  hold.holding = true;
  for (int s = 0; s < 174; ++s) hold.advance(1.0 / 60.0, 3.0);  // 2.9 s
  hold.release();
  EXPECT_FALSE(hold.holding);
  EXPECT_EQ(hold.seconds, 0.0);
  // A required time of 0 would otherwise mean dividing 0 by 0.
  EXPECT_EQ(hold.ratio(0.0), 0.0) << "no required time: no progress";
}

// --- Valid-kick token -----------------------------------------------------------------------------

TEST(ValidKickToken, ArmingGivesFreshIdsAndDroppingKeepsTheCounter) {
  ValidKickToken token;
  token.arm("Zone", 100);
  EXPECT_TRUE(token.is_valid_from("Zone"));
  EXPECT_FALSE(token.is_valid_from("OtherZone"));
  EXPECT_EQ(token.active_id, 0);
  token.arm("Zone", 200);
  EXPECT_EQ(token.active_id, 1) << "arming while armed starts a new kick";
  token.clear();
  EXPECT_FALSE(token.is_valid_from("Zone"));
  EXPECT_EQ(token.active_id, -1);
  EXPECT_TRUE(token.origin.empty());
  token.arm("Zone", 300);
  EXPECT_EQ(token.active_id, 2);
}

// The rest count must be unbroken: 17 resting steps, one moving step and 17 more make 34 resting
// steps, yet the token stays armed until the next one completes 18 in a row.
TEST(ValidKickToken, EighteenRestingStepsInARowDropIt) {
  ValidKickToken token;
  token.arm("Zone", 0);
  for (int i = 0; i < 17; ++i) ASSERT_FALSE(token.count_rest(true, 18));
  EXPECT_FALSE(token.count_rest(false, 18)) << "one moving step starts the count again";
  for (int i = 0; i < 17; ++i) ASSERT_FALSE(token.count_rest(true, 18));
  EXPECT_TRUE(token.armed);
  EXPECT_TRUE(token.count_rest(true, 18));
  EXPECT_FALSE(token.armed);
}

// The linear speed is the root of 0.1² + 0.1², about 0.14, and the spin is 0.1, both under the
// limit of 0.18. At the end the spin is still 2.0, so being asleep overrides the speeds.
TEST_F(RuleFrameTest, RestingBallIsAsleepOrSlowOnBothSpeeds) {
  ball->set_linear_velocity({0.1f, 0, 0.1f});
  ball->set_angular_velocity({0, 0.1f, 0});
  EXPECT_TRUE(ValidKickToken::is_ball_resting(*ball, 0.18f));
  ball->set_angular_velocity({0, 2.0f, 0});
  EXPECT_FALSE(ValidKickToken::is_ball_resting(*ball, 0.18f)) << "a spinning ball is not resting";
  ball->set_sleeping(true);
  EXPECT_TRUE(ValidKickToken::is_ball_resting(*ball, 0.18f));
}

// --- Area contract checks -------------------------------------------------------------------------

struct ObjectAreaCase {
  const char* what;
  // Builds a SwitchTrigger instead of an ObjectBasedGoal; the result, accepted and one_shot values
  // of the case are then unused.
  bool wrong_kind;
  ObjectBasedGoal::ResultType result;
  ObjectBasedGoal::AcceptedObject accepted;
  bool one_shot;
  uint32_t layer, mask;
  // Expected errors in the order they are logged. An empty list also means that the check must
  // return true.
  std::vector<std::string> messages;
};

class ObjectAreaCheckTest : public RuleFixture, public ::testing::WithParamInterface<ObjectAreaCase> {};

TEST_P(ObjectAreaCheckTest, EachFailingCheckLogsItsMessage) {
  const ObjectAreaCase& c = GetParam();
  Area3D* area = nullptr;
  if (c.wrong_kind) {
    area = add_volume<SwitchTrigger>("Hit", {0, 0, 0}, {1, 1, 1}, c.mask, gameplay);
  } else {
    auto* goal = add_result_area("Hit", {0, 0, 0}, c.result);
    goal->accepted_object = c.accepted;
    goal->one_shot = c.one_shot;
    // `add_result_area` sets mask 4 itself, so the mask of the case has to be written over it.
    goal->set_collision_mask(c.mask);
    area = goal;
  }
  area->set_collision_layer(c.layer);
  // Capture starts after the volume is built, so only messages from the check are compared.
  LogCapture log;
  bool ok = validate_object_area(*area, ObjectBasedGoal::SUCCESS, "HitArea",
                                 {std::optional<bool>(false), true, true});
  EXPECT_EQ(log.errors(), c.messages) << c.what;
  EXPECT_EQ(ok, c.messages.empty());
}

// The last case has mask 6, which is 4 + 2: the ball bit is set, yet the check fails, so the mask
// must equal 4 and not merely contain it.
INSTANTIATE_TEST_SUITE_P(
    Volumes, ObjectAreaCheckTest,
    ::testing::Values(
        ObjectAreaCase{"authored as asked", false, ObjectBasedGoal::SUCCESS, ObjectBasedGoal::BALL, false, 0, 4, {}},
        ObjectAreaCase{"another component", true, ObjectBasedGoal::SUCCESS, ObjectBasedGoal::BALL, false, 0, 4,
                       {"HitArea must use ObjectBasedGoal."}},
        ObjectAreaCase{"wrong verdict and any body", false, ObjectBasedGoal::FAILURE, ObjectBasedGoal::ANY, false, 0, 4,
                       {"HitArea has the wrong ObjectBasedGoal result_type.", "HitArea must accept only the ball."}},
        ObjectAreaCase{"one-shot where it must not be", false, ObjectBasedGoal::SUCCESS, ObjectBasedGoal::BALL, true, 0,
                       4, {"HitArea has the wrong one_shot setting."}},
        ObjectAreaCase{"on a layer, scanning the player", false, ObjectBasedGoal::SUCCESS, ObjectBasedGoal::BALL, false,
                       1, 6, {"HitArea collision_layer must be 0.", "HitArea must scan only the ball layer."}}));

// Zone fails two checks in one call and logs both, so the check goes on after the first failure.
// Its mask of 4 is as asked and adds no third message.
TEST_F(RuleFrameTest, PlainVolumeChecksNameTheScriptLayerAndMask) {
  auto* plain = add_volume<Area3D>("Spot", {0, 0, 0}, {1, 1, 1}, 2, gameplay);
  auto* scripted = add_volume<ObjectBasedGoal>("Zone", {0, 0, 5}, {1, 1, 1}, 4, gameplay);
  scripted->set_collision_layer(1);
  LogCapture log;
  EXPECT_TRUE(validate_plain_area(*plain, "Spot", {2, true, "%s must be plain."}));
  EXPECT_FALSE(validate_plain_area(*plain, "Spot", {4, false, "%s must be plain."}));
  EXPECT_FALSE(validate_plain_area(*scripted, "Zone", {4, true, "%s must be plain."}));
  EXPECT_EQ(log.errors(), (std::vector<std::string>{"Spot must scan only the ball layer.", "Zone must be plain.",
                                                    "Zone collision_layer must be 0."}));
}

// --- Point-in-shape -------------------------------------------------------------------------------

struct PointCase {
  const char* what;
  Vector3 point;
  bool inside;
};

class AreaPointTest : public RuleFixture, public ::testing::WithParamInterface<PointCase> {};

TEST_P(AreaPointTest, BoxAndSphereGrownByTheMargin) {
  // A rotated box 2 x 2 x 4 at x = 10 and a sphere of radius 1 at x = -10, each tested with margin 0.5.
  auto* zone = add_volume<Area3D>("Zone", {10, 0, 0}, {2, 2, 4}, 4, gameplay);
  // Turning by 90 degrees lays the 4 m side along x. The box then spans x 8 to 12 and z -1 to 1,
  // and with the margin x 7.5 to 12.5 and z -1.5 to 1.5.
  zone->set_rotation_degrees({0, 90, 0});
  auto* holder = zone->create_child<Node3D>("Holder");
  holder->set_global_position({-10, 0, 0});
  // The sphere sits one level below a child of the zone, so the search has to go deeper than the
  // direct children. With the margin its radius is 1.5.
  holder->create_child<CollisionShape3D>("Sphere")->set_shape(std::make_shared<SphereShape3D>(1.0f));
  EXPECT_EQ(area_contains_global_point(zone, GetParam().point, 0.5f), GetParam().inside) << GetParam().what;
}

// The face itself counts as inside: x = 12.5 is in and 12.51 is out. The z = 1.6 case would be
// inside if the rotation were ignored.
INSTANTIATE_TEST_SUITE_P(Points, AreaPointTest,
                         ::testing::Values(PointCase{"box centre", {10, 0, 0}, true},
                                           PointCase{"on the grown box face (rotated long axis)", {12.5f, 0, 0}, true},
                                           PointCase{"just past the grown face", {12.51f, 0, 0}, false},
                                           PointCase{"short axis after rotation", {10, 0, 1.6f}, false},
                                           PointCase{"inside the grown sphere, below a rotated parent", {-10, 1.49f, 0}, true},
                                           PointCase{"outside the grown sphere", {-10, 1.51f, 0}, false}));

// The origin lies within both the disabled box and the capsule, so a false answer comes from the
// shapes being passed over and not from the distance.
TEST_F(RuleFrameTest, DisabledAndUnsupportedShapesNeverContainAPoint) {
  auto* zone = add_volume<Area3D>("Zone", {0, 0, 0}, {2, 2, 2}, 4, gameplay);
  zone->get_node_as<CollisionShape3D>(NodePath("CollisionShape3D"))->set_disabled(true);
  zone->create_child<CollisionShape3D>("Capsule")->set_shape(std::make_shared<CapsuleShape3D>());
  auto* empty = add_volume<Area3D>("Empty", {0, 0, 9}, {1, 1, 1}, 4, gameplay);
  empty->get_node_or_null(NodePath("CollisionShape3D"))->free();
  LogCapture log;
  EXPECT_FALSE(area_contains_global_point(zone, {0, 0, 0}, 0.35f));
  EXPECT_TRUE(log.errors().empty()) << "without a prefix nothing is reported";
  EXPECT_FALSE(area_contains_global_point(zone, {0, 0, 0}, 0.35f, "Level19"));
  EXPECT_FALSE(area_contains_global_point(empty, {0, 0, 9}, 0.35f, "Level19"));
  EXPECT_FALSE(area_contains_global_point(nullptr, {0, 0, 0}, 0.35f, "Level19"));
  // Three calls with a prefix give two errors: the capsule and the volume without a shape are
  // reported, a null volume just answers false. The size is asserted because the next lines index
  // the list.
  ASSERT_EQ(log.errors().size(), 2u);
  EXPECT_NE(log.errors()[0].find("CapsuleShape3D"), std::string::npos) << log.errors()[0];
  EXPECT_NE(log.errors()[1].find("Empty"), std::string::npos) << log.errors()[1];
}

}  // namespace
}  // namespace qv
