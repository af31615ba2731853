#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_server.h"
#include "engine/core/log.h"

namespace qv {

namespace {

/// One OpenAL source fed by a queue of short buffers that the mixer refills as the device plays
/// them. Gains, buses and pitch are all the mixer's; the source itself always plays at unity.
/// The queue holds a little more than two frames' worth of sound, so latency stays low at a
/// steady frame rate and grows only while frames are slow.
class OpenALBackend : public AudioBackend {
 public:
  static constexpr int BUFFER_COUNT = 24;
  static constexpr int BUFFER_FRAMES = 512;
  static constexpr double MIN_AHEAD_SECONDS = 0.035;
  static constexpr double MAX_AHEAD_SECONDS = 0.25;

  ~OpenALBackend() override {
    if (_context) {
      alSourceStop(_source);
      alSourcei(_source, AL_BUFFER, 0);
      alDeleteSources(1, &_source);
      alDeleteBuffers(BUFFER_COUNT, _buffers.data());
      alcMakeContextCurrent(nullptr);
      alcDestroyContext(_context);
    }
    if (_device) alcCloseDevice(_device);
  }

  bool open(std::string& error) {
    _device = alcOpenDevice(nullptr);
    if (!_device) {
      error = "no audio device could be opened";
      return false;
    }
    const ALCint attributes[] = {ALC_FREQUENCY, AudioServer::MIX_RATE, 0};
    _context = alcCreateContext(_device, attributes);
    if (!_context || !alcMakeContextCurrent(_context)) {
      error = "the audio device refused a context";
      return false;
    }
    alGetError();
    alGenSources(1, &_source);
    alGenBuffers(BUFFER_COUNT, _buffers.data());
    if (alGetError() != AL_NO_ERROR) {
      error = "the audio device refused a source";
      return false;
    }
    alSourcef(_source, AL_GAIN, 1.0f);
    alSourcei(_source, AL_SOURCE_RELATIVE, AL_TRUE);
    _free.assign(_buffers.begin(), _buffers.end());
    return true;
  }

  const char* name() const override { return "openal"; }

  void update(AudioServer& server, double delta) override {
    ALint processed = 0;
    alGetSourcei(_source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0) {
      ALuint buffer = 0;
      alSourceUnqueueBuffers(_source, 1, &buffer);
      _free.push_back(buffer);
    }
    // Smoothed frame time decides how far ahead to mix.
    _frame_seconds = _frame_seconds * 0.9 + std::clamp(delta, 0.0, MAX_AHEAD_SECONDS) * 0.1;
    double ahead = std::clamp(2.5 * _frame_seconds, MIN_AHEAD_SECONDS, MAX_AHEAD_SECONDS);
    int wanted = std::min(BUFFER_COUNT, int(std::ceil(ahead * AudioServer::MIX_RATE / BUFFER_FRAMES)));
    while (int(_buffers.size() - _free.size()) < wanted && !_free.empty()) {
      ALuint buffer = _free.back();
      _free.pop_back();
      _fill(server, buffer);
      alSourceQueueBuffers(_source, 1, &buffer);
    }
    // Started, or drained by a long frame: the source stopped, so start it again.
    ALint state = AL_PLAYING;
    alGetSourcei(_source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) alSourcePlay(_source);
  }

 private:
  void _fill(AudioServer& server, ALuint buffer) {
    server.mix(_mix.data(), BUFFER_FRAMES);
    for (size_t i = 0; i < _mix.size(); ++i)
      _pcm[i] = int16_t(std::clamp(_mix[i], -1.0f, 1.0f) * 32767.0f);
    alBufferData(buffer, AL_FORMAT_STEREO16, _pcm.data(), ALsizei(_pcm.size() * sizeof(int16_t)),
                 AudioServer::MIX_RATE);
  }

  ALCdevice* _device = nullptr;
  ALCcontext* _context = nullptr;
  ALuint _source = 0;
  std::array<ALuint, BUFFER_COUNT> _buffers{};
  std::vector<ALuint> _free;
  double _frame_seconds = 1.0 / 60.0;
  std::vector<float> _mix = std::vector<float>(2 * BUFFER_FRAMES);
  std::vector<int16_t> _pcm = std::vector<int16_t>(2 * BUFFER_FRAMES);
};

}  // namespace

std::unique_ptr<AudioBackend> create_openal_backend(std::string& error) {
  auto backend = std::make_unique<OpenALBackend>();
  if (!backend->open(error)) return nullptr;
  return backend;
}

}  // namespace qv
