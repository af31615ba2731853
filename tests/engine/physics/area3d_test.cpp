/*
 * Places bodies and trigger volumes in a small scene, advances it with step(), and compares two
 * views of the same thing: the volume's overlap list and its enter and exit events. Moves and mask
 * changes show up at the next step, while leaving the tree or switching monitoring off reports
 * exits at once when done between steps. Switches made by a handler during a step take effect
 * after that step. A log records only what happens after it is attached, so where attach() stands
 * relative to step() decides which events a test expects.
 */
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "tests/engine/physics/physics_fixture.h"

namespace qv::test {
namespace {

// Carries no parameter, so TEST_F can use it; the parameterised tests below need a fixture class
// of their own.
class AreaTest : public PhysicsFixture {};

// A volume sees every kind of body standing in it, moving or not.
class AreaBodyKindTest : public PhysicsFixture, public ::testing::WithParamInterface<const char*> {};

// One body is built per run, chosen by the parameter string. A new kind needs its own branch here,
// otherwise body stays null and the overlap check has nothing to look for.
TEST_P(AreaBodyKindTest, DetectsBodyOfEveryKind) {
  std::string kind = GetParam();
  Area3D* area = add_box_area("Zone", {0, 1, 0}, {2, 2, 2});
  AreaLog log;
  log.attach(area, world());
  auto sphere = std::make_shared<SphereShape3D>(0.3f);
  Node* body = nullptr;
  if (kind == "static") body = add<StaticBody3D>("Body", {0, 1, 0}, sphere);
  if (kind == "animatable") body = add<AnimatableBody3D>("Body", {0, 1, 0}, sphere);
  if (kind == "character") body = add<CharacterBody3D>("Body", {0, 1, 0}, sphere);
  if (kind == "frozen_static" || kind == "frozen_kinematic") {
    auto* r = add_ball("Body", {0, 1, 0}, 0.3f);
    // The freeze mode is chosen before freezing is switched on, so the body is already in the
    // wanted mode when it freezes.
    r->set_freeze_mode(kind == "frozen_static" ? RigidBody3D::FreezeMode::STATIC : RigidBody3D::FreezeMode::KINEMATIC);
    r->set_freeze_enabled(true);
    body = r;
  }
  if (kind == "sleeping") {
    auto* r = add_ball("Body", {0, 1, 0}, 0.3f);
    // Set before the first step, so the volume has to find a body that was already at rest when it
    // first looked.
    r->set_sleeping(true);
    body = r;
  }
  step();
  EXPECT_EQ(log.events, std::vector<std::string>{"+Body"}) << kind;
  EXPECT_TRUE(area->overlaps_body(body)) << kind;
  // Events report changes and not presence, so five more steps with nothing moving must add
  // nothing.
  step(5);
  EXPECT_EQ(log.events.size(), 1u) << kind << ": a body resting inside is reported once";
}

INSTANTIATE_TEST_SUITE_P(Kinds, AreaBodyKindTest,
                         ::testing::Values("static", "animatable", "character", "frozen_static", "frozen_kinematic",
                                           "sleeping"));

TEST_F(AreaTest, MaskDecidesWhatTheVolumeSees) {
  Area3D* area = add_box_area("Zone", {0, 0, 0}, {4, 4, 4});
  // With layer 0 nothing can match the volume through its own layer. Whatever it sees is decided
  // by its mask against the layer of the body.
  area->set_collision_layer(0);
  area->set_collision_mask(4);
  auto* player = add<StaticBody3D>("Player", {0, 0, 0}, std::make_shared<SphereShape3D>(0.3f));
  player->set_collision_layer(2);
  player->set_collision_mask(4);  // the body's own mask does not matter to the volume
  auto* ball = add<StaticBody3D>("Ball", {1, 0, 0}, std::make_shared<SphereShape3D>(0.3f));
  // The mask is tested bit by bit: ball 4 & 4 is not zero, so it is seen; player 2 & 4 is zero, so
  // it is not.
  ball->set_collision_layer(4);
  step();
  EXPECT_EQ(area->get_overlapping_bodies(), std::vector<Node*>{ball});

  // Changed at run time: the next step follows.
  area->set_collision_mask(2);
  // Attached after the first step, so Ball's entry is not in the log and its exit is the first
  // event.
  AreaLog log;
  log.attach(area, world());
  step();
  // Within one step exits are delivered before entries, and the exact comparison fixes that order.
  EXPECT_EQ(log.events, (std::vector<std::string>{"-Ball", "+Player"}));
  EXPECT_EQ(area->get_overlapping_bodies(), std::vector<Node*>{player});

  // So does a body's layer.
  log.events.clear();
  // The volume's mask is still 2, so swapping the two layers swaps what it sees: ball 2 & 2
  // matches now, player 4 & 2 no longer does.
  ball->set_collision_layer(2);
  player->set_collision_layer(4);
  step();
  EXPECT_EQ(log.events, (std::vector<std::string>{"-Player", "+Ball"}));
}

TEST_F(AreaTest, OverlapOrderIsEntryOrderAndAgreesWithEvents) {
  Area3D* area = add_box_area("Zone", {0, 0, 0}, {2, 2, 2});
  auto box = std::make_shared<BoxShape3D>(Vector3(0.2f));
  // All three wait at x = 5, well outside a volume that reaches from -1 to 1, so the first step
  // reports nothing.
  auto* c = add<StaticBody3D>("C", {5, 0, 0}, box);
  auto* a = add<StaticBody3D>("A", {5, 0, 1}, box);
  auto* b = add<StaticBody3D>("B", {5, 0, 2}, box);
  std::vector<std::vector<Node*>> seen_at_event;
  // Takes a copy of the list at each delivery, which shows how far it had grown at that moment and
  // not just how it ended.
  area->body_entered.connect(nullptr, [&](Node*) { seen_at_event.push_back(area->get_overlapping_bodies()); });
  step();
  // b and a enter in the same step: instance id order; c later: appended.
  b->set_position({0, 0, 0.5f});
  // b was moved before a, so the order of the moves cannot be mistaken for the rule that decides
  // the order of entry.
  a->set_position({0, 0, -0.5f});
  step();
  c->set_position({0.5f, 0, 0});
  step();
  // The expected order is worked out from the ids, so the test does not depend on how ids are
  // handed out.
  std::vector<Node*> expected_first = a->get_instance_id() < b->get_instance_id() ? std::vector<Node*>{a, b}
                                                                                   : std::vector<Node*>{b, a};
  expected_first.push_back(c);
  EXPECT_EQ(area->get_overlapping_bodies(), expected_first);
  ASSERT_EQ(seen_at_event.size(), 3u);
  // Each entry is in the list by the time its event is delivered, and no later one is.
  EXPECT_EQ(seen_at_event[0], std::vector<Node*>(expected_first.begin(), expected_first.begin() + 1));
  // The copies must hold one, two and three bodies in turn. A list filled completely before the
  // first event would already fail at index 0.
  EXPECT_EQ(seen_at_event[1], std::vector<Node*>(expected_first.begin(), expected_first.begin() + 2));
  EXPECT_EQ(seen_at_event[2], expected_first);

  a->set_position({5, 0, 0});
  step();
  // Taking one body out must leave the others in their order, whether a stood first or second.
  expected_first.erase(std::find(expected_first.begin(), expected_first.end(), a));
  EXPECT_EQ(area->get_overlapping_bodies(), expected_first);
}

TEST_F(AreaTest, StampIsThePhysicsFrameOfTheStep) {
  Area3D* area = add_box_area("Zone", {0, 0, 0}, {2, 2, 2});
  auto* body = add<AnimatableBody3D>("Mover", {5, 0, 0}, std::make_shared<SphereShape3D>(0.2f));
  AreaLog log;
  log.attach(area, world());
  step(3);
  body->set_position({0, 0, 0});
  step();
  // Read straight after the step that saw the entry, before the next step moves the counter on.
  int64_t entered_frame = tree().get_physics_frames();
  body->set_position({5, 0, 0});
  // The exit belongs to the first of these two steps. The second has nothing to report and must
  // leave the stamp alone, hence entered_frame + 1 below.
  step(2);
  ASSERT_EQ(log.events, (std::vector<std::string>{"+Mover", "-Mover"}));
  EXPECT_EQ(log.frames[0], entered_frame);
  EXPECT_EQ(log.frames[1], entered_frame + 1);
  EXPECT_EQ(area->get_last_event_physics_frame(), entered_frame + 1);
}

TEST_F(AreaTest, SwitchingMonitoringOffReportsExitsAndOnReportsEntriesNextStep) {
  Area3D* area = add_box_area("Zone", {0, 0, 0}, {2, 2, 2});
  auto* ball = add<StaticBody3D>("Ball", {0, 0, 0}, std::make_shared<SphereShape3D>(0.3f));
  AreaLog log;
  log.attach(area, world());
  step();
  ASSERT_EQ(log.events, std::vector<std::string>{"+Ball"});

  area->set_monitoring(false);
  // No step lies between the switch and this check, so the exit must have been delivered inside
  // the set_monitoring call.
  EXPECT_EQ(log.events, (std::vector<std::string>{"+Ball", "-Ball"})) << "exits are reported at the switch";
  EXPECT_FALSE(area->has_overlapping_bodies());
  step(2);
  EXPECT_EQ(log.events.size(), 2u);

  area->set_monitoring(true);
  // Filled at once: a re-arm right after the switch sees the body inside.
  EXPECT_TRUE(area->overlaps_body(ball));
  // The list runs ahead of the events here: it already holds the ball, but "+Ball" waits for the
  // next step.
  EXPECT_EQ(log.events.size(), 2u);
  step();
  EXPECT_EQ(log.events, (std::vector<std::string>{"+Ball", "-Ball", "+Ball"}));
  // The stamp is the frame of the step that delivered the entry, not the frame in which monitoring
  // was switched on.
  EXPECT_EQ(log.frames.back(), tree().get_physics_frames());
  step(3);
  EXPECT_EQ(log.events.size(), 3u);
}

TEST_F(AreaTest, MonitoringSwitchInsideAStepWaitsUntilAfterIt) {
  Area3D* area = add_box_area("Zone", {0, 0, 0}, {2, 2, 2});
  add<StaticBody3D>("Ball", {0, 0, 0}, std::make_shared<SphereShape3D>(0.3f));
  // Stands on the same spot as Zone and covers the same ball, so it has an overlap of its own to
  // give up when it is switched off.
  Area3D* other = add_box_area("Other", {0, 0, 0}, {2, 2, 2});
  bool monitoring_during_event = true;
  bool exit_during_step = false;
  // A listener switches the other volume off while the step's events are delivered.
  area->body_entered.connect(nullptr, [&](Node*) {
    other->set_monitoring(false);
    // Still true straight after the call, because a switch made during a step is put off. Code in
    // a handler cannot rely on reading back what it has just set.
    monitoring_during_event = other->is_monitoring();
  });
  // Samples the tree at the moment of delivery, which tells an exit sent inside the step from one
  // sent after it.
  other->body_exited.connect(nullptr, [&](Node*) { exit_during_step = tree().is_in_physics_frame(); });
  step();
  EXPECT_TRUE(monitoring_during_event);
  EXPECT_FALSE(other->is_monitoring());
  EXPECT_FALSE(exit_during_step);
  EXPECT_FALSE(other->has_overlapping_bodies());
}

TEST_F(AreaTest, DisabledShapeSeesNothingAndDisablingInsideAStepIsDeferred) {
  Area3D* area = add_box_area("Zone", {0, 0, 0}, {2, 2, 2});
  // Relies on add_box_area making the collision shape the first child of the volume; the cast is
  // not checked.
  auto* cs = static_cast<CollisionShape3D*>(area->get_child(0));
  add<StaticBody3D>("Ball", {0, 0, 0}, std::make_shared<SphereShape3D>(0.3f));
  AreaLog log;
  log.attach(area, world());
  bool disabled_in_handler = false;
  area->body_entered.connect(nullptr, [&](Node*) {
    cs->set_disabled(true);
    // Reads false although set_disabled(true) has just been called. The change is applied once the
    // step is over, as the two checks after step() show.
    disabled_in_handler = cs->is_disabled();
  });
  step();
  EXPECT_FALSE(disabled_in_handler);
  EXPECT_TRUE(cs->is_disabled());
  // The shape went off after the first step, so this one is the first to find no overlap and
  // report the exit.
  step();
  EXPECT_EQ(log.events, (std::vector<std::string>{"+Ball", "-Ball"}));
}

/// Records a volume's events and checks that each one alternates with the last for its body and
/// agrees with the overlap list at the moment it is delivered.
struct PairingLog {
  std::vector<std::string> events;
  std::vector<std::string> faults;
  // Last known state by instance id. The id is used as the key because a node's address may be
  // reused once it is freed.
  std::map<uint64_t, bool> inside;

  // The connections keep the address of this log, so it must not be copied or moved after
  // attaching and has to outlive the events it listens to.
  void attach(Area3D* area) {
    area->body_entered.connect(nullptr, [this, area](Node* n) { note(area, n, true); });
    area->body_exited.connect(nullptr, [this, area](Node* n) { note(area, n, false); });
  }
  void note(Area3D* area, Node* n, bool entered) {
    events.push_back((entered ? "+" : "-") + n->get_name());
    // A body not seen before starts as false, so its first event has to be an entry. "+A" then
    // "+A" is a fault because in is already true; "-A" as the first event is a fault because both
    // are false.
    bool& in = inside[n->get_instance_id()];
    if (in == entered) faults.push_back(events.back() + " repeats the last event");
    // The list has to be up to date before the event goes out: holding the body on entry, and no
    // longer holding it on exit.
    if (area->overlaps_body(n) != entered) faults.push_back(events.back() + " disagrees with the overlap list");
    in = entered;
  }
};

// Leaving the tree, freed or not, reports the exit at once, so the overlap list and the events
// agree at every moment and a freed body is still a live node for its listeners.
TEST_F(AreaTest, BodyLeavingTheTreeIsReportedAsExitedAtOnce) {
  Area3D* area = add_box_area("Zone", {0, 0, 0}, {2, 2, 2});
  auto* freed = add<StaticBody3D>("Freed", {0, 0, 0}, std::make_shared<SphereShape3D>(0.3f));
  auto* moved = add<StaticBody3D>("Moved", {0, 0, 0}, std::make_shared<SphereShape3D>(0.3f));
  PairingLog log;
  log.attach(area);
  bool freed_was_live = false;
  area->body_exited.connect(nullptr, [&](Node* n) {
    // A weak reference that still resolves, together with a readable name, shows that the exit is
    // sent before the node is destroyed.
    if (n == freed) freed_was_live = WeakRef<Node>(n).get() != nullptr && n->get_name() == "Freed";
  });
  step();
  ASSERT_EQ(log.events.size(), 2u);
  freed->free();
  EXPECT_TRUE(freed_was_live);
  // remove_child hands over ownership. Without kept the node would be destroyed here and could not
  // be put back below.
  std::unique_ptr<Node> kept = scene->remove_child(moved);
  EXPECT_FALSE(area->has_overlapping_bodies());
  EXPECT_EQ(log.events, (std::vector<std::string>{"+Freed", "+Moved", "-Freed", "-Moved"}));

  // Back in the tree, still inside: entered again at the next step.
  scene->add_child(std::move(kept));
  // The second step must add nothing, so the count goes from four to five and no further.
  step(2);
  EXPECT_EQ(log.events.back(), "+Moved");
  EXPECT_EQ(log.events.size(), 5u);
  // The streamed part is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(log.faults.empty()) << log.faults.front();
}

TEST_F(AreaTest, EnterAndExitAlternateWhateverHappensToTheBody) {
  struct Case {
    const char* name;
    // Runs in the body's enter handler (in the step's events) or between steps.
    std::function<void(Node* scene, Node* holder, Node* body)> change;
    // True runs the change while the step is delivering its events; false runs it between two
    // steps, where its effects need not be put off.
    bool in_handler;
  };
  const Case cases[] = {
      {"leaves the tree and comes back",
       [](Node* scene, Node*, Node* b) { scene->add_child(scene->remove_child(b)); },
       false},
      {"moved to another parent between steps", [](Node*, Node* holder, Node* b) { b->reparent(holder); },
       false},
      {"moved to another parent by a handler", [](Node*, Node* holder, Node* b) { b->reparent(holder); },
       true},
      {"leaves and comes back in a handler",
       [](Node* scene, Node*, Node* b) { scene->add_child(scene->remove_child(b)); },
       true},
      {"shape disabled", [](Node*, Node*, Node* b) { static_cast<CollisionShape3D*>(b->get_child(0))->set_disabled(true); },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* holder = scene->create_child<Node3D>("Holder");
    Area3D* area = add_box_area("Zone", {0, 0, 0}, {2, 2, 2});
    auto* body = add<StaticBody3D>("Body", {0, 0, 0}, std::make_shared<SphereShape3D>(0.3f));
    PairingLog log;
    log.attach(area);
    bool changed = false;
    if (c.in_handler) {
      area->body_entered.connect(nullptr, [&](Node* n) {
        // Coming back makes the body enter again, which calls this handler again. Without the flag
        // it would repeat the change at each new entry.
        if (changed) return;
        changed = true;
        c.change(scene, holder, n);
      });
    }
    step();
    if (!c.in_handler) c.change(scene, holder, body);
    // Gives time for a delayed exit and a new entry to arrive before the final state is checked.
    step(3);
    EXPECT_FALSE(log.events.empty());
    EXPECT_TRUE(log.faults.empty()) << log.faults.front();
    // Asks only for agreement, whichever way the case ends: a last event of "+" means the list
    // holds the body, "-" means it does not.
    EXPECT_EQ(area->overlaps_body(body), !log.events.empty() && log.events.back()[0] == '+');
    // Frees everything while the log and the flag captured by the handlers are still alive, and
    // leaves an empty scene for the next case.
    for (Node* n : scene->get_children()) n->free();
    step();
  }
}

TEST_F(AreaTest, ABodyThatLeavesAndComesBackInAnotherBodysEnterHandlerStaysPaired) {
  Area3D* area = add_box_area("Zone", {0, 0, 0}, {2, 2, 2});
  auto* first = add<AnimatableBody3D>("First", {5, 0, 0}, std::make_shared<SphereShape3D>(0.3f));
  auto* listed = add<StaticBody3D>("Listed", {0, 0, 0}, std::make_shared<SphereShape3D>(0.3f));
  PairingLog log;
  log.attach(area);
  step();
  ASSERT_EQ(log.events, std::vector<std::string>{"+Listed"});
  // The newcomer's handler takes the listed body out and puts it back within the same delivery.
  area->body_entered.connect(nullptr, [&](Node* n) {
    // Taking listed back in causes another entry event, for listed itself; comparing with first
    // keeps the handler from acting on that one.
    if (n == first) scene->add_child(scene->remove_child(listed));
  });
  first->set_position({0, 0, 0});
  step(3);
  EXPECT_EQ(log.events, (std::vector<std::string>{"+Listed", "+First", "-Listed", "+Listed"}));
  EXPECT_TRUE(log.faults.empty()) << log.faults.front();
  EXPECT_TRUE(area->overlaps_body(listed));
}

TEST_F(AreaTest, SwitchingMonitoringAfterABodyLeftReportsEachExitOnce) {
  Area3D* area = add_box_area("Zone", {0, 0, 0}, {2, 2, 2});
  auto* gone = add<StaticBody3D>("Gone", {0, 0, 0}, std::make_shared<SphereShape3D>(0.3f));
  add<StaticBody3D>("Stays", {0, 0, 0}, std::make_shared<SphereShape3D>(0.3f));
  PairingLog log;
  log.attach(area);
  step();
  // This already reports "-Gone", so the switch below has only Stays left to report. The pointer
  // is held so that the body leaves the tree without being freed.
  std::unique_ptr<Node> kept = scene->remove_child(gone);
  area->set_monitoring(false);
  // A leftover exit would show up in this step as a second "-Gone" or "-Stays".
  step();
  EXPECT_EQ(log.events, (std::vector<std::string>{"+Gone", "+Stays", "-Gone", "-Stays"}));
  EXPECT_TRUE(log.faults.empty()) << log.faults.front();
}

TEST_F(AreaTest, ABodyThatMovesOutBeforeTheStepAfterMonitoringGoesOnIsNotReported) {
  Area3D* area = add_box_area("Zone", {0, 0, 0}, {2, 2, 2});
  auto* body = add<AnimatableBody3D>("Body", {0, 0, 0}, std::make_shared<SphereShape3D>(0.3f));
  area->set_monitoring(false);
  step();
  PairingLog log;
  log.attach(area);
  area->set_monitoring(true);
  EXPECT_TRUE(area->overlaps_body(body));
  // The list was filled at the switch, but the entry was still waiting when the body left. Neither
  // event may follow: an exit alone would have no entry to pair with.
  body->set_position({5, 0, 0});
  step(2);
  EXPECT_TRUE(log.events.empty());
  EXPECT_FALSE(area->overlaps_body(body));
}

TEST_F(AreaTest, OnlyAVolumeThatIsBeingFreedStaysSilent) {
  // A pressure plate with a body on it: freeing the body raises it, freeing the plate does not
  // report anything, and taking the plate out of the tree reports the body as gone.
  for (const char* what : {"free body", "free volume", "free both", "remove volume"}) {
    SCOPED_TRACE(what);
    auto* holder = scene->create_child<Node3D>("Holder");
    Area3D* area = add_box_area("Plate", {0, 0, 0}, {2, 2, 2}, holder);
    // Only "free both" puts the crate under the holder, so that freeing one node takes volume and
    // body together.
    auto* body = add<StaticBody3D>("Crate", {0, 0, 0}, std::make_shared<SphereShape3D>(0.3f),
                                   std::string(what) == "free both" ? holder : scene);
    PairingLog log;
    log.attach(area);
    step();
    ASSERT_EQ(log.events, std::vector<std::string>{"+Crate"});
    std::string w = what;
    std::unique_ptr<Node> kept;
    if (w == "free body") body->free();
    if (w == "free volume") area->free();
    if (w == "free both") holder->free();
    if (w == "remove volume") kept = holder->remove_child(area);
    step();
    // With two events the log reads "+Crate", "-Crate". With one, the volume was being freed and
    // the entry stays unanswered.
    bool reported = w == "free body" || w == "remove volume";
    EXPECT_EQ(log.events.size(), reported ? 2u : 1u);
    EXPECT_TRUE(log.faults.empty()) << log.faults.front();
    // A removed volume is no longer below the scene, so the loop that follows does not reach it.
    // It is released here, while the log is still alive.
    kept.reset();
    for (Node* n : scene->get_children()) n->free();
    step();
  }
}

TEST_F(AreaTest, EveryShapeBelowTheVolumeCounts) {
  auto* area = scene->create_child<Area3D>("Zone");
  area->create_child<CollisionShape3D>("Left")->set_shape(std::make_shared<BoxShape3D>(Vector3(1)));
  auto* holder = area->create_child<Node3D>("Holder");
  holder->set_position({4, 0, 0});
  holder->create_child<CollisionShape3D>("Right")->set_shape(std::make_shared<SphereShape3D>(0.5f));
  auto* left = add<StaticBody3D>("A", {0, 0, 0}, std::make_shared<SphereShape3D>(0.2f));
  auto* right = add<StaticBody3D>("B", {4, 0, 0}, std::make_shared<SphereShape3D>(0.2f));
  // Spans 1.8 to 2.2 on x, between the box that ends at 0.5 and the sphere that starts at 3.5. It
  // would be listed if one box around all the shapes were tested.
  add<StaticBody3D>("Between", {2, 0, 0}, std::make_shared<SphereShape3D>(0.2f));
  step();
  EXPECT_EQ(area->get_overlapping_bodies(), (std::vector<Node*>{left, right}));
  holder->set_position({8, 0, 0});  // a shape moved relative to its volume
  step();
  EXPECT_EQ(area->get_overlapping_bodies(), std::vector<Node*>{left});
}

TEST_F(AreaTest, MovingVolumeFollowsItsParentBody) {
  auto* carrier = add<AnimatableBody3D>("Carrier", {0, 0, 0}, std::make_shared<BoxShape3D>(Vector3(0.2f)));
  // Without a layer the carrier cannot match the volume's mask; otherwise the volume would list
  // the body it is mounted on.
  carrier->set_collision_layer(0);
  auto* area = add_box_area("Toe", {0, 0, 0}, {1, 1, 1}, carrier);
  auto* ball = add<StaticBody3D>("Ball", {5, 0, 0}, std::make_shared<SphereShape3D>(0.3f));
  step();
  EXPECT_FALSE(area->has_overlapping_bodies());
  // Only the parent moves. The volume keeps its local position, so it finds the ball only if its
  // global transform is used.
  carrier->set_position({5, 0, 0});
  step();
  EXPECT_EQ(area->get_overlapping_bodies(), std::vector<Node*>{ball});
}

TEST_F(AreaTest, SeesMonitorableVolumes) {
  Area3D* area = add_box_area("Zone", {0, 0, 0}, {2, 2, 2});
  Area3D* hidden = add_box_area("Hidden", {0, 0, 0}, {1, 1, 1});
  // Overlaps the zone just as Shown does, so this switch alone accounts for its absence from the
  // list.
  hidden->set_monitorable(false);
  Area3D* shown = add_box_area("Shown", {0.5f, 0, 0}, {1, 1, 1});
  std::vector<Area3D*> entered;
  area->area_entered.connect(nullptr, [&](Area3D* a) { entered.push_back(a); });
  step();
  EXPECT_EQ(entered, std::vector<Area3D*>{shown});
  EXPECT_TRUE(area->overlaps_area(shown));
  EXPECT_FALSE(area->has_overlapping_bodies());
}

}  // namespace
}  // namespace qv::test
