#pragma once
// One decoder of a sound format over the input, then the loop region a player would read; and
// the same bytes as a file streamed the way a player reads it: forward in mixes, across a loop
// seam and back after a seek.

#include <memory>
#include <vector>

#include "engine/audio/audio_stream.h"
#include "engine/audio/audio_stream_window.h"
#include "fuzz/fuzz_support.h"

namespace qv::fuzz {

template <typename Decode>
int decode_sound(const uint8_t* data, size_t size, Decode decode) {
  silence_logs();
  std::vector<uint8_t> bytes(data, data + size);
  std::string error;
  if (auto stream = decode(bytes, error)) {
    int64_t begin = 0, end = 0;
    stream->get_loop_region(begin, end);
    (void)stream->get_length();
  }
  return 0;
}

inline int stream_sound(const uint8_t* data, size_t size, AudioFileFormat format, const char* name) {
  silence_logs();
  std::string error;
  auto stream = open_streamed_sound(write_input(data, size, name), format, error);
  if (!stream) return 0;
  AudioStreamWindow window(stream->get_streamed_file());
  const int64_t mix = 512;
  for (int64_t at = 0; at < stream->get_frame_count(); at += mix) {
    window.prepare(at, mix + 2);
    (void)window.frame(at)[0];
  }
  int64_t begin = 0, end = 0;
  stream->get_loop_region(begin, end);
  window.prepare_loop_start(begin, mix);
  window.prepare(end / 2, mix);
  (void)window.frame(end / 2)[0];
  return 0;
}

}  // namespace qv::fuzz
