/*
 * Runs the steps a concrete rule supplies from three entry points: start-up, the frame tick and
 * the level root's two events. Start-up and a level reset meet in the same pair of calls,
 * _reset_local_state and then _apply_state, while a state change may first move the rule to its
 * final state. The timed-visual table links _show_visual_for, which fills it, _process, which
 * counts it down, and _clear_timed_visuals, which empties it. The validation helpers only log, so
 * a gap in the scene does not stop start-up.
 */
#include "game/levels/rules/level_rule_frame.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_stream_player.h"
#include "engine/core/log.h"
#include "engine/core/node3d.h"
#include "engine/physics/area3d.h"

namespace qv {

QV_REGISTER_CLASS(LevelRuleFrame) {
  c.property("player_path", &LevelRuleFrame::player_path).property("ball_path", &LevelRuleFrame::ball_path);
}

// The references are resolved first because the later steps may read them. The local state is
// reset before _apply_state, which derives monitoring and visibility from it.
void LevelRuleFrame::_ready() {
  _cache_level_manager();
  _player_ref = get_node_as<CharacterBody3D>(player_path);
  _ball_ref = get_node_as<RigidBody3D>(ball_path);
  _cache_rule_nodes();

  _connect_rule_nodes();
  _connect_level_manager(/*with_state_changed=*/true);

  _validate_authored_contract();
  _reset_local_state();
  _apply_state();
}

void LevelRuleFrame::_process(double delta) {
  // Expired visuals are gathered and handed over after the loop: an override of
  // _on_timed_visuals_expired may call _show_visual_for, whose push_back could reallocate the
  // table while it is being walked.
  std::vector<Node3D*> expired;
  for (TimedVisual& timer : _visual_timers) {
    // A spent entry stays in the table at 0 and is skipped here, so one countdown expires once.
    // With 0.05 left and a delta of 0.1, the count clamps to 0 and expires this frame.
    if (timer.time_left <= 0.0) continue;
    timer.time_left = std::max(0.0, timer.time_left - delta);
    if (timer.time_left <= 0.0)
      if (Node3D* visual = timer.node.get()) expired.push_back(visual);
  }
  if (!expired.empty()) _on_timed_visuals_expired(expired);
}

void LevelRuleFrame::_on_timed_visuals_expired(const std::vector<Node3D*>& expired) {
  for (Node3D* visual : expired) visual->hide();
}

void LevelRuleFrame::_on_level_reset(bool /*show_feedback*/) {
  // The hook still sees the puzzle state of the attempt that is ending, since the fields are
  // cleared only afterwards.
  _before_level_reset();
  _reset_local_state();
  _apply_state();
  _schedule_rearm(_get_reset_rearmed_volumes());
}

void LevelRuleFrame::_on_level_state_changed(int /*state*/) {
  // Catches play ending by a route other than this rule's own; the final-state test keeps a later
  // change from entering that state again.
  if (!_is_level_playing() && !_is_final_state()) _enter_final_state();
  // Deferred, so it reads the gate and the puzzle state as they stand when the call runs, not as
  // they were during the signal.
  call_deferred([this] { _apply_state(); });
}

// --- Shared mechanisms ----------------------------------------------------------------------------

void LevelRuleFrame::_schedule_rearm(const std::vector<Area3D*>& volumes) {
  // The deferred call holds weak references because a volume may be freed before it runs; such an
  // entry then resolves to null and is passed over.
  std::vector<WeakRef<Area3D>> refs(volumes.begin(), volumes.end());
  call_deferred([refs] {
    for (const WeakRef<Area3D>& ref : refs) _reset_area_trigger(ref.get());
  });
}

// --- Timed visuals --------------------------------------------------------------------------------

void LevelRuleFrame::_show_visual_for(Node3D* visual, double duration) {
  if (!visual) return;
  visual->show();
  for (TimedVisual& timer : _visual_timers) {
    // One entry per visual: with 1 second left, a new request for 2 leaves 2, not 3.
    if (timer.node.get() == visual) {
      timer.time_left = duration;
      return;
    }
  }
  _visual_timers.push_back({WeakRef<Node3D>(visual), duration});
}

double LevelRuleFrame::_get_visual_time(const Node3D* visual) const {
  if (!visual) return 0.0;
  for (const TimedVisual& timer : _visual_timers)
    if (timer.node.get() == visual) return timer.time_left;
  return 0.0;
}

void LevelRuleFrame::_set_visible(Node3D* visual, bool shown) {
  if (visual) visual->set_visible(shown);
}

void LevelRuleFrame::_clear_timed_visuals() {
  // Dropping the entries first means no old countdown can later report a visual as expired.
  _visual_timers.clear();
  for (Node3D* visual : _get_all_timed_visuals()) _set_visible(visual, false);
}

// --- Authored-contract helpers --------------------------------------------------------------------

void LevelRuleFrame::_validate_common_nodes() const {
  if (!_manager()) log_error("%s is missing its authored LevelManager node.", _rule_name);
  _require(_player(), "Player");
  _require(_ball(), "Ball");
}

bool LevelRuleFrame::_require(const Object* node, const std::string& name) const {
  if (node) return true;
  log_error("%s is missing authored %s.", _rule_name, name);
  return false;
}

void LevelRuleFrame::_require_positive(double value, const char* setting) const {
  // Written as a negated comparison so that NaN is reported as well as zero and negative values.
  if (!(value > 0.0)) log_error("%s requires %s > 0.", _rule_name, setting);
}

// --- Feedback sound -------------------------------------------------------------------------------

std::string LevelRuleFrame::_without_extension(const std::string& path) {
  size_t slash = path.find_last_of('/');
  size_t dot = path.find_last_of('.');
  // The dot counts only after the last slash: "sfx/bonus.wav" gives "sfx/bonus", but "v1.2/bonus"
  // stays whole.
  return (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ? path.substr(0, dot) : path;
}

void LevelRuleFrame::_validate_feedback_player(const Node* player, const std::string& label,
                                               const FeedbackSoundContract& contract) const {
  const auto* playback = dynamic_cast<const AudioPlayback*>(player);
  // Leaves silently for a null or non-audio node; presence has to be checked separately, for
  // instance with _require.
  if (!playback) return;
  if (!playback->stream)
    log_error("%s %s requires an authored audio stream.", _rule_name, label);
  else if (_without_extension(playback->stream->get_path()) != _without_extension(contract.stream_path))
    log_error("%s %s must use %s.", _rule_name, label, contract.stream_path);
  if (playback->bus != contract.bus) log_error("%s %s must play on the %s bus.", _rule_name, label, contract.bus);
  // The tolerance absorbs float rounding: against 6.0, a level of 6.005 passes and 5.9 is logged.
  if (std::abs(playback->volume_db - contract.volume_db) > 0.01f)
    log_error("%s %s must use boosted volume_db %.1f.", _rule_name, label, double(contract.volume_db));
}

void LevelRuleFrame::_play_feedback_audio(Node* player, const std::string& label, const char* sound) const {
  const std::string missing = fmt::format("{} cannot play {} {} audio because the authored audio ", _rule_name, label, sound);
  LevelRule::_play_feedback_audio(player, missing + "node is missing.", missing + "stream is missing.");
}

}  // namespace qv
