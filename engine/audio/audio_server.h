#pragma once
/// The mixer of a scene tree: audio buses from the project settings, the players that sound on
/// them, and the backend that takes the mixed signal (an OpenAL device, or nothing).
///
/// Mixing is done here in software, deterministically: players are resampled by their pitch,
/// scaled by their volume (gains above 0 dB included), summed per bus, and each bus is scaled by
/// its volume and mute and added into the bus it sends to, ending in `Master`.

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/tree_extension.h"

namespace qv {

class AudioBackend;
class AudioPlayback;
class SceneTree;

/// Signal statistics of one bus, taken after its volume and mute, since the last reset.
struct AudioBusMeter {
  float peak = 0.0f;         ///< Largest absolute sample.
  double sum_squares = 0.0;  ///< Of every sample, both channels.
  int64_t frames = 0;

  double rms() const { return frames > 0 ? std::sqrt(sum_squares / double(2 * frames)) : 0.0; }
};

/// The tree's mixer: buses, their players and the backend.
class AudioServer : public TreeExtension {
 public:
  static constexpr int MIX_RATE = 44100;
  static constexpr int BLOCK_FRAMES = 512;

  explicit AudioServer(SceneTree& tree);
  ~AudioServer() override;

  // --- Buses --------------------------------------------------------------------------------------
  /// Buses in project order; `Master` is always bus 0.
  int get_bus_count() const { return int(_buses.size()); }
  /// The bus index for a name, or -1 when the project has no such bus.
  int get_bus_index(const std::string& name) const;
  /// The name of a bus index (empty when out of range).
  std::string get_bus_name(int bus) const;
  /// The bus this one sends to (empty for `Master`).
  std::string get_bus_send(int bus) const;
  /// Bus gain in decibels, applied after the bus's players are summed; takes effect at the next mix.
  void set_bus_volume_db(int bus, float volume_db);
  float get_bus_volume_db(int bus) const;
  /// A muted bus passes silence on (and meters silence); its players keep advancing.
  void set_bus_mute(int bus, bool mute);
  bool is_bus_mute(int bus) const;

  // --- Metering (tests and tools) -----------------------------------------------------------------
  /// What the bus put out since the last reset (after its volume and mute).
  AudioBusMeter get_bus_meter(int bus) const;
  void reset_bus_meters();

  // --- Backend ------------------------------------------------------------------------------------
  /// Replaces the backend (null: mix into nothing on the tree's clock).
  void set_backend(std::unique_ptr<AudioBackend> backend);
  /// "null" or "openal".
  const char* get_backend_name() const;

  /// Mixes `frames` stereo frames into `out` (interleaved, may be null) and advances every
  /// playing player. `finished` events are not emitted here; process() emits them afterwards.
  void mix(float* out, int frames);
  /// Emits `finished` for players that reached their end during the last mixes, in the order
  /// they ended.
  void emit_finished();

  /// Step 3: the backend takes the frames this frame owes, then `finished` events run.
  void process(double delta) override;

  SceneTree& get_tree() const { return _tree; }

 private:
  friend class AudioPlayback;

  struct Bus {
    std::string name;
    float volume_db = 0.0f;
    bool mute = false;
    int send = -1;
    std::vector<float> buffer;
    bool active = false;  ///< Something was mixed into it this block.
    AudioBusMeter meter;
  };

  void _register(AudioPlayback* player);
  void _unregister(AudioPlayback* player);
  void _mix_block(float* out, int frames);

  SceneTree& _tree;
  std::vector<Bus> _buses;
  std::vector<AudioPlayback*> _players;
  std::vector<AudioPlayback*> _finished;
  std::unique_ptr<AudioBackend> _backend;
};

}  // namespace qv
