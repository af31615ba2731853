#pragma once
// A headless level double for the touch controls and the controls views: a level root with a
// play state, the player, and the real HUD part scene under UI with the part scenes it holds.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "engine/core/display_server.h"
#include "engine/core/input.h"
#include "engine/core/input_event.h"
#include "engine/core/log.h"
#include "engine/core/node3d.h"
#include "engine/core/project_settings.h"
#include "engine/core/resource.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_item.h"
#include "engine/ui/control.h"
#include "engine/ui/label.h"
#include "engine/ui/panels.h"
#include "engine/ui/ui_module.h"
#include "game/app/app_lifecycle_service.h"
#include "game/app/audio_service.h"
#include "game/platform/platform_runtime.h"
#include "game/levels/level_manager.h"
#include "game/gameplay/player_interfaces.h"
#include "game/player/player_controller.h"
#include "game/ui/mobile_controls.h"
#include "tests/support/headless_stepper.h"

namespace qv {
inline void PrintTo(const Rect2& r, std::ostream* os) {
  *os << "Rect2(" << r.position.x << ", " << r.position.y << ", " << r.size.x << ", " << r.size.y << ")";
}
}  // namespace qv

namespace qv::test {

/// The level root without its start-up and per-frame work: its play state follows a flag, so a
/// test drives the states the controls and overlays react to.
class LevelRootDouble : public LevelManager {
 public:
  bool playing = true;
  bool is_playing() const override { return playing; }
  /// Moves to a state as the real root announces it.
  void enter_state(int state) {
    playing = state == PLAYING;
    level_state_changed.emit(state);
  }
  /// Looks the level's nodes up once the rig has built them.
  void cache_nodes() { _cache_runtime_nodes(); }

 protected:
  void _ready() override {}
  void _process(double) override {}
  void _physics_process(double) override {}
};

/// The player's kick: counts the suppressions asked of it.
class KickSuppressorDouble : public Node, public KickSuppressible {
 public:
  int suppressed = 0;
  void suppress_kick_until_released() override { ++suppressed; }
};

/// The player's assist push volume with a settable unlock.
class AssistHitboxDouble : public Node3D, public AssistPushUnlockable {
 public:
  bool unlocked = false;
  bool validate_authored_contract() override { return true; }
  void set_unlocked(bool value) override { unlocked = value; }
  bool is_unlocked() const override { return unlocked; }
};

/// The logged errors of the touch controls and the controls views (the level double's own
/// start-up reports about nodes it does not need are left out).
inline std::vector<std::string> controls_errors(const LogCapture& log) {
  std::vector<std::string> ours;
  for (const std::string& e : log.errors())
    for (const char* prefix : {"MobileControls", "TutorialReviewView", "GameplayTutorialReviewOverlay",
                               "MobileTutorialOverlay", "Level00TutorialOverlay", "AudioService"})
      if (e.rfind(prefix, 0) == 0) ours.push_back(e);
  return ours;
}

inline std::shared_ptr<ProjectSettings> repo_project_settings() {
  std::string error;
  auto project = ProjectSettings::load_file(std::string(QUORVEL_SOURCE_DIR) + "/project.json", error);
  EXPECT_TRUE(project) << error;
  return project;
}

struct LevelRigOptions {
  std::set<std::string> features{"mobile"};
  Vector2i window_size{1280, 720};
  /// Nodes of the controls scene to drop before it enters the tree (bad-input cases).
  std::vector<std::string> drop_control_nodes;
  bool with_audio = true;
  /// Part scenes wanted under UI/HUD, in order: the HUD's own node when it holds one, else appended.
  std::vector<std::string> overlays;
  /// PlatformRuntime and AppLifecycleService as global services (the hide hooks need "debug").
  bool with_lifecycle = false;
};

/// Level/Gameplay/Player and Level/UI/HUD, the real HUD part scene with its touch controls, panels
/// and controls review, stepped one physics tick per frame.
class LevelRig {
 public:
  explicit LevelRig(LevelRigOptions options = {})
      : stepper(StepperOptions{options.features, repo_project_settings(), options.window_size}) {
    install_ui(tree());
    if (options.with_lifecycle) {
      auto runtime = std::make_unique<PlatformRuntime>();
      runtime->set_name("PlatformRuntime");
      tree().add_service(std::move(runtime));
      auto lifecycle = std::make_unique<AppLifecycleService>();
      lifecycle->set_name("AppLifecycleService");
      this->lifecycle = static_cast<AppLifecycleService*>(tree().add_service(std::move(lifecycle)));
    }
    if (options.with_audio) {
      std::unique_ptr<Node> audio = tree().resources().instantiate_scene("scenes/app/audio_service");
      EXPECT_NE(audio, nullptr);
      audio->set_name("AudioService");
      tree().add_service(std::move(audio));
    }
    auto root = std::make_unique<LevelRootDouble>();
    root->set_name("Level");
    level = static_cast<LevelRootDouble*>(tree().set_current_scene(std::move(root)));
    auto* gameplay = level->create_child<Node3D>("Gameplay");
    player = gameplay->create_child<PlayerController>("Player");
    kick = player->create_child<KickSuppressorDouble>("KickInteractor");
    assist = player->create_child<AssistHitboxDouble>("AssistPushHitbox");
    ui_layer = level->create_child<CanvasLayer>("UI");

    std::unique_ptr<Node> built = tree().resources().instantiate_scene("scenes/ui/level_hud");
    EXPECT_NE(built, nullptr);
    if (!built) return;
    Node* controls_scene = built->get_node_or_null(NodePath("MobileControls"));
    for (const std::string& name : options.drop_control_nodes)
      if (Node* node = controls_scene ? controls_scene->get_node_or_null(NodePath(name)) : nullptr)
        node->get_parent()->remove_child(node);
    // The banner's optional icons, which the tutorial's tour hides while it runs.
    if (Node* banner_node = built->get_node_or_null(NodePath("TopObjectiveBanner")))
      banner_node->add_child(std::make_unique<Control>())->set_name("TutorialObjectiveIcons");
    // A part scene the HUD already holds (the controls review) is that node; others are appended.
    for (const std::string& path : options.overlays) {
      std::unique_ptr<Node> overlay = tree().resources().instantiate_scene(path);
      EXPECT_NE(overlay, nullptr) << path;
      if (!overlay) continue;
      if (Node* held = built->get_node_or_null(NodePath(overlay->get_name())))
        overlays.push_back(held);
      else
        overlays.push_back(built->add_child(std::move(overlay)));
    }
    hud = static_cast<Control*>(ui_layer->add_child(std::move(built)));
    completion_actions = hud->get_node_as<Control>(NodePath("CompletionActions"));
    bottom_prompt = hud->get_node_as<Control>(NodePath("BottomPromptStrip"));
    banner = hud->get_node_as<Control>(NodePath("TopObjectiveBanner"));
    objective_icons = hud->get_node_as<Control>(NodePath("TopObjectiveBanner/TutorialObjectiveIcons"));
    hint_panel = hud->get_node_as<Control>(NodePath("RewardHintPanel"));
    hint_button = hud->get_node_as<Button>(NodePath("RewardHintPanel/HintButton"));
    controls = hud->get_node_as<MobileControls>(NodePath("MobileControls"));
    level->cache_nodes();
    step();
  }

  SceneTree& tree() { return stepper.tree(); }
  Input& input() { return tree().input(); }
  void step(int frames = 1) { stepper.step_frames(frames); }

  Vector2 centre_of(TouchControl c) { return controls->get_control_rects()[touch_control_key(c)].center(); }
  /// Dispatches a touch; answers whether something marked it handled.
  bool touch(int index, Vector2 position, bool pressed) {
    InputEventScreenTouch e;
    e.index = index;
    e.position = position;
    e.pressed = pressed;
    tree().dispatch_input(e);
    return tree().is_input_handled();
  }
  bool drag(int index, Vector2 position, Vector2 relative) {
    InputEventScreenDrag e;
    e.index = index;
    e.position = position;
    e.relative = relative;
    tree().dispatch_input(e);
    return tree().is_input_handled();
  }

  HeadlessStepper stepper;
  LevelRootDouble* level = nullptr;
  PlayerController* player = nullptr;
  KickSuppressorDouble* kick = nullptr;
  AssistHitboxDouble* assist = nullptr;
  CanvasLayer* ui_layer = nullptr;
  Control* hud = nullptr;
  Control* completion_actions = nullptr;
  Control* bottom_prompt = nullptr;
  Control* hint_panel = nullptr;
  Button* hint_button = nullptr;
  MobileControls* controls = nullptr;
  Control* banner = nullptr;
  Control* objective_icons = nullptr;
  std::vector<Node*> overlays;
  AppLifecycleService* lifecycle = nullptr;
};

}  // namespace qv::test
