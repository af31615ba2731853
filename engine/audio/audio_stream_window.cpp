#include "engine/audio/audio_stream_window.h"

#include <algorithm>

#include "engine/audio/audio_decoder.h"
#include "engine/audio/audio_stream.h"
#include "engine/core/log.h"

namespace qv {

AudioStreamWindow::AudioStreamWindow(std::shared_ptr<StreamedAudioFile> file)
    : _file(std::move(file)), _channels(std::max(1, _file->channels)) {}

AudioStreamWindow::~AudioStreamWindow() = default;

void AudioStreamWindow::prepare(int64_t first, int64_t count) {
  // Just after the loop seam the player reads the loop start, which is already decoded.
  const int64_t want_end = std::min(first + count, _file->frames);
  if (first >= _loop_start.first && want_end <= _loop_start.end(_channels)) return;
  _fill(_ahead, _loop_start, first, count);
}

void AudioStreamWindow::prepare_loop_start(int64_t first, int64_t count) { _fill(_loop_start, _ahead, first, count); }

void AudioStreamWindow::_fill(Run& run, const Run& other, int64_t first, int64_t count) {
  const int64_t want_end = std::min(first + count, _file->frames);
  if (first >= want_end || (first >= run.first && want_end <= run.end(_channels))) return;
  const auto continues = [&](const Run& r) {
    return _decoder && first >= r.first && first <= r.end(_channels) && r.end(_channels) == _decoder_at;
  };
  if (continues(run)) {
    // The player moved on within the run: keep what it still needs and decode on from there.
    run.samples.erase(run.samples.begin(), run.samples.begin() + (first - run.first) * _channels);
    run.first = first;
  } else if (continues(other)) {
    // Past the loop start: the decoder is where that run ends, so go on from there without a seek.
    run.samples.assign(other.samples.begin() + (first - other.first) * _channels, other.samples.end());
    run.first = first;
  } else {
    run.samples.clear();
    run.first = first;
    if (!_decode_from(first)) return;
  }
  // Decode in whole chunks, so refills come once every few mixes rather than at each one.
  const int64_t fill_end = std::min(std::max(want_end, run.end(_channels) + CHUNK_FRAMES), _file->frames);
  while (run.end(_channels) < fill_end) {
    const size_t have = run.samples.size();
    run.samples.resize(have + size_t(fill_end - run.end(_channels)) * size_t(_channels));
    std::string error;
    const int64_t got = _decoder->read(run.samples.data() + have, int64_t(run.samples.size() - have) / _channels, error);
    run.samples.resize(have + size_t(std::max<int64_t>(got, 0)) * size_t(_channels));
    if (got <= 0) {
      _data_ends_at(run.end(_channels), got < 0 ? error : "the data ends early");
      break;
    }
    _decoder_at += got;
  }
}

bool AudioStreamWindow::_decode_from(int64_t frame) {
  if (_unreadable) return false;
  if (_decoder && _decoder_at == frame) return true;
  if (_decoder && _decoder->seek(frame)) {
    _decoder_at = frame;
    return true;
  }
  // Not open yet, or it cannot seek there: open the file anew and decode up to the frame.
  std::string error;
  _decoder = AudioDecoder::open(_file->file_path, _file->format, error);
  _decoder_at = 0;
  if (_decoder && (_decoder->get_channels() != _file->channels || _decoder->get_sample_rate() != _file->sample_rate))
    error = "the file changed its layout";
  if (!error.empty()) {
    _decoder.reset();
    _unreadable = true;
    _data_ends_at(0, error);
    return false;
  }
  if (frame == 0 || _decoder->seek(frame)) {
    _decoder_at = frame;
    return true;
  }
  std::vector<int16_t> skipped(size_t(CHUNK_FRAMES) * size_t(_channels));
  while (_decoder_at < frame) {
    const int64_t got = _decoder->read(skipped.data(), std::min(CHUNK_FRAMES, frame - _decoder_at), error);
    if (got <= 0) {
      _data_ends_at(_decoder_at, got < 0 ? error : "the data ends early");
      return false;
    }
    _decoder_at += got;
  }
  return true;
}

void AudioStreamWindow::_data_ends_at(int64_t frame, const std::string& reason) {
  if (frame >= _file->frames) return;
  if (!_file->damage_reported) {
    _file->damage_reported = true;
    log_error("Sound file '%s' stops at frame %d of its %d: %s.", _file->file_path, frame, _file->frames, reason);
  }
  _file->frames = frame;
}

}  // namespace qv
