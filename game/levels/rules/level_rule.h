#pragma once
/// What every level rule node shares: the level root it ends play through, the playing gate, body
/// identity, safe monitoring switches, re-arming, feedback sounds and timed visuals. The rules of
/// the later levels build on it through LevelRuleFrame.

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>

#include "engine/core/node.h"
#include "engine/core/node_path.h"
#include "engine/core/signal.h"

namespace qv {

class Area3D;
class LevelManager;
class Node3D;

/// A visual shown for a number of seconds, then hidden; counts in every level state.
struct TimedVisual {
  WeakRef<Node3D> node;
  double time_left = 0.0;

  /// Visible with `seconds` left; a particle emitter also restarts its emission.
  void show(double seconds);
  /// Hidden with nothing left.
  void hide();
  /// Lowers a running count by `delta` and hides the node when it runs out.
  void tick(double delta);
};

/// The base of the level rule nodes: a plain node under Gameplay that asks the level root
/// (`level_manager_path`, "../..") to end play and listens to its reset.
class LevelRule : public Node {
  QV_CLASS(LevelRule, Node)

 public:
  NodePath level_manager_path{"../.."};

 protected:
  /// `playing_without_level_manager`: how the playing gate answers when the root is missing.
  explicit LevelRule(bool playing_without_level_manager = false)
      : _playing_without_level_manager(playing_without_level_manager) {}

  /// Fills the level root reference from its setting (once, at start-up).
  void _cache_level_manager();
  LevelManager* _get_level_manager() const;
  /// Connects `_on_level_reset` (and `_on_level_state_changed` when asked) once each.
  void _connect_level_manager(bool with_state_changed = false);
  /// "<rule> is missing its authored LevelManager node." when the root was not found.
  void _report_missing_level_manager() const;

  virtual void _on_level_reset(bool show_feedback) = 0;
  virtual void _on_level_state_changed(int /*state*/) {}

  /// The root is present and playing (no reset in progress); without it, the rule's own answer.
  bool _is_level_playing() const;
  /// Asks the root to complete or fail; nothing without one. The root refuses a second outcome.
  void _complete_level(Node3D* goal_node);
  void _fail_level(Node3D* goal_node);

  /// A node in group `ball` or one that offers a kick.
  static bool _is_ball(const Node* node);
  /// `own_player` itself, a node in group `player` or a character body.
  static bool _is_player(const Node* node, const Node* own_player = nullptr);

  /// Switches monitoring; inside a physics step the change waits for the end of it. Compared
  /// with the value still waiting, so the last of several requests in one step wins and a
  /// request equal to the coming state does nothing.
  void _set_area_monitoring(Area3D* area, bool enabled);
  /// The monitoring the area will have once waiting changes apply.
  bool _pending_area_monitoring(const Area3D* area) const;
  /// Re-arms each present volume that offers reset_trigger.
  static void _reset_area_triggers(std::initializer_list<Area3D*> areas);
  /// Re-arms `area` when it is present and offers reset_trigger.
  static void _reset_area_trigger(Area3D* area);

  /// Plays a feedback sound from the start with the play-time stamp. A missing node logs
  /// `missing_node_message`; with `missing_stream_message` set, a node without a stream logs it.
  /// True when it played.
  bool _play_feedback_audio(Node* player, const std::string& missing_node_message,
                            const std::string& missing_stream_message = {}) const;

  /// The count after one frame: 0 once run out (the visual is then hidden), never below 0.
  static double _tick_visual_timer(double time_left, double delta, Node3D* visual);

  /// `feedback_goal` when present, else the triggering volume's parent.
  static Node3D* _resolve_feedback_goal(Node3D* feedback_goal, const Area3D* trigger);

  /// Tests one result volume: exactly an ObjectBasedGoal, with `expected_result_type`,
  /// accepting only the ball. `label` names it in the messages.
  static bool _validate_object_area(Node* area, int expected_result_type, const std::string& label);

  /// Connects `method` of this rule to `signal` unless it already is.
  template <typename Rule, typename... Args, typename... MArgs>
  void _connect_once(Signal<Args...>& signal, void (Rule::*method)(MArgs...)) {
    signal.connect_once(static_cast<Rule*>(this), method);
  }

 private:
  void _dispatch_level_reset(bool show_feedback) { _on_level_reset(show_feedback); }
  void _dispatch_level_state_changed(int state) { _on_level_state_changed(state); }

  WeakRef<LevelManager> _level_manager;
  bool _playing_without_level_manager = false;
  /// Monitoring values waiting for the end of the physics step, by area instance id.
  std::map<uint64_t, bool> _pending_monitoring;
};

}  // namespace qv
