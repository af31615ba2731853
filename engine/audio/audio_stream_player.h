#pragma once
/// Nodes that play a sound stream on a named bus: AudioStreamPlayer (not positional) and
/// AudioStreamPlayer3D (attenuated and panned from the current camera).
///
/// Players advance while the tree's mixer runs and they can process: a player that is paused
/// with the tree (any process mode but ALWAYS, WHEN_PAUSED aside) keeps its position until the
/// tree resumes. Leaving the tree stops a player.

#include <memory>
#include <string>

#include "engine/audio/audio_stream.h"
#include "engine/core/node.h"
#include "engine/core/node3d.h"
#include "engine/core/signal.h"

namespace qv {

class AudioServer;
class AudioStreamWindow;

/// The settings and playback state both players share; the mixer reads and advances it.
class AudioPlayback {
 public:
  std::shared_ptr<AudioStream> stream;
  std::string bus = "Master";  ///< A bus missing from the project plays on `Master`.
  float volume_db = 0.0f;      ///< Gain in decibels; above 0 dB amplifies.
  float pitch_scale = 1.0f;    ///< Playback speed and pitch (2 plays an octave up in half the time).
  bool autoplay = false;       ///< Starts playing when the node enters the tree.
  bool stream_paused = false;  ///< Holds the position while set; is_playing stays true.

  /// Emitted once when a stream that does not loop reaches its end (after the frame's mix).
  Signal<> finished;

  AudioPlayback();
  virtual ~AudioPlayback();

  /// Starts the stream from `from_position` seconds (restarts when already playing); without a
  /// stream the player stays stopped and silent.
  void play(double from_position = 0.0);
  /// Stops and rewinds; no `finished`.
  void stop();
  bool is_playing() const { return _playing; }
  /// Seconds into the stream.
  double get_playback_position() const;
  void seek(double to_position);

 protected:
  virtual Node& _playback_node() = 0;
  /// Left and right gains for the next block, before the player's own volume.
  virtual void _spatial_gains(float& left, float& right) {
    left = 1.0f;
    right = 1.0f;
  }
  void _playback_enter_tree();
  void _playback_exit_tree();

 private:
  friend class AudioServer;

  /// Adds `frames` frames into the stereo buffer; true when a stream that does not loop ended.
  bool _mix_into(float* buffer, int frames, int mix_rate);
  /// Decodes what the next `frames` mixed frames read of a streamed sound; false when it has no
  /// frames left at all.
  bool _prepare_streamed(int frames, double step);
  void _end_voice();

  AudioServer* _server = nullptr;
  std::shared_ptr<AudioStream> _voice_stream;  ///< The stream being played (changing `stream` stops).
  std::unique_ptr<AudioStreamWindow> _window;  ///< Decoded frames of a streamed sound while it plays.
  double _position = 0.0;                      ///< In frames of the stream's data.
  bool _playing = false;
};

/// Plays a stream without position: music, interface sounds, cues.
class AudioStreamPlayer : public Node, public AudioPlayback {
  QV_CLASS(AudioStreamPlayer, Node)

 protected:
  Node& _playback_node() override { return *this; }
  void _enter_tree() override { _playback_enter_tree(); }
  void _exit_tree() override { _playback_exit_tree(); }
};

/// Plays a stream from its place in the world, heard from the viewport's current camera (from
/// the world origin when there is none).
class AudioStreamPlayer3D : public Node3D, public AudioPlayback {
  QV_CLASS(AudioStreamPlayer3D, Node3D)

 public:
  enum AttenuationModel {
    ATTENUATION_INVERSE_DISTANCE,  ///< unit_size / distance (full volume within unit_size).
    ATTENUATION_INVERSE_SQUARE_DISTANCE,
    ATTENUATION_LOGARITHMIC,  ///< -20·log10(1 + distance / unit_size) dB.
    ATTENUATION_LINEAR,       ///< Falls linearly to silence at max_distance (or 10 × unit_size).
    ATTENUATION_DISABLED,
  };

  AttenuationModel attenuation_model = ATTENUATION_INVERSE_DISTANCE;
  float unit_size = 10.0f;    ///< Distance at which attenuation starts.
  float max_distance = 0.0f;  ///< Silent beyond this distance; 0 means no limit.
  float panning_strength = 1.0f;

  /// The distance gain (0..1) at `distance` from the listener under the current settings.
  float attenuation_at(float distance) const;

 protected:
  Node& _playback_node() override { return *this; }
  void _spatial_gains(float& left, float& right) override;
  void _enter_tree() override {
    Node3D::_enter_tree();
    _playback_enter_tree();
  }
  void _exit_tree() override { _playback_exit_tree(); }
};

}  // namespace qv
