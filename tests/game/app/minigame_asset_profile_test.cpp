// The light asset profile's refusals and the phone performance budget.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/log.h"
#include "engine/core/resource.h"
#include "engine/core/viewport.h"
#include "game/app/minigame_asset_profile.h"
#include "game/app/mobile_performance_settings.h"
#include "tests/game/app/app_test_support.h"

namespace qv {
namespace {

// Drives the light asset profile loader and the performance service on a headless tree. ProfileRig
// sets up a temporary data root of placeholder files, the tests write profiles into it, and a
// refusal is judged by the null result together with the exact logged errors. The project's own
// profile is read through the resource loader instead. The performance cases start one tree per
// feature tag and read the settings back once the service has joined.
struct ProfileRig {
  explicit ProfileRig(std::set<std::string> features = {}) : stepper(test::StepperOptions{std::move(features)}) {
    // Points the tree at the temporary folder, so that short names such as sky.png in a profile
    // resolve to the files written below.
    stepper.tree().resources().set_data_roots({dir.path});
    // Each file holds one byte. A profile that loads with them shows that the assets must exist,
    // not that they can be decoded.
    for (const char* asset : {"sky.png", "parking.material.json", "m1.material.json", "m2.material.json", "menu.ogg",
                              "gameplay.wav"})
      test::write_bytes(dir.file(asset), "x");
  }
  // The settings text is pasted between braces as it stands, so it must be a comma-separated list
  // of JSON members. The type can be swapped to write a readable resource of another kind.
  void write_profile(const std::string& name, const std::string& settings, const std::string& type = "MinigameAssetProfile") {
    test::write_bytes(dir.file(name), "{\"type\": \"" + type + "\", \"settings\": {" + settings + "}}");
  }
  // Declared before the stepper, so the folder exists before the tree does and is removed only
  // after the tree has gone.
  test::TempUserDir dir;
  test::HeadlessStepper stepper;
};

// The refusal test searches this text for the quoted menu.ogg, so a change to that name has to be
// made there too.
const char* kCompleteSettings =
    "\"sky_panorama\": \"sky.png\", \"parking_material\": \"parking.material.json\", "
    "\"stadium_m_1_material\": \"m1.material.json\", \"stadium_m_2_material\": \"m2.material.json\", "
    "\"menu_music\": \"menu.ogg\", \"gameplay_music\": \"gameplay.wav\"";

TEST(MinigameAssetProfileTest, LightAssetsFollowTheirFeatureTags) {
  // One tag is enough by itself; the three are tried separately so that none can hide behind
  // another.
  for (const char* tag : {"web_baseline", "wechat_minigame", "minigame_light_assets"}) {
    ProfileRig rig({tag});
    EXPECT_TRUE(MinigameAssetProfileLoader::should_use_minigame_assets(rig.stepper.tree())) << tag;
  }
  // Being a phone build does not select the light assets.
  ProfileRig desktop({"mobile", "taptap_cn"});
  EXPECT_FALSE(MinigameAssetProfileLoader::should_use_minigame_assets(desktop.stepper.tree()));
}

TEST(MinigameAssetProfileTest, CompleteProfileLoads) {
  ProfileRig rig;
  rig.write_profile("light.profile.json", kCompleteSettings);
  LogCapture log;
  auto profile = MinigameAssetProfileLoader::load_required_profile(rig.stepper.tree(), "light.profile.json");
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(profile->menu_music, "menu.ogg");
  EXPECT_EQ(profile->stadium_m_2_material, "m2.material.json");
  EXPECT_TRUE(log.errors().empty());
}

TEST(MinigameAssetProfileTest, EachRefusalLogsWhy) {
  ProfileRig rig({"wechat_minigame"});
  SceneTree& tree = rig.stepper.tree();
  {
    // Each block has its own capture, so the exact comparison sees the lines of one refusal alone.
    // With no path given, the loader falls back to its default profile, which the temporary folder
    // does not hold.
    LogCapture log;
    EXPECT_EQ(MinigameAssetProfileLoader::load_required_profile(tree), nullptr);
    EXPECT_EQ(log.errors(), std::vector<std::string>{std::string("Minigame asset profile is missing: ") +
                                                     MinigameAssetProfileLoader::DEFAULT_PROFILE_PATH});
  }
  {
    rig.write_profile("plain.profile.json", "", "Resource");
    LogCapture log;
    EXPECT_EQ(MinigameAssetProfileLoader::load_required_profile(tree, "plain.profile.json"), nullptr);
    EXPECT_EQ(log.errors(), std::vector<std::string>{"Minigame asset profile has the wrong resource type: plain.profile.json"});
  }
  {
    std::filesystem::remove(rig.dir.file("sky.png"));
    std::string settings = kCompleteSettings;
    // The name and its two quotes make 10 characters (8 + 2), so the replacement swaps the whole
    // JSON string and leaves the commas around it intact.
    settings.replace(settings.find("\"menu.ogg\""), 10, "\"\"");
    rig.write_profile("gaps.profile.json", settings);
    LogCapture log;
    EXPECT_EQ(MinigameAssetProfileLoader::load_required_profile(tree, "gaps.profile.json"), nullptr);
    // Both gaps come out of one call: the check goes on after the first missing asset, with the
    // sky listed before the music.
    EXPECT_EQ(log.errors(), (std::vector<std::string>{"Minigame asset profile references a missing asset: sky.png",
                                                      "Minigame asset profile references a missing asset: "}));
  }
}

TEST(MinigameAssetProfileTest, ProjectProfileNamesEveryAsset) {
  test::HeadlessStepper stepper;
  SceneTree& tree = stepper.tree();
  // Roots that are already set are kept; the source and generated folders are filled in only when
  // there are none.
  if (tree.resources().get_data_roots().empty())
    tree.resources().set_data_roots({QUORVEL_SOURCE_DIR, QUORVEL_GENERATED_DIR});
  auto profile = tree.resources().load_as<MinigameAssetProfile>(MinigameAssetProfileLoader::DEFAULT_PROFILE_PATH);
  ASSERT_NE(profile, nullptr);
  for (const std::string* field : {&profile->sky_panorama, &profile->parking_material, &profile->stadium_m_1_material,
                                   &profile->stadium_m_2_material, &profile->menu_music, &profile->gameplay_music})
    EXPECT_FALSE(field->empty());
  EXPECT_EQ(profile->menu_music, "assets/audio/music/menu_theme_loop.mp3");
  EXPECT_EQ(profile->gameplay_music, "assets/audio/music/gameplay_bright_stars_loop.ogg");
}

// Phone tags expect 60, 0.8 and 0. The light asset tags keep the frame limit at 0 and the scale at
// 1, and differ from play_global only in multisampling, 0 against 4.
TEST(MobilePerformanceSettingsTest, PhoneAndLightAssetBuildsGetTheBudgetAtStartUp) {
  struct Case {
    const char* tag;
    int max_fps;
    float scale;
    int msaa;
  };
  const Case cases[] = {
      {"mobile", 60, 0.8f, 0},         {"android", 60, 0.8f, 0},       {"ios", 60, 0.8f, 0},
      {"wechat_minigame", 0, 1.0f, 0}, {"web_baseline", 0, 1.0f, 0},   {"minigame_light_assets", 0, 1.0f, 0},
      {"play_global", 0, 1.0f, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    test::HeadlessStepper build(test::StepperOptions{{c.tag}});
    // Nothing is called on the service after this, so joining the tree must itself apply the
    // budget.
    auto* settings = test::add_service<MobilePerformanceSettings>(build.tree(), "MobilePerformanceSettings");
    EXPECT_EQ(build.tree().os().max_fps, c.max_fps);
    EXPECT_FLOAT_EQ(build.tree().get_root()->scaling_3d_scale, c.scale);
    EXPECT_EQ(build.tree().get_root()->msaa_3d, c.msaa) << "multisampling only on the standard desktop set";
    // The target stays 60 even in rows where the system's max_fps is 0, so the two values are not
    // interchangeable.
    EXPECT_EQ(settings->get_target_fps(), 60);
  }
  test::HeadlessStepper desktop;
  auto* settings = test::add_service<MobilePerformanceSettings>(desktop.tree(), "MobilePerformanceSettings");
  LogCapture log;
  // A null viewport must end in one logged error. The capture opens after the service has started,
  // so start-up messages cannot enter the comparison.
  settings->apply_mobile_budget(nullptr);
  EXPECT_EQ(log.errors(), std::vector<std::string>{"MobilePerformanceSettings requires a valid root viewport."});
}

}  // namespace
}  // namespace qv
