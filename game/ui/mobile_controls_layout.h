#pragma once
/// Placement of the touch controls: the usable screen rectangle and the eight control squares,
/// sized from the viewport's short side and kept inside the usable rectangle.

#include <array>
#include <string>

#include "engine/core/math.h"

namespace qv {

/// The layout settings of the touch controls (viewport pixels or fractions of the short side).
struct MobileControlsLayoutSettings {
  bool use_authored_layout = false;
  bool external_top_action_layout = false;
  float joystick_short_side_ratio = 0.4f;
  float joystick_min_size = 272.0f;
  float joystick_max_size = 432.0f;
  float kick_button_short_side_ratio = 0.36f;
  float kick_button_min_size = 264.0f;
  float kick_button_max_size = 400.0f;
  float jump_button_ratio = 0.62f;
  float jump_button_min_size = 144.0f;
  float jump_button_max_ratio = 0.72f;
  float approach_ball_button_ratio = 0.3f;
  float approach_ball_button_min_size = 72.0f;
  float approach_ball_button_max_ratio = 0.3f;
  float reset_button_short_side_ratio = 0.09f;
  float reset_button_min_size = 64.0f;
  float reset_button_max_size = 96.0f;
  float edge_padding_short_side_ratio = 0.16f;
  float edge_padding_min = 96.0f;
  float edge_padding_max = 208.0f;
  float safe_area_gap_short_side_ratio = 0.03f;
  float safe_area_gap_min = 20.0f;
  float safe_area_gap_max = 40.0f;
  float reset_padding_short_side_ratio = 0.045f;
  float reset_padding_min = 30.0f;
  float reset_padding_max = 64.0f;
  float top_button_gap_short_side_ratio = 0.018f;
  float top_button_gap_min = 12.0f;
  float top_button_gap_max = 20.0f;
  float button_gap_short_side_ratio = 0.06f;
  float button_gap_min = 36.0f;
  float button_gap_max = 68.0f;
};

/// The eight controls by their rectangle keys, in the order of `get_control_rects`.
enum class TouchControl { JOYSTICK, KICK, JUMP, APPROACH_BALL, ASSIST_PUSH, RESET, LEVEL_SELECT, MUSIC };
constexpr int TOUCH_CONTROL_COUNT = 8;
const char* touch_control_key(TouchControl control);

/// Where the layout puts every control, and the factor it had to shrink them by to fit.
struct MobileControlsPlacement {
  std::array<Rect2, TOUCH_CONTROL_COUNT> rects{};
  float knob_size = 0.0f;
  float fit_scale = 1.0f;
  bool fits = true;  ///< Every rectangle inside the usable one and no two overlapping.

  const Rect2& operator[](TouchControl c) const { return rects[size_t(c)]; }
  Rect2& operator[](TouchControl c) { return rects[size_t(c)]; }
};

/// clamp(v, lo, hi) where the lower bound wins when the bounds cross.
float layout_clamp(float v, float lo, float hi);

/// The pure geometry of the touch controls.
class MobileControlsLayout {
 public:
  static constexpr float SAFE_RECT_TOLERANCE = 0.5f;
  static constexpr float KNOB_TRAVEL_MARGIN = 4.0f;
  static constexpr int FIT_ITERATIONS = 16;
  static constexpr float MIN_FIT_SCALE = 0.25f;

  /// The usable rectangle: the whole viewport off phones; on phones the display's safe area
  /// mapped from window pixels into the viewport and cut to it (empty when it has no size or
  /// misses the viewport).
  static Rect2 usable_rect(Vector2 viewport_size, bool mobile, Vector2i window_size, Rect2 safe_area);
  /// The viewport and rectangle have size and the rectangle lies within the viewport (0.5 px slack).
  static bool is_valid_usable_rect(Vector2 viewport_size, const Rect2& usable);

  /// The placement at the settings' sizes when it fits; otherwise every size, gap and padding
  /// shrunk by the largest factor (found by bisection) at which the controls fit. The top row is
  /// measured from the usable rectangle's top-right corner, which is the viewport's when the
  /// whole viewport is usable. With `include_top_row` false the top buttons are left out of the
  /// fit (another component places them).
  static MobileControlsPlacement place(const MobileControlsLayoutSettings& settings, Vector2 viewport_size,
                                       const Rect2& usable, bool include_top_row = true);
  /// The placement at one fixed scale factor, without the fit test.
  static MobileControlsPlacement place_at_scale(const MobileControlsLayoutSettings& settings, Vector2 viewport_size,
                                                const Rect2& usable, float scale);
  /// Every considered rectangle inside `usable` (with the tolerance) and no two overlapping
  /// (touching edges do not overlap).
  static bool fits(const MobileControlsPlacement& placement, const Rect2& usable, bool include_top_row);

  /// The knob's top-left corner inside the base for the joystick vector.
  static Vector2 knob_position(Vector2 base_size, Vector2 knob_size, Vector2 joystick_vector);
  static float knob_size_for(float joystick_size);
};

}  // namespace qv
