/*
 * Checks players, buses and the audio server by moving time forward by hand and then reading what
 * was heard. Most cases build their own AudioFixture, give a player a generated tone, call play(),
 * and step 1/60 s frames. They then compare the player's position, playing state and finished
 * signal with the bus meters, so a sound can be silent and still be shown to run. The positional
 * cases ask the attenuation curve directly or pull stereo samples from the server. The last case
 * installs audio on a bare stepper, to see what happens when no device opens.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/log.h"

#include "engine/core/scene_tree.h"
#include "tests/engine/audio/audio_test_support.h"

namespace qv::test {
namespace {

// The project's four buses put Master at index 0, which later tests rely on when they read meter 0
// directly. Muting Music must leave UI unmuted.
TEST(AudioBuses, ComeFromTheProjectAndAnswerMissingNamesWithMinusOne) {
  AudioFixture fx;
  AudioServer& s = fx.server();
  ASSERT_EQ(s.get_bus_count(), 4);
  EXPECT_EQ(s.get_bus_index("Master"), 0);
  EXPECT_EQ(s.get_bus_index("SFX"), 3);
  EXPECT_EQ(s.get_bus_index("Voices"), -1);
  EXPECT_EQ(s.get_bus_send(s.get_bus_index("Music")), "Master");
  s.set_bus_mute(fx.bus("Music"), true);
  EXPECT_TRUE(s.is_bus_mute(fx.bus("Music")));
  EXPECT_FALSE(s.is_bus_mute(fx.bus("UI")));
  s.set_bus_volume_db(fx.bus("UI"), -6.0f);
  EXPECT_FLOAT_EQ(s.get_bus_volume_db(fx.bus("UI")), -6.0f);
}

// The tone is followed along its route: it shows on SFX and again on Master, while Music, which is
// not on that route, stays at exactly zero.
TEST(AudioPlayer, PlayedStreamSoundsOnItsBusAndMaster) {
  AudioFixture fx;
  auto* p = fx.add_player(AudioStreamWAV::from_pcm(make_tone(1.0)), "SFX");
  p->play();
  fx.stepper.step_frames(10);
  EXPECT_TRUE(p->is_playing());
  EXPECT_GT(fx.server().get_bus_meter(fx.bus("SFX")).rms(), 0.1);
  EXPECT_GT(fx.server().get_bus_meter(fx.bus("Master")).rms(), 0.1);
  EXPECT_EQ(fx.server().get_bus_meter(fx.bus("Music")).peak, 0.0f);
  EXPECT_NEAR(p->get_playback_position(), 10.0 / 60.0, 1e-3);
}

// Muting cuts a bus's output, not the playback feeding it. The position still reaches 10/60 s, and
// after unmuting the tone is heard without another play() call.
TEST(AudioPlayer, BusMuteSilencesButTimeGoesOn) {
  AudioFixture fx;
  auto* p = fx.add_player(AudioStreamWAV::from_pcm(make_tone(1.0)), "Music");
  fx.server().set_bus_mute(fx.bus("Music"), true);
  p->play();
  fx.stepper.step_frames(10);
  EXPECT_EQ(fx.server().get_bus_meter(fx.bus("Music")).peak, 0.0f);
  EXPECT_EQ(fx.server().get_bus_meter(fx.bus("Master")).peak, 0.0f);
  EXPECT_NEAR(p->get_playback_position(), 10.0 / 60.0, 1e-3);

  fx.server().set_bus_mute(fx.bus("Music"), false);
  fx.stepper.step_frames(2);
  EXPECT_GT(fx.server().get_bus_meter(fx.bus("Master")).peak, 0.2f);
}

TEST(AudioPlayer, StreamPausedKeepsItsPositionAndGoesOnFromThere) {
  AudioFixture fx;
  auto* p = fx.add_player(AudioStreamWAV::from_pcm(make_tone(1.0)));
  p->play();
  fx.stepper.step_frames(12);
  p->stream_paused = true;
  double held = p->get_playback_position();
  // The first 12 frames were audible, so without this reset the meter could still hold their peak
  // and the zero check below would fail.
  fx.server().reset_bus_meters();
  fx.stepper.step_frames(30);
  EXPECT_DOUBLE_EQ(p->get_playback_position(), held);
  EXPECT_TRUE(p->is_playing());
  EXPECT_EQ(fx.server().get_bus_meter(0).peak, 0.0f);
  p->stream_paused = false;
  fx.stepper.step_frames(6);
  // Six frames add 0.1 s to the held 0.2 s; a player that restarted from the beginning would stand
  // at 0.1 s instead.
  EXPECT_NEAR(p->get_playback_position(), held + 0.1, 1e-3);
}

TEST(AudioPlayer, PitchScaleChangesTheDuration) {
  struct Case {
    float pitch;
    int expected_frames;  // frames of 1/60 s until a 1 s stream finishes
  };
  // Playing time is the stream's length divided by the pitch: at 0.5 a 1 s tone takes 2 s, which
  // is 120 frames.
  for (Case c : {Case{1.0f, 60}, Case{2.0f, 30}, Case{0.5f, 120}}) {
    AudioFixture fx;
    auto* p = fx.add_player(AudioStreamWAV::from_pcm(make_tone(1.0)));
    p->pitch_scale = c.pitch;
    int finished_at = -1, frame = 0;
    // The callback reads the loop counter by reference, so finished_at is the number of the step
    // in which the signal fired. Counting from 1 makes that equal to the frames stepped; if
    // nothing fires within 200 steps it stays -1 and the comparison fails.
    p->finished.connect(nullptr, [&] { finished_at = frame; });
    p->play();
    for (frame = 1; frame <= 200 && finished_at < 0; ++frame) fx.stepper.step_frames(1);
    EXPECT_EQ(finished_at, c.expected_frames) << "pitch " << c.pitch;
  }
}

TEST(AudioPlayer, VolumeAboveZeroDecibelsAmplifiesWithoutClamping) {
  double rms[2];
  float peak[2];
  const float volumes[2] = {0.0f, 20.0f};
  for (int i = 0; i < 2; ++i) {
    AudioFixture fx;
    auto* p = fx.add_player(AudioStreamWAV::from_pcm(make_tone(1.0)));
    p->volume_db = volumes[i];
    p->play();
    fx.stepper.step_frames(20);
    rms[i] = fx.server().get_bus_meter(fx.bus("SFX")).rms();
    peak[i] = fx.server().get_bus_meter(fx.bus("SFX")).peak;
  }
  // Gain is 10^(dB/20), so +20 dB multiplies the level by 10. The two runs differ only in volume,
  // so their ratio does not depend on the tone's own level.
  EXPECT_NEAR(rms[1] / rms[0], 10.0, 0.01);
  EXPECT_GT(peak[1], 2.4f) << "a 0.25 tone at +20 dB peaks at 2.5, not at full scale";
}

TEST(AudioPlayer, FinishedIsEmittedOnceAndLoopingNeverFinishes) {
  for (bool loop : {false, true}) {
    AudioFixture fx;
    auto stream = AudioStreamWAV::from_pcm(make_tone(0.25));
    stream->loop = loop;
    auto* p = fx.add_player(stream);
    int finished = 0;
    p->finished.connect(nullptr, [&] { ++finished; });
    p->play();
    // The 0.25 s tone lasts 15 frames, so 120 frames leave room for eight passes. That is enough
    // to expose a repeated finished signal, or a looping position that fails to wrap.
    fx.stepper.step_frames(120);
    EXPECT_EQ(finished, loop ? 0 : 1) << "loop " << loop;
    EXPECT_EQ(p->is_playing(), loop);
    if (loop) {
      EXPECT_LT(p->get_playback_position(), 0.25);
    }
  }
}

TEST(AudioPlayer, LoopRegionRepeatsOnlyItsPart) {
  AudioFixture fx;
  auto stream = AudioStreamWAV::from_pcm(make_tone(1.0));
  stream->loop = true;
  stream->loop_begin = 22050;  // 0.5 s
  auto* p = fx.add_player(stream);
  p->play();
  fx.stepper.step_frames(75);  // 1.25 s: 0.25 s past the end, so 0.75 s into the stream
  // Wrapping returns to loop_begin, not to zero: 0.5 + (1.25 - 1.0) = 0.75 s. A loop over the
  // whole stream would stand at 0.25 s here. With loop_end left alone, the region runs to the end
  // of the stream.
  EXPECT_NEAR(p->get_playback_position(), 0.75, 1e-3);
}

TEST(AudioPlayer, PausedWithTheTreeUnlessAlways) {
  struct Case {
    Node::ProcessMode mode;
    bool advances_while_paused;
  };
  for (Case c : {Case{Node::ProcessMode::INHERIT, false}, Case{Node::ProcessMode::PAUSABLE, false},
                 Case{Node::ProcessMode::ALWAYS, true}}) {
    AudioFixture fx;
    auto* p = fx.add_player(AudioStreamWAV::from_pcm(make_tone(2.0)));
    p->set_process_mode(c.mode);
    p->play();
    fx.stepper.step_frames(6);
    fx.tree().set_pause(true);
    fx.stepper.step_frames(30);
    // Six frames before the pause give 0.1 s. Only ALWAYS also counts the 30 paused frames,
    // reaching 0.6 s; the six after the pause then add 0.1 s in every mode.
    EXPECT_NEAR(p->get_playback_position(), c.advances_while_paused ? 0.6 : 0.1, 1e-3) << int(c.mode);
    fx.tree().set_pause(false);
    fx.stepper.step_frames(6);
    EXPECT_NEAR(p->get_playback_position(), c.advances_while_paused ? 0.7 : 0.2, 1e-3) << int(c.mode);
  }
}

TEST(AudioPlayer, AutoplayStartsOnEnteringAndLeavingTheTreeStops) {
  AudioFixture fx;
  auto node = std::make_unique<AudioStreamPlayer>();
  node->stream = AudioStreamWAV::from_pcm(make_tone(1.0));
  // The stream and autoplay have to be set before add_child, because entering the tree is what
  // starts the sound.
  node->autoplay = true;
  auto* p = static_cast<AudioStreamPlayer*>(fx.tree().get_root()->add_child(std::move(node)));
  EXPECT_TRUE(p->is_playing());
  fx.stepper.step_frames(3);
  // Holding the removed node keeps p valid for the checks below; dropping the returned pointer
  // would destroy the player.
  std::unique_ptr<Node> detached = fx.tree().get_root()->remove_child(p);
  EXPECT_FALSE(p->is_playing());
  EXPECT_EQ(p->get_playback_position(), 0.0);
}

// Calling play() with a null stream does nothing, and finished is not emitted either, so code
// waiting for that signal gets no call.
TEST(AudioPlayer, WithoutAStreamItIsSilentAndNeverPlays) {
  AudioFixture fx;
  auto* p = fx.add_player(nullptr);
  int finished = 0;
  p->finished.connect(nullptr, [&] { ++finished; });
  p->play();
  fx.stepper.step_frames(5);
  EXPECT_FALSE(p->is_playing());
  EXPECT_EQ(finished, 0);
  EXPECT_EQ(fx.server().get_bus_meter(0).peak, 0.0f);
}

TEST(AudioPlayer, UnknownBusPlaysOnMaster) {
  AudioFixture fx;
  auto* p = fx.add_player(AudioStreamWAV::from_pcm(make_tone(1.0)), "Nowhere");
  p->play();
  fx.stepper.step_frames(3);
  // The sound falls back to bus 0, Master, rather than being lost. The 0.2 bound lies just under
  // the tone's 0.25 peak.
  EXPECT_GT(fx.server().get_bus_meter(0).peak, 0.2f);
}

// --- Positional players ---------------------------------------------------------------------------

struct StereoLevels {
  double left = 0.0, right = 0.0;
};

// Returns the RMS level of each ear, taken from interleaved samples: frame f has left at 2f and
// right at 2f + 1. It mixes without stepping the tree, and each call moves the playing streams on.
// The frame count must be above zero, since it is the divisor.
StereoLevels mix_levels(AudioServer& server, int frames = 4410) {
  std::vector<float> out(size_t(2 * frames));
  server.mix(out.data(), frames);
  StereoLevels l;
  for (int f = 0; f < frames; ++f) {
    l.left += double(out[size_t(2 * f)]) * out[size_t(2 * f)];
    l.right += double(out[size_t(2 * f + 1)]) * out[size_t(2 * f + 1)];
  }
  l.left = std::sqrt(l.left / frames);
  l.right = std::sqrt(l.right / frames);
  return l;
}

TEST(AudioPlayer3D, AttenuationModelsFallWithDistanceAndStopAtMaxDistance) {
  AudioStreamPlayer3D p;
  p.unit_size = 2.0f;
  p.max_distance = 40.0f;
  using A = AudioStreamPlayer3D;
  for (A::AttenuationModel m : {A::ATTENUATION_INVERSE_DISTANCE, A::ATTENUATION_INVERSE_SQUARE_DISTANCE,
                                A::ATTENUATION_LOGARITHMIC, A::ATTENUATION_LINEAR}) {
    p.attenuation_model = m;
    // Full gain at distance zero means the inverse and logarithmic curves must be capped, as they
    // would otherwise grow without limit near the source.
    EXPECT_NEAR(p.attenuation_at(0.0f), 1.0f, 1e-6f) << m;
    EXPECT_GT(p.attenuation_at(4.0f), p.attenuation_at(16.0f)) << m;
    EXPECT_EQ(p.attenuation_at(41.0f), 0.0f) << m;
  }
  p.attenuation_model = A::ATTENUATION_INVERSE_DISTANCE;
  // Inverse distance is unit_size / distance, here 2 / 8.
  EXPECT_NEAR(p.attenuation_at(8.0f), 0.25f, 1e-6f);
}

TEST(AudioPlayer3D, HeardFromTheCurrentCamera) {
  AudioFixture fx;
  auto* camera = fx.tree().get_root()->create_child<Node3D>("Camera");
  fx.tree().get_root()->set_camera_3d(camera);
  auto* p = fx.tree().get_root()->create_child<AudioStreamPlayer3D>("Positional");
  p->stream = AudioStreamWAV::from_pcm(make_tone(2.0));
  p->unit_size = 1.0f;
  p->set_position({4.0f, 0.0f, 0.0f});  // to the camera's right
  p->play();

  StereoLevels far_right = mix_levels(fx.server());
  EXPECT_GT(far_right.right, far_right.left * 1.5) << "a source on the right is louder in the right ear";

  camera->set_position({3.0f, 0.0f, 0.0f});  // the listener walks up to it
  // The tree is not stepped between the two measurements, so the mix itself must pick up the
  // camera's move. The source stays on the right, so comparing the right ear with itself keeps
  // panning out of the ratio.
  StereoLevels near = mix_levels(fx.server());
  EXPECT_NEAR(near.right / far_right.right, 4.0, 0.05) << "inverse distance: 4 units to 1 unit";
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

TEST(AudioDevice, WithoutADeviceTheGameRunsSilentAfterOneWarning) {
  // No driver by this name exists, so the device cannot open, whatever the machine has.
  setenv("ALSOFT_DRIVERS", "quorvel_no_such_driver", 1);
  HeadlessStepper stepper(StepperOptions{{}, game_buses_project()});
  // Capture begins before install_audio, so the single warning counted below is the one raised
  // while installing.
  LogCapture log;
  install_audio(stepper.tree(), true);
  ASSERT_EQ(log.warnings().size(), 1u);
  EXPECT_NE(log.warnings()[0].find("Audio is off"), std::string::npos) << log.warnings()[0];
  AudioServer& server = stepper.tree().extension<AudioServer>();
  EXPECT_STREQ(server.get_backend_name(), "null");

  auto* p = stepper.tree().get_root()->create_child<AudioStreamPlayer>("Player");
  p->stream = AudioStreamWAV::from_pcm(make_tone(0.5));
  int finished = 0;
  p->finished.connect(nullptr, [&] { ++finished; });
  p->play();
  // The 0.5 s tone needs 30 frames, and 40 leave a margin. Time must advance on the null backend
  // too, or game logic waiting for finished would hang.
  stepper.step_frames(40);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(log.warnings().size(), 1u);
}

}  // namespace
}  // namespace qv::test
