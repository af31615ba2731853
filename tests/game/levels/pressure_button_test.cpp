// The floor button: who presses it, latching, release by the last player, reset, visuals, sound
// and the authored-node errors.
#include <gtest/gtest.h>

#include <vector>

#include "engine/audio/audio_stream.h"
#include "engine/audio/audio_stream_player.h"
#include "engine/core/log.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance3d.h"
#include "game/levels/pressure_button.h"
#include "game/player/player_controller.h"
#include "tests/support/gameplay_fixture.h"

namespace qv::test {
namespace {

// Moves bodies on and off a PressureButton and checks its pressed state, the pressed_changed
// events, the sound stamp, the height of its visual and the cap's material. build() makes the
// button, leaves out the parts that Authoring switches off, and records changes in events, which
// it does not clear. The button notices a moved body during a physics step, so a step() has to
// come between a move and its check. set_pressed() and reset_button() act at once.
const Vector3 kOnButton{0, 1, 0};
const Vector3 kAway{8, 1, 0};

// 2205 samples at 22050 per second last 0.1 s, so the tone is still playing one step after the
// press.
std::shared_ptr<AudioStream> short_tone() {
  AudioPCM pcm;
  pcm.sample_rate = 22050;
  pcm.channels = 1;
  pcm.samples.assign(2205, int16_t(2000));
  return AudioStreamWAV::from_pcm(pcm);
}

struct Authoring {
  bool area = true;
  bool sound = true;
  bool stream = true;
  bool hold_pressed = true;
};

class PressureButtonTest : public GameplayFixture {
 protected:
  PressureButton* build(Authoring a = {}) {
    gameplay = scene->create_child<Node3D>("Gameplay");
    auto* audio = gameplay->create_child<Node>("FeedbackAudio");
    if (a.sound) {
      sound = audio->create_child<AudioStreamPlayer>("PressureButtonPressedPlayer");
      if (a.stream) sound->stream = short_tone();
    }
    auto node = std::make_unique<PressureButton>();
    node->set_name("PressureButton");
    node->hold_pressed = a.hold_pressed;
    node->inactive_material = std::make_shared<StandardMaterial3D>();
    node->active_material = std::make_shared<StandardMaterial3D>();
    if (a.area) {
      // The box is centred on kOnButton and reaches 1 unit each way, so kAway at x 8 is outside
      // and an offset of 0.5 is still inside. Mask 6 covers the layer values 2 and 4.
      auto area = make<Area3D>("ButtonArea", {0, 1, 0}, std::make_shared<BoxShape3D>(Vector3(2, 2, 2)));
      area->set_collision_layer(0);
      area->set_collision_mask(6);
      node->add_child(std::move(area));
    }
    visual = node->create_child<Node3D>("ButtonVisual");
    visual->set_position({0, 0.1f, 0});
    mesh = visual->create_child<MeshInstance3D>("Cap");
    // The mesh already wears inactive_material right after build(), so the button sets itself up
    // on entering the tree; its parts have to be attached first.
    button = static_cast<PressureButton*>(gameplay->add_child(std::move(node)));
    // Connected after the button entered the tree, so events holds changes from here on and
    // nothing from start-up.
    button->pressed_changed.connect(nullptr, [this](bool p) { events.push_back(p); });
    return button;
  }

  // The stamp is metadata that a press leaves on the player node. It stays there after the tone
  // ends, so it has to be removed before checking that a later action is silent.
  bool sound_played() const { return sound && sound->has_meta("last_feedback_play_time_msec"); }

  Node3D* gameplay = nullptr;
  PressureButton* button = nullptr;
  AudioStreamPlayer* sound = nullptr;
  Node3D* visual = nullptr;
  MeshInstance3D* mesh = nullptr;
  std::vector<bool> events;
};

TEST_F(PressureButtonTest, LatchedButtonStaysPressedAfterThePlayerLeaves) {
  LogCapture log;
  build();
  EXPECT_TRUE(log.errors().empty()) << testing::PrintToString(log.errors());
  EXPECT_TRUE(button->is_in_group("pressure_button"));
  EXPECT_EQ(mesh->material_override, button->inactive_material);
  auto* player = add_player("Player", kAway);
  step();
  player->set_global_position(kOnButton);
  step();
  EXPECT_TRUE(button->is_pressed());
  EXPECT_EQ(events, std::vector<bool>{true});
  ASSERT_TRUE(sound_played());
  // The stamp equals the stepper's present time, so the sound began in the very step that saw the
  // press.
  EXPECT_EQ(sound->get_meta("last_feedback_play_time_msec").as_int(), int64_t(stepper.now_msec()));
  EXPECT_TRUE(sound->is_playing());
  EXPECT_NEAR(visual->get_position().y, 0.1f - 0.08f, 1e-6f);
  EXPECT_EQ(mesh->material_override, button->active_material);

  player->set_global_position(kAway);
  step(2);
  player->set_global_position(kOnButton);
  step(2);
  EXPECT_TRUE(button->is_pressed());
  EXPECT_EQ(events, std::vector<bool>{true}) << "press sound and event come once";

  sound->remove_meta("last_feedback_play_time_msec");
  button->reset_button();
  EXPECT_FALSE(button->is_pressed());
  EXPECT_EQ(events, (std::vector<bool>{true, false}));
  EXPECT_FALSE(sound_played()) << "a reset plays nothing";
  EXPECT_NEAR(visual->get_position().y, 0.1f, 1e-6f);
  EXPECT_EQ(mesh->material_override, button->inactive_material);
  button->reset_button();
  EXPECT_EQ(events.size(), 2u) << "the same state emits nothing";
}

TEST_F(PressureButtonTest, UnlatchedButtonReleasesWhenTheLastPlayerLeaves) {
  build({.hold_pressed = false});
  auto* first = add_player("Player", kAway);
  // These bodies count as players by their name, so both must be called Player; a separate parent
  // keeps them from being siblings with the same name.
  auto* other_root = scene->create_child<Node3D>("Other");
  auto* second = add_player("Player", kAway + Vector3(0, 0, 3), other_root);
  step();
  first->set_global_position(kOnButton);
  second->set_global_position(kOnButton + Vector3(0.5f, 0, 0));
  step();
  ASSERT_TRUE(button->is_pressed());
  first->set_global_position(kAway);
  step();
  EXPECT_TRUE(button->is_pressed()) << "another player still stands on it";
  second->set_global_position(kAway + Vector3(0, 0, 3));
  step();
  EXPECT_FALSE(button->is_pressed());
  EXPECT_EQ(events, (std::vector<bool>{true, false}));
}

TEST_F(PressureButtonTest, ThePlayerControllerPressesItWhateverItsName) {
  build();
  LogCapture quiet;  // a bare controller reports its missing camera and model
  auto* hero = add<PlayerController>("Hero", kAway, std::make_shared<CapsuleShape3D>());
  // Layer 2 is within the area's mask of 6; on a layer outside the mask he would go unseen
  // whatever his type.
  hero->set_collision_layer(2);
  step();
  hero->set_global_position(kOnButton);
  step();
  EXPECT_TRUE(button->is_pressed());
}

TEST_F(PressureButtonTest, OnlyThePlayerPressesIt) {
  build();
  auto* ball = add_ball("Ball", kAway);
  auto* walker = add_player("Walker", kAway + Vector3(0, 0, 3));
  walker->add_to_group("player");  // groups do not count for the button
  step();
  ball->set_global_position(kOnButton);
  walker->set_global_position(kOnButton);
  step(3);
  EXPECT_FALSE(button->is_pressed());
  EXPECT_TRUE(events.empty());
}

TEST_F(PressureButtonTest, AuthoredGapsAreReportedOnceAtReady) {
  struct Case {
    Authoring authoring;
    std::vector<std::string> errors;
  } cases[] = {
      {{.area = false}, {"PressureButton is missing its authored ButtonArea."}},
      {{.sound = false}, {"PressureButton is missing its authored PressureButtonPressedPlayer."}},
      {{.stream = false}, {"PressureButton PressureButtonPressedPlayer requires an authored audio stream."}},
  };
  for (const Case& c : cases) {
    tree().set_current_scene(std::make_unique<Node3D>());
    scene = static_cast<Node3D*>(tree().get_current_scene());
    // build() assigns sound only when that part is wanted, so the pointer into the last scene
    // would otherwise stay behind.
    sound = nullptr;
    LogCapture log;
    build(c.authoring);
    // The steps give a repeat in every frame the chance to show; the list would then hold more
    // than its one message.
    step(2);
    EXPECT_EQ(log.errors(), c.errors);
  }
  // Pressed without a sound player: the press goes on and says why it is silent.
  LogCapture log;
  // This is the button of the last row, which has a player node but no stream: pressing it adds no
  // message. The one built below without the node does log on the press.
  button->set_pressed(true);
  EXPECT_TRUE(button->is_pressed());
  EXPECT_EQ(log.errors(), std::vector<std::string>{});
  tree().set_current_scene(std::make_unique<Node3D>());
  scene = static_cast<Node3D*>(tree().get_current_scene());
  sound = nullptr;
  build({.sound = false});
  // Drops the start-up message about the absent node, leaving just what the press logs.
  log.clear();
  button->set_pressed(true);
  EXPECT_EQ(log.errors(),
            std::vector<std::string>{"PressureButton cannot play press feedback because the authored audio node is missing."});
}

}  // namespace
}  // namespace qv::test
