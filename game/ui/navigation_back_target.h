#pragma once

namespace qv {

/// A screen root that answers back navigation itself (close its topmost dialog first, otherwise
/// leave or ask). Level roots do not offer it.
class NavigationBackTarget {
 public:
  virtual ~NavigationBackTarget() = default;
  virtual void request_navigation_back() = 0;
};

}  // namespace qv
