#pragma once
/// The start-up check of a rule's cue player that must sound on the UI bus.

#include <string>

namespace qv {

class AudioStreamPlayer;

/// Logs, the rule's name first, the first gap of `player`: missing ("<rule> is missing authored
/// <label>."), without a stream ("<rule> <label> requires an authored audio stream.") or on another
/// bus ("<rule> <label> must play on the UI bus."). True when there was none.
bool validate_ui_cue_player(const std::string& rule, const AudioStreamPlayer* player, const std::string& label);

}  // namespace qv
