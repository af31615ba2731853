#pragma once
// One decoder of a sound format over the input, then the loop region a player would read.

#include <vector>

#include "engine/audio/audio_stream.h"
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

}  // namespace qv::fuzz
