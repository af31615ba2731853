// Both menu screens in both languages at desktop, small and portrait window sizes: every shown
// text fits its label, every label stays inside its panel and the window, and the font has a
// glyph for every character shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/viewport.h"
#include "engine/ui/button.h"
#include "engine/ui/font.h"
#include "engine/ui/label.h"
#include "tests/game/ui/menu_test_support.h"

namespace qv {
namespace {

/// Every visible label of `node`'s subtree, dialogs shown.
void collect_labels(Node* node, std::vector<Label*>& out) {
  for (Node* child : node->get_children()) {
    // Visibility is tested through the ancestors too, so a label under a hidden panel is left out
    // although the walk still goes down there.
    if (auto* label = dynamic_cast<Label*>(child); label && label->is_visible_in_tree()) out.push_back(label);
    collect_labels(child, out);
  }
}

bool inside(const Rect2& inner, const Rect2& outer) {
  const float slack = 1.0f;
  return inner.position.x >= outer.position.x - slack && inner.position.y >= outer.position.y - slack &&
         inner.position.x + inner.size.x <= outer.position.x + outer.size.x + slack &&
         inner.position.y + inner.size.y <= outer.position.y + outer.size.y + slack;
}

/// Every visible text button of `node`'s subtree.
void collect_buttons(Node* node, std::vector<Button*>& out) {
  for (Node* child : node->get_children()) {
    // Buttons with no text, such as icon-only ones, are skipped because there is no text width to
    // check.
    if (auto* b = dynamic_cast<Button*>(child); b && b->is_visible_in_tree() && !b->get_text().empty()) out.push_back(b);
    collect_buttons(child, out);
  }
}

void check_screen(test::MenuRig& rig, const char* dialog) {
  Node* scene = rig.scene();
  ASSERT_NE(scene, nullptr);
  // The dialog is shown before anything is collected, otherwise its labels would be filtered out
  // as hidden. A scene without that node is checked as it is.
  if (auto* overlay = scene->get_node_as<CanvasItem>(NodePath(dialog))) overlay->show();
  rig.step(1);
  std::vector<Label*> labels;
  collect_labels(scene, labels);
  // Keeps the test from passing on nothing: with an empty list the loops below would check no text
  // at all.
  ASSERT_GE(labels.size(), 3u);
  const Rect2 window = rig.tree().get_root()->get_visible_rect();
  std::vector<Button*> buttons;
  collect_buttons(scene, buttons);
  for (Button* b : buttons) {
    SCOPED_TRACE(b->get_path().to_string() + ": " + b->get_displayed_text());
    EXPECT_LE(b->get_minimum_size().x, b->get_size().x + 1.0f) << "the text is wider than its button";
    EXPECT_TRUE(inside(b->get_global_rect(), window)) << "the button leaves the window";
  }
  auto font = Font::get_default();
  ASSERT_NE(font, nullptr);
  for (Label* label : labels) {
    const std::string text = label->get_displayed_text();
    if (text.empty()) continue;
    SCOPED_TRACE(label->get_path().to_string() + ": " + text);
    const Vector2 size = label->get_size();
    // Only a label that does not wrap needs its full line to fit. A wrapping one breaks at its
    // width, so its height is what can overflow.
    if (label->get_autowrap_mode() == Label::AutowrapMode::OFF) {
      EXPECT_LE(label->get_minimum_size().x, size.x + 1.0f) << "the line is wider than its label";
    }
    EXPECT_LE(label->get_wrapped_text_height(size.x), size.y + 1.0f) << "the text is taller than its label";
    const Rect2 rect = label->get_global_rect();
    EXPECT_TRUE(inside(rect, window)) << "the label leaves the window";
    // A parent that is no Control, or has no width, gives no panel to compare with, so only the
    // window check applies.
    if (auto* parent = dynamic_cast<Control*>(label->get_parent()); parent && parent->get_size().x > 0) {
      EXPECT_TRUE(inside(rect, parent->get_global_rect())) << "the label leaves its panel";
    }
    // Works on code points, not bytes, so each Chinese character is looked up as one glyph.
    for (char32_t c : utf8_decode(text)) {
      // Spaces and control characters such as line breaks draw nothing and need no glyph.
      if (c > U' ') {
        // Index 0 is the font's placeholder for a missing character.
        EXPECT_NE(font->get_glyph_index(c), 0u) << "no glyph for U+" << std::hex << uint32_t(c);
      }
    }
  }
}

struct Case {
  Vector2i window;
  const char* locale;
};
// The small and portrait windows run in both languages, since that is where long English lines and
// dense Chinese text are tightest.
const Case kCases[] = {{{1280, 720}, "en"}, {{1920, 1080}, "zh_CN"}, {{800, 480}, "en"},
                       {{800, 480}, "zh_CN"}, {{540, 1170}, "en"}, {{540, 1170}, "zh_CN"}};

TEST(MenuLayoutTest, MainMenuTextsFitTheirPanelsAtEverySize) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.window.x) + "x" + std::to_string(c.window.y) + " " + c.locale);
    // Window size and locale are fixed when the rig is built, so each case gets a new one.
    test::MenuRig rig(test::MenuRigOptions{.window_size = c.window, .locale = c.locale});
    ASSERT_NE(rig.open_scene("scenes/ui/main_menu"), nullptr);
    check_screen(rig, "ExitConfirmOverlay");
  }
}

TEST(MenuLayoutTest, LevelSelectTextsFitTheirPanelsAtEverySize) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.window.x) + "x" + std::to_string(c.window.y) + " " + c.locale);
    test::MenuRig rig(test::MenuRigOptions{.window_size = c.window, .locale = c.locale});
    ASSERT_NE(rig.open_scene("scenes/ui/level_select"), nullptr);
    check_screen(rig, "AnnouncementOverlay");
  }
}

}  // namespace
}  // namespace qv
