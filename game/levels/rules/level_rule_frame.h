#pragma once
/// The shared frame of the rule nodes of levels 15 to 24. On top of LevelRule (the link to the level
/// root, the playing gate, identity, the deferred monitoring switch, the outcome step) it fixes the
/// start-up order, the player and ball settings, the reactions to level_state_changed and
/// level_reset with deferred re-arming, and a table of timed visuals.
///
/// Start-up (in _ready, before the level root has started): cache the nodes, connect the rule's
/// volumes and the ball, connect the root's two events, validate, reset the local state, apply.

#include <string>
#include <vector>

#include "engine/core/node_path.h"
#include "engine/physics/character_body3d.h"
#include "engine/physics/physics_body3d.h"
#include "game/levels/rules/level_rule.h"

namespace qv {

class Area3D;
class Node3D;

class LevelRuleFrame : public LevelRule {
  QV_CLASS(LevelRuleFrame, LevelRule)

 public:
  // --- Settings common to every rule (and level_manager_path) -----------------------------------
  NodePath player_path{"../Player"};
  NodePath ball_path{"../Ball"};

  /// The rule's name as its messages begin ("Level19Rule").
  const std::string& get_rule_name() const { return _rule_name; }

 protected:
  explicit LevelRuleFrame(std::string rule_name) : LevelRule(false), _rule_name(std::move(rule_name)) {}

  void _ready() override;
  /// Counts the timed visuals down; runs on while the level is not playing.
  void _process(double delta) override;

  // --- Steps each rule supplies -----------------------------------------------------------------
  /// Resolves the rule's own node-path settings (the common three are resolved before).
  virtual void _cache_rule_nodes() = 0;
  /// Connects the rule's handlers to its volumes and the ball.
  virtual void _connect_rule_nodes() = 0;
  /// Logs each gap of the authored scene once; _validate_common_nodes covers the three common ones.
  virtual void _validate_authored_contract() = 0;
  /// Every puzzle field back to its first value; the timed visuals cleared and hidden.
  virtual void _reset_local_state() = 0;
  /// Volumes' monitoring and visuals' visibility from the state and the playing gate.
  virtual void _apply_state() = 0;
  virtual bool _is_final_state() const = 0;
  /// Moves to COMPLETED_OR_FAILED because the level stopped playing by another way.
  virtual void _enter_final_state() = 0;
  /// The rule's own result volumes, re-armed at the end of the frame after every level reset.
  virtual std::vector<Area3D*> _get_reset_rearmed_volumes() const = 0;
  /// The rule's timed visuals, hidden on every level reset.
  virtual std::vector<Node3D*> _get_all_timed_visuals() const = 0;
  /// Runs first in the level-reset reaction (level 15's spot-event grace).
  virtual void _before_level_reset() {}
  /// Called after a frame's countdown with the visuals that ran out in it; hides them by default.
  virtual void _on_timed_visuals_expired(const std::vector<Node3D*>& expired);

  // --- Shared mechanisms (the gate, monitoring switch and outcomes come from LevelRule) ----------
  /// Playing and not in the rule's final state.
  bool _is_live() const { return _is_level_playing() && !_is_final_state(); }
  /// The authored ball or player, or any body that identifies as one.
  bool _is_ball(const Node* node) const { return node && (node == _ball() || LevelRule::_is_ball(node)); }
  bool _is_player(const Node* node) const { return LevelRule::_is_player(node, _player()); }
  /// Re-arms each present volume at the end of the frame, after pending monitoring changes.
  void _schedule_rearm(const std::vector<Area3D*>& volumes);

  // --- Timed visuals ----------------------------------------------------------------------------
  /// Shows `visual` and (re)starts its entry at `duration` seconds; nothing for an absent visual.
  void _show_visual_for(Node3D* visual, double duration);
  /// Seconds left; 0 for an absent visual or one without an entry.
  double _get_visual_time(const Node3D* visual) const;
  /// Shows `visual` exactly while `shown`; nothing for an absent visual.
  static void _set_visible(Node3D* visual, bool shown);
  /// Empties the table and hides every visual of _get_all_timed_visuals().
  void _clear_timed_visuals();

  // --- Authored-contract helpers ----------------------------------------------------------------
  /// The missing-manager, missing-Player and missing-Ball messages.
  void _validate_common_nodes() const;
  /// "<rule> is missing authored <name>." when `node` is absent; true when present.
  bool _require(const Object* node, const std::string& name) const;
  /// "<rule> requires <setting> > 0." when `value` is not above 0.
  void _require_positive(double value, const char* setting) const;

  // --- Feedback sound ---------------------------------------------------------------------------
  /// What a rule's bonus sound player must carry.
  struct FeedbackSoundContract {
    const char* stream_path = "assets/audio/sfx/bonus.wav";
    const char* bus = "SFX";
    float volume_db = 6.0f;
  };
  /// `path` without its extension: resource paths name the file, the contracts compare the stem.
  static std::string _without_extension(const std::string& path);
  /// The stream, bus and level checks of one present player, labelled "<rule> <label> ...".
  void _validate_feedback_player(const Node* player, const std::string& label,
                                 const FeedbackSoundContract& contract) const;
  /// Stamps, stops and restarts `player`; a missing player or stream is logged as
  /// "<rule> cannot play <label> <sound> audio because the authored audio node|stream is missing."
  void _play_feedback_audio(Node* player, const std::string& label, const char* sound) const;

  /// The typed references of the three common settings (empty when missing or of another kind).
  LevelManager* _manager() const { return _get_level_manager(); }
  CharacterBody3D* _player() const { return _player_ref.get(); }
  RigidBody3D* _ball() const { return _ball_ref.get(); }

 private:
  void _on_level_reset(bool show_feedback) final;
  void _on_level_state_changed(int state) final;

  std::string _rule_name;
  WeakRef<CharacterBody3D> _player_ref;
  WeakRef<RigidBody3D> _ball_ref;
  std::vector<TimedVisual> _visual_timers;
};

}  // namespace qv
