// Goal, result and switch volumes: once per entry, acceptance, one-shot, re-arming with bodies
// inside, and stamps equal to the tick of the step.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "game/goals/trigger_volumes.h"
#include "tests/support/gameplay_fixture.h"

namespace qv::test {
namespace {

const Vector3 kInside{0, 1, 0};
// Ten units along x from the volumes' centre. Tests shift bodies along z only from here, so every
// start position stays clear of the volume.
const Vector3 kOutside{10, 1, 0};

struct Report {
  std::string body;
  int64_t frame;
};

// Listeners append to the shared reports list as signals arrive, so its order is the order of
// emission and a repeated report shows up as an extra element.
class VolumeTest : public GameplayFixture {
 protected:
  /// A plain solid body that is neither ball nor player (unless grouped).
  StaticBody3D* add_crate(const std::string& name, Vector3 at) {
    // Crates sit on layer 4, as balls do for the goal's mask, so a volume that ignores one has
    // refused it by kind and not by layer.
    auto* c = add<StaticBody3D>(name, at, std::make_shared<BoxShape3D>(Vector3(0.3f)));
    c->set_collision_layer(4);
    return c;
  }
  // The cast is unchecked: pass only nodes that really are Node3D.
  static void move(Node* body, Vector3 to) { static_cast<Node3D*>(body)->set_global_position(to); }
  /// The tick the next step runs.
  int64_t next_tick() { return tree().get_physics_frames() + 1; }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const Report& r : reports) out.push_back(r.body);
    return out;
  }
  std::vector<Report> reports;
};

// --- GoalTrigger ----------------------------------------------------------------------------------

class GoalTriggerTest : public VolumeTest {
 protected:
  GoalTriggerTest() {
    goal = add_volume<GoalTrigger>("GoalArea", kInside, {3, 2, 3}, 4);
    goal->goal_type = GoalType::TARGET_GOAL;
    // The handler runs during the step that emits the signal, so the frame can be compared with
    // the tick in progress. After the step this could only be done with a tick saved beforehand,
    // as the tests do with next_tick.
    goal->goal_entered.connect(nullptr, [this](GoalType type, Node3D* ball, Area3D* trigger, int64_t frame) {
      EXPECT_EQ(type, GoalType::TARGET_GOAL);
      EXPECT_EQ(trigger, goal);
      EXPECT_EQ(frame, tree().get_physics_frames()) << "stamped with the tick being handled";
      reports.push_back({ball->get_name(), frame});
    });
  }
  GoalTrigger* goal = nullptr;
};

TEST_F(GoalTriggerTest, ReportsEachBallOncePerEntryWithTheTickStamp) {
  EXPECT_TRUE(goal->is_in_group("goal_trigger"));
  auto* a = add_ball("BallA", kOutside);
  auto* b = add_ball("BallB", kOutside + Vector3(0, 0, 3));
  // Being in some group must not be enough to count as a ball.
  add_crate("Crate", kOutside + Vector3(0, 0, -3))->add_to_group("not_a_ball");
  step(2);
  move(a, kInside);
  move(b, kInside + Vector3(0.5f, 0, 0));
  move(scene->get_node_or_null(NodePath("Crate")), kInside - Vector3(0.5f, 0, 0));
  // Read before step(), because the step advances the counter. With the counter at 2 the entry
  // must be stamped 3.
  int64_t tick = next_tick();
  step();
  ASSERT_EQ(reports.size(), 2u) << "two balls once each, the crate never";
  EXPECT_EQ(reports[0].frame, tick);
  EXPECT_EQ(reports[1].frame, tick);
  step(10);
  EXPECT_EQ(reports.size(), 2u) << "balls resting inside are not reported again";

  move(a, kOutside);
  // This step gives the volume a tick with the ball outside, which ends the first entry. Only then
  // does the return count as a new one.
  step();
  move(a, kInside);
  tick = next_tick();
  step();
  ASSERT_EQ(reports.size(), 3u) << "a ball that left and came back is reported again";
  EXPECT_EQ(reports[2].body, "BallA");
  EXPECT_EQ(reports[2].frame, tick);
}

TEST_F(GoalTriggerTest, ReArmCountsBallsInsideAsReported) {
  auto* a = add_ball("BallA", kOutside);
  step();
  // With monitoring off the ball can get inside without being reported, which sets up a body that
  // is present but unmarked.
  goal->set_monitoring(false);
  move(a, kInside);
  step();
  goal->set_monitoring(true);  // fills the overlap list at once
  // The order matters: reset_trigger marks the bodies in the overlap list, so monitoring has to be
  // on first to fill it. The next test shows the opposite order, where the ball is reported again.
  goal->reset_trigger();
  step(3);
  EXPECT_TRUE(reports.empty()) << "inside at the re-arm: already triggered";
  // Leaving clears the mark set by the re-arm, so the next entry is reported normally.
  move(a, kOutside);
  step();
  move(a, kInside);
  step();
  EXPECT_EQ(names(), std::vector<std::string>{"BallA"});
}

TEST_F(GoalTriggerTest, ReArmWithMonitoringOffForgetsEveryMark) {
  auto* a = add_ball("BallA", kInside);
  step();
  ASSERT_EQ(reports.size(), 1u);
  goal->set_monitoring(false);
  // Monitoring is off, so there is no overlap to mark: the old marks go and none replace them. The
  // ball never moves, yet switching monitoring on yields a second report.
  goal->reset_trigger();
  goal->set_monitoring(true);
  step();
  EXPECT_EQ(names(), (std::vector<std::string>{"BallA", "BallA"})) << "unmarked, so reported anew";
  (void)a;
}

// --- ObjectBasedGoal and SwitchTrigger share their algorithm ---------------------------------------

template <typename V>
struct VolumeKind;

// Each specialisation hides what differs between the two classes, the group name and the signal's
// signature, so the typed tests can be written once. The primary template has no body, so a type
// added to AcceptingKinds without its own specialisation does not compile.
template <>
struct VolumeKind<ObjectBasedGoal> {
  static constexpr const char* group = "object_based_goal";
  static void listen(ObjectBasedGoal* v, std::vector<Report>& out, SceneTree& tree) {
    // The list and the tree are captured by reference and must outlive the connection; both come
    // from the fixture.
    v->object_goal_entered.connect(nullptr, [v, &out, &tree](int result, Node3D* body, Area3D* trigger,
                                                           int64_t frame) {
      EXPECT_EQ(result, int(v->result_type));
      EXPECT_EQ(trigger, v);
      EXPECT_EQ(frame, tree.get_physics_frames());
      out.push_back({body->get_name(), frame});
    });
  }
};

template <>
struct VolumeKind<SwitchTrigger> {
  static constexpr const char* group = "switch_trigger";
  static void listen(SwitchTrigger* v, std::vector<Report>& out, SceneTree& tree) {
    v->switch_activated.connect(nullptr, [v, &out, &tree](Node3D* body, Area3D* trigger, int64_t frame) {
      EXPECT_EQ(trigger, v);
      EXPECT_EQ(frame, tree.get_physics_frames());
      out.push_back({body->get_name(), frame});
    });
  }
};

template <typename V>
class AcceptingVolumeTest : public VolumeTest {
 protected:
  // Everything is set before add_child, because the volume becomes ready there and must find its
  // final settings. The listener is connected afterwards, so call this before add_bodies.
  V* make_volume(int accepted, bool one_shot, const std::string& group = "") {
    auto node = make<V>("Zone", kInside, std::make_shared<BoxShape3D>(Vector3(3, 2, 3)));
    node->set_collision_layer(0);
    // Mask 6 is 4 + 2, wider than the crates' layer 4, so that acceptance and not layer filtering
    // decides what is reported.
    node->set_collision_mask(6);
    node->set_monitoring(false);  // switched on when it becomes ready
    // Each class has its own enum for this setting, so the plain int is converted to whichever
    // type the member has.
    node->accepted_object = decltype(node->accepted_object)(accepted);
    node->one_shot = one_shot;
    node->accepted_group = group;
    volume = static_cast<V*>(scene->add_child(std::move(node)));
    VolumeKind<V>::listen(volume, this->reports, tree());
    return volume;
  }
  /// Ball, player, a grouped crate and a plain crate, all outside.
  void add_bodies() {
    ball = add_ball("Ball", kOutside);
    player = add_player("Player", kOutside + Vector3(0, 0, 4));
    grouped = add_crate("Grouped", kOutside + Vector3(0, 0, -4));
    grouped->add_to_group("flags");
    crate = add_crate("Crate", kOutside + Vector3(0, 0, 8));
    // One tick with all four bodies outside, so that moving them in later is a real entry.
    step();
  }
  V* volume = nullptr;
  Node* ball = nullptr;
  Node* player = nullptr;
  Node* grouped = nullptr;
  Node* crate = nullptr;
};

using AcceptingKinds = ::testing::Types<ObjectBasedGoal, SwitchTrigger>;
TYPED_TEST_SUITE(AcceptingVolumeTest, AcceptingKinds);

// The rows give the meaning of the numbers: 0 takes the ball, 1 the player, 2 any body, 3 members
// of the named group. With 3 and an empty name nothing is accepted, not even the crate that is in
// a group.
TYPED_TEST(AcceptingVolumeTest, AcceptsByKind) {
  struct Case {
    int accepted;
    const char* group;
    std::vector<std::string> expected;  // entries in instance-id order of the bodies
  } cases[] = {
      {0, "", {"Ball"}},
      {1, "", {"Player"}},
      {2, "", {"Ball", "Player", "Grouped", "Crate"}},
      {3, "flags", {"Grouped"}},
      {3, "", {}},
  };
  for (const Case& c : cases) {
    // A new scene for each row replaces the previous volume and bodies; the pointers are set again
    // by make_volume and add_bodies. The fixture is a dependent base class here, so its members
    // need this-> to be found.
    this->scene = static_cast<Node3D*>(this->tree().set_current_scene(std::make_unique<Node3D>()));
    this->reports.clear();
    TypeParam* v = this->make_volume(c.accepted, false, c.group);
    EXPECT_TRUE(v->is_monitoring());
    EXPECT_TRUE(v->is_in_group(VolumeKind<TypeParam>::group));
    this->add_bodies();
    for (Node* b : {this->ball, this->player, this->grouped, this->crate}) this->move(b, kInside);
    this->step(3);
    std::vector<std::string> got = this->names();
    // All four bodies enter in the same tick, so both lists are sorted and the order is left open.
    // A body reported twice would still fail, since the lengths would differ.
    std::sort(got.begin(), got.end());
    std::vector<std::string> want = c.expected;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << "accepted_object " << c.accepted << " group '" << c.group << "'";
  }
}

// The ball spends the shot. The player's entry and the ball's return then go unreported, although
// the volume accepts any body.
TYPED_TEST(AcceptingVolumeTest, OneShotReportsOnlyTheFirstAcceptedEntryUntilReArmed) {
  TypeParam* v = this->make_volume(2, true);
  this->add_bodies();
  this->move(this->ball, kInside);
  this->step();
  EXPECT_TRUE(v->has_triggered());
  this->move(this->player, kInside);
  this->move(this->ball, kOutside);
  this->step();
  this->move(this->ball, kInside);
  this->step(2);
  EXPECT_EQ(this->names(), std::vector<std::string>{"Ball"}) << "spent until re-armed, for every body";

  // Ball and player are inside now, so both are marked and stay silent. The crate is still
  // outside, and its entry is the next one that can be reported.
  v->reset_trigger();
  EXPECT_FALSE(v->has_triggered());
  this->step(2);
  EXPECT_EQ(this->reports.size(), 1u) << "bodies inside at the re-arm count as reported";
  this->move(this->crate, kInside);
  int64_t tick = this->next_tick();
  this->step();
  ASSERT_EQ(this->names(), (std::vector<std::string>{"Ball", "Crate"}));
  EXPECT_EQ(this->reports[1].frame, tick);
}

// With 0 only balls are accepted, so the player enters first without effect. The shot is spent by
// a report, not by an entry.
TYPED_TEST(AcceptingVolumeTest, UnacceptedEntryDoesNotSpendTheShot) {
  this->make_volume(0, true);
  this->add_bodies();
  this->move(this->player, kInside);
  this->step();
  this->move(this->ball, kInside);
  this->step();
  EXPECT_EQ(this->names(), std::vector<std::string>{"Ball"});
}

TYPED_TEST(AcceptingVolumeTest, WithoutOneShotEveryAcceptedEntryIsReportedOncePerEntry) {
  this->make_volume(2, false);
  this->add_bodies();
  this->move(this->ball, kInside);
  this->step();
  this->move(this->player, kInside);
  // Extra steps with both bodies inside would reveal a repeated report.
  this->step(3);
  this->move(this->ball, kOutside);
  this->step();
  this->move(this->ball, kInside);
  this->step();
  EXPECT_EQ(this->names(), (std::vector<std::string>{"Ball", "Player", "Ball"}));
}

TEST_F(VolumeTest, SwitchWithoutCollisionShapeIsReportedWithItsPath) {
  LogCapture log;
  auto* holder = scene->create_child<Node3D>("Props");
  holder->create_child<SwitchTrigger>("Whistle");
  // This one has a shape and the same parent, so the single error must belong to Whistle. The
  // logged path includes the parent, which tells where the faulty node sits.
  add<SwitchTrigger>("Flag", kInside, std::make_shared<BoxShape3D>(Vector3(1.0f)), holder);
  EXPECT_EQ(log.errors().size(), 1u);
  EXPECT_TRUE(log.contains("SwitchTrigger requires an authored collision shape")) << testing::PrintToString(log.errors());
  EXPECT_TRUE(log.contains("Props/Whistle"));
}

// The objects are outside any tree, so the settings must be usable before a node is added. Default
// 0 for accepted_object is the ball row of AcceptsByKind, and with one_shot true an untouched
// volume reports one ball and then stops.
TEST_F(VolumeTest, SettingsAreRegisteredByNameWithTheirDefaults) {
  GoalTrigger goal;
  ObjectBasedGoal result;
  SwitchTrigger sw;
  EXPECT_EQ(goal.get("goal_type").as_int(), 2);
  EXPECT_EQ(result.get("result_type").as_int(), 1);
  EXPECT_EQ(result.get("accepted_object").as_int(), 0);
  EXPECT_EQ(result.get("accepted_group").as_string(), "");
  EXPECT_TRUE(result.get("one_shot").as_bool());
  EXPECT_EQ(sw.get("accepted_object").as_int(), 0);
  EXPECT_TRUE(sw.get("one_shot").as_bool());
  // An enum setting reads back as an integer but can be written by the enumerator's name.
  EXPECT_TRUE(goal.set("goal_type", Variant(std::string("OWN_GOAL"))));
  EXPECT_EQ(goal.goal_type, GoalType::OWN_GOAL);
  EXPECT_TRUE(result.set("accepted_object", Variant(std::string("GROUP"))));
  EXPECT_EQ(result.accepted_object, ObjectBasedGoal::GROUP);
  EXPECT_TRUE(sw.set("accepted_object", Variant(std::string("PLAYER"))));
  EXPECT_EQ(sw.accepted_object, SwitchTrigger::PLAYER);
}

}  // namespace
}  // namespace qv::test
