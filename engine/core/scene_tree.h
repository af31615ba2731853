#pragma once
/// The scene tree and its main loop.
///
/// One iteration runs, in order:
///   1. input: display events become input events; action states update; each event goes to the
///      raw input stage (`_input`, reverse tree order), the UI, then `_unhandled_input`;
///   2. the physics ticks the fixed rate owes. Tick k: the physics frame counter becomes k;
///      next-physics-frame waiters resume; nodes' `_physics_process`; the simulation step;
///      trigger events stamped k; deferred calls flushed;
///   3. frame updates: next-frame waiters, nodes' `_process`, timers, tweens;
///   4. deferred calls flushed, then queued nodes freed (and a pending scene change applied);
///   5. rendering, then frame-drawn waiters.
///
/// Children enter the tree after their parent and become ready before it, siblings in child
/// order, also when an `_enter_tree` or `_ready` adds, moves, removes or frees siblings or the
/// node itself: every node still below the parent enters and becomes ready exactly once.
///
/// Pause: paused nodes get no physics, frame or input callbacks. Ticks go on counting while
/// paused: nodes that keep processing (process mode ALWAYS or WHEN_PAUSED) get their physics
/// updates and their next-physics-frame waits, while the waits of paused nodes stay queued; the
/// world stands still (no simulation step, no trigger events). A pause requested inside a tick
/// takes effect at once: later paused nodes, the simulation and trigger events of that tick do
/// not run.
///
/// Deferred calls and timers: a flush started from a deferred call (or any callback) is safe and
/// runs each queued call exactly once; a timer cancelled before its timeout runs, even by an
/// earlier timeout of the same update, does not fire.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/resource.h"
#include "engine/core/signal.h"
#include "engine/core/tree_extension.h"
#include "engine/core/viewport.h"

namespace qv {

class DisplayServer;
class Input;
class InputEvent;
class OS;
class ProjectSettings;
class TranslationServer;

/// A one-shot timer of the tree, bound to a node: freeing the node cancels it.
class SceneTreeTimer {
 public:
  double time_left = 0.0;
  bool process_always = true;      ///< Counts while the tree is paused.
  bool process_in_physics = false;  ///< Counts in physics ticks instead of frames.
  bool ignore_time_scale = false;
  Signal<> timeout;

  void cancel() { _cancelled = true; }
  bool is_cancelled() const { return _cancelled; }

 private:
  friend class SceneTree;
  WeakRef<Node> _owner;
  bool _has_owner = false;
  std::function<void()> _callback;
  bool _cancelled = false;
  bool _fired = false;
};

/// What a tree is made with: project, OS and display.
struct SceneTreeOptions {
  std::shared_ptr<ProjectSettings> project;  ///< Null: defaults (60 Hz physics, no actions).
  std::unique_ptr<OS> os;                    ///< Null: an OS with no feature tags and real ticks.
  std::unique_ptr<DisplayServer> display;    ///< Null: headless.
  /// Null: a new loader. A loader without data folders gets the default ones. A loader made
  /// earlier may already be loading (the first scene, while the window opens).
  std::unique_ptr<ResourceLoader> resources;
};

/// The tree of nodes, its services and extensions, and one iteration of the main loop.
class SceneTree {
 public:
  explicit SceneTree(SceneTreeOptions options = {});
  ~SceneTree();
  SceneTree(const SceneTree&) = delete;
  SceneTree& operator=(const SceneTree&) = delete;

  Viewport* get_root() const { return _root.get(); }

  // --- Services owned by the tree -------------------------------------------------------------
  Input& input() { return *_input; }
  OS& os() { return *_os; }
  const OS& os() const { return *_os; }
  DisplayServer& display() { return *_display; }
  TranslationServer& translation() { return *_translation; }
  ResourceLoader& resources() { return *_resources; }
  const ProjectSettings& project() const { return *_project; }

  // --- Global services (children of the root, before the current scene) -----------------------
  /// Adds a global service under the root; it is ready before this returns.
  Node* add_service(std::unique_ptr<Node> service);
  /// The global service with this name, or null.
  Node* get_service(const std::string& name) const;
  template <typename T>
  T* service(const std::string& name = T::static_class_name()) const {
    return dynamic_cast<T*>(get_service(name));
  }

  // --- Current scene ----------------------------------------------------------------------------
  Node* get_current_scene() const { return _current_scene.get(); }
  /// Replaces the current scene now (boot and tests). The new scene is current from its first
  /// `_enter_tree`, so its nodes find it while they enter and become ready.
  Node* set_current_scene(std::unique_ptr<Node> scene);
  /// Replaces the current scene at the end of this frame: the old scene and all in it are freed;
  /// the new one is current from its first callback, as with set_current_scene.
  void change_scene_to_node(std::unique_ptr<Node> scene);
  /// Emitted after a scene change has been applied.
  Signal<> scene_changed;

  // --- Groups -----------------------------------------------------------------------------------
  /// Members in tree order.
  std::vector<Node*> get_nodes_in_group(const std::string& group);
  Node* get_first_node_in_group(const std::string& group);
  bool has_group(const std::string& group) const;
  void call_group(const std::string& group, const std::function<void(Node*)>& fn);

  // --- Pause, frames and time -------------------------------------------------------------------
  void set_pause(bool paused);
  bool is_paused() const { return _paused; }
  int64_t get_physics_frames() const { return _physics_frames; }
  int64_t get_process_frames() const { return _process_frames; }
  /// True from nodes' physics updates to the end of the tick's trigger events.
  bool is_in_physics_frame() const { return _in_physics_step; }
  /// True for the whole of a physics tick, deferred flush included.
  bool is_in_physics_tick() const { return _in_physics_tick; }
  /// True during step 3 of the current iteration.
  bool is_in_process_frame() const { return _in_process_stage; }
  /// Whether step 3 already ran in the current iteration.
  bool process_stage_done() const { return _process_stage_done; }
  int get_physics_ticks_per_second() const { return _physics_rate; }
  double get_physics_step() const { return 1.0 / _physics_rate; }
  void set_time_scale(double scale) { _time_scale = scale; }
  double get_time_scale() const { return _time_scale; }
  /// Frames per second over the last second of iterations.
  double get_frames_per_second() const { return _fps; }

  // --- Deferred calls and waits -----------------------------------------------------------------
  /// Runs `fn` at the next flush, first in first out; skipped if `bound` is freed before.
  void call_deferred(Object* bound, std::function<void()> fn);
  /// Resumes `fn` at the start of the next physics tick (after the counter advanced) in which
  /// `owner` can process: a paused owner's wait resumes at the first tick after the pause.
  void on_next_physics_frame(Node* owner, std::function<void()> fn);
  /// Resumes `fn` at the start of the next frame update stage.
  void on_next_process_frame(Node* owner, std::function<void()> fn);
  /// Resumes `fn` after the next frame is drawn.
  void on_frame_drawn(Node* owner, std::function<void()> fn);
  /// A one-shot timer; `fn` runs when it expires unless `owner` was freed.
  std::shared_ptr<SceneTreeTimer> create_timer(Node* owner, double seconds, std::function<void()> fn,
                                               bool process_always = true, bool process_in_physics = false,
                                               bool ignore_time_scale = false);

  Signal<> process_frame;  ///< Start of step 3.
  Signal<> physics_frame;  ///< Start of each tick, after the counter advanced.
  Signal<Node*> node_added;
  Signal<Node*> node_removed;
  Signal<> go_back_requested;  ///< The system back request (also sent to nodes as a notification).

  // --- Input ------------------------------------------------------------------------------------
  /// Updates action states and dispatches the event through the three stages now.
  void dispatch_input(InputEvent& event);
  void set_input_as_handled() { _input_handled = true; }
  bool is_input_handled() const { return _input_handled; }
  /// Sends the system back request to every node.
  void notify_go_back_request();
  /// Sends a notification to every node in tree order.
  void propagate_notification(int what);

  // --- Main loop --------------------------------------------------------------------------------
  /// Runs one iteration with `frame_delta` seconds of real time since the last one.
  void iteration(double frame_delta);
  /// Draws the current state as step 5 does (every extension's render(), by priority) but does
  /// not present it: a screenshot reads the result back from the undisplayed buffer.
  void draw_frame();
  /// Physics ticks owed this frame are capped here; the rest of the time is dropped.
  void set_max_physics_steps_per_frame(int steps) { _max_physics_steps = steps; }
  /// Flushes deferred calls now (first in first out, calls added meanwhile included); safe to
  /// call from a deferred call.
  void flush_deferred();
  void quit(int exit_code = 0);
  bool is_quit_requested() const { return _quit_requested; }
  int get_exit_code() const { return _exit_code; }

  // --- Engine modules ---------------------------------------------------------------------------
  template <typename T>
  T& extension() {
    auto it = _extension_index.find(std::type_index(typeid(T)));
    if (it != _extension_index.end()) return static_cast<T&>(*_extensions[it->second]);
    _extensions.push_back(std::make_unique<T>(*this));
    _extension_index[std::type_index(typeid(T))] = _extensions.size() - 1;
    return static_cast<T&>(*_extensions.back());
  }
  template <typename T>
  T* find_extension() const {
    auto it = _extension_index.find(std::type_index(typeid(T)));
    return it == _extension_index.end() ? nullptr : static_cast<T*>(_extensions[it->second].get());
  }

 private:
  friend class Node;

  struct Deferred {
    std::shared_ptr<ObjectHandle> bound;
    bool has_bound = false;
    std::function<void()> fn;
  };
  struct Waiter {
    WeakRef<Node> owner;
    bool has_owner = false;
    std::function<void()> fn;
  };

  void _physics_tick(double step);
  void _process_stage(double delta);
  void _update_timers(double delta, bool physics);
  void _run_waiters(std::vector<Waiter>& list, bool hold_paused_owners);
  void _free_queued();
  void _purge_graveyard();
  void _apply_pending_scene();
  const std::vector<Node*>& _ordered(int which);
  void _mark_tree_dirty();
  void _bury(std::unique_ptr<Node> node);
  /// Tells the modules once the outermost removal from the tree has finished.
  void _removal_finished();
  void _queue_free(Node* node);
  void _group_add(Node* node, const std::string& group);
  void _group_remove(Node* node, const std::string& group);
  void _update_fps(double delta);

  std::shared_ptr<ProjectSettings> _project;
  std::unique_ptr<OS> _os;
  std::unique_ptr<DisplayServer> _display;
  std::unique_ptr<Input> _input;
  std::unique_ptr<TranslationServer> _translation;
  std::unique_ptr<ResourceLoader> _resources;
  std::unique_ptr<Viewport> _root;

  std::vector<std::unique_ptr<TreeExtension>> _extensions;
  std::unordered_map<std::type_index, size_t> _extension_index;

  WeakRef<Node> _current_scene;
  std::unique_ptr<Node> _pending_scene;
  bool _has_pending_scene = false;

  std::map<std::string, std::vector<Node*>> _groups;
  std::deque<Deferred> _deferred;
  std::vector<Waiter> _physics_waiters;
  std::vector<Waiter> _process_waiters;
  std::vector<Waiter> _drawn_waiters;
  std::vector<std::shared_ptr<SceneTreeTimer>> _timers;
  std::vector<WeakRef<Node>> _delete_queue;
  std::vector<std::unique_ptr<Node>> _graveyard;

  // Cached node orders: 0 process, 1 physics, 2 input (reverse), 3 tree order.
  std::vector<Node*> _orders[4];
  bool _order_dirty[4] = {true, true, true, true};
  uint64_t _tree_version = 0;

  int _physics_rate = 60;
  int _max_physics_steps = 8;
  double _physics_accumulator = 0.0;
  double _time_scale = 1.0;
  int64_t _physics_frames = 0;
  int64_t _process_frames = 0;
  bool _paused = false;
  int _removals_running = 0;
  bool _in_physics_step = false;
  bool _in_physics_tick = false;
  bool _in_process_stage = false;
  bool _process_stage_done = false;
  bool _input_handled = false;
  bool _quit_requested = false;
  int _exit_code = 0;
  double _fps = 0.0;
  double _fps_time = 0.0;
  int _fps_frames = 0;
};

}  // namespace qv
