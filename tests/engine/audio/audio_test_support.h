/*
 * Builds interleaved 16-bit sine samples in memory and puts an audio server on a headless
 * stepper's tree, so that tests play sound by stepping frames. The fixture's constructor hands the
 * bus project to the stepper and then installs audio on the tree that results. The accessors and
 * the player helper all go through that one tree.
 */
#pragma once
// Shared fixture of the audio tests: a headless tree with the game's four buses and a tone maker.

#include <cmath>
#include <memory>

#include "engine/audio/audio_module.h"
#include "engine/audio/audio_server.h"
#include "engine/audio/audio_stream.h"
#include "engine/audio/audio_stream_player.h"
#include "engine/core/project_settings.h"
#include "tests/support/headless_stepper.h"

namespace qv::test {

/// A sine tone of `seconds` at `amplitude` (0..1).
inline AudioPCM make_tone(double seconds, int channels = 1, int rate = 44100, float amplitude = 0.25f,
                          float hz = 440.0f) {
  AudioPCM pcm;
  pcm.sample_rate = rate;
  pcm.channels = channels;
  // Rounding keeps a product that lands just under a whole number from losing a frame: 0.5 s at
  // 44100 gives 22050.
  int64_t frames = int64_t(std::llround(seconds * rate));
  pcm.samples.resize(size_t(frames * channels));
  for (int64_t f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c)
      pcm.samples[size_t(f * channels + c)] =
          int16_t(std::lround(amplitude * 32767.0f * std::sin(6.2831853f * hz * float(f) / float(rate))));
  return pcm;
}

inline std::shared_ptr<ProjectSettings> game_buses_project() {
  auto project = std::make_shared<ProjectSettings>();
  project->audio_buses = {{"Master"}, {"Music"}, {"UI"}, {"SFX"}};
  return project;
}

class AudioFixture {
 public:
  AudioFixture() : stepper(StepperOptions{{}, game_buses_project()}) { install_audio(tree(), false); }

  SceneTree& tree() { return stepper.tree(); }
  AudioServer& server() { return tree().extension<AudioServer>(); }
  int bus(const char* name) { return server().get_bus_index(name); }

  // The player is returned idle, so the test must call play() itself.
  AudioStreamPlayer* add_player(std::shared_ptr<AudioStream> stream, const char* bus_name = "SFX") {
    auto* p = tree().get_root()->create_child<AudioStreamPlayer>("Player");
    p->stream = std::move(stream);
    p->bus = bus_name;
    return p;
  }

  HeadlessStepper stepper;
};

}  // namespace qv::test
