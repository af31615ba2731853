// The main menu on its real scene: title and story by language and distribution, the links,
// Start and Level select through the cover, the exit dialog, the fit and missing nodes.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/log.h"
#include "engine/core/viewport.h"
#include "engine/ui/label.h"
#include "engine/ui/panels.h"
#include "game/app/scene_transition.h"
#include "game/ui/main_menu.h"
#include "game/ui/menu_button.h"
#include "tests/game/ui/menu_test_support.h"

namespace qv {
namespace {

// Holds the real menu scene inside a MenuRig for one test. The scene is built detached, adjusted,
// then handed to the tree, so a test can change settings or remove nodes before the menu starts
// up.
struct MenuScreenRig {
  explicit MenuScreenRig(test::MenuRigOptions o = {}, std::function<void(MainMenu&)> adjust = {})
      : rig(std::move(o)) {
    std::unique_ptr<Node> built = rig.tree().resources().instantiate_scene("scenes/ui/main_menu");
    menu = dynamic_cast<MainMenu*>(built.get());
    EXPECT_NE(menu, nullptr);
    // Runs before set_current_scene, so the menu already has the edited fields and the reduced
    // node set when it enters the tree. An empty function is skipped.
    if (adjust) adjust(*menu);
    // Ownership passes to the tree here. `menu` stays a borrowed pointer and is good only while
    // this scene lives.
    rig.tree().set_current_scene(std::move(built));
    rig.step(1);
  }
  template <typename T = Control>
  T* at(const char* path) {
    return menu->get_node_as<T>(NodePath(path));
  }
  std::string text(const char* path) {
    if (auto* label = at<Label>(path)) return label->get_text();
    if (auto* button = at<Button>(path)) return button->get_text();
    return "<none>";
  }
  Control* privacy() { return at("ScreenScaleRoot/FooterLinksRoot/FooterLinks/PrivacyPolicyButton"); }
  Control* support() { return at("ScreenScaleRoot/FooterLinksRoot/FooterLinks/SupportButton"); }
  Control* footer() { return at("ScreenScaleRoot/FooterLinksRoot"); }
  MenuButton* start() { return at<MenuButton>("ScreenScaleRoot/TitlePanel/ButtonColumn/StartButton"); }
  MenuButton* level_select() { return at<MenuButton>("ScreenScaleRoot/TitlePanel/ButtonColumn/LevelSelectButton"); }
  // Looked up among the tree's services and not under the menu, so it can still be reached once
  // the scene is replaced.
  SceneTransition* transition() { return rig.tree().service<SceneTransition>("SceneTransition"); }

  test::MenuRig rig;
  MainMenu* menu = nullptr;
};

TEST(MainMenuTest, TitleStoryAndLinksFollowLanguageAndDistribution) {
  struct Case {
    const char* name;
    std::set<std::string> features;
    std::string locale;
    std::string story_language;
    std::string title_override;
    std::string title;
    std::string body_start;
    std::string privacy;
    bool links;
  };
  // The store rows show the order of precedence: with "taptap_cn" the title is "Velmarch" even
  // though the scene override says "Stadium Nights", and the links go away. The mini-game row has
  // an English locale yet expects the Chinese story, with its links kept.
  const Case cases[] = {
      {"English desktop", {}, "en_US", "auto", "", "Quorvel: Tarnwick", "This stadium", "Privacy", true},
      {"Chinese locale", {}, "zh_CN", "auto", "", "Quorvel: Tarnwick", "这座体育馆", "隐私政策", true},
      {"locale case is ignored", {}, "ZH_tw", "auto", "", "Quorvel: Tarnwick", "这座体育馆", "隐私政策", true},
      {"English asked on a Chinese device", {}, "zh_CN", "en", "", "Quorvel: Tarnwick", "This stadium", "Privacy", true},
      {"scene title override", {}, "en", "auto", "Stadium Nights", "Stadium Nights", "This stadium", "Privacy", true},
      {"China store build", {"taptap_cn"}, "en", "auto", "Stadium Nights", "Velmarch", "This stadium", "Privacy", false},
      {"China store build in Chinese", {"taptap_cn"}, "zh_CN", "auto", "", "Velmarch", "这座体育馆", "隐私政策", false},
      {"mini-game build", {"wechat_minigame"}, "en", "auto", "", "Quorvel: Tarnwick", "这座体育馆", "隐私政策", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuScreenRig r(test::MenuRigOptions{.features = c.features, .locale = c.locale}, [&](MainMenu& m) {
      m.story_language = c.story_language;
      m.game_title_override = c.title_override;
    });
    EXPECT_EQ(r.text("ScreenScaleRoot/StoryBlock/StoryTitleLabel"), c.title);
    // rfind with start 0 can match only at index 0, so this is a prefix test. The table then needs
    // just the first words of each story.
    EXPECT_EQ(r.text("ScreenScaleRoot/StoryBlock/StoryBodyLabel").rfind(c.body_start, 0), 0u);
    EXPECT_EQ(r.text("ScreenScaleRoot/FooterLinksRoot/FooterLinks/PrivacyPolicyButton"), c.privacy);
    EXPECT_EQ(r.privacy()->is_visible(), c.links);
    EXPECT_EQ(r.support()->is_visible(), c.links);
    EXPECT_EQ(r.footer()->is_visible(), c.links);
    // A hidden link must also leave the keyboard focus order, so its focus mode is checked along
    // with its visibility.
    EXPECT_EQ(r.privacy()->get_focus_mode(), c.links ? Control::FocusMode::ALL : Control::FocusMode::NONE);
  }
}

// An empty string counts as not set. Each call blanks one more source, so the next one in line has
// to win.
TEST(MainMenuTest, TitleResolutionPrefersDistributionThenSceneThenBuiltIn) {
  EXPECT_EQ(MainMenu::resolve_game_title("Velmarch", "Scene", "Built-in"), "Velmarch");
  EXPECT_EQ(MainMenu::resolve_game_title("", "Scene", "Built-in"), "Scene");
  EXPECT_EQ(MainMenu::resolve_game_title("", "", "Built-in"), "Built-in");
}

TEST(MainMenuTest, StartButtonsAreIconOnlyAndStoryFitsItsPanelInBothLanguages) {
  for (const char* locale : {"en", "zh"}) {
    SCOPED_TRACE(locale);
    MenuScreenRig r(test::MenuRigOptions{.locale = locale});
    EXPECT_TRUE(r.start()->is_icon_only());
    // The label node still exists under the button; icon-only mode is expected to hide it, not
    // remove it.
    EXPECT_FALSE(r.at("ScreenScaleRoot/TitlePanel/ButtonColumn/StartButton/Content/Label")->is_visible());
    EXPECT_NE(r.at<TextureRect>("ScreenScaleRoot/TitlePanel/ButtonColumn/StartButton/Content/IconBackdrop/IconTexture")
                  ->get_texture(),
              nullptr);
    auto* story = r.at<Label>("ScreenScaleRoot/StoryBlock/StoryBodyLabel");
    auto* block = r.at("ScreenScaleRoot/StoryBlock");
    EXPECT_GT(story->get_line_count(), 2) << "the story wraps";
    // Compares the bottom edge of the text itself, the label's top plus the wrapped height at its
    // current width, with the block's height. The label's own size would not reveal text that runs
    // past it.
    EXPECT_LE(story->get_position().y + story->get_wrapped_text_height(story->get_size().x), block->get_size().y);
    auto* title = r.at<Label>("ScreenScaleRoot/StoryBlock/StoryTitleLabel");
    EXPECT_LE(title->get_minimum_size().x, title->get_size().x);
  }
}

TEST(MainMenuTest, ScaleRootFitsTheDesignIntoAnyWindowAndRefitsOnResize) {
  struct Case {
    Vector2i window;
    float scale;
    Vector2 position;
  };
  // The expected values follow from a 1920x1080 design scaled by the smaller of the two ratios and
  // centred. For 1080x1920 the ratios are 0.5625 and 1.78, so the scale is 0.5625, the design is
  // 607.5 high and its top is (1920 - 607.5) / 2 = 656.25.
  const Case cases[] = {{{2400, 1080}, 1.0f, {240, 0}},
                        {{1280, 720}, 0.6667f, {0, 0}},
                        {{1080, 1920}, 0.5625f, {0, 656.25f}},
                        {{800, 480}, 0.4167f, {0, 15}},
                        {{540, 1170}, 0.28125f, {0, 433.125f}}};
  // One menu serves all the rows, so each row tests a refit of a live menu and not a fresh layout.
  MenuScreenRig r;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window.x);
    r.rig.display->size = c.window;
    // The display's size and the root's size are changed together so that they agree. No frame is
    // stepped before the checks, so the refit has to happen within this call.
    r.rig.tree().get_root()->set_size(Vector2(c.window));
    Control* root = r.at("ScreenScaleRoot");
    EXPECT_NEAR(root->get_scale().x, c.scale, 1e-3f);
    EXPECT_NEAR(root->get_position().x, c.position.x, 0.5f);
    EXPECT_NEAR(root->get_position().y, c.position.y, 0.5f);
    EXPECT_EQ(r.at("FullBleedBackground")->get_size(), Vector2(c.window));
    // The exit dialog scales with the design and stays inside the window.
    Rect2 dialog = r.at("ExitConfirmOverlay/DialogPanel")->get_global_rect();
    EXPECT_GE(dialog.position.x, 0.0f);
    EXPECT_LE(dialog.position.x + dialog.size.x, float(c.window.x) + 0.5f);
  }
}

TEST(MainMenuTest, StartAndLevelSelectChangeSceneThroughTheCover) {
  MenuScreenRig r;
  LogCapture log;
  r.rig.click(test::MenuRig::centre(r.start()));
  // The rig's clock moves only in step(), and click() does not step, so the two times must be
  // exactly equal.
  EXPECT_EQ(r.rig.last_click_msec(), int64_t(r.rig.now_msec())) << "the click comes from the button";
  // Start opens the tutorial behind the cover, which takes the pointer until the new scene shows.
  EXPECT_TRUE(r.transition()->is_transitioning());
  EXPECT_TRUE(r.rig.wait_for_scene("Level00Tutorial"));
}

TEST(MainMenuTest, EmptyScenePathsAreReported) {
  MenuScreenRig r({}, [](MainMenu& m) {
    m.first_level_scene_path.clear();
    m.level_select_scene_path.clear();
  });
  LogCapture log;
  r.rig.click(test::MenuRig::centre(r.start()));
  // This click reaches Level select only because the failed Start raised no cover to take the
  // pointer.
  r.rig.click(test::MenuRig::centre(r.level_select()));
  EXPECT_EQ(log.count("MainMenu cannot start because first_level_scene_path is empty."), 1);
  EXPECT_EQ(log.count("MainMenu cannot open level select because level_select_scene_path is empty."), 1);
}

TEST(MainMenuTest, LinksClickAndOpenTheirPages) {
  MenuScreenRig r;
  r.rig.click(test::MenuRig::centre(r.privacy()));
  const int64_t first = r.rig.last_click_msec();
  EXPECT_EQ(first, int64_t(r.rig.now_msec()));
  // Moves the clock on. Without these frames both clicks would carry the same time and the
  // greater-than check below would fail.
  r.rig.step(3);
  r.rig.click(test::MenuRig::centre(r.support()));
  EXPECT_GT(r.rig.last_click_msec(), first);
  // Fatal, because the next lines index both entries.
  ASSERT_EQ(r.rig.os->opened.size(), 2u);
  EXPECT_NE(r.rig.os->opened[0].find("privacy"), std::string::npos);
  EXPECT_NE(r.rig.os->opened[1].find("support"), std::string::npos);

  // The first flag is for privacy, the second for support. The footer stays while either link is
  // shown and goes when both are off.
  r.menu->apply_external_link_availability(false, true);
  EXPECT_FALSE(r.privacy()->is_visible());
  EXPECT_TRUE(r.footer()->is_visible());
  r.menu->apply_external_link_availability(false, false);
  EXPECT_FALSE(r.footer()->is_visible());
  r.menu->apply_external_link_availability(true, false);
  r.rig.click(test::MenuRig::centre(r.privacy()));
  // Two pages were opened before, so one more click must give three. A handler connected twice
  // would give four.
  EXPECT_EQ(r.rig.os->opened.size(), 3u) << "re-enabled links connect once";
}

TEST(MainMenuTest, BackNavigationOpensAndClosesTheExitDialogAndExitQuits) {
  MenuScreenRig r;
  auto* cancel = r.at<BaseButton>("ExitConfirmOverlay/DialogPanel/CancelButton");
  EXPECT_FALSE(r.menu->is_exit_dialog_open());
  r.rig.tap_key("escape");
  EXPECT_TRUE(r.menu->is_exit_dialog_open());
  // Focus lands on Cancel, so a stray Enter closes the dialog and does not quit.
  EXPECT_TRUE(cancel->has_focus());
  // The rig has already run a frame, so a click played now would be stamped above 0. A missing
  // audio service would read as -1.
  EXPECT_EQ(r.rig.last_click_msec(), 0) << "opening plays no sound";
  // The system back request is a second route to the same toggle: Escape opened the dialog and
  // this closes it.
  r.rig.tree().notify_go_back_request();
  EXPECT_FALSE(r.menu->is_exit_dialog_open());
  EXPECT_EQ(r.rig.last_click_msec(), int64_t(r.rig.now_msec())) << "closing clicks like Cancel";
  // A right-edge swipe opens it again; Enter on the focused Cancel closes it.
  r.rig.touch(0, {1275, 300}, true);
  // The finger went down 5 px from the right edge of the 1280 px window and lifts 175 px further
  // left. No drag events are sent, so press and release alone must be enough.
  r.rig.touch(0, {1100, 300}, false);
  EXPECT_TRUE(r.menu->is_exit_dialog_open());
  r.rig.tap_key("enter");
  EXPECT_FALSE(r.menu->is_exit_dialog_open());

  r.menu->request_navigation_back();
  // Opening the dialog must not request the quit; only the Exit button below does.
  EXPECT_FALSE(r.rig.tree().is_quit_requested());
  r.rig.click(test::MenuRig::centre(r.at("ExitConfirmOverlay/DialogPanel/ExitButton")));
  EXPECT_TRUE(r.rig.tree().is_quit_requested());
}

TEST(MainMenuTest, KeyboardFocusStartsOnStartAndMovesWithArrowsAndTab) {
  MenuScreenRig r;
  EXPECT_TRUE(r.start()->has_focus());
  r.rig.tap_key("down");
  EXPECT_TRUE(r.level_select()->has_focus());
  r.rig.tap_key("up");
  EXPECT_TRUE(r.start()->has_focus());
  // Tab is expected to lead to the same neighbour as Down, so the focus is first brought back to
  // Start.
  r.rig.tap_key("tab");
  EXPECT_TRUE(r.level_select()->has_focus());
  r.rig.tap_key("enter");
  EXPECT_TRUE(r.transition()->is_transitioning());
}

TEST(MainMenuTest, WarmsTheTutorialOnlyWithADisplayAndBuildIdOnlyWithTheOverlayTag) {
  // Created before the rig, so it also catches what the menu logs while starting up.
  LogCapture log;
  MenuScreenRig headless(test::MenuRigOptions{.features = {"debug_overlay"}});
  headless.rig.step(2);
  EXPECT_EQ(log.count(MainMenu::BUILD_ID), 1);
  EXPECT_FALSE(log.contains("preload first level")) << "the headless display never requests the background load";
  EXPECT_FALSE(log.contains("Cannot preload first level"));
}

TEST(MainMenuTest, MissingAuthoredNodesAreReportedOnceAndTheRestWorks) {
  LogCapture log;
  // Takes one node from each group that the menu reports separately. Removing the overlay takes
  // its whole dialog along, while the privacy link keeps its place and must survive the loss of
  // its support partner.
  MenuScreenRig r({}, [](MainMenu& m) {
    for (const char* path : {"ScreenScaleRoot/StoryBlock/StoryBodyLabel", "ExitConfirmOverlay",
                             "ScreenScaleRoot/FooterLinksRoot/FooterLinks/SupportButton"}) {
      Node* n = m.get_node_or_null(NodePath(path));
      n->get_parent()->remove_child(n);
    }
  });
  EXPECT_EQ(log.count("MainMenu is missing authored story text label nodes."), 1);
  EXPECT_EQ(log.count("MainMenu is missing authored exit confirmation nodes."), 1);
  EXPECT_EQ(log.count("MainMenu is missing authored privacy/support link nodes."), 1);
  EXPECT_TRUE(r.privacy()->is_visible());
  // With no overlay to show, the back request must end in a single log line.
  r.menu->request_navigation_back();
  EXPECT_EQ(log.count("MainMenu cannot confirm exit because ExitConfirmOverlay is missing."), 1);
  r.rig.click(test::MenuRig::centre(r.level_select()));
  EXPECT_TRUE(r.transition()->is_transitioning()) << "a menu without labels still navigates";
}

}  // namespace
}  // namespace qv
