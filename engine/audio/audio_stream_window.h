#pragma once
/// The decoded frames of a streamed sound around one player's position, so only a fraction of a
/// second of a long track is in memory at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class AudioDecoder;
struct StreamedAudioFile;

/// A short run of frames ahead of the player plus the first frames of its loop, which the mix
/// reads across the loop seam without seeking. The file is opened at the first prepare.
///
/// When the data ends before the file's headers said (a damaged or truncated file), the shared
/// StreamedAudioFile's frame count is lowered to what decoded, so players end or loop there; the
/// first such failure of a file is reported once.
class AudioStreamWindow {
 public:
  /// Frames decoded per refill: about 93 ms at 44.1 kHz.
  static constexpr int64_t CHUNK_FRAMES = 4096;

  explicit AudioStreamWindow(std::shared_ptr<StreamedAudioFile> file);
  ~AudioStreamWindow();

  /// Makes frames [first, first + count) readable, as far as the data reaches; decodes forward
  /// from the last prepared run when it can and seeks only when the player jumps.
  void prepare(int64_t first, int64_t count);
  /// The same for the first frames of the loop, kept apart from the run ahead.
  void prepare_loop_start(int64_t first, int64_t count);
  /// The interleaved samples of a prepared frame (silence for any other frame).
  const int16_t* frame(int64_t index) const {
    if (const int16_t* f = _ahead.frame(index, _channels)) return f;
    if (const int16_t* f = _loop_start.frame(index, _channels)) return f;
    return _silence;
  }

 private:
  struct Run {
    int64_t first = 0;
    std::vector<int16_t> samples;

    int64_t end(int channels) const { return first + int64_t(samples.size()) / channels; }
    const int16_t* frame(int64_t index, int channels) const {
      return index >= first && index < end(channels) ? samples.data() + (index - first) * channels : nullptr;
    }
  };

  void _fill(Run& run, const Run& other, int64_t first, int64_t count);
  bool _decode_from(int64_t frame);
  void _data_ends_at(int64_t frame, const std::string& reason);

  std::shared_ptr<StreamedAudioFile> _file;
  std::unique_ptr<AudioDecoder> _decoder;
  int _channels;
  int64_t _decoder_at = 0;  ///< The frame the decoder reads next.
  bool _unreadable = false;  ///< The file could not be opened again: nothing more decodes.
  Run _ahead;
  Run _loop_start;
  int16_t _silence[2] = {0, 0};
};

}  // namespace qv
