#pragma once
/// Small operation interfaces shared by several gameplay components, tested with dynamic_cast.

#include "engine/core/math.h"

namespace qv {

/// A one-shot volume that can be armed again; bodies already inside count as triggered.
class Rearmable {
 public:
  virtual ~Rearmable() = default;
  virtual void reset_trigger() = 0;
};

/// A body that can be kicked; offering this marks a body as a ball for identity tests.
class Kickable {
 public:
  virtual ~Kickable() = default;
  /// Impulse at the centre of mass: the flat part of `direction` times `force`, plus `lift` up.
  virtual void kick(Vector3 direction, float force, float lift) = 0;
};

}  // namespace qv
