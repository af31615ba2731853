#pragma once
/// The root of every level scene: the level state, goal judging, the two outcomes with their
/// feedback, the two-phase level reset, the out-of-bounds watch, start-up wiring and navigation.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/node3d.h"
#include "engine/core/node_path.h"
#include "engine/core/signal.h"
#include "game/gameplay/goal_interfaces.h"
#include "game/gameplay/play_state_source.h"

namespace qv {

class Area3D;
class CharacterBody3D;
class CollisionShape3D;
class Control;
class Material;
class MeshInstance3D;
class RigidBody3D;
class StandardMaterial3D;

class LevelManager : public Node3D, public PlayStateSource {
  QV_CLASS(LevelManager, Node3D)

 public:
  enum LevelState { PLAYING = 0, FAILED = 1, COMPLETED = 2 };

  static constexpr const char* ASSIST_PUSH_ABILITY_KEY = "assist_push";
  static constexpr const char* ASSIST_PUSH_FIRST_LEVEL_KEY = "level_05";
  static constexpr float GOAL_FLASH_SECONDS = 1.5f;

  // --- Settings (node paths relative to the level root) -----------------------------------------
  NodePath player_path{"Gameplay/Player"};
  NodePath ball_path{"Gameplay/Ball"};
  NodePath player_spawn_path{"Gameplay/PlayerSpawn"};
  NodePath ball_spawn_path{"Gameplay/BallSpawn"};
  NodePath hud_path{"UI/HUD"};
  NodePath mobile_controls_path{"UI/HUD/MobileControls"};
  NodePath reward_hint_panel_path{"UI/HUD/RewardHintPanel"};
  NodePath assist_push_reward_panel_path{"UI/HUD/AssistPushRewardPanel"};
  NodePath assist_push_hitbox_path{"Gameplay/Player/AssistPushHitbox"};
  std::string level_key;
  NodePath own_goal_path{"Gameplay/GoalOwn"};
  NodePath target_goal_path{"Gameplay/GoalTarget"};
  std::string level_select_scene_path{"scenes/ui/level_select"};
  std::string next_level_scene_path;
  NodePath goal_completed_audio_path{"Gameplay/FeedbackAudio/GoalCompletedPlayer"};
  NodePath goal_failed_audio_path{"Gameplay/FeedbackAudio/GoalFailedPlayer"};
  NodePath level_reset_audio_path{"Gameplay/FeedbackAudio/LevelResetPlayer"};
  float kick_camera_shake_min_impulse = 10.5f;
  float kick_camera_shake_max_impulse = 16.0f;
  float goal_contact_position_margin = 0.65f;
  float out_of_bounds_min_y = -5.0f;
  float out_of_bounds_x = 36.0f;
  float out_of_bounds_front_z = 52.0f;
  float out_of_bounds_back_z = -56.0f;

  // --- Events -----------------------------------------------------------------------------------
  /// The new LevelState as 0, 1 or 2; emitted right after the state and its pointer mode are set
  /// (by both outcomes and by every reset commit, before the player is placed).
  Signal<int> level_state_changed;
  /// Emitted last in every reset commit with its show-feedback flag; the level's first one is false.
  Signal<bool> level_reset;

  LevelManager();
  ~LevelManager() override;

  // --- Level state and outcomes -----------------------------------------------------------------
  /// True exactly while the state is PLAYING and no reset is in progress.
  bool is_playing() const override;
  /// The state as 0, 1 or 2, also while a reset is in progress.
  int get_level_state() const { return int(_state); }
  /// The failure outcome, flashing `goal_node` (else GoalOwn); false when refused.
  virtual bool fail_level(Node3D* goal_node = nullptr);
  /// The completion outcome, flashing `goal_node` (else GoalTarget); false when refused.
  virtual bool complete_level(Node3D* goal_node = nullptr);
  /// Judges one goal volume report; connected to every goal volume's goal_entered at start-up.
  void handle_goal(GoalType goal_type, Node3D* ball, Area3D* trigger, int64_t event_physics_frame = -1);

  // --- Reset ------------------------------------------------------------------------------------
  /// Asks the ball for a physics-synchronised placement; the level commits when the ball answers.
  /// Ignored while a reset is in progress.
  virtual void reset_level(bool show_feedback = true);
  /// Cancels a running kick charge and ignores a held kick press until released (before a modal pause).
  void cancel_active_player_interactions_for_modal();

  /// Whether `global_point` lies in the shape of `shape_node` grown by `margin` (in the node's own
  /// units; limits included). Box, sphere and capsule; any other kind logs an error and is false.
  static bool _shape_contains_global_point(const CollisionShape3D* shape_node, Vector3 global_point, float margin);

 protected:
  void _ready() override;
  void _process(double delta) override;
  void _physics_process(double delta) override;

  // --- For the tutorial root and other subclasses -----------------------------------------------
  /// The messages the node cache logs for a missing required node (empty: not reported).
  struct RuntimeNodeMessages {
    std::string player;
    std::string ball;
    std::string hud;
    std::string mobile_controls;
    std::string reward_hint_panel;
  };
  /// Fills the ten node references from their settings with the level root's messages; a
  /// subclass overrides it to call _cache_runtime_node_references with its own.
  virtual void _cache_runtime_nodes();
  /// Fills the ten node references from their settings; a node of another kind counts as missing.
  void _cache_runtime_node_references(const RuntimeNodeMessages& missing);
  CharacterBody3D* _get_player() const;
  RigidBody3D* _get_ball() const;
  Control* _get_hud() const;

  LevelState _get_state() const { return _state; }
  /// Sets the state without any event; an outcome calls _announce_level_state next.
  void _set_state(LevelState state) { _state = state; }
  bool _is_reset_in_progress() const { return _reset_in_progress; }
  /// The physics frame of the last reset commit; goal reports stamped at or before it are stale.
  int64_t _get_last_reset_physics_frame() const { return _last_reset_physics_frame; }

  /// The pointer mode for the state, then level_state_changed with it.
  void _announce_level_state();
  /// An outcome's feedback for the current state: the HUD's pending result, the flash of the goal
  /// resolved from `goal_node` (falling back to GoalOwn or GoalTarget), the outcome's sound.
  void _show_outcome_feedback(Node3D* goal_node);
  void _show_result_pending_hud();
  /// The failed or completed result display for the current state; nothing while playing.
  void _show_current_result_hud();
  /// `goal_node` when it has a TeamColorFeedback child, else the 3D node at `fallback_path`.
  Node3D* _resolve_feedback_goal(Node3D* goal_node, const NodePath& fallback_path) const;
  /// Overrides the goal's feedback meshes with `material` for `duration` seconds; the running
  /// flash of the same goal only restarts its time.
  void _flash_goal(Node3D* goal, const std::shared_ptr<Material>& material, double duration);
  const std::shared_ptr<StandardMaterial3D>& _get_warning_material() const { return _warning_material; }
  const std::shared_ptr<StandardMaterial3D>& _get_success_material() const { return _success_material; }
  /// The LevelProgressStore service node (looked up once), or null.
  Node* _get_level_progress_store();

  // --- Handlers ---------------------------------------------------------------------------------
  void _on_ball_kicked(Node3D* ball, Vector3 direction, Vector3 impulse, Vector3 contact_point);
  void _on_ball_reset_applied(int sequence);
  void _on_level_select_requested();
  void _on_next_level_requested();
  void _on_retry_requested();
  void _on_reward_hint_replay_requested(std::string requested_level_key);

 private:
  // --- Start-up steps ---------------------------------------------------------------------------
  void _request_gameplay_music();
  void _wire_goal_triggers();
  void _wire_ball_feedback();
  void _wire_hud_navigation();
  void _wire_reward_hint_panel();
  void _wire_assist_push_reward_panel();
  void _store_spawn_transforms();
  void _cache_goal_feedback(Node3D* goal);

  void _apply_mouse_mode_for_state();
  void _restore_goal_feedback(Node3D* goal);
  void _record_level_progress();
  bool _is_current_goal_contact(Node3D* ball, Area3D* trigger) const;
  void _show_reward_hint_card();
  void _change_scene(const std::string& scene_path, const std::string& label);
  void _cancel_active_player_interactions();
  void _commit_level_reset(int sequence);
  void _watch_out_of_bounds();

  static bool _is_valid_level_key(const std::string& key);
  static int _extract_level_index(const std::string& key);
  static bool _is_assist_push_level_key(const std::string& key);
  bool _has_next_level() const { return !next_level_scene_path.empty(); }
  static std::shared_ptr<StandardMaterial3D> _make_material(Color albedo, Color emission = Color(0, 0, 0, 1),
                                                            float emission_energy = 0.0f);
  static void _collect_meshes(Node* node, std::vector<MeshInstance3D*>& out);
  static void _collect_collision_shapes(Node* node, std::vector<CollisionShape3D*>& out);
  static std::vector<MeshInstance3D*> _flashable_meshes(Node3D* goal);

  LevelState _state = PLAYING;
  bool _reset_in_progress = false;
  int64_t _last_reset_physics_frame = -1;
  int _pending_ball_reset_sequence = -1;
  bool _pending_reset_show_feedback = false;
  Transform3D _player_spawn_transform;
  Transform3D _ball_spawn_transform;
  std::shared_ptr<StandardMaterial3D> _warning_material;
  std::shared_ptr<StandardMaterial3D> _success_material;

  WeakRef<CharacterBody3D> _player;
  WeakRef<RigidBody3D> _ball;
  WeakRef<Control> _hud;
  WeakRef<Control> _mobile_controls;
  WeakRef<Control> _reward_hint_panel;
  WeakRef<Control> _assist_push_reward_panel;
  WeakRef<Area3D> _assist_push_hitbox;
  WeakRef<Node> _goal_completed_audio;
  WeakRef<Node> _goal_failed_audio;
  WeakRef<Node> _level_reset_audio;

  WeakRef<Node3D> _active_goal;
  double _goal_flash_time = 0.0;
  /// The override each feedback mesh of GoalOwn and GoalTarget carried at start-up, by identity.
  std::map<uint64_t, std::shared_ptr<Material>> _cached_feedback_materials;
  WeakRef<Node> _level_progress_store;
};

}  // namespace qv
