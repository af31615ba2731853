#pragma once

#include "engine/core/node.h"

namespace qv {

class Viewport;

/// On phone builds caps the frame rate and renders the 3D scene at a reduced scale, scaled up
/// bilinearly while the interface stays at full resolution; on the light asset set and on a
/// software rasterizer turns multisampling off. Applied once, at start-up.
class MobilePerformanceSettings : public Node {
  QV_CLASS(MobilePerformanceSettings, Node)

 public:
  static constexpr int MOBILE_TARGET_FPS = 60;
  static constexpr float MOBILE_SCALING_3D_SCALE = 0.8f;
  /// The renderer scales a reduced 3D image up bilinearly; no other mode exists.
  static constexpr const char* MOBILE_SCALING_3D_MODE = "bilinear";

  /// Applies the phone budget to `viewport` (an error when null).
  void apply_mobile_budget(Viewport* viewport);
  int get_target_fps() const { return MOBILE_TARGET_FPS; }

 protected:
  void _ready() override;
};

}  // namespace qv
