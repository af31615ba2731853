// Level cards built from the authored part scene: open and closed cards, the tutorial and
// coming-soon cards, a missing picture, and selection by click and touch.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/render/texture.h"
#include "engine/ui/label.h"
#include "engine/ui/panels.h"
#include "game/ui/level_card.h"
#include "tests/game/ui/menu_test_support.h"

namespace qv {
namespace {

struct CardRig {
  CardRig() {
    auto root = std::make_unique<Control>();
    root->set_name("Screen");
    Node* screen = rig.tree().set_current_scene(std::move(root));
    std::unique_ptr<Node> built = rig.tree().resources().instantiate_scene("scenes/ui/level_card");
    card = dynamic_cast<LevelCard*>(built.get());
    EXPECT_NE(card, nullptr);
    screen->add_child(std::move(built));
    card->set_position({300, 200});
    card->level_selected.connect(nullptr, [this](std::string path, std::string id) {
      selections.push_back(path + "|" + id);
    });
    rig.step(1);
  }
  CanvasItem* item(const char* path) { return card->get_node_as<CanvasItem>(NodePath(path)); }
  Label* label(const char* path) { return card->get_node_as<Label>(NodePath(path)); }
  Vector2 centre() { return test::MenuRig::centre(card); }

  test::MenuRig rig;
  LevelCard* card = nullptr;
  std::vector<std::string> selections;
};

LevelCardConfig level_config(bool open) {
  LevelCardConfig c;
  c.node = "LevelCard01";
  c.level_key = "level_01";
  c.level_order = 1;
  c.level_id = "01";
  c.scene_path = "scenes/levels/level_01_own_goal";
  c.is_available = open;
  c.objective_texture = Texture2D::create_from_image(Image::create(36, 26, Color(0.2f, 0.6f, 0.3f)));
  return c;
}

TEST(LevelCardTest, OpenCardShowsItsPictureAndReportsItsSceneOnClick) {
  CardRig r;
  LevelCardConfig config = level_config(true);
  r.card->configure(config);
  EXPECT_EQ(r.label("Content/LevelIdLabel")->get_text(), "01");
  EXPECT_TRUE(r.item("Content/ObjectiveFrame/ObjectiveTexture")->is_visible());
  EXPECT_EQ(r.card->get_node_as<TextureRect>(NodePath("Content/ObjectiveFrame/ObjectiveTexture"))->get_texture(),
            config.objective_texture);
  EXPECT_FALSE(r.item("Content/ObjectiveFrame/ObjectiveFallbackLabel")->is_visible());
  EXPECT_FALSE(r.item("LockedOverlay")->is_visible());
  EXPECT_EQ(r.card->mouse_default_cursor_shape, Control::CursorShape::POINTING_HAND);

  r.rig.click(r.centre());
  EXPECT_EQ(r.selections, std::vector<std::string>{"scenes/levels/level_01_own_goal|01"});
  EXPECT_EQ(r.rig.last_click_msec(), int64_t(r.rig.now_msec()));
  EXPECT_TRUE(r.item("FocusFrame")->is_visible()) << "focused by the click";
}

TEST(LevelCardTest, TouchOnAnOpenCardSelectsWhileTheFingerIsDown) {
  CardRig r;
  r.card->configure(level_config(true));
  r.rig.touch(0, r.centre(), true);
  EXPECT_EQ(r.selections.size(), 1u);
  r.rig.step_seconds(0.06);
  EXPECT_NEAR(r.card->get_scale().x, 0.96f, 1e-4f);
  r.rig.touch(0, r.centre(), false);
  EXPECT_EQ(r.selections.size(), 1u);
}

TEST(LevelCardTest, ClosedCardRefusesWithItsLockAndNoFeedback) {
  CardRig r;
  r.card->configure(level_config(false));
  EXPECT_TRUE(r.item("LockedOverlay")->is_visible());
  EXPECT_TRUE(r.card->is_disabled());
  EXPECT_EQ(r.card->mouse_default_cursor_shape, Control::CursorShape::ARROW);
  r.card->grab_focus();
  EXPECT_FALSE(r.item("FocusFrame")->is_visible()) << "no focus frame even while focused";
  r.rig.click(r.centre());
  r.rig.touch(0, r.centre(), true);
  r.rig.touch(0, r.centre(), false);
  r.rig.tap_key("enter");
  r.rig.step_seconds(0.1);
  EXPECT_FALSE(r.card->try_select());
  EXPECT_TRUE(r.selections.empty());
  EXPECT_EQ(r.rig.last_click_msec(), 0);
  EXPECT_EQ(r.card->get_scale(), Vector2(1.0f));

  // A later configure replaces everything: the card opens.
  r.card->configure(level_config(true));
  EXPECT_FALSE(r.item("LockedOverlay")->is_visible());
  EXPECT_TRUE(r.item("FocusFrame")->is_visible());
  EXPECT_TRUE(r.card->try_select());
}

TEST(LevelCardTest, TextInPlaceOfAPictureBlankCardsAndTheMissingPictureError) {
  struct Case {
    const char* name;
    std::string fallback;
    bool allow_blank;
    bool fallback_shown;
    bool error;
  };
  const Case cases[] = {
      {"tutorial card", "Tutorial", false, true, false},
      {"coming-soon card", "", true, false, false},
      {"picture that did not load", "", false, false, true},
      {"whitespace is no text", "  \t", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CardRig r;
    LevelCardConfig config;
    config.level_id = "00";
    config.scene_path = "scenes/levels/level_00_tutorial";
    config.is_available = true;
    config.fallback_text = c.fallback;
    config.allow_blank = c.allow_blank;
    LogCapture log;
    r.card->configure(config);
    EXPECT_FALSE(r.item("Content/ObjectiveFrame/ObjectiveTexture")->is_visible());
    EXPECT_EQ(r.item("Content/ObjectiveFrame/ObjectiveFallbackLabel")->is_visible(), c.fallback_shown);
    EXPECT_EQ(log.count("LevelCard requires objective_texture or fallback_text for level 00."), c.error ? 1 : 0);
    EXPECT_TRUE(r.card->try_select()) << "still configured and open";
  }
}

TEST(LevelCardTest, OpenCardWithoutAScenePathEmitsNothing) {
  CardRig r;
  LevelCardConfig config = level_config(true);
  config.scene_path.clear();
  r.card->configure(config);
  r.rig.click(r.centre());
  EXPECT_FALSE(r.card->try_select());
  EXPECT_TRUE(r.selections.empty());
}

}  // namespace
}  // namespace qv
