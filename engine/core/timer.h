#pragma once
/// A node that counts down in frame updates and emits `timeout` when it reaches zero, once or
/// repeatedly. It counts only while its node processes, so a paused tree stops it unless its
/// process mode keeps it running.

#include "engine/core/node.h"

namespace qv {

/// Counts down in frame updates and emits `timeout`.
class Timer : public Node {
  QV_CLASS(Timer, Node)

 public:
  double wait_time = 1.0;  ///< Seconds from start to timeout (and between timeouts when repeating).
  bool one_shot = false;   ///< Stop after the first timeout.
  bool autostart = false;  ///< Start when the node becomes ready.

  /// Emitted in the frame update in which the time runs out (at most once per frame).
  Signal<> timeout;

  /// (Re)starts the countdown from `time_sec`, or from `wait_time` when not positive.
  void start(double time_sec = -1.0);
  /// Stops without a timeout; time_left becomes 0.
  void stop();
  bool is_stopped() const { return !_running; }
  /// Seconds until the next timeout; 0 when stopped.
  double get_time_left() const { return _running ? _time_left : 0.0; }

 protected:
  void _ready() override;
  void _process(double delta) override;

 private:
  double _time_left = 0.0;
  bool _running = false;
};

}  // namespace qv
