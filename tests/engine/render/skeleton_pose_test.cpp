/*
 * Builds small skeletons in code and checks the transforms that come out: poses composed from
 * parent to child, the matrices that move skinned vertices, and a node that rides on a bone. Rests
 * are set first and copied into the pose by reset_bone_poses; each test then bends or moves one
 * bone and reads the result further down the chain. The Leg tests work on a bare skeleton, while
 * the attachment test needs a running tree because following happens as frames step.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/render/bone_attachment3d.h"
#include "engine/render/skeleton3d.h"
#include "tests/support/headless_stepper.h"

namespace qv {
namespace {

// Compares axis by axis, so a failure names the component that is off; eps absorbs the rounding of
// sines and matrix products.
void expect_near(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// Hips at 1 m, a thigh 0.1 m to the side, a shin 0.45 m below it; the child is added before
// its parent to show the order does not matter.
struct Leg {
  Skeleton3D skel;
  int shin, thigh, hips;
  Leg() {
    shin = skel.add_bone("Shin");
    hips = skel.add_bone("Hips");
    thigh = skel.add_bone("Thigh");
    skel.set_bone_parent(shin, thigh);
    skel.set_bone_parent(thigh, hips);
    skel.set_bone_rest(hips, Transform3D(Vector3(0, 1, 0)));
    skel.set_bone_rest(thigh, Transform3D(Vector3(0.1f, 0, 0)));
    skel.set_bone_rest(shin, Transform3D(Vector3(0, -0.45f, 0)));
    // The tests read poses, not rests, so the pose has to start out equal to the rests set above.
    skel.reset_bone_poses();
  }
};

TEST(SkeletonPose, GlobalPoseComposesParentsFromTheRoot) {
  Leg leg;
  expect_near(leg.skel.get_bone_global_pose(leg.shin).origin, {0.1f, 0.55f, 0});
  expect_near(leg.skel.get_bone_global_rest(leg.shin).origin, {0.1f, 0.55f, 0});

  // Swinging the thigh forward 90 degrees about x takes the shin's end to the front.
  leg.skel.set_bone_pose_rotation(leg.thigh, glm::angleAxis(glm::radians(-90.0f), Vector3(1, 0, 0)));
  // The shin's offset (0, -0.45, 0) turns to (0, 0, 0.45) and is added to the thigh's (0.1, 1, 0).
  expect_near(leg.skel.get_bone_global_pose(leg.shin).origin, {0.1f, 1.0f, 0.45f});
  // Moving the root moves everything below it; scale applies to the children's offsets.
  leg.skel.set_bone_pose_position(leg.hips, {0, 2, 0});
  leg.skel.set_bone_pose_scale(leg.hips, {2, 2, 2});
  // Twice 0.1 and twice 0.45, measured from the hips' new height of 2; the thigh's swing is still
  // in force.
  expect_near(leg.skel.get_bone_global_pose(leg.shin).origin, {0.2f, 2.0f, 0.9f});

  // Position, rotation and scale have all been changed by now, so this shows that the reset
  // restores each of them.
  leg.skel.reset_bone_poses();
  expect_near(leg.skel.get_bone_global_pose(leg.shin).origin, {0.1f, 0.55f, 0});
}

TEST(SkeletonPose, FindBoneAndRefusedCycle) {
  Leg leg;
  EXPECT_EQ(leg.skel.find_bone("Thigh"), leg.thigh);
  EXPECT_EQ(leg.skel.find_bone("Tail"), -1);
  LogCapture log;
  // The shin already hangs from the hips through the thigh, so this link would close a loop; the
  // refusal leaves the hips a root.
  EXPECT_FALSE(leg.skel.set_bone_parent(leg.hips, leg.shin));
  EXPECT_EQ(leg.skel.get_bone_parent(leg.hips), -1);
  EXPECT_TRUE(log.contains("cycle"));
}

TEST(SkeletonPose, SkinningIsIdentityAtRestAndFollowsThePose) {
  Leg leg;
  Skin skin;
  // The inverse rest takes a vertex from model space into the bone's space, so at rest it cancels
  // the bone's own transform.
  skin.add_named_bind("Shin", leg.skel.get_bone_global_rest(leg.shin).affine_inverse());
  // No bone has this name. Its entry stays in the result to keep the indices aligned with the
  // binds, but as identity, not as the offset given here.
  skin.add_named_bind("Missing", Transform3D(Vector3(5, 5, 5)));
  auto at_rest = leg.skel.compute_skinning_transforms(&skin);
  ASSERT_EQ(at_rest.size(), 2u);
  expect_near(at_rest[0].xform({0.1f, 0.3f, 0}), {0.1f, 0.3f, 0});
  EXPECT_EQ(at_rest[1], Transform3D());

  leg.skel.set_bone_pose_position(leg.hips, {0, 1.5f, 0});
  auto moved = leg.skel.compute_skinning_transforms(&skin);
  // The hips rose from 1 to 1.5, so a vertex bound to the shin rises by the same 0.5.
  expect_near(moved[0].xform({0.1f, 0.3f, 0}), {0.1f, 0.8f, 0});
  auto copy = std::dynamic_pointer_cast<Skin>(skin.duplicate());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->get_bind_count(), 2);
  // Without a skin, one matrix per bone from the rest pose.
  EXPECT_EQ(leg.skel.compute_skinning_transforms(nullptr).size(), 3u);
}

TEST(SkeletonPose, BoneAttachmentFollowsEachFrameAndOnDemand) {
  test::HeadlessStepper stepper;
  auto* skel = stepper.tree().get_root()->create_child<Skeleton3D>("Skeleton3D");
  skel->set_position({0, 0, 5});
  int hips = skel->add_bone("Hips");
  int toe = skel->add_bone("Toe");
  skel->set_bone_parent(toe, hips);
  skel->set_bone_rest(toe, Transform3D(Vector3(0, 0, 0.2f)));
  skel->reset_bone_poses();
  auto* att = skel->create_child<BoneAttachment3D>("ToeAttachment");
  att->bone_name = "Toe";
  ASSERT_TRUE(att->update_now());
  // The skeleton's own z of 5 plus the toe's 0.2: the attachment works in world space, not just in
  // the skeleton's.
  expect_near(att->get_global_position(), {0, 0, 5.2f});

  skel->set_bone_pose_position(hips, {0, 1, 0});
  // No update_now here: stepping one frame must be enough to carry the attachment along.
  stepper.step_frames(1);
  expect_near(att->get_global_position(), {0, 1, 5.2f});

  att->bone_name = "Missing";
  EXPECT_FALSE(att->update_now());
}

}  // namespace
}  // namespace qv
