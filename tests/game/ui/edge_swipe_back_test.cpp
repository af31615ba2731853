// Back navigation: the system back request, fresh cancel presses and edge swipes reach the
// screen root's request_navigation_back(), and nothing else does.
#include <gtest/gtest.h>

#include "game/ui/edge_swipe_back.h"
#include "game/ui/navigation_back_target.h"
#include "tests/game/ui/menu_test_support.h"

namespace qv {
namespace {

class BackScreen : public Control, public NavigationBackTarget {
 public:
  void request_navigation_back() override { ++backs; }
  int backs = 0;
};

struct SwipeRig {
  explicit SwipeRig(Vector2i size = {1920, 1080}, bool back_target = true)
      : rig(test::MenuRigOptions{.window_size = size, .services = false}) {
    std::unique_ptr<Control> root = back_target ? std::unique_ptr<Control>(std::make_unique<BackScreen>())
                                                : std::make_unique<Control>();
    root->set_name("Screen");
    Node* scene = rig.tree().set_current_scene(std::move(root));
    screen = dynamic_cast<BackScreen*>(scene);
    swipe = scene->create_child<EdgeSwipeBack>("EdgeSwipeBack");
  }
  int backs() const { return screen ? screen->backs : 0; }
  /// One finger down at `from` and up at `to`; whether the release was consumed.
  bool swipe_from(Vector2 from, Vector2 to, int index = 0) {
    rig.touch(index, from, true);
    rig.drag(index, (from + to) * 0.5f, (to - from) * 0.5f);
    InputEventScreenTouch up;
    up.index = index;
    up.position = to;
    rig.tree().dispatch_input(up);
    return rig.tree().is_input_handled();
  }

  test::MenuRig rig;
  BackScreen* screen = nullptr;
  EdgeSwipeBack* swipe = nullptr;
};

TEST(EdgeSwipeBackTest, SwipesCountByTheirEdgeTravelAndDrift) {
  struct Case {
    const char* name;
    Vector2 from, to;
    bool delivered;
  };
  const Case cases[] = {
      {"left edge, travel 140, drift 50", {10, 500}, {150, 550}, true},
      {"left edge, travel 139", {10, 500}, {149, 500}, false},
      {"right edge, travel 200 inward", {1900, 500}, {1700, 500}, true},
      {"right edge, outward", {1900, 500}, {1915, 500}, false},
      {"right edge, travel 100", {1900, 500}, {1800, 500}, false},
      {"drift of exactly 96", {10, 500}, {300, 596}, true},
      {"drift of 97", {10, 500}, {300, 597}, false},
      {"touch-down at x = 97 is no edge", {97, 500}, {400, 500}, false},
      {"touch-down at x = 96 still is", {96, 500}, {400, 500}, true},
      {"left edge swiped outward", {60, 500}, {0, 500}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SwipeRig s;
    bool consumed = s.swipe_from(c.from, c.to);
    EXPECT_EQ(s.backs(), c.delivered ? 1 : 0);
    EXPECT_EQ(consumed, c.delivered) << "a delivered swipe consumes its release, nothing else is consumed";
  }
}

TEST(EdgeSwipeBackTest, TouchDownsAreNeverConsumedAndAnotherFingerCancelsTheSwipe) {
  SwipeRig s;
  s.rig.touch(0, {20, 500}, true);
  EXPECT_FALSE(s.rig.tree().is_input_handled());
  EXPECT_EQ(s.swipe->get_tracked_touch_index(), 0);
  s.rig.touch(1, {960, 540}, true);  // a second finger in the middle
  EXPECT_EQ(s.swipe->get_tracked_touch_index(), -1);
  s.rig.touch(0, {400, 500}, false);
  EXPECT_EQ(s.backs(), 0);

  // A later edge touch replaces the tracked one; only the newest finger may finish a swipe.
  s.rig.touch(0, {20, 500}, true);
  s.rig.touch(1, {1910, 500}, true);
  s.rig.touch(0, {400, 500}, false);
  EXPECT_EQ(s.backs(), 0);
  s.rig.touch(1, {1600, 520}, false);
  EXPECT_EQ(s.backs(), 1);
}

TEST(EdgeSwipeBackTest, NarrowViewportGivesOverlappingZonesToTheLeftSide) {
  SwipeRig s({150, 400});
  s.rig.touch(0, {60, 200}, true);  // inside both zones
  s.rig.touch(0, {60 + 140, 200}, false);
  EXPECT_EQ(s.backs(), 1) << "tracked as a left-edge swipe, so rightward travel counts";
}

TEST(EdgeSwipeBackTest, CancelPressAndSystemBackRequestEachDeliverOneRequest) {
  SwipeRig s;
  s.rig.key("escape", true);
  EXPECT_TRUE(s.rig.tree().is_input_handled());
  s.rig.key("escape", true, true);  // key repeats while held
  s.rig.key("escape", true, true);
  s.rig.key("escape", false);
  EXPECT_EQ(s.backs(), 1) << "a held cancel key gives one back request";
  s.rig.tree().notify_go_back_request();
  EXPECT_EQ(s.backs(), 2);
  EXPECT_TRUE(s.swipe->dispatch_back_request(s.screen));
  EXPECT_EQ(s.backs(), 3);
}

TEST(EdgeSwipeBackTest, ScreenWithoutTheContractReceivesNothingAndKeepsItsEvents) {
  SwipeRig s({1920, 1080}, false);
  s.rig.key("escape", true);
  EXPECT_FALSE(s.rig.tree().is_input_handled()) << "cancel passes on to the level's own handlers";
  EXPECT_FALSE(s.swipe_from({10, 500}, {400, 500}));
  EXPECT_FALSE(s.swipe->dispatch_back_request());
  s.rig.tree().notify_go_back_request();
}

}  // namespace
}  // namespace qv
