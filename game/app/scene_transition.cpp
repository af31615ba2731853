/*
 * Fades a cover in, swaps the scene beneath it and fades the cover out again, advancing one phase
 * step per frame from _process. Background loads run beside this: preload_scene and a transition
 * share the same in-flight, ready and failed records, keyed by scene path, and
 * _poll_background_loads moves finished loads between them. A transition waits on those records
 * for its target and falls back to a blocking load when the threaded one fails. _finish ends both
 * completed and failed transitions, and a new request is taken only after it.
 */
#include "game/app/scene_transition.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/os.h"
#include "engine/core/resource.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/control.h"

namespace qv {

QV_REGISTER_CLASS(SceneTransition) {
  c.property("root_path", &SceneTransition::root_path);
  c.property("spinner_path", &SceneTransition::spinner_path);
  c.property("dot_paths", &SceneTransition::dot_paths);
  c.property("input_feedback_delay", &SceneTransition::input_feedback_delay);
  c.property("fade_in_duration", &SceneTransition::fade_in_duration);
  c.property("minimum_visible_duration", &SceneTransition::minimum_visible_duration);
  c.property("fade_out_duration", &SceneTransition::fade_out_duration);
  c.property("spinner_rotation_speed", &SceneTransition::spinner_rotation_speed);
  c.property("dot_step_seconds", &SceneTransition::dot_step_seconds);
  c.property("dot_dim_alpha", &SceneTransition::dot_dim_alpha);
  c.property("threaded_loading_enabled", &SceneTransition::threaded_loading_enabled);
  c.property("threaded_loading_use_sub_threads", &SceneTransition::threaded_loading_use_sub_threads);
  c.property("transition_diagnostics_enabled", &SceneTransition::transition_diagnostics_enabled);
}

namespace {
// Distance, counted in dots, at which the highlight has faded to nothing. With the wave halfway
// between two dots, each gets 1 - 0.5 / 0.8 = 0.375 of the full highlight.
constexpr double kDotWaveWidth = 0.8;
}

SceneTransition::SceneTransition() { set_layer(1000); }

uint64_t SceneTransition::_now_msec() const { return get_tree() ? get_tree()->os().get_ticks_msec() : 0; }

// Needs the node to be in the tree once the flag is on. Outside a transition, as for a preload,
// the elapsed time prints as 0.
void SceneTransition::_diagnostic(const std::string& event, const std::string& detail) {
  if (!transition_diagnostics_enabled) return;
  const OS& os = get_tree()->os();
  if (!os.is_debug_build() && !os.has_feature("debug") && !os.has_feature("debug_overlay")) return;
  int elapsed = _transitioning ? int(_now_msec() - _transition_start_msec) : 0;
  std::string line = fmt::sprintf("[SceneTransition] %s +%dms", event, elapsed);
  if (!detail.empty()) line += " " + detail;
  print_line(line);
}

// --- Start-up ------------------------------------------------------------------------------------

void SceneTransition::_ready() {
  // Keeps the phases advancing while the tree is paused; otherwise a transition started from a
  // paused game would stop under its own cover.
  set_process_mode(ProcessMode::ALWAYS);
  _root = get_node_as<Control>(root_path);
  _spinner = get_node_as<Control>(spinner_path);
  _dots.clear();
  // Paths that do not resolve are skipped, which is what the count comparison below detects.
  for (const NodePath& path : dot_paths)
    if (auto* dot = get_node_as<Control>(path)) _dots.emplace_back(dot);

  if (!_root) log_error("SceneTransition is missing authored Root.");
  if (!_spinner) log_error("SceneTransition is missing authored BallSpinner.");
  if (_dots.size() < dot_paths.size()) log_error("SceneTransition must author every loading dot.");

  if (Control* root = _root.get()) {
    root->hide();
    _set_cover_opacity(0.0);
    // The pivot moves to the middle so that the spinner turns in place and not around its corner.
    // It is taken from the size at this moment and is not updated later.
    if (Control* spinner = _spinner.get()) spinner->set_pivot_offset(spinner->get_size() * 0.5f);
    for (const WeakRef<Control>& ref : _dots)
      if (Control* dot = ref.get()) dot->set_pivot_offset(dot->get_size() * 0.5f);
    _apply_dot_wave();
  }
}

// --- Requests ------------------------------------------------------------------------------------

void SceneTransition::change_scene_to_file(const std::string& scene_path, const std::string& label) {
  if (scene_path.empty()) {
    log_error("Cannot transition to %s because the scene path is empty.", label);
    return;
  }
  if (!get_tree()->resources().exists(scene_path)) {
    log_error("Cannot transition to %s because the scene does not exist: %s", label, scene_path);
    return;
  }
  // A second request is dropped, not queued; the caller has to ask again after the running
  // transition ends.
  if (_transitioning) {
    log_warning("Scene transition is already in progress; ignoring request to %s.", label);
    return;
  }
  if (!_root) {
    log_error("Cannot transition to %s because SceneTransition is missing Root.", label);
    return;
  }
  _start_transition(scene_path, label);
}

// The loaded scene stays in _ready_scenes until a transition to the same path takes it. Calling
// this during a transition is allowed, since it touches only the load records.
void SceneTransition::preload_scene(const std::string& scene_path, const std::string& label) {
  if (!threaded_loading_enabled) return;
  if (scene_path.empty()) {
    log_error("Cannot preload %s because the scene path is empty.", label);
    return;
  }
  if (!get_tree()->resources().exists(scene_path)) {
    log_error("Cannot preload %s because the scene does not exist: %s", label, scene_path);
    return;
  }
  _request_background_load(scene_path, label, "preload");
}

void SceneTransition::_start_transition(const std::string& path, const std::string& label) {
  _transitioning = true;
  _dot_time = 0.0;
  _phase_time = 0.0;
  _target_path = path;
  _target_label = label;
  _transition_start_msec = _now_msec();
  if (Control* root = _root.get()) root->show();
  // The cover becomes visible fully transparent, so the input delay passes without a visible
  // change before the fade starts.
  _set_cover_opacity(0.0);
  _apply_dot_wave();
  _diagnostic("start", "target=" + path);
  _enter(input_feedback_delay > 0.0 ? TransitionPhase::INPUT_DELAY : TransitionPhase::FADING_IN);
}

// --- Per frame -----------------------------------------------------------------------------------

void SceneTransition::_process(double delta) {
  // Polling comes before the early return so that preloads complete while no transition runs. It
  // also precedes the phase step, so a load that finishes now can be switched to in this same
  // frame.
  _poll_background_loads();
  if (!_transitioning) return;
  if (Control* spinner = _spinner.get())
    spinner->set_rotation(spinner->get_rotation() + float(spinner_rotation_speed * delta));
  _dot_time += delta;
  _apply_dot_wave();
  _step_phase(delta);
}

// Time beyond the end of a phase is not carried over: a delay of 0.1 s left at 0.112 s starts the
// next phase at 0, not at 0.012.
void SceneTransition::_enter(TransitionPhase phase) {
  _phase = phase;
  _phase_time = 0.0;
}

void SceneTransition::_step_phase(double delta) {
  switch (_phase) {
    case TransitionPhase::IDLE:
    case TransitionPhase::CHANGING_SCENE:
      break;
    case TransitionPhase::INPUT_DELAY:
      _phase_time += delta;
      if (_phase_time >= input_feedback_delay) _enter(TransitionPhase::FADING_IN);
      break;
    case TransitionPhase::FADING_IN: {
      _phase_time += delta;
      // The lower bound keeps a duration of 0 from dividing by zero; such a fade completes once
      // 0.01 s has passed.
      double d = std::max(fade_in_duration, 0.01);
      _set_cover_opacity(std::min(1.0, _phase_time / d));
      if (_phase_time >= d) {
        _set_cover_opacity(1.0);
        // The phase must be entered before the load begins, because a preloaded scene or a
        // blocking load switches inside that call and moves on to POST_CHANGE_FRAMES. In the
        // reverse order LOADING_SCENE would overwrite it and wait for a scene already taken.
        _enter(TransitionPhase::LOADING_SCENE);
        _begin_scene_load();
      }
      break;
    }
    case TransitionPhase::LOADING_SCENE:
      _phase_time += delta;
      _try_switch_to_loaded();
      break;
    case TransitionPhase::POST_CHANGE_FRAMES:
      // Counts frames, not seconds, so the new scene gets frames under the opaque cover however
      // long they last. Starting from 2, the second step after the switch enters HOLDING.
      if (--_post_change_frames <= 0) _enter(TransitionPhase::HOLDING);
      break;
    case TransitionPhase::HOLDING:
      _phase_time += delta;
      // The minimum is measured from the end of the frames after the switch, so time spent loading
      // does not shorten it.
      if (_phase_time >= minimum_visible_duration) _enter(TransitionPhase::FADING_OUT);
      break;
    case TransitionPhase::FADING_OUT: {
      _phase_time += delta;
      double d = std::max(fade_out_duration, 0.01);
      // With a duration of 0.25 s, the opacity after 0.1 s is 1 - 0.1 / 0.25 = 0.6.
      _set_cover_opacity(std::max(0.0, 1.0 - _phase_time / d));
      if (_phase_time >= d) _finish();
      break;
    }
  }
}

// --- Loading and switching -----------------------------------------------------------------------

void SceneTransition::_begin_scene_load() {
  _diagnostic("load_begin", "target=" + _target_path);
  if (!threaded_loading_enabled) return _switch_blocking();
  if (_ready_scenes.count(_target_path)) {
    _diagnostic("load_cache_hit", "target=" + _target_path);
    return _try_switch_to_loaded();
  }
  // True also covers a preload of this path still in flight, which is then waited for instead of
  // requested twice. The immediate try usually finds nothing yet, and LOADING_SCENE repeats it
  // each frame.
  if (_request_background_load(_target_path, _target_label, "transition")) return _try_switch_to_loaded();
  _diagnostic("load_threaded_unavailable", "falling back to synchronous change");
  _switch_blocking();
}

// Returns without effect while the load is still running. A recorded failure is looked at first
// and removed when used, then the scene is loaded the blocking way.
void SceneTransition::_try_switch_to_loaded() {
  auto failed = _failed_loads.find(_target_path);
  if (failed != _failed_loads.end()) {
    std::string reason = failed->second;
    _failed_loads.erase(failed);
    _diagnostic("load_threaded_failed", reason + "; falling back to synchronous change");
    return _switch_blocking();
  }
  auto ready = _ready_scenes.find(_target_path);
  if (ready == _ready_scenes.end()) return;
  // The local pointer keeps the scene description alive after its entry is erased. Each loaded
  // result serves one switch, so the next transition to this path requests it anew.
  std::shared_ptr<SceneResource> scene = ready->second;
  _ready_scenes.erase(ready);

  // _step_phase does nothing in this phase, so the switch cannot be stepped a second time while it
  // is under way.
  _enter(TransitionPhase::CHANGING_SCENE);
  _diagnostic("change_scene_packed", "target=" + _target_path);
  std::unique_ptr<Node> instance = scene->instantiate();
  // The tree has not been touched yet at this point, so the current scene stays in place and is
  // uncovered again.
  if (!instance) return _fail_switch(ERROR_CANT_INSTANTIATE);
  get_tree()->change_scene_to_node(std::move(instance));
  _post_change_frames = 2;
  _enter(TransitionPhase::POST_CHANGE_FRAMES);
  _diagnostic("change_scene_done", "packed target=" + _target_path);
}

// Holds up the frame until the scene is loaded. It is reached only after the fade-in has
// completed, so the stall happens behind an opaque cover.
void SceneTransition::_switch_blocking() {
  _diagnostic("change_scene_sync", "target=" + _target_path);
  std::unique_ptr<Node> instance = get_tree()->resources().instantiate_scene(_target_path);
  if (!instance) return _fail_switch(ERROR_CANT_INSTANTIATE);
  get_tree()->change_scene_to_node(std::move(instance));
  _post_change_frames = 2;
  _enter(TransitionPhase::POST_CHANGE_FRAMES);
  _diagnostic("change_scene_done", "sync target=" + _target_path);
}

void SceneTransition::_fail_switch(int code) {
  // Copied because _finish clears both fields, and the message below still needs them.
  std::string path = _target_path;
  std::string label = _target_label;
  _finish();
  log_error("Could not transition to %s: %s (error %d).", label, path, code);
}

void SceneTransition::_finish() {
  // Must come before the fields are reset, since the elapsed time is computed from the start time
  // cleared below.
  _diagnostic("finish", fmt::sprintf("elapsed=%dms", int(_now_msec() - _transition_start_msec)));
  _transitioning = false;
  _enter(TransitionPhase::IDLE);
  _target_path.clear();
  _target_label.clear();
  _post_change_frames = 0;
  _transition_start_msec = 0;
  if (Control* root = _root.get()) root->hide();
  _set_cover_opacity(0.0);
}

// True means the scene is ready, in flight or newly requested; false means the loader refused, and
// a transition then loads it the blocking way.
bool SceneTransition::_request_background_load(const std::string& path, const std::string& label,
                                               const std::string& reason) {
  if (_ready_scenes.count(path)) return true;
  for (const InFlight& load : _in_flight)
    if (load.path == path) return true;
  // An earlier failure must be forgotten, or _try_switch_to_loaded would find the old entry and
  // give up on the new load.
  _failed_loads.erase(path);
  if (!get_tree()->resources().load_threaded_request(path, threaded_loading_use_sub_threads)) {
    int code = ERROR_LOAD_REQUEST_REFUSED;
    _failed_loads[path] = fmt::sprintf("request error %d", code);
    log_warning("Could not request threaded load for %s: %s (error %d).", label, path, code);
    return false;
  }
  _in_flight.push_back({path, label, _now_msec()});
  _diagnostic("threaded_request", reason + " target=" + path);
  return true;
}

void SceneTransition::_poll_background_loads() {
  if (_in_flight.empty()) return;
  ResourceLoader& resources = get_tree()->resources();
  // The loop walks a copy because finished loads are erased from _in_flight inside it, which would
  // invalidate iterators over the original.
  const std::vector<InFlight> loads = _in_flight;  // finished loads leave the list
  for (const InFlight& load : loads) {
    ResourceLoader::ThreadLoadStatus status = resources.load_threaded_get_status(load.path);
    if (status == ResourceLoader::ThreadLoadStatus::IN_PROGRESS) continue;
    std::string event;
    if (status == ResourceLoader::ThreadLoadStatus::LOADED) {
      // A load can succeed and still yield another kind of resource; that is recorded as a failure
      // so that the waiting transition falls back instead of waiting on.
      auto scene = std::dynamic_pointer_cast<SceneResource>(resources.load_threaded_get(load.path));
      if (scene) {
        _ready_scenes[load.path] = scene;
        event = "threaded_loaded";
      } else {
        _failed_loads[load.path] = "threaded load did not yield a scene description";
        event = "threaded_loaded_invalid";
      }
    } else if (status == ResourceLoader::ThreadLoadStatus::FAILED) {
      resources.load_threaded_get(load.path);  // takes the failed request
      _failed_loads[load.path] = "threaded load failed";
      event = "threaded_failed";
    } else {
      _failed_loads[load.path] = "threaded load invalid resource";
      event = "threaded_invalid";
    }
    // Paths are unique in the list, since _request_background_load returns early for one already
    // in flight, so this removes exactly the finished load.
    std::erase_if(_in_flight, [&](const InFlight& l) { return l.path == load.path; });
    _diagnostic(event, fmt::sprintf("%s target=%s elapsed=%dms", load.label, load.path,
                                    int(_now_msec() - load.requested_msec)));
  }
}

// --- Cover ---------------------------------------------------------------------------------------

void SceneTransition::_set_cover_opacity(double opacity) {
  Control* root = _root.get();
  if (!root) return;
  // Only alpha is replaced, so a colour tint authored on the cover survives the fades.
  Color c = root->get_modulate();
  c.a = float(opacity);
  root->set_modulate(c);
}

void SceneTransition::_apply_dot_wave() {
  int n = int(_dots.size());
  if (n == 0) return;
  // The floor prevents division by zero and limits how fast the wave can run.
  double step = std::max(dot_step_seconds, 0.05);
  double p = std::fmod(_dot_time / step, double(n));
  for (int i = 0; i < n; ++i) {
    Control* dot = _dots[size_t(i)].get();
    if (!dot) continue;
    double distance = std::abs(p - double(i));
    // The dots form a ring, so the wave passes from the last to the first without a jump. With 3
    // dots, a step of 0.2 s and a dot time of 0.5 s, p is 2.5: dots 2 and 0 are both 0.5 away and
    // get strength 0.375, while dot 1 is 1.5 away and gets 0.
    double wrapped = std::min(distance, double(n) - distance);
    double strength = std::clamp(1.0 - wrapped / kDotWaveWidth, 0.0, 1.0);
    Color c = dot->get_modulate();
    // Blends from the dim alpha up to 1: with a dim alpha of 0.3 and strength 0.375 the result is
    // 0.3 + 0.7 * 0.375 = 0.5625.
    c.a = float(dot_dim_alpha + (1.0 - dot_dim_alpha) * strength);
    dot->set_modulate(c);
  }
}

}  // namespace qv
