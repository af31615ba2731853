/*
 * Mixes the players of a scene tree into named buses and hands the result to a backend. Each
 * process() lets the backend pull the frames it wants through mix(), which works in short blocks,
 * and afterwards emits the finished signals collected on the way. Players are held as plain
 * pointers that _register and _unregister maintain, and each keeps a pointer back to the server.
 * Bus 0 is Master, and a bus sends only to a lower index, so signal flows downwards.
 */
#include "engine/audio/audio_server.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_stream_player.h"
#include "engine/core/log.h"
#include "engine/core/project_settings.h"
#include "engine/core/scene_tree.h"

namespace qv {

namespace {
// Amplitude scale: 0 dB gives 1, -20 dB gives 0.1 and +20 dB gives 10.
float db_to_linear(float db) { return std::pow(10.0f, db / 20.0f); }
}  // namespace

AudioServer::AudioServer(SceneTree& tree) : _tree(tree), _backend(std::make_unique<NullAudioBackend>()) {
  _buses.push_back(Bus{"Master"});
  for (const AudioBusEntry& entry : tree.project().audio_buses) {
    if (entry.name == "Master") {
      _buses[0].volume_db = entry.volume_db;
      _buses[0].mute = entry.mute;
      continue;
    }
    if (get_bus_index(entry.name) >= 0) {
      log_warning("Audio bus '%s' is listed twice; the first entry is kept.", entry.name);
      continue;
    }
    _buses.push_back(Bus{entry.name, entry.volume_db, entry.mute});
  }
  // A bus sends to one listed before it; anything else (itself, a later or unknown bus) goes to Master.
  const auto& entries = tree.project().audio_buses;
  for (size_t i = 1; i < _buses.size(); ++i) {
    std::string send = "Master";
    for (const AudioBusEntry& e : entries)
      if (e.name == _buses[i].name) send = e.send;
    int target = get_bus_index(send);
    // With Master 0, Music 1 and Voice 2, Voice may send to Music, but Music sending to Voice
    // falls back to Master. The single backward pass in _mix_block relies on this order and on
    // there being no cycles.
    if (target < 0 || target >= int(i)) {
      if (send != "Master")
        log_warning("Audio bus '%s' cannot send to '%s'; it sends to Master.", _buses[i].name, send);
      target = 0;
    }
    _buses[i].send = target;
  }
}

AudioServer::~AudioServer() {
  // Players can outlive the server, so their back pointers are cleared here.
  for (AudioPlayback* p : _players) p->_server = nullptr;
}

int AudioServer::get_bus_index(const std::string& name) const {
  for (size_t i = 0; i < _buses.size(); ++i)
    if (_buses[i].name == name) return int(i);
  return -1;
}

std::string AudioServer::get_bus_name(int bus) const {
  return bus >= 0 && bus < get_bus_count() ? _buses[size_t(bus)].name : std::string();
}

std::string AudioServer::get_bus_send(int bus) const {
  if (bus <= 0 || bus >= get_bus_count()) return {};
  return _buses[size_t(_buses[size_t(bus)].send)].name;
}

void AudioServer::set_bus_volume_db(int bus, float volume_db) {
  if (bus >= 0 && bus < get_bus_count()) _buses[size_t(bus)].volume_db = volume_db;
}

float AudioServer::get_bus_volume_db(int bus) const {
  return bus >= 0 && bus < get_bus_count() ? _buses[size_t(bus)].volume_db : 0.0f;
}

void AudioServer::set_bus_mute(int bus, bool mute) {
  if (bus >= 0 && bus < get_bus_count()) _buses[size_t(bus)].mute = mute;
}

bool AudioServer::is_bus_mute(int bus) const {
  return bus >= 0 && bus < get_bus_count() && _buses[size_t(bus)].mute;
}

AudioBusMeter AudioServer::get_bus_meter(int bus) const {
  return bus >= 0 && bus < get_bus_count() ? _buses[size_t(bus)].meter : AudioBusMeter{};
}

void AudioServer::reset_bus_meters() {
  for (Bus& b : _buses) b.meter = {};
}

void AudioServer::set_backend(std::unique_ptr<AudioBackend> backend) {
  // _backend is kept non-null, since process and get_backend_name use it unchecked.
  _backend = backend ? std::move(backend) : std::make_unique<NullAudioBackend>();
}

const char* AudioServer::get_backend_name() const { return _backend->name(); }

void AudioServer::_register(AudioPlayback* player) {
  // A player listed twice would be mixed and advanced twice per block, so registering again adds
  // nothing.
  if (std::find(_players.begin(), _players.end(), player) == _players.end()) _players.push_back(player);
  player->_server = this;
}

void AudioServer::_unregister(AudioPlayback* player) {
  std::erase(_players, player);
  // A player that ended but has not been announced yet must leave this list too, or emit_finished
  // would be handed a stale pointer.
  std::erase(_finished, player);
  player->_server = nullptr;
}

void AudioServer::mix(float* out, int frames) {
  while (frames > 0) {
    // A request for 1100 frames runs as blocks of 512, 512 and 76.
    int n = std::min(frames, BLOCK_FRAMES);
    _mix_block(out, n);
    if (out) out += 2 * n;
    frames -= n;
  }
}

void AudioServer::_mix_block(float* out, int frames) {
  for (Bus& b : _buses) {
    b.buffer.assign(size_t(2 * frames), 0.0f);
    b.active = false;
  }
  for (AudioPlayback* p : _players) {
    // Skipped players are not advanced, so a paused one resumes where it stood.
    if (!p->_playing || p->stream_paused || !p->_playback_node().can_process()) continue;
    // The bus is looked up by name in each block, so a changed name applies from the next block;
    // an unknown name plays on Master.
    int bus = get_bus_index(p->bus);
    if (bus < 0) bus = 0;
    _buses[size_t(bus)].active = true;
    if (p->_mix_into(_buses[size_t(bus)].buffer.data(), frames, MIX_RATE)) {
      // Cleared at once so that later blocks of the same mix neither advance the player nor queue
      // it again.
      p->_playing = false;
      _finished.push_back(p);
    }
  }
  // Sends point to earlier buses only, so one pass from the last bus to Master is complete.
  for (size_t i = _buses.size(); i-- > 0;) {
    Bus& b = _buses[i];
    // Silent blocks count as well, so rms() averages over the whole time since the reset.
    b.meter.frames += frames;
    if (!b.active) continue;  // silent in, silent out: nothing to scale, meter or send
    float gain = b.mute ? 0.0f : db_to_linear(b.volume_db);
    float peak = b.meter.peak;
    double sum = 0.0;
    for (float& s : b.buffer) {
      s *= gain;
      peak = std::max(peak, std::fabs(s));
      sum += double(s) * double(s);
    }
    b.meter.peak = peak;
    b.meter.sum_squares += sum;
    if (i > 0) {
      // The target has a lower index and is still to come in this loop; without the flag it would
      // be skipped when no player feeds it directly.
      _buses[size_t(b.send)].active = true;
      std::vector<float>& dst = _buses[size_t(b.send)].buffer;
      for (size_t k = 0; k < b.buffer.size(); ++k) dst[k] += b.buffer[k];
    }
  }
  if (out) std::copy(_buses[0].buffer.begin(), _buses[0].buffer.end(), out);
}

void AudioServer::emit_finished() {
  // Handlers may play, stop or free players: take the list first and re-check each one.
  std::vector<AudioPlayback*> done;
  done.swap(_finished);
  for (AudioPlayback* p : done) {
    // _unregister cannot reach the local list, so a player removed by an earlier handler is
    // recognised by its absence from _players, comparing pointers without following them.
    if (std::find(_players.begin(), _players.end(), p) == _players.end()) continue;
    p->finished.emit();
  }
}

void AudioServer::process(double delta) {
  _backend->update(*this, delta);
  // Signals wait until mixing is over because handlers may change _players, which _mix_block
  // iterates.
  emit_finished();
}

// --- Null backend ------------------------------------------------------------------------------

void NullAudioBackend::update(AudioServer& server, double delta) {
  // The fraction is carried over: 0.0001 s owes 4.41 frames, so 4 are mixed and 0.41 stays for the
  // next call. A negative delta counts as zero.
  _owed_frames += std::max(0.0, delta) * AudioServer::MIX_RATE;
  int frames = int(_owed_frames);
  if (frames <= 0) return;
  _owed_frames -= frames;
  server.mix(nullptr, frames);
}

}  // namespace qv
