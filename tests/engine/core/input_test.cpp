// Action state semantics and the order input events travel through the tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/input.h"
#include "engine/core/input_event.h"
#include "engine/core/project_settings.h"
#include "engine/core/scene_tree.h"
#include "tests/support/headless_stepper.h"

namespace qv {
namespace {

constexpr int kSpace = 32;
constexpr int kW = 'w';
constexpr int kUp = 0x40000052;  // SDLK_UP
constexpr int kStickX = 0;

std::shared_ptr<ProjectSettings> test_project() {
  auto p = std::make_shared<ProjectSettings>();
  using K = InputBinding::Kind;
  // Each action has a name, a dead zone and its bindings. The two move actions share one stick
  // axis and differ only in the sign of their direction.
  p->input_actions = {
      {"jump", 0.5f, {{K::KEY, kSpace, 1}}},
      {"move_forward", 0.5f, {{K::KEY, kW, 1}, {K::KEY, kUp, 1}}},
      {"move_left", 0.2f, {{K::JOY_AXIS, kStickX, -1}}},
      {"move_right", 0.2f, {{K::JOY_AXIS, kStickX, 1}}},
  };
  return p;
}

InputEventKey key(int code, bool pressed, bool echo = false) {
  InputEventKey k;
  k.keycode = code;
  k.pressed = pressed;
  k.echo = echo;
  return k;
}

InputEventJoypadMotion stick(float value) {
  InputEventJoypadMotion m;
  m.axis = kStickX;
  m.axis_value = value;
  return m;
}

/// Counts the physics ticks and frames that read an action as just pressed or just released.
class ActionWatcher : public Node {
 public:
  // A test may switch this midway. The counters are not reset, so later expectations include what
  // the earlier action added.
  std::string action = "jump";
  int physics_just_pressed = 0, frame_just_pressed = 0;
  int physics_just_released = 0, frame_just_released = 0;
  int ticks = 0, frames = 0;

  void _physics_process(double) override {
    ++ticks;
    // The bool adds 0 or 1, so a press that reads as new in two ticks would give 2.
    physics_just_pressed += input().is_action_just_pressed(action);
    physics_just_released += input().is_action_just_released(action);
  }
  void _process(double) override {
    ++frames;
    frame_just_pressed += input().is_action_just_pressed(action);
    frame_just_released += input().is_action_just_released(action);
  }

 private:
  Input& input() { return get_tree()->input(); }
};

class InputTest : public ::testing::Test {
 protected:
  InputTest() : stepper({.project = test_project()}) {
    watcher = stepper.tree().get_root()->create_child<ActionWatcher>("Watcher");
  }
  Input& input() { return stepper.tree().input(); }
  // Dispatches at once, so action state is up to date when this returns. Input::parse_input_event
  // only queues the event until a step or a flush delivers it.
  void send(InputEvent&& event) { stepper.tree().dispatch_input(event); }

  test::HeadlessStepper stepper;
  // Borrowed: the node is a child of the stepper's root.
  ActionWatcher* watcher = nullptr;
};

// --- Just pressed / just released ------------------------------------------------------------

struct FrameCase {
  const char* name;
  double frame_delta;  // in physics steps
};

class InputPressTimingTest : public InputTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(InputPressTimingTest, APressFromCodeIsJustPressedInOneTickAndOneFrame) {
  double delta = GetParam().frame_delta / 60.0;
  stepper.step_frames(2, delta);
  input().action_press("jump");
  stepper.step_frames(8, delta);
  // Without any tick so far, the counters could not show that the action was quiet before the
  // press.
  ASSERT_GT(watcher->ticks, 0);
  EXPECT_EQ(watcher->physics_just_pressed, 1);
  EXPECT_EQ(watcher->frame_just_pressed, 1);
  EXPECT_TRUE(input().is_action_pressed("jump"));

  input().action_release("jump");
  stepper.step_frames(8, delta);
  EXPECT_EQ(watcher->physics_just_released, 1);
  EXPECT_EQ(watcher->frame_just_released, 1);
  EXPECT_FALSE(input().is_action_pressed("jump"));
}

TEST_P(InputPressTimingTest, AKeyEventIsJustPressedInOneTickAndOneFrame) {
  double delta = GetParam().frame_delta / 60.0;
  stepper.step_frames(1, delta);
  // The event is only queued here; the first of the following frames delivers it.
  input().parse_input_event(key(kSpace, true));
  stepper.step_frames(8, delta);
  EXPECT_EQ(watcher->physics_just_pressed, 1);
  EXPECT_EQ(watcher->frame_just_pressed, 1);
  input().parse_input_event(key(kSpace, false));
  stepper.step_frames(8, delta);
  EXPECT_EQ(watcher->physics_just_released, 1);
  EXPECT_EQ(watcher->frame_just_released, 1);
}

INSTANTIATE_TEST_SUITE_P(FrameDeltas, InputPressTimingTest,
                         ::testing::Values(FrameCase{"one_tick_per_frame", 1.0}, FrameCase{"three_ticks_per_frame", 3.0},
                                           FrameCase{"a_tick_every_other_frame", 0.5}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A tap whose press and release both land before the next update or tick (a hitch, a quick tap,
// a display faster than the physics rate) still counts once in each.
struct TapCase {
  const char* name;
  bool from_code;
  double frame_delta;  // in physics steps
};

// Runs the tap both through action calls and through queued key events, which must give the same
// counts.
class InputTapTest : public InputTest, public ::testing::WithParamInterface<TapCase> {};

TEST_P(InputTapTest, ATapReleasedBeforeTheNextUpdateIsJustPressedOnce) {
  const TapCase& c = GetParam();
  double delta = c.frame_delta / 60.0;
  stepper.step_frames(2, delta);
  if (c.from_code) {
    input().action_press("jump");
    input().action_release("jump");
  } else {
    input().parse_input_event(key(kSpace, true));
    input().parse_input_event(key(kSpace, false));
  }
  stepper.step_frames(8, delta);
  // The held state is already back to false, so the counts below show that both edges are
  // remembered apart from it.
  EXPECT_FALSE(input().is_action_pressed("jump"));
  EXPECT_EQ(watcher->physics_just_pressed, 1);
  EXPECT_EQ(watcher->frame_just_pressed, 1);
  EXPECT_EQ(watcher->physics_just_released, 1);
  EXPECT_EQ(watcher->frame_just_released, 1);
}

INSTANTIATE_TEST_SUITE_P(Taps, InputTapTest,
                         ::testing::Values(TapCase{"key_one_tick_per_frame", false, 1.0},
                                           TapCase{"key_fast_display", false, 0.5},
                                           TapCase{"key_after_a_hitch", false, 3.0},
                                           TapCase{"code_one_tick_per_frame", true, 1.0},
                                           TapCase{"code_fast_display", true, 0.5}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(InputTest, ATapInsideATickIsSeenByTheFrameAndTheNextTick) {
  // Pressed and released in one physics update: this frame's update and the next tick see it.
  auto* presser = stepper.tree().get_root()->create_child<Node>("Presser");
  bool tapped = false;
  // The signal fires on every tick; the flag limits the test to a single tap.
  stepper.tree().physics_frame.connect(presser, [&] {
    if (tapped) return;
    tapped = true;
    input().action_press("jump");
    input().action_release("jump");
  });
  stepper.step_frames(1);
  EXPECT_EQ(watcher->frame_just_pressed, 1);
  // The tick in which the tap happened does not report it. The edge is kept for the next tick,
  // while the update of the same frame has already seen it.
  EXPECT_EQ(watcher->physics_just_pressed, 0);
  stepper.step_frames(3);
  EXPECT_EQ(watcher->physics_just_pressed, 1);
  // Still 1: the later frames must not report the same tap again.
  EXPECT_EQ(watcher->frame_just_pressed, 1);
}

/// Presses the action from inside a callback and records what later callbacks read.
class PressFromCallback : public Node {
 public:
  // The two flags choose the stage that presses. The action is pressed once and never released, so
  // it stays held for the rest of the run.
  bool press_in_physics = false;
  bool press_in_process = false;
  bool pressed = false;
  void _physics_process(double) override {
    if (press_in_physics && !pressed) press();
  }
  void _process(double) override {
    if (press_in_process && !pressed) press();
  }

 private:
  void press() {
    pressed = true;
    get_tree()->input().action_press("jump");
  }
};

TEST_F(InputTest, APressInsideATickOrFrameCountsFromTheNextOne) {
  for (bool in_physics : {true, false}) {
    SCOPED_TRACE(in_physics ? "pressed in a physics update" : "pressed in a frame update");
    // Each round needs its own tree, because the action stays pressed and the watcher's counters
    // only grow.
    test::HeadlessStepper local({.project = test_project()});
    // The presser runs before the watcher in both stages.
    auto* presser = local.tree().get_root()->create_child<PressFromCallback>("Presser");
    auto* w = local.tree().get_root()->create_child<ActionWatcher>("Watcher");
    presser->press_in_physics = in_physics;
    presser->press_in_process = !in_physics;
    local.step_frames(1);
    // A press in this frame's tick is seen by this frame's update; one in the update is not.
    EXPECT_EQ(w->frame_just_pressed, in_physics ? 1 : 0);
    // Zero in both rounds. A press in the tick comes too late for that tick, even for a watcher
    // that runs after the presser, and a press in the frame update comes after the frame's tick.
    EXPECT_EQ(w->physics_just_pressed, 0);
    // The next tick now reports the press in both rounds. The frame count ends at 1 either way:
    // seen in the first frame for a physics press, in the second for a press from the update.
    local.step_frames(4);
    EXPECT_EQ(w->physics_just_pressed, 1);
    EXPECT_EQ(w->frame_just_pressed, 1);
  }
}

// An action has one pressed state however many sources hold it, so only a change of that state
// makes an edge.
TEST_F(InputTest, PressingAgainWhileHeldIsNotANewPress) {
  input().action_press("jump");
  stepper.step_frames(2);
  // The action is already held from code, so neither this call nor the key event after it may add
  // to the counts.
  input().action_press("jump");
  send(key(kSpace, true));
  stepper.step_frames(2);
  EXPECT_EQ(watcher->physics_just_pressed, 1);
  EXPECT_EQ(watcher->frame_just_pressed, 1);

  // A second key bound to the same action neither re-presses it nor releases it early.
  watcher->action = "move_forward";
  send(key(kW, true));
  stepper.step_frames(1);
  send(key(kUp, true));
  stepper.step_frames(1);
  send(key(kW, false));
  stepper.step_frames(1);
  // One of the 2 is left over from "jump", so the two keys together made a single press.
  EXPECT_EQ(watcher->frame_just_pressed, 2);
  // W is up but the up key is still down, and the action ends only with the last held key.
  EXPECT_TRUE(input().is_action_pressed("move_forward"));
  send(key(kUp, false));
  stepper.step_frames(1);
  EXPECT_FALSE(input().is_action_pressed("move_forward"));
  EXPECT_EQ(watcher->frame_just_released, 1);
}

TEST_F(InputTest, AReleaseFromCodeWinsOverAHeldKeyUntilItIsPressedAgain) {
  send(key(kSpace, true));
  stepper.step_frames(1);
  // The key is still physically down. The release overrides the action alone, which is why
  // is_key_pressed stays true further down.
  input().action_release("jump");
  stepper.step_frames(1);
  EXPECT_FALSE(input().is_action_pressed("jump"));
  EXPECT_EQ(watcher->frame_just_released, 1);

  // Key repeat of the still-held key does not press it again.
  send(key(kSpace, true, /*echo=*/true));
  stepper.step_frames(1);
  EXPECT_FALSE(input().is_action_pressed("jump"));
  EXPECT_TRUE(input().is_key_pressed(kSpace));

  // Letting go of the overridden key is not a second release.
  send(key(kSpace, false));
  stepper.step_frames(2);
  EXPECT_EQ(watcher->frame_just_released, 1);
  EXPECT_EQ(watcher->physics_just_released, 1);

  // A real press after the key went up lifts the override. It is the second press the watcher
  // counts.
  send(key(kSpace, true));
  stepper.step_frames(1);
  EXPECT_TRUE(input().is_action_pressed("jump"));
  EXPECT_EQ(watcher->frame_just_pressed, 2);
}

TEST_F(InputTest, AxisStrengthAppliesTheDeadZone) {
  struct Case {
    float value;
    float right;
    float left;
  };
  // Dead zone 0.2: the rest of the travel is rescaled to 0..1.
  const Case cases[] = {{0.0f, 0.0f, 0.0f}, {0.15f, 0.0f, 0.0f}, {0.2f, 0.0f, 0.0f},
                        {0.6f, 0.5f, 0.0f}, {1.0f, 1.0f, 0.0f},  {-0.6f, 0.0f, 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // No frame is stepped: strength follows the latest axis event at once, so each case replaces
    // the one before it.
    send(stick(c.value));
    // Strength is (value - 0.2) / (1 - 0.2), so 0.6 gives 0.5. A value of exactly 0.2 still gives
    // 0, and the action then counts as not pressed.
    EXPECT_NEAR(input().get_action_strength("move_right"), c.right, 1e-5f);
    EXPECT_NEAR(input().get_action_strength("move_left"), c.left, 1e-5f);
    EXPECT_EQ(input().is_action_pressed("move_right"), c.right > 0.0f);
    // The axis is the second action's strength minus the first's: a stick at -0.6 gives 0 - 0.5 =
    // -0.5.
    EXPECT_NEAR(input().get_axis("move_left", "move_right"), c.right - c.left, 1e-5f);
  }
  // The strength passed from code is capped at 1. The stick was last at -0.6, so it adds nothing
  // to this action.
  input().action_press("move_right", 1.7f);
  EXPECT_FLOAT_EQ(input().get_action_strength("move_right"), 1.0f);
}

// --- Dispatch order --------------------------------------------------------------------------

std::vector<std::string>* g_trace = nullptr;
// Names the point where a probe marks the event as handled: "node:stage", or "gui" for the GUI
// probe. An empty string matches no probe, so the event runs through all stages.
std::string g_handle_at;

class InputProbe : public Node {
 public:
  void _input(InputEvent&) override { hit("input"); }
  void _unhandled_input(InputEvent&) override { hit("unhandled"); }

 private:
  // The visit is recorded before the event is marked handled, so the stage that handles it is the
  // last entry of the trace. The trace pointer must be set before any event is dispatched.
  void hit(const std::string& stage) {
    g_trace->push_back(get_name() + ":" + stage);
    if (g_handle_at == get_name() + ":" + stage) get_viewport()->set_input_as_handled();
  }
};

// Stands in for the UI stage between the raw and the unhandled one. It is not a node, so it marks
// the event handled through the tree and not through a viewport.
class GuiProbe : public TreeExtension {
 public:
  explicit GuiProbe(SceneTree& tree) : _tree(tree) {}
  void gui_input(InputEvent&) override {
    g_trace->push_back("gui");
    if (g_handle_at == "gui") _tree.set_input_as_handled();
  }

 private:
  SceneTree& _tree;
};

class InputDispatchTest : public InputTest {
 protected:
  void SetUp() override {
    g_trace = &trace;
    SceneTree& tree = stepper.tree();
    // Asking for the extension is enough to create it in this tree, so the returned reference is
    // not needed.
    tree.extension<GuiProbe>();
    Node* a = tree.get_root()->create_child<InputProbe>("A");
    a->create_child<InputProbe>("A1");
    tree.get_root()->create_child<InputProbe>("B");
  }
  // The trace dies with the fixture, so the global pointer is dropped. The handling point is
  // global too and would otherwise carry over into the next test.
  void TearDown() override {
    g_trace = nullptr;
    g_handle_at.clear();
  }
  std::vector<std::string> trace;
};

TEST_F(InputDispatchTest, RawStageThenUiThenUnhandledAndHandlingStopsIt) {
  struct Case {
    const char* handle_at;
    std::vector<std::string> expected;
  };
  // Raw and unhandled stages visit nodes in reverse tree order: B, A1, A.
  const Case cases[] = {
      {"", {"B:input", "A1:input", "A:input", "gui", "B:unhandled", "A1:unhandled", "A:unhandled"}},
      {"A1:input", {"B:input", "A1:input"}},
      {"gui", {"B:input", "A1:input", "A:input", "gui"}},
      {"B:unhandled", {"B:input", "A1:input", "A:input", "gui", "B:unhandled"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handle_at);
    // The key release at the end of the previous round also wrote to the trace.
    trace.clear();
    g_handle_at = c.handle_at;
    InputEventKey k = key(kSpace, true);
    stepper.tree().dispatch_input(k);
    EXPECT_EQ(trace, c.expected);
    // The action state follows the event whoever consumed it.
    EXPECT_TRUE(input().is_action_pressed("jump"));
    // The release goes through the same stages and may be handled at the same point, yet the
    // action must still end. This also leaves the key up for the next case.
    InputEventKey up = key(kSpace, false);
    g_handle_at = c.handle_at;
    stepper.tree().dispatch_input(up);
    EXPECT_FALSE(input().is_action_pressed("jump"));
  }
}

// B alone is set to run during a pause, so A and its child A1 are skipped in both node stages. The
// UI stage and the action state still receive the event.
TEST_F(InputDispatchTest, PausedNodesGetNoInput) {
  SceneTree& tree = stepper.tree();
  tree.get_root()->get_node_or_null(NodePath("B"))->set_process_mode(Node::ProcessMode::ALWAYS);
  tree.set_pause(true);
  InputEventKey k = key(kSpace, true);
  tree.dispatch_input(k);
  EXPECT_EQ(trace, (std::vector<std::string>{"B:input", "gui", "B:unhandled"}));
  EXPECT_TRUE(input().is_action_pressed("jump"));
}

/// Queues a follow-up event the first time it sees one.
class Requeuer : public Node {
 public:
  int seen = 0;
  void _input(InputEvent&) override {
    // Only the first event queues another; without the counter, the queued key would queue itself
    // again without end.
    if (seen++ == 0) get_tree()->input().parse_input_event(key(kW, true));
  }
};

TEST_F(InputDispatchTest, FlushDeliversQueuedEventsAtOnce) {
  auto* requeuer = stepper.tree().get_root()->create_child<Requeuer>("Requeuer");
  // Queuing changes nothing yet: the action is not pressed and no probe has been visited until the
  // flush.
  input().parse_input_event(key(kSpace, true));
  EXPECT_TRUE(input().has_buffered_events());
  EXPECT_FALSE(input().is_action_pressed("jump"));
  EXPECT_TRUE(trace.empty());

  input().flush_buffered_events();
  // Both the queued event and the one queued while dispatching it arrived, nothing is left.
  EXPECT_EQ(requeuer->seen, 2);
  EXPECT_TRUE(input().is_action_pressed("jump"));
  EXPECT_TRUE(input().is_action_pressed("move_forward"));
  EXPECT_FALSE(input().has_buffered_events());
  // The single GUI probe records each delivered event once, so its entries count the deliveries.
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "gui"), 2);
}

/// Flushes the input queue again from inside its own handler, as a lifecycle service does.
class NestedFlusher : public Node {
 public:
  int seen = 0;
  void _input(InputEvent&) override {
    // The count rises before the test, so events delivered by the nested flush return here and the
    // recursion ends after one level.
    if (seen++ > 0) return;
    Input& in = get_tree()->input();
    in.parse_input_event(key(kW, true));
    in.flush_buffered_events();
  }
};

// Two events are queued outside and a third, W, from the handler of the first, which then flushes
// while the outer flush is still running. Whichever flush delivers an event, the other must not
// deliver it again.
TEST_F(InputDispatchTest, AFlushInsideAHandlerDeliversEachEventOnce) {
  auto* flusher = stepper.tree().get_root()->create_child<NestedFlusher>("Flusher");
  input().parse_input_event(key(kSpace, true));
  input().parse_input_event(key(kUp, true));
  input().flush_buffered_events();
  // Space, up and W make 3. A repeated event would raise the count, and a lost one would lower it.
  EXPECT_EQ(flusher->seen, 3);
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "gui"), 3);
  EXPECT_TRUE(input().is_action_pressed("jump"));
  EXPECT_TRUE(input().is_action_pressed("move_forward"));
  EXPECT_FALSE(input().has_buffered_events());
}

}  // namespace
}  // namespace qv
