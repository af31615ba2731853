/*
 * Tests the pointer before the stream and the stream before the bus, so a null player is not
 * dereferenced and a failed check logs one error.
 */
#include "game/levels/rules/ui_cue_player_check.h"

#include "engine/audio/audio_stream_player.h"
#include "engine/core/log.h"

namespace qv {

bool validate_ui_cue_player(const std::string& rule, const AudioStreamPlayer* player, const std::string& label) {
  if (!player)
    log_error("%s is missing authored %s.", rule, label);
  else if (!player->stream)
    log_error("%s %s requires an authored audio stream.", rule, label);
  else if (player->bus != "UI")
    log_error("%s %s must play on the UI bus.", rule, label);
  else
    return true;
  return false;
}

}  // namespace qv
