#include "engine/core/timer.h"

#include "engine/core/log.h"

namespace qv {

QV_REGISTER_CLASS(Timer) {
  c.property("wait_time", &Timer::wait_time);
  c.property("one_shot", &Timer::one_shot);
  c.property("autostart", &Timer::autostart);
}

void Timer::start(double time_sec) {
  double t = time_sec > 0.0 ? time_sec : wait_time;
  if (t <= 0.0) {
    log_error("Timer '%s' can't start: the wait time must be greater than zero.", get_name());
    return;
  }
  _time_left = t;
  _running = true;
}

void Timer::stop() {
  _running = false;
  _time_left = 0.0;
}

void Timer::_ready() {
  if (autostart) start();
}

void Timer::_process(double delta) {
  if (!_running) return;
  _time_left -= delta;
  if (_time_left > 0.0) return;
  if (one_shot) {
    stop();
  } else {
    // Keep the phase: the overshoot counts toward the next period (one timeout per frame at most).
    _time_left += wait_time;
    if (_time_left <= 0.0) _time_left = wait_time;
  }
  timeout.emit();
}

}  // namespace qv
