// Writes the game's generated sounds and music under the folder given as the only argument.

#include <cstdio>
#include <string>

#include "engine/audio/audio_stream.h"
#include "tools/gen_audio/encoders.h"
#include "tools/gen_audio/music.h"
#include "tools/gen_audio/sfx.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gen_audio <generated-assets folder>\n");
    return 2;
  }
  const std::string root = std::string(argv[1]) + "/";
  std::string error;
  for (const gen::Effect& e : gen::make_effects()) {
    qv::AudioPCM pcm = gen::to_pcm(e.sound, e.stereo);
    int64_t frames = pcm.frame_count();
    if (!gen::write_file(root + e.path, qv::encode_wav(pcm, 16, 0, e.loop ? frames : 0), error)) {
      std::fprintf(stderr, "gen_audio: %s\n", error.c_str());
      return 1;
    }
  }
  if (!gen::write_ogg(root + "assets/audio/music/gameplay_bright_stars_loop.ogg", gen::make_gameplay_music(), true,
                      error)) {
    std::fprintf(stderr, "gen_audio: %s\n", error.c_str());
    return 1;
  }
  if (!gen::write_mp3(root + "assets/audio/music/menu_theme_loop.mp3", gen::make_menu_music(),
                      true, error)) {
    // Without the encoder the build goes on; the game then reports the menu music as missing.
    std::fprintf(stderr, "gen_audio: warning: menu music not written: %s\n", error.c_str());
  }
  return 0;
}
