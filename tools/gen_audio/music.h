#pragma once
// The two looping tunes: chords, bass, a generated melody and drums, rendered so that the end
// runs straight into the beginning (note tails past the end are folded onto the start).

#include "tools/gen_audio/synth.h"

namespace gen {

/// The menu tune: a broad, anthem-like loop at 100 beats per minute.
Buffer make_menu_music();
/// The gameplay tune: a brighter, busier loop at 124 beats per minute.
Buffer make_gameplay_music();

}  // namespace gen
