/*
 * Builds a LevelManager scene by hand, with recording doubles in the places where the level looks
 * for its nodes, and runs it on a stepped clock. The LevelRig constructor leaves the scene
 * detached, so a test can still change a double or a level setting; add_scene() then triggers
 * start-up, and start() also steps the frame on which the opening reset is answered. HUD calls and
 * level events go into one log and panel and volume calls into another, so order can be compared
 * within each log. The doubles write through pointers into the rig's own logs, so a rig has to
 * stay where it was built.
 */
#pragma once
// A level scene built in code around LevelManager: doubles of the ball, the player, the kick
// interactor, the goal volumes, the HUD and its panels, stepped on a headless fixed clock.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_stream_player.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/area3d.h"
#include "engine/physics/character_body3d.h"
#include "engine/physics/collision_shape3d.h"
#include "engine/physics/physics_body3d.h"
#include "engine/physics/shape3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance3d.h"
#include "engine/ui/control.h"
#include "game/gameplay/ball_interfaces.h"
#include "game/gameplay/goal_interfaces.h"
#include "game/gameplay/hud_views.h"
#include "game/gameplay/player_interfaces.h"
#include "game/gameplay/transform_resettable.h"
#include "game/levels/level_manager.h"
#include "game/platform/platform_runtime.h"
#include "tests/support/headless_stepper.h"

namespace qv::test {

/// Every call the doubles see, in order, shared by one rig.
using CallLog = std::vector<std::string>;

/// A still ball answering physics resets like the real one: placed at the next tick, answered at
/// the end of that tick. With `auto_answer` off the test answers by hand.
class TestBall : public RigidBody3D,
                 public Kickable,
                 public PhysicsResettable,
                 public ResetAppliedSource,
                 public KickedSource,
                 public TransformResettable {
 public:
  // Frozen so that physics does not move the ball; its position then changes only through a reset
  // or the test itself.
  TestBall() { set_freeze_enabled(true); }
  bool auto_answer = true;
  // A forced number also skips the placement and the answer, and last_sequence keeps its old
  // value.
  int forced_sequence = 0;  ///< Non-zero: returned instead of a fresh number.
  int next_sequence = 1;
  int requests = 0;
  int immediate_resets = 0;
  int last_sequence = -1;

  // Counts each request, then hands out a number that the later reset_applied signal repeats,
  // which lets the receiver match an answer to its request. The first request gives 1, the next 2.
  int request_physics_reset_to_transform(const Transform3D& target) override {
    ++requests;
    if (forced_sequence != 0) return forced_sequence;
    int sequence = next_sequence++;
    last_sequence = sequence;
    if (auto_answer) {
      // Target and sequence are captured by value because the callback runs after this call has
      // returned. A second request before the tick therefore still answers with its own number.
      get_tree()->on_next_physics_frame(this, [this, target, sequence] {
        set_global_transform(target);
        // Deferred so that the answer comes after the placement and not from inside the same
        // callback; a listener reading the transform already sees the target.
        call_deferred([this, sequence] { reset_applied.emit(sequence); });
      });
    }
    return sequence;
  }
  // Places the ball at once, with no sequence number and no signal. The separate counter lets a
  // test tell this route from a physics request.
  void reset_to_transform(const Transform3D& target) override {
    ++immediate_resets;
    set_global_transform(target);
  }
  void kick(Vector3, float, float) override {}
};

/// A ball that takes physics resets but never announces them.
class SilentBall : public RigidBody3D, public PhysicsResettable {
 public:
  // Each request returns 1, yet the ball neither moves nor signals, so whoever waits for an answer
  // has to cope without one.
  SilentBall() { set_freeze_enabled(true); }
  int request_physics_reset_to_transform(const Transform3D&) override { return 1; }
};

// Records what the level asks of the player: placements are counted and applied, shake strengths
// are kept in call order.
class TestPlayer : public CharacterBody3D, public TransformResettable, public KickImpactShakable {
 public:
  std::vector<float> shakes;
  int placements = 0;
  void reset_to_transform(const Transform3D& target) override {
    ++placements;
    set_global_transform(target);
  }
  void play_kick_impact_shake(float strength) override { shakes.push_back(strength); }
};

// Counts suppressions only; it holds no kick state of its own.
class TestKickInteractor : public Node, public KickSuppressible {
 public:
  int suppressions = 0;
  void suppress_kick_until_released() override { ++suppressions; }
};

// Detects nothing itself: a test raises goal_entered through LevelRig::report_goal(), and rearms
// shows how often the level armed the volume again.
class TestGoalTrigger : public Area3D, public GoalEnteredSource, public Rearmable {
 public:
  int rearms = 0;
  void reset_trigger() override { ++rearms; }
};

// Logs the five state and feedback calls by name. The next-level flag is stored instead of logged,
// and charge calls are dropped, so neither disturbs an expected call order.
class TestHud : public Control, public LevelHudView {
 public:
  explicit TestHud(CallLog* log) : _log(log) {}
  // Starts false, so true proves that the level set it, while false may also mean it was not
  // called.
  bool next_level_available = false;
  void show_playing() override { _log->push_back("show_playing"); }
  void show_result_pending() override { _log->push_back("show_result_pending"); }
  void show_failed() override { _log->push_back("show_failed"); }
  void show_completed() override { _log->push_back("show_completed"); }
  void show_reset_feedback() override { _log->push_back("show_reset_feedback"); }
  void set_next_level_available(bool available) override { next_level_available = available; }
  void show_kick_charge(float) override {}
  void hide_kick_charge() override {}

 private:
  // Not owned; points at the rig's log.
  CallLog* _log;
};

class TestControls : public Control, public MobileControlsView {
 public:
  void cancel_inputs_for_lifecycle() override {}
};

// Plays either the keyed or the direct panel, depending on `direct`. Arguments become part of the
// log entry, so a call with key level_01 reads "hint.set_level_key:level_01" and one with an empty
// key ends at the colon.
class TestHintPanel : public Control, public HintAccessModeSource, public RewardHintPanelView, public HintCardView {
 public:
  explicit TestHintPanel(CallLog* log) : _log(log) {}
  // Both flags are read when the level asks, so a test sets them before the scene is added.
  bool direct = false;
  bool valid = true;
  bool is_direct_hint_mode() const override { return direct; }
  bool validate_authored_contract(const std::string& key) override {
    _log->push_back("hint.validate:" + key);
    return valid;
  }
  void set_level_key(const std::string& key) override { _log->push_back("hint.set_level_key:" + key); }
  void set_unlocked(bool unlocked) override {
    _log->push_back(std::string("hint.set_unlocked:") + (unlocked ? "1" : "0"));
  }
  void show_hint(const std::string& key) override { _log->push_back("hint.show_hint:" + key); }

 private:
  CallLog* _log;
};

/// A direct-mode panel that offers nothing but its mode.
class ModeOnlyHintPanel : public Control, public HintAccessModeSource {
 public:
  bool is_direct_hint_mode() const override { return true; }
};

// Logs both validation arguments in one entry, for example "panel.validate:level_05,assist_push",
// and answers with `valid`.
class TestAssistPanel : public Control, public AssistPushRewardPanelView {
 public:
  explicit TestAssistPanel(CallLog* log) : _log(log) {}
  bool valid = true;
  bool validate_authored_contract(const std::string& key, const std::string& ability) override {
    _log->push_back("panel.validate:" + key + "," + ability);
    return valid;
  }
  void set_level_key(const std::string& key) override { _log->push_back("panel.set_level_key:" + key); }
  void set_ability_key(const std::string& key) override { _log->push_back("panel.set_ability_key:" + key); }
  void set_unlocked(bool unlocked) override {
    _log->push_back(std::string("panel.set_unlocked:") + (unlocked ? "1" : "0"));
  }

 private:
  CallLog* _log;
};

// Unlike the panel double, this one keeps the unlock state, so is_unlocked() returns what was last
// set.
class TestAssistVolume : public Area3D, public AssistPushUnlockable {
 public:
  explicit TestAssistVolume(CallLog* log) : _log(log) {}
  bool valid = true;
  bool unlocked = false;
  bool validate_authored_contract() override {
    _log->push_back("volume.validate");
    return valid;
  }
  void set_unlocked(bool value) override {
    unlocked = value;
    _log->push_back(std::string("volume.set_unlocked:") + (value ? "1" : "0"));
  }
  bool is_unlocked() const override { return unlocked; }

 private:
  CallLog* _log;
};

/// LevelManager with the protected helpers a test drives directly.
class ExposedLevelManager : public LevelManager {
 public:
  using LevelManager::_flash_goal;
  using LevelManager::_get_last_reset_physics_frame;
  using LevelManager::_get_success_material;
  using LevelManager::_get_warning_material;
  using LevelManager::_is_reset_in_progress;
  using LevelManager::_on_level_select_requested;
  using LevelManager::_on_next_level_requested;
  using LevelManager::_on_retry_requested;
  using LevelManager::_on_reward_hint_replay_requested;
};

// TEST is the full double, SILENT takes resets without answering, PLAIN is a bare rigid body
// without the reset interface, and NONE leaves the node out. LevelRig::ball is set for TEST only.
enum class BallKind { TEST, SILENT, PLAIN, NONE };

/// What a rig's scene holds; everything by default.
struct LevelSceneOptions {
  BallKind ball = BallKind::TEST;
  bool player = true;
  // Has an effect only with `player` on, because the interactor is a child of the player; the same
  // holds for assist_volume.
  bool kick_interactor = true;
  bool spawns = true;
  bool hud = true;
  // The controls and both panels are children of the HUD, so turning `hud` off removes them
  // whatever their own flags say.
  bool controls = true;
  bool hint_panel = true;
  bool assist_panel = false;
  bool assist_volume = false;
  bool platform_runtime = true;
  std::string level_key = "level_01";
};

/// One level scene on a headless tree. `start()` adds it as the current scene (its start-up runs).
struct LevelRig {
  // The platform service is registered before the level enters the tree, so start-up can already
  // find it. build() may fill the node pointers here because members and their null defaults are
  // set up before the constructor body runs.
  explicit LevelRig(LevelSceneOptions o = {}) : options(std::move(o)) {
    if (options.platform_runtime) {
      auto runtime = std::make_unique<PlatformRuntime>();
      runtime->set_name("PlatformRuntime");
      stepper.tree().add_service(std::move(runtime));
    }
    build();
  }

  SceneTree& tree() { return stepper.tree(); }

  // Assembles the detached scene. Node names matter: the level finds its parts by path, so
  // renaming one makes it count as missing.
  void build() {
    auto root = std::make_unique<ExposedLevelManager>();
    root->set_name("Level01OwnGoal");
    root->level_key = options.level_key;
    // The raw pointer stays good after ownership moves on, first to `scene` and then to the tree.
    level = root.get();
    scene = std::move(root);

    auto* gameplay = level->create_child<Node3D>("Gameplay");
    if (options.player) {
      player = gameplay->create_child<TestPlayer>("Player");
      // Deliberately away from PlayerSpawn at (0, 0, 6), so a reset that places the player shows
      // in its position.
      player->set_position({2, 0, 8});
      if (options.kick_interactor) kick = player->create_child<TestKickInteractor>("KickInteractor");
      if (options.assist_volume)
        assist_volume = player->create_child<TestAssistVolume>("AssistPushHitbox", &panel_calls);
    }
    switch (options.ball) {
      case BallKind::TEST:
        ball = gameplay->create_child<TestBall>("Ball");
        break;
      case BallKind::SILENT:
        gameplay->create_child<SilentBall>("Ball");
        break;
      case BallKind::PLAIN:
        gameplay->create_child<RigidBody3D>("Ball")->set_freeze_enabled(true);
        break;
      case BallKind::NONE:
        break;
    }
    // Five units to the side of BallSpawn, which makes a committed reset visible. The SILENT and
    // PLAIN balls keep their default position.
    if (ball) ball->set_position({5, 0.33f, 3});
    if (options.spawns) {
      gameplay->create_child<Marker3D>("PlayerSpawn")->set_position({0, 0, 6});
      gameplay->create_child<Marker3D>("BallSpawn")->set_position({0, 0.33f, 3});
    }
    // The goals face each other along z, the own goal at +12 and the target goal at -12, with the
    // ball spawn between them.
    own_goal = make_goal(gameplay, "GoalOwn", {0, 0, 12}, GoalType::OWN_GOAL, &own_area, &own_feedback);
    target_goal = make_goal(gameplay, "GoalTarget", {0, 0, -12}, GoalType::TARGET_GOAL, &target_area,
                            &target_feedback);
    auto* audio = gameplay->create_child<Node3D>("FeedbackAudio");
    completed_audio = audio->create_child<AudioStreamPlayer>("GoalCompletedPlayer");
    failed_audio = audio->create_child<AudioStreamPlayer>("GoalFailedPlayer");
    reset_audio = audio->create_child<AudioStreamPlayer>("LevelResetPlayer");

    auto* ui = level->create_child<Node>("UI");
    if (options.hud) {
      hud = ui->create_child<TestHud>("HUD", &calls);
      if (options.controls) controls = hud->create_child<TestControls>("MobileControls");
      if (options.hint_panel) hint_panel = hud->create_child<TestHintPanel>("RewardHintPanel", &panel_calls);
      if (options.assist_panel)
        assist_panel = hud->create_child<TestAssistPanel>("AssistPushRewardPanel", &panel_calls);
    }
    // Connected before the scene is added, so events from start-up are logged too. They share the
    // log with the HUD calls, which lets a test check whether the HUD was updated before or after
    // an event. The lambda holds the rig's address.
    level->level_state_changed.connect(nullptr,
                                       [this](int state) { calls.push_back("state:" + std::to_string(state)); });
    level->level_reset.connect(nullptr, [this](bool feedback) { calls.push_back(feedback ? "reset:1" : "reset:0"); });
  }

  /// A goal node with two feedback meshes (the first carrying an authored override) and a box volume.
  Node3D* make_goal(Node3D* parent, const std::string& name, Vector3 position, GoalType goal_type, TestGoalTrigger** area,
                    MeshInstance3D** feedback) {
    // Returns the goal and hands back its volume and first mesh through the two out pointers,
    // which must not be null. The goal type is stored as integer metadata on the volume, where
    // report_goal() reads it again.
    auto* goal = parent->create_child<Node3D>(name);
    goal->set_position(position);
    *feedback = goal->create_child<MeshInstance3D>("TeamColorFeedback");
    (*feedback)->material_override = std::make_shared<StandardMaterial3D>();
    (*feedback)->create_child<Node3D>("Frame")->create_child<MeshInstance3D>("Net");
    *area = goal->create_child<TestGoalTrigger>("GoalArea");
    (*area)->set_meta("goal_type", int64_t(goal_type));
    auto* shape = (*area)->create_child<CollisionShape3D>("Shape");
    shape->set_shape(std::make_shared<BoxShape3D>(Vector3(2, 2, 2)));
    return goal;
  }

  /// Adds the scene (start-up runs) without stepping.
  void add_scene() { tree().set_current_scene(std::move(scene)); }
  /// Adds the scene and steps one frame: the opening reset commits.
  void start() {
    // Moves the scene out, leaving `scene` empty, so a rig can be started once; `level` and the
    // other pointers stay usable.
    add_scene();
    // The ball is placed on the next tick and answers at its end, so without this step the level
    // would still be inside its opening reset.
    stepper.step_frames(1);
  }

  /// Reports the ball entering `area` now, the way a goal volume does.
  void report_goal(TestGoalTrigger* area, Node3D* body, int64_t frame = -1) {
    // Takes the goal type from the volume's metadata, so the area must come from make_goal(). The
    // body may be any node, and the frame is passed on unchanged, -1 when the test gives none.
    area->goal_entered.emit(GoalType(area->get_meta("goal_type").as_int()), body, area, frame);
  }

  /// Logged errors other than the global services this rig leaves out on purpose.
  std::vector<std::string> unexpected_errors() const {
    // Works on a copy and drops exact matches only, so a message that differs by one character
    // still counts. The log itself keeps the two entries, and tests can count them there.
    std::vector<std::string> errors = log.errors();
    std::erase(errors, std::string("LevelManager could not find the global service AudioService."));
    std::erase(errors,
               std::string("LevelManager progress tracking could not find the global service LevelProgressStore."));
    return errors;
  }

  std::shared_ptr<Material> override_of(MeshInstance3D* mesh) const { return mesh->material_override; }
  MeshInstance3D* net_of(MeshInstance3D* feedback) const {
    // The path and the unchecked cast rely on the Frame/Net children that make_goal() adds under
    // each feedback mesh.
    return static_cast<MeshInstance3D*>(feedback->get_node_or_null(NodePath("Frame/Net")));
  }

  LevelSceneOptions options;
  HeadlessStepper stepper;
  LogCapture log;
  CallLog calls;        ///< HUD calls and the level's two events.
  CallLog panel_calls;  ///< Hint and assist-push panel and volume calls.
  // Owns the level until add_scene(), then is null.
  std::unique_ptr<Node> scene;
  // This and the pointers below only observe nodes. Those for optional parts stay null when the
  // options leave the part out.
  ExposedLevelManager* level = nullptr;
  TestBall* ball = nullptr;
  TestPlayer* player = nullptr;
  TestKickInteractor* kick = nullptr;
  TestHud* hud = nullptr;
  TestControls* controls = nullptr;
  TestHintPanel* hint_panel = nullptr;
  TestAssistPanel* assist_panel = nullptr;
  TestAssistVolume* assist_volume = nullptr;
  Node3D* own_goal = nullptr;
  Node3D* target_goal = nullptr;
  TestGoalTrigger* own_area = nullptr;
  TestGoalTrigger* target_area = nullptr;
  MeshInstance3D* own_feedback = nullptr;
  MeshInstance3D* target_feedback = nullptr;
  AudioStreamPlayer* completed_audio = nullptr;
  AudioStreamPlayer* failed_audio = nullptr;
  AudioStreamPlayer* reset_audio = nullptr;
};

}  // namespace qv::test
