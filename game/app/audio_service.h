#pragma once

#include <memory>
#include <string>

#include "engine/core/node.h"
#include "engine/core/node_path.h"
#include "game/app/lifecycle_contracts.h"

namespace qv {

class AudioStreamPlayer;
class MinigameAssetProfile;

/// Menu and gameplay music in two contexts, music on/off as a mute of the `Music` bus, and the
/// interface click on `UI`. Switching context restarts the target from its beginning; asking for
/// the current context only restarts a stopped player.
class AudioService : public Node, public LifecycleAudioSuspension {
  QV_CLASS(AudioService, Node)

 public:
  static constexpr const char* MUSIC_BUS_NAME = "Music";
  static constexpr const char* UI_BUS_NAME = "UI";
  static constexpr const char* CONTEXT_NONE = "";
  static constexpr const char* CONTEXT_MENU = "menu";
  static constexpr const char* CONTEXT_GAMEPLAY = "gameplay";

  // --- Settings ---------------------------------------------------------------------------------
  NodePath menu_music_player_path{"MenuMusicPlayer"};
  NodePath gameplay_music_player_path{"GameplayMusicPlayer"};
  NodePath ui_click_player_path{"UIClickPlayer"};
  std::string default_menu_music_path = "assets/audio/music/menu_theme_loop.mp3";
  std::string default_gameplay_music_path = "assets/audio/music/gameplay_bright_stars_loop.ogg";
  bool initial_music_enabled = true;

  // --- Operations -------------------------------------------------------------------------------
  /// Stamps the click time on the click player and plays the click from the start.
  void play_ui_click();
  void play_menu_music();
  void play_gameplay_music();
  void set_music_enabled(bool value);
  /// Flips the music flag; returns the new flag.
  bool toggle_music_enabled();
  bool is_music_enabled() const { return _music_enabled; }
  const std::string& get_current_music_context() const { return _context; }
  int64_t get_last_music_toggle_time_msec() const { return _last_toggle_msec; }
  int64_t get_last_ui_click_play_time_msec() const;
  /// Pauses (true) or resumes (false) every player's stream where it stands.
  void set_lifecycle_suspended(bool value) override;
  bool is_lifecycle_suspended() const { return _suspended; }
  /// Takes both music streams from the profile; null clears them.
  void apply_minigame_asset_profile(const std::shared_ptr<MinigameAssetProfile>& profile);

 protected:
  void _ready() override;

 private:
  AudioStreamPlayer* _find_player(const NodePath& path) const;
  void _apply_stream(AudioStreamPlayer* player, const std::string& path, const std::string& label);
  void _validate_contract();
  void _sync_music_bus();
  void _request_context(const std::string& context);
  void _resume_current_context();
  AudioStreamPlayer* _player_for(const std::string& context) const;
  uint64_t _now_msec() const;

  WeakRef<AudioStreamPlayer> _menu_player;
  WeakRef<AudioStreamPlayer> _gameplay_player;
  WeakRef<AudioStreamPlayer> _click_player;
  bool _music_enabled = true;
  std::string _context;
  int64_t _last_toggle_msec = 0;
  bool _suspended = false;
};

}  // namespace qv
