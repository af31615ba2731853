// Music contexts, the music flag as a bus mute, the click, suspension and the start-up contract.
#include <gtest/gtest.h>

#include "engine/audio/audio_module.h"
#include "engine/audio/audio_server.h"
#include "engine/audio/audio_stream.h"
#include "engine/audio/audio_stream_player.h"
#include "engine/core/log.h"
#include "engine/core/project_settings.h"
#include "game/app/audio_service.h"
#include "game/app/minigame_asset_profile.h"
#include "tests/game/app/app_test_support.h"

namespace qv {
namespace {

// Writes a mono WAV in which each sample has the same value; only the length matters to these
// tests. Four seconds give 4.0 * 22050 = 88200 samples, long enough for the steps taken here.
void write_tone(const std::string& file, double seconds) {
  AudioPCM pcm;
  pcm.sample_rate = 22050;
  pcm.channels = 1;
  pcm.samples.assign(size_t(seconds * pcm.sample_rate), int16_t(3000));
  std::vector<uint8_t> bytes = encode_wav(pcm);
  test::write_bytes(file, std::string(bytes.begin(), bytes.end()));
}

// Stands outside AudioRig because a nested struct with default member initialisers could not serve
// as the default argument of that class's own constructor.
struct AudioRigOptions {
  std::set<std::string> features;
  std::vector<std::string> buses{"Master", "Music", "UI", "SFX"};
  bool menu_player = true;
  const char* click_bus = "UI";
  bool initial_music_enabled = true;
};

struct AudioRig {
  using Options = AudioRigOptions;
  // The order matters. The data root and the WAV files have to exist before click.wav is loaded,
  // and the players have to be children of the service before it joins the tree, since that is
  // when it checks for them and reports gaps.
  explicit AudioRig(Options o = {}) : stepper(stepper_options(o)) {
    SceneTree& tree = stepper.tree();
    tree.resources().set_data_roots({dir.path});
    install_audio(tree, false);
    write_tone(dir.file("menu.wav"), 4.0);
    write_tone(dir.file("game.wav"), 4.0);
    write_tone(dir.file("click.wav"), 0.2);

    auto node = std::make_unique<AudioService>();
    node->set_name("AudioService");
    node->default_menu_music_path = "menu.wav";
    node->default_gameplay_music_path = "game.wav";
    node->initial_music_enabled = o.initial_music_enabled;
    if (o.menu_player) add_player(*node, "MenuMusicPlayer", "Music");
    add_player(*node, "GameplayMusicPlayer", "Music");
    AudioStreamPlayer* click = add_player(*node, "UIClickPlayer", o.click_bus);
    click->stream = tree.resources().load_as<AudioStream>("click.wav");
    // The tree takes ownership here; the rig keeps a plain pointer that is valid while the stepper
    // lives.
    service = static_cast<AudioService*>(tree.add_service(std::move(node)));
  }

  // Static because it runs in the initialiser list, before the stepper exists. The buses have to
  // be in the project settings by the time the tree is built.
  static test::StepperOptions stepper_options(const Options& o) {
    auto project = std::make_shared<ProjectSettings>();
    for (const std::string& b : o.buses) project->audio_buses.push_back({b});
    return test::StepperOptions{o.features, project};
  }
  static AudioStreamPlayer* add_player(Node& parent, const char* name, const char* bus) {
    auto* p = parent.create_child<AudioStreamPlayer>(name);
    p->bus = bus;
    return p;
  }

  AudioStreamPlayer* player(const char* name) { return service->get_node_as<AudioStreamPlayer>(NodePath(name)); }
  // Reads the mute from the audio server rather than from the service, so the tests see the real
  // effect of the flag. It needs a rig that has a Music bus.
  bool music_muted() {
    AudioServer& s = stepper.tree().extension<AudioServer>();
    return s.is_bus_mute(s.get_bus_index("Music"));
  }

  // First member, hence destroyed last: the audio files outlive the tree that plays them.
  test::TempUserDir dir;
  test::HeadlessStepper stepper;
  AudioService* service = nullptr;
};

TEST(AudioServiceTest, StartsWithDefaultStreamsAndMusicOn) {
  LogCapture log;
  AudioRig rig;
  EXPECT_TRUE(log.errors().empty());
  EXPECT_EQ(rig.player("MenuMusicPlayer")->stream->get_path(), "menu.wav");
  EXPECT_EQ(rig.player("GameplayMusicPlayer")->stream->get_path(), "game.wav");
  EXPECT_TRUE(rig.service->is_music_enabled());
  EXPECT_FALSE(rig.music_muted());
  EXPECT_EQ(rig.service->get_current_music_context(), "");

  // Only the music flag differs from the defaults. Starting with music off has to mute the bus
  // during start-up, without a call to the service.
  AudioRig quiet({.initial_music_enabled = false});
  EXPECT_TRUE(quiet.music_muted());
}

TEST(AudioServiceTest, ContextSwitchesRestartWhileTheSameContextGoesOn) {
  AudioRig rig;
  AudioStreamPlayer* menu = rig.player("MenuMusicPlayer");
  AudioStreamPlayer* game = rig.player("GameplayMusicPlayer");
  rig.service->play_menu_music();
  rig.stepper.step_frames(30);
  double before = menu->get_playback_position();
  // Playback has to be well past the start here, or the next check could not tell a restart from a
  // track that simply goes on.
  ASSERT_GT(before, 0.3);
  rig.service->play_menu_music();
  EXPECT_GE(menu->get_playback_position(), before);  // no restart
  EXPECT_TRUE(menu->is_playing());

  rig.service->play_gameplay_music();
  EXPECT_EQ(rig.service->get_current_music_context(), "gameplay");
  EXPECT_FALSE(menu->is_playing());
  EXPECT_TRUE(game->is_playing());
  rig.stepper.step_frames(30);

  rig.service->play_menu_music();  // back to level select
  EXPECT_FALSE(game->is_playing());
  EXPECT_TRUE(menu->is_playing());
  // The menu track stood beyond 0.3 s when it was left, so a position under 0.05 s proves that it
  // began anew instead of resuming.
  EXPECT_LT(menu->get_playback_position(), 0.05);

  // A stopped player of the current context is started again.
  menu->stop();
  rig.service->play_menu_music();
  EXPECT_TRUE(menu->is_playing());
}

TEST(AudioServiceTest, MusicFlagMutesTheBusWithoutStoppingTheTrack) {
  AudioRig rig;
  AudioStreamPlayer* menu = rig.player("MenuMusicPlayer");
  rig.service->play_gameplay_music();
  rig.stepper.step_frames(5);
  EXPECT_FALSE(rig.service->toggle_music_enabled());
  EXPECT_TRUE(rig.music_muted());
  // No frame is stepped between the toggle and this check, so the stamp has to equal the stepper's
  // clock exactly. The same value is also published as metadata on the service.
  EXPECT_EQ(rig.service->get_last_music_toggle_time_msec(), int64_t(rig.stepper.now_msec()));
  EXPECT_EQ(rig.service->get_meta("last_music_toggle_time_msec").as_int(), int64_t(rig.stepper.now_msec()));

  rig.service->play_menu_music();  // starts on the muted bus
  EXPECT_TRUE(menu->is_playing());
  rig.stepper.step_frames(30);
  // The track has run for 30 frames while muted. Turning music on again may only lift the mute; a
  // restart would put the position below this value.
  double before = menu->get_playback_position();
  EXPECT_TRUE(rig.service->toggle_music_enabled());
  EXPECT_FALSE(rig.music_muted());
  EXPECT_GE(menu->get_playback_position(), before);

  // The current value again: synced, a stopped player restarted, no new stamp.
  int64_t stamp = rig.service->get_last_music_toggle_time_msec();
  // Moves the clock on, so that a new stamp would differ from the saved one.
  rig.stepper.step_frames(10);
  menu->stop();
  rig.service->set_music_enabled(true);
  EXPECT_TRUE(menu->is_playing());
  EXPECT_EQ(rig.service->get_last_music_toggle_time_msec(), stamp);
}

TEST(AudioServiceTest, SuspensionHoldsEveryStreamWhereItStands) {
  AudioRig rig;
  AudioStreamPlayer* menu = rig.player("MenuMusicPlayer");
  rig.service->play_menu_music();
  rig.stepper.step_frames(20);
  rig.service->set_lifecycle_suspended(true);
  // A second suspension in a row must change nothing. The single resume below has to undo both,
  // which would fail if the calls were counted.
  rig.service->set_lifecycle_suspended(true);
  double held = menu->get_playback_position();
  rig.stepper.step_frames(20);
  EXPECT_DOUBLE_EQ(menu->get_playback_position(), held);
  EXPECT_TRUE(rig.service->is_lifecycle_suspended());
  // The click player has not been started, yet it is paused too: suspension covers idle players as
  // well as the one that is sounding.
  EXPECT_TRUE(rig.player("UIClickPlayer")->stream_paused);
  rig.service->set_lifecycle_suspended(false);
  rig.stepper.step_frames(20);
  EXPECT_GT(menu->get_playback_position(), held);
  // Resuming also releases a player that was idle throughout, so it is not left paused for its
  // next start.
  EXPECT_FALSE(rig.player("GameplayMusicPlayer")->stream_paused);
}

TEST(AudioServiceTest, ClickRestartsAndStampsItsPlayer) {
  AudioRig rig;
  AudioStreamPlayer* click = rig.player("UIClickPlayer");
  EXPECT_EQ(rig.service->get_last_ui_click_play_time_msec(), 0);
  rig.stepper.step_frames(3);
  rig.service->play_ui_click();
  // Lets the click advance from zero; without this the restart check below would pass even if the
  // second call did nothing.
  rig.stepper.step_frames(3);
  EXPECT_GT(click->get_playback_position(), 0.0);
  rig.service->play_ui_click();
  EXPECT_LT(click->get_playback_position(), 1e-9);
  EXPECT_TRUE(click->is_playing());
  EXPECT_EQ(rig.service->get_last_ui_click_play_time_msec(), int64_t(rig.stepper.now_msec()));
  EXPECT_EQ(click->get_meta("last_ui_click_play_time_msec").as_int(), int64_t(rig.stepper.now_msec()));

  // Frees the node for good, so the click pointer must not be used below. The service has to
  // notice the missing player and log it rather than crash.
  click->free();
  LogCapture log;
  rig.service->play_ui_click();
  EXPECT_EQ(log.errors(), std::vector<std::string>{"AudioService cannot play UI click because UIClickPlayer is missing."});
}

TEST(AudioServiceTest, StartUpReportsEveryContractGap) {
  // Has to exist before the rig, because these messages are logged while the rig's constructor
  // adds the service.
  LogCapture log;
  AudioRig rig({.buses = {"Master", "SFX"}, .menu_player = false, .click_bus = "SFX"});
  // The whole vector is compared, so the order is part of the contract: default streams first,
  // then buses, then players, and the initial mute last.
  EXPECT_EQ(log.errors(), (std::vector<std::string>{
                              "AudioService cannot apply minigame default menu music because the player is missing.",
                              "AudioService requires the audio bus: Music",
                              "AudioService requires the audio bus: UI",
                              "AudioService is missing authored MenuMusicPlayer.",
                              "AudioService UIClickPlayer must use bus UI.",
                              "AudioService cannot set music mute because Music bus is missing.",
                          }));
  log.clear();
  rig.service->play_menu_music();
  // Without its player the menu context is not known to the service at all, hence this wording.
  // Gameplay music still works, as the next lines show.
  EXPECT_EQ(log.errors(), std::vector<std::string>{"AudioService cannot play unknown music context: menu"});
  rig.service->play_gameplay_music();
  EXPECT_TRUE(rig.player("GameplayMusicPlayer")->is_playing());
  EXPECT_FALSE(rig.service->toggle_music_enabled());  // the flag changes, the mute cannot
}

TEST(AudioServiceTest, LightAssetBuildWithoutProfileHasNoMusic) {
  LogCapture log;
  // The feature selects the light build, and the temporary folder holds no profile for it.
  AudioRig rig({.features = {"wechat_minigame"}});
  // The default paths name files that do exist here, so a null stream shows that the service does
  // not fall back to them when the profile is missing.
  EXPECT_EQ(rig.player("MenuMusicPlayer")->stream, nullptr);
  EXPECT_EQ(rig.player("GameplayMusicPlayer")->stream, nullptr);
  EXPECT_EQ(log.errors(), (std::vector<std::string>{
                              std::string("Minigame asset profile is missing: ") +
                                  MinigameAssetProfileLoader::DEFAULT_PROFILE_PATH,
                              "AudioService MenuMusicPlayer requires an authored stream.",
                              "AudioService GameplayMusicPlayer requires an authored stream.",
                          }));

  auto profile = std::make_shared<MinigameAssetProfile>();
  profile->set_path("light.profile.json");
  // Points the menu at game.wav on purpose: the default is menu.wav, so the path checked below can
  // only come from the profile. The absent gameplay file shows that one failed track does not stop
  // the other from loading.
  profile->menu_music = "game.wav";
  profile->gameplay_music = "absent.ogg";
  log.clear();
  rig.service->apply_minigame_asset_profile(profile);
  EXPECT_EQ(rig.player("MenuMusicPlayer")->stream->get_path(), "game.wav");
  EXPECT_EQ(log.errors(), std::vector<std::string>{"AudioService cannot load minigame gameplay music stream: absent.ogg"});
  EXPECT_EQ(rig.service->get_meta("minigame_asset_profile_path").as_string(), "light.profile.json");

  log.clear();
  // A null profile removes the menu stream that the previous profile had set, so no music from an
  // older profile lingers.
  rig.service->apply_minigame_asset_profile(nullptr);
  EXPECT_EQ(rig.player("MenuMusicPlayer")->stream, nullptr);
  EXPECT_EQ(log.errors(), std::vector<std::string>{"AudioService requires a valid MinigameAssetProfile."});
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST(AudioServiceSceneTest, ProjectSceneMeetsTheContract) {
  // The lambda is called on the spot to build the settings, because the buses have to be known
  // before the stepper is constructed.
  test::HeadlessStepper stepper(test::StepperOptions{{}, [] {
    auto project = std::make_shared<ProjectSettings>();
    project->audio_buses = {{"Master"}, {"Music"}, {"UI"}, {"SFX"}};
    return project;
  }()});
  SceneTree& tree = stepper.tree();
  install_audio(tree, false);
  // No data root is set here, unlike in AudioRig, so the scene comes from the project's own
  // resources.
  auto scene = tree.resources().load_as<SceneResource>("scenes/app/audio_service");
  ASSERT_NE(scene, nullptr);
  LogCapture log;
  // The cast gives null if the scene's root node is not an AudioService, and the assertion below
  // then stops the test.
  auto* service = dynamic_cast<AudioService*>(tree.add_service(scene->instantiate()));
  ASSERT_NE(service, nullptr);
  // The streamed part runs only when the expectation fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(log.errors().empty()) << log.errors().front();
  service->play_menu_music();
  EXPECT_TRUE(service->get_node_as<AudioStreamPlayer>(NodePath("MenuMusicPlayer"))->is_playing());
  service->play_ui_click();
  EXPECT_TRUE(service->get_node_as<AudioStreamPlayer>(NodePath("UIClickPlayer"))->is_playing());
}

}  // namespace
}  // namespace qv
