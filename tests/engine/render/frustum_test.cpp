// View culling: boxes against a camera's frustum, and the swept test that keeps shadow casters
// whose shadow can reach the view.

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/frame_scene.h"

namespace qv::gl_render {
namespace {

// A camera at the origin looking down -Z, 90 degrees wide, seeing from 1 to 50 units.
Frustum camera_frustum() {
  glm::mat4 proj = glm::perspective(glm::radians(90.0f), 1.0f, 1.0f, 50.0f);
  return Frustum::from(proj);
}

AABB unit_box_at(Vector3 center) { return AABB{center - Vector3(0.5f), Vector3(1.0f)}; }

TEST(FrustumTest, BoxesInsideOrStraddlingAPlaneAreKeptAndOthersCulled) {
  const Frustum f = camera_frustum();
  struct Case {
    Vector3 center;
    bool visible;
  } cases[] = {
      {{0, 0, -10}, true},    // straight ahead
      {{10, 0, -10}, true},   // straddles the right plane (x = -z)
      {{0, 0, 10}, false},    // behind
      {{0, 0, -60}, false},   // past the far plane
      {{0, 0, -0.2f}, false}, // before the near plane
      {{20, 0, -10}, false},  // off to the right
      {{0, -20, -10}, false}, // below
  };
  for (const Case& c : cases) EXPECT_EQ(f.intersects(unit_box_at(c.center)), c.visible) << to_string(c.center);
}

TEST(FrustumTest, SweptBoxesReachTheViewOnlyWhenMovingTowardIt) {
  const Frustum f = camera_frustum();
  const Vector3 down(0, -1, 0);
  struct Case {
    Vector3 center;
    Vector3 direction;
    bool reaches;
  } cases[] = {
      {{0, 0, -10}, down, true},              // already inside
      {{0, 40, -10}, down, true},             // above the view, its shadow falls into it
      {{0, -40, -10}, down, false},           // below the view, its shadow falls away
      {{0, 40, 10}, down, false},             // behind the camera: falling straight down never enters
      {{0, 40, 10}, Vector3(0, -1, -1), true}, // the light slants forward: its shadow reaches ahead
      {{60, 40, -10}, down, false},           // far to the side
  };
  for (const Case& c : cases)
    EXPECT_EQ(f.intersects_swept(unit_box_at(c.center), glm::normalize(c.direction)), c.reaches)
        << to_string(c.center) << " along " << to_string(c.direction);
}

}  // namespace
}  // namespace qv::gl_render
