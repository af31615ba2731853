#pragma once
// Writers of the generated files: WAV (through the engine's writer), Ogg Vorbis and MP3. Each
// loop-marked file carries LOOPSTART/LOOPLENGTH so the engine loads it looping.

#include <string>

#include "engine/audio/audio_stream.h"
#include "tools/gen_audio/synth.h"

namespace gen {

/// 16-bit PCM of the buffer (mono: the left channel).
qv::AudioPCM to_pcm(const Buffer& b, bool stereo);

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);
/// Ogg Vorbis at a quality of about 160 kbit/s for stereo music.
bool write_ogg(const std::string& path, const Buffer& b, bool loop, std::string& error);
/// MP3 through the system's LAME library, loaded at run time; false when it is not installed.
bool write_mp3(const std::string& path, const Buffer& b, bool loop, std::string& error);

}  // namespace gen
