#pragma once
/// Sounds loaded by path. A WAV file is decoded once into 16-bit PCM that players read; an Ogg
/// Vorbis or MP3 file (music) streams: each player decodes it from the file a little at a time.
///
/// A stream loops when its `loop` setting is on; files that carry a loop start (a WAV `smpl`
/// chunk, a Vorbis comment or an MP3 ID3 text frame named LOOPSTART) load with `loop` on.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_decoder.h"
#include "engine/core/resource.h"

namespace qv {

/// Decoded sound: interleaved signed 16-bit frames of one or two channels.
struct AudioPCM {
  int sample_rate = 44100;
  int channels = 1;
  std::vector<int16_t> samples;

  int64_t frame_count() const { return channels > 0 ? int64_t(samples.size()) / channels : 0; }
};

/// A sound that plays from its file, shared by every copy of its stream.
struct StreamedAudioFile {
  std::string file_path;
  AudioFileFormat format = AudioFileFormat::OGG_VORBIS;
  int sample_rate = 0;
  int channels = 0;
  int64_t frames = 0;            ///< From the headers; lowered when the data turns out to end sooner.
  bool damage_reported = false;  ///< A file's damage is logged once, whichever player finds it.
};

/// The base of every sound resource: decoded data or a streamed file, plus loop settings.
class AudioStream : public Resource {
  QV_CLASS(AudioStream, Resource)

 public:
  bool loop = false;
  int64_t loop_begin = 0;  ///< First frame of the looped region.
  int64_t loop_end = 0;    ///< One past its last frame; 0 means the end of the data.

  /// The decoded data; null for a streamed or an empty stream (an empty one plays silence and
  /// finishes at once).
  const std::shared_ptr<const AudioPCM>& get_pcm() const { return _pcm; }
  void set_pcm(std::shared_ptr<const AudioPCM> pcm) { _pcm = std::move(pcm); }
  /// The file a streamed sound plays from; null for decoded data.
  const std::shared_ptr<StreamedAudioFile>& get_streamed_file() const { return _streamed; }
  void set_streamed_file(std::shared_ptr<StreamedAudioFile> file) { _streamed = std::move(file); }

  /// Frames of the sound, at its own rate (0 for an empty stream).
  int64_t get_frame_count() const;
  int get_sample_rate() const;
  int get_channels() const;
  /// Length in seconds at the data's own rate.
  double get_length() const;
  /// The loop region clamped to the data: [begin, end) in frames.
  void get_loop_region(int64_t& begin, int64_t& end) const;

  /// Shares the decoded data or the streamed file with the copy.
  std::shared_ptr<Resource> duplicate() const override;

 private:
  std::shared_ptr<const AudioPCM> _pcm;
  std::shared_ptr<StreamedAudioFile> _streamed;
};

/// A sound from a RIFF WAVE file (8- or 16-bit PCM, mono or stereo), or made in code.
class AudioStreamWAV : public AudioStream {
  QV_CLASS(AudioStreamWAV, AudioStream)

 public:
  /// A stream over the given data (generated sounds, tests).
  static std::shared_ptr<AudioStreamWAV> from_pcm(AudioPCM pcm);
};

/// A sound from an Ogg Vorbis file: streamed when loaded by path, decoded when made from bytes.
class AudioStreamOggVorbis : public AudioStream {
  QV_CLASS(AudioStreamOggVorbis, AudioStream)
};

/// A sound from an MPEG audio (MP3) file: streamed when loaded by path, decoded when made from bytes.
class AudioStreamMP3 : public AudioStream {
  QV_CLASS(AudioStreamMP3, AudioStream)
};

// --- Decoders (also used by the loaders registered for .wav, .ogg and .mp3) -----------------------

/// Each returns null and fills `error` with the reason when the bytes are not a sound it can read.
/// Largest sound file the loaders take, and the most samples one sound may hold (ten minutes of
/// 48 kHz stereo); both are refused past the limit with an error naming the file.
inline constexpr size_t kMaxSoundFileBytes = size_t(64) << 20;
inline constexpr size_t kMaxDecodedSamples = size_t(48000) * 2 * 600;

std::shared_ptr<AudioStreamWAV> decode_wav(const std::vector<uint8_t>& bytes, std::string& error);
std::shared_ptr<AudioStreamOggVorbis> decode_ogg_vorbis(const std::vector<uint8_t>& bytes, std::string& error);
std::shared_ptr<AudioStreamMP3> decode_mp3(const std::vector<uint8_t>& bytes, std::string& error);

/// A stream over the file that decodes as it plays: its headers are read and its first frames
/// decoded to check it, nothing more. Null with `error` set as the decoders above do.
std::shared_ptr<AudioStream> open_streamed_sound(const std::string& file_path, AudioFileFormat format, std::string& error);

/// A RIFF WAVE file of the data at 8 or 16 bits; a loop region (end > begin) is written as a
/// `smpl` chunk so the file loads looping.
std::vector<uint8_t> encode_wav(const AudioPCM& pcm, int bits = 16, int64_t loop_begin = 0, int64_t loop_end = 0);

}  // namespace qv
