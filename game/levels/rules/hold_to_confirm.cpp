/*
 * Adds frame deltas into a hold time and shows that time as a row of progress nodes. advance()
 * only moves the time and sync_segments() only displays it, so a caller needs both, after
 * collect_segments() has filled the row.
 */
#include "game/levels/rules/hold_to_confirm.h"

#include <algorithm>

#include "engine/core/node3d.h"

namespace qv {

namespace {
// Hold seconds are sums of physics deltas; a whole second of 1/60 steps may fall short by an ulp.
constexpr double kSumTolerance = 1e-9;
}  // namespace

void HoldToConfirm::collect_segments(const Node* progress) {
  _segments.clear();
  if (!progress) return;
  for (Node* child : progress->get_children()) {
    auto* segment = dynamic_cast<Node3D*>(child);
    if (segment && segment->get_name().rfind("ProgressSegment", 0) == 0) _segments.emplace_back(segment);
  }
}

double HoldToConfirm::ratio(double required) const {
  if (required <= 0.0) return 0.0;
  return std::clamp(seconds / required, 0.0, 1.0);
}

void HoldToConfirm::sync_segments(double required) const {
  const double r = ratio(required);
  const int n = std::max(1, int(_segments.size()));
  // With 3 segments and 1.5 required seconds, a hold of 0.5 gives a ratio of 1/3 and shows the
  // first segment; segments freed meanwhile are skipped.
  for (int i = 0; i < int(_segments.size()); ++i)
    if (Node3D* segment = _segments[i].get()) segment->set_visible(r + kSumTolerance >= double(i + 1) / n);
}

bool HoldToConfirm::advance(double delta, double required) {
  seconds = std::min(seconds + delta, required);
  if (seconds + kSumTolerance < required) return false;
  seconds = required;
  return true;
}

}  // namespace qv
