// The order of one main loop iteration, and the waits and deferred calls that hang off it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/input.h"
#include "engine/core/scene_tree.h"
#include "tests/support/headless_stepper.h"

namespace qv {
namespace {

// Runs a real scene tree one frame at a time through a headless stepper and checks what happened,
// and in what order, through a shared text log. Node callbacks, the step extension and the lambdas
// that tests hand to the tree append short strings through g_trace, which the fixture points at
// its own log for the length of a test. A typical test adds nodes, clears the log to drop their
// enter and ready lines, steps some frames and compares the log with an exact list. Others cover
// pausing, timers, deferred calls, scene changes, and freeing or moving nodes from inside
// callbacks.
std::vector<std::string>* g_trace = nullptr;

void trace(const std::string& s) {
  // With no test log attached the entry is dropped, so callbacks that run outside a test body do
  // no harm.
  if (g_trace) g_trace->push_back(s);
}

// label must be set before the node enters the tree, because the enter and ready lines are built
// from it at that moment.
class Probe : public Node {
 public:
  std::string label;
  void _enter_tree() override { trace(label + ":enter"); }
  void _ready() override { trace(label + ":ready"); }
  void _exit_tree() override { trace(label + ":exit"); }
  void _physics_process(double) override { trace(label + ":physics"); }
  void _process(double) override { trace(label + ":process"); }
};

// Each hook logs one fixed word, which places the simulation, trigger event, tween and render
// steps among the node callbacks. Only the trigger event line carries the tick number.
class StepExtension : public TreeExtension {
 public:
  explicit StepExtension(SceneTree&) {}
  void physics_step(double) override { trace("simulation"); }
  void physics_events(int64_t frame) override { trace("trigger_events:" + std::to_string(frame)); }
  void process(double) override { trace("tweens"); }
  void render() override { trace("render"); }
};

class MainLoopTest : public ::testing::Test {
 protected:
  void SetUp() override { g_trace = &log; }
  // Members are destroyed after TearDown in reverse order, so log goes before stepper. Detaching
  // the trace here keeps any exit callback run by the dying tree from writing to a destroyed
  // vector.
  void TearDown() override { g_trace = nullptr; }

  // The parent owns the node and the returned pointer is only borrowed. When the parent is already
  // in the tree, the enter and ready lines are logged before this returns, which is why callers
  // clear the log afterwards.
  Probe* add_probe(Node* parent, const std::string& label) {
    auto p = std::make_unique<Probe>();
    p->label = label;
    p->set_name(label);
    return static_cast<Probe*>(parent->add_child(std::move(p)));
  }

  test::HeadlessStepper stepper;
  std::vector<std::string> log;
};

TEST_F(MainLoopTest, ReadyRunsChildrenBeforeParentsAndSiblingsInOrder) {
  // The subtree is built outside the tree, so nothing is logged until the root takes the parent.
  // One add_child then produces the whole sequence: enter goes from the parent down, ready from
  // the children up.
  auto parent = std::make_unique<Probe>();
  parent->label = "P";
  Probe* raw = parent.get();
  add_probe(raw, "A");
  add_probe(raw, "B");
  stepper.tree().get_root()->add_child(std::move(parent));
  EXPECT_EQ(log, (std::vector<std::string>{"P:enter", "A:enter", "B:enter", "A:ready", "B:ready", "P:ready"}));
}

TEST_F(MainLoopTest, OneIterationRunsTheNumberedStepsInOrder) {
  SceneTree& tree = stepper.tree();
  tree.extension<StepExtension>();
  Probe* node = add_probe(tree.get_root(), "N");
  log.clear();

  // The expected "physics_waiter:1" shows that the tick counter has already advanced when waits
  // for that tick resume.
  tree.on_next_physics_frame(node, [&] { trace("physics_waiter:" + std::to_string(tree.get_physics_frames())); });
  tree.on_next_process_frame(node, [&] { trace("frame_waiter"); });
  // This wait is bound to a node that leaves the tree before rendering, so "drawn_waiter" is
  // absent from the expected log.
  tree.on_frame_drawn(node, [&] { trace("drawn_waiter"); });
  tree.call_deferred(node, [&] { trace("deferred_before_tick"); });
  node->set_physics_process(true);
  // A deferred call made inside the tick runs at the tick's own flush.
  struct Once {
    bool done = false;
  } once;
  tree.physics_frame.connect(node, [&] {
    // The signal fires on every tick, and the flag limits the deferred call to the first one.
    if (once.done) return;
    once.done = true;
    tree.call_deferred(node, [&] { trace("deferred_in_tick"); });
  });
  // Queued before the frame starts, yet the node still gets its physics and process updates. Its
  // exit comes after the tweens and just before the render.
  node->queue_free();

  stepper.step_frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{
                     "physics_waiter:1", "N:physics", "simulation", "trigger_events:1", "deferred_before_tick",
                     "deferred_in_tick", "frame_waiter", "N:process", "tweens", "N:exit", "render"}));
}

TEST_F(MainLoopTest, TwoTicksInOneFrameAndNoneInAnother) {
  SceneTree& tree = stepper.tree();
  add_probe(tree.get_root(), "N");
  log.clear();
  // A frame of 2/60 s holds two whole ticks of 1/60 s, and both run before the single process
  // update.
  stepper.step_frames(1, 2.0 / 60.0);
  EXPECT_EQ(log, (std::vector<std::string>{"N:physics", "N:physics", "N:process"}));
  log.clear();
  // Half a tick of time runs no physics but is carried over. The next half frame brings the total
  // to 0.5 + 0.5 = 1 tick, so that frame has a physics update again.
  stepper.step_frames(1, 0.5 / 60.0);
  EXPECT_EQ(log, (std::vector<std::string>{"N:process"}));
  log.clear();
  stepper.step_frames(1, 0.5 / 60.0);
  EXPECT_EQ(log, (std::vector<std::string>{"N:physics", "N:process"}));
}

TEST_F(MainLoopTest, PriorityOrdersUpdatesAndTiesKeepTreeOrder) {
  SceneTree& tree = stepper.tree();
  Probe* a = add_probe(tree.get_root(), "A");
  add_probe(tree.get_root(), "B");
  Probe* c = add_probe(tree.get_root(), "C");
  // Lower numbers run first: C at -1, then B, whose priority is left alone, then A at 1. This is
  // the reverse of the order in which they were added.
  c->set_process_priority(-1);
  a->set_process_priority(1);
  // Physics updates are switched off so that the log holds process lines only.
  for (Node* n : tree.get_root()->get_children()) n->set_physics_process(false);
  log.clear();
  stepper.step_frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"C:process", "B:process", "A:process"}));
}

TEST_F(MainLoopTest, DeferredCallsAreFifoAndCallsAddedDuringTheFlushRunInIt) {
  SceneTree& tree = stepper.tree();
  Probe* n = add_probe(tree.get_root(), "N");
  n->set_process(false);
  n->set_physics_process(false);
  log.clear();
  tree.call_deferred(n, [&] {
    trace("1");
    // Queued while "1" runs, so it lands behind "2", which was already waiting. The flush goes on
    // until the queue is empty and reaches it in the same call.
    tree.call_deferred(n, [&] { trace("3"); });
  });
  tree.call_deferred(n, [&] { trace("2"); });
  tree.flush_deferred();
  EXPECT_EQ(log, (std::vector<std::string>{"1", "2", "3"}));
}

TEST_F(MainLoopTest, FreeingANodeCancelsItsWaitsTimersAndDeferredCalls) {
  SceneTree& tree = stepper.tree();
  Probe* n = add_probe(tree.get_root(), "N");
  int fired = 0;
  tree.on_next_physics_frame(n, [&] { ++fired; });
  tree.on_next_process_frame(n, [&] { ++fired; });
  tree.on_frame_drawn(n, [&] { ++fired; });
  tree.create_timer(n, 0.01, [&] { ++fired; });
  tree.call_deferred(n, [&] { ++fired; });
  // Frees the node at once, before a single frame has run. Each of the five callbacks would come
  // due in the frames that follow, the timer included, since 0.01 s is less than one 1/60 s frame.
  n->free();
  stepper.step_frames(5);
  EXPECT_EQ(fired, 0);
}

TEST_F(MainLoopTest, PauseStopsPausableNodesAndKeepsAlwaysAndWhenPaused) {
  SceneTree& tree = stepper.tree();
  Probe* pausable = add_probe(tree.get_root(), "P");
  Probe* always = add_probe(tree.get_root(), "A");
  Probe* when_paused = add_probe(tree.get_root(), "W");
  // Sets no mode of its own and so follows its parent A, which keeps it running during the pause.
  // It was added after W but is logged before it, because a node's children come before its next
  // sibling.
  Probe* inherits = add_probe(always, "I");
  always->set_process_mode(Node::ProcessMode::ALWAYS);
  when_paused->set_process_mode(Node::ProcessMode::WHEN_PAUSED);
  (void)pausable;
  (void)inherits;
  tree.set_pause(true);
  log.clear();
  stepper.step_frames(1);
  // Ticks go on counting while paused: the nodes that keep processing get their physics updates.
  EXPECT_EQ(log, (std::vector<std::string>{"A:physics", "I:physics", "W:physics", "A:process", "I:process",
                                           "W:process"}));

  int paused_timer = 0, pausable_timer = 0;
  // Both timers are bound to a node that is paused, so process_always alone decides whether their
  // time runs. Six frames of 1/60 s make 0.1 s, twice the 0.05 s wait.
  tree.create_timer(pausable, 0.05, [&] { ++paused_timer; }, /*process_always=*/true);
  tree.create_timer(pausable, 0.05, [&] { ++pausable_timer; }, /*process_always=*/false);
  stepper.step_frames(6);
  EXPECT_EQ(paused_timer, 1);
  EXPECT_EQ(pausable_timer, 0);
  tree.set_pause(false);
  // The held timer was kept, not dropped: it gets the same six frames after the pause and fires
  // once.
  stepper.step_frames(6);
  EXPECT_EQ(pausable_timer, 1);
}

TEST_F(MainLoopTest, PausedTicksRunWaitsOfNodesThatKeepProcessingButNoSimulation) {
  SceneTree& tree = stepper.tree();
  tree.extension<StepExtension>();
  Probe* pausable = add_probe(tree.get_root(), "P");
  Probe* always = add_probe(tree.get_root(), "A");
  always->set_process_mode(Node::ProcessMode::ALWAYS);
  // Process updates are switched off on both nodes, so their only lines come from physics.
  pausable->set_process(false);
  always->set_process(false);
  tree.set_pause(true);
  int64_t before = tree.get_physics_frames();
  tree.on_next_physics_frame(always, [&] { trace("always_waiter:" + std::to_string(tree.get_physics_frames())); });
  tree.on_next_physics_frame(pausable, [&] { trace("pausable_waiter:" + std::to_string(tree.get_physics_frames())); });
  log.clear();
  stepper.step_frames(2);
  // Paused ticks still advance the counter, so the two frames add two.
  EXPECT_EQ(tree.get_physics_frames(), before + 2);
  std::string first = std::to_string(before + 1);
  // The pausable node's wait is missing here because it is held, not cancelled. Tweens and render
  // still run each frame, while simulation and trigger events do not.
  EXPECT_EQ(log, (std::vector<std::string>{"always_waiter:" + first, "A:physics", "tweens", "render", "A:physics",
                                           "tweens", "render"}));

  // The held wait resumes at the first tick after the pause ends, with the world running again.
  tree.set_pause(false);
  log.clear();
  stepper.step_frames(1);
  // The counter moved by two during the pause, so the first tick after it is before + 3.
  std::string next = std::to_string(before + 3);
  EXPECT_EQ(log, (std::vector<std::string>{"pausable_waiter:" + next, "P:physics", "A:physics", "simulation",
                                           "trigger_events:" + next, "tweens", "render"}));
}

/// Pauses the tree from its physics update.
class Pauser : public Probe {
 public:
  void _physics_process(double delta) override {
    // The base call comes first so that the update is logged before the pause begins.
    Probe::_physics_process(delta);
    get_tree()->set_pause(true);
  }
};

TEST_F(MainLoopTest, APauseRequestedInAPhysicsUpdateTakesEffectAtOnce) {
  SceneTree& tree = stepper.tree();
  tree.extension<StepExtension>();
  auto pauser = std::make_unique<Pauser>();
  pauser->label = "X";
  pauser->set_process_mode(Node::ProcessMode::ALWAYS);
  pauser->set_process(false);
  tree.get_root()->add_child(std::move(pauser));
  // Added after the pauser, so its turn in the tick comes once the pause is already set.
  add_probe(tree.get_root(), "P")->set_process(false);
  log.clear();
  stepper.step_frames(1);
  // Neither the later pausable node nor the simulation nor trigger events run in this tick.
  EXPECT_EQ(log, (std::vector<std::string>{"X:physics", "tweens", "render"}));
  EXPECT_TRUE(tree.is_paused());
}

TEST_F(MainLoopTest, AFlushInsideAFlushRunsEachCallOnce) {
  SceneTree& tree = stepper.tree();
  Probe* n = add_probe(tree.get_root(), "N");
  n->set_process(false);
  n->set_physics_process(false);
  log.clear();
  // Unbound calls too: nothing may run twice or be taken for an empty one.
  tree.call_deferred(nullptr, [&] {
    trace("1");
    tree.call_deferred(nullptr, [&] { trace("3"); });
    // The inner flush takes over the rest of the queue: "2", then the newly added "3". Only then
    // does the first call finish with "1 done", and the outer flush finds nothing left.
    tree.flush_deferred();
    trace("1 done");
  });
  tree.call_deferred(n, [&] { trace("2"); });
  tree.flush_deferred();
  EXPECT_EQ(log, (std::vector<std::string>{"1", "2", "3", "1 done"}));
  log.clear();
  // The node's own updates are off, so a line logged in this extra frame could only be a call that
  // ran again.
  stepper.step_frames(1);
  EXPECT_TRUE(log.empty());
}

TEST_F(MainLoopTest, ATimerCancelledInTheUpdateItFallsDueDoesNotFire) {
  for (bool physics : {false, true}) {
    SCOPED_TRACE(physics ? "physics timers" : "frame timers");
    SceneTree& tree = stepper.tree();
    Probe* n = add_probe(tree.get_root(), physics ? "Physics" : "Frame");
    // Declared before the first timer because that timer's callback captures it by reference. It
    // is assigned below, before any frame runs, so it is set by the time the callback uses it.
    std::shared_ptr<SceneTreeTimer> second;
    int first_fired = 0, second_fired = 0;
    // Both timers have the same delay and fall due in the same update. The first one created fires
    // first and cancels the second when that one is already due but has not yet fired.
    tree.create_timer(n, 0.001, [&] {
      ++first_fired;
      second->cancel();
    }, true, physics);
    second = tree.create_timer(n, 0.001, [&] { ++second_fired; }, true, physics);
    stepper.step_frames(3);
    EXPECT_EQ(first_fired, 1);
    EXPECT_EQ(second_fired, 0);
  }
}

TEST_F(MainLoopTest, ADeferredCallOnANodeOutsideTheTreeRunsOnceItIsInside) {
  SceneTree& tree = stepper.tree();
  auto outside = std::make_unique<Probe>();
  outside->label = "O";
  outside->call_deferred([&] { trace("deferred"); });
  auto never = std::make_unique<Probe>();
  never->call_deferred([&] { trace("never"); });
  // Destroying a node that never entered the tree drops its waiting call.
  never.reset();
  stepper.step_frames(1);
  EXPECT_TRUE(log.empty());
  tree.get_root()->add_child(std::move(outside));
  EXPECT_EQ(log, (std::vector<std::string>{"O:enter", "O:ready"}));
  // Entering the tree does not run the waiting call by itself, as the log above shows; the next
  // flush does.
  tree.flush_deferred();
  EXPECT_EQ(log, (std::vector<std::string>{"O:enter", "O:ready", "deferred"}));
  stepper.step_frames(1);
  // The log now also holds update lines from the extra frame, so the entry is counted instead of
  // comparing the whole log.
  EXPECT_EQ(std::count(log.begin(), log.end(), "deferred"), 1);
}

/// Records whether the tree's current scene is its scene root when it enters and becomes ready.
class SceneProbe : public Node {
 public:
  Node* scene_root = nullptr;
  std::vector<std::string>* seen = nullptr;
  void _enter_tree() override { note("enter"); }
  void _ready() override { note("ready"); }

 private:
  void note(const char* what) {
    // Both pointers must be set before the node enters the tree, since seen is used here without a
    // null check. An entry reads like "Root:enter:current".
    seen->push_back(get_name() + ":" + what + (get_tree()->get_current_scene() == scene_root ? ":current" : ":other"));
  }
};

TEST_F(MainLoopTest, AChangedToSceneIsCurrentFromItsFirstCallback) {
  for (bool deferred : {false, true}) {
    SCOPED_TRACE(deferred ? "change_scene_to_node" : "set_current_scene");
    test::HeadlessStepper local;
    std::vector<std::string> seen;
    auto root = std::make_unique<SceneProbe>();
    root->set_name("Root");
    auto* child = root->create_child<SceneProbe>("Child");
    for (SceneProbe* p : {root.get(), child}) {
      p->scene_root = root.get();
      p->seen = &seen;
    }
    if (deferred) {
      local.tree().change_scene_to_node(std::move(root));
      // change_scene_to_node only takes effect during a frame, whereas set_current_scene below
      // acts before it returns.
      local.step_frames(1);
    } else {
      local.tree().set_current_scene(std::move(root));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Root:enter:current", "Child:enter:current", "Child:ready:current",
                                              "Root:ready:current"}));
  }
}

/// Changes its siblings or itself from _enter_tree or _ready.
class Changer : public Probe {
 public:
  std::function<void(Changer*)> on_enter, on_ready;
  void _enter_tree() override {
    Probe::_enter_tree();
    // Keep this call last: in the free_itself cases it frees the very node that is running it.
    if (on_enter) on_enter(this);
  }
  void _ready() override {
    Probe::_ready();
    if (on_ready) on_ready(this);
  }
};

TEST_F(MainLoopTest, TreeChangesFromEnterOrReadySkipNoSibling) {
  // Owns the siblings taken out by remove_child, which would otherwise be destroyed as soon as the
  // returned pointer was dropped.
  std::vector<std::unique_ptr<Node>> kept;
  auto sibling = [](Changer* c, const char* name) { return c->get_parent()->get_node_or_null(NodePath(name)); };
  struct Case {
    const char* name;
    bool in_ready;
    std::function<void(Changer*)> change;
    std::vector<std::string> survivors;  // siblings that must enter and become ready once
  };
  // These changes would upset a walk by plain index. With A, B, C, D and B running at index 1,
  // removing A shifts C to index 1, so a step to index 2 would skip it. A is left out of survivors
  // where it is freed or removed.
  const Case cases[] = {
      {"free_earlier_sibling", false, [&](Changer* c) { sibling(c, "A")->free(); }, {"C", "D"}},
      {"free_earlier_sibling", true, [&](Changer* c) { sibling(c, "A")->free(); }, {"C", "D"}},
      {"remove_earlier_sibling", false,
       [&](Changer* c) { kept.push_back(c->get_parent()->remove_child(sibling(c, "A"))); }, {"C", "D"}},
      {"remove_earlier_sibling", true,
       [&](Changer* c) { kept.push_back(c->get_parent()->remove_child(sibling(c, "A"))); }, {"C", "D"}},
      {"free_itself", false, [](Changer* c) { c->free(); }, {"A", "C", "D"}},
      {"free_itself", true, [](Changer* c) { c->free(); }, {"A", "C", "D"}},
      {"move_earlier_sibling_last", false, [&](Changer* c) { c->get_parent()->move_child(sibling(c, "A"), -1); },
       {"A", "C", "D"}},
      {"add_a_sibling", true,
       [&](Changer* c) {
         auto e = std::make_unique<Probe>();
         e->label = "E";
         e->set_name("E");
         // Inserting at index 0 shifts B from 1 to 2, where a walk by index would meet it again. E
         // itself must still enter and become ready before P does.
         c->get_parent()->add_child(std::move(e), 0);
       },
       {"A", "C", "D", "E"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.in_ready ? " in _ready" : " in _enter_tree"));
    log.clear();
    auto parent = std::make_unique<Probe>();
    parent->label = "P";
    parent->set_name("P");
    Probe* p = parent.get();
    add_probe(p, "A");
    auto changer = std::make_unique<Changer>();
    changer->label = "B";
    changer->set_name("B");
    (c.in_ready ? changer->on_ready : changer->on_enter) = c.change;
    // B sits between A and C, so it has siblings already visited and siblings still to come when
    // its change runs.
    p->add_child(std::move(changer));
    add_probe(p, "C");
    add_probe(p, "D");
    stepper.tree().get_root()->add_child(std::move(parent));
    for (const std::string& name : c.survivors) {
      EXPECT_EQ(std::count(log.begin(), log.end(), name + ":enter"), 1) << name;
      EXPECT_EQ(std::count(log.begin(), log.end(), name + ":ready"), 1) << name;
    }
    EXPECT_EQ(std::count(log.begin(), log.end(), "P:ready"), 1);
    EXPECT_EQ(log.back(), "P:ready") << "children are ready before their parent";
    // Empties the root for the next case; the exit lines this logs are removed by the clear at the
    // top of the loop.
    p->free();
  }
  stepper.step_frames(1);
}

TEST_F(MainLoopTest, FreeInsideACallbackIsSafe) {
  SceneTree& tree = stepper.tree();
  Probe* a = add_probe(tree.get_root(), "A");
  Probe* b = add_probe(tree.get_root(), "B");
  WeakRef<Node> weak_b(b);
  a->ready.connect(a, [] {});
  Signal<> ping;
  // Connected before b's handler, so b is freed while the signal is still being emitted and its
  // own handler, next in line, must not run.
  ping.connect(a, [&] { b->free(); });
  ping.connect(b, [&] { trace("b handler"); });
  ping.emit();
  EXPECT_FALSE(weak_b);
  EXPECT_TRUE(std::find(log.begin(), log.end(), "b handler") == log.end());
  stepper.step_frames(1);
}

}  // namespace
}  // namespace qv
