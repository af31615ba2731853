/*
 * Computes easing curves, blends Variant values and advances tweens by frame time. A tween holds a
 * list of steps, and each step holds tweeners that run side by side. Tween::step() hands the
 * scaled frame time to the tweeners of the current step; each answers with a negative number while
 * busy or with the time it did not need, which is carried into the next step or loop. A property
 * tweener turns its elapsed time into eased progress and writes the blended value to its target.
 * start() has to run before a step is played again, because it resets elapsed time and the
 * finished flag.
 */
#include "engine/ui/tween.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/ui_server.h"

namespace qv {

// --- Easing -------------------------------------------------------------------------------------

namespace {

constexpr double kPi = 3.14159265358979323846;
// Frame times summed in floating point fall a hair short of round durations.
constexpr double kTimeEpsilon = 1e-7;

// The "in" form of each curve, from which the other eases are built by mirroring and joining.
// Expects t in 0..1, which ease_value() ensures by clamping; CIRC would take the root of a
// negative number above 1. BOUNCE is caught earlier by ease_in_any().
double ease_in(TransitionType trans, double t) {
  switch (trans) {
    case TransitionType::LINEAR: return t;
    case TransitionType::SINE: return 1.0 - std::cos(t * kPi / 2.0);
    case TransitionType::QUINT: return t * t * t * t * t;
    case TransitionType::QUART: return t * t * t * t;
    case TransitionType::QUAD: return t * t;
    case TransitionType::CUBIC: return t * t * t;
    // At 0 the power alone would give 2^-10, about 0.001, so the start is pinned to exactly 0.
    case TransitionType::EXPO: return t == 0.0 ? 0.0 : std::pow(2.0, 10.0 * (t - 1.0));
    case TransitionType::CIRC: return -(std::sqrt(1.0 - t * t) - 1.0);
    case TransitionType::ELASTIC: {
      // The ends are pinned because the damped sine does not vanish at 0: it would give about
      // -0.0005.
      if (t == 0.0 || t == 1.0) return t;
      double p = 0.3, s = p / 4.0, u = t - 1.0;
      return -(std::pow(2.0, 10.0 * u) * std::sin((u - s) * (2.0 * kPi) / p));
    }
    case TransitionType::BACK: {
      // The result is negative until t passes about 0.63, which makes the pull-back: at t = 0.5 it
      // is 0.25 * (1.35 - 1.70), about -0.088.
      double s = 1.70158;
      return t * t * ((s + 1.0) * t - s);
    }
    case TransitionType::BOUNCE: break;
  }
  return 0.0;
}

// Four parabolas of the same steepness. 7.5625 is 2.75 squared, so the first reaches 1 exactly at
// t = 1/2.75; the later ones dip to 0.75, 0.9375 and 0.984375 and climb back to 1.
double bounce_out(double t) {
  if (t < 1.0 / 2.75) return 7.5625 * t * t;
  if (t < 2.0 / 2.75) {
    t -= 1.5 / 2.75;
    return 7.5625 * t * t + 0.75;
  }
  if (t < 2.5 / 2.75) {
    t -= 2.25 / 2.75;
    return 7.5625 * t * t + 0.9375;
  }
  t -= 2.625 / 2.75;
  return 7.5625 * t * t + 0.984375;
}

double ease_in_any(TransitionType trans, double t) {
  if (trans == TransitionType::BOUNCE) return 1.0 - bounce_out(1.0 - t);
  return ease_in(trans, t);
}

// Each curve's "out" is the mirrored "in"; this matches the classic closed forms exactly.
double ease_out_any(TransitionType trans, double t) { return 1.0 - ease_in_any(trans, 1.0 - t); }

// Plays the "in" curve over the first half and the "out" curve over the second, each at half
// height. QUAD at 0.25 gives 0.5 * 0.25 = 0.125, and at 0.75 gives 0.5 * 0.75 + 0.5 = 0.875.
double ease_in_out_any(TransitionType trans, double t) {
  if (trans == TransitionType::ELASTIC) {
    // The in-out elastic uses a longer period than its halves.
    if (t == 0.0 || t == 1.0) return t;
    double p = 0.45, s = p / 4.0, u = 2.0 * t - 1.0;
    // With s at a quarter period the sine is -1 at u = 0, so this half ends at 0.5, where the next
    // one begins.
    if (u < 0.0) return -0.5 * (std::pow(2.0, 10.0 * u) * std::sin((u - s) * (2.0 * kPi) / p));
    return std::pow(2.0, -10.0 * u) * std::sin((u - s) * (2.0 * kPi) / p) * 0.5 + 1.0;
  }
  if (trans == TransitionType::BACK) {
    // The overshoot factor is raised to about 2.59 for the joined curve, so it differs from two
    // half-height BACK curves.
    double s = 1.70158 * 1.525, u = 2.0 * t;
    if (u < 1.0) return 0.5 * (u * u * ((s + 1.0) * u - s));
    u -= 2.0;
    return 0.5 * (u * u * ((s + 1.0) * u + s) + 2.0);
  }
  if (t < 0.5) return ease_in_any(trans, 2.0 * t) * 0.5;
  return ease_out_any(trans, 2.0 * t - 1.0) * 0.5 + 0.5;
}

}  // namespace

double ease_value(TransitionType trans, EaseType ease, double t) {
  t = std::clamp(t, 0.0, 1.0);
  switch (ease) {
    case EaseType::IN: return ease_in_any(trans, t);
    case EaseType::OUT:
      if (trans == TransitionType::BOUNCE) return bounce_out(t);
      return ease_out_any(trans, t);
    case EaseType::IN_OUT: return ease_in_out_any(trans, t);
    // The halves are swapped, so movement is slowest around the middle: QUAD at 0.25 gives 0.5 *
    // 0.75 = 0.375.
    case EaseType::OUT_IN:
      if (t < 0.5) return ease_out_any(trans, 2.0 * t) * 0.5;
      return ease_in_any(trans, 2.0 * t - 1.0) * 0.5 + 0.5;
  }
  return t;
}

// t is eased progress and may leave 0..1, in which case numbers and vectors run past a or b. An
// integer mixed with a float gives a float.
Variant interpolate_variant(const Variant& a, const Variant& b, double t) {
  using T = Variant::Type;
  if (a.is_number() && b.is_number()) {
    double v = a.as_float() + (b.as_float() - a.as_float()) * t;
    // Halves round away from zero: from 0 to 5 at t = 0.5 gives 3.
    if (a.type() == T::INT && b.type() == T::INT) return int64_t(std::llround(v));
    return v;
  }
  float f = float(t);
  if (a.type() == T::VECTOR2 && b.type() == T::VECTOR2) return a.as_vector2() + (b.as_vector2() - a.as_vector2()) * f;
  if (a.type() == T::VECTOR3 && b.type() == T::VECTOR3) return a.as_vector3() + (b.as_vector3() - a.as_vector3()) * f;
  if (a.type() == T::COLOR && b.type() == T::COLOR) return a.as_color().lerp(b.as_color(), f);
  // Values that cannot be blended hold a and switch to b once t reaches 1; a curve that overshoots
  // can cause the switch before the time is up.
  return t >= 1.0 ? b : a;
}

// Colour channels are summed without clamping. For types that cannot be added the result is b, so
// a relative tween of such a value simply ends at its final value.
Variant add_variant(const Variant& a, const Variant& b) {
  using T = Variant::Type;
  if (a.is_number() && b.is_number()) {
    if (a.type() == T::INT && b.type() == T::INT) return a.as_int() + b.as_int();
    return a.as_float() + b.as_float();
  }
  if (a.type() == T::VECTOR2 && b.type() == T::VECTOR2) return a.as_vector2() + b.as_vector2();
  if (a.type() == T::VECTOR3 && b.type() == T::VECTOR3) return a.as_vector3() + b.as_vector3();
  if (a.type() == T::COLOR && b.type() == T::COLOR) {
    Color x = a.as_color(), y = b.as_color();
    return Color(x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a);
  }
  return b;
}

// --- Tweeners -----------------------------------------------------------------------------------

PropertyTweener::PropertyTweener(Object* target, std::string property, Variant final_value, double duration)
    : _target(target), _property(std::move(property)), _final(std::move(final_value)), _duration(duration) {}

PropertyTweener& PropertyTweener::from(const Variant& value) {
  _from = value;
  _has_from = true;
  return *this;
}
PropertyTweener& PropertyTweener::from_current() {
  _has_from = false;
  return *this;
}
// Only sets a flag; the sum is made in step() once the start value is known, so the order of this
// call and from() does not matter.
PropertyTweener& PropertyTweener::as_relative() {
  _relative = true;
  return *this;
}
PropertyTweener& PropertyTweener::set_trans(TransitionType trans) {
  _trans = trans;
  _trans_set = true;
  return *this;
}
PropertyTweener& PropertyTweener::set_ease(EaseType ease) {
  _ease = ease;
  _ease_set = true;
  return *this;
}
PropertyTweener& PropertyTweener::set_delay(double delay) {
  _delay = delay;
  return *this;
}

void PropertyTweener::start() {
  _elapsed = 0.0;
  _finished = false;
  // Relative tweens build on where the last loop ended; absolute ones replay the same span.
  if (_relative && !_has_from) _captured = false;
}

// With a delay of 0.5, a duration of 1 and frames of 0.6, the calls see progress 0.1, then 0.7,
// and the third sets the end value and returns 0.3.
double PropertyTweener::step(double delta) {
  if (_finished) return 0.0;
  _elapsed += delta;
  if (_elapsed < _delay - kTimeEpsilon) return -1.0;
  Object* target = _target.get();
  // Without a target, whether freed or never given, the tweener ends as soon as its delay is over
  // instead of waiting out the duration, so later steps still run.
  if (!target) {
    _finished = true;
    return _elapsed - _delay;
  }
  // The start value is read here rather than in start(), so changes made to the property during
  // the delay are taken into account.
  if (!_captured) {
    _start = _has_from ? _from : target->get(_property);
    _captured = true;
  }
  Variant end = _relative ? add_variant(_start, _final) : _final;
  double t = _duration > 0.0 ? (_elapsed - _delay) / _duration : 1.0;
  // The end value is written directly, free of curve rounding. A zero duration always lands here.
  // The result is kept at 0 or more because the tolerance can leave a tiny negative remainder,
  // which the caller would read as "not finished".
  if (_elapsed - _delay >= _duration - kTimeEpsilon) {
    target->set(_property, end);
    _finished = true;
    return std::max(0.0, _elapsed - _delay - _duration);
  }
  target->set(_property, interpolate_variant(_start, end, ease_value(_trans, _ease, t)));
  return -1.0;
}

void IntervalTweener::start() {
  _elapsed = 0.0;
  _finished = false;
}

double IntervalTweener::step(double delta) {
  if (_finished) return 0.0;
  _elapsed += delta;
  if (_elapsed < _duration - kTimeEpsilon) return -1.0;
  _finished = true;
  return std::max(0.0, _elapsed - _duration);
}

void CallbackTweener::start() {
  _elapsed = 0.0;
  _finished = false;
}

// The finished flag is set before the function runs, so a nested step() cannot call it a second
// time. An empty function is skipped and still counts as done.
double CallbackTweener::step(double delta) {
  if (_finished) return 0.0;
  _elapsed += delta;
  if (_elapsed < _delay - kTimeEpsilon) return -1.0;
  _finished = true;
  if (_fn) _fn();
  return std::max(0.0, _elapsed - _delay);
}

// --- Tween --------------------------------------------------------------------------------------

Tween::Tween(Node* bound) : _bound(bound), _has_bound(bound != nullptr) {}

Node* Tween::get_bound_node() const { return _bound.get(); }

// Decides whether the tweener joins the last step or opens a new one. chain() wins over both
// parallel settings, and the first tweener always opens a step. parallel() and chain() last for
// one tweener: A, parallel(), B, C gives the steps {A, B} and {C}.
template <typename T>
T& Tween::_add(std::unique_ptr<T> tweener) {
  T& ref = *tweener;
  bool join = !_steps.empty() && !_chain_next && (_parallel_all || _parallel_next);
  if (!join) _steps.emplace_back();
  _steps.back().push_back(std::move(tweener));
  _parallel_next = false;
  _chain_next = false;
  // A tweener added to the running step starts now.
  if (_started && join && _steps.size() - 1 == _current) ref.start();
  return ref;
}

PropertyTweener& Tween::tween_property(Object* object, const std::string& property, const Variant& final_value,
                                       double duration) {
  if (!object || !object->has_property(property))
    log_error("Tween: %s has no setting \"%s\".", object ? object->get_class() : "null", property);
  // After an error the tweener is still added, without a target, so the caller gets a valid
  // reference to chain calls on and the step order is unchanged.
  auto t = std::make_unique<PropertyTweener>(object && object->has_property(property) ? object : nullptr, property,
                                             final_value, duration);
  t->_trans = _trans;
  t->_ease = _ease;
  return _add(std::move(t));
}

IntervalTweener& Tween::tween_interval(double duration) { return _add(std::make_unique<IntervalTweener>(duration)); }

CallbackTweener& Tween::tween_callback(std::function<void()> fn) {
  return _add(std::make_unique<CallbackTweener>(std::move(fn)));
}

Tween& Tween::parallel() {
  _parallel_next = true;
  return *this;
}
Tween& Tween::set_parallel(bool parallel) {
  _parallel_all = parallel;
  return *this;
}
Tween& Tween::chain() {
  _chain_next = true;
  return *this;
}
Tween& Tween::set_trans(TransitionType trans) {
  _trans = trans;
  return *this;
}
Tween& Tween::set_ease(EaseType ease) {
  _ease = ease;
  return *this;
}
// Negative counts become 0 and therefore play forever.
Tween& Tween::set_loops(int loops) {
  _loops = std::max(loops, 0);
  return *this;
}
Tween& Tween::set_speed_scale(double scale) {
  _speed = scale;
  return *this;
}

// The running step() checks this flag after each tweener, so killing from a callback also skips
// the rest of that frame.
void Tween::kill() {
  _dead = true;
  _running = false;
}

void Tween::_start_step(size_t index) {
  for (auto& t : _steps[index]) t->start();
}

bool Tween::step(double delta) {
  if (_dead) return false;
  Node* bound = _bound.get();
  // _has_bound tells a freed node from a tween made without one. The check comes before the pause
  // check, so a paused tween is dropped too once its node is gone.
  if (_has_bound && !bound) {
    _dead = true;
    return false;
  }
  if (!_running) return true;
  if (bound && !bound->can_process()) return true;
  if (_steps.empty()) {
    _dead = true;
    finished.emit();
    return false;
  }
  // Starting waits for the first unpaused step(), which leaves time to add and configure tweeners
  // after the tween is created.
  if (!_started) {
    _started = true;
    _current = 0;
    _start_step(0);
  }
  // One call may cross several steps: with steps of 0.3 and 0.5 and a delta of 0.4, the first ends
  // with 0.1 left and the second starts with it in the same frame.
  double rem = delta * _speed;
  while (!_dead) {
    auto& step_list = _steps[_current];
    bool all_done = true;
    // The smallest leftover belongs to the tweener that ended last: durations 0.2 and 0.3 with 0.5
    // to spend leave 0.3 and 0.2, so 0.2 goes on.
    double left = rem;
    for (size_t i = 0; i < step_list.size() && !_dead; ++i) {
      Tweener& t = *step_list[i];
      if (t.is_finished()) continue;
      double l = t.step(rem);
      if (l < 0.0) all_done = false;
      else left = std::min(left, l);
    }
    if (_dead) return false;
    if (!all_done) {
      _loop_elapsed += rem;
      _total_elapsed += rem;
      return true;
    }
    // The step ended when its last tweener did; the rest of the time goes to the next step.
    _loop_elapsed += rem - left;
    _total_elapsed += rem - left;
    rem = left;
    if (++_current < _steps.size()) {
      _start_step(_current);
      continue;
    }
    ++_loops_done;
    if (_loops != 0 && _loops_done >= _loops) {
      _dead = true;
      finished.emit();
      return false;
    }
    if (_loop_elapsed <= 0.0) {
      // An endless loop that takes no time would never yield.
      log_error("Tween: an endless loop of zero length was stopped.");
      _dead = true;
      return false;
    }
    // The count starts at 1 for the first completed loop and is sent before the steps restart.
    loop_finished.emit(_loops_done);
    _loop_elapsed = 0.0;
    _current = 0;
    _start_step(0);
    // With no time left the new loop waits for the next frame.
    if (rem <= 0.0) return true;
  }
  return false;
}

std::shared_ptr<Tween> create_tween(Node* bound) {
  if (!bound || !bound->get_tree()) {
    log_error("create_tween: the bound node must be inside a scene tree.");
    return nullptr;
  }
  return bound->get_tree()->extension<UiServer>().create_tween(bound);
}

}  // namespace qv
