// The order of one main loop iteration, and the waits and deferred calls that hang off it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/input.h"
#include "engine/core/scene_tree.h"
#include "tests/support/headless_stepper.h"

namespace qv {
namespace {

std::vector<std::string>* g_trace = nullptr;

void trace(const std::string& s) {
  if (g_trace) g_trace->push_back(s);
}

class Probe : public Node {
 public:
  std::string label;
  void _enter_tree() override { trace(label + ":enter"); }
  void _ready() override { trace(label + ":ready"); }
  void _exit_tree() override { trace(label + ":exit"); }
  void _physics_process(double) override { trace(label + ":physics"); }
  void _process(double) override { trace(label + ":process"); }
};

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
  void TearDown() override { g_trace = nullptr; }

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

  tree.on_next_physics_frame(node, [&] { trace("physics_waiter:" + std::to_string(tree.get_physics_frames())); });
  tree.on_next_process_frame(node, [&] { trace("frame_waiter"); });
  tree.on_frame_drawn(node, [&] { trace("drawn_waiter"); });
  tree.call_deferred(node, [&] { trace("deferred_before_tick"); });
  node->set_physics_process(true);
  // A deferred call made inside the tick runs at the tick's own flush.
  struct Once {
    bool done = false;
  } once;
  tree.physics_frame.connect(node, [&] {
    if (once.done) return;
    once.done = true;
    tree.call_deferred(node, [&] { trace("deferred_in_tick"); });
  });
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
  stepper.step_frames(1, 2.0 / 60.0);
  EXPECT_EQ(log, (std::vector<std::string>{"N:physics", "N:physics", "N:process"}));
  log.clear();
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
  c->set_process_priority(-1);
  a->set_process_priority(1);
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
  n->free();
  stepper.step_frames(5);
  EXPECT_EQ(fired, 0);
}

TEST_F(MainLoopTest, PauseStopsPausableNodesAndKeepsAlwaysAndWhenPaused) {
  SceneTree& tree = stepper.tree();
  Probe* pausable = add_probe(tree.get_root(), "P");
  Probe* always = add_probe(tree.get_root(), "A");
  Probe* when_paused = add_probe(tree.get_root(), "W");
  Probe* inherits = add_probe(always, "I");
  always->set_process_mode(Node::ProcessMode::ALWAYS);
  when_paused->set_process_mode(Node::ProcessMode::WHEN_PAUSED);
  (void)pausable;
  (void)inherits;
  tree.set_pause(true);
  log.clear();
  stepper.step_frames(1);
  // No physics ticks at all while paused.
  EXPECT_EQ(log, (std::vector<std::string>{"A:process", "I:process", "W:process"}));

  int paused_timer = 0, pausable_timer = 0;
  tree.create_timer(pausable, 0.05, [&] { ++paused_timer; }, /*process_always=*/true);
  tree.create_timer(pausable, 0.05, [&] { ++pausable_timer; }, /*process_always=*/false);
  stepper.step_frames(6);
  EXPECT_EQ(paused_timer, 1);
  EXPECT_EQ(pausable_timer, 0);
  tree.set_pause(false);
  stepper.step_frames(6);
  EXPECT_EQ(pausable_timer, 1);
}

TEST_F(MainLoopTest, FreeInsideACallbackIsSafe) {
  SceneTree& tree = stepper.tree();
  Probe* a = add_probe(tree.get_root(), "A");
  Probe* b = add_probe(tree.get_root(), "B");
  WeakRef<Node> weak_b(b);
  a->ready.connect(a, [] {});
  Signal<> ping;
  ping.connect(a, [&] { b->free(); });
  ping.connect(b, [&] { trace("b handler"); });
  ping.emit();
  EXPECT_FALSE(weak_b);
  EXPECT_TRUE(std::find(log.begin(), log.end(), "b handler") == log.end());
  stepper.step_frames(1);
}

}  // namespace
}  // namespace qv
