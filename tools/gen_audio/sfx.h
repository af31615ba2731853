#pragma once
// The game's one-shot sound effects, each a recipe of the synthesis kit.

#include <string>
#include <vector>

#include "tools/gen_audio/synth.h"

namespace gen {

struct Effect {
  std::string path;  ///< Resource path under the generated-assets folder.
  Buffer sound;
  bool stereo = false;
  bool loop = false;  ///< Written with a loop region over the whole sound.
};

/// Every effect, in a fixed order.
std::vector<Effect> make_effects();

}  // namespace gen
