// The vertical motion hint's rise, fall and spin, and its restart on level resets.
#include "game/levels/vertical_prop_motion_hint.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "game/levels/level_manager.h"
#include "tests/support/headless_stepper.h"

namespace qv {
namespace {

// A level root with the hint four levels below it, where the default path reaches it.
struct HintRig {
  // The hint's pose and base_basis are set before the scene enters the tree, so base_basis holds
  // the orientation from before any spin. The raw pointers stay usable after the move, because the
  // tree then owns the nodes.
  HintRig() {
    auto root = std::make_unique<LevelManager>();
    root->set_name("Level");
    manager = root.get();
    auto* holder = root->create_child<Node3D>("Gameplay")->create_child<Node3D>("Props")->create_child<Node3D>("Lift");
    hint = holder->create_child<VerticalPropMotionHint>("Hint");
    hint->set_position({2, 1, -3});
    hint->set_rotation({0, 0.5f, 0});
    base_basis = hint->get_basis();
    stepper.tree().set_current_scene(std::move(root));
  }
  /// Advances the hint's clock by exactly `seconds` in one frame.
  void advance(double seconds) { stepper.step_frames(1, seconds); }
  float spin_degrees() const {
    // Angle between the base x axis and the current one, about the prop's up axis.
    const Basis relative = glm::inverse(base_basis) * hint->get_basis();
    // Column 0 of the relative basis is where the x axis has gone. A turn by t about y sends x to
    // (cos t, 0, -sin t), so atan2(-z, x) gives t back, between -180 and 180 degrees.
    return rad_to_deg(std::atan2(-relative[0].z, relative[0].x));
  }

  test::HeadlessStepper stepper;
  LevelManager* manager = nullptr;
  VerticalPropMotionHint* hint = nullptr;
  Basis base_basis{1.0f};
};

TEST(VerticalPropMotionHintTest, RisesFallsAndSpinsOverOneCycle) {
  HintRig rig;
  EXPECT_FLOAT_EQ(rig.hint->get_current_height_offset(), 0.15f);
  EXPECT_EQ(rig.hint->get_base_position(), Vector3(2, 1, -3));
  struct Sample {
    double advance;
    float height;
  };
  // The advances add up on one rig: 0.8 s is halfway up at 2.9, 1.6 s is the top at 5.65, and 3.2
  // s is back at the bottom.
  const Sample samples[] = {{0.8, 0.15f + 5.5f * 0.5f}, {0.8, 5.65f}, {1.6, 0.15f}};
  for (const Sample& s : samples) {
    rig.advance(s.advance);
    EXPECT_NEAR(rig.hint->get_current_height_offset(), s.height, 1e-3f);
    EXPECT_FLOAT_EQ(rig.hint->get_position().x, 2.0f);
    EXPECT_FLOAT_EQ(rig.hint->get_position().z, -3.0f);
  }
  HintRig spin;
  spin.advance(1.0);
  EXPECT_NEAR(spin.spin_degrees(), 45.0f, 1e-2f);
  EXPECT_NEAR(spin.hint->get_basis()[1].y, 1.0f, 1e-5f) << "the spin keeps the prop's up axis";
}

TEST(VerticalPropMotionHintTest, LevelResetRestartsAtThePhaseOffset) {
  HintRig rig;
  rig.hint->phase_seconds = 1.6f;
  // The reset must drop these 0.7 s. Kept on top of the phase they would give 2.3 s and 103.5
  // degrees, not 1.6 s x 45 = 72 degrees.
  rig.advance(0.7);
  rig.manager->level_reset.emit(true);
  EXPECT_NEAR(rig.hint->get_current_height_offset(), 5.65f, 1e-3f);
  EXPECT_NEAR(rig.spin_degrees(), 72.0f, 1e-2f);

  rig.hint->cycle_seconds = 0.0f;  // clamped to 0.1 s
  rig.hint->vertical_height = -3.0f;  // no rise at all
  rig.hint->reset_motion();
  // A NaN fails a near check, so this also shows that a zero cycle does not spoil the arithmetic.
  EXPECT_NEAR(rig.hint->get_current_height_offset(), 0.15f, 1e-5f);
}

TEST(VerticalPropMotionHintTest, WithoutLevelManagerItLogsAndStillMoves) {
  struct Case {
    bool give_plain_node;
    const char* message;
  };
  const Case cases[] = {{false, "VerticalPropMotionHint requires a LevelManager at ../Nowhere."},
                        {true, "VerticalPropMotionHint level manager must expose level_reset."}};
  for (const Case& c : cases) {
    test::HeadlessStepper stepper;
    auto root = std::make_unique<Node3D>();
    root->set_name("Level");
    // The hint's parent is the root, so "../Nowhere" names a sibling: absent in the first case,
    // present but without level_reset in the second.
    if (c.give_plain_node) root->create_child<Node3D>("Nowhere");
    auto* hint = root->create_child<VerticalPropMotionHint>("Hint");
    hint->level_manager_path = NodePath("../Nowhere");
    LogCapture log;
    // The hint looks for its manager during this call, so the path and the log capture have to be
    // in place before it.
    stepper.tree().set_current_scene(std::move(root));
    EXPECT_EQ(log.errors().size(), 1u);
    EXPECT_EQ(log.count(c.message), 1);
    stepper.step_frames(1, 1.6);
    EXPECT_NEAR(hint->get_current_height_offset(), 5.65f, 1e-3f);
  }
}

}  // namespace
}  // namespace qv
