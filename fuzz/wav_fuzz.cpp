// WAV files.
#include "fuzz/sound_fuzz.h"

// Decodes the input whole from memory, without the streaming pass.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return qv::fuzz::decode_sound(data, size, qv::decode_wav);
}
