#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/node_path.h"
#include "engine/ui/canvas_item.h"

namespace qv {

class Control;
class SceneResource;

/// Every scene change of the game, behind a loading cover on an overlay layer of its own: an
/// input delay, a fade-in, a background load, the switch, two frames, a hold and a fade-out.
/// One transition at a time; scenes loaded ahead of time wait for the next transition to them.
/// Keeps running while the tree is paused.
class SceneTransition : public CanvasLayer {
  QV_CLASS(SceneTransition, CanvasLayer)

 public:
  enum class TransitionPhase { IDLE, INPUT_DELAY, FADING_IN, LOADING_SCENE, CHANGING_SCENE, POST_CHANGE_FRAMES, HOLDING, FADING_OUT };

  /// Error codes of refused switches and load requests, as reported in messages.
  static constexpr int ERROR_CANT_INSTANTIATE = 1;
  static constexpr int ERROR_LOAD_REQUEST_REFUSED = 2;

  // --- Settings ---------------------------------------------------------------------------------
  NodePath root_path{"Root"};
  NodePath spinner_path{"Root/CenterRoot/BallSpinner"};
  std::vector<NodePath> dot_paths{NodePath("Root/CenterRoot/Dots/Dot1"), NodePath("Root/CenterRoot/Dots/Dot2"),
                                  NodePath("Root/CenterRoot/Dots/Dot3")};
  double input_feedback_delay = 0.06;
  double fade_in_duration = 0.12;
  double minimum_visible_duration = 0.3;
  double fade_out_duration = 0.15;
  double spinner_rotation_speed = 5.4;
  double dot_step_seconds = 0.18;
  double dot_dim_alpha = 0.22;
  bool threaded_loading_enabled = true;
  bool threaded_loading_use_sub_threads = false;
  bool transition_diagnostics_enabled = true;

  SceneTransition();

  // --- Operations -------------------------------------------------------------------------------
  /// Starts a covered change to the scene at `scene_path`; refused (logged) when the path is
  /// empty or names no scene, while a transition runs, or without the cover's Root.
  void change_scene_to_file(const std::string& scene_path, const std::string& label = "scene");
  /// Requests a background load so a later transition finds the scene ready; allowed any time.
  void preload_scene(const std::string& scene_path, const std::string& label = "scene");
  bool is_transitioning() const { return _transitioning; }
  TransitionPhase get_phase() const { return _phase; }

 protected:
  void _ready() override;
  void _process(double delta) override;

 private:
  struct InFlight {
    std::string path;
    std::string label;
    uint64_t requested_msec = 0;
  };

  void _start_transition(const std::string& path, const std::string& label);
  void _step_phase(double delta);
  void _enter(TransitionPhase phase);
  void _begin_scene_load();
  void _try_switch_to_loaded();
  void _switch_blocking();
  void _fail_switch(int code);
  void _finish();
  bool _request_background_load(const std::string& path, const std::string& label, const std::string& reason);
  void _poll_background_loads();
  void _apply_dot_wave();
  void _set_cover_opacity(double opacity);
  void _diagnostic(const std::string& event, const std::string& detail = "");
  uint64_t _now_msec() const;

  WeakRef<Control> _root;
  WeakRef<Control> _spinner;
  std::vector<WeakRef<Control>> _dots;

  bool _transitioning = false;
  TransitionPhase _phase = TransitionPhase::IDLE;
  double _phase_time = 0.0;
  double _dot_time = 0.0;
  std::string _target_path;
  std::string _target_label;
  int _post_change_frames = 0;
  uint64_t _transition_start_msec = 0;

  std::vector<InFlight> _in_flight;
  std::map<std::string, std::string> _failed_loads;
  std::map<std::string, std::shared_ptr<SceneResource>> _ready_scenes;
};

}  // namespace qv
