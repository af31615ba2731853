/*
 * Runs one level: finds the authored nodes, connects ball, goal and HUD signals, judges goal
 * reports, shows the outcome and puts the level back. Start-up ends by asking for a reset, so the
 * first round begins by the same path as a retry. A reset has two halves: reset_level asks the
 * ball for a physics reset and keeps the sequence it returns, and _commit_level_reset finishes
 * once the ball reports that sequence. In between, _reset_in_progress makes is_playing false,
 * which refuses goals and outcomes. Nodes are held through weak references and read again after
 * signals, because a listener may free them or change the state.
 */
#include "game/levels/level_manager.h"

#include <algorithm>
#include <cctype>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/os.h"
#include "engine/core/resource.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/area3d.h"
#include "engine/physics/character_body3d.h"
#include "engine/physics/collision_shape3d.h"
#include "engine/physics/physics_body3d.h"
#include "engine/physics/shape3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance3d.h"
#include "engine/ui/control.h"
#include "game/app/audio_service.h"
#include "game/app/level_catalog.h"
#include "game/app/level_progress_store.h"
#include "game/app/scene_transition.h"
#include "game/gameplay/ball_interfaces.h"
#include "game/gameplay/body_identity.h"
#include "game/gameplay/feedback_sound.h"
#include "game/gameplay/hud_views.h"
#include "game/gameplay/offered_operation.h"
#include "game/gameplay/player_interfaces.h"
#include "game/gameplay/transform_resettable.h"
#include "game/platform/platform_runtime.h"

namespace qv {

QV_REGISTER_CLASS(LevelManager) {
  c.property("player_path", &LevelManager::player_path);
  c.property("ball_path", &LevelManager::ball_path);
  c.property("player_spawn_path", &LevelManager::player_spawn_path);
  c.property("ball_spawn_path", &LevelManager::ball_spawn_path);
  c.property("hud_path", &LevelManager::hud_path);
  c.property("mobile_controls_path", &LevelManager::mobile_controls_path);
  c.property("reward_hint_panel_path", &LevelManager::reward_hint_panel_path);
  c.property("assist_push_reward_panel_path", &LevelManager::assist_push_reward_panel_path);
  c.property("assist_push_hitbox_path", &LevelManager::assist_push_hitbox_path);
  c.property("level_key", &LevelManager::level_key);
  c.property("own_goal_path", &LevelManager::own_goal_path);
  c.property("target_goal_path", &LevelManager::target_goal_path);
  c.property("level_select_scene_path", &LevelManager::level_select_scene_path);
  c.property("next_level_scene_path", &LevelManager::next_level_scene_path);
  c.property("goal_completed_audio_path", &LevelManager::goal_completed_audio_path);
  c.property("goal_failed_audio_path", &LevelManager::goal_failed_audio_path);
  c.property("level_reset_audio_path", &LevelManager::level_reset_audio_path);
  c.property("kick_camera_shake_min_impulse", &LevelManager::kick_camera_shake_min_impulse);
  c.property("kick_camera_shake_max_impulse", &LevelManager::kick_camera_shake_max_impulse);
  // Given in the local units of the trigger's collision shape, so a scaled shape node scales it
  // too.
  c.property("goal_contact_position_margin", &LevelManager::goal_contact_position_margin);
  c.property("out_of_bounds_min_y", &LevelManager::out_of_bounds_min_y);
  // One limit serves both sides, since the check uses the absolute x: with 12, both 12.5 and -12.5
  // are out.
  c.property("out_of_bounds_x", &LevelManager::out_of_bounds_x);
  c.property("out_of_bounds_front_z", &LevelManager::out_of_bounds_front_z);
  c.property("out_of_bounds_back_z", &LevelManager::out_of_bounds_back_z);
}

namespace {

// Node under a goal that holds the meshes allowed to flash. Having it is also what makes
// _resolve_feedback_goal accept a goal.
constexpr const char* kTeamColorFeedback = "TeamColorFeedback";

// Gives null without a tree, so callers test the result before use.
PlatformRuntime* platform_runtime(SceneTree* tree) {
  return tree ? tree->service<PlatformRuntime>("PlatformRuntime") : nullptr;
}

}  // namespace

// Both flash materials are built once and shared by the meshes that flash, so changing one at run
// time shows on all meshes wearing it.
LevelManager::LevelManager()
    : _warning_material(_make_material(Color(1.0f, 0.04f, 0.02f, 1.0f), Color(1.0f, 0.02f, 0.0f), 1.8f)),
      _success_material(_make_material(Color(0.1f, 1.0f, 0.25f, 1.0f), Color(0.1f, 1.0f, 0.25f), 1.8f)) {}

LevelManager::~LevelManager() = default;

// With an emission_energy of zero or less the emission colour is ignored and emission stays at the
// material's default.
std::shared_ptr<StandardMaterial3D> LevelManager::_make_material(Color albedo, Color emission, float emission_energy) {
  auto material = std::make_shared<StandardMaterial3D>();
  material->albedo_color = albedo;
  material->roughness = 0.85f;
  if (emission_energy > 0.0f) {
    material->emission_enabled = true;
    material->emission = emission;
    material->emission_energy = emission_energy;
  }
  return material;
}

// --- Start-up ---------------------------------------------------------------------------------------

void LevelManager::_ready() {
  add_to_group("level_manager");
  _request_gameplay_music();
  // Must come before the wiring below, which works on these cached references and skips or reports
  // the ones that are null.
  _cache_runtime_nodes();
  _wire_goal_triggers();
  _wire_ball_feedback();
  _wire_hud_navigation();
  _wire_reward_hint_panel();
  _wire_assist_push_reward_panel();
  // The reset at the end moves the ball and player to these transforms, so they must be read
  // before it.
  _store_spawn_transforms();
  // Keeps the authored overrides before the first reset, whose commit restores goals from this
  // cache. A mesh without an entry would lose its override there.
  _cache_goal_feedback(get_node_as<Node3D>(own_goal_path));
  _cache_goal_feedback(get_node_as<Node3D>(target_goal_path));
  // Comes last because the reset can only finish through the reset_applied connection made in
  // _wire_ball_feedback.
  reset_level(false);
}

// Music is optional to the level: without the service, start-up simply goes on.
void LevelManager::_request_gameplay_music() {
  if (auto* audio = find_service_offering<AudioService>(*this, "AudioService",
                                                        "LevelManager could not find the global service AudioService.",
                                                        "AudioService must expose play_gameplay_music()."))
    audio->play_gameplay_music();
}

void LevelManager::_cache_runtime_nodes() {
  _cache_runtime_node_references({.player = "Level01OwnGoal is missing authored Player node.",
                                  .ball = "Level01OwnGoal is missing authored Ball node.",
                                  .hud = "Level01OwnGoal is missing authored HUD node.",
                                  .mobile_controls = "LevelManager is missing authored MobileControls node.",
                                  .reward_hint_panel = "LevelManager is missing authored RewardHintPanel node."});
}

// The error texts are passed in, so a derived level can use the same lookup with its own wording.
void LevelManager::_cache_runtime_node_references(const RuntimeNodeMessages& missing) {
  // A node of another kind counts as missing.
  _player = find_node_offering<CharacterBody3D>(*this, player_path, missing.player, missing.player);
  _ball = find_node_offering<RigidBody3D>(*this, ball_path, missing.ball, missing.ball);
  _hud = find_node_offering<Control>(*this, hud_path, missing.hud, missing.hud);
  _mobile_controls =
      find_node_offering<Control>(*this, mobile_controls_path, missing.mobile_controls, missing.mobile_controls);
  _reward_hint_panel =
      find_node_offering<Control>(*this, reward_hint_panel_path, missing.reward_hint_panel, missing.reward_hint_panel);
  // These have no message of their own here; _wire_assist_push_reward_panel later judges whether
  // the pair is complete.
  _assist_push_reward_panel = get_node_as<Control>(assist_push_reward_panel_path);
  _assist_push_hitbox = get_node_as<Area3D>(assist_push_hitbox_path);
  _goal_completed_audio = get_node_or_null(goal_completed_audio_path);
  _goal_failed_audio = get_node_or_null(goal_failed_audio_path);
  _level_reset_audio = get_node_or_null(level_reset_audio_path);
}

// This and the two getters below give null if the node was not found or has since been freed.
CharacterBody3D* LevelManager::_get_player() const { return _player.get(); }
RigidBody3D* LevelManager::_get_ball() const { return _ball.get(); }
Control* LevelManager::_get_hud() const { return _hud.get(); }

// Walks the whole subtree with an explicit stack and gathers the volumes first, connecting them
// only afterwards. A volume counts as a goal trigger if it offers goal_entered or is already in
// the goal_trigger group.
void LevelManager::_wire_goal_triggers() {
  std::vector<Node*> stack{this};
  std::vector<Area3D*> volumes;
  while (!stack.empty()) {
    Node* node = stack.back();
    stack.pop_back();
    if (auto* area = dynamic_cast<Area3D*>(node)) volumes.push_back(area);
    std::vector<Node*> children = node->get_children();
    // Pushed in reverse so the walk keeps tree order: for children A and B, B goes on first and A
    // is popped first.
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  }
  for (Area3D* volume : volumes) {
    auto* source = dynamic_cast<GoalEnteredSource*>(volume);
    if (!source && !volume->is_in_group("goal_trigger")) continue;
    // The reset commit finds the triggers to re-arm through this group, so a source outside it
    // would not be re-armed.
    if (!volume->is_in_group("goal_trigger")) volume->add_to_group("goal_trigger");
    if (source) source->goal_entered.connect_once(this, &LevelManager::handle_goal);
  }
}

void LevelManager::_wire_ball_feedback() {
  RigidBody3D* ball = _ball.get();
  if (!ball) return;
  // Kicks only feed the camera shake, so a ball without this signal is accepted. The reset_applied
  // signal below is required, because no level reset can finish without it.
  if (auto* kicks = dynamic_cast<KickedSource*>(ball)) kicks->kicked.connect_once(this, &LevelManager::_on_ball_kicked);
  if (auto* resets =
          offered_operation<ResetAppliedSource>(ball, "", "LevelManager Ball must expose the reset_applied signal."))
    resets->reset_applied.connect_once(this, &LevelManager::_on_ball_reset_applied);
}

void LevelManager::_wire_hud_navigation() {
  Control* hud_node = _hud.get();
  if (!hud_node) return;
  if (auto* hud = dynamic_cast<LevelHudView*>(hud_node)) {
    // Set from the configured next scene while wiring; _on_next_level_requested still checks the
    // level state when the request arrives.
    hud->set_next_level_available(_has_next_level());
    hud->level_select_requested.connect_once(this, &LevelManager::_on_level_select_requested);
    hud->next_level_requested.connect_once(this, &LevelManager::_on_next_level_requested);
    hud->retry_requested.connect_once(this, &LevelManager::_on_retry_requested);
  }
  if (auto* controls = dynamic_cast<MobileControlsView*>(_mobile_controls.get()))
    controls->level_select_requested.connect_once(this, &LevelManager::_on_level_select_requested);
}

// The panel works in one of two modes. In direct mode its contract is only checked; otherwise it
// needs a valid level_key, a contract that accepts that key, and a replay connection before it is
// unlocked. A failed check leaves it as authored.
void LevelManager::_wire_reward_hint_panel() {
  Control* panel_node = _reward_hint_panel.get();
  if (!panel_node) return;
  auto* panel = dynamic_cast<RewardHintPanelView*>(panel_node);
  auto* mode = dynamic_cast<HintAccessModeSource*>(panel_node);
  if (mode && mode->is_direct_hint_mode()) {
    // A direct panel shows its own authored text: no key, no unlock, no replay connection.
    if (!panel)
      log_error("Direct RewardHintPanel must expose validate_authored_contract().");
    else if (!panel->validate_authored_contract())
      log_error("LevelManager found an invalid direct RewardHintPanel contract.");
    return;
  }
  if (!_is_valid_level_key(level_key)) {
    log_error("LevelManager requires an authored stable level_key before enabling reward hints.");
    return;
  }
  panel = offered_operation<RewardHintPanelView>(panel_node, "",
                                                 "RewardHintPanel must expose validate_authored_contract(level_key).");
  if (!panel) return;
  if (!panel->validate_authored_contract(level_key)) {
    log_error("LevelManager found an invalid RewardHintPanel contract.");
    return;
  }
  // The key and the replay handler are set before unlocking, so the panel is complete when it
  // becomes usable.
  panel->set_level_key(level_key);
  panel->hint_replay_requested.connect_once(this, &LevelManager::_on_reward_hint_replay_requested);
  panel->set_unlocked(true);
}

// Panel and hitbox belong together: a level has both or neither. Every check on both runs before
// either one is changed, so a failure on one side cannot leave the other unlocked alone.
void LevelManager::_wire_assist_push_reward_panel() {
  Control* panel_node = _assist_push_reward_panel.get();
  Area3D* volume_node = _assist_push_hitbox.get();
  // Having neither node is the normal case for a level without this reward, so it is no error.
  if (!panel_node && !volume_node) return;
  if (!_is_assist_push_level_key(level_key)) {
    log_error("Assist push reward nodes are only supported on %s or later; current level_key is %s.",
              ASSIST_PUSH_FIRST_LEVEL_KEY, level_key);
    return;
  }
  if (!panel_node) {
    log_error("LevelManager found AssistPushHitbox without authored AssistPushRewardPanel.");
    return;
  }
  if (!volume_node) {
    log_error("LevelManager found AssistPushRewardPanel without authored AssistPushHitbox.");
    return;
  }
  auto* panel = offered_operation<AssistPushRewardPanelView>(
      panel_node, "", "AssistPushRewardPanel must expose validate_authored_contract(level_key, ability_key).");
  if (!panel) return;
  if (!panel->validate_authored_contract(level_key, ASSIST_PUSH_ABILITY_KEY)) {
    log_error("LevelManager found an invalid AssistPushRewardPanel contract.");
    return;
  }
  auto* volume = offered_operation<AssistPushUnlockable>(volume_node, "",
                                                         "AssistPushHitbox must expose validate_authored_contract().");
  if (!volume) return;
  if (!volume->validate_authored_contract()) {
    log_error("LevelManager found an invalid AssistPushHitbox contract.");
    return;
  }
  panel->set_level_key(level_key);
  panel->set_ability_key(ASSIST_PUSH_ABILITY_KEY);
  panel->set_unlocked(true);
  volume->set_unlocked(true);
}

// The markers are read once; moving one later does not change where resets lead. If a marker is
// missing, the stored transform keeps its earlier value.
void LevelManager::_store_spawn_transforms() {
  if (auto* marker = get_node_as<Marker3D>(player_spawn_path))
    _player_spawn_transform = marker->get_global_transform();
  else
    log_error("Level01OwnGoal is missing authored PlayerSpawn marker.");
  if (auto* marker = get_node_as<Marker3D>(ball_spawn_path))
    _ball_spawn_transform = marker->get_global_transform();
  else
    log_error("Level01OwnGoal is missing authored BallSpawn marker.");
}

// Must run before a goal first flashes, or the flash material would be stored as the authored one.
// Entries are keyed by instance id, so one left by a freed mesh holds no dangling pointer. A null
// override is stored as well and means the mesh had none.
void LevelManager::_cache_goal_feedback(Node3D* goal) {
  if (!goal) return;
  for (MeshInstance3D* mesh : _flashable_meshes(goal))
    _cached_feedback_materials[mesh->get_instance_id()] = mesh->material_override;
}

// Refuses an empty key, blanks at either end and both kinds of slash: " level" and "a/b" fail,
// while "level 1" passes because its blank is inside. The casts matter, since std::isspace is
// undefined for negative char values.
bool LevelManager::_is_valid_level_key(const std::string& key) {
  if (key.empty()) return false;
  if (std::isspace(static_cast<unsigned char>(key.front())) || std::isspace(static_cast<unsigned char>(key.back())))
    return false;
  return key.find('/') == std::string::npos && key.find('\\') == std::string::npos;
}

// Returns the catalog order, or -1 for a key the catalog does not have.
int LevelManager::_extract_level_index(const std::string& key) {
  if (!LevelCatalog::has_level_key(key)) return -1;
  return LevelCatalog::get_order_for_key(key);
}

bool LevelManager::_is_assist_push_level_key(const std::string& key) {
  int first = _extract_level_index(ASSIST_PUSH_FIRST_LEVEL_KEY);
  // Stops when the first key itself is not in the catalog. Otherwise an unknown key would compare
  // as -1 >= -1 and pass.
  if (first < LevelCatalog::FIRST_LEVEL_ORDER) return false;
  return _extract_level_index(key) >= first;
}

// --- Level state and outcomes -----------------------------------------------------------------------

bool LevelManager::is_playing() const { return _state == PLAYING && !_reset_in_progress; }

// Returns false, with nothing changed, if the level already has an outcome or a reset is pending;
// so one round yields at most one outcome.
bool LevelManager::fail_level(Node3D* goal_node) {
  if (!is_playing()) return false;
  // The state is set before any event, so an outcome asked from a listener is refused.
  WeakRef<Node3D> goal(goal_node);
  _state = FAILED;
  _announce_level_state();
  _show_outcome_feedback(goal.get());
  // Reads the state afresh, so if a listener has already brought the level back to PLAYING, no
  // result is shown.
  _show_current_result_hud();
  return true;
}

bool LevelManager::complete_level(Node3D* goal_node) {
  if (!is_playing()) return false;
  WeakRef<Node3D> goal(goal_node);
  _state = COMPLETED;
  _announce_level_state();
  _show_outcome_feedback(goal.get());
  _record_level_progress();
  _show_current_result_hud();
  return true;
}

// Filters a goal report in steps: level state, age, body, then the ball's present position. A
// negative event_physics_frame means the report has no stamp and skips the age test. After a reset
// committed at frame 120, a report stamped 120 is dropped and one stamped 121 goes on.
void LevelManager::handle_goal(GoalType goal_type, Node3D* ball, Area3D* trigger, int64_t event_physics_frame) {
  if (!is_playing()) return;
  // Reports raised in the step that moved the ball back carry a stamp at or before the commit's frame.
  if (event_physics_frame >= 0 && event_physics_frame <= _last_reset_physics_frame) return;
  if (!is_ball_body(ball)) return;
  // The report may arrive after the ball has moved on, so the position is tested again now.
  if (!_is_current_goal_contact(ball, trigger)) return;
  // The goal is taken to be the trigger's parent. If that is no Node3D, null is passed on and the
  // feedback falls back to the authored goal path.
  auto* goal = dynamic_cast<Node3D*>(trigger->get_parent());
  if (goal_type == GoalType::OWN_GOAL)
    fail_level(goal);
  else if (goal_type == GoalType::TARGET_GOAL)
    complete_level(goal);
}

// Tests the ball's centre, not its surface, and one containing shape is enough. Disabled shapes
// simply do not match; the error is only for a trigger with no shape nodes at all.
bool LevelManager::_is_current_goal_contact(Node3D* ball, Area3D* trigger) const {
  if (!trigger || !trigger->is_monitoring()) return false;
  std::vector<CollisionShape3D*> shapes;
  _collect_collision_shapes(trigger, shapes);
  Vector3 centre = ball->get_global_position();
  for (CollisionShape3D* shape : shapes)
    if (_shape_contains_global_point(shape, centre, goal_contact_position_margin)) return true;
  if (shapes.empty())
    log_error("Goal trigger has no authored collision shape nodes: %s", trigger->get_path().to_string());
  return false;
}

bool LevelManager::_shape_contains_global_point(const CollisionShape3D* shape_node, Vector3 global_point,
                                                float margin) {
  if (!shape_node || shape_node->is_disabled() || !shape_node->get_shape()) return false;
  const Shape3D& shape = *shape_node->get_shape();
  // The kind is checked first so that an unsupported shape is reported instead of passing for a
  // plain miss.
  if (!dynamic_cast<const BoxShape3D*>(&shape) && !dynamic_cast<const SphereShape3D*>(&shape) &&
      !dynamic_cast<const CapsuleShape3D*>(&shape)) {
    log_error("Point-in-shape test does not support the collision shape kind %s.", shape.get_class());
    return false;
  }
  // The full affine inverse: a scaled node scales its shape, and the margin is in local units.
  Vector3 local = shape_node->get_global_transform().affine_inverse().xform(global_point);
  return point_in_shape(shape, local, margin);
}

// Visits the node itself and then its descendants, adding to out without clearing it.
void LevelManager::_collect_collision_shapes(Node* node, std::vector<CollisionShape3D*>& out) {
  if (auto* shape = dynamic_cast<CollisionShape3D*>(node)) out.push_back(shape);
  for (Node* child : node->get_children()) _collect_collision_shapes(child, out);
}

void LevelManager::_collect_meshes(Node* node, std::vector<MeshInstance3D*>& out) {
  if (auto* mesh = dynamic_cast<MeshInstance3D*>(node)) out.push_back(mesh);
  for (Node* child : node->get_children()) _collect_meshes(child, out);
}

// The goal must not be null. A goal without the feedback node gives an empty list, so flashing and
// restoring it do nothing.
std::vector<MeshInstance3D*> LevelManager::_flashable_meshes(Node3D* goal) {
  std::vector<MeshInstance3D*> meshes;
  if (Node* feedback = goal->find_child(kTeamColorFeedback, false)) _collect_meshes(feedback, meshes);
  return meshes;
}

// Only PLAYING captures the pointer; both outcomes release it so the result view can be clicked.
void LevelManager::_apply_mouse_mode_for_state() {
  if (PlatformRuntime* runtime = platform_runtime(get_tree()))
    runtime->apply_pointer_mode(int(_state == PLAYING ? MouseMode::CAPTURED : MouseMode::VISIBLE));
}

// The pointer mode is set before the signal, so a listener that wants another mode has the last
// word.
void LevelManager::_announce_level_state() {
  _apply_mouse_mode_for_state();
  level_state_changed.emit(int(_state));
}

void LevelManager::_show_outcome_feedback(Node3D* goal_node) {
  // Held weakly: the pending display's listeners may free the goal.
  WeakRef<Node3D> goal(goal_node);
  // Read once before the pending display, so a state change made by its listeners cannot mix one
  // outcome's goal with the other's material or sound.
  const bool failed = _state == FAILED;
  _show_result_pending_hud();
  _flash_goal(_resolve_feedback_goal(goal.get(), failed ? own_goal_path : target_goal_path),
              failed ? _warning_material : _success_material, GOAL_FLASH_SECONDS);
  play_feedback_sound(failed ? _goal_failed_audio.get() : _goal_completed_audio.get());
}

void LevelManager::_show_result_pending_hud() {
  if (auto* hud = offered_operation<LevelHudView>(_hud.get(), "", "LevelHUD must expose show_result_pending()."))
    hud->show_result_pending();
}

void LevelManager::_show_current_result_hud() {
  if (_state == FAILED) {
    if (auto* hud = offered_operation<LevelHudView>(_hud.get(), "", "LevelHUD must expose show_failed()."))
      hud->show_failed();
  } else if (_state == COMPLETED) {
    if (auto* hud = offered_operation<LevelHudView>(_hud.get(), "", "LevelHUD must expose show_completed()."))
      hud->show_completed();
  }
}

// The goal that was hit is used only if it has something to flash; otherwise the authored goal for
// this outcome stands in.
Node3D* LevelManager::_resolve_feedback_goal(Node3D* goal_node, const NodePath& fallback_path) const {
  if (goal_node && goal_node->find_child(kTeamColorFeedback, false)) return goal_node;
  return get_node_as<Node3D>(fallback_path);
}

// One goal flashes at a time: a different goal still flashing gets its own materials back first.
// The time runs down in _process, which ends the flash.
void LevelManager::_flash_goal(Node3D* goal, const std::shared_ptr<Material>& material, double duration) {
  if (!goal) return;
  Node3D* running = _active_goal.get();
  if (running == goal) {
    _goal_flash_time = duration;  // the running flash of this goal only restarts its time
    return;
  }
  if (running) _restore_goal_feedback(running);
  _active_goal = goal;
  _goal_flash_time = duration;
  for (MeshInstance3D* mesh : _flashable_meshes(goal)) mesh->material_override = material;
}

// A mesh that was not there when the goals were cached has no entry, so its override is cleared.
void LevelManager::_restore_goal_feedback(Node3D* goal) {
  if (!goal) return;
  for (MeshInstance3D* mesh : _flashable_meshes(goal)) {
    auto cached = _cached_feedback_materials.find(mesh->get_instance_id());
    mesh->material_override = cached != _cached_feedback_materials.end() ? cached->second : nullptr;
  }
}

// Looked up on first use and kept as a weak reference, so it is looked up again if the service has
// gone.
Node* LevelManager::_get_level_progress_store() {
  if (!_level_progress_store && get_tree()) _level_progress_store = get_tree()->get_service("LevelProgressStore");
  return _level_progress_store.get();
}

void LevelManager::_record_level_progress() {
  if (auto* store = offered_operation<LevelProgressStore>(
          _get_level_progress_store(),
          "LevelManager progress tracking could not find the global service LevelProgressStore.",
          "LevelProgressStore must expose complete_level_key(level_key)."))
    store->complete_level_key(level_key);
}

// --- Reset ------------------------------------------------------------------------------------------

void LevelManager::reset_level(bool show_feedback) {
  // A second request during a pending reset is dropped, and the first one's show_feedback stands.
  if (_reset_in_progress) return;
  RigidBody3D* ball = _ball.get();
  auto* physics_reset = offered_operation<PhysicsResettable>(
      ball, "LevelManager cannot reset without the authored Ball node.",
      "LevelManager Ball must expose request_physics_reset_to_transform(target_transform).");
  // Checked before anything changes: with a ball that never reports back, _reset_in_progress would
  // stay set and the level could not be played again.
  if (!physics_reset || !offered_operation<ResetAppliedSource>(
                            ball, "", "LevelManager Ball must emit reset_applied(sequence) after its physics reset."))
    return;
  // Set before the calls below, so a reset or outcome asked for from inside them is refused.
  _reset_in_progress = true;
  _pending_reset_show_feedback = show_feedback;
  _cancel_active_player_interactions();
  // Cancelling the interactions may have freed the ball, and physics_reset points into it, so it
  // must not be used before this check.
  if (!_ball) {
    _reset_in_progress = false;
    return;
  }
  // The ball has to emit reset_applied after this call returns, because the sequence it is matched
  // against is stored only then.
  _pending_ball_reset_sequence = physics_reset->request_physics_reset_to_transform(_ball_spawn_transform);
  // No report will follow a negative sequence, so the flag is cleared and play can go on.
  if (_pending_ball_reset_sequence < 0) {
    log_error("Ball reset request must return a non-negative sequence.");
    _reset_in_progress = false;
  }
}

// A ball reset with another sequence, such as one this level did not ask for, must not commit the
// level reset.
void LevelManager::_on_ball_reset_applied(int sequence) {
  if (!_reset_in_progress || sequence != _pending_ball_reset_sequence) return;
  _commit_level_reset(sequence);
}

void LevelManager::_commit_level_reset(int sequence) {
  if (!_reset_in_progress || sequence != _pending_ball_reset_sequence) return;
  // Read at the commit, after the step that moved the ball: that step's goal reports are stale.
  _last_reset_physics_frame = get_tree()->get_physics_frames();
  // All reset bookkeeping is settled before the first signal goes out, so a listener to the state
  // change finds is_playing true and may even ask for the next reset. The feedback flag is copied
  // to a local because such a request overwrites the member.
  _pending_ball_reset_sequence = -1;
  _reset_in_progress = false;
  bool show_feedback = _pending_reset_show_feedback;
  _state = PLAYING;
  _announce_level_state();

  if (auto* player = dynamic_cast<TransformResettable*>(_player.get()))
    player->reset_to_transform(_player_spawn_transform);

  // Held weakly because re-arming one trigger may free another before its turn.
  std::vector<WeakRef<Node>> volumes;
  for (Node* node : get_tree()->get_nodes_in_group("goal_trigger")) volumes.emplace_back(node);
  for (const WeakRef<Node>& volume : volumes)
    if (auto* rearmable = dynamic_cast<Rearmable*>(volume.get())) rearmable->reset_trigger();

  // Both authored goals are restored whether or not they flash, and a third goal still flashing is
  // handled separately. Clearing _active_goal then keeps _process from restoring again.
  Node3D* own_goal = get_node_as<Node3D>(own_goal_path);
  Node3D* target_goal = get_node_as<Node3D>(target_goal_path);
  _restore_goal_feedback(own_goal);
  _restore_goal_feedback(target_goal);
  Node3D* running = _active_goal.get();
  if (running && running != own_goal && running != target_goal) _restore_goal_feedback(running);
  _active_goal.reset();
  _goal_flash_time = 0.0;

  if (auto* hud = dynamic_cast<LevelHudView*>(_hud.get())) {
    hud->show_playing();
    if (show_feedback) hud->show_reset_feedback();
  }
  if (show_feedback) play_feedback_sound(_level_reset_audio.get());
  // Sent last, so listeners find the player, triggers, goal materials and HUD already reset.
  level_reset.emit(show_feedback);
  // A listener may already have asked for the next reset; its flag stays.
  if (!_reset_in_progress) _pending_reset_show_feedback = false;
}

void LevelManager::cancel_active_player_interactions_for_modal() { _cancel_active_player_interactions(); }

// Touches only the kick input; the level state and the ball stay as they are. Without a player
// there is nothing to suppress.
void LevelManager::_cancel_active_player_interactions() {
  Node* player = _player.get();
  if (!player) return;
  if (auto* kick = find_node_offering<KickSuppressible>(
          *player, NodePath("KickInteractor"), "",
          "KickInteractor must expose suppress_kick_until_released() so reset cannot reuse the retry click as a kick."))
    kick->suppress_kick_until_released();
}

// Puts only the ball back: the level state, triggers and player are left alone, and it works after
// an outcome too. It waits while a level reset is pending, since that moves the ball anyway. The
// back z limit must lie below the front one, or every position would count as out.
void LevelManager::_watch_out_of_bounds() {
  RigidBody3D* ball = _ball.get();
  if (!ball || _reset_in_progress) return;
  Vector3 p = ball->get_global_position();
  bool out = p.y < out_of_bounds_min_y || std::abs(p.x) > out_of_bounds_x || p.z > out_of_bounds_front_z ||
             p.z < out_of_bounds_back_z;
  if (!out) return;
  if (auto* resettable = dynamic_cast<TransformResettable*>(ball))
    resettable->reset_to_transform(_ball_spawn_transform);
}

void LevelManager::_physics_process(double /*delta*/) { _watch_out_of_bounds(); }

void LevelManager::_process(double delta) {
  // Works in every state, unlike the HUD's retry, which is accepted only after a failure.
  if (get_tree()->input().is_action_just_pressed("reset_level")) reset_level(true);
  if (_goal_flash_time > 0.0) _goal_flash_time -= delta;
  // Tested after the subtraction, so the flash ends in the frame that uses it up: 0.02 left minus
  // a delta of 0.03 gives -0.01 and the goal is restored at once.
  if (_goal_flash_time <= 0.0 && _active_goal) {
    _restore_goal_feedback(_active_goal.get());
    _active_goal.reset();
  }
}

// --- Kick feedback and navigation -------------------------------------------------------------------

void LevelManager::_on_ball_kicked(Node3D* /*ball*/, Vector3 /*direction*/, Vector3 impulse,
                                   Vector3 /*contact_point*/) {
  auto* shaker = dynamic_cast<KickImpactShakable*>(_player.get());
  if (!shaker) return;
  // Strength is where the impulse length lies between the two settings: with 2 and 10, a length of
  // 6 gives 4 / 8 = 0.5. At or below the minimum there is no shake, and above the maximum it stays
  // at 1. A maximum below the minimum is treated like equal settings.
  float length = glm::length(impulse);
  float range = kick_camera_shake_max_impulse - kick_camera_shake_min_impulse;
  // Equal impulse settings make a step: any impulse above them shakes fully.
  float strength = range > 0.0f ? (length - kick_camera_shake_min_impulse) / range
                                : (length > kick_camera_shake_min_impulse ? 1.0f : 0.0f);
  strength = std::clamp(strength, 0.0f, 1.0f);
  if (strength > 0.0f) shaker->play_kick_impact_shake(strength);
}

void LevelManager::_on_level_select_requested() { _change_scene(level_select_scene_path, "level select"); }

void LevelManager::_on_next_level_requested() {
  // The state is checked here as well, so the next level cannot be entered without completing this
  // one, whatever the HUD offers.
  if (_state != COMPLETED) return;
  _change_scene(next_level_scene_path, "next level");
}

void LevelManager::_on_retry_requested() {
  if (_state != FAILED) return;
  reset_level(true);
}

void LevelManager::_change_scene(const std::string& scene_path, const std::string& label) {
  if (scene_path.empty()) {
    log_error("Cannot navigate to %s because the scene path is empty.", label);
    return;
  }
  SceneTree* tree = get_tree();
  // Checked before the pointer is released, so navigation to a scene that does not exist leaves
  // the pointer mode alone.
  if (!tree->resources().exists(scene_path)) {
    log_error("Cannot navigate to %s because the scene does not exist: %s", label, scene_path);
    return;
  }
  if (PlatformRuntime* runtime = platform_runtime(tree)) runtime->apply_pointer_mode(int(MouseMode::VISIBLE));
  const char* missing = "LevelManager could not find the global service SceneTransition.";
  if (auto* transition = find_service_offering<SceneTransition>(*this, "SceneTransition", missing, missing))
    transition->change_scene_to_file(scene_path, label);
}

void LevelManager::_on_reward_hint_replay_requested(std::string requested_level_key) {
  // The panel was given level_key once, while being wired, so changing level_key afterwards makes
  // its replay requests fail here.
  if (requested_level_key != level_key) {
    log_error("Reward hint replay level key mismatch. Expected %s, got %s.", level_key, requested_level_key);
    return;
  }
  _show_reward_hint_card();
}

void LevelManager::_show_reward_hint_card() {
  if (auto* card = offered_operation<HintCardView>(_reward_hint_panel.get(),
                                                   "Cannot show reward hint card because RewardHintPanel is missing.",
                                                   "RewardHintPanel must expose show_hint(level_key)."))
    card->show_hint(level_key);
}

}  // namespace qv
