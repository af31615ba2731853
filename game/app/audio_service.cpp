/*
 * Drives three stream players and the mute of the Music bus. _ready looks the players up, gives
 * the two music players their streams, then checks the set-up and brings the bus in line with the
 * initial flag, so the other operations count on it having run. Music requests meet in
 * _request_context, which stops both music players before starting the wanted one. Turning music
 * off mutes the bus and leaves the players alone, while suspension pauses the streams and leaves
 * the mute alone, so the two states can overlap without overwriting each other.
 */
#include "game/app/audio_service.h"

#include "engine/audio/audio_server.h"
#include "engine/audio/audio_stream.h"
#include "engine/audio/audio_stream_player.h"
#include "engine/core/log.h"
#include "engine/core/os.h"
#include "engine/core/resource.h"
#include "engine/core/scene_tree.h"
#include "game/app/minigame_asset_profile.h"

namespace qv {

QV_REGISTER_CLASS(AudioService) {
  c.property("menu_music_player_path", &AudioService::menu_music_player_path);
  c.property("gameplay_music_player_path", &AudioService::gameplay_music_player_path);
  c.property("ui_click_player_path", &AudioService::ui_click_player_path);
  c.property("default_menu_music_path", &AudioService::default_menu_music_path);
  c.property("default_gameplay_music_path", &AudioService::default_gameplay_music_path);
  c.property("initial_music_enabled", &AudioService::initial_music_enabled);
}

// Outside a tree there is no clock, so the time reads as 0.
uint64_t AudioService::_now_msec() const { return get_tree() ? get_tree()->os().get_ticks_msec() : 0; }

AudioStreamPlayer* AudioService::_find_player(const NodePath& path) const { return get_node_as<AudioStreamPlayer>(path); }

// --- Start-up ------------------------------------------------------------------------------------

void AudioService::_ready() {
  _music_enabled = initial_music_enabled;
  _menu_player = _find_player(menu_music_player_path);
  _gameplay_player = _find_player(gameplay_music_player_path);
  _click_player = _find_player(ui_click_player_path);

  SceneTree& tree = *get_tree();
  // The two sources exclude each other: default paths are read only when no minigame assets are
  // wanted, so a failed profile ends in silence, not in a fallback.
  if (MinigameAssetProfileLoader::should_use_minigame_assets(tree)) {
    auto profile = MinigameAssetProfileLoader::load_required_profile(tree);
    if (profile) {
      apply_minigame_asset_profile(profile);
    } else {
      // Without a light profile the game has no music: the default files are not used.
      if (AudioStreamPlayer* p = _menu_player.get()) p->stream.reset();
      if (AudioStreamPlayer* p = _gameplay_player.get()) p->stream.reset();
    }
  } else {
    _apply_stream(_menu_player.get(), default_menu_music_path, "default menu music");
    _apply_stream(_gameplay_player.get(), default_gameplay_music_path, "default gameplay music");
  }
  // Runs after the streams are assigned, because it also reports players that have none.
  _validate_contract();
  _sync_music_bus();
}

// On failure the player loses whatever stream it had, so it cannot go on with music from an
// earlier source. The label only serves the messages.
void AudioService::_apply_stream(AudioStreamPlayer* player, const std::string& path, const std::string& label) {
  if (!player) {
    log_error("AudioService cannot apply minigame %s because the player is missing.", label);
    return;
  }
  ResourceLoader& resources = get_tree()->resources();
  // Asking exists first turns an absent file into a null stream, so absence and a failed load
  // share the one error below.
  std::shared_ptr<AudioStream> stream = resources.exists(path) ? resources.load_as<AudioStream>(path) : nullptr;
  if (!stream) {
    player->stream.reset();
    log_error("AudioService cannot load minigame %s stream: %s", label, path);
    return;
  }
  player->stream = std::move(stream);
}

void AudioService::_validate_contract() {
  AudioServer& server = get_tree()->extension<AudioServer>();
  for (const char* bus : {MUSIC_BUS_NAME, UI_BUS_NAME})
    if (server.get_bus_index(bus) < 0) log_error("AudioService requires the audio bus: %s", bus);

  struct Expected {
    AudioStreamPlayer* player;
    const char* name;
    const char* bus;
  };
  const Expected players[] = {{_menu_player.get(), "MenuMusicPlayer", MUSIC_BUS_NAME},
                              {_gameplay_player.get(), "GameplayMusicPlayer", MUSIC_BUS_NAME},
                              {_click_player.get(), "UIClickPlayer", UI_BUS_NAME}};
  // Only reports: a missing player is skipped and start-up goes on, which is why later methods
  // test their player again.
  for (const Expected& e : players) {
    if (!e.player) {
      log_error("AudioService is missing authored %s.", e.name);
      continue;
    }
    if (!e.player->stream) log_error("AudioService %s requires an authored stream.", e.name);
    if (e.player->bus != e.bus) log_error("AudioService %s must use bus %s.", e.name, e.bus);
  }
}

void AudioService::apply_minigame_asset_profile(const std::shared_ptr<MinigameAssetProfile>& profile) {
  if (!profile) {
    if (AudioStreamPlayer* p = _menu_player.get()) p->stream.reset();
    if (AudioStreamPlayer* p = _gameplay_player.get()) p->stream.reset();
    log_error("AudioService requires a valid MinigameAssetProfile.");
    return;
  }
  _apply_stream(_menu_player.get(), profile->menu_music, "menu music");
  _apply_stream(_gameplay_player.get(), profile->gameplay_music, "gameplay music");
  // Recorded even if one of the two streams failed to load; it tells which profile was applied,
  // not that its music plays.
  set_meta("minigame_asset_profile_path", profile->get_path());
}

// --- Music ---------------------------------------------------------------------------------------

void AudioService::_sync_music_bus() {
  AudioServer& server = get_tree()->extension<AudioServer>();
  int bus = server.get_bus_index(MUSIC_BUS_NAME);
  if (bus < 0) {
    log_error("AudioService cannot set music mute because Music bus is missing.");
    return;
  }
  // The flag says "enabled" and the bus wants "muted", hence the negation.
  server.set_bus_mute(bus, !_music_enabled);
}

// Null stands for a name that is neither context. _request_context logs it;
// _resume_current_context passes over it quietly, as before the first music request.
AudioStreamPlayer* AudioService::_player_for(const std::string& context) const {
  if (context == CONTEXT_MENU) return _menu_player.get();
  if (context == CONTEXT_GAMEPLAY) return _gameplay_player.get();
  return nullptr;
}

// The player is resolved before anything changes, so an unknown context or a missing player leaves
// the current music and _context as they were.
void AudioService::_request_context(const std::string& context) {
  AudioStreamPlayer* player = _player_for(context);
  if (!player) {
    log_error("AudioService cannot play unknown music context: %s", context);
    return;
  }
  // A repeated request for "menu" while the menu music plays does nothing, so callers may ask
  // freely without restarting the track.
  if (context == _context) {
    if (!player->is_playing()) player->play(0.0);
    return;
  }
  // Both are stopped, not just the old one, so only the target can be heard on the bus.
  if (AudioStreamPlayer* p = _menu_player.get()) p->stop();
  if (AudioStreamPlayer* p = _gameplay_player.get()) p->stop();
  _context = context;
  player->play(0.0);
}

void AudioService::play_menu_music() { _request_context(CONTEXT_MENU); }
void AudioService::play_gameplay_music() { _request_context(CONTEXT_GAMEPLAY); }

void AudioService::_resume_current_context() {
  AudioStreamPlayer* player = _player_for(_context);
  if (player && !player->is_playing()) player->play(0.0);
}

// The toggle time moves only when the flag really changes, but the bus is synced on each call.
// Setting true twice keeps the first stamp and still repairs a bus mute changed elsewhere.
void AudioService::set_music_enabled(bool value) {
  if (value != _music_enabled) {
    _music_enabled = value;
    _last_toggle_msec = int64_t(_now_msec());
    set_meta("last_music_toggle_time_msec", _last_toggle_msec);
  }
  _sync_music_bus();
  // Starts music that was stopped in the meantime; a player that kept running under the mute is
  // not restarted.
  if (_music_enabled) _resume_current_context();
}

bool AudioService::toggle_music_enabled() {
  set_music_enabled(!_music_enabled);
  return _music_enabled;
}

// --- Click and suspension ------------------------------------------------------------------------

void AudioService::play_ui_click() {
  AudioStreamPlayer* click = _click_player.get();
  if (!click) {
    log_error("AudioService cannot play UI click because UIClickPlayer is missing.");
    return;
  }
  click->set_meta("last_ui_click_play_time_msec", int64_t(_now_msec()));
  // A click still sounding is cut off, so rapid presses each begin at 0.
  click->stop();
  click->play(0.0);
}

int64_t AudioService::get_last_ui_click_play_time_msec() const {
  AudioStreamPlayer* click = _click_player.get();
  // 0 means either no click so far or no click player.
  return click ? click->get_meta("last_ui_click_play_time_msec", int64_t(0)).as_int() : 0;
}

void AudioService::set_lifecycle_suspended(bool value) {
  // Suspension is a flag, not a counter: two calls with true are undone by one call with false.
  if (value == _suspended) return;
  _suspended = value;
  for (AudioStreamPlayer* p : {_menu_player.get(), _gameplay_player.get(), _click_player.get()})
    if (p) p->stream_paused = value;
}

}  // namespace qv
