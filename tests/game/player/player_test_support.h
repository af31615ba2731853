#pragma once
// Fixture levels for the player's character: a level root double with a play state, a floor, the
// player (built in code or from its scene file), balls, and a HUD double that records the charge bar.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/audio_stream_player.h"
#include "engine/core/input.h"
#include "engine/core/input_event.h"
#include "engine/core/node3d.h"
#include "engine/core/project_settings.h"
#include "engine/core/resource.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/area3d.h"
#include "engine/physics/collision_shape3d.h"
#include "engine/physics/physics_body3d.h"
#include "engine/physics/shape3d.h"
#include "engine/render/camera3d.h"
#include "engine/render/spring_arm3d.h"
#include "game/ball/ball_controller.h"
#include "game/gameplay/hud_views.h"
#include "game/gameplay/play_state_source.h"
#include "game/platform/platform_runtime.h"
#include "game/player/kick_interactor.h"
#include "game/player/player_controller.h"
#include "tests/support/headless_stepper.h"

namespace qv::test {

/// The level root: answers is_playing from a flag.
class PlayStateLevel : public Node3D, public PlayStateSource {
 public:
  bool playing = true;
  bool is_playing() const override { return playing; }
};

/// The HUD's charge bar, recorded.
class ChargeBarDouble : public Node, public LevelHudView {
 public:
  std::vector<float> shown;
  void show_playing() override {}
  void show_result_pending() override {}
  void show_failed() override {}
  void show_completed() override {}
  void show_reset_feedback() override {}
  void set_next_level_available(bool) override {}
  int hidden = 0;
  void show_kick_charge(float ratio) override { shown.push_back(ratio); }
  void hide_kick_charge() override { ++hidden; }
};

inline std::shared_ptr<ProjectSettings> project_settings() {
  std::string error;
  auto project = ProjectSettings::load_file(std::string(QUORVEL_SOURCE_DIR) + "/project.json", error);
  EXPECT_TRUE(project) << error;
  return project;
}

/// Whether a feedback sound player was played (it carries the play stamp).
inline bool was_played(Node* player) { return player && player->has_meta("last_feedback_play_time_msec"); }

inline CollisionShape3D* add_shape(Node* owner, std::shared_ptr<Shape3D> shape, Vector3 at = Vector3(0.0f)) {
  auto* node = owner->create_child<CollisionShape3D>("CollisionShape3D");
  node->set_shape(std::move(shape));
  node->set_position(at);
  return node;
}

struct PlayerRigOptions {
  std::set<std::string> features;
  bool scene_player = false;  ///< The real player scene instead of the small one built in code.
  bool platform = true;
};

/// A level with the player under Gameplay and the HUD double at UI/HUD.
class PlayerRig {
 public:
  explicit PlayerRig(PlayerRigOptions options = {})
      : stepper(StepperOptions{options.features, project_settings()}) {
    if (options.platform) {
      auto platform = std::make_unique<PlatformRuntime>();
      platform->set_name("PlatformRuntime");
      tree().add_service(std::move(platform));
    }
    auto root = std::make_unique<PlayStateLevel>();
    root->set_name("Level");
    level = root.get();
    gameplay = level->create_child<Node3D>("Gameplay");
    auto* floor = gameplay->create_child<StaticBody3D>("Floor");
    floor->set_position({0.0f, -0.5f, 0.0f});
    add_shape(floor, std::make_shared<BoxShape3D>(Vector3(200.0f, 1.0f, 200.0f)));
    auto* ui = level->create_child<Node>("UI");
    hud = ui->create_child<ChargeBarDouble>("HUD");
    if (options.scene_player) {
      auto node = tree().resources().instantiate_scene("scenes/parts/player");
      EXPECT_TRUE(node) << "the player scene builds";
      player = static_cast<PlayerController*>(gameplay->add_child(std::move(node)));
    } else {
      player = build_code_player(gameplay);
    }
    tree().set_current_scene(std::move(root));
    interactor = player->get_node_as<KickInteractor>("KickInteractor");
  }

  /// The player's layout in a few nodes: camera rig, feedback visuals, sound players, the kick
  /// interactor and a toe volume (a plain trigger volume the test moves).
  static PlayerController* build_code_player(Node* parent) {
    auto* body = parent->create_child<PlayerController>("Player");
    body->set_collision_layer(2);
    body->set_collision_mask(1);
    add_shape(body, std::make_shared<CapsuleShape3D>(0.3f, 1.8f), {0.0f, 0.9f, 0.0f});
    auto* pivot = body->create_child<Node3D>("CameraPivot");
    pivot->set_position({0.0f, 1.5f, 0.0f});
    auto* arm = pivot->create_child<SpringArm3D>("SpringArm3D");
    arm->spring_length = 4.0f;
    arm->collision_mask = 0;
    arm->create_child<Camera3D>("Camera3D");
    auto* visual = body->create_child<Node3D>("SoccerPlayerVisual");
    auto* model = visual->create_child<Node3D>("PlayerModel");
    auto* toe = model->create_child<Area3D>("ToeKickHitbox");
    toe->set_collision_layer(0);
    toe->set_collision_mask(4);
    toe->set_position({0.0f, 0.3f, -0.7f});
    add_shape(toe, std::make_shared<SphereShape3D>(0.15f));
    auto* indicator = model->create_child<Node3D>("KickAimIndicator");
    indicator->create_child<Node3D>("AimGroundArrow");
    indicator->create_child<Node3D>("AimArcPreview");
    body->create_child<Node3D>("KickFeedback");
    auto* audio = body->create_child<Node3D>("FeedbackAudio");
    for (const char* name : {"JumpTakeoffPlayer", "KickChargeStartPlayer", "KickChargeFullPlayer", "KickSwingPlayer",
                             "KickMissPlayer"})
      audio->create_child<AudioStreamPlayer>(name);
    auto* interactor = body->create_child<KickInteractor>("KickInteractor");
    interactor->set_collision_layer(0);
    interactor->set_collision_mask(4);
    add_shape(interactor, std::make_shared<SphereShape3D>(1.0f), {0.0f, 0.4f, -0.6f});
    return body;
  }

  BallController* add_ball(Vector3 at, const std::string& name = "Ball") {
    auto* ball = gameplay->create_child<BallController>(name);
    ball->set_collision_layer(4);
    ball->set_collision_mask(1);
    ball->set_position(at);
    add_shape(ball, std::make_shared<SphereShape3D>(0.33f));
    return ball;
  }

  SceneTree& tree() { return stepper.tree(); }
  Input& input() { return tree().input(); }
  Area3D* toe() const { return player->get_node_as<Area3D>("SoccerPlayerVisual/PlayerModel/ToeKickHitbox"); }
  Node* sound(const std::string& name) const { return player->get_node_or_null("FeedbackAudio/" + name); }
  void step(int frames = 1) { stepper.step_frames(frames); }

  /// A key event of the kick binding, as the window would deliver it.
  void kick_key(bool pressed) {
    InputEventKey key;
    key.keycode = ProjectSettings::keycode_from_name("f");
    key.pressed = pressed;
    tree().dispatch_input(key);
  }

  HeadlessStepper stepper;
  PlayStateLevel* level = nullptr;
  Node3D* gameplay = nullptr;
  ChargeBarDouble* hud = nullptr;
  PlayerController* player = nullptr;
  KickInteractor* interactor = nullptr;
};

}  // namespace qv::test
