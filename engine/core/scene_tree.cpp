/*
 * Runs the frame loop of a node tree and owns everything the loop touches: services, extensions,
 * timers, queued callbacks and nodes awaiting deletion. Each iteration takes input, pays off owed
 * physics ticks, updates nodes, then frees nodes and swaps scenes before drawing. Callbacks may
 * change the tree at nearly any point, so work lists are snapshotted as weak references or moved
 * out before they run, and each node is tested again just before its call. Walk orders are cached
 * per purpose and rebuilt only after being marked dirty.
 */
#include "engine/core/scene_tree.h"

#include <algorithm>
#include <cmath>

#include "engine/core/display_server.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/os.h"
#include "engine/core/project_settings.h"
#include "engine/core/resource.h"
#include "engine/core/translation.h"

namespace qv {

// Members are built in declaration order, so Input receives a reference to a tree whose
// translation, resource and root members do not exist yet; its constructor must not use them.
SceneTree::SceneTree(SceneTreeOptions options)
    : _project(options.project ? options.project : std::make_shared<ProjectSettings>()),
      _os(options.os ? std::move(options.os) : std::make_unique<OS>()),
      _display(options.display ? std::move(options.display) : std::make_unique<HeadlessDisplayServer>()),
      _input(std::make_unique<Input>(*this)),
      _translation(std::make_unique<TranslationServer>()),
      _resources(options.resources ? std::move(options.resources) : std::make_unique<ResourceLoader>()),
      _root(std::make_unique<Viewport>()) {
  // At least 1, because every step length is computed as 1.0 / _physics_rate.
  _physics_rate = std::max(1, _project->physics_ticks_per_second);
  const std::vector<std::string> data_roots = default_data_roots();
  // A loader that arrives with its own data folders keeps them, while translations below are read
  // from the default folders in either case.
  if (_resources->get_data_roots().empty()) _resources->set_data_roots(data_roots);
  for (const std::string& data_root : data_roots) _translation->load_folder(data_root + "/translations");
  _project->apply_input_map(_input->map());
  _translation->locale_changed.connect(nullptr, [this] { propagate_notification(Node::NOTIFICATION_TRANSLATION_CHANGED); });
  _root->set_name("root");
  _root->set_size(Vector2(_display->window_get_size()));
  // The root enters and becomes ready here, so nodes added later join a live tree.
  _root->_propagate_enter_tree(this);
  _root->_propagate_ready();
}

// Teardown order matters. Queued callbacks are dropped without running, then the root leaves the
// tree while services and extensions still exist, since _removal_finished calls into the
// extensions. The extensions go last, after the root and the buried nodes are gone.
SceneTree::~SceneTree() {
  _deferred.clear();
  _physics_waiters.clear();
  _process_waiters.clear();
  _drawn_waiters.clear();
  _timers.clear();
  _pending_scene.reset();
  if (_root->_tree) _root->_propagate_exit_tree();
  _root.reset();
  _graveyard.clear();
  _extensions.clear();
}

// --- Global services and scenes --------------------------------------------------------------

Node* SceneTree::add_service(std::unique_ptr<Node> service) {
  // Services sit before the current scene so they are processed first.
  int index = -1;
  // Taking the scene's own index pushes the scene back by one: with services at 0 and 1 and the
  // scene at 2, the new service asks for index 2.
  if (Node* scene = _current_scene.get()) index = scene->get_index();
  return _root->add_child(std::move(service), index);
}

// The current scene is also a child of the root, so a name that resolves to it is answered with
// null.
Node* SceneTree::get_service(const std::string& name) const {
  Node* n = _root->get_node_or_null(NodePath(name));
  if (n && n == _current_scene.get()) return nullptr;
  return n;
}

// Frees the old scene before the new one enters, so the two are never current together. A null
// scene just removes the old one, returns null and emits no scene_changed.
Node* SceneTree::set_current_scene(std::unique_ptr<Node> scene) {
  if (Node* old = _current_scene.get()) {
    _resources->hold_until_next_scene_change();
    old->free();
  }
  _current_scene.reset();
  if (!scene) return nullptr;
  // Current before it enters, so its nodes see it from their first callback.
  Node* raw = scene.get();
  _current_scene = raw;
  if (!_root->add_child(std::move(scene))) {
    // The root did not take the node, so the reference set early must not remain.
    _current_scene.reset();
    return nullptr;
  }
  scene_changed.emit();
  return raw;
}

// A second request in the same frame replaces the first, and the node that was waiting is
// destroyed.
void SceneTree::change_scene_to_node(std::unique_ptr<Node> scene) {
  _pending_scene = std::move(scene);
  // Kept apart from the pointer because null is a valid request: it removes the current scene.
  _has_pending_scene = true;
}

void SceneTree::_apply_pending_scene() {
  if (!_has_pending_scene) return;
  // Cleared before the change runs, so a request made by the new scene's callbacks survives and is
  // applied in the next iteration.
  _has_pending_scene = false;
  set_current_scene(std::move(_pending_scene));
}

// --- Groups ----------------------------------------------------------------------------------

void SceneTree::_group_add(Node* node, const std::string& group) {
  auto& members = _groups[group];
  if (std::find(members.begin(), members.end(), node) == members.end()) members.push_back(node);
}

void SceneTree::_group_remove(Node* node, const std::string& group) {
  auto it = _groups.find(group);
  if (it == _groups.end()) return;
  // The group's entry stays in the map even when its list becomes empty, which is why lookups test
  // for emptiness as well as presence.
  std::erase(it->second, node);
}

// Members are stored in the order they joined and sorted only on request. The result is a copy, so
// the caller may change group membership while looping over it.
std::vector<Node*> SceneTree::get_nodes_in_group(const std::string& group) {
  auto it = _groups.find(group);
  if (it == _groups.end() || it->second.empty()) return {};
  // Tree order: rank members by their position in a walk of the tree.
  const std::vector<Node*>& order = _ordered(3);
  std::unordered_map<const Node*, size_t> rank;
  rank.reserve(order.size());
  for (size_t i = 0; i < order.size(); ++i) rank[order[i]] = i;
  std::vector<Node*> members = it->second;
  std::stable_sort(members.begin(), members.end(), [&](Node* a, Node* b) { return rank[a] < rank[b]; });
  return members;
}

Node* SceneTree::get_first_node_in_group(const std::string& group) {
  auto members = get_nodes_in_group(group);
  return members.empty() ? nullptr : members.front();
}

bool SceneTree::has_group(const std::string& group) const {
  auto it = _groups.find(group);
  return it != _groups.end() && !it->second.empty();
}

void SceneTree::call_group(const std::string& group, const std::function<void(Node*)>& fn) {
  // Weak references let fn free other members: those are skipped when their turn comes.
  std::vector<WeakRef<Node>> members;
  for (Node* n : get_nodes_in_group(group)) members.emplace_back(n);
  for (auto& m : members)
    if (Node* n = m.get()) fn(n);
}

// --- Ordering --------------------------------------------------------------------------------

void SceneTree::_mark_tree_dirty() {
  ++_tree_version;
  for (bool& d : _order_dirty) d = true;
}

// Returns a reference into the cache, which a later call may rewrite once the tree is dirty. Copy
// it before running callbacks.
const std::vector<Node*>& SceneTree::_ordered(int which) {
  if (!_order_dirty[which]) return _orders[which];
  std::vector<Node*>& out = _orders[which];
  out.clear();
  std::vector<Node*> stack{_root.get()};
  std::vector<Node*> walk;
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    walk.push_back(n);
    // Children are pushed last to first so the first is popped first. A root R with children A and
    // B, where A holds C, is walked as R, A, C, B; order 2 reverses that to B, C, A, R.
    for (size_t i = n->_children.size(); i-- > 0;) stack.push_back(n->_children[i].get());
  }
  switch (which) {
    case 0:
      for (Node* n : walk)
        if (n->_process_enabled) out.push_back(n);
      // A lower priority value runs earlier; the stable sort leaves equal priorities in tree
      // order.
      std::stable_sort(out.begin(), out.end(),
                       [](Node* a, Node* b) { return a->_process_priority < b->_process_priority; });
      break;
    case 1:
      for (Node* n : walk)
        if (n->_physics_process_enabled) out.push_back(n);
      std::stable_sort(out.begin(), out.end(),
                       [](Node* a, Node* b) { return a->_physics_priority < b->_physics_priority; });
      break;
    case 2:
      out.assign(walk.rbegin(), walk.rend());
      break;
    default:
      out = std::move(walk);
      break;
  }
  _order_dirty[which] = false;
  return out;
}

// --- Pause -----------------------------------------------------------------------------------

void SceneTree::set_pause(bool paused) {
  if (paused == _paused) return;
  // Set before notifying, so handlers that query the tree already see the new state.
  _paused = paused;
  propagate_notification(paused ? Node::NOTIFICATION_PAUSED : Node::NOTIFICATION_UNPAUSED);
}

void SceneTree::propagate_notification(int what) { _root->_propagate_notification(what); }

void SceneTree::notify_go_back_request() {
  propagate_notification(Node::NOTIFICATION_WM_GO_BACK_REQUEST);
  go_back_requested.emit();
}

// --- Deferred calls and waits ----------------------------------------------------------------

void SceneTree::call_deferred(Object* bound, std::function<void()> fn) {
  Deferred d;
  if (bound) {
    d.bound = bound->handle();
    // Recorded separately so the flush can tell a call that never had an object from one whose
    // object is gone.
    d.has_bound = true;
  }
  d.fn = std::move(fn);
  _deferred.push_back(std::move(d));
}

void SceneTree::flush_deferred() {
  // Each call leaves the queue before it runs: calls queued during the flush run in this flush,
  // in order, and a flush started from a deferred call runs the rest of the queue exactly once.
  while (!_deferred.empty()) {
    Deferred d = std::move(_deferred.front());
    // Popped before the call, since fn may append to the queue or start a nested flush.
    _deferred.pop_front();
    if (d.has_bound && (!d.bound || !d.bound->object)) continue;
    d.fn();
  }
}

void SceneTree::on_next_physics_frame(Node* owner, std::function<void()> fn) {
  _physics_waiters.push_back({WeakRef<Node>(owner), owner != nullptr, std::move(fn)});
}

void SceneTree::on_next_process_frame(Node* owner, std::function<void()> fn) {
  _process_waiters.push_back({WeakRef<Node>(owner), owner != nullptr, std::move(fn)});
}

void SceneTree::on_frame_drawn(Node* owner, std::function<void()> fn) {
  _drawn_waiters.push_back({WeakRef<Node>(owner), owner != nullptr, std::move(fn)});
}

void SceneTree::_run_waiters(std::vector<Waiter>& list, bool hold_paused_owners) {
  // Waiters added while these run wait for the next occasion.
  std::vector<Waiter> now = std::move(list);
  list.clear();
  std::vector<Waiter> held;
  for (Waiter& w : now) {
    Node* owner = w.owner.get();
    // The owner existed at registration and has been freed since, so the wait is dropped.
    if (w.has_owner && !owner) continue;
    if (hold_paused_owners && owner && !owner->can_process()) {
      held.push_back(std::move(w));
      continue;
    }
    w.fn();
  }
  // Held waits stay ahead of those registered meanwhile.
  list.insert(list.begin(), std::make_move_iterator(held.begin()), std::make_move_iterator(held.end()));
}

std::shared_ptr<SceneTreeTimer> SceneTree::create_timer(Node* owner, double seconds, std::function<void()> fn,
                                                        bool process_always, bool process_in_physics,
                                                        bool ignore_time_scale) {
  auto t = std::make_shared<SceneTreeTimer>();
  t->time_left = seconds;
  t->process_always = process_always;
  t->process_in_physics = process_in_physics;
  t->ignore_time_scale = ignore_time_scale;
  t->_owner = owner;
  t->_has_owner = owner != nullptr;
  t->_callback = std::move(fn);
  // The tree shares ownership, so the timer keeps running when the caller discards the returned
  // pointer.
  _timers.push_back(t);
  return t;
}

// Counts first and fires afterwards. Expired timers leave _timers before any callback runs, so
// callbacks can create timers freely, and those start counting at the next matching update. Timers
// due together fire in creation order, not by how early they expired.
void SceneTree::_update_timers(double delta, bool physics) {
  std::vector<std::shared_ptr<SceneTreeTimer>> due;
  for (auto& t : _timers) {
    if (t->_cancelled || t->_fired || t->process_in_physics != physics) continue;
    if (t->_has_owner && !t->_owner.get()) {
      t->_cancelled = true;
      continue;
    }
    if (_paused && !t->process_always) continue;
    // The incoming delta reflects the time scale, and dividing undoes it: at scale 0.5 a 0.02 s
    // frame arrives as 0.01, and 0.01 / 0.5 gives 0.02 again. The lower bound prevents division by
    // zero.
    t->time_left -= t->ignore_time_scale ? delta / std::max(_time_scale, 1e-9) : delta;
    if (t->time_left <= 0.0) {
      t->time_left = 0.0;
      t->_fired = true;
      due.push_back(t);
    }
  }
  std::erase_if(_timers, [](const auto& t) { return t->_cancelled || t->_fired; });
  for (auto& t : due) {
    // An earlier timeout of this update may have cancelled it or freed its owner.
    if (t->_cancelled || (t->_has_owner && !t->_owner.get())) continue;
    if (t->_callback) t->_callback();
    t->timeout.emit();
  }
}

// --- Freeing ---------------------------------------------------------------------------------

void SceneTree::_queue_free(Node* node) { _delete_queue.emplace_back(node); }

void SceneTree::_bury(std::unique_ptr<Node> node) { _graveyard.push_back(std::move(node)); }

void SceneTree::_removal_finished() {
  // Nested removals return here; only the outermost one reports.
  if (_removals_running > 0) return;
  // Looping by index stays valid if a callback creates an extension and the vector grows.
  for (size_t i = 0; i < _extensions.size(); ++i) _extensions[i]->nodes_left_tree();
}

void SceneTree::_free_queued() {
  // The size is read again each round, so nodes queued while others are freed go in the same pass.
  // A node queued twice reads as null the second time.
  for (size_t i = 0; i < _delete_queue.size(); ++i)
    if (Node* n = _delete_queue[i].get()) n->free();
  _delete_queue.clear();
}

void SceneTree::_purge_graveyard() {
  // Deleting may run destructors that bury more; loop until empty.
  while (!_graveyard.empty()) {
    // Moved out first, so a destructor that buries another node appends to a different vector from
    // the one being cleared.
    std::vector<std::unique_ptr<Node>> dead = std::move(_graveyard);
    _graveyard.clear();
    dead.clear();
  }
}

// --- Input -----------------------------------------------------------------------------------

void SceneTree::dispatch_input(InputEvent& event) {
  // Action states and the mouse position are updated before any handler runs, and also for events
  // that a handler later consumes.
  _input->update_from_event(event);
  if (auto* m = dynamic_cast<InputEventMouse*>(&event)) _root->set_mouse_position(m->position);
  _input_handled = false;
  std::vector<WeakRef<Node>> order;
  for (Node* n : _ordered(2))
    if (n->_process_input) order.emplace_back(n);
  for (auto& ref : order) {
    Node* n = ref.get();
    if (!n || !n->can_process()) continue;
    n->_input(event);
    if (_input_handled) return;
  }
  for (size_t i = 0; i < _extensions.size(); ++i) {
    _extensions[i]->gui_input(event);
    if (_input_handled) return;
  }
  // Built afresh because the earlier stages may have added, moved or freed nodes.
  order.clear();
  for (Node* n : _ordered(2))
    if (n->_process_unhandled_input) order.emplace_back(n);
  for (auto& ref : order) {
    Node* n = ref.get();
    if (!n || !n->can_process()) continue;
    n->_unhandled_input(event);
    if (_input_handled) return;
  }
}

// --- Main loop -------------------------------------------------------------------------------

void SceneTree::_physics_tick(double step) {
  _in_physics_tick = true;
  ++_physics_frames;
  // While paused, waits of nodes that cannot process now stay queued.
  _run_waiters(_physics_waiters, _paused);
  physics_frame.emit();
  _in_physics_step = true;
  _update_timers(step, true);
  std::vector<Node*> order = _ordered(1);
  // Nodes added or enabled during this loop wait for the next tick. Those freed, removed, disabled
  // or paused meanwhile are caught by the test before each call.
  std::vector<WeakRef<Node>> refs(order.begin(), order.end());
  for (auto& ref : refs) {
    Node* n = ref.get();
    if (!n || !n->_tree || !n->_physics_process_enabled || !n->can_process()) continue;
    n->_physics_process(step);
  }
  // A paused world stands still, also when the pause came from this tick's updates.
  if (!_paused)
    for (size_t i = 0; i < _extensions.size(); ++i) _extensions[i]->physics_step(step);
  // Tested again because a physics_step above may itself have paused the tree.
  if (!_paused)
    for (size_t i = 0; i < _extensions.size(); ++i) _extensions[i]->physics_events(_physics_frames);
  _in_physics_step = false;
  // Flushed in every tick, so the next tick of the same frame sees the results.
  flush_deferred();
  _in_physics_tick = false;
}

void SceneTree::_process_stage(double delta) {
  ++_process_frames;
  _in_process_stage = true;
  // Unlike physics waits, these run even when their owner is paused.
  _run_waiters(_process_waiters, false);
  process_frame.emit();
  std::vector<Node*> order = _ordered(0);
  std::vector<WeakRef<Node>> refs(order.begin(), order.end());
  for (auto& ref : refs) {
    Node* n = ref.get();
    if (!n || !n->_tree || !n->_process_enabled || !n->can_process()) continue;
    n->_process(delta);
  }
  _update_timers(delta, false);
  for (size_t i = 0; i < _extensions.size(); ++i) _extensions[i]->process(delta);
  _in_process_stage = false;
  _process_stage_done = true;
}

void SceneTree::iteration(double frame_delta) {
  _process_stage_done = false;
  double delta = std::max(0.0, frame_delta) * _time_scale;

  // 1. Input.
  _display->poll_events(*this);
  Vector2 size(_display->window_get_size());
  // A window reporting a zero size leaves the last usable size in place.
  if (size.x > 0 && size.y > 0) _root->set_size(size);
  _input->flush_buffered_events();

  // 2. Physics ticks (they count while paused too).
  double step = 1.0 / _physics_rate;
  // Time left over carries to the next frame: at 60 Hz a 0.04 s delta pays for 2 ticks and keeps
  // about 0.0067 s.
  _physics_accumulator += delta;
  // A small tolerance keeps a fixed 1/60 s clock at exactly one tick per frame.
  int ticks = int(std::floor((_physics_accumulator + 1e-9) / step));
  if (ticks > _max_physics_steps) {
    ticks = _max_physics_steps;
    // Drops the excess: a 0.5 s delta at 60 Hz owes 30 ticks, but with a cap of 8 the accumulator
    // becomes 8/60 and the loop brings it to about zero.
    _physics_accumulator = ticks * step;
  }
  for (int i = 0; i < ticks; ++i) {
    _physics_accumulator -= step;
    _physics_tick(step);
  }
  // The tolerance can grant a tick slightly early, leaving a tiny negative remainder.
  if (_physics_accumulator < 0.0) _physics_accumulator = 0.0;

  // 3. Frame updates.
  _process_stage(delta);

  // 4. Deferred calls, then frees and a pending scene change.
  flush_deferred();
  _free_queued();
  _apply_pending_scene();
  // Runs what the frees and the new scene's first callbacks deferred, before anything is drawn.
  flush_deferred();
  _purge_graveyard();

  // 5. Rendering, then frame-drawn waiters.
  draw_frame();
  _display->swap_buffers();
  _run_waiters(_drawn_waiters, false);
  // Frame-drawn waiters may have buried more nodes.
  _purge_graveyard();
  // Takes the unscaled delta, so the rate reflects real time.
  _update_fps(frame_delta);
}

void SceneTree::draw_frame() {
  // Sorts a separate list because _extension_index stores positions in _extensions, which must not
  // be reordered.
  std::vector<TreeExtension*> renderers;
  for (auto& e : _extensions) renderers.push_back(e.get());
  std::stable_sort(renderers.begin(), renderers.end(),
                   [](TreeExtension* a, TreeExtension* b) { return a->render_priority() < b->render_priority(); });
  for (TreeExtension* e : renderers) e->render();
}

void SceneTree::_update_fps(double delta) {
  _fps_time += delta;
  ++_fps_frames;
  // Updates about once a second and reads 0 until then: four frames of 0.25 s give 4 / 1.0 = 4.
  if (_fps_time >= 1.0) {
    _fps = _fps_frames / _fps_time;
    _fps_time = 0.0;
    _fps_frames = 0;
  }
}

// Only records the request; the current iteration still runs to its end, and a later call
// overwrites the exit code.
void SceneTree::quit(int exit_code) {
  _quit_requested = true;
  _exit_code = exit_code;
}

}  // namespace qv
