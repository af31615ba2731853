#include "engine/audio/audio_stream_player.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_server.h"
#include "engine/core/class_registry.h"
#include "engine/core/scene_tree.h"
#include "engine/core/viewport.h"

namespace qv {

namespace {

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

// --- AudioPlayback -----------------------------------------------------------------------------

AudioPlayback::~AudioPlayback() {
  if (_server) _server->_unregister(this);
}

void AudioPlayback::play(double from_position) {
  _voice_stream = stream;
  _playing = stream != nullptr;  // without a stream the player stays silent
  seek(from_position);
}

void AudioPlayback::stop() {
  _playing = false;
  _position = 0.0;
  if (_server) std::erase(_server->_finished, this);
}

double AudioPlayback::get_playback_position() const {
  if (!_voice_stream || !_voice_stream->get_pcm()) return 0.0;
  return _position / _voice_stream->get_pcm()->sample_rate;
}

void AudioPlayback::seek(double to_position) {
  const AudioStream* s = _voice_stream.get();
  if (!s || !s->get_pcm()) {
    _position = 0.0;
    return;
  }
  double frames = double(s->get_pcm()->frame_count());
  _position = std::clamp(to_position * s->get_pcm()->sample_rate, 0.0, frames);
}

void AudioPlayback::_playback_enter_tree() {
  _playback_node().get_tree()->extension<AudioServer>()._register(this);
  if (autoplay) play();
}

void AudioPlayback::_playback_exit_tree() {
  if (_server) _server->_unregister(this);
  _playing = false;
  _position = 0.0;
}

bool AudioPlayback::_mix_into(float* buffer, int frames, int mix_rate) {
  if (_voice_stream != stream) {
    // The stream was replaced while playing: the old one stops, the new one waits for play().
    _playing = false;
    _position = 0.0;
    return false;
  }
  const AudioStream* s = _voice_stream.get();
  const AudioPCM* pcm = s ? s->get_pcm().get() : nullptr;
  const int64_t total = pcm ? pcm->frame_count() : 0;
  if (total == 0 || pcm->sample_rate <= 0) {
    _position = 0.0;
    return true;  // an empty stream ends at once
  }
  float left = 1.0f, right = 1.0f;
  _spatial_gains(left, right);
  const float gain = std::pow(10.0f, volume_db / 20.0f) / 32768.0f;
  left *= gain;
  right *= gain;
  const double step = std::max(0.01f, pitch_scale) * double(pcm->sample_rate) / mix_rate;
  const bool loop = s->loop;
  int64_t loop_begin = 0, loop_end = total;
  if (loop) s->get_loop_region(loop_begin, loop_end);
  const double loop_length = double(loop_end - loop_begin);
  const int16_t* data = pcm->samples.data();
  const bool stereo = pcm->channels == 2;
  double pos = _position;
  if (loop && pos >= double(loop_end)) pos = loop_begin + std::fmod(pos - loop_begin, loop_length);

  for (int f = 0; f < frames; ++f) {
    if (!loop && pos >= double(total)) {
      _position = pos;
      return true;
    }
    int64_t i = int64_t(pos);
    float frac = float(pos - double(i));
    int64_t j = i + 1;
    if (loop && j >= loop_end) j = loop_begin;
    float al, ar, bl, br;
    if (stereo) {
      al = data[2 * i];
      ar = data[2 * i + 1];
      bl = j < total ? data[2 * j] : 0.0f;
      br = j < total ? data[2 * j + 1] : 0.0f;
    } else {
      al = ar = data[i];
      bl = br = j < total ? data[j] : 0.0f;
    }
    buffer[2 * f] += (al + (bl - al) * frac) * left;
    buffer[2 * f + 1] += (ar + (br - ar) * frac) * right;
    pos += step;
    if (loop && pos >= double(loop_end)) pos -= loop_length * std::floor((pos - loop_begin) / loop_length);
  }
  _position = pos;
  return !loop && pos >= double(total);
}

// --- AudioStreamPlayer3D -------------------------------------------------------------------------

float AudioStreamPlayer3D::attenuation_at(float distance) const {
  const float unit = std::max(unit_size, 0.001f);
  if (max_distance > 0.0f && distance > max_distance) return 0.0f;
  switch (attenuation_model) {
    case ATTENUATION_INVERSE_DISTANCE: return std::min(1.0f, unit / std::max(distance, 1e-6f));
    case ATTENUATION_INVERSE_SQUARE_DISTANCE: {
      float g = std::min(1.0f, unit / std::max(distance, 1e-6f));
      return g * g;
    }
    case ATTENUATION_LOGARITHMIC: return std::pow(10.0f, -std::log10(1.0f + distance / unit));
    case ATTENUATION_LINEAR: {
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
  if (distance > 1e-4f) {
    Vector3 local = glm::inverse(listener.basis) * offset;
    pan = std::clamp(local.x / glm::length(local) * panning_strength, -1.0f, 1.0f);
  }
  // The far ear loses up to half its level; the near one keeps full level.
  left = att * (1.0f - 0.5f * std::max(pan, 0.0f));
  right = att * (1.0f + 0.5f * std::min(pan, 0.0f));
}

}  // namespace qv
