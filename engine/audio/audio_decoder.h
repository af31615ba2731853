#pragma once
/// Decoders that read a compressed sound file a piece at a time, so a long track never has to be
/// decoded whole: each player of a streamed sound opens its own.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qv {

/// The compressed formats a sound can stream from.
enum class AudioFileFormat { OGG_VORBIS, MP3 };

/// One open sound file and its read position, in frames of 16-bit interleaved samples.
class AudioDecoder {
 public:
  /// Opens the file and reads its headers (no audio yet); null with `error` set when it is not a
  /// sound of that format.
  static std::unique_ptr<AudioDecoder> open(const std::string& file_path, AudioFileFormat format, std::string& error);

  virtual ~AudioDecoder() = default;

  int get_sample_rate() const { return _sample_rate; }
  int get_channels() const { return _channels; }
  /// Frames the file's headers promise; the data itself may end sooner when the file is damaged.
  int64_t get_declared_frames() const { return _declared_frames; }
  /// Text tags (Vorbis comments, ID3 user texts) as key and value.
  const std::vector<std::pair<std::string, std::string>>& get_tags() const { return _tags; }

  /// Decodes up to `max_frames` frames at the read position into `out` (room for max_frames ×
  /// channels samples) and advances it: the frames decoded, 0 at the end of the data, or -1 with
  /// `error` set when the data cannot be decoded further.
  virtual int64_t read(int16_t* out, int64_t max_frames, std::string& error) = 0;
  /// Moves the read position to `frame`; false when the file cannot seek there.
  virtual bool seek(int64_t frame) = 0;

 protected:
  int _sample_rate = 0;
  int _channels = 0;
  int64_t _declared_frames = 0;
  std::vector<std::pair<std::string, std::string>> _tags;
};

}  // namespace qv
