#pragma once

#include "engine/core/math.h"

namespace qv {

/// Places a body at once and clears its motion (the ball and the player offer it).
class TransformResettable {
 public:
  virtual ~TransformResettable() = default;
  virtual void reset_to_transform(const Transform3D& target_transform) = 0;
};

}  // namespace qv
