// The touch controls' geometry: the usable rectangle, the worked placements, and the fit that keeps
// every control inside the usable rectangle without overlaps on small, 4:3, notched and portrait screens.
#include <gtest/gtest.h>

#include "game/ui/mobile_controls_layout.h"

namespace qv {
namespace {

// One side serves as both width and height, so a control that came out non-square fails here. The
// 0.01 tolerance absorbs float rounding in the placements, and the label tells which control was
// wrong.
void expect_rect(const Rect2& r, float x, float y, float side, const char* what) {
  EXPECT_NEAR(r.position.x, x, 0.01f) << what;
  EXPECT_NEAR(r.position.y, y, 0.01f) << what;
  EXPECT_NEAR(r.size.x, side, 0.01f) << what;
  EXPECT_NEAR(r.size.y, side, 0.01f) << what;
}

// The safe rectangle is given in window pixels and the expected one in viewport units, so a row
// can check the scaling between the two as well as the clipping.
struct UsableCase {
  const char* name;
  Vector2 viewport;
  bool mobile;
  Vector2i window;
  Rect2 safe;
  Rect2 expected;
};

TEST(MobileControlsLayout, UsableRectangleMapsTheSafeAreaIntoTheViewportOnPhonesOnly) {
  // In the phone row the window is twice the viewport (1080 / 540 = 2), so a top inset of 96
  // becomes 48 and a height of 2208 becomes 1104. In the last row the safe area spans -40 to 1360
  // and is cut to 0 to 1280. An area that starts at 1280 shares no width with the viewport, so it
  // gives the empty rectangle, as missing sizes do.
  const UsableCase cases[] = {
      {"desktop ignores the safe area", {1280, 720}, false, {1280, 720}, {100, 0, 1000, 700}, {0, 0, 1280, 720}},
      {"half-size viewport of a tall phone", {540, 1200}, true, {1080, 2400}, {0, 96, 1080, 2208}, {0, 48, 540, 1104}},
      {"safe area without size", {1280, 720}, true, {1280, 720}, {0, 0, 0, 0}, {}},
      {"window without size", {1280, 720}, true, {0, 0}, {0, 0, 1280, 720}, {}},
      {"safe area beyond the viewport", {1280, 720}, true, {1280, 720}, {2000, 0, 100, 100}, {}},
      {"safe area touching only the edge", {1280, 720}, true, {1280, 720}, {1280, 0, 100, 100}, {}},
      {"safe area cut to the viewport", {1280, 720}, true, {1280, 720}, {-40, 0, 1400, 700}, {0, 0, 1280, 700}},
  };
  for (const UsableCase& c : cases) {
    EXPECT_EQ(MobileControlsLayout::usable_rect(c.viewport, c.mobile, c.window, c.safe), c.expected) << c.name;
  }
  // Half a unit of overhang is accepted: here the left edge is at -0.5 and the right edge at -0.5
  // + 800.5 = 800. At -0.6 the same check fails. An empty rectangle or a viewport without width is
  // invalid too.
  EXPECT_TRUE(MobileControlsLayout::is_valid_usable_rect({800, 600}, {-0.5f, 0, 800.5f, 600}));
  EXPECT_FALSE(MobileControlsLayout::is_valid_usable_rect({800, 600}, {-0.6f, 0, 800, 600}));
  EXPECT_FALSE(MobileControlsLayout::is_valid_usable_rect({800, 600}, {}));
  EXPECT_FALSE(MobileControlsLayout::is_valid_usable_rect({0, 600}, {0, 0, 10, 10}));
}

struct PlacementRow {
  TouchControl control;
  float x, y, side;
};

TEST(MobileControlsLayout, NotchedLandscapeKeepsTheBottomControlsAndHangsTheTopRowFromTheSafeCorner) {
  const MobileControlsLayoutSettings settings;
  // The usable area runs from x = 160 to 2240 and ends at y = 1040. The joystick starts at 192.4
  // and the kick ends at 1818.8 + 388.8 = 2207.6, both 32.4 inside those edges. Their lower edges
  // stay at 907.2, just as without a notch, because the safe area's bottom still leaves room.
  const Rect2 usable(160, 0, 2080, 1040);
  const MobileControlsPlacement p = MobileControlsLayout::place(settings, {2400, 1080}, usable);
  EXPECT_FLOAT_EQ(p.fit_scale, 1.0f);
  const PlacementRow rows[] = {
      {TouchControl::JOYSTICK, 192.4f, 475.2f, 432.0f},
      {TouchControl::KICK, 1818.8f, 518.4f, 388.8f},
      {TouchControl::JUMP, 1512.944f, 596.16f, 241.056f},
      {TouchControl::APPROACH_BALL, 1512.944f, 414.72f, 116.64f},
      {TouchControl::ASSIST_PUSH, 1966.544f, 212.544f, 241.056f},
      // Measured from the safe rectangle's right edge (2240), not the viewport's behind the notch.
      {TouchControl::RESET, 2095.4f, 48.6f, 96.0f},
      {TouchControl::LEVEL_SELECT, 1979.96f, 48.6f, 96.0f},
      {TouchControl::MUSIC, 1864.52f, 48.6f, 96.0f},
  };
  // The control's key is passed as the label, so a failing row can be told from the seven others.
  for (const PlacementRow& r : rows) expect_rect(p[r.control], r.x, r.y, r.side, touch_control_key(r.control));
  EXPECT_NEAR(p.knob_size, 181.44f, 0.01f);
}

TEST(MobileControlsLayout, WholeViewportGivesThePartNumbers) {
  const MobileControlsLayoutSettings settings;
  const MobileControlsPlacement p = MobileControlsLayout::place(settings, {2400, 1080}, {0, 0, 2400, 1080});
  // A scale of 1 shows that the fit changed nothing, so the numbers below are the plain
  // placements.
  EXPECT_FLOAT_EQ(p.fit_scale, 1.0f);
  // Joystick and kick mirror each other: 172.8 is free at the left, 2400 - 1838.4 - 388.8 = 172.8
  // at the right, and both end at y = 907.2, again 172.8 above the bottom. The top row starts 48.6
  // from the right and top edges and steps left by 115.44, which is a side of 96 plus a gap of
  // 19.44.
  expect_rect(p[TouchControl::JOYSTICK], 172.8f, 475.2f, 432.0f, "joystick");
  expect_rect(p[TouchControl::KICK], 1838.4f, 518.4f, 388.8f, "kick");
  expect_rect(p[TouchControl::RESET], 2255.4f, 48.6f, 96.0f, "reset");
  expect_rect(p[TouchControl::LEVEL_SELECT], 2139.96f, 48.6f, 96.0f, "level select");
  expect_rect(p[TouchControl::MUSIC], 2024.52f, 48.6f, 96.0f, "music");
}

TEST(MobileControlsLayout, UnfittedSmallScreenNumbersOverlapAndLeaveTheViewport) {
  const MobileControlsLayoutSettings settings;
  const Rect2 usable(0, 0, 800, 480);
  // place_at_scale skips the search for a fitting scale, so this shows what the fit has to repair.
  // The joystick side is 272 here, although the 432 / 1080 share of the large screen would give
  // only 192 at a height of 480.
  const MobileControlsPlacement raw = MobileControlsLayout::place_at_scale(settings, {800, 480}, usable, 1.0f);
  expect_rect(raw[TouchControl::JOYSTICK], 96, 112, 272, "joystick");
  expect_rect(raw[TouchControl::KICK], 440, 120, 264, "kick");
  // A negative y puts the button above the screen, which alone is enough for fits to refuse the
  // placement.
  EXPECT_NEAR(raw[TouchControl::ASSIST_PUSH].position.y, -79.68f, 0.01f);
  EXPECT_FALSE(MobileControlsLayout::fits(raw, usable, true));
  const MobileControlsPlacement portrait =
      MobileControlsLayout::place_at_scale(settings, {1080, 2400}, {0, 0, 1080, 2400}, 1.0f);
  expect_rect(portrait[TouchControl::JUMP], 212.544f, 1916.16f, 241.056f, "portrait jump");
  expect_rect(portrait[TouchControl::JOYSTICK], 172.8f, 1795.2f, 432.0f, "portrait joystick");
  // The jump covers x 212.5 to 453.6 and y 1916.2 to 2157.2, which lies wholly within the
  // joystick's 172.8 to 604.8 and 1795.2 to 2227.2.
  EXPECT_TRUE(portrait[TouchControl::JUMP].intersects(portrait[TouchControl::JOYSTICK]));
}

struct FitCase {
  const char* name;
  Vector2 viewport;
  Rect2 usable;
  bool shrinks;
};

TEST(MobileControlsLayout, EveryScreenFitsInsideTheSafeRectangleWithoutOverlaps) {
  const MobileControlsLayoutSettings settings;
  const FitCase cases[] = {
      {"800x480", {800, 480}, {0, 0, 800, 480}, true},
      {"960x540", {960, 540}, {0, 0, 960, 540}, true},
      {"1024x768 (4:3)", {1024, 768}, {0, 0, 1024, 768}, true},
      {"1280x720", {1280, 720}, {0, 0, 1280, 720}, false},
      {"1920x1080", {1920, 1080}, {0, 0, 1920, 1080}, false},
      {"2400x1080 with notches", {2400, 1080}, {160, 0, 2080, 1040}, false},
      {"1080x2340 portrait", {1080, 2340}, {0, 96, 1080, 2196}, true},
  };
  for (const FitCase& c : cases) {
    const MobileControlsPlacement p = MobileControlsLayout::place(settings, c.viewport, c.usable);
    EXPECT_TRUE(p.fits) << c.name;
    // The placement's own flag is checked against a separate call of fits, so a flag that
    // disagrees with the final rectangles is caught.
    EXPECT_TRUE(MobileControlsLayout::fits(p, c.usable, true)) << c.name;
    EXPECT_EQ(p.fit_scale < 1.0f, c.shrinks) << c.name << " scale " << p.fit_scale;
    // The fit keeps the controls as large as it can: a little larger no longer fits.
    if (c.shrinks) {
      // The scale that place returns may lie at most 0.01 below one that fails. A search that
      // stopped early and left the controls needlessly small would fail here.
      EXPECT_FALSE(MobileControlsLayout::fits(
          MobileControlsLayout::place_at_scale(settings, c.viewport, c.usable, p.fit_scale + 0.01f), c.usable, true))
          << c.name;
    }
  }
}

TEST(MobileControlsLayout, ExternalTopRowIsLeftOutOfTheFit) {
  const MobileControlsLayoutSettings settings;
  const Rect2 usable(0, 0, 1280, 720);
  MobileControlsPlacement p = MobileControlsLayout::place(settings, {1280, 720}, usable, false);
  // The reset button now lies exactly on the kick. With the last argument false the top row is not
  // compared, so the placement passes; with true the same rectangles count as an overlap.
  p[TouchControl::RESET] = p[TouchControl::KICK];  // wherever another component puts it
  EXPECT_TRUE(MobileControlsLayout::fits(p, usable, false));
  EXPECT_FALSE(MobileControlsLayout::fits(p, usable, true));
}

TEST(MobileControlsLayout, KnobSizeAndTravel) {
  EXPECT_FLOAT_EQ(MobileControlsLayout::knob_size_for(432.0f), 181.44f);
  EXPECT_FLOAT_EQ(MobileControlsLayout::knob_size_for(100.0f), 56.0f) << "the lower bound wins under 116.67";
  const Vector2 base(432.0f), knob(181.44f);
  // A resting stick centres the knob: its corner is at 216 - 90.72 = 125.28 on both axes.
  EXPECT_EQ(MobileControlsLayout::knob_position(base, knob, {0, 0}), base * 0.5f - knob * 0.5f);
  // Travel is the base radius less the knob radius less a gap of 4, so 121.28. At full deflection
  // upwards the knob's top edge is then 125.28 - 121.28 = 4 below the base's top edge, and the
  // knob stays inside the rim.
  const float travel = 216.0f - 90.72f - 4.0f;
  const Vector2 up = MobileControlsLayout::knob_position(base, knob, {0, -1});
  EXPECT_NEAR(up.y, 216.0f - 90.72f - travel, 1e-3f);
}

}  // namespace
}  // namespace qv
