#pragma once
/// Hold-to-confirm: the player stands in a hold volume for a required time, shown by progress
/// segments; leaving restarts the hold from 0.

#include <vector>

#include "engine/core/object.h"

namespace qv {

class Node;
class Node3D;

class HoldToConfirm {
 public:
  bool holding = false;
  double seconds = 0.0;
  bool confirmed = false;

  /// Collects the 3D children of `progress` whose names begin with "ProgressSegment", in order.
  void collect_segments(const Node* progress);
  int get_segment_count() const { return int(_segments.size()); }

  /// Hold seconds over `required`, clamped to 0..1; 0 when `required` is not above 0.
  double ratio(double required) const;
  /// Segment i of n shows while the ratio is at least (i + 1) / n.
  void sync_segments(double required) const;
  /// One physics step while holding; true when the hold reaches `required` (seconds stop there).
  bool advance(double delta, double required);
  /// The player left: not holding, back to 0.
  void release() {
    holding = false;
    seconds = 0.0;
  }
  void reset() {
    release();
    confirmed = false;
  }

 private:
  std::vector<WeakRef<Node3D>> _segments;
};

}  // namespace qv
