// Mixing cost of many playing sources: 2D and 3D players on several buses, resampled by pitch.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "engine/audio/audio_server.h"
#include "engine/audio/audio_stream.h"
#include "engine/audio/audio_stream_player.h"
#include "engine/core/display_server.h"
#include "engine/core/os.h"
#include "engine/core/project_settings.h"
#include "engine/core/scene_tree.h"

namespace {

std::shared_ptr<qv::AudioStreamWAV> looping_tone(int channels, double hz) {
  qv::AudioPCM pcm;
  pcm.channels = channels;
  pcm.sample_rate = 44100;
  pcm.samples.resize(size_t(44100 * channels));
  for (size_t i = 0; i < pcm.samples.size(); ++i)
    pcm.samples[i] = int16_t(8000.0 * std::sin(6.283185307 * hz * double(i / size_t(channels)) / 44100.0));
  auto stream = qv::AudioStreamWAV::from_pcm(std::move(pcm));
  stream->loop = true;
  return stream;
}

void BM_MixPlayingSources(benchmark::State& state) {
  auto project = std::make_shared<qv::ProjectSettings>();
  project->audio_buses = {{"Master"}, {"Music"}, {"UI"}, {"SFX"}};
  qv::SceneTreeOptions options;
  options.project = project;
  qv::SceneTree tree(std::move(options));
  qv::AudioServer& server = tree.extension<qv::AudioServer>();
  auto* camera = tree.get_root()->create_child<qv::Node3D>("Camera");
  tree.get_root()->set_camera_3d(camera);
  const char* buses[] = {"Music", "UI", "SFX"};
  const int sources = int(state.range(0));
  for (int i = 0; i < sources; ++i) {
    qv::AudioPlayback* p = nullptr;
    if (i % 2) {
      auto* p3d = tree.get_root()->create_child<qv::AudioStreamPlayer3D>("Positional");
      p3d->set_position({float(i % 7) - 3.0f, 0.0f, -float(i)});
      p = p3d;
    } else {
      p = tree.get_root()->create_child<qv::AudioStreamPlayer>("Player");
    }
    p->stream = looping_tone(1 + i % 2, 220.0 + 20.0 * i);
    p->bus = buses[i % 3];
    p->pitch_scale = 0.8f + 0.02f * float(i);
    p->play();
  }
  std::vector<float> out(2 * qv::AudioServer::BLOCK_FRAMES);
  for (auto _ : state) {
    server.mix(out.data(), qv::AudioServer::BLOCK_FRAMES);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * qv::AudioServer::BLOCK_FRAMES);
  state.counters["x_realtime"] = benchmark::Counter(
      double(state.iterations()) * qv::AudioServer::BLOCK_FRAMES / qv::AudioServer::MIX_RATE, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixPlayingSources)->Arg(1)->Arg(32);

}  // namespace
