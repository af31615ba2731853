// Ogg Vorbis files, decoded whole and streamed.
#include "fuzz/sound_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qv::fuzz::decode_sound(data, size, qv::decode_ogg_vorbis);
  return qv::fuzz::stream_sound(data, size, qv::AudioFileFormat::OGG_VORBIS, "input.ogg");
}
