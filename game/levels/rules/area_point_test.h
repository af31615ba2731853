#pragma once
/// Whether a world point lies in a volume's box or sphere shapes grown by a margin (the kick-zone
/// test of the rules of levels 15 to 24).

#include "engine/core/math.h"

namespace qv {

class Area3D;

/// The volume's shape nodes are the volume itself when it is one, then its descendants depth
/// first; disabled or empty shapes are skipped, and only boxes and spheres can contain a point
/// (limits included). With `error_prefix` set ("Level19"), a volume without shape nodes and each
/// shape of another kind are reported.
bool area_contains_global_point(const Area3D* area, Vector3 global_point, float margin,
                                const char* error_prefix = nullptr);

}  // namespace qv
