// Mixing cost of many playing sources: 2D and 3D players on several buses, resampled by pitch;
// and of one music track streamed from its file (decoding included) against the same track
// decoded whole beforehand. Tracks resolve through the default data folders.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "engine/audio/audio_server.h"
#include "engine/audio/audio_stream.h"
#include "engine/audio/audio_stream_player.h"
#include "engine/core/display_server.h"
#include "engine/core/os.h"
#include "engine/core/files.h"
#include "engine/core/project_settings.h"
#include "engine/core/resource.h"
#include "engine/core/scene_tree.h"

namespace {

// Makes one second of a sine at `hz`, channels interleaved, set to loop. A whole number of hertz
// fits whole cycles into the 44100 frames, so the loop point has no jump; the tones asked for
// below (220, 240 and so on) are whole.
std::shared_ptr<qv::AudioStreamWAV> looping_tone(int channels, double hz) {
  qv::AudioPCM pcm;
  pcm.channels = channels;
  pcm.sample_rate = 44100;
  pcm.samples.resize(size_t(44100 * channels));
  // The integer division turns a sample index into a frame index, so both channels of a stereo
  // frame get the same value: samples 6 and 7 both belong to frame 3.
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
    // Odd sources are positional with stereo tones, even ones plain with mono tones. 32 sources
    // make 16 of each, while the single-source case measures one plain mono player on Music.
    if (i % 2) {
      auto* p3d = tree.get_root()->create_child<qv::AudioStreamPlayer3D>("Positional");
      p3d->set_position({float(i % 7) - 3.0f, 0.0f, -float(i)});
      p = p3d;
    } else {
      p = tree.get_root()->create_child<qv::AudioStreamPlayer>("Player");
    }
    p->stream = looping_tone(1 + i % 2, 220.0 + 20.0 * i);
    p->bus = buses[i % 3];
    // Source 10 plays at pitch 1.0; with 32 sources the pitches run from 0.8 to 1.42.
    p->pitch_scale = 0.8f + 0.02f * float(i);
    p->play();
  }
  // Two floats per frame, allocated once so that the timed loop holds nothing but the mix.
  std::vector<float> out(2 * qv::AudioServer::BLOCK_FRAMES);
  for (auto _ : state) {
    server.mix(out.data(), qv::AudioServer::BLOCK_FRAMES);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * qv::AudioServer::BLOCK_FRAMES);
  // Seconds of audio mixed per second of measured time: kIsRate divides the audio length by the
  // time, so a value of 200 means that one second of sound costs 5 ms.
  state.counters["x_realtime"] = benchmark::Counter(
      double(state.iterations()) * qv::AudioServer::BLOCK_FRAMES / qv::AudioServer::MIX_RATE, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixPlayingSources)->Arg(1)->Arg(32);

// Returns the track as the resource loader gives it, or decoded whole when `streamed` is false. On
// a null result the caller skips the case with the text in `error`.
std::shared_ptr<qv::AudioStream> music_track(qv::SceneTree& tree, const std::string& path, bool streamed,
                                             std::string& error) {
  tree.resources().set_data_roots(qv::default_data_roots());
  auto stream = tree.resources().load_as<qv::AudioStream>(path);
  if (!stream) {
    error = "no music track " + path;
    return nullptr;
  }
  if (streamed) return stream;
  // Here the loaded stream serves only to find the file on disk; its bytes are read again and
  // decoded in full, before the timed loop starts.
  const std::string file = stream->get_streamed_file()->file_path;
  auto bytes = qv::read_binary_file(file, &error, qv::kMaxSoundFileBytes);
  if (!bytes) return nullptr;
  std::shared_ptr<qv::AudioStream> whole;
  // The ending of the path picks the decoder, and whatever does not end in .ogg is taken for MP3.
  if (path.ends_with(".ogg")) whole = qv::decode_ogg_vorbis(*bytes, error);
  else whole = qv::decode_mp3(*bytes, error);
  return whole;
}

void BM_MixMusicTrack(benchmark::State& state, const char* path, bool streamed) {
  auto project = std::make_shared<qv::ProjectSettings>();
  project->audio_buses = {{"Master"}, {"Music"}};
  qv::SceneTreeOptions options;
  options.project = project;
  qv::SceneTree tree(std::move(options));
  qv::AudioServer& server = tree.extension<qv::AudioServer>();
  std::string error;
  auto stream = music_track(tree, path, streamed, error);
  if (!stream) {
    state.SkipWithError(error.c_str());
    return;
  }
  // The loop may mix more audio than the track holds; without looping, the later iterations would
  // measure a player that has finished.
  stream->loop = true;
  auto* player = tree.get_root()->create_child<qv::AudioStreamPlayer>("Music");
  player->stream = stream;
  player->bus = "Music";
  player->play();
  std::vector<float> out(2 * qv::AudioServer::BLOCK_FRAMES);
  for (auto _ : state) {
    server.mix(out.data(), qv::AudioServer::BLOCK_FRAMES);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["x_realtime"] = benchmark::Counter(
      double(state.iterations()) * qv::AudioServer::BLOCK_FRAMES / qv::AudioServer::MIX_RATE, benchmark::Counter::kIsRate);
}
// Each track is registered twice with the same path, so the gap between its two x_realtime values
// is the cost of streaming it.
BENCHMARK_CAPTURE(BM_MixMusicTrack, ogg_streamed, "assets/audio/music/gameplay_bright_stars_loop.ogg", true);
BENCHMARK_CAPTURE(BM_MixMusicTrack, ogg_decoded, "assets/audio/music/gameplay_bright_stars_loop.ogg", false);
BENCHMARK_CAPTURE(BM_MixMusicTrack, mp3_streamed, "assets/audio/music/menu_theme_loop.mp3", true);
BENCHMARK_CAPTURE(BM_MixMusicTrack, mp3_decoded, "assets/audio/music/menu_theme_loop.mp3", false);

}  // namespace
