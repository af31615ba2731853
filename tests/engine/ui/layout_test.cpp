/*
 * Pins the numbers that control layout must produce on a headless 800 x 600 tree, with nothing
 * drawn. The shared fixture supplies the tree, the UI and a `scene` control that fills the
 * viewport; `add` hangs new controls below a given parent, optionally with a starting rectangle.
 * The tests set anchors, minimum sizes, flags or theme overrides and read rectangles back straight
 * away, with no frame run in between, so layout has to be current whenever it is read. Single
 * controls come first, then containers, which place their children themselves.
 */
#include <gtest/gtest.h>

#include "engine/core/class_registry.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/panels.h"
#include "tests/engine/ui/ui_test_util.h"

namespace qv::test {
namespace {

using Preset = Control::LayoutPreset;

class UiLayoutTest : public UiFixture {};

TEST_F(UiLayoutTest, SceneRootFillsTheViewportAndFollowsResize) {
  // The address is taken before the second install, so the check can tell a kept server from a
  // replaced one.
  UiServer* first = &ui();
  install_ui(tree());
  EXPECT_EQ(&ui(), first) << "installing again keeps the one UI";
  EXPECT_FALSE(ui().uses_gl()) << "headless: layout only";
  EXPECT_EQ(scene->get_rect(), Rect2(0, 0, 800, 600));
  auto* corner = add<Control>(scene);
  corner->set_size({100, 50});
  // The preset works from the size set just above: 800 - 100 - 10 = 690 and 600 - 50 - 10 = 540.
  corner->set_anchors_and_offsets_preset(Control::PRESET_BOTTOM_RIGHT, 10);
  EXPECT_EQ(corner->get_rect(), Rect2(690, 540, 100, 50));
  // Only the root is resized. The scene follows it and the corner follows the scene: 1000 - 110 =
  // 890 and 700 - 60 = 640.
  tree().get_root()->set_size({1000, 700});
  EXPECT_EQ(scene->get_size(), Vector2(1000, 700));
  EXPECT_EQ(corner->get_rect(), Rect2(890, 640, 100, 50)) << "anchored children follow at once";
}

TEST_F(UiLayoutTest, PresetsPlaceAControlOfFixedSize) {
  // A 200 x 100 box in 800 x 600 is centred at (800 - 200) / 2 = 300 and (600 - 100) / 2 = 250.
  // The WIDE presets stretch one axis to the parent and keep the box's own size on the other, so
  // HCENTER_WIDE spans the height and VCENTER_WIDE the width.
  struct Case {
    Preset preset;
    Rect2 expected;
  } cases[] = {
      {Control::PRESET_TOP_LEFT, {0, 0, 200, 100}},       {Control::PRESET_TOP_RIGHT, {600, 0, 200, 100}},
      {Control::PRESET_BOTTOM_LEFT, {0, 500, 200, 100}},  {Control::PRESET_BOTTOM_RIGHT, {600, 500, 200, 100}},
      {Control::PRESET_CENTER, {300, 250, 200, 100}},     {Control::PRESET_CENTER_TOP, {300, 0, 200, 100}},
      {Control::PRESET_CENTER_LEFT, {0, 250, 200, 100}},  {Control::PRESET_TOP_WIDE, {0, 0, 800, 100}},
      {Control::PRESET_BOTTOM_WIDE, {0, 500, 800, 100}},  {Control::PRESET_LEFT_WIDE, {0, 0, 200, 600}},
      {Control::PRESET_HCENTER_WIDE, {300, 0, 200, 600}}, {Control::PRESET_VCENTER_WIDE, {0, 250, 800, 100}},
      {Control::PRESET_FULL_RECT, {0, 0, 800, 600}},
  };
  for (const Case& c : cases) {
    // A fresh box per case, because a stretching preset changes the size that the next case would
    // start from.
    auto* box = add<Control>(scene);
    box->set_size({200, 100});
    box->set_anchors_and_offsets_preset(c.preset);
    EXPECT_EQ(box->get_rect(), c.expected) << "preset " << int(c.preset);
    box->free();
  }
}

TEST_F(UiLayoutTest, AnchorsKeepTheRectangleUnlessOffsetsAreKept) {
  auto* box = add<Control>(scene, {100, 100, 200, 100});
  // Changing the anchors alone must not move the box: its right edge at 300 is now measured from
  // the parent's right edge at 800, which gives 300 - 800 = -500.
  box->set_anchors_preset(Control::PRESET_FULL_RECT);
  EXPECT_EQ(box->get_rect(), Rect2(100, 100, 200, 100)) << "offsets re-derived to keep the place";
  EXPECT_FLOAT_EQ(box->get_offset(SIDE_RIGHT), -500.0f);
  // The right offset stays at -500, so that edge goes to 900 - 500 = 400 and the width becomes
  // 300. The parent's height is unchanged, so the box's height is too.
  tree().get_root()->set_size({900, 600});
  EXPECT_EQ(box->get_rect(), Rect2(100, 100, 300, 100)) << "the right edge follows the parent";

  auto* kept = add<Control>(scene, {10, 20, 30, 40});
  // With `true` the offsets keep their values and the box jumps instead. The parent is 900 x 600
  // by now, so its centre (450, 300) plus (10, 20) gives (460, 320).
  kept->set_anchors_preset(Control::PRESET_CENTER, true);
  EXPECT_EQ(kept->get_rect(), Rect2(460, 320, 30, 40)) << "kept offsets now count from the centre";
}

TEST_F(UiLayoutTest, MinimumSizeGrowsInTheGrowDirection) {
  // The box starts 20 wide at x = 100 and is forced to 60, so 40 has to be added. END leaves the
  // left edge at 100, BEGIN moves it to 60, and BOTH splits the growth and moves it to 80.
  struct Case {
    Control::GrowDirection grow;
    float x;
  } cases[] = {{Control::GrowDirection::END, 100}, {Control::GrowDirection::BEGIN, 60}, {Control::GrowDirection::BOTH, 80}};
  for (const Case& c : cases) {
    auto* box = add<Control>(scene, {100, 0, 20, 20});
    box->set_h_grow_direction(c.grow);
    box->set_custom_minimum_size({60, 10});
    // The minimum applies to each axis separately: the width rises to 60, while the height of 20
    // already exceeds 10 and stays.
    EXPECT_EQ(box->get_size(), Vector2(60, 20));
    EXPECT_FLOAT_EQ(box->get_position().x, c.x);
    box->set_size({5, 5});
    EXPECT_EQ(box->get_size(), Vector2(60, 10)) << "never below the minimum";
    box->free();
  }
}

TEST_F(UiLayoutTest, ResizedSignalAndNotificationFireOncePerChange) {
  struct Probe : Control {
    int notified = 0;
    void _notification(int what) override {
      if (what == NOTIFICATION_RESIZED) ++notified;
    }
  };
  auto* probe = scene->create_child<Probe>("Probe");
  int signalled = 0;
  probe->resized.connect(nullptr, [&] { ++signalled; });
  // Only this call changes the size. The next one repeats the same size and the last one only
  // moves the control, so neither may raise a counter.
  probe->set_size({10, 10});
  probe->set_size({10, 10});
  probe->set_position({5, 5});
  EXPECT_EQ(signalled, 1);
  EXPECT_EQ(probe->notified, 1);
}

TEST_F(UiLayoutTest, GlobalRectIncludesParentsScaleAndIsCurrentAtOnce) {
  auto* parent = add<Control>(scene, {100, 50, 200, 200});
  parent->set_scale({2, 2});
  auto* child = add<Control>(parent, {10, 10, 30, 20});
  // Position and size both pass through the parent's scale: 100 + 10 * 2 = 120, 50 + 10 * 2 = 70,
  // and 30 x 20 becomes 60 x 40.
  EXPECT_EQ(child->get_global_rect(), Rect2(120, 70, 60, 40));
  child->set_position({20, 10});
  EXPECT_EQ(child->get_global_rect().position, Vector2(140, 70));
  parent->set_pivot_offset({100, 100});
  // Scaling about the centre moves the origin by -pivot * (scale - 1).
  EXPECT_EQ(parent->get_global_rect(), Rect2(0, -50, 400, 400));
  // The setter has to undo the parent's scale and pivot: with the parent's origin at (0, -50) and
  // scale 2, the local position must come out as (150, 175).
  child->set_global_position({300, 300});
  EXPECT_EQ(child->get_global_rect().position, Vector2(300, 300));
}

TEST_F(UiLayoutTest, SettingsAreRegisteredForScenesAndClips) {
  auto* box = add<Control>(scene);
  EXPECT_TRUE(box->set("position", Vector2(4, 5)));
  EXPECT_TRUE(box->set("size", Vector2(40, 50)));
  EXPECT_TRUE(box->set("modulate", Color(2, 1, 1, 1)));
  // The enum is given by the name of its value, and the rotation below in degrees, although its
  // getter returns radians.
  EXPECT_TRUE(box->set("mouse_filter", "IGNORE"));
  EXPECT_TRUE(box->set("rotation_degrees", 90.0));
  EXPECT_EQ(box->get_rect(), Rect2(4, 5, 40, 50));
  EXPECT_EQ(box->get_modulate().r, 2.0f) << "a colour multiplier may exceed 1";
  EXPECT_EQ(box->get_mouse_filter(), Control::MouseFilter::IGNORE);
  EXPECT_NEAR(box->get_rotation(), 1.5707963f, 1e-5f);
  // Three components are enough for a colour; alpha then becomes 1.
  EXPECT_TRUE(box->set("theme_override_colors", Dictionary{{"font_color", Array{0.5, 0.25, 1.0}}}));
  EXPECT_EQ(box->get_theme_color("font_color"), Color(0.5f, 0.25f, 1.0f, 1.0f));
  EXPECT_TRUE(box->set("theme_override_constants", Dictionary{{"outline_size", 4}}));
  EXPECT_EQ(box->get_theme_constant("outline_size"), 4);
  for (const char* cls : {"HBoxContainer", "VBoxContainer", "MarginContainer", "CenterContainer", "GridContainer",
                          "ScrollContainer", "PanelContainer", "Label", "Button", "TextureButton", "Panel",
                          "TextureRect", "ColorRect", "NinePatchRect", "CanvasLayer", "StyleBoxFlat"})
    EXPECT_NE(std::unique_ptr<Object>(ClassRegistry::instantiate(cls)), nullptr) << cls;
}

TEST_F(UiLayoutTest, VisibilityInTreeFollowsAncestorsAndLayers) {
  auto* layer = tree().get_current_scene()->create_child<CanvasLayer>("Layer");
  auto* panel = layer->create_child<Control>("Panel");
  auto* inner = panel->create_child<Control>("Inner");
  EXPECT_TRUE(inner->is_visible_in_tree());
  // Hiding an ancestor leaves the child's own flag alone, so `is_visible` stays true while
  // `is_visible_in_tree` turns false.
  panel->hide();
  EXPECT_FALSE(inner->is_visible_in_tree());
  EXPECT_TRUE(inner->is_visible());
  panel->show();
  layer->hide();
  EXPECT_FALSE(inner->is_visible_in_tree());
}

// --- Containers --------------------------------------------------------------------------------

TEST_F(UiLayoutTest, HBoxSharesExtraSpaceByStretchRatio) {
  auto* box = add<HBoxContainer>(scene, {0, 0, 400, 50});
  box->add_theme_constant_override("separation", 10);
  auto* a = add<Control>(box);
  a->set_custom_minimum_size({50, 20});
  auto* b = add<Control>(box);
  b->set_custom_minimum_size({30, 10});
  // Only children with the expand flag share the spare width, so `a` stays at its minimum of 50.
  b->set_h_size_flags(Control::SIZE_EXPAND_FILL);
  b->set_v_size_flags(Control::SIZE_SHRINK_CENTER);
  auto* c = add<Control>(box);
  c->set_custom_minimum_size({40, 10});
  c->set_h_size_flags(Control::SIZE_EXPAND_FILL);
  c->set_stretch_ratio(3.0f);
  // 400 - (50 + 30 + 40 + 20) = 260 extra: b gets 65, c gets 195.
  EXPECT_EQ(a->get_rect(), Rect2(0, 0, 50, 50));
  // b starts after a and one gap, 50 + 10 = 60, and is 30 + 65 = 95 wide. SHRINK_CENTER keeps its
  // height at 10 and centres it: (50 - 10) / 2 = 20.
  EXPECT_EQ(b->get_rect(), Rect2(60, 20, 95, 10));
  EXPECT_EQ(c->get_rect(), Rect2(165, 0, 235, 50));
  EXPECT_EQ(box->get_combined_minimum_size(), Vector2(140, 20));
  // Its gap goes as well: 400 - (50 + 40 + 10) = 300 is spare, and c takes it whole: 40 + 300 =
  // 340.
  b->hide();
  EXPECT_EQ(c->get_rect(), Rect2(60, 0, 340, 50)) << "hidden children take no space";
}

TEST_F(UiLayoutTest, VBoxAlignmentAndChildChangesResortAtOnce) {
  auto* box = add<VBoxContainer>(scene, {0, 0, 100, 300});
  box->set_alignment(BoxContainer::AlignmentMode::CENTER);
  auto* a = add<Control>(box);
  a->set_custom_minimum_size({0, 40});
  auto* b = add<Control>(box);
  b->set_custom_minimum_size({0, 56});
  // No separation is set here, so the default of 4 counts: the content is 40 + 4 + 56 = 100 high,
  // starts at (300 - 100) / 2 = 100, and b follows at 100 + 40 + 4 = 144.
  EXPECT_EQ(a->get_rect(), Rect2(0, 100, 100, 40));
  EXPECT_EQ(b->get_rect(), Rect2(0, 144, 100, 56));
  b->set_custom_minimum_size({0, 96});
  EXPECT_EQ(a->get_rect().position.y, 80.0f);
  box->set_alignment(BoxContainer::AlignmentMode::END);
  EXPECT_EQ(b->get_rect().end().y, 300.0f);
  // The child leaves the layout at once, its gap included, which puts `a` at 300 - 40 = 260.
  b->free();
  EXPECT_EQ(a->get_rect().position.y, 260.0f) << "a removed child no longer counts";
}

TEST_F(UiLayoutTest, MarginCenterAndPanelContainers) {
  auto* margin = add<MarginContainer>(scene, {0, 0, 200, 100});
  // The first element names std::pair so that the list's element type can be deduced; the bare
  // braces after it convert to that type.
  for (auto [k, v] : {std::pair{"margin_left", 10}, {"margin_top", 5}, {"margin_right", 20}, {"margin_bottom", 15}})
    margin->add_theme_constant_override(k, v);
  auto* m_child = add<Control>(margin);
  EXPECT_EQ(m_child->get_rect(), Rect2(10, 5, 170, 80));

  auto* center = add<CenterContainer>(scene, {0, 0, 200, 100});
  auto* c_child = add<Control>(center);
  c_child->set_custom_minimum_size({50, 30});
  EXPECT_EQ(c_child->get_rect(), Rect2(75, 35, 50, 30));

  auto* panel = add<PanelContainer>(scene, {0, 0, 10, 10});
  auto style = std::make_shared<StyleBoxFlat>();
  style->set_content_margin_all(8);
  panel->add_theme_stylebox_override("panel", style);
  auto* p_child = add<Control>(panel);
  p_child->set_custom_minimum_size({40, 20});
  // The panel was given 10 x 10, less than its minimum: 40 + 2 * 8 = 56 by 20 + 2 * 8 = 36.
  EXPECT_EQ(panel->get_size(), Vector2(56, 36)) << "the panel grows to its content plus margins";
  EXPECT_EQ(p_child->get_rect(), Rect2(8, 8, 40, 20));
}

TEST_F(UiLayoutTest, GridColumnsTakeTheWidestChildAndExpand) {
  auto* grid = add<GridContainer>(scene, {0, 0, 300, 200});
  grid->set_columns(2);
  grid->add_theme_constant_override("h_separation", 10);
  grid->add_theme_constant_override("v_separation", 0);
  Vector2 mins[] = {{50, 10}, {20, 30}, {80, 20}};
  std::vector<Control*> cells;
  for (Vector2 m : mins) {
    cells.push_back(add<Control>(grid));
    cells.back()->set_custom_minimum_size(m);
  }
  // Cells fill row by row, so the first and third share a column of max(50, 80) = 80 and the
  // second has one of 20; rows are 30 and 20 high. With the gap that makes 80 + 10 + 20 = 110 by
  // 50.
  EXPECT_EQ(grid->get_combined_minimum_size(), Vector2(110, 50));
  EXPECT_EQ(cells[0]->get_rect(), Rect2(0, 0, 80, 30));
  EXPECT_EQ(cells[1]->get_rect(), Rect2(90, 0, 20, 30));
  EXPECT_EQ(cells[2]->get_rect(), Rect2(0, 30, 80, 20));
  cells[1]->set_h_size_flags(Control::SIZE_EXPAND_FILL);
  EXPECT_EQ(cells[1]->get_rect(), Rect2(90, 0, 210, 30)) << "an expanding column takes the rest";
}

TEST_F(UiLayoutTest, ScrollContainerClampsAndOffsetsItsContent) {
  auto* scroll = add<ScrollContainer>(scene, {0, 0, 200, 100});
  auto* content = add<VBoxContainer>(scroll);
  for (int i = 0; i < 5; ++i) add<Control>(content)->set_custom_minimum_size({0, 56});
  // Five rows and four default gaps make 296; less the 100 that is visible, 196 can be scrolled.
  EXPECT_FLOAT_EQ(scroll->get_v_scroll_max(), 5 * 56 + 4 * 4 - 100.0f);
  scroll->set_v_scroll(50);
  EXPECT_EQ(content->get_rect(), Rect2(0, -50, 200, 296));
  scroll->set_v_scroll(10000);
  EXPECT_FLOAT_EQ(scroll->get_v_scroll(), 196.0f);
  EXPECT_TRUE(scroll->is_clipping_contents());
}

TEST_F(UiLayoutTest, WrappedLabelHeightFollowsItsWidthInAContainer) {
  auto* box = add<VBoxContainer>(scene, {0, 0, 400, 10});
  auto* label = add<Label>(box);
  label->set_autowrap_mode(Label::AutowrapMode::WORD);
  label->set_text("A fairly long sentence that has to wrap over several lines when the box is narrow.");
  // Taken while the box is 400 wide, because the label's height depends on the width its container
  // gives it.
  float wide = label->get_size().y;
  box->set_size({120, 10});
  EXPECT_GT(label->get_size().y, wide * 2) << "narrower means taller";
  EXPECT_FLOAT_EQ(label->get_size().y, std::ceil(label->get_wrapped_text_height(120)));
  EXPECT_GE(box->get_size().y, label->get_size().y) << "the container grows with its label";
}

}  // namespace
}  // namespace qv::test
