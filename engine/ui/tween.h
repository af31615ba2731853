#pragma once
/// Property tweens: timed steps of tweeners (property changes, intervals, callbacks) with the
/// standard easing curves. Tweens are stepped by the UI module after nodes' frame updates.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "engine/core/variant.h"

namespace qv {

class Node;

enum class TransitionType { LINEAR, SINE, QUINT, QUART, QUAD, EXPO, ELASTIC, CUBIC, CIRC, BOUNCE, BACK };
enum class EaseType { IN, OUT, IN_OUT, OUT_IN };

/// The eased progress at `t` (0..1) for a transition and ease; 0 at 0 and 1 at 1 (BACK and
/// ELASTIC overshoot between).
double ease_value(TransitionType trans, EaseType ease, double t);
/// a + (b - a) * t for floats, integers (rounded), vectors and colours; `b` for other types.
Variant interpolate_variant(const Variant& a, const Variant& b, double t);
/// a + b for the interpolated types; `b` otherwise.
Variant add_variant(const Variant& a, const Variant& b);

/// One timed part of a tween.
class Tweener {
 public:
  virtual ~Tweener() = default;
  /// Advances by `delta`; returns the time left over once finished (negative: not finished).
  virtual double step(double delta) = 0;
  /// Called when its step begins (each loop).
  virtual void start() {}
  bool is_finished() const { return _finished; }

 protected:
  double _elapsed = 0.0;
  bool _finished = false;
};

/// Changes a registered setting from its value when the step begins (or `from`) to a final value.
class PropertyTweener : public Tweener {
 public:
  PropertyTweener(Object* target, std::string property, Variant final_value, double duration);
  /// Starts from this value instead of the current one.
  PropertyTweener& from(const Variant& value);
  /// Starts from the value at the moment the step begins (the default).
  PropertyTweener& from_current();
  /// The final value is added to the start value.
  PropertyTweener& as_relative();
  PropertyTweener& set_trans(TransitionType trans);
  PropertyTweener& set_ease(EaseType ease);
  PropertyTweener& set_delay(double delay);

  double step(double delta) override;
  void start() override;

 private:
  friend class Tween;
  WeakRef<Object> _target;
  std::string _property;
  Variant _final;
  Variant _from;
  Variant _start;
  bool _has_from = false;
  bool _relative = false;
  bool _captured = false;
  double _duration = 0.0;
  double _delay = 0.0;
  TransitionType _trans = TransitionType::LINEAR;
  EaseType _ease = EaseType::IN_OUT;
  bool _trans_set = false;
  bool _ease_set = false;
};

/// Waits.
class IntervalTweener : public Tweener {
 public:
  explicit IntervalTweener(double duration) : _duration(duration) {}
  double step(double delta) override;
  void start() override;

 private:
  double _duration;
};

/// Calls a function (after an optional delay).
class CallbackTweener : public Tweener {
 public:
  explicit CallbackTweener(std::function<void()> fn) : _fn(std::move(fn)) {}
  CallbackTweener& set_delay(double delay) {
    _delay = delay;
    return *this;
  }
  double step(double delta) override;
  void start() override;

 private:
  std::function<void()> _fn;
  double _delay = 0.0;
};

/// A sequence of steps; each step runs its tweeners in parallel and ends when all have. Bound
/// to a node: it stops when the node is freed and pauses when the node may not process.
class Tween {
 public:
  /// After the last loop ended (not after kill).
  Signal<> finished;
  /// After each loop but the last.
  Signal<int> loop_finished;

  explicit Tween(Node* bound);

  PropertyTweener& tween_property(Object* object, const std::string& property, const Variant& final_value,
                                  double duration);
  IntervalTweener& tween_interval(double duration);
  CallbackTweener& tween_callback(std::function<void()> fn);

  /// The next tweener runs together with the previous one.
  Tween& parallel();
  /// Following tweeners run together (true) or one after another (false).
  Tween& set_parallel(bool parallel = true);
  /// The next tweener starts a new step, even in parallel mode.
  Tween& chain();
  /// Default transition and ease of property tweeners added afterwards.
  Tween& set_trans(TransitionType trans);
  Tween& set_ease(EaseType ease);
  /// Plays this many times (0: forever).
  Tween& set_loops(int loops = 0);
  Tween& set_speed_scale(double scale);

  /// Stops for good; `finished` is not emitted.
  void kill();
  bool is_running() const { return _running && !_dead; }
  /// False after it finished or was killed.
  bool is_valid() const { return !_dead; }
  void pause() { _running = false; }
  void play() { _running = true; }
  Node* get_bound_node() const;
  /// Total time of one loop so far (longest tweener per step).
  double get_total_elapsed_time() const { return _total_elapsed; }

  /// Advances by `delta` seconds; false once it is done. Called by the UI module.
  bool step(double delta);

 private:
  template <typename T>
  T& _add(std::unique_ptr<T> tweener);
  void _start_step(size_t index);

  WeakRef<Node> _bound;
  bool _has_bound = false;
  std::vector<std::vector<std::unique_ptr<Tweener>>> _steps;
  size_t _current = 0;
  bool _started = false;
  bool _parallel_all = false;
  bool _parallel_next = false;
  bool _chain_next = false;
  TransitionType _trans = TransitionType::LINEAR;
  EaseType _ease = EaseType::IN_OUT;
  int _loops = 1;
  int _loops_done = 0;
  double _speed = 1.0;
  double _total_elapsed = 0.0;
  double _loop_elapsed = 0.0;
  bool _running = true;
  bool _dead = false;
};

/// A tween bound to `bound` (in a tree with the UI module), stepped from the next frame update
/// stage on; freed with the node. Null with an error when the node is not in a tree.
std::shared_ptr<Tween> create_tween(Node* bound);

}  // namespace qv
