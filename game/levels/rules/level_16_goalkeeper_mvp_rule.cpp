/*
 * Judges a level in which the ball has to reach every keeper, in any order, while either of two
 * goals fails it at once. All volumes report to _on_object_goal_entered(), which finds the owner
 * by comparing pointers and then fails the level or passes the keeper to _serve(). Serving marks
 * the keeper, changes his look, stills the ball and, after the last receive, completes the level.
 * _apply_state() rebuilds monitoring and visibility from the state, the lasting marks and the
 * running timers, so those are updated before it is called.
 */
#include "game/levels/rules/level_16_goalkeeper_mvp_rule.h"

#include "engine/core/log.h"
#include "engine/core/node3d.h"
#include "engine/physics/area3d.h"
#include "engine/physics/physics_body3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance3d.h"
#include "game/goals/trigger_volumes.h"
#include "game/levels/rules/area_contract_checks.h"

namespace qv {

namespace {
// A mesh with exactly this name is left out of the collected list and so keeps its own material
// when the keeper is served.
constexpr const char* kKeeperHeadName = "KeeperHead";

// Goes depth first, a node before its children, and appends to whatever the list already holds.
// The node must not be null, since its children are read without a test.
void collect_meshes(Node* node, std::vector<MeshInstance3D*>& out) {
  if (auto* mesh = dynamic_cast<MeshInstance3D*>(node)) out.push_back(mesh);
  for (Node* child : node->get_children()) collect_meshes(child, out);
}
}  // namespace

QV_REGISTER_CLASS(Level16GoalkeeperMvpRule) {
  using R = Level16GoalkeeperMvpRule;
  // As with the other rules, only authored paths, the material and the durations are registered;
  // served marks and failure flags are not.
  c.property("front_goal_fail_area_path", &R::front_goal_fail_area_path)
      .property("back_goal_fail_area_path", &R::back_goal_fail_area_path)
      .property("true_keeper_receive_area_path", &R::true_keeper_receive_area_path)
      .property("decoy_keeper_a_receive_area_path", &R::decoy_keeper_a_receive_area_path)
      .property("decoy_keeper_b_receive_area_path", &R::decoy_keeper_b_receive_area_path)
      .property("front_goal_path", &R::front_goal_path)
      .property("back_goal_path", &R::back_goal_path)
      .property("true_keeper_target_path", &R::true_keeper_target_path)
      .property("true_keeper_receive_success_flash_path", &R::true_keeper_receive_success_flash_path)
      .property("decoy_keeper_a_receive_success_flash_path", &R::decoy_keeper_a_receive_success_flash_path)
      .property("decoy_keeper_b_receive_success_flash_path", &R::decoy_keeper_b_receive_success_flash_path)
      .property("true_keeper_visual_path", &R::true_keeper_visual_path)
      .property("decoy_keeper_a_visual_path", &R::decoy_keeper_a_visual_path)
      .property("decoy_keeper_b_visual_path", &R::decoy_keeper_b_visual_path)
      .property("true_keeper_receive_audio_path", &R::true_keeper_receive_audio_path)
      .property("decoy_keeper_a_receive_audio_path", &R::decoy_keeper_a_receive_audio_path)
      .property("decoy_keeper_b_receive_audio_path", &R::decoy_keeper_b_receive_audio_path)
      .property("front_goal_invalid_flash_path", &R::front_goal_invalid_flash_path)
      .property("back_goal_invalid_flash_path", &R::back_goal_invalid_flash_path)
      .property("mvp_clue_seen_pulse_path", &R::mvp_clue_seen_pulse_path)
      .property("true_keeper_beacon_after_clue_path", &R::true_keeper_beacon_after_clue_path)
      .property("return_to_ball_guide_path", &R::return_to_ball_guide_path)
      .property("keeper_completed_material", &R::keeper_completed_material)
      .property("goal_invalid_flash_duration", &R::goal_invalid_flash_duration)
      .property("keeper_success_flash_duration", &R::keeper_success_flash_duration)
      .property("mvp_clue_seen_pulse_duration", &R::mvp_clue_seen_pulse_duration)
      .property("true_keeper_beacon_duration", &R::true_keeper_beacon_duration)
      .property("return_to_ball_guide_duration", &R::return_to_ball_guide_duration);
}

std::string Level16GoalkeeperMvpRule::get_level16_state() const {
  switch (level_16_state) {
    case PLAYING: return "PLAYING";
    case COMPLETED_OR_FAILED: return "COMPLETED_OR_FAILED";
  }
  return "UNKNOWN";
}

int Level16GoalkeeperMvpRule::get_keeper_receive_count() const {
  int served = 0;
  for (const Keeper& keeper : _keepers) served += keeper.served ? 1 : 0;
  return served;
}

// A missing receive area blocks completion: if only two keepers have an area and both are served,
// registered ends at 2 and the comparison with KEEPER_COUNT fails. get_keeper_receive_count() does
// not look at the areas.
bool Level16GoalkeeperMvpRule::are_all_keeper_receives_completed() const {
  int registered = 0;
  for (const Keeper& keeper : _keepers) {
    if (!keeper.area) continue;
    ++registered;
    if (!keeper.served) return false;
  }
  return registered == KEEPER_COUNT;
}

// --- Start-up -------------------------------------------------------------------------------------

void Level16GoalkeeperMvpRule::_cache_rule_nodes() {
  // The goals are looked up first because the FailGoal entries below take over these references.
  _front_goal = get_node_as<Node3D>(front_goal_path);
  _back_goal = get_node_as<Node3D>(back_goal_path);
  _true_keeper_target = get_node_as<Node3D>(true_keeper_target_path);
  // Each entry points to the rule's own failure flag, so writing through fail.failed sets
  // _front_goal_failed or _back_goal_failed. The pointers hold only while the rule object stays at
  // its address.
  _fail_goals = {FailGoal{get_node_as<Area3D>(front_goal_fail_area_path), _front_goal,
                          get_node_as<Node3D>(front_goal_invalid_flash_path), &_front_goal_failed},
                 FailGoal{get_node_as<Area3D>(back_goal_fail_area_path), _back_goal,
                          get_node_as<Node3D>(back_goal_invalid_flash_path), &_back_goal_failed}};
  // The lists run in parallel: index 0 is the true keeper, 1 and 2 the decoys. A change of order
  // has to be made in all of them, or one keeper would get another's flash or sound.
  const char* labels[] = {"TrueKeeper", "DecoyKeeperA", "DecoyKeeperB"};
  const NodePath* areas[] = {&true_keeper_receive_area_path, &decoy_keeper_a_receive_area_path, &decoy_keeper_b_receive_area_path};
  const NodePath* flashes[] = {&true_keeper_receive_success_flash_path, &decoy_keeper_a_receive_success_flash_path,
                               &decoy_keeper_b_receive_success_flash_path};
  const NodePath* sounds[] = {&true_keeper_receive_audio_path, &decoy_keeper_a_receive_audio_path,
                              &decoy_keeper_b_receive_audio_path};
  const NodePath* visuals[] = {&true_keeper_visual_path, &decoy_keeper_a_visual_path, &decoy_keeper_b_visual_path};
  for (size_t i = 0; i < _keepers.size(); ++i) {
    Keeper& keeper = _keepers[i];
    keeper.label = labels[i];
    keeper.area = get_node_as<Area3D>(*areas[i]);
    keeper.flash = get_node_as<Node3D>(*flashes[i]);
    keeper.sound = get_node_or_null(*sounds[i]);
    keeper.visual = get_node_as<Node3D>(*visuals[i]);
    // Reads keeper.visual, so it has to follow that lookup.
    _collect_keeper_meshes(keeper);
  }
  _mvp_clue_pulse = get_node_as<Node3D>(mvp_clue_seen_pulse_path);
  _true_keeper_beacon = get_node_as<Node3D>(true_keeper_beacon_after_clue_path);
  _return_to_ball_guide = get_node_as<Node3D>(return_to_ball_guide_path);
}

void Level16GoalkeeperMvpRule::_collect_keeper_meshes(Keeper& keeper) {
  // Cleared first, so that caching again does not list the meshes twice.
  keeper.meshes.clear();
  Node3D* figure = keeper.visual.get();
  if (!figure) return;
  std::vector<MeshInstance3D*> meshes;
  collect_meshes(figure, meshes);
  // Stores each mesh with the override it has at this moment, which is what a reset puts back. The
  // collection therefore has to happen while the keepers still wear their starting look.
  for (MeshInstance3D* mesh : meshes)
    if (mesh->get_name() != kKeeperHeadName) keeper.meshes.emplace_back(WeakRef<MeshInstance3D>(mesh), mesh->material_override);
}

void Level16GoalkeeperMvpRule::_connect_rule_nodes() {
  // Taken from the same list that _apply_state() uses for monitoring, so a volume added there is
  // both connected and switched.
  std::vector<Area3D*> volumes = _get_reset_rearmed_volumes();
  for (Area3D* area : volumes)
    if (auto* goal = dynamic_cast<ObjectBasedGoal*>(area))
      goal->object_goal_entered.connect(this, &Level16GoalkeeperMvpRule::_on_object_goal_entered);
}

void Level16GoalkeeperMvpRule::_validate_authored_contract() {
  _validate_common_nodes();
  _require(_fail_goals[0].area.get(), "EmptyGoalFailArea");
  _require(_fail_goals[1].area.get(), "BackGoalFailArea");
  for (const Keeper& keeper : _keepers) _require(keeper.area.get(), std::string(keeper.label) + " KeeperReceiveArea");
  for (const Keeper& keeper : _keepers) _require(keeper.sound.get(), std::string(keeper.label) + " KeeperReceivePlayer");
  for (const Keeper& keeper : _keepers) _require(keeper.visual.get(), std::string(keeper.label) + "Visual");
  if (!keeper_completed_material) log_error("%s requires an authored keeper_completed_material.", get_rule_name());
  _require(_front_goal.get(), "GoalTarget");
  _require(_back_goal.get(), "GoalOwn");
  _require(_true_keeper_target.get(), "TrueKeeperTarget");
  _require_positive(goal_invalid_flash_duration, "goal_invalid_flash_duration");
  _require_positive(mvp_clue_seen_pulse_duration, "mvp_clue_seen_pulse_duration");
  _require_positive(keeper_success_flash_duration, "keeper_success_flash_duration");
  _require_positive(true_keeper_beacon_duration, "true_keeper_beacon_duration");
  _require_positive(return_to_ball_guide_duration, "return_to_ball_guide_duration");
  // One set of options serves goals and keepers alike; the checks differ only in the expected
  // result, FAILURE for goals and SUCCESS for keepers.
  const ObjectAreaChecks checks{std::nullopt, false, true};
  // The missing node was already reported by _require() above; the test here only keeps null from
  // being dereferenced.
  if (Area3D* area = _fail_goals[0].area.get()) validate_object_area(*area, ObjectBasedGoal::FAILURE, "EmptyGoalFailArea", checks);
  if (Area3D* area = _fail_goals[1].area.get()) validate_object_area(*area, ObjectBasedGoal::FAILURE, "BackGoalFailArea", checks);
  for (const Keeper& keeper : _keepers)
    if (Area3D* area = keeper.area.get())
      validate_object_area(*area, ObjectBasedGoal::SUCCESS, std::string(keeper.label) + " KeeperReceiveArea", checks);
  for (const Keeper& keeper : _keepers)
    if (Node* sound = keeper.sound.get()) _validate_feedback_player(sound, std::string(keeper.label) + " KeeperReceivePlayer", {});
  int registered = 0;
  for (const Keeper& keeper : _keepers) registered += keeper.area ? 1 : 0;
  // are_all_keeper_receives_completed() demands the same count, so with fewer areas the level
  // could not be completed.
  if (registered != KEEPER_COUNT)
    log_error("%s requires exactly three authored KeeperReceiveArea nodes.", get_rule_name());
}

// --- Reset and state ------------------------------------------------------------------------------

void Level16GoalkeeperMvpRule::_reset_local_state() {
  level_16_state = PLAYING;
  // These are the flags the FailGoal entries point to, so clearing them also resets what
  // _apply_state() reads through those pointers.
  _front_goal_failed = _back_goal_failed = false;
  _last_keeper_served.clear();
  for (Keeper& keeper : _keepers) {
    keeper.served = false;
    // Puts the stored starting materials back, which works even when no completed material is set.
    _show_keeper_look(keeper, false);
  }
  _clear_timed_visuals();
}

std::vector<Area3D*> Level16GoalkeeperMvpRule::_get_reset_rearmed_volumes() const {
  // A missing node leaves a null entry instead of shortening the list, so users of the list have
  // to expect null.
  std::vector<Area3D*> volumes = {_fail_goals[0].area.get(), _fail_goals[1].area.get()};
  for (const Keeper& keeper : _keepers) volumes.push_back(keeper.area.get());
  return volumes;
}

std::vector<Node3D*> Level16GoalkeeperMvpRule::_get_all_timed_visuals() const {
  std::vector<Node3D*> visuals = {_fail_goals[0].flash.get(), _fail_goals[1].flash.get(), _mvp_clue_pulse.get(),
                                  _true_keeper_beacon.get()};
  for (const Keeper& keeper : _keepers) visuals.push_back(keeper.flash.get());
  visuals.push_back(_return_to_ball_guide.get());
  return visuals;
}

// Recomputes visibility instead of hiding what expired, because the flash of a failed goal or a
// served keeper has to stay on after its time.
void Level16GoalkeeperMvpRule::_on_timed_visuals_expired(const std::vector<Node3D*>& /*expired*/) { _apply_state(); }

void Level16GoalkeeperMvpRule::_apply_state() {
  // All volumes open and close together. A served keeper's area goes on monitoring until the level
  // ends, and _serve() ignores the repeats.
  const bool open = _is_level_playing() && level_16_state == PLAYING;
  for (Area3D* area : _get_reset_rearmed_volumes()) _set_area_monitoring(area, open);
  for (const FailGoal& fail : _fail_goals)
    _set_visible(fail.flash.get(), *fail.failed || _get_visual_time(fail.flash.get()) > 0.0);
  // These have no lasting mark behind them and disappear when their time runs out.
  for (Node3D* visual : {_mvp_clue_pulse.get(), _true_keeper_beacon.get(), _return_to_ball_guide.get()})
    _set_visible(visual, _get_visual_time(visual) > 0.0);
  for (Keeper& keeper : _keepers) {
    _set_visible(keeper.flash.get(), keeper.served || _get_visual_time(keeper.flash.get()) > 0.0);
    _show_keeper_look(keeper, keeper.served);
  }
}

// The starting material comes from the stored pair and not from the mesh, so repeated calls with
// the same argument give the same look.
void Level16GoalkeeperMvpRule::_show_keeper_look(Keeper& keeper, bool served) {
  if (served && !keeper_completed_material) return;  // never tinted without the material
  for (auto& [ref, start_material] : keeper.meshes)
    if (MeshInstance3D* mesh = ref.get()) mesh->material_override = served ? keeper_completed_material : start_material;
}

// --- Verdicts -------------------------------------------------------------------------------------

void Level16GoalkeeperMvpRule::_on_object_goal_entered(int result_type, Node3D* body, Area3D* trigger, int64_t) {
  if (!_is_live() || !_is_ball(body) || !trigger) return;
  for (FailGoal& fail : _fail_goals) {
    // The result type has to fit as well; a goal volume reporting anything but FAILURE is passed
    // over.
    if (trigger != fail.area.get() || result_type != ObjectBasedGoal::FAILURE) continue;
    *fail.failed = true;
    // Flag, state and flash timer are all in place before _apply_state() reads them. That call
    // closes the volumes, and only then is the failure reported, with the goal that was hit.
    level_16_state = COMPLETED_OR_FAILED;
    _show_visual_for(fail.flash.get(), goal_invalid_flash_duration);
    _apply_state();
    _fail_level(fail.goal.get());
    return;
  }
  for (Keeper& keeper : _keepers)
    if (trigger == keeper.area.get() && result_type == ObjectBasedGoal::SUCCESS) {
      _serve(keeper);
      return;
    }
}

void Level16GoalkeeperMvpRule::_serve(Keeper& keeper) {
  // A ball coming back to the same keeper has no effect: no second sound or flash, and it is not
  // stopped again.
  if (keeper.served) return;
  keeper.served = true;
  // The recorded name is that of the area's parent node, not keeper.label, and is empty when there
  // is no parent.
  Node* parent = keeper.area ? keeper.area->get_parent() : nullptr;
  _last_keeper_served = parent ? parent->get_name() : std::string();
  _show_keeper_look(keeper, true);
  _play_feedback_audio(keeper.sound.get(), _last_keeper_served, "keeper receive");
  _show_visual_for(keeper.flash.get(), keeper_success_flash_duration);
  _catch_ball();
  // Decided before _apply_state(), so the receive that serves the last open keeper also closes
  // every volume in that same call. Earlier receives leave the state at PLAYING.
  if (are_all_keeper_receives_completed()) level_16_state = COMPLETED_OR_FAILED;
  _apply_state();
  // The target is the true keeper whichever keeper was served last.
  if (level_16_state == COMPLETED_OR_FAILED) _complete_level(_true_keeper_target.get());
}

void Level16GoalkeeperMvpRule::_catch_ball() {
  // A keeper who receives the ball holds it: it stops where it reached him instead of bouncing
  // off toward a goal. The receive is reported inside the physics step, so the ball is stilled
  // once the step is over.
  WeakRef<RigidBody3D> ball(_ball());
  // The ball may be gone by the time the deferred call runs, so the lambda holds a weak reference
  // and tests it. It does not capture the rule itself.
  call_deferred([ball] {
    if (RigidBody3D* body = ball.get()) {
      // Both velocities are cleared, since remaining spin could set the ball rolling again on
      // contact with the ground.
      body->set_linear_velocity(Vector3(0.0f));
      body->set_angular_velocity(Vector3(0.0f));
    }
  });
}

}  // namespace qv
