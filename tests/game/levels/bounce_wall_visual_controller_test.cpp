// Guide panels: private material copies, the timed fade both ways, the immediate change, the
// starting alpha, and the authored-node errors.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance3d.h"
#include "game/levels/bounce_wall_visual_controller.h"
#include "game/levels/hidden_goal_activator.h"
#include "tests/support/gameplay_fixture.h"

namespace qv::test {
namespace {

/// This controller's errors (the bare activator reports its own gaps too).
std::vector<std::string> controller_errors(const LogCapture& log) {
  // The search start of 0 makes rfind test only the first position, so a message counts when it
  // begins with the class name, not when it merely mentions it. Log order is kept, which lets the
  // tests compare whole lists.
  std::vector<std::string> out;
  for (const std::string& e : log.errors())
    if (e.rfind("BounceWallVisualController", 0) == 0) out.push_back(e);
  return out;
}

// The controller checks its authored nodes while it enters the tree: the tests read its errors
// straight after build(), without a step. Gameplay is therefore added before Environment, and the
// panels are attached before the controller is. The raw pointers refer to nodes owned by the scene
// and are only good until the scene is replaced.
class GuidePanelTest : public GameplayFixture {
 protected:
  /// Environment/BounceWalls with two walls, each holding a GuidePanel, and the activator.
  BounceWallVisualController* build(bool activator_active = false, bool with_activator = true, float fade = 0.25f,
                                    bool standard_materials = true) {
    auto* gameplay = scene->create_child<Node3D>("Gameplay");
    if (with_activator) {
      activator = gameplay->create_child<HiddenGoalActivator>("HiddenGoalActivator");
      activator->set_active(activator_active);
    }
    // An alpha of 0.8 and an energy of 2.0 differ from 1, so a test can tell a fade that scales
    // the authored value (0.8 * 0.6 = 0.48) from one that overwrites it with the fade level.
    shared->albedo_color = Color(0.2f, 0.6f, 1.0f, 0.8f);
    shared->emission_energy = 2.0f;
    auto node = std::make_unique<BounceWallVisualController>();
    node->set_name("BounceWalls");
    node->fade_seconds = fade;
    for (const char* wall : {"WallA", "WallB"}) {
      auto* mesh = node->create_child<Node3D>(wall)->create_child<MeshInstance3D>("GuidePanel");
      // Both walls point at one material object, so a controller that wrote to it directly would
      // change `shared` and give equal pointers. The plain Material variant is refused once for
      // each panel.
      mesh->material_override = standard_materials ? std::shared_ptr<Material>(shared) : std::make_shared<Material>();
      panels.push_back(mesh);
    }
    node->create_child<MeshInstance3D>("Frame");  // other meshes are not panels
    return controller = static_cast<BounceWallVisualController*>(
               scene->create_child<Node3D>("Environment")->add_child(std::move(node)));
  }

  // The override is read on each call because the controller swaps in its own copy. The cast is
  // unchecked, so this must not be used after a build with standard_materials off.
  StandardMaterial3D* panel_material(int i) {
    return static_cast<StandardMaterial3D*>(panels[size_t(i)]->material_override.get());
  }

  std::shared_ptr<StandardMaterial3D> shared = std::make_shared<StandardMaterial3D>();
  HiddenGoalActivator* activator = nullptr;
  BounceWallVisualController* controller = nullptr;
  std::vector<MeshInstance3D*> panels;
};

// The fixture steps at 60 frames a second, so the default fade of 0.25 s takes 15 steps in each
// direction.
TEST_F(GuidePanelTest, ActivationFadesThePanelsOutAndBackIn) {
  LogCapture log(false);
  build();
  EXPECT_EQ(controller->get_controlled_panel_count(), 2);
  EXPECT_NE(panels[0]->material_override, shared) << "each panel gets its own copy";
  EXPECT_NE(panels[0]->material_override, panels[1]->material_override);
  EXPECT_EQ(panel_material(0)->transparency, StandardMaterial3D::TRANSPARENCY_ALPHA);
  EXPECT_EQ(shared->transparency, StandardMaterial3D::TRANSPARENCY_DISABLED);
  EXPECT_FLOAT_EQ(controller->get_visible_alpha(), 1.0f);

  activator->set_active(true);
  // Six steps of 1/60 s use 0.1 of the 0.25 s, which leaves 1 - 0.1 / 0.25 = 0.6. Alpha and
  // emission are both scaled by it, while the blue channel keeps its authored value.
  step(6);  // 0.1 s
  EXPECT_NEAR(controller->get_visible_alpha(), 0.6f, 1e-4f);
  EXPECT_NEAR(panel_material(1)->albedo_color.a, 0.8f * 0.6f, 1e-4f);
  EXPECT_NEAR(panel_material(1)->emission_energy, 2.0f * 0.6f, 1e-4f);
  EXPECT_FLOAT_EQ(panel_material(1)->albedo_color.b, 1.0f);
  // Fourteen steps make 0.2333 s, so about 0.067 of the alpha is left. The fifteenth must land on
  // zero itself: EXPECT_FLOAT_EQ against 0 leaves practically no room for a remainder.
  step(8);  // 0.233 s: not there yet
  EXPECT_GT(controller->get_visible_alpha(), 0.0f);
  step(1);  // 0.25 s
  EXPECT_FLOAT_EQ(controller->get_visible_alpha(), 0.0f);
  EXPECT_FLOAT_EQ(panel_material(0)->albedo_color.a, 0.0f);

  activator->set_active(false);
  // Coming back to 0.8 and 2.0 needs the authored values to be remembered, since scaling the
  // current zeros would give zero again.
  step(15);
  EXPECT_FLOAT_EQ(controller->get_visible_alpha(), 1.0f);
  EXPECT_FLOAT_EQ(panel_material(0)->albedo_color.a, 0.8f);
  EXPECT_FLOAT_EQ(panel_material(0)->emission_energy, 2.0f);
}

TEST_F(GuidePanelTest, ZeroFadeChangesAtOnceAndAnActiveGoalStartsFaded) {
  build(false, true, 0.0f);
  // No step follows, so with a fade time of 0 the panels have to change within the set_active
  // call.
  activator->set_active(true);
  EXPECT_FLOAT_EQ(controller->get_visible_alpha(), 0.0f);
  EXPECT_FLOAT_EQ(panel_material(0)->albedo_color.a, 0.0f);

  scene = static_cast<Node3D*>(tree().set_current_scene(std::make_unique<Node3D>()));
  // build() appends to this list, so without the clear index 0 would still name a panel of the
  // replaced scene.
  panels.clear();
  // The activator is switched on before the controller exists, so no active_changed reaches it and
  // the starting state has to be read from the activator. The fade time is the default 0.25 s
  // here, yet no step is needed.
  build(true);
  EXPECT_FLOAT_EQ(controller->get_visible_alpha(), 0.0f) << "no fade runs at start";
  EXPECT_FLOAT_EQ(panel_material(0)->albedo_color.a, 0.0f);
}

TEST_F(GuidePanelTest, AuthoredGapsAreReported) {
  {
    LogCapture log;
    build(false, false);
    EXPECT_EQ(controller_errors(log), std::vector<std::string>{"BounceWallVisualController is missing its authored HiddenGoalActivator."});
    EXPECT_FLOAT_EQ(controller->get_visible_alpha(), 1.0f);
  }
  {
    scene = static_cast<Node3D*>(tree().set_current_scene(std::make_unique<Node3D>()));
    panels.clear();
    LogCapture log;
    // Each refused panel logs its own error, and because none is left the "found no" error
    // follows. The order of the list is part of the check.
    build(false, true, 0.25f, false);
    EXPECT_EQ(controller_errors(log),
              (std::vector<std::string>{
                  "BounceWallVisualController requires the GuidePanel material override to be a standard material.",
                  "BounceWallVisualController requires the GuidePanel material override to be a standard material.",
                  "BounceWallVisualController found no authored GuidePanel meshes under BounceWalls."}));
    EXPECT_EQ(controller->get_controlled_panel_count(), 0);
  }
  {
    scene = static_cast<Node3D*>(tree().set_current_scene(std::make_unique<Node3D>()));
    panels.clear();
    // A plain Node under the right name is found, so the errors name the missing signal and the
    // missing call instead of a missing node. The controller has no children here, which adds the
    // panel error in front.
    scene->create_child<Node3D>("Gameplay")->create_child<Node>("HiddenGoalActivator");  // another kind
    LogCapture log;
    auto node = std::make_unique<BounceWallVisualController>();
    node->set_name("BounceWalls");
    scene->create_child<Node3D>("Environment")->add_child(std::move(node));
    EXPECT_EQ(controller_errors(log), (std::vector<std::string>{
                                "BounceWallVisualController found no authored GuidePanel meshes under BounceWalls.",
                                "BounceWallVisualController requires HiddenGoalActivator.active_changed.",
                                "BounceWallVisualController requires HiddenGoalActivator.is_active."}));
  }
}

}  // namespace
}  // namespace qv::test
