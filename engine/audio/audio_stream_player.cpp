/*
 * Turns playing voices into samples added to a stereo float buffer, and registers the properties
 * of both player nodes. play() binds a voice to the current stream and opens a decoding window if
 * that stream is file-backed; each _mix_into call then readies the frames it needs, works out
 * gains and loop bounds, and resamples from the stored position. That position counts frames of
 * the source data, not output frames, and carries from one block to the next. Entering the tree
 * registers the player with the audio server; leaving it unregisters the player and ends the
 * voice.
 */
#include "engine/audio/audio_stream_player.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_server.h"
#include "engine/audio/audio_stream_window.h"
#include "engine/core/class_registry.h"
#include "engine/core/scene_tree.h"
#include "engine/core/viewport.h"

namespace qv {

namespace {

// AudioPlayback is not a registered class itself, so each node type registers these inherited
// fields under its own name.
template <typename T>
void define_playback_settings(ClassBuilder<T>& c) {
  c.template property<std::shared_ptr<AudioStream>>("stream", &T::stream);
  c.template property<std::string>("bus", &T::bus);
  c.template property<float>("volume_db", &T::volume_db);
  c.template property<float>("pitch_scale", &T::pitch_scale);
  c.template property<bool>("autoplay", &T::autoplay);
  c.template property<bool>("stream_paused", &T::stream_paused);
}

}  // namespace

QV_REGISTER_CLASS(AudioStreamPlayer) { define_playback_settings(c); }

QV_REGISTER_CLASS(AudioStreamPlayer3D) {
  define_playback_settings(c);
  c.enum_property("attenuation_model", &AudioStreamPlayer3D::attenuation_model,
                  {{"ATTENUATION_INVERSE_DISTANCE", AudioStreamPlayer3D::ATTENUATION_INVERSE_DISTANCE},
                   {"ATTENUATION_INVERSE_SQUARE_DISTANCE", AudioStreamPlayer3D::ATTENUATION_INVERSE_SQUARE_DISTANCE},
                   {"ATTENUATION_LOGARITHMIC", AudioStreamPlayer3D::ATTENUATION_LOGARITHMIC},
                   {"ATTENUATION_LINEAR", AudioStreamPlayer3D::ATTENUATION_LINEAR},
                   {"ATTENUATION_DISABLED", AudioStreamPlayer3D::ATTENUATION_DISABLED}});
  c.property("unit_size", &AudioStreamPlayer3D::unit_size);
  c.property("max_distance", &AudioStreamPlayer3D::max_distance);
  c.property("panning_strength", &AudioStreamPlayer3D::panning_strength);
}

namespace {

/// Frame access of the mix: decoded data, or the window of a streamed sound.
template <int Channels>
struct DecodedFrames {
  const int16_t* data;
  const int16_t* at(int64_t i) const { return data + i * Channels; }
};

// Valid only for frames the window was prepared with, so _prepare_streamed must run before the mix
// reads through this.
struct StreamedFrames {
  const AudioStreamWindow& window;
  const int16_t* at(int64_t i) const { return window.frame(i); }
};

/// What one mix of a voice reads: its gains, speed and the part of the data it plays.
struct VoiceMix {
  float left, right;
  double step;
  bool loop;
  int64_t total, loop_begin, loop_end;
};

/// Resamples by linear interpolation into the buffer from `pos` on; true when a stream that does
/// not loop ended. The channel count is a template argument, so the loop does not test it.
template <bool Stereo, typename Frames>
bool mix_voice(const Frames& data, const VoiceMix& voice, double& pos, float* buffer, int frames) {
  const VoiceMix v = voice;  // a local copy: stores into the buffer cannot alias it
  const double loop_length = double(v.loop_end - v.loop_begin);
  for (int f = 0; f < frames; ++f) {
    // Tested before reading, because a seek can leave the position exactly at the end. The rest of
    // the buffer keeps what other voices put there.
    if (!v.loop && pos >= double(v.total)) return true;
    int64_t i = int64_t(pos);
    float frac = float(pos - double(i));
    int64_t j = i + 1;
    // The last frame of a loop blends into the first one, which avoids a click at the seam.
    // Without a loop, the last frame blends toward silence.
    if (v.loop && j >= v.loop_end) j = v.loop_begin;
    const int16_t* a = data.at(i);
    float al = a[0], ar = Stereo ? a[1] : a[0];
    float bl = 0.0f, br = 0.0f;
    if (j < v.total) {
      const int16_t* b = data.at(j);
      bl = b[0];
      br = Stereo ? b[1] : b[0];
    }
    // With neighbouring samples 100 and 200 and a fraction of 0.25, the value is 125 before gain.
    buffer[2 * f] += (al + (bl - al) * frac) * v.left;
    buffer[2 * f + 1] += (ar + (br - ar) * frac) * v.right;
    pos += v.step;
    // Subtracts whole loop lengths, since a large step can pass a short loop several times. For a
    // loop from 100 to 300, position 705.5 drops three lengths to 105.5.
    if (v.loop && pos >= double(v.loop_end)) pos -= loop_length * std::floor((pos - v.loop_begin) / loop_length);
  }
  return !v.loop && pos >= double(v.total);
}

}  // namespace

// --- AudioPlayback -----------------------------------------------------------------------------

AudioPlayback::AudioPlayback() = default;

AudioPlayback::~AudioPlayback() {
  // The server refers to players by plain pointer, so it must let go of this one before the memory
  // goes away.
  if (_server) _server->_unregister(this);
}

void AudioPlayback::play(double from_position) {
  // The voice keeps its own reference, which lets _mix_into notice that `stream` was reassigned.
  _voice_stream = stream;
  _playing = stream != nullptr;  // without a stream the player stays silent
  _window.reset();
  if (stream && stream->get_streamed_file()) _window = std::make_unique<AudioStreamWindow>(stream->get_streamed_file());
  // Must follow the assignment of the voice stream, whose rate and length bound the position.
  seek(from_position);
}

void AudioPlayback::stop() {
  _end_voice();
  // Drops an end already noted but not yet signalled, so stopping does not emit `finished`.
  if (_server) std::erase(_server->_finished, this);
}

void AudioPlayback::_end_voice() {
  _playing = false;
  _position = 0.0;
  _window.reset();  // a stopped player keeps no file open and no decoded frames
}

double AudioPlayback::get_playback_position() const {
  const int rate = _voice_stream ? _voice_stream->get_sample_rate() : 0;
  return rate > 0 ? _position / rate : 0.0;
}

void AudioPlayback::seek(double to_position) {
  const AudioStream* s = _voice_stream.get();
  if (!s || s->get_frame_count() == 0) {
    _position = 0.0;
    return;
  }
  // At 44100 Hz, 1.5 seconds becomes frame 66150. The clamp is to the whole sound, not the loop
  // region; the mix wraps a position beyond the loop end.
  _position = std::clamp(to_position * s->get_sample_rate(), 0.0, double(s->get_frame_count()));
}

void AudioPlayback::_playback_enter_tree() {
  _playback_node().get_tree()->extension<AudioServer>()._register(this);
  if (autoplay) play();
}

void AudioPlayback::_playback_exit_tree() {
  if (_server) _server->_unregister(this);
  _end_voice();
}

bool AudioPlayback::_prepare_streamed(int frames, double step) {
  const AudioStream& s = *_voice_stream;
  // A step of 1.5 over 512 output frames gives 770. The extra two cover the fractional start and
  // the interpolation neighbour.
  const int64_t span = int64_t(std::ceil(step * frames)) + 2;  // every frame this mix reads, and the next
  for (;;) {
    const int64_t total = s.get_frame_count();
    if (total == 0) return false;
    int64_t begin = 0, end = total;
    if (s.loop) s.get_loop_region(begin, end);
    double pos = _position;
    if (s.loop && pos >= double(end)) pos = begin + std::fmod(pos - begin, double(end - begin));
    const int64_t first = int64_t(pos);
    _window->prepare(first, std::min(span, end - first));
    // Decoding found the data ends sooner: the loop region moved, so work it out again.
    if (s.get_frame_count() != total) continue;
    if (s.loop && first + span > end) {
      // When the block crosses the loop end, the frames after the jump are needed too. With a loop
      // from 0 to 1000, a first frame of 900 and a span of 770, that is 671 frames, capped at the
      // loop's length.
      _window->prepare_loop_start(begin, std::min(end - begin, first + span - end + 1));
      if (s.get_frame_count() != total) continue;
    }
    return true;
  }
}

bool AudioPlayback::_mix_into(float* buffer, int frames, int mix_rate) {
  if (_voice_stream != stream) {
    // The stream was replaced while playing: the old one stops, the new one waits for play().
    _end_voice();
    // False, because being replaced does not count as reaching the end.
    return false;
  }
  const AudioStream* s = _voice_stream.get();
  const AudioPCM* pcm = s ? s->get_pcm().get() : nullptr;
  const int rate = s ? s->get_sample_rate() : 0;
  // Source frames per output frame: 44100 Hz data mixed at 48000 Hz with pitch 2 advances 1.8375.
  // The 0.01 floor keeps the position moving forward at zero or negative pitch.
  const double step = std::max(0.01f, pitch_scale) * double(rate) / mix_rate;
  // Preparing a streamed sound can lower its frame count, so this has to come before the length
  // and loop bounds are read below.
  if (!s || rate <= 0 || (!pcm && !(_window && _prepare_streamed(frames, step))) || s->get_frame_count() == 0) {
    _end_voice();
    return true;  // an empty stream ends at once
  }
  VoiceMix v{};
  _spatial_gains(v.left, v.right);
  // Converts decibels to a linear factor and scales 16-bit samples to about -1..1.
  const float gain = std::pow(10.0f, volume_db / 20.0f) / 32768.0f;
  v.left *= gain;
  v.right *= gain;
  v.step = step;
  v.loop = s->loop;
  v.total = s->get_frame_count();
  v.loop_begin = 0;
  v.loop_end = v.total;
  if (v.loop) s->get_loop_region(v.loop_begin, v.loop_end);
  double pos = _position;
  // A position before the loop start is left alone, so an intro plays once before the loop takes
  // over.
  if (v.loop && pos >= double(v.loop_end))
    pos = v.loop_begin + std::fmod(pos - v.loop_begin, double(v.loop_end - v.loop_begin));

  const bool stereo = s->get_channels() == 2;
  bool ended = false;
  if (pcm) {
    const int16_t* data = pcm->samples.data();
    ended = stereo ? mix_voice<true>(DecodedFrames<2>{data}, v, pos, buffer, frames)
                   : mix_voice<false>(DecodedFrames<1>{data}, v, pos, buffer, frames);
  } else {
    const StreamedFrames data{*_window};
    ended = stereo ? mix_voice<true>(data, v, pos, buffer, frames) : mix_voice<false>(data, v, pos, buffer, frames);
  }
  _position = pos;
  if (ended) _window.reset();
  return ended;
}

// --- AudioStreamPlayer3D -------------------------------------------------------------------------

float AudioStreamPlayer3D::attenuation_at(float distance) const {
  const float unit = std::max(unit_size, 0.001f);
  // Applies to every model, ATTENUATION_DISABLED included.
  if (max_distance > 0.0f && distance > max_distance) return 0.0f;
  switch (attenuation_model) {
    case ATTENUATION_INVERSE_DISTANCE: return std::min(1.0f, unit / std::max(distance, 1e-6f));
    case ATTENUATION_INVERSE_SQUARE_DISTANCE: {
      float g = std::min(1.0f, unit / std::max(distance, 1e-6f));
      return g * g;
    }
    // Equals 1 / (1 + distance / unit), so the gain is already down to 0.5 at one unit, where
    // inverse distance is still at full level.
    case ATTENUATION_LOGARITHMIC: return std::pow(10.0f, -std::log10(1.0f + distance / unit));
    case ATTENUATION_LINEAR: {
      // With no maximum and a unit of 10, the range is 100, so distance 25 gives 0.75.
      float range = max_distance > 0.0f ? max_distance : 10.0f * unit;
      return std::clamp(1.0f - distance / range, 0.0f, 1.0f);
    }
    case ATTENUATION_DISABLED: return 1.0f;
  }
  return 1.0f;
}

void AudioStreamPlayer3D::_spatial_gains(float& left, float& right) {
  Transform3D listener;
  if (Viewport* vp = get_viewport())
    if (auto* camera = dynamic_cast<Node3D*>(vp->get_camera_3d())) listener = camera->get_global_transform();
  Vector3 offset = get_global_position() - listener.origin;
  float distance = glm::length(offset);
  float att = attenuation_at(distance);
  float pan = 0.0f;
  // At the listener's own position there is no direction to divide by, so the sound stays centred.
  if (distance > 1e-4f) {
    // Brings the offset into the listener's axes; x over length is then -1 fully left and 1 fully
    // right.
    Vector3 local = glm::inverse(listener.basis) * offset;
    pan = std::clamp(local.x / glm::length(local) * panning_strength, -1.0f, 1.0f);
  }
  // The far ear loses up to half its level; the near one keeps full level.
  left = att * (1.0f - 0.5f * std::max(pan, 0.0f));
  // A pan of -0.5 gives the right ear 0.75 of the attenuated level and the left ear all of it.
  right = att * (1.0f + 0.5f * std::min(pan, 0.0f));
}

}  // namespace qv
